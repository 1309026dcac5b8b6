/*
 * Stands in for the phone's notification service by appending one JSON object per call to a file.
 * Each method builds a line with a "call" key and hands it to Write, which adds the time and
 * appends it. Nothing is scheduled or checked here; a channel id, for instance, is logged whether
 * or not it was registered.
 */
#include "engine/platform/DesktopNotificationService.h"

#include <cmath>

#include "engine/platform/JsonLines.h"
#include "engine/platform/LocalClock.h"

namespace engine {

namespace {
// Holds the answer as it was when the request was made; a later change of the desktop answer does
// not reach it.
class AnsweredRequest final : public PermissionRequest {
public:
    explicit AnsweredRequest(PermissionStatus s) : status_(s) {}
    PermissionStatus Status() const override { return status_; }

private:
    PermissionStatus status_;
};

void Write(nlohmann::json line) {
    line["at"] = LocalClock::ToIsoText(LocalClock::Now());
    AppendJsonLine(LocalNotifications::kDesktopFile, line);
}
}  // namespace

void DesktopNotificationService::RegisterNotificationChannelGroup(const NotificationChannelGroup& group) {
    Write(
        {{"call", "registerChannelGroup"}, {"id", group.id}, {"name", group.name}, {"description", group.description}});
}

void DesktopNotificationService::RegisterNotificationChannel(const NotificationChannel& c) {
    Write({{"call", "registerChannel"},
           {"id", c.id},
           {"name", c.name},
           {"description", c.description},
           {"group", c.group},
           {"importance", static_cast<int>(c.importance)},
           {"canBypassDnd", c.canBypassDnd},
           {"canShowBadge", c.canShowBadge},
           {"enableLights", c.enableLights},
           {"enableVibration", c.enableVibration},
           {"vibrationPattern", c.vibrationPattern},
           {"lockScreenVisibility", static_cast<int>(c.lockScreenVisibility)}});
}

std::shared_ptr<PermissionRequest> DesktopNotificationService::RequestPostNotificationsPermission() {
    const PermissionStatus answer = LocalNotifications::desktopPermissionAnswer();
    Write({{"call", "requestPermission"}, {"answer", PermissionStatusName(answer)}});
    return std::make_shared<AnsweredRequest>(answer);
}

int DesktopNotificationService::SendNotification(const Notification& n, const std::string& channelId) {
    const DateTime now = LocalClock::Now();
    // Ids count up from 1 within one service object.
    const int id = ++lastId_;
    Write({{"call", "sendNotification"},
           {"id", id},
           {"channel", channelId},
           {"title", n.title},
           {"text", n.text},
           {"fireTime", LocalClock::ToIsoText(n.fireTime)},
           {"secondsAhead",
            std::llround(static_cast<double>(n.fireTime.Ticks() - now.Ticks()) / DateTime::TicksPerSecond)}});
    return id;
}

}  // namespace engine
