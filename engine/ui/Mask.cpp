/*
 * Registers the mask component and reflects its single setting through the helper for stamped
 * fields.
 */
#include "engine/ui/Mask.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/detail/ReflectStamped.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Mask);

void Mask::Reflect(Reflector& r) { ui_detail::ReflectStamped(r, "showMaskGraphic", showMaskGraphic); }

}  // namespace engine
