#pragma once
#include <functional>

namespace engine {

// The frame loop. Step(dt) runs one frame in the order of the house:
//  1 time, 2 input, 3 scene activation, 4 Start, 5 fixed steps (FixedUpdate, physics), 6 Update, routines,
//  delayed calls, tweens, 7 LateUpdate, render, end-of-frame waits, task continuations, 8 destruction.
class Application {
public:
    static void Step(float dt);
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static int targetFrameRate() { return targetFrameRate_; }
    static void Quit() { quitRequested_ = true; }
    static bool quitRequested() { return quitRequested_; }
    static bool isPlaying() { return playing_; }
    static void SetPlaying(bool p) { playing_ = p; }
    // Forgets every object, routine, tween, contact and timer: a fresh start (tests, the executable).
    static void ResetAll();

private:
    static inline int targetFrameRate_ = -1;
    static inline bool quitRequested_ = false;
    static inline bool playing_ = true;
};

}  // namespace engine
