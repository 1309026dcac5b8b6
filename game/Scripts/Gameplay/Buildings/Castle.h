#pragma once
#include "game/Scripts/Gameplay/Buildings/CoffeeShop.h"

namespace engine {
class SpriteRenderer;
}

// The coffee shop every kingdom has from the start of the level: put into the level by hand, never bought, and
// active from its first frame. A troop that has just come into being passes it once: that contact only clears
// the troop's new-troop flag.
class Castle : public CoffeeShop {
public:
    engine::Ref<engine::SpriteRenderer> CastleSprite() const { return castleSprite; }

    void Reflect(engine::Reflector& r) override;
    std::string PlacementProblem() const override;

protected:
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& collision) override;

private:
    engine::Ref<engine::SpriteRenderer> castleSprite;
    bool isCastle = true;
};
