#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

// The UI controller of one scene: attaches itself to UiManager on its first frame.
class UiController : public engine::Component {
public:
    // settings (content)
    engine::Ref<engine::Camera> uiCam;
    engine::Ref<engine::RectTransform> coinTransform;

    engine::Ref<engine::Camera> GetUICamera() const { return uiCam; }

    void Start() override;
    void Reflect(engine::Reflector& r) override;

protected:
    // Called once, right after attaching.
    virtual void OnStart() {}
};
