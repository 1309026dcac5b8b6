#include "engine/ui/Graphic.h"

#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Ref<RectTransform> Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

bool Graphic::HitsLocalPoint(const Vector2& /*local*/) const { return true; }

void Graphic::ReflectGraphic(Reflector& r) {
    r.Field("color", color);
    r.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
