/*
 * Two routines run side by side from Start. One probes the endpoint, stamps lastUpdateTime and
 * waits; the other checks that stamp every frame and restarts the first when it grows too old. The
 * availability flag is false until a probe succeeds.
 */
#include "game/Scripts/Utility/InternetConnectionChecker.h"

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/platform/WebRequest.h"

ENGINE_REGISTER_COMPONENT(InternetConnectionChecker);

void InternetConnectionChecker::Reflect(engine::Reflector& r) {
    r.Field("probeEndpoint", probeEndpoint);
    // Checked only while reading, so an empty endpoint is reported when the settings load.
    if (r.Reading() && probeEndpoint.empty()) r.Invalid("probeEndpoint", "must name the page to fetch");
}

void InternetConnectionChecker::Awake() {
    if (instance && !instance.IsSameAs(engine::Ref<InternetConnectionChecker>(this))) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void InternetConnectionChecker::Start() {
    // A later duplicate on its way out starts nothing.
    if (!instance.IsSameAs(engine::Ref<InternetConnectionChecker>(this))) return;
    runInternetCheckLoop = true;
    lastUpdateTime = engine::Time::time();
    CheckConnection = StartCoroutine(CheckInternetConnectionRepeatedly());
    StartCoroutine(MonitorUpdateTimeout());
}

engine::Routine InternetConnectionChecker::CheckInternetConnectionRepeatedly() {
    while (runInternetCheckLoop) {
        // After a watchdog restart the abandoned probe may still be running; it is stopped here
        // before a new one starts.
        if (CheckInternet) StopCoroutine(CheckInternet);
        CheckInternet = StartCoroutine(CheckInternetConnection());
        co_await CheckInternet;
        // The stamp precedes the 5 second wait, so a following probe has about 5 of the 10
        // watchdog seconds left. checkInterval must therefore stay well below kWatchdogSeconds.
        lastUpdateTime = engine::Time::time();
        co_await engine::WaitForSeconds{checkInterval};
    }
}

engine::Routine InternetConnectionChecker::CheckInternetConnection() {
    // The request lives in this routine: stopping the routine releases it.
    engine::WebRequest request = engine::WebRequest::Get(probeEndpoint);
    co_await engine::WaitUntil{[&request] { return request.isDone(); }};
    // A request that finishes without an error counts as being online; the page's content is not
    // looked at.
    isInternetAvailable = request.error().empty();
    request.Dispose();
}

engine::Routine InternetConnectionChecker::MonitorUpdateTimeout() {
    for (;;) {
        if (engine::Time::time() - lastUpdateTime >= kWatchdogSeconds) {
            isInternetAvailable = false;
            StopCoroutine(CheckConnection);
            CheckConnection = StartCoroutine(CheckInternetConnectionRepeatedly());
            // Stamped again so that the restarted loop gets the full 10 seconds instead of being
            // restarted on the next frame.
            lastUpdateTime = engine::Time::time();
        }
        co_await engine::WaitForFrames{1};
    }
}
