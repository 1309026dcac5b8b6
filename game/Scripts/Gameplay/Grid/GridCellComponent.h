#pragma once
#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/Scripts/Gameplay/Grid/IGridCell.h"
#include "game/Scripts/Gameplay/Grid/ObstacleType.h"

namespace engine {
class SpriteRenderer;
}
class Building;
class Kingdom;

// One square of the board. A kingdom's touch moves it one step (enemy -> neutral -> the toucher's); a breakable
// obstacle takes the touches until it breaks; a building or an unbreakable obstacle keeps it as it is.
class GridCellComponent : public engine::Component, public IGridCell {
public:
    // Raised after every change of owner made by a touch, with the touched cell.
    static inline engine::Event<engine::Ref<IGridCell>> OnOwnerSwitched;

    // IGridCell
    void OnCellTouched(engine::Ref<Kingdom> kingdom) override;
    engine::Ref<Kingdom> GetOwner() const override { return owner; }

    bool IsBuildingPlaceableByPlayer() const;
    bool IsBuildingPlaceableByAI(engine::Ref<Kingdom> newOwner) const;
    void OnBuildingPlaced(engine::Ref<Building> placed);
    void OnBuildingDestroyed();

    // Set-up and editing (the level tool).
    void Init(engine::Vector2Int pos, engine::Color transparent);
    void SetTransparent();
    void SetOwner(engine::Ref<Kingdom> newOwner);
    void ClearObstacle();
    void PlaceObstacle(const engine::Template& obstaclePrefab, engine::Ref<engine::Transform> parent,
                       ::ObstacleType type);
    // Before the level tool destroys this cell: leaves its kingdom and removes its obstacle at once.
    void DetachFromBoard();

    int GridX() const { return gridPosition.x; }
    int GridY() const { return gridPosition.y; }
    engine::Vector2Int GridPosition() const { return gridPosition; }
    bool Unusable() const { return unusable; }
    engine::Ref<Kingdom> Owner() const { return owner; }
    ::ObstacleType ObstacleType() const { return obstacleType; }
    engine::Ref<engine::GameObject> ObstacleInstance() const { return obstacleInstance; }
    engine::Ref<Building> GetBuilding() const { return building; }
    bool IsPulsing() const { return breathingSeq.IsActive(); }

    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    // Runtime State
    engine::Vector2Int gridPosition{0, 0};
    engine::Ref<Kingdom> owner;
    ::ObstacleType obstacleType = ::ObstacleType::None;
    engine::Ref<engine::GameObject> obstacleInstance;
    bool unusable = false;
    // Visuals
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<engine::SpriteRenderer> outlineRend;
    engine::Color transparentColor{1, 1, 1, 0};

private:
    void SetOwnerInternal(engine::Ref<Kingdom> newOwner);
    void ApplyColor(engine::Color c);
    void CheckForPlayerOutline(engine::Ref<Kingdom> newOwner);
    void SetFillScale(const engine::Vector3& s);
    void SetOutlineShown(bool shown);
    void OnBuildingPlacementStart();
    void OnBuildingPlacementComplete();
    bool PulsesDuringPlacement() const;

    engine::Ref<Building> building;
    engine::Sequence breathingSeq;
    engine::Vector3 initialScale{0, 0, 0};
    // The cell's own scale at rest: as loaded, then the captured-cell scale once a capture's punch has ended.
    engine::Vector3 restScale_{1, 1, 1};
};
