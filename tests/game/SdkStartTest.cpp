/*
 * Checks when the two SDK components talk to their SDKs, using fakes that count the calls.
 * AnalyticsInitializer starts analytics at once on Desktop and Android, but on iOS only after the
 * tracking request is answered. SarnetSdkInit subscribes on creation and unsubscribes on
 * disabling. In each test the fake, and the platform where it matters, must be in place before the
 * component is added, because the component acts on them from its creation or first frame.
 */
#include <gtest/gtest.h>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "game/Scripts/AnalyticsInitializer.h"
#include "game/Scripts/SarnetSdkInit.h"
#include "tests/game/DeviceServicesSupport.h"

using engine::PlatformKind;
using engine::TrackingAuthorization;
using engine::fakes::FakeAnalyticsSdk;
using engine::fakes::FakePublisherSdk;

TEST(AnalyticsStart, InitialisedOnceByPlatformAndTrackingAnswer) {
    struct Case {
        const char* name;
        PlatformKind kind;
        bool answer;  // the player answers the tracking request after a few frames
        // Used only when answer is true.
        TrackingAuthorization answerGiven;
        // Counted as listeners waiting for the answer after the first frame.
        int requests;
        int initialised;
    };
    const Case cases[] = {
        {"desktop: at once, nothing asked", PlatformKind::Desktop, false, {}, 0, 1},
        {"Android: at once, nothing asked", PlatformKind::Android, false, {}, 0, 1},
        {"iOS unanswered: not started", PlatformKind::IOS, false, {}, 1, 0},
        {"iOS authorized", PlatformKind::IOS, true, TrackingAuthorization::Authorized, 1, 1},
        {"iOS denied: started all the same", PlatformKind::IOS, true, TrackingAuthorization::Denied, 1, 1},
        {"iOS restricted: started all the same", PlatformKind::IOS, true, TrackingAuthorization::Restricted, 1, 1},
        {"iOS not determined: started all the same", PlatformKind::IOS, true, TrackingAuthorization::NotDetermined, 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformAs platform(c.kind);
        engine::FrameDriver driver;
        auto sdk = Install<FakeAnalyticsSdk>([](auto s) { engine::Sdks::SetAnalytics(std::move(s)); });
        engine::CreateGameObject("Analytics").AddComponent<AnalyticsInitializer>();
        driver.Step();
        EXPECT_EQ(static_cast<int>(sdk->listeners.size()), c.requests);
        // On iOS nothing may start yet, whatever the answer will be, because it is given only
        // after more frames.
        EXPECT_EQ(sdk->initializeCalls, c.kind == PlatformKind::IOS ? 0 : 1) << "in the first frame";
        driver.Step(3);
        if (c.answer) sdk->Answer(c.answerGiven);
        // The extra frames give a second start the chance to show, since the count must be exactly
        // the expected one.
        driver.Step(3);
        EXPECT_EQ(sdk->initializeCalls, c.initialised);
    }
}

TEST(AnalyticsStart, AnswerAfterTheComponentIsGoneStartsNothing) {
    PlatformAs platform(PlatformKind::IOS);
    engine::FrameDriver driver;
    auto sdk = Install<FakeAnalyticsSdk>([](auto s) { engine::Sdks::SetAnalytics(std::move(s)); });
    auto& go = engine::CreateGameObject("Analytics");
    go.AddComponent<AnalyticsInitializer>();
    driver.Step();
    engine::Destroy(go);
    // Lets a frame pass so that the object is really gone before the answer arrives. The SDK may
    // still hold the callback, which then must not start analytics for a dead component.
    driver.Step();
    sdk->Answer(TrackingAuthorization::Authorized);
    EXPECT_EQ(sdk->initializeCalls, 0);
}

TEST(PublisherSdkListener, SubscribedFromCreationUntilFirstDisabled) {
    struct Case {
        const char* name;
        bool initialisedBefore;
        int adds;
    };
    const Case cases[] = {
        {"SDK not yet initialised: the handler is added", false, 1},
        {"SDK already initialised: no handler is added", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FrameDriver driver;
        auto sdk = Install<FakePublisherSdk>([](auto s) { engine::Sdks::SetPublisher(std::move(s)); });
        // Has to be set before the component is added, since the decision to subscribe is made
        // during AddComponent. The counts are checked before the first frame for the same reason.
        sdk->initialized = c.initialisedBefore;
        auto& listener = engine::CreateGameObject("Publisher").AddComponent<SarnetSdkInit>();
        EXPECT_EQ(sdk->adds, c.adds);
        EXPECT_EQ(sdk->handlerCount(), static_cast<std::size_t>(c.adds));
        driver.Step();

        listener.SetEnabled(false);
        EXPECT_EQ(sdk->removes, 1) << "removed on disabling, also when it was never added";
        EXPECT_EQ(sdk->handlerCount(), 0u);
        // Subscribing belongs to creation and not to enabling, so a listener that was disabled
        // once stays without its handler.
        listener.SetEnabled(true);
        EXPECT_EQ(sdk->adds, c.adds) << "enabling again does not subscribe again";
    }
}
