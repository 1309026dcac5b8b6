#include "engine/ui/UiEvent.h"

#include "engine/core/Component.h"  // first: completes the object model before the headers below

#include "engine/content/Reflect.h"

namespace engine::detail {

void InvokeControlBinding(const std::shared_ptr<ControlEvent>& /*binding*/) {}

void ReflectControlBinding(Reflector& /*r*/, std::string_view /*name*/, std::shared_ptr<ControlEvent>& /*binding*/) {}

}  // namespace engine::detail
