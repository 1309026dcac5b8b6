#pragma once
#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/routines/Routine.h"

namespace engine {
class Transform;
}

// The shop row of the game scene: deals buildingCount cards at the start of the level, one every 0.2 s, and one
// new card after each purchase.
class InGameStore : public engine::Component {
public:
    void OnBuildingPlaced();
    void RefreshStore();
    void ClearStore();

    int BuildingCount() const { return buildingCount; }
    engine::Ref<engine::Transform> BuildingCardParent() const { return buildingCardParent; }

    void Start() override;
    void Reflect(engine::Reflector& r) override;

private:
    engine::Routine InitStore();
    void CreateCard();

    engine::Template buildingCardPrefab;
    engine::Ref<engine::Transform> buildingCardParent;
    int buildingCount = 3;
};
