/*
 * Finds a graphic's rectangle on its own object, accepts hits anywhere in it by default, and
 * reflects the two settings declared in the base class.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/ReflectStamped.h"

namespace engine {

Ref<RectTransform> Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

bool Graphic::HitsLocalPoint(const Vector2& /*local*/) const { return true; }

void Graphic::ReflectGraphic(Reflector& r) {
    r.Field("color", color);
    ui_detail::ReflectStamped(r, "raycastTarget", raycastTarget);
}

}  // namespace engine
