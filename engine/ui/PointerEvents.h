#pragma once
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

// One pointer (the mouse or the first touch) as the UI sees it. Positions are screen pixels, origin bottom-left,
// as Mouse::position reports them.
struct PointerEventData {
    Vector2 position;
    Vector2 pressPosition;
    Vector2 delta;                  // movement since the previous frame
    Ref<GameObject> pointerEnter;   // the object under the pointer (the hit graphic's object)
    Ref<GameObject> pointerPress;   // the object that took the press
    Ref<GameObject> pointerDrag;    // the object that takes drags of this press
    bool eligibleForClick = false;  // the press is still a click candidate
    bool dragging = false;
};

// Interfaces a component implements to receive pointer events. The UI looks for them on the hit object and then
// up its parents; the first component that implements the interface (enabled, on an active object) takes it.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
// A press and a release over the same object.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
// Every frame the pointer moves while held, to the object that took the press (or the first drag handler above
// it).
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};

}  // namespace engine
