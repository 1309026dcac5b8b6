#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/platform/Sdks.h"

namespace engine {

// The analytics SDK of a desktop run: it writes each call as a JSON line to sdk.jsonl in the data dir, and
// answers a tracking-authorization request on the next frame with the desktop answer.
class DesktopAnalyticsSdk final : public AnalyticsSdk {
public:
    void Initialize() override;
    void RequestTrackingAuthorization(Ref<TrackingAuthorizationListener> listener) override;
    void Poll();  // once a frame: delivers the answers asked for before this frame

private:
    std::vector<Ref<TrackingAuthorizationListener>> waiting_;
};

// The publisher's SDK of a desktop run: it finishes initialising on its first frame and raises its event then;
// each call and the initialisation are written to sdk.jsonl.
class DesktopPublisherSdk final : public PublisherSdk {
public:
    bool IsInitialized() const override { return initialized_; }
    void AddInitializedHandler(const Object& owner, std::function<void()> handler) override;
    void RemoveInitializedHandler(const Object& owner) override;
    void Poll();

private:
    bool initialized_ = false;
    Event<> initializedEvent_;
};

}  // namespace engine
