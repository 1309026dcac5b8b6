#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

// An orthographic 2D camera looking down -z at its object's position, over the whole screen.
// Screen points are pixels with the origin at the bottom-left, as the input module reports them.
class Camera : public Component {
public:
    float orthographicSize = 5;  // half the visible height in world units
    Color backgroundColor{0.12f, 0.13f, 0.17f, 1};
    bool orthographic = true;

    Camera();
    ~Camera() override;

    // The camera tagged "MainCamera", else the first enabled camera; none when there is no camera.
    static Ref<Camera> main();

    Vector3 ScreenToWorldPoint(const Vector3& screen) const;  // z of the result: the camera's z + screen.z
    Vector3 WorldToScreenPoint(const Vector3& world) const;   // z of the result: world z - camera z
    // World units per screen pixel at the current screen size.
    float unitsPerPixel() const;
    float aspect() const;  // width / height of the screen
    // The visible world rectangle.
    Rect worldRect() const;

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Camera"; }
};

}  // namespace engine
