#pragma once
#include "engine/ui/UiPainter.h"

namespace engine {

// The UI's painter on the display: draws through the render module's draw API in the render phase.
class RendererPainter : public UiPainter {
public:
    void FillRect(const Rect& r, const Color& c, float cornerRadius, float rotation) override;
    void DrawSprite(const Sprite& s, const Rect& r, const Rect& uv, const Color& c, float rotation) override;
    void DrawSpriteSliced(const Sprite& s, const Rect& r, const Color& c, float borderScale) override;
    void DrawText(const UiTextDraw& t) override;
    void PushClip(const Rect& r) override;
    void PopClip() override;
    Vector2 SpriteSize(const Sprite& s) const override;
};

}  // namespace engine
