#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

// Keeps a flag telling whether the internet can be reached: an HTTPS GET of the probe endpoint every few
// seconds, with a watchdog that abandons a probe that takes too long. A singleton that keeps its object across
// scene loads and runs from its first frame on.
class InternetConnectionChecker : public engine::Component {
public:
    static engine::Ref<InternetConnectionChecker> GetInstance() { return instance; }
    bool IsInternetAvailable() const { return isInternetAvailable; }
    void SetRunInternetCheckLoop(bool flag) { runInternetCheckLoop = flag; }

    // settings (content): the page fetched by each probe
    std::string probeEndpoint = "https://www.wikipedia.org/";

    static constexpr float kWatchdogSeconds = 10;

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;

private:
    engine::Routine CheckInternetConnectionRepeatedly();
    engine::Routine CheckInternetConnection();
    engine::Routine MonitorUpdateTimeout();

    static inline engine::Ref<InternetConnectionChecker> instance;
    float checkInterval = 5;
    bool runInternetCheckLoop = false;
    bool isInternetAvailable = false;
    engine::RoutineHandle CheckConnection;
    engine::RoutineHandle CheckInternet;
    float lastUpdateTime = 0;
};
