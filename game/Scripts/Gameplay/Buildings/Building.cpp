/*
 * Moves a bought building with the pointer, looks for a cell under it and settles what happens on
 * release. OnBuildingPlacementStarted switches the per-frame checks on; the release leads to
 * OnDoneDragging, which either takes the cell and starts the snap or sends the building back and
 * returns it to the pool. InitPlacedBuilding is the common end of the player's snap and the
 * computer's placement, and there the building becomes active. The tween callbacks hold a Ref and
 * test it, since the building may be gone when a tween ends.
 */
#include "game/Scripts/Gameplay/Buildings/Building.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/Utility/Statics.h"

using engine::Ref;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(Building);

namespace {
// Phones have no mouse; every other platform plays with one (the same rule as the pointer functions).
bool MousePresent() {
    const engine::PlatformKind kind = engine::Platform::kind();
    return kind != engine::PlatformKind::Android && kind != engine::PlatformKind::IOS;
}
}  // namespace

void Building::Start() {
    if (isDebug) {
        isActive = true;
        OnBuildingActivated();
    }
    mouseOffset = {0, 2.5f, 0};
    // Paired with the Remove in OnDestroy; a subscription left behind would call into a destroyed
    // building.
    LevelController::OnLevelEnd.Add(this, &Building::OnLevelEnd);
}

void Building::OnDestroy() { LevelController::OnLevelEnd.Remove(this, &Building::OnLevelEnd); }

void Building::OnTriggerEnter2D(engine::Collider2D& collision) {
    if (!isActive || !collision.gameObject().GetComponent<Troop>()) return;
    Ref<Building> self(this);
    engine::Tweens::PunchScale(transform(), {-0.175f, -0.175f, -0.175f}, 0.25f, 1, 1)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([self] {
            // Sets the scale to exactly 1, whatever several punches overlapping within the 0.25 s
            // have left behind.
            if (self) self->transform().localScale = Vector3::one();
        });
}

void Building::Update() {
    if (!isBeingPlaced) return;
    // The order of these steps matters. The move comes first so that the probe tests the current
    // position, dragging is noted before the sound and the drop that depend on it, and the release
    // is handled last.
    transform().SetPosition(Statics::GetMouseWorldPos(mouseOffset));
    CheckForDragging();
    CheckForPlacability();
    CheckForDragDone();
}

void Building::CheckForDragging() {
    // On a touch screen the finger has to move before it counts as a drag, while with a mouse
    // holding the button is enough. The flag stays set until OnDoneDragging clears it.
    if (engine::Touchscreen::available() && engine::Touchscreen::primaryTouch().phase == engine::TouchPhase::Moved)
        isDragging = true;
    if (MousePresent() && engine::Mouse::leftButtonHeld()) isDragging = true;
}

void Building::CheckForPlacability() {
    raycastHit2D = GetRaycastHit();
    if (PlaceableCellOf(raycastHit2D)) {
        // Plays the sound once on reaching placeable ground. The flag comes back on only when a
        // probe finds no such cell, so sliding straight from one free cell to the next stays
        // silent.
        if (canPlayPlaceableSfx && isDragging) {
            AudioManager::CallPlaySFX(Sound::GridPlaceable);
            canPlayPlaceableSfx = false;
        }
        return;
    }
    canPlayPlaceableSfx = true;
}

void Building::CheckForDragDone() {
    bool released = false;
    if (MousePresent() && engine::Mouse::leftButtonReleased()) {
        released = true;
    } else if (engine::Touchscreen::available()) {
        const engine::TouchPhase phase = engine::Touchscreen::primaryTouch().phase;
        released = phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled;
    }
    if (!released) return;
    // Has to run before the flag is cleared below, because OnDoneDragging returns at once when
    // isBeingPlaced is already off.
    OnDoneDragging();
    isBeingPlaced = false;
}

engine::RaycastHit2D Building::GetRaycastHit() const {
    const Vector3 p = transform().position();
    // The direction is zero, so the probe tests the point where the building stands instead of
    // sweeping along a line.
    return engine::Physics2D::Raycast({p.x, p.y}, {0, 0}, 1.0f, buildingLayerMask);
}

Ref<GridCellComponent> Building::PlaceableCellOf(const engine::RaycastHit2D& hit) const {
    if (!hit.collider) return {};
    Ref<GridCellComponent> cell = hit.collider->gameObject().GetComponent<GridCellComponent>();
    if (!cell || !cell->IsBuildingPlaceableByPlayer()) return {};
    return cell;
}

void Building::OnBuildingPlacementStarted(std::shared_ptr<BuildingDataSO> data, Ref<BuildingCard> buildingCard) {
    buildingData = std::move(data);
    cardToBePlaced = buildingCard;
    OnBuildingPlacementStart.Raise();
    isBeingPlaced = true;
}

void Building::OnDoneDragging() {
    // Lets one placement finish only once, and ignores the call for a building that is already
    // active.
    if (isActive || !isBeingPlaced) return;
    isBeingPlaced = false;
    OnBuildingPlacementComplete.Raise();
    raycastHit2D = GetRaycastHit();
    // A release without a drag skips this block and is handled like a drop outside a valid cell.
    if (isDragging) {
        isDragging = false;
        if (Ref<GridCellComponent> cell = PlaceableCellOf(raycastHit2D)) {
            if (buildingSpriteRenderer) buildingSpriteRenderer->color = engine::Color::white();
            // The cell is taken now, not when the snap ends, so that no second purchase lands on it meanwhile.
            cell->OnBuildingPlaced(Ref<Building>(this));
            // A virtual call, so a subclass can react as the snap begins. The building is still
            // inactive during the 0.15 s of the move.
            OnBuildingPlaced(cell->Owner(), cell);
            if (cardToBePlaced) cardToBePlaced->OnBuildingPlaced();
            OnBuildingPlacedByPlayer.Raise(buildingData);
            return;
        }
    }
    OnBuildingNotPlaced();
    canPlayPlaceableSfx = true;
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
    AudioManager::CallPlaySFX(Sound::BuildingPlaced);
    Ref<Building> self(this);
    engine::Tweens::PunchScale(transform(), {0.15f, 0.15f, 0.15f}, 0.5f, 10, 2).OnComplete([self] {
        if (self) self->transform().localScale = Vector3::one();
    });
    owner = newOwner;
    gridCellComponent = gridCell;
    isActive = true;
    // For a player's building this repeats the call made on release in OnDoneDragging; for the
    // computer's building it is the first one, and the one that takes the cell. Owner, cell and
    // isActive are set by now, so overrides of OnBuildingActivated can use them.
    gridCell->OnBuildingPlaced(self);
    OnBuildingActivated();
}

void Building::OnBuildingNotPlaced() {
    // Without a card the target stays the building's own position: the tween still runs its 0.25 s
    // and the building then goes to the pool.
    Vector3 target = transform().position();
    if (cardToBePlaced) {
        const Vector3 world = engine::Camera::main()->ScreenToWorldPoint(cardToBePlaced->transform().position());
        target = {world.x, world.y, target.z};  // stays in the board's plane
    }
    Ref<Building> self(this);
    engine::Tweens::Move(transform(), target, 0.25f).OnComplete([self] {
        if (!self) return;
        if (self->cardToBePlaced) self->cardToBePlaced->OnBuildingNotPlaced();
        ObjectPool::instance()->ReturnToPool(self->gameObject(), 0, {});
    });
}

// Skips the virtual OnBuildingPlaced and its move. Work that a subclass needs on both paths
// belongs in OnBuildingActivated.
void Building::OnBuildingPlacedByAI(Ref<Kingdom> newOwner, Ref<GridCellComponent> gridCell) {
    InitPlacedBuilding(newOwner, gridCell);
}

void Building::OnBuildingDestroyed() {
    if (gridCellComponent) gridCellComponent->OnBuildingDestroyed();
}

void Building::OnLevelEnd() { isActive = false; }

std::string Building::TemplateProblem(const engine::Template& buildingTemplate) {
    if (!buildingTemplate) return "no template";
    // This message stands unless the inspection finds a Building on the root and replaces it, with
    // an empty string when all is well.
    std::string problem = "its root object carries no building";
    engine::InspectRootComponent<Building>(buildingTemplate, [&](const Building& building) {
        // The code default is on, so the template has to say it.
        if (building.isDebug)
            problem = "its building has \"isDebug\" on: it would activate itself and could never be placed";
        else if (building.buildingLayerMask == 0)
            problem = "its building's \"buildingLayerMask\" holds no layer: it could never find a cell";
        else
            problem = building.PlacementProblem();
    });
    return problem;
}

void Building::Reflect(engine::Reflector& r) {
    r.Field("isDebug", isDebug);
    r.Field("health", health);
    r.Field("buildingLayerMask", buildingLayerMask);
    r.Field("buildingSpriteRenderer", buildingSpriteRenderer);
    r.Field("owner", owner);
}
