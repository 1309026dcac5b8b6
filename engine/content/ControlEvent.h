#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace engine {

class Component;
class Reflector;

// A control binding read from content: a list of calls, each a named operation (registered with
// ENGINE_REGISTER_COMPONENT(T).Method("Name", &T::Name)) on a component, with an optional argument.
// In content:
//   "onClick": [{"target": "@settingsPopup#SettingsPopup", "method": "Close"},
//               {"target": "@musicToggle#AudioManager", "method": "SetBGMPermission", "arg": true}]
// A target naming only an object ("@panel") may call the object's own "SetActive" (bool argument).
class ControlEvent {
public:
    struct Call {
        Ref<Component> target;  // for object operations: the object's Transform
        std::string method;
        ControlArg arg;
        bool objectMethod = false;  // the call acts on the target's object (SetActive)
        Registry::Method fn;        // resolved when the content is read (or by AddCall)
    };

    // Runs every call in order, each through engine::Guarded: a missing target or a throwing operation is logged
    // and the remaining calls still run.
    void Invoke() const;
    // Adds a call from code; false (and nothing added) when the target's type has no operation of that name.
    bool AddCall(Ref<Component> target, const std::string& method, ControlArg arg = {});
    void Clear() { calls.clear(); }
    bool empty() const { return calls.empty(); }
    std::size_t size() const { return calls.size(); }

    std::vector<Call> calls;
};

// The built-in operations a binding may call on an object itself.
bool IsObjectMethod(std::string_view method);

}  // namespace engine
