/*
 * Registers the mask component and reflects its one setting under the key showMaskGraphic.
 */
#include "engine/ui/Mask.h"

#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Mask);

void Mask::Reflect(Reflector& r) { r.Field("showMaskGraphic", showMaskGraphic); }

}  // namespace engine
