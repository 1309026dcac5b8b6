#pragma once
#include "engine/core/Component.h"

namespace engine {

// Clips the drawing of its object's children (and their hits) to its rectangle as it stands on the screen, its
// scale included: a mask growing from scale 0 reveals its content. Its own graphic is drawn unless
// showMaskGraphic is off.
class Mask : public Component {
public:
    Stamped<bool> showMaskGraphic{this, true};  // stamped

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Mask"; }
};

}  // namespace engine
