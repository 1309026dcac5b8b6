/*
 * Holds the state of one board square and turns touches, building placement and level editing into
 * changes of owner, colour and scale. In play OnCellTouched moves the owner step by step, while
 * the editing calls that change it go through SetOwnerInternal, which keeps the cell and the
 * kingdoms' registers in agreement. The unusable flag is shared: a building or an unbreakable
 * obstacle raises it, and touches and placement checks then refuse the cell. During a placement
 * the cell may pulse, and restScale_ remembers the size it settles at.
 */
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Obstacle.h"

using engine::Ref;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(GridCellComponent).SinglePerObject();

namespace {
constexpr Vector3 kCapturedScale{0.9f, 0.9f, 0.9f};
}

void GridCellComponent::Start() {
    restScale_ = transform().localScale;
    Building::OnBuildingPlacementStart.Add(this, &GridCellComponent::OnBuildingPlacementStart);
    Building::OnBuildingPlacementComplete.Add(this, &GridCellComponent::OnBuildingPlacementComplete);
}

// The two events belong to the Building class and outlast any one cell, so each Add in Start needs
// its Remove here.
void GridCellComponent::OnDestroy() {
    Building::OnBuildingPlacementStart.Remove(this, &GridCellComponent::OnBuildingPlacementStart);
    Building::OnBuildingPlacementComplete.Remove(this, &GridCellComponent::OnBuildingPlacementComplete);
}

void GridCellComponent::OnCellTouched(Ref<Kingdom> kingdom) {
    if (unusable || obstacleType == ::ObstacleType::Unbreakable) return;
    if (kingdom && owner == kingdom) return;

    // The touch that breaks the obstacle is spent on it too: it clears the obstacle state and
    // returns, and only the next touch can change the owner. The hit method is named for
    // unbreakable obstacles, but those have already returned above.
    if (obstacleType == ::ObstacleType::Breakable) {
        Ref<Obstacle> obstacle = obstacleInstance ? obstacleInstance->GetComponent<Obstacle>() : Ref<Obstacle>();
        if (!obstacle) return;
        obstacle->OnUnbreakableObstacleHit();
        if (!obstacle->IsDestroyed()) return;
        obstacle->SetObstacleType(::ObstacleType::None);
        obstacleType = ::ObstacleType::None;
        unusable = false;
        obstacleInstance = nullptr;
        return;
    }

    if (owner) {
        Ref<Kingdom> old = owner;
        old->UnregisterCell(Ref<GridCellComponent>(this));
        owner = nullptr;
        spriteRenderer->color = transparentColor;
        SetOutlineShown(false);
        SetFillScale(Vector3::one());
    } else {
        owner = kingdom;
        if (kingdom) {
            spriteRenderer->color = kingdom->Color();
            Ref<GridCellComponent> self(this);
            engine::Tweens::PunchScale(transform(), {0.15f, 0.15f, 0.15f}, 0.15f, 1, 0.25f)
                .SetEase(engine::Ease::OutBack)
                .OnComplete([self] {
                    // The cell may be gone before the punch ends, hence the check. restScale_ must
                    // change together with the scale: a cell loaded at 1 and now at 0.9 would
                    // otherwise grow back to 1 after the next placement pulse.
                    if (!self) return;
                    self->transform().localScale = kCapturedScale;
                    self->restScale_ = kCapturedScale;
                });
            kingdom->RegisterCell(self);
            CheckForPlayerOutline(owner);
        }
    }
    // Raised last, so listeners find the owner, the colour and the kingdoms' registers already up
    // to date.
    if (OnOwnerSwitched.HasListeners()) OnOwnerSwitched.Raise(Ref<IGridCell>(this));
}

bool GridCellComponent::IsBuildingPlaceableByPlayer() const {
    return owner && owner->IsPlayerKingdom() && obstacleType == ::ObstacleType::None && !unusable;
}

// Since owner must be set, an empty newOwner can never match. The player's own cells are refused
// even when the player's kingdom is passed in.
bool GridCellComponent::IsBuildingPlaceableByAI(Ref<Kingdom> newOwner) const {
    return owner && owner == newOwner && !owner->IsPlayerKingdom() && obstacleType == ::ObstacleType::None && !unusable;
}

// Raising unusable makes OnCellTouched return at its first check, so the owner cannot change by
// touch while the building stands. OnBuildingDestroyed lowers it again and leaves the owner as it
// was.
void GridCellComponent::OnBuildingPlaced(Ref<Building> placed) {
    building = placed;
    unusable = true;
}

void GridCellComponent::OnBuildingDestroyed() {
    building = nullptr;
    unusable = false;
}

void GridCellComponent::Init(engine::Vector2Int pos, engine::Color transparent) {
    if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
    gridPosition = pos;
    transparentColor = transparent;
    SetTransparent();
}

void GridCellComponent::SetTransparent() {
    SetOwnerInternal(nullptr);
    ApplyColor(transparentColor);
}

// Does nothing on a cell held by a building or an unbreakable obstacle; a breakable obstacle is
// removed first. An empty newOwner makes the cell neutral. Unlike a touch, this does not raise
// OnOwnerSwitched.
void GridCellComponent::SetOwner(Ref<Kingdom> newOwner) {
    if (unusable) return;
    if (obstacleType == ::ObstacleType::Breakable) ClearObstacle();
    SetOwnerInternal(newOwner);
    ApplyColor(newOwner ? newOwner->Color() : transparentColor);
    CheckForPlayerOutline(owner);
}

void GridCellComponent::ClearObstacle() {
    obstacleType = ::ObstacleType::None;
    unusable = false;
    if (obstacleInstance) {
        // In the level tool nothing reaches the end of a frame, so the editor destroys at once.
        if (engine::Application::isPlaying())
            engine::Destroy(*obstacleInstance);
        else
            engine::DestroyImmediate(*obstacleInstance);
    }
    obstacleInstance = nullptr;
}

void GridCellComponent::PlaceObstacle(const engine::Template& obstaclePrefab, Ref<engine::Transform> parent,
                                      ::ObstacleType type) {
    // Clearing first keeps a cell to one obstacle at most. With type None or an empty template the
    // call ends there, and the owner stays.
    ClearObstacle();
    if (type == ::ObstacleType::None || !obstaclePrefab) return;
    Ref<engine::GameObject> copy = engine::Instantiate(obstaclePrefab, parent.Get());
    obstacleInstance = copy;
    copy->transform().SetPosition(transform().position());
    if (Ref<Obstacle> obstacle = copy->GetComponent<Obstacle>()) obstacle->SetObstacleType(type);
    obstacleType = type;
    // A breakable obstacle must leave the cell usable, or OnCellTouched would return before the
    // hit could reach it.
    unusable = type == ::ObstacleType::Unbreakable;
    SetOwnerInternal(nullptr);
    ApplyColor(transparentColor);
}

void GridCellComponent::DetachFromBoard() {
    SetOwnerInternal(nullptr);
    if (obstacleInstance) engine::DestroyImmediate(*obstacleInstance);
    obstacleInstance = nullptr;
    obstacleType = ::ObstacleType::None;
    unusable = false;
}

// The early return keeps a kingdom from registering the same cell twice. On a real change the old
// kingdom lets go before the new one takes the cell, so it is never in two registers at once.
void GridCellComponent::SetOwnerInternal(Ref<Kingdom> newOwner) {
    if (owner == newOwner) return;
    if (owner) owner->UnregisterCell(Ref<GridCellComponent>(this));
    owner = newOwner;
    if (newOwner) newOwner->RegisterCell(Ref<GridCellComponent>(this));
}

void GridCellComponent::ApplyColor(engine::Color c) {
    if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
    spriteRenderer->color = c;
}

void GridCellComponent::CheckForPlayerOutline(Ref<Kingdom> newOwner) {
    const bool player = newOwner && newOwner->IsPlayerKingdom();
    SetOutlineShown(player);
    SetFillScale(player ? kCapturedScale : Vector3::one());
}

void GridCellComponent::SetOutlineShown(bool shown) { outlineRend->gameObject().SetActive(shown); }

// The sprite may sit on the cell's own object or on another one. Only in the first case is the
// fill's scale also the cell's, and then restScale_ has to follow it.
void GridCellComponent::SetFillScale(const Vector3& s) {
    engine::Transform& fill = spriteRenderer->transform();
    fill.localScale = s;
    if (&fill == &transform()) restScale_ = s;
}

bool GridCellComponent::PulsesDuringPlacement() const { return !owner || owner->IsPlayerKingdom(); }

void GridCellComponent::OnBuildingPlacementStart() {
    if (!PulsesDuringPlacement()) return;
    initialScale = transform().localScale;
    if (breathingSeq.IsActive()) breathingSeq.Kill(false);
    engine::Transform& t = transform();
    // A captured cell at 0.9 grows to 1, holds, shrinks back to 0.9 and holds again, 0.9 in all
    // per round (0.25 + 0.2 + 0.25 + 0.2). The loop has no end of its own, so
    // OnBuildingPlacementComplete must kill it.
    breathingSeq = engine::Sequence::Create(t)
                       .Append(engine::Tweens::Scale(t, Vector3::one(), 0.25f))
                       .AppendInterval(0.2f)
                       .Append(engine::Tweens::Scale(t, initialScale, 0.25f))
                       .AppendInterval(0.2f)
                       .SetLoops(-1, engine::LoopType::Restart);
}

void GridCellComponent::OnBuildingPlacementComplete() {
    // Every pulsing cell stops, whatever its owner has become meanwhile, and settles at the scale its state
    // calls for; a cell that never pulsed is left as it is.
    if (!breathingSeq.IsActive()) return;
    // The loop can be stopped at any point of its swing, so a short tween brings the cell to rest.
    // The target is restScale_ and not initialScale, because the cell may have been captured since
    // the pulse began.
    breathingSeq.Kill(false);
    engine::Tweens::Scale(transform(), restScale_, 0.1f);
}

void GridCellComponent::Reflect(engine::Reflector& r) {
    r.Field("gridPosition", gridPosition);
    r.Field("owner", owner);
    r.Field("obstacleType", obstacleType);
    r.Field("obstacleInstance", obstacleInstance);
    r.Field("unusable", unusable);
    r.Field("spriteRenderer", spriteRenderer);
    r.Field("outlineRend", outlineRend);
    r.Field("transparentColor", transparentColor);
}
