#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/WorldDrawable.h"

namespace engine {

// A number (or short text) shown at a world position that rises and fades, then destroys its object.
class FloatingNumber : public Component, public WorldDrawable {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float duration = 0.9f;
    float riseDistance = 0.7f;  // world units over the duration
    float fontSize = 40;        // pixels
    Color outlineColor{0, 0, 0, 0.85f};
    int sortingOrder = 500;

    static Ref<FloatingNumber> Spawn(const Vector3& worldPosition, int value, Color color = Color{1, 1, 1, 1});
    static Ref<FloatingNumber> Spawn(const Vector3& worldPosition, std::string text, Color color = Color{1, 1, 1, 1});

    float age() const { return age_; }
    void Update() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "FloatingNumber"; }

    int drawSortingOrder() const override { return sortingOrder; }
    void DrawWorld(const Camera& camera) override;

private:
    Vector3 origin_;
    float age_ = 0;
    bool placed_ = false;
};

}  // namespace engine
