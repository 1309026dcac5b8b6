#include "game/Scripts/Gameplay/Buildings/Building.h"

#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(Building);

void Building::Start() {
    if (isDebug) {
        isActive = true;
        OnBuildingActivated();
    }
    mouseOffset = {0, 2.5f, 0};
    LevelController::OnLevelEnd.Add(this, &Building::OnLevelEnd);
}

void Building::OnDestroy() { LevelController::OnLevelEnd.Remove(this, &Building::OnLevelEnd); }

void Building::OnTriggerEnter2D(engine::Collider2D& collision) {
    if (!isActive || !collision.gameObject().GetComponent<Troop>()) return;
    Ref<Building> self(this);
    engine::Tweens::PunchScale(transform(), {-0.175f, -0.175f, -0.175f}, 0.25f, 1, 1)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([self] {
            if (self) self->transform().localScale = engine::Vector3::one();
        });
}

void Building::Update() {}

void Building::OnBuildingPlacementStarted(std::shared_ptr<BuildingDataSO> data, Ref<BuildingCard> buildingCard) {
    buildingData = std::move(data);
    cardToBePlaced = buildingCard;
    OnBuildingPlacementStart.Raise();
    isBeingPlaced = true;
}

void Building::OnDoneDragging() {
    if (isActive || !isBeingPlaced) return;
    isBeingPlaced = false;
    OnBuildingPlacementComplete.Raise();
}

void Building::OnBuildingPlacedByAI(Ref<Kingdom> newOwner, Ref<GridCellComponent> gridCell) {
    InitPlacedBuilding(newOwner, gridCell);
}

void Building::OnBuildingPlaced(Ref<Kingdom> newOwner, Ref<GridCellComponent> gridCell) {
    Ref<Building> self(this);
    engine::Tweens::Move(transform(), gridCell->transform().position(), 0.15f)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([self, newOwner, gridCell] {
            if (self) self->InitPlacedBuilding(newOwner, gridCell);
        });
}

void Building::InitPlacedBuilding(Ref<Kingdom> newOwner, Ref<GridCellComponent> gridCell) {
    Ref<Building> self(this);
    engine::Tweens::PunchScale(transform(), {0.15f, 0.15f, 0.15f}, 0.5f, 10, 2).OnComplete([self] {
        if (self) self->transform().localScale = engine::Vector3::one();
    });
    owner = newOwner;
    gridCellComponent = gridCell;
    isActive = true;
    gridCell->OnBuildingPlaced(self);
    OnBuildingActivated();
}

void Building::OnBuildingNotPlaced() {}

void Building::OnBuildingDestroyed() {
    if (gridCellComponent) gridCellComponent->OnBuildingDestroyed();
}

void Building::OnLevelEnd() { isActive = false; }

void Building::Reflect(engine::Reflector& r) {
    r.Field("isDebug", isDebug);
    r.Field("health", health);
    r.Field("buildingLayerMask", buildingLayerMask);
    r.Field("buildingSpriteRenderer", buildingSpriteRenderer);
    r.Field("owner", owner);
}
