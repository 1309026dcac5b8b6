#pragma once
#include "engine/platform/LocalNotifications.h"

namespace engine {

// The local-notification service of a desktop run: nothing pops up; every call is written as a JSON line to
// notifications.jsonl in the data dir. A permission request is answered at once with the desktop answer.
class DesktopNotificationService final : public LocalNotificationService {
public:
    void RegisterNotificationChannelGroup(const NotificationChannelGroup& group) override;
    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    std::shared_ptr<PermissionRequest> RequestPostNotificationsPermission() override;
    int SendNotification(const Notification& notification, const std::string& channelId) override;

private:
    int lastId_ = 0;
};

}  // namespace engine
