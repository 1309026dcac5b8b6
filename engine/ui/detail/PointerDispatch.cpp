/*
 * Turns one pointer, the primary touch or else the mouse, into enter, exit, down, drag, up and
 * click calls on the components under it. A step reads the input, finds the top object hit,
 * updates the hover, then handles press, drag and release in that order. One file-level state
 * carries the last position and the hovered, pressed and dragged objects from step to step.
 */
#include "engine/ui/detail/PointerDispatch.h"

#include <algorithm>

#include "engine/base/Guard.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/detail/UiHits.h"

namespace engine::ui_detail {

namespace {

// Pairs each live, enabled component with its H side, since liveness is asked of the component.
// The list is a copy, so a handler that changes the object's components does not disturb the loop
// calling it.
template <class H>
std::vector<std::pair<Component*, H*>> HandlersOn(const GameObject& go) {
    std::vector<std::pair<Component*, H*>> out;
    if (!go.IsAlive() || !go.activeInHierarchy()) return out;
    for (const auto& c : go.components())
        if (c->IsAlive() && c->enabled())
            if (auto* h = FastCast<H>(c.get())) out.emplace_back(c.get(), h);
    return out;
}

// The first object from `go` up its parents that has a handler of the kind.
template <class H>
GameObject* HandlerObject(GameObject* go) {
    for (GameObject* o = go; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (!HandlersOn<H>(*o).empty()) return o;
    return nullptr;
}

// Returns whether the object had handlers when the list was made, even if some were skipped below.
template <class H, class F>
bool Execute(GameObject* go, const char* what, F&& call) {
    if (!go) return false;
    const auto handlers = HandlersOn<H>(*go);
    for (const auto& [component, handler] : handlers) {
        // An earlier handler in this list may have destroyed this component.
        if (!component->IsAlive()) continue;
        H* const target = handler;
        Guarded(*component, what, [&] { call(*target); });
    }
    return !handlers.empty();
}

// The object itself first, its root last; empty for null.
std::vector<GameObject*> Chain(GameObject* go) {
    std::vector<GameObject*> out;
    for (GameObject* o = go; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        out.push_back(o);
    return out;
}

class PointerState {
public:
    PointerEventData data;
    // False until the first step, so that step's delta is zero and not a jump from the default
    // position.
    bool hasLast = false;

    void Reset() {
        data = PointerEventData{};
        hasLast = false;
    }

    // `laidOut`: this frame's layout step went through, so the trees' kept hits may stand (see TopHitAt).
    void Step(const std::vector<Canvas*>& sorted, bool laidOut) {
        Vector2 pos;
        bool down = false, up = false;
        if (Touchscreen::hasTouch()) {
            const Touch touch = Touchscreen::primaryTouch();
            pos = touch.position;
            down = touch.phase == TouchPhase::Began;
            up = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        } else {
            pos = Mouse::position();
            down = Mouse::leftButtonPressed();
            up = Mouse::leftButtonReleased();
        }
        // Must come before the position is overwritten: from (100, 50) to (104, 50) gives (4, 0).
        data.delta = hasLast ? pos - data.position : Vector2{};
        data.position = pos;
        hasLast = true;

        GameObject* over = TopHitAt(pos, sorted, laidOut);
        UpdateHover(over);

        if (down) Press(over);
        // Not sent in the frame of the press or the release, nor while the pointer rests. The
        // target is the object chosen at the press, even when the pointer has since left it.
        if (data.pointerDrag && !down && !up && data.delta.sqrMagnitude() > 0) {
            data.dragging = true;
            Execute<IDragHandler>(data.pointerDrag.Get(), "OnDrag", [&](IDragHandler& h) { h.OnDrag(data); });
        }
        if (up) Release(over);
    }

private:
    // Only objects in one of the two parent chains hear of the change. Moving from button A to
    // button B inside panel P exits A and enters B, while P gets nothing.
    void UpdateHover(GameObject* over) {
        GameObject* last = data.pointerEnter.Get();
        if (last == over) return;
        const auto oldChain = Chain(last);
        const auto newChain = Chain(over);
        auto shared = [](const std::vector<GameObject*>& chain, GameObject* o) {
            return std::find(chain.begin(), chain.end(), o) != chain.end();
        };
        // Set before the calls, so the exit handlers already find the new object in the data.
        data.pointerEnter = over ? Ref<GameObject>(over) : Ref<GameObject>();
        for (GameObject* o : oldChain)
            if (!shared(newChain, o))
                Execute<IPointerExitHandler>(o, "OnPointerExit",
                                             [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        // Walked backwards, so parents are entered before their children; the exits above run
        // child first.
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
            if (!shared(oldChain, *it))
                Execute<IPointerEnterHandler>(*it, "OnPointerEnter",
                                              [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }

    // The nearest down handler takes the press; a click handler is looked for only when there is
    // none.
    void Press(GameObject* over) {
        data.pressPosition = data.position;
        data.eligibleForClick = true;
        data.dragging = false;
        GameObject* pressed = HandlerObject<IPointerDownHandler>(over);
        if (pressed)
            Execute<IPointerDownHandler>(pressed, "OnPointerDown",
                                         [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        else
            pressed = HandlerObject<IPointerClickHandler>(over);
        data.pointerPress = pressed ? Ref<GameObject>(pressed) : Ref<GameObject>();
        GameObject* drag = HandlerObject<IDragHandler>(over);
        data.pointerDrag = drag ? Ref<GameObject>(drag) : Ref<GameObject>();
    }

    // Up goes to the pressed object wherever the pointer is now. A click also needs the click
    // handler found from the current object to be that same one. The press fields are cleared
    // last, so both calls still see them.
    void Release(GameObject* over) {
        GameObject* pressed = data.pointerPress.Get();
        Execute<IPointerUpHandler>(pressed, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        GameObject* clickTarget = HandlerObject<IPointerClickHandler>(over);
        if (pressed && clickTarget == pressed && data.eligibleForClick)
            Execute<IPointerClickHandler>(pressed, "OnPointerClick",
                                          [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        data.eligibleForClick = false;
        data.dragging = false;
        data.pointerPress = nullptr;
        data.pointerDrag = nullptr;
    }
};

PointerState pointer;

}  // namespace

void StepPointer(const std::vector<Canvas*>& sorted, bool laidOut) { pointer.Step(sorted, laidOut); }
// Forgets hover, press and drag without sending exit or up.
void ResetPointer() { pointer.Reset(); }

}  // namespace engine::ui_detail
