#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Routine;
}

// Brings the player back on Android: on its first frame it registers the notification channel group and
// channel, asks for the permission to post notifications and, once allowed, schedules the two reminders.
// Elsewhere it does nothing on its own.
class MobileNotificationController : public engine::Component {
public:
    void ScheduleNotification(const std::string& title, const std::string& text, int hours, int minute, int second);

    void Start() override;

    static constexpr const char* kChannelId = "Game_Ret_Channel";
    static constexpr const char* kGroupId = "Main";

private:
    void SendNotification(const std::string& title, const std::string& text, int hour, int minute, int second);
    void InitializeNotificationChannelGroup();
    engine::Routine RequestNotificationPermission();
};
