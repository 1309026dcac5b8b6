#include "engine/ui/EventTrigger.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(EventTrigger);

void EventTrigger::Entry::Reflect(Reflector& r) {
    r.Field("eventID", eventID);
    callback.Reflect(r, "callback");
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& e) {
    // Copies: a callback may rebuild the entries (a card dealt again clears its trigger).
    std::vector<UiEvent<PointerEventData&>> due;
    for (const Entry& entry : triggers)
        if (entry.eventID == type) due.push_back(entry.callback);
    for (auto& callback : due) callback.Invoke(e);
}

void EventTrigger::Reflect(Reflector& r) { r.Field("triggers", triggers); }

}  // namespace engine
