#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Object.h"
#include "engine/core/Ref.h"

namespace engine {

// What the analytics SDK calls back with once the player has answered its tracking-authorization request.
class TrackingAuthorizationListener {
public:
    virtual ~TrackingAuthorizationListener() = default;
    virtual void OnTrackingNotDetermined() = 0;
    virtual void OnTrackingRestricted() = 0;
    virtual void OnTrackingDenied() = 0;
    virtual void OnTrackingAuthorized() = 0;
};

enum class TrackingAuthorization { NotDetermined, Restricted, Denied, Authorized };

// The analytics service's SDK: it starts with its own configuration.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void Initialize() = 0;
    // Asks the player; one of the listener's callbacks follows on a later frame (none if the listener is gone).
    virtual void RequestTrackingAuthorization(Ref<TrackingAuthorizationListener> listener) = 0;
};

// The publisher's SDK: it initialises by itself and announces it once.
class PublisherSdk {
public:
    virtual ~PublisherSdk() = default;
    virtual bool IsInitialized() const = 0;
    // A handler for the SDK's initialised event, keyed by its owner (removing with the same owner takes it away);
    // it is dropped when the owner is destroyed.
    virtual void AddInitializedHandler(const Object& owner, std::function<void()> handler) = 0;
    virtual void RemoveInitializedHandler(const Object& owner) = 0;
};

class Sdks {
public:
    // The SDKs in use: the desktop ones unless others were set (a test's fakes).
    static AnalyticsSdk& analytics();
    static PublisherSdk& publisher();
    static void SetAnalytics(std::shared_ptr<AnalyticsSdk> sdk);  // nullptr: the desktop one again
    static void SetPublisher(std::shared_ptr<PublisherSdk> sdk);

    // The desktop analytics SDK's answer to a tracking-authorization request (authorized unless told otherwise).
    static void SetDesktopTrackingAnswer(TrackingAuthorization answer);

    static constexpr const char* kDesktopFile = "sdk.jsonl";
};

}  // namespace engine
