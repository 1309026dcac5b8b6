/*
 * On Android, Start sets up the channel and then runs a routine that waits for the player's answer
 * to the permission request. Only a granted permission leads to the two reminders, which are timed
 * from that moment. Both pass through ScheduleNotification to SendNotification, which builds the
 * notification and posts it to the channel.
 */
#include "game/Scripts/Utility/MobileNotificationController.h"

#include "engine/core/Registry.h"
#include "engine/platform/LocalClock.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Platform.h"
#include "engine/routines/Routine.h"

ENGINE_REGISTER_COMPONENT(MobileNotificationController);

void MobileNotificationController::Start() {
    if (engine::Platform::kind() != engine::PlatformKind::Android) return;
    // The channel has to exist before anything is sent to it, so this comes before the routine
    // starts.
    InitializeNotificationChannelGroup();
    StartCoroutine(RequestNotificationPermission());
}

void MobileNotificationController::InitializeNotificationChannelGroup() {
    engine::LocalNotificationService& service = engine::LocalNotifications::service();
    // The group is registered before the channel, which refers to it by id.
    service.RegisterNotificationChannelGroup({kGroupId, "Tovalux Notifications", ""});
    engine::NotificationChannel channel;
    channel.id = kChannelId;
    channel.name = "Tovalux";
    channel.description = "Tovalux Notifications";
    channel.group = kGroupId;
    // High importance is combined with no lights, vibration or badge, so reminders are prominent
    // but do not buzz.
    channel.importance = engine::NotificationImportance::High;
    channel.canBypassDnd = false;
    channel.canShowBadge = false;
    channel.enableLights = false;
    channel.enableVibration = false;
    channel.vibrationPattern = {};
    channel.lockScreenVisibility = engine::LockScreenVisibility::Private;
    service.RegisterNotificationChannel(channel);
}

engine::Routine MobileNotificationController::RequestNotificationPermission() {
    // The answer is polled once a frame, so the game keeps running while the request is pending.
    const auto request = engine::LocalNotifications::service().RequestPostNotificationsPermission();
    while (request->Status() == engine::PermissionStatus::RequestPending) co_await engine::WaitForFrames{1};
    if (request->Status() != engine::PermissionStatus::Allowed) co_return;
    // These are delays, not times of day: permission granted at 14:00 gives reminders at 20:00 and
    // at 15:00 the next day.
    ScheduleNotification("Hey Genius!", "How Many Cards You Have Collected? Come and Collect Some Cards.", 6, 0, 0);
    ScheduleNotification("You're Awesome!", "Continue Solving Those Brain Teasing Puzzels", 25, 0, 0);
}

// Callable from outside; it does not check the platform or the permission itself.
void MobileNotificationController::ScheduleNotification(const std::string& title, const std::string& text, int hours,
                                                        int minute, int second) {
    SendNotification(title, text, hours, minute, second);
}

void MobileNotificationController::SendNotification(const std::string& title, const std::string& text, int hour,
                                                    int minute, int second) {
    engine::Notification n;
    n.title = title;
    n.text = text;
    // The three numbers are added to the local time now, so hours may exceed 23.
    n.fireTime = engine::LocalClock::AddClamped(engine::LocalClock::Now(), hour, minute, second);
    engine::LocalNotifications::service().SendNotification(n, kChannelId);
}
