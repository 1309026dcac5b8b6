#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {
class SpriteRenderer;
}
class BuildingDataSO;
class BuildingCard;
class GridCellComponent;
class Kingdom;

// Base of every building on the board (the castle too): placement, the squash when a troop runs into it, and the
// switch to inactive when the level ends.
class Building : public engine::Component {
public:
    static inline engine::Event<> OnBuildingPlacementStart;
    static inline engine::Event<> OnBuildingPlacementComplete;

    void OnBuildingPlacementStarted(std::shared_ptr<BuildingDataSO> data, engine::Ref<BuildingCard> buildingCard);
    void OnDoneDragging();
    void OnBuildingPlacedByAI(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    engine::Ref<Kingdom> GetOwner() const { return owner; }
    engine::Ref<Kingdom> GetKingdom() const { return owner; }
    bool IsActive() const { return isActive; }
    void DamageBuilding(int /*damage*/) {}
    void OnBuildingDestroyed();

    void Reflect(engine::Reflector& r) override;

    // Only for debugging:
    bool isDebug = true;

protected:
    // Building Properties
    int health = 100;
    int buildingLayerMask = 0;
    engine::Ref<engine::SpriteRenderer> buildingSpriteRenderer;

public:
    engine::Ref<Kingdom> owner;

protected:
    // first-frame set-up
    void Start() override;
    void OnDestroy() override;
    // reaction to a trigger contact
    void OnTriggerEnter2D(engine::Collider2D& collision) override;
    virtual void OnBuildingPlaced(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    virtual void OnBuildingActivated() {}
    // per-frame step
    void Update() override;

    void InitPlacedBuilding(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    void OnBuildingNotPlaced();

    bool isActive = false;
    bool isBeingPlaced = false;
    bool canPlayPlaceableSfx = true;
    std::shared_ptr<BuildingDataSO> buildingData;
    engine::Ref<BuildingCard> cardToBePlaced;
    engine::Ref<GridCellComponent> gridCellComponent;
    engine::Vector3 mouseOffset{0, 1, 0};
    bool isDragging = false;

private:
    void OnLevelEnd();
};
