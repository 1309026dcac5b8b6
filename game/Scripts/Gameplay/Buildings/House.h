#pragma once
#include "game/Scripts/Gameplay/Buildings/Building.h"

// This building will spawn 2 units of population when placed. It will have health and need to be destroyed in
// order to capture the cell.
class House : public Building {
public:
    void Reflect(engine::Reflector& r) override;
    std::string ContentProblem() const override;

protected:
    void OnBuildingActivated() override;
    void OnTriggerEnter2D(engine::Collider2D& collision) override;

private:
    // House Properties
    int populationSpawnAmount = 2;
    engine::Ref<engine::Transform> spawnPoint;
};
