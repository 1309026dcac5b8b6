#pragma once
#include "engine/content/Template.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"

// A building that pays: every time a troop of its own kingdom runs into it, a number shows the amount, and the
// coins go to the balance when that kingdom is the player's.
class CoffeeShop : public Building {
public:
    void Reflect(engine::Reflector& r) override;

protected:
    void OnTriggerEnter2D(engine::Collider2D& collision) override;

private:
    engine::Template cashGenEffect;  // its root carries a FloatingNumber; optional
    int cashGenCount = 5;
};
