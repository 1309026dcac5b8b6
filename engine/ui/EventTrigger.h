#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
};

// Calls back on pointer events over its object, entry by entry (the same type may stand in several entries).
// It reacts whatever the canvas groups' interactable flags say; a group that does not block raycasts hides it.
//   auto& e = trigger.triggers.emplace_back(); e.eventID = EventTriggerType::PointerDown;
//   e.callback.AddListener([this](PointerEventData&) { OnBuyButtonClicked(); });
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IDragHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerDown;
        UiEvent<PointerEventData&> callback;
        void Reflect(Reflector& r);
    };
    std::vector<Entry> triggers;

    Entry& Add(EventTriggerType type) {
        auto& e = triggers.emplace_back();
        e.eventID = type;
        return e;
    }

    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "EventTrigger"; }

private:
    void Fire(EventTriggerType type, PointerEventData& e);
};

}  // namespace engine
