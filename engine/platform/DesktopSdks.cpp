/*
 * Supplies the analytics and publisher SDKs of a desktop run and logs their calls as JSON lines.
 * Sdks::analytics() and Sdks::publisher() create the desktop version on first use unless another
 * one was installed. SdkSystem polls the desktop versions at the start of a frame, which is when
 * tracking answers are delivered and the publisher's initialised event is raised. All of them
 * share the file-level pointers below, which Reset clears.
 */
#include "engine/platform/DesktopSdks.h"

#include "engine/core/Systems.h"
#include "engine/platform/JsonLines.h"
#include "engine/platform/LocalClock.h"

namespace engine {

namespace {
// Read when an answer is delivered, not when it is requested, so a change in between still counts.
TrackingAuthorization trackingAnswer = TrackingAuthorization::Authorized;
// The first two pointers are the SDKs in use, the last two the desktop versions made so far. They
// are kept apart so that BeginFrame can tell whether a desktop version is the one in use. One that
// was replaced keeps its state, and comes back if the slot is set to null and asked for again.
std::shared_ptr<AnalyticsSdk> analyticsSdk;
std::shared_ptr<PublisherSdk> publisherSdk;
std::shared_ptr<DesktopAnalyticsSdk> desktopAnalytics;
std::shared_ptr<DesktopPublisherSdk> desktopPublisher;

void Write(const char* sdk, nlohmann::json line) {
    line["sdk"] = sdk;
    line["at"] = LocalClock::ToIsoText(LocalClock::Now());
    AppendJsonLine(Sdks::kDesktopFile, line);
}

const char* AnswerName(TrackingAuthorization a) {
    switch (a) {
        case TrackingAuthorization::NotDetermined: return "notDetermined";
        case TrackingAuthorization::Restricted: return "restricted";
        case TrackingAuthorization::Denied: return "denied";
        case TrackingAuthorization::Authorized: return "authorized";
    }
    return "unknown";
}

class SdkSystem final : public EngineSystem {
public:
    SdkSystem() : EngineSystem(740) {}
    // Listeners still waiting for an answer are dropped with their SDK, and the next access starts
    // with a fresh, uninitialised one.
    void Reset() override {
        analyticsSdk.reset();
        publisherSdk.reset();
        desktopAnalytics.reset();
        desktopPublisher.reset();
    }
    void BeginFrame() override {
        // Only a desktop SDK that is in use runs: a run that never asked for one writes nothing.
        if (desktopPublisher && publisherSdk == desktopPublisher) desktopPublisher->Poll();
        if (desktopAnalytics && analyticsSdk == desktopAnalytics) desktopAnalytics->Poll();
    }
};
SdkSystem sdkSystem;
}  // namespace

void DesktopAnalyticsSdk::Initialize() { Write("analytics", {{"call", "initialize"}}); }

void DesktopAnalyticsSdk::RequestTrackingAuthorization(Ref<TrackingAuthorizationListener> listener) {
    Write("analytics", {{"call", "requestTrackingAuthorization"}});
    waiting_.push_back(std::move(listener));
}

void DesktopAnalyticsSdk::Poll() {
    // The list is taken out first, so a listener that asks again from its callback lands in
    // waiting_ and is answered on the next Poll, without disturbing this loop.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& listener : waiting) {
        if (!listener) continue;
        Write("analytics", {{"call", "trackingAnswer"}, {"answer", AnswerName(trackingAnswer)}});
        TrackingAuthorizationListener& l = *listener;
        Guarded("tracking authorization listener", [&] {
            switch (trackingAnswer) {
                case TrackingAuthorization::NotDetermined: l.OnTrackingNotDetermined(); break;
                case TrackingAuthorization::Restricted: l.OnTrackingRestricted(); break;
                case TrackingAuthorization::Denied: l.OnTrackingDenied(); break;
                case TrackingAuthorization::Authorized: l.OnTrackingAuthorized(); break;
            }
        });
    }
}

void DesktopPublisherSdk::AddInitializedHandler(const Object& owner, std::function<void()> handler) {
    Write("publisher", {{"call", "addInitializedHandler"}});
    initializedEvent_.Add(owner, std::move(handler));
}

void DesktopPublisherSdk::RemoveInitializedHandler(const Object& owner) {
    Write("publisher", {{"call", "removeInitializedHandler"}});
    initializedEvent_.Remove(owner);
}

void DesktopPublisherSdk::Poll() {
    if (initialized_) return;
    // Set before the event is raised, so a handler that calls IsInitialized() gets true. The event
    // is raised only this once: a handler added afterwards is stored but not called, so callers
    // should look at IsInitialized() first.
    initialized_ = true;
    Write("publisher", {{"call", "initialized"}, {"handlers", initializedEvent_.ListenerCount()}});
    initializedEvent_.Raise();
}

// The reference does not own the SDK. Ask again after SetAnalytics or an engine reset instead of
// keeping it.
AnalyticsSdk& Sdks::analytics() {
    if (!analyticsSdk) {
        if (!desktopAnalytics) desktopAnalytics = std::make_shared<DesktopAnalyticsSdk>();
        analyticsSdk = desktopAnalytics;
    }
    return *analyticsSdk;
}

PublisherSdk& Sdks::publisher() {
    if (!publisherSdk) {
        if (!desktopPublisher) desktopPublisher = std::make_shared<DesktopPublisherSdk>();
        publisherSdk = desktopPublisher;
    }
    return *publisherSdk;
}

void Sdks::SetAnalytics(std::shared_ptr<AnalyticsSdk> sdk) { analyticsSdk = std::move(sdk); }
void Sdks::SetPublisher(std::shared_ptr<PublisherSdk> sdk) { publisherSdk = std::move(sdk); }
void Sdks::SetDesktopTrackingAnswer(TrackingAuthorization answer) { trackingAnswer = answer; }

}  // namespace engine
