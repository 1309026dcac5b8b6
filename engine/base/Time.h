/*
 * Holds the engine clock as static values that can be read from anywhere. Apart from the time
 * scale, which has a public setter, only the friend Application can change them.
 */
#pragma once

namespace engine {

class Time {
public:
    static float deltaTime() { return inFixed_ ? fixedDelta_ : delta_; }  // the fixed step inside a fixed step
    static float unscaledDeltaTime() { return inFixed_ ? fixedDelta_ : unscaledDelta_; }
    static float fixedDeltaTime() { return fixedDelta_; }
    static float time() { return static_cast<float>(time_); }
    static float unscaledTime() { return static_cast<float>(unscaledTime_); }
    static float realtimeSinceStartup() { return static_cast<float>(realtime_); }
    static int frameCount() { return frameCount_; }
    static float timeScale() { return timeScale_; }
    // A negative scale becomes 0, so -1 stops scaled time instead of running it backwards.
    static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    static double timeAsDouble() { return time_; }
    static double unscaledTimeAsDouble() { return unscaledTime_; }
    static double realtimeAsDouble() { return realtime_; }
    static bool inFixedTimeStep() { return inFixed_; }

    static constexpr float kMaxDeltaTime = 1.f / 3.f;

private:
    friend class Application;
    static void Reset();
    // Kept as double because float grows coarse: past 131072 seconds, about 36 hours, neighbouring
    // float values lie 1/64 second apart.
    static inline double time_ = 0, unscaledTime_ = 0, realtime_ = 0;
    static inline float delta_ = 0, unscaledDelta_ = 0;
    static inline float fixedDelta_ = 0.02f;
    static inline float timeScale_ = 1;
    static inline int frameCount_ = 0;
    static inline bool inFixed_ = false;
};

}  // namespace engine
