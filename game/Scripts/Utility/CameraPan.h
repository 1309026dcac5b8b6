#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

// Drags the board camera within fixed bounds, with the mouse or one finger; holds still while a building is
// being placed.
class CameraPan : public engine::Component {
public:
    // settings (content)
    float panSpeed = 0.01f;  // world units per screen pixel of drag
    engine::Vector2 minPosition{0, 0};
    engine::Vector2 maxPosition{0, 0};

    bool IsPanning() const { return isPanning; }
    bool IsBuildingPlacementRunning() const { return isBuildingPlacementRunning; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

private:
    void OnBuildingPlacementStart();
    void OnBuildingPlacementComplete();
    void HandleMouse();
    void HandleTouch();
    void PanCamera(const engine::Vector2& delta);

    engine::Vector2 lastPanPosition{0, 0};
    bool isPanning = false;
    bool isBuildingPlacementRunning = false;
};
