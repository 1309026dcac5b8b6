#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

// A band of light that sweeps across its element's rectangle again and again (a highlight on a finished mission
// or a buy button). It draws over the graphic on the same object, clipped to the rectangle.
class UiShine : public Graphic {
public:
    float bandWidth = 0.25f;  // fraction of the width
    float sweepTime = 0.6f;   // seconds for one sweep
    float pauseTime = 1.4f;   // seconds between sweeps
    bool playOnEnable = true;

    UiShine() {
        color = {1, 1, 1, 0.45f};
        raycastTarget = false;
    }
    void Play();  // from the beginning of a sweep, also while playing
    void Stop();  // and back to the beginning, so the next Play starts afresh
    bool isPlaying() const { return playing_; }

    void OnEnable() override;
    void Update() override;
    void Draw(UiPainter& painter, const UiDrawContext& ctx) override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "UiShine"; }

private:
    bool playing_ = false;
    float clock_ = 0;
};

}  // namespace engine
