/*
 * Stores control bindings as ready-to-run functions beside their targets and runs them in order.
 * AddCall finds the function through the Registry once, so Invoke does no lookup by name.
 */
#include "engine/content/ControlEvent.h"

#include "engine/base/Guard.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

bool IsObjectMethod(std::string_view method) { return method == "SetActive"; }

void ControlEvent::Invoke() const {
    const auto snapshot = calls;  // an operation may rebind the event it came from
    for (const Call& call : snapshot) {
        Guarded("control binding " + call.method, [&] {
            Component& target = call.target.Checked();
            // fn is empty when a call was put into the public list without being resolved.
            if (!call.fn) throw MissingReference("no operation \"" + call.method + "\" on " + target.TypeName());
            call.fn(target, call.arg);
        });
    }
}

bool ControlEvent::AddCall(Ref<Component> target, const std::string& method, ControlArg arg) {
    if (!target) return false;
    Call call;
    call.method = method;
    call.arg = std::move(arg);
    if (IsObjectMethod(method)) {
        call.objectMethod = true;
        // The Transform stands in for its object because a call's target is a component reference;
        // the lambda goes back through gameObject().
        call.target = Ref<Component>(&target->transform());
        call.fn = [](Component& c, const ControlArg& a) { c.gameObject().SetActive(a.b); };
        calls.push_back(std::move(call));
        return true;
    }
    const Registry::ComponentEntry* entry = Registry::Instance().FindComponentFor(*target);
    if (!entry) return false;
    auto it = entry->methods.find(method);
    if (it == entry->methods.end()) return false;
    call.target = target;
    call.fn = it->second;
    calls.push_back(std::move(call));
    return true;
}

}  // namespace engine
