/*
 * Drives the reminder controller against a recording notification service and a fixed clock, so
 * the order of calls, the channel's properties and the fire times can be compared exactly. A
 * fixture selects the platform, installs the service and sets the clock; a controller is then
 * added, and frames are stepped where its own first-frame work is under test. The later tests call
 * ScheduleNotification directly, or through GameManager, without stepping a frame.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/LocalClock.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Utility/MobileNotificationController.h"
#include "tests/game/DeviceServicesSupport.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::DateTime;
using engine::LocalClock;
using engine::PermissionStatus;
using engine::PlatformKind;
using engine::fakes::RecordingNotificationService;

namespace {

// Ticks in one hour, the unit in which fire times are measured below.
constexpr std::int64_t kHour = 3600 * DateTime::TicksPerSecond;
// The fixed present of each fixture; the expected dates in the tests are worked out from 09:30 on
// this day.
const DateTime kMorning = DateTime::FromCivil(2027, 3, 14, 9, 30, 0, DateTime::Kind::Local);

struct NotificationFixture {
    // The platform is set in the initializer list, thus before a test can add a controller that
    // depends on it.
    explicit NotificationFixture(PlatformKind kind) : platform(kind) {
        // The lambda hands the service to the engine while the fixture keeps a pointer to it, so a
        // test can change the permission answer and read the recorded calls later.
        service =
            Install<RecordingNotificationService>([](auto s) { engine::LocalNotifications::SetService(std::move(s)); });
        LocalClock::SetFixedNow(kMorning);
    }
    // Creates a new object on each call; calling it twice gives two independent controllers.
    MobileNotificationController& AddController() {
        return engine::CreateGameObject("Notifications").AddComponent<MobileNotificationController>();
    }
    // Whole hours from the given time to each sent notification, in sending order. Integer
    // division drops the remainder: 5 h 58 min reads as 5.
    std::vector<std::int64_t> HoursAheadOf(DateTime from) const {
        std::vector<std::int64_t> out;
        for (const auto& s : service->sent) out.push_back((s.notification.fireTime.Ticks() - from.Ticks()) / kHour);
        return out;
    }

    // First member, so it is destroyed after the driver and the service pointer.
    PlatformAs platform;
    engine::FrameDriver driver;
    std::shared_ptr<RecordingNotificationService> service;
};

}  // namespace

TEST(ReminderNotifications, FirstFrameByPlatformAndPermission) {
    const std::vector<std::string> registered = {"group Main", "channel Game_Ret_Channel", "permission"};
    const std::vector<std::string> reminders = {"send Hey Genius!", "send You're Awesome!"};
    // The first list is taken by value, so registered stays unchanged and can be reused in several
    // cases.
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        PlatformKind kind;
        PermissionStatus answer;
        int controllers;
        std::vector<std::string> calls;
    };
    // Registration always precedes the permission request, and reminders follow just in the
    // allowed Android cases. With two controllers nothing is shared: the second registers and asks
    // again, giving 3 + 2 + 3 + 2 = 10 calls.
    const Case cases[] = {
        {"desktop: nothing at all", PlatformKind::Desktop, PermissionStatus::Allowed, 1, {}},
        {"iOS: nothing at all", PlatformKind::IOS, PermissionStatus::Allowed, 1, {}},
        {"Android, allowed: channel, then the two reminders", PlatformKind::Android, PermissionStatus::Allowed, 1,
         plus(registered, reminders)},
        {"Android, denied: channel, no reminder", PlatformKind::Android, PermissionStatus::Denied, 1, registered},
        {"Android, blocked for the app: channel, no reminder", PlatformKind::Android,
         PermissionStatus::NotificationsBlockedForApp, 1, registered},
        {"Android, two first frames: four reminders pending", PlatformKind::Android, PermissionStatus::Allowed, 2,
         plus(plus(registered, reminders), plus(registered, reminders))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case gives an empty recording.
        NotificationFixture f(c.kind);
        // Must be set before the first step, as the controller asks during its first frames.
        f.service->permission = c.answer;
        for (int i = 0; i < c.controllers; ++i) {
            f.AddController();
            // Stepping inside the loop lets one controller finish before the next exists, which
            // the expected order of calls relies on.
            f.driver.Step(3);
        }
        EXPECT_EQ(f.service->calls, c.calls);
        for (const auto& s : f.service->sent) EXPECT_EQ(s.channelId, "Game_Ret_Channel");
    }
}

TEST(ReminderNotifications, ChannelGroupAndChannelCarryEveryProperty) {
    NotificationFixture f(PlatformKind::Android);
    f.AddController();
    f.driver.Step();
    // ASSERT ends the test here if the count is wrong, so the index below cannot run past an empty
    // list.
    ASSERT_EQ(f.service->groups.size(), 1u);
    EXPECT_EQ(f.service->groups[0].id, "Main");
    EXPECT_EQ(f.service->groups[0].name, "Tovalux Notifications");
    EXPECT_EQ(f.service->groups[0].description, "");
    ASSERT_EQ(f.service->channels.size(), 1u);
    const engine::NotificationChannel& ch = f.service->channels[0];
    EXPECT_EQ(ch.id, "Game_Ret_Channel");
    EXPECT_EQ(ch.name, "Tovalux");
    EXPECT_EQ(ch.description, "Tovalux Notifications");
    EXPECT_EQ(ch.group, "Main");
    // Pins the number behind the enumerator, so renumbering the enum would fail here as well.
    EXPECT_EQ(static_cast<int>(ch.importance), 4);
    EXPECT_FALSE(ch.canBypassDnd);
    EXPECT_FALSE(ch.canShowBadge);
    EXPECT_FALSE(ch.enableLights);
    EXPECT_FALSE(ch.enableVibration);
    EXPECT_TRUE(ch.vibrationPattern.empty());
    EXPECT_EQ(static_cast<int>(ch.lockScreenVisibility), 0);
}

TEST(ReminderNotifications, PermissionAnsweredLateSchedulesFromTheClockOfThatFrame) {
    NotificationFixture f(PlatformKind::Android);
    f.service->permission = PermissionStatus::RequestPending;
    f.AddController();
    // Many frames pass without an answer; the controller has to keep waiting, neither sending nor
    // asking again.
    f.driver.Step(30);
    EXPECT_TRUE(f.service->sent.empty());
    EXPECT_EQ(f.service->calls.size(), 3u);  // asked once, however long the answer takes

    // The clock moves on between the request and the answer, so the two possible base times
    // differ.
    const DateTime answeredAt = LocalClock::AddClamped(kMorning, 0, 2, 0);
    LocalClock::SetFixedNow(answeredAt);
    f.service->permission = PermissionStatus::Allowed;
    f.driver.Step();
    ASSERT_EQ(f.service->sent.size(), 2u);
    EXPECT_EQ(f.service->sent[0].notification.title, "Hey Genius!");
    EXPECT_EQ(f.service->sent[0].notification.text, "How Many Cards You Have Collected? Come and Collect Some Cards.");
    EXPECT_EQ(f.service->sent[1].notification.title, "You're Awesome!");
    EXPECT_EQ(f.service->sent[1].notification.text, "Continue Solving Those Brain Teasing Puzzels");
    // Shows which clock was used. Timed from kMorning, the reminders would lie slightly less than
    // 6 and 25 hours ahead of answeredAt and be cut to 5 and 24.
    EXPECT_EQ(f.HoursAheadOf(answeredAt), (std::vector<std::int64_t>{6, 25}));
    // Further frames with the permission still granted must not send the pair again.
    f.driver.Step(10);
    EXPECT_EQ(f.service->sent.size(), 2u);
}

TEST(ReminderNotifications, ScheduleNotificationAddsHoursMinutesSecondsHeldToTheCalendar) {
    struct Case {
        const char* name;
        int hours, minutes, seconds;
        DateTime expected;
    };
    // Second case: 09:30 plus 1 h is 10:30, plus 90 min is 12:00, plus 75 s is 12:01:15. Third:
    // ten hours back is 23:30 the day before, less 30 s is 23:29:30. The last case shows that the
    // limit applies after each unit and not to the sum: the hours stop at MaxTicks, then 3600 s
    // are taken off, leaving MaxTicks - kHour.
    const Case cases[] = {
        {"0, 0, 0: now", 0, 0, 0, kMorning},
        {"minutes and seconds carry over", 1, 90, 75, DateTime::FromCivil(2027, 3, 14, 12, 1, 15)},
        {"negative amounts go back", -10, 0, -30, DateTime::FromCivil(2027, 3, 13, 23, 29, 30)},
        {"the largest amounts stop at the calendar's end", INT_MAX, INT_MAX, INT_MAX,
         DateTime::FromTicks(DateTime::MaxTicks)},
        {"the smallest stop at its start", INT_MIN, INT_MIN, INT_MIN, DateTime::FromTicks(0)},
        {"a step past the end comes back by the next", INT_MAX, 0, -3600,
         DateTime::FromTicks(DateTime::MaxTicks - kHour)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationFixture f(PlatformKind::Desktop);  // the operation itself works on every platform
        MobileNotificationController& controller = f.AddController();
        // No frame is stepped, so the one recorded notification comes from this call and is sent
        // at once.
        controller.ScheduleNotification("T", "X", c.hours, c.minutes, c.seconds);
        ASSERT_EQ(f.service->sent.size(), 1u);
        // Ticks are compared because the expected dates are built without the Local kind that
        // kMorning has.
        EXPECT_EQ(f.service->sent[0].notification.fireTime.Ticks(), c.expected.Ticks());
        EXPECT_EQ(f.service->sent[0].channelId, "Game_Ret_Channel");
    }
}

TEST(ReminderNotifications, GameManagerForwardsToItsControllerAndFaultsWithoutOne) {
    TempDataDir data;
    NotificationFixture f(PlatformKind::Desktop);
    // Declared outside the block so that it outlives the creation batch, which closes before the
    // manager is used.
    engine::Ref<GameManager> gm;
    {
        engine::CreationBatch batch;
        gm = engine::Ref<GameManager>(engine::CreateGameObject("GameManager").AddComponent<GameManager>());
    }
    // With no controller assigned the call throws, and nothing may reach the service before it
    // does.
    EXPECT_THROW(gm->ScheduleNotification("a", "b", 1, 2, 3), engine::MissingReference);
    EXPECT_TRUE(f.service->sent.empty());

    gm->mobileNotificationController = f.AddController();
    gm->ScheduleNotification("Come back", "Your kingdom waits", 1, 2, 3);
    ASSERT_EQ(f.service->sent.size(), 1u);
    EXPECT_EQ(f.service->sent[0].notification.title, "Come back");
    EXPECT_EQ(f.service->sent[0].notification.text, "Your kingdom waits");
    // One hour and 2 * 60 + 3 = 123 seconds after 09:30:00, which is 10:32:03. Distinct amounts
    // would expose swapped arguments.
    EXPECT_EQ(f.service->sent[0].notification.fireTime.Ticks(),
              kMorning.Ticks() + kHour + (2 * 60 + 3) * DateTime::TicksPerSecond);
}
