#include "engine/ui/Mask.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Mask);

void Mask::Reflect(Reflector& r) { r.Field("showMaskGraphic", showMaskGraphic); }

}  // namespace engine
