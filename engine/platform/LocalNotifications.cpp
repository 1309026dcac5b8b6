/*
 * Holds the notification service in use and the desktop's answer to permission requests. The
 * desktop service is made on first use whenever none is set, so both a null SetService and an
 * engine reset lead back to a new one.
 */
#include "engine/platform/LocalNotifications.h"

#include "engine/core/Systems.h"
#include "engine/platform/DesktopNotificationService.h"

namespace engine {

namespace {
// The engine's reset leaves this alone, so the chosen answer outlasts it.
PermissionStatus desktopAnswer = PermissionStatus::Allowed;
std::shared_ptr<LocalNotificationService>& Current() {
    static std::shared_ptr<LocalNotificationService> current;
    return current;
}

class NotificationsSystem final : public EngineSystem {
public:
    NotificationsSystem() : EngineSystem(730) {}
    void Reset() override { Current().reset(); }
};
NotificationsSystem notificationsSystem;
}  // namespace

const char* PermissionStatusName(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::RequestPending: return "pending";
        case PermissionStatus::Allowed: return "allowed";
        case PermissionStatus::Denied: return "denied";
        case PermissionStatus::NotificationsBlockedForApp: return "blocked";
    }
    return "unknown";
}

// The reference is good only while the service stays current; SetService or a reset may destroy
// the object, so callers should fetch it again instead of keeping it.
LocalNotificationService& LocalNotifications::service() {
    auto& current = Current();
    if (!current) current = std::make_shared<DesktopNotificationService>();
    return *current;
}

void LocalNotifications::SetService(std::shared_ptr<LocalNotificationService> service) {
    Current() = std::move(service);
}

void LocalNotifications::SetDesktopPermissionAnswer(PermissionStatus answer) { desktopAnswer = answer; }
PermissionStatus LocalNotifications::desktopPermissionAnswer() { return desktopAnswer; }

// Accepts exactly "allowed", "denied" or "blocked", case included. "pending" is refused, as it is
// no final answer. On failure `out` is left untouched, and it may be null when only the check is
// wanted.
bool LocalNotifications::ParsePermissionAnswer(const std::string& text, PermissionStatus* out) {
    for (PermissionStatus s :
         {PermissionStatus::Allowed, PermissionStatus::Denied, PermissionStatus::NotificationsBlockedForApp}) {
        if (text == PermissionStatusName(s)) {
            if (out) *out = s;
            return true;
        }
    }
    return false;
}

}  // namespace engine
