#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/DateTime.h"

namespace engine {

// The device's local-notification service: channel groups, channels, the post-notification permission and
// scheduled notifications. The platform's service is reached through LocalNotifications::service().

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannelGroup {
    std::string id;
    std::string name;
    std::string description;  // empty: none
};

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::string group;
    NotificationImportance importance = NotificationImportance::Default;
    bool canBypassDnd = false;
    bool canShowBadge = true;
    bool enableLights = false;
    bool enableVibration = true;
    std::vector<std::int64_t> vibrationPattern;  // empty: none
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Public;
};

struct Notification {
    std::string title;
    std::string text;
    DateTime fireTime;  // local date and time
};

enum class PermissionStatus { RequestPending, Allowed, Denied, NotificationsBlockedForApp };
const char* PermissionStatusName(PermissionStatus status);

// One request for the permission to post notifications; its status moves on while the player answers.
class PermissionRequest {
public:
    virtual ~PermissionRequest() = default;
    virtual PermissionStatus Status() const = 0;
};

class LocalNotificationService {
public:
    virtual ~LocalNotificationService() = default;
    virtual void RegisterNotificationChannelGroup(const NotificationChannelGroup& group) = 0;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    virtual std::shared_ptr<PermissionRequest> RequestPostNotificationsPermission() = 0;
    // Schedules `notification` on the channel; returns the id the service gave it.
    virtual int SendNotification(const Notification& notification, const std::string& channelId) = 0;
};

class LocalNotifications {
public:
    // The service in use: the desktop one unless another was set (a test's recording fake).
    static LocalNotificationService& service();
    static void SetService(std::shared_ptr<LocalNotificationService> service);  // nullptr: the desktop one again

    // The desktop service's answer to a permission request (a setting; allowed unless told otherwise).
    static void SetDesktopPermissionAnswer(PermissionStatus answer);
    static PermissionStatus desktopPermissionAnswer();
    static bool ParsePermissionAnswer(const std::string& text, PermissionStatus* out);

    static constexpr const char* kDesktopFile = "notifications.jsonl";
};

}  // namespace engine
