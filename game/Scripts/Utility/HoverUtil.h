#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

// Moves its object back and forth between two local positions for ever.
class HoverUtil : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content), in the parent's space
    engine::Vector3 minPos{0, 0, 0};
    engine::Vector3 maxPos{0, 0, 0};

private:
    engine::Sequence hoverSequence;
};
