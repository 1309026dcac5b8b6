/*
 * Runs and serializes the content binding of a UI event, where a null pointer stands for no
 * binding.
 */
#include "engine/ui/UiEvent.h"

#include "engine/content/ControlEvent.h"
#include "engine/core/Component.h"  // first: completes the object model before the headers below
#include "engine/core/Reflect.h"

namespace engine::detail {

void InvokeControlBinding(const std::shared_ptr<ControlEvent>& binding) {
    if (binding) binding->Invoke();
}

void ReflectControlBinding(Reflector& r, std::string_view name, std::shared_ptr<ControlEvent>& binding) {
    if (!r.Reading()) {
        ControlEvent none;
        r.Field(name, binding ? *binding : none);
        return;
    }
    // Reads into a copy, leaving the current event object unchanged for other holders. An empty
    // result becomes null, so HasBinding reports false.
    auto read = binding ? std::make_shared<ControlEvent>(*binding) : std::make_shared<ControlEvent>();
    r.Field(name, *read);
    binding = read->empty() ? nullptr : std::move(read);
}

}  // namespace engine::detail
