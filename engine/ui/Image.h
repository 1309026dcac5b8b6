#pragma once
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

enum class ImageType {
    Simple = 0,  // the sprite stretched over the rectangle (or a flat colour without a sprite)
    Sliced = 1,  // drawn like Simple; a sprite-less sliced image gets rounded corners (cornerRadius)
    Filled = 2,  // only the fillAmount part is drawn: progress bars
};
enum class FillMethod { Horizontal = 0, Vertical = 1 };

// A sprite (or a flat colour when none) filling the element's rectangle, tinted by color.
class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;    // 0: from the left (bottom), 1: from the right (top)
    float fillAmount = 1;  // 0..1, for Filled
    bool preserveAspect = false;
    float cornerRadius = 0;  // canvas units; rounds a flat (sprite-less) image of any type

    void Draw(UiPainter& painter, const UiDrawContext& ctx) override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Image"; }
};

}  // namespace engine
