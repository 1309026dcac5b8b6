#pragma once
#include <memory>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Physics2D.h"

namespace engine {
class SpriteRenderer;
}
class BuildingDataSO;
class BuildingCard;
class GridCellComponent;
class Kingdom;

// Base of every building on the board (the castle too): the player's placement of a bought building (it follows
// the pointer and either snaps onto a cell of the player's kingdom or flies back to its card), the computer's
// instant placement, the squash when a troop runs into it, and the switch to inactive when the level ends.
class Building : public engine::Component {
public:
    static inline engine::Event<> OnBuildingPlacementStart;
    static inline engine::Event<> OnBuildingPlacementComplete;
    // A building the player bought has been dropped on a cell of the player's kingdom: its kind's definition.
    static inline engine::Event<std::shared_ptr<BuildingDataSO>> OnBuildingPlacedByPlayer;

    void OnBuildingPlacementStarted(std::shared_ptr<BuildingDataSO> data, engine::Ref<BuildingCard> buildingCard);
    void OnDoneDragging();
    void OnBuildingPlacedByAI(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    engine::Ref<Kingdom> GetOwner() const { return owner; }
    engine::Ref<Kingdom> GetKingdom() const { return owner; }
    bool IsActive() const { return isActive; }
    void DamageBuilding(int /*damage*/) {}
    void OnBuildingDestroyed();

    // Read-only views for the level's other parts and for checks.
    bool IsBeingPlaced() const { return isBeingPlaced; }
    engine::Ref<GridCellComponent> GetGridCell() const { return gridCellComponent; }
    int BuildingLayerMask() const { return buildingLayerMask; }

    // What makes a template unusable for the shop and the build orders, or an empty string: its root must carry
    // a building that does not activate itself (isDebug off) and probes at least one layer for its cell.
    static std::string TemplateProblem(const engine::Template& buildingTemplate);
    // What keeps copies of this kind of building from being placed by the shop or a build order besides the
    // checks above (a castle that is one from its first frame), or an empty string; asked of a trial copy of
    // every building template that a definition names.
    virtual std::string PlacementProblem() const { return {}; }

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
    // The virtual operations, in the order subclasses rely on.
    void Start() override;                                          // first-frame set-up
    void OnTriggerEnter2D(engine::Collider2D& collision) override;  // reaction to a trigger contact
    virtual void OnBuildingPlaced(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    virtual void OnBuildingActivated() {}
    void Update() override;  // per-frame step

    void OnDestroy() override;

    void InitPlacedBuilding(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell);
    void OnBuildingNotPlaced();
    engine::RaycastHit2D GetRaycastHit() const;

    bool isActive = false;
    bool isBeingPlaced = false;
    bool canPlayPlaceableSfx = true;
    std::shared_ptr<BuildingDataSO> buildingData;
    engine::Ref<BuildingCard> cardToBePlaced;
    engine::Ref<GridCellComponent> gridCellComponent;
    engine::RaycastHit2D raycastHit2D;
    engine::Vector3 mouseOffset{0, 1, 0};
    bool isDragging = false;

private:
    void OnLevelEnd();
    void CheckForDragging();
    void CheckForPlacability();
    void CheckForDragDone();
    // The cell under the last probe when the player may build on it, else none.
    engine::Ref<GridCellComponent> PlaceableCellOf(const engine::RaycastHit2D& hit) const;
};
