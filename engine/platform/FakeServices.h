/*
 * Implements the service interfaces in memory, with public fields that a test reads and sets
 * directly. Web requests and pings work alike: the fake keeps a shared pointer to each operation
 * and gives the same object to the caller, so what the test changes is seen at the caller's next
 * look. The SDK fakes hold listeners or handlers until the test calls Answer or
 * FinishInitializing. Nothing here uses time, threads or frames.
 */
#pragma once
// Recording stand-ins for the device services, for tests: each records what was asked of it and lets the test
// decide the answers. Install one with its service's setter after the frame driver is made; an engine reset
// puts the real services back.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Ping.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/Sdks.h"
#include "engine/platform/WebRequest.h"

namespace engine::fakes {

// Web requests: each GET is listed with its URL; the test finishes it with Succeed or FailWith.
class FakeWebRequests final : public WebRequestBackend {
public:
    struct Request final : WebRequestOperation {
        std::string url;
        bool done = false;
        bool released = false;
        std::string errorText;
        long code = 0;
        bool isDone() const override { return done; }
        const std::string& error() const override { return errorText; }
        long responseCode() const override { return code; }
        // Only leaves a mark. The request stays in the list, so indexes and last() do not shift,
        // and the test can still finish it.
        void Release() override { released = true; }
        // Leaves errorText empty for any status, so Succeed(404) reports no error, whereas
        // CurlWebRequests reports "HTTP 404". To imitate that, call FailWith with the text and set
        // code as well.
        void Succeed(long status = 200) {
            done = true;
            code = status;
        }
        // Leaves code at 0, as for a request that got no response. The text should not be empty,
        // or the request looks like one that succeeded.
        void FailWith(std::string why) {
            done = true;
            errorText = std::move(why);
        }
    };

    std::shared_ptr<WebRequestOperation> Get(const std::string& url) override {
        auto r = std::make_shared<Request>();
        r->url = url;
        requests.push_back(r);
        return r;
    }
    // Counts by release alone: of three requests, one finished and one released, two are active.
    // CurlWebRequests differs here, as it stops counting a request once it has finished.
    std::size_t activeCount() const override {
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const auto& r) { return !r->released; }));
    }
    // Needs at least one earlier Get; on an empty list back() is undefined.
    Request& last() { return *requests.back(); }

    std::vector<std::shared_ptr<Request>> requests;
};

class FakeReachability final : public ReachabilityService {
public:
    NetworkReachability Current() override {
        // Counted so that a test can check how often the code under test asks.
        ++reads;
        return value;
    }
    NetworkReachability value = NetworkReachability::ReachableViaLocalAreaNetwork;
    int reads = 0;
};

// Pings: each probe is listed with its address; the test answers it with Answer.
class FakePings final : public PingBackend {
public:
    struct Probe final : PingOperation {
        std::string address;
        bool done = false;
        bool released = false;
        std::string failureText;
        bool isDone() const override { return done; }
        // A fixed value once the probe is done, -1 until then.
        int time() const override { return done ? 12 : -1; }
        // Nothing in the fake sets this text; a test that wants a failed ping writes failureText
        // itself.
        const std::string& failure() const override { return failureText; }
        void Release() override { released = true; }
        void Answer() { done = true; }
    };
    std::shared_ptr<PingOperation> Start(const std::string& address) override {
        auto p = std::make_shared<Probe>();
        p->address = address;
        // Read only at the start, so switching answerAtOnce on later does not finish probes
        // already listed.
        p->done = answerAtOnce;
        probes.push_back(p);
        return p;
    }
    std::size_t activeCount() const override {
        return static_cast<std::size_t>(
            std::count_if(probes.begin(), probes.end(), [](const auto& p) { return !p->released; }));
    }
    // In starting order, with repeated addresses and released probes included.
    std::vector<std::string> addresses() const {
        std::vector<std::string> out;
        for (const auto& p : probes) out.push_back(p->address);
        return out;
    }
    bool answerAtOnce = false;  // every new probe is done the moment it starts
    std::vector<std::shared_ptr<Probe>> probes;
};

// Local notifications: every call is listed in order; permission requests read the test's `permission`.
class RecordingNotificationService final : public LocalNotificationService {
public:
    struct Sent {
        Notification notification;
        std::string channelId;
    };
    struct Request final : PermissionRequest {
        // Points at the service's permission field, so changing that field changes the answer of
        // every request already handed out, which lets a test play a player who decides late. It
        // must be set before Status() is called, and the request must not outlive the service.
        const PermissionStatus* answer;
        PermissionStatus Status() const override { return *answer; }
    };

    void RegisterNotificationChannelGroup(const NotificationChannelGroup& group) override {
        groups.push_back(group);
        calls.push_back("group " + group.id);
    }
    void RegisterNotificationChannel(const NotificationChannel& channel) override {
        channels.push_back(channel);
        calls.push_back("channel " + channel.id);
    }
    std::shared_ptr<PermissionRequest> RequestPostNotificationsPermission() override {
        calls.push_back("permission");
        auto r = std::make_shared<Request>();
        r->answer = &permission;
        return r;
    }
    int SendNotification(const Notification& n, const std::string& channelId) override {
        sent.push_back({n, channelId});
        calls.push_back("send " + n.title);
        // The size after the push serves as the id: the first notification gets 1, and id n is
        // found at sent[n - 1]. Clearing sent starts the ids over.
        return static_cast<int>(sent.size());
    }

    PermissionStatus permission = PermissionStatus::Allowed;
    // One list for all kinds of call, so a test can check their order, such as a group being
    // registered before its channel.
    std::vector<std::string> calls;
    std::vector<NotificationChannelGroup> groups;
    std::vector<NotificationChannel> channels;
    std::vector<Sent> sent;
};

class FakeAnalyticsSdk final : public AnalyticsSdk {
public:
    void Initialize() override { ++initializeCalls; }
    void RequestTrackingAuthorization(Ref<TrackingAuthorizationListener> listener) override {
        listeners.push_back(std::move(listener));
    }
    // Delivers the player's answer to every request so far, as the SDK would on a later frame.
    void Answer(TrackingAuthorization answer) {
        // Emptied before the callbacks run, so a listener that asks again from inside one waits
        // for the next Answer.
        auto waiting = std::move(listeners);
        listeners.clear();
        for (auto& l : waiting) {
            if (!l) continue;
            switch (answer) {
                case TrackingAuthorization::NotDetermined: l->OnTrackingNotDetermined(); break;
                case TrackingAuthorization::Restricted: l->OnTrackingRestricted(); break;
                case TrackingAuthorization::Denied: l->OnTrackingDenied(); break;
                case TrackingAuthorization::Authorized: l->OnTrackingAuthorized(); break;
            }
        }
    }
    int initializeCalls = 0;
    std::vector<Ref<TrackingAuthorizationListener>> listeners;
};

class FakePublisherSdk final : public PublisherSdk {
public:
    bool IsInitialized() const override { return initialized; }
    void AddInitializedHandler(const Object& owner, std::function<void()> handler) override {
        // Counts calls, while handlerCount() gives the handlers registered at the moment.
        ++adds;
        event.Add(owner, std::move(handler));
    }
    void RemoveInitializedHandler(const Object& owner) override {
        ++removes;
        event.Remove(owner);
    }
    // Sets the flag before raising, as DesktopPublisherSdk does, so handlers see the SDK as
    // initialised. Each call raises the event again, where the desktop version raises it once.
    void FinishInitializing() {
        initialized = true;
        event.Raise();
    }
    std::size_t handlerCount() { return event.ListenerCount(); }

    bool initialized = false;
    int adds = 0;
    int removes = 0;
    Event<> event;
};

}  // namespace engine::fakes
