#pragma once
#include "engine/core/Component.h"

namespace engine {

// Alpha, interactability and hit blocking for a whole subtree. Alphas of nested groups multiply; a group with
// ignoreParentGroups stops the walk up at itself.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    // Stamped: what hit tests read.
    Stamped<bool> interactable{this, true};
    Stamped<bool> blocksRaycasts{this, true};
    Stamped<bool> ignoreParentGroups{this, false};

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "CanvasGroup"; }

    // What the groups on this object and above make of it (enabled groups only).
    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect For(const GameObject& go);
};

}  // namespace engine
