#include "game/Scripts/Gameplay/Troop/Troop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Tools/EditableGrid.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(Troop);

namespace {
constexpr float kDiagonal = 0.70710677f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kZeroSqrLength = 9.9999994e-11f;

float Clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Bit for bit: +0 and -0 give different angles.
bool SameBits(Vector2 a, Vector2 b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}
}  // namespace

void DirectionWiseEyes::Reflect(engine::Reflector& r) {
    r.Field("direction", direction);
    r.Field("spriteObj", spriteObj);
}

// Rather than every troop listening to every change of owner, one handler hands the change to the troops standing
// on that cell, in the order the troops started.
void Troop::Start() {
    for (const auto& c : gameObject().components())
        if (auto* collider = dynamic_cast<engine::Collider2D*>(c.get())) collider->SetContactGroup(kContactGroup);
    static const int ownerSwitchedHandler = GridCellComponent::OnOwnerSwitched.AddFree(&Troop::NotifyTroopsOnCell);
    (void)ownerSwitchedHandler;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i]) {
            listeners_[kept] = std::move(listeners_[i]);
            listenerBitsB_[kept] = listenerBitsB_[i];
            listenerBits_[kept++] = listenerBits_[i];
        }
    const bool renumber = kept != listeners_.size();
    listeners_.resize(kept);
    listenerBits_.resize(kept);
    listenerBitsB_.resize(kept);
    if (renumber) RenumberListenersFrom(0);
    listenerAt_ = listeners_.size();
    listeners_.push_back(Ref<Troop>(this));
    listenerBits_.push_back(0);
    listenerBitsB_.push_back(0);
    NoteCells();
    LevelController::OnLevelEnd.Add(this, &Troop::OnLevelEnd);
}

void Troop::OnDestroy() {
    const auto it =
        std::find_if(listeners_.rbegin(), listeners_.rend(), [&](const Ref<Troop>& l) { return l.Raw() == this; });
    if (it != listeners_.rend()) {
        const auto at = static_cast<std::size_t>(std::next(it).base() - listeners_.begin());
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(at));
        listenerBits_.erase(listenerBits_.begin() + static_cast<std::ptrdiff_t>(at));
        listenerBitsB_.erase(listenerBitsB_.begin() + static_cast<std::ptrdiff_t>(at));
        RenumberListenersFrom(at);
    }
    listenerAt_ = static_cast<std::size_t>(-1);
    LevelController::OnLevelEnd.Remove(this, &Troop::OnLevelEnd);
}

void Troop::NoteCells() {
    if (listenerAt_ >= listeners_.size()) return;
    std::uint64_t bits = CellBit(currentCell.token().get());
    std::uint64_t bitsB = CellBitB(currentCell.token().get());
    for (const Ref<IGridCell>& cell : cachedCells_) {
        bits |= CellBit(cell.token().get());
        bitsB |= CellBitB(cell.token().get());
    }
    listenerBits_[listenerAt_] = bits;
    listenerBitsB_[listenerAt_] = bitsB;
}

void Troop::RenumberListenersFrom(std::size_t first) {
    for (std::size_t i = first; i < listeners_.size(); ++i)
        if (Troop* troop = listeners_[i].Get()) troop->listenerAt_ = i;
}

void Troop::NotifyTroopsOnCell(Ref<IGridCell> gridCell) {
    if (!gridCell) return;
    const std::uint64_t bit = CellBit(gridCell.token().get());
    const std::uint64_t bitB = CellBitB(gridCell.token().get());
    std::vector<Ref<Troop>> onCell;
    // The bits side by side: the scan reads one word a troop, four at a time (few have the bit), the second word
    // where the first has it, and a troop only when both have theirs.
    const std::uint64_t* const bits = listenerBits_.data();
    const std::uint64_t* const bitsB = listenerBitsB_.data();
    const std::size_t n = listenerBits_.size();
    auto look = [&](std::size_t i) {
        if ((bits[i] & bit) && (bitsB[i] & bitB) && listeners_[i] && listeners_[i]->CellUnderfoot() == gridCell)
            onCell.push_back(listeners_[i]);
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        if ((bits[i] | bits[i + 1] | bits[i + 2] | bits[i + 3]) & bit)
            for (std::size_t k = i; k < i + 4; ++k) look(k);
    for (; i < n; ++i) look(i);
    for (const Ref<Troop>& troop : onCell)
        if (troop) engine::Guarded("event handler", [&] { troop->OnGridCellOwnerChanged(gridCell); });
}

void Troop::SetOwner(Ref<Kingdom> newOwner) {
    owner = newOwner;
    body->color = newOwner->TroopColor();
}

void Troop::PickRandomDiagonal() {
    const float r1 = engine::Random::value();
    const float r2 = engine::Random::value();
    direction = {r1 > 0.5f ? kDiagonal : -kDiagonal, r2 > 0.5f ? kDiagonal : -kDiagonal};
}

void Troop::StartMovement() {
    PickRandomDiagonal();
    const Vector3 p = grid->transform().position();
    const Vector2 c = grid->cellSize;
    const engine::Vector2Int g = grid->gridSize;
    minX = p.x;
    maxX = p.x + c.x * static_cast<float>(g.x);
    minY = p.y;
    maxY = p.y + c.y * static_cast<float>(g.y);
    const engine::Rect b = body->bounds();
    minX += b.width * 0.5f;
    maxX -= b.width * 0.5f;
    minY += b.height * 0.5f;
    maxY -= b.height * 0.5f;
    UpdateDirectionSprite();
    canMove = true;
}

void Troop::FixedUpdate() {
    if (!canMove) return;
    const Vector3 pos = transform().position();
    const float dt = engine::Time::deltaTime();
    float newX = pos.x + direction.x * speed * dt;
    float newY = pos.y + direction.y * speed * dt;
    if (newX < minX || newX > maxX) {
        direction.x = -direction.x;
        direction = direction.normalized();
        newX = Clamp(newX, minX, maxX);
    }
    if (newY < minY || newY > maxY) {
        direction.y = -direction.y;
        direction = direction.normalized();
        newY = Clamp(newY, minY, maxY);
    }
    // A body seen registered lives while none left the physics world since; otherwise its handle tells (a
    // destroyed body's memory may be gone: only the handle's shared token may be read then).
    engine::Rigidbody2D* const body = rb.Raw();
    if (body && ((body == knownBody_ && knownBodyAt_ == engine::PhysicsWorld::Departures()) || BodyLives()))
        body->MovePosition({newX, newY});
    else
        rb->MovePosition({newX, newY});  // a missing body: the handle reports it
    UpdateDirectionSprite();
}

[[gnu::noinline]] bool Troop::BodyLives() {
    if (!rb) return false;
    if (rb.Raw()->IsSimulated()) {
        knownBody_ = rb.Raw();
        knownBodyAt_ = engine::PhysicsWorld::Departures();
    }
    return true;
}

MovementDirections Troop::GetDirectionFromVector(Vector2 dir) {
    float a = std::atan2(dir.y, dir.x) * kRadToDeg;
    if (a < 0) a += 360.f;
    if (a >= 337.5f || a < 22.5f) return MovementDirections::Right;
    if (a < 67.5f) return MovementDirections::UpRight;
    if (a < 112.5f) return MovementDirections::Up;
    if (a < 157.5f) return MovementDirections::UpLeft;
    if (a < 202.5f) return MovementDirections::Left;
    if (a < 247.5f) return MovementDirections::DownLeft;
    if (a < 292.5f) return MovementDirections::Down;
    return MovementDirections::DownRight;
}

// The sector is a function of the direction alone, and only this function changes currentDir: for the direction
// it last looked at, the eyes are already right.
void Troop::UpdateDirectionSprite() {
    if (eyesChosen_ && SameBits(direction, eyesChosenFor_)) return;
    eyesChosen_ = true;
    eyesChosenFor_ = direction;
    if (direction.sqrMagnitude() < kZeroSqrLength) return;
    const MovementDirections d = GetDirectionFromVector(direction);
    if (d == currentDir) return;
    if (activeObj) activeObj->SetActive(false);
    for (const DirectionWiseEyes& row : eyes) {
        if (row.direction != d) continue;
        activeObj = row.spriteObj;
        if (activeObj) activeObj->SetActive(true);
        break;
    }
    currentDir = d;
}

void Troop::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::GameObject& o = other.gameObject();
    if (&o == &gameObject() || o.transform().IsChildOf(transform())) return;
    const std::uint64_t listStamp = o.componentsStamp();
    std::uint64_t& noBuilding = noBuildingLists_[listStamp % noBuildingLists_.size()];
    if (noBuilding != listStamp) {
        if (Ref<Building> building = o.GetComponent<Building>()) {
            if (building->IsActive()) MoveWhenCollided(o.transform());
            return;
        }
        noBuilding = listStamp;
    }
    if (o.CompareTag("Obstacle")) {
        MoveWhenCollided(o.transform());
        return;
    }
    Ref<IGridCell> cell = CellOf(other);
    if (cell && !(cell->GetOwner() == owner)) {
        MoveWhenCollided(o.transform());
        cell->OnCellTouched(owner);
    }
}

void Troop::MoveWhenCollided(engine::Transform& other) {
    Ref<engine::Collider2D> collider = other.gameObject().GetComponent<engine::Collider2D>();
    if (!collider) return;
    const Vector3 here = transform().position();
    const Vector2 p{here.x, here.y};
    const Vector2 q = collider->ClosestPoint(p);
    const Vector2 n = (p - q).normalized();
    direction = (direction - n * (2.f * Vector2::Dot(direction, n))).normalized();
    const float t = engine::Time::deltaTime();
    transform().SetPosition({p.x + direction.x * speed * t, p.y + direction.y * speed * t, 0});
}

// The cell component of a collider's object is remembered per collider. A remembered cell stands while both the
// collider and the cell live: components are only ever added after those already on an object, so the first live
// cell component stays the first. A collider without one is looked up again once its object's components change
// (see KnownWithoutCell).
//
// A slot names a live collider when it holds that collider's own liveness token (an entry of a dead collider
// at the same address holds another one), which needs no read of the token itself.
//
// Most stays need not even that: a remembered collider seen registered, and its cell alive, stays so while no
// collider leaves the physics world (a registered collider dies only after leaving it) and no component list
// changes (a cell destroyed alone changes its object's list; one destroyed with its object takes the collider
// with it). Until then no other object can stand at its address, and the collider at that address is the one
// remembered. At most one slot names a given live collider with a live cell (a slot is only taken for a collider
// no slot names so), so the first slot found either way is the same.
int Troop::CachedSlotOf(const engine::Collider2D& collider) {
    const int slot = KnownSlotOf(collider);
    return slot >= 0 ? slot : LookUpSlotOf(collider);
}

[[gnu::noinline]] int Troop::LookUpSlotOf(const engine::Collider2D& collider) {
    if (knownDepartures_ != engine::PhysicsWorld::Departures() ||
        knownLists_ != engine::GameObject::ComponentListChanges())
        NoteKnownColliders();
    if (!collider.IsAlive()) return -1;
    const engine::Liveness* const life = collider.life().get();
    for (std::size_t i = 0; i < kCachedCells; ++i)
        if (cachedColliders_[i].token().get() == life && cachedCells_[i]) return static_cast<int>(i);
    return -1;
}

void Troop::NoteKnownColliders() {
    for (std::size_t i = 0; i < kCachedCells; ++i) {
        const engine::Collider2D* c = cachedColliders_[i].Get();
        knownColliders_[i] = c && cachedCells_[i] && c->IsSimulated() ? c : nullptr;
    }
    knownDepartures_ = engine::PhysicsWorld::Departures();
    knownLists_ = engine::GameObject::ComponentListChanges();
}

// Looks the collider's cell up and remembers it in the next slot: that slot, or -1 when there is no cell. A slot
// underfoot that is taken over hands its cell to currentCell first.
int Troop::RememberCellOf(engine::Collider2D& collider) {
    Ref<IGridCell> cell = collider.gameObject().GetComponent<IGridCell>();
    if (!cell) {
        RememberNoCell(collider);
        return -1;
    }
    const int slot = static_cast<int>(nextCacheSlot_);
    nextCacheSlot_ = (nextCacheSlot_ + 1) % kCachedCells;
    Ref<IGridCell>& slotCell = cachedCells_[static_cast<std::size_t>(slot)];
    if (stayedSlot_ == slot) SetCellUnderfoot(slotCell);
    cachedColliders_[static_cast<std::size_t>(slot)] = Ref<engine::Collider2D>(collider);
    slotCell = std::move(cell);
    knownColliders_[static_cast<std::size_t>(slot)] = collider.IsSimulated() ? &collider : nullptr;
    NoteCells();
    return slot;
}

// A collider whose object's list of components is one seen without a cell needs no look-up (see noCellLists_).
bool Troop::KnownWithoutCell(const engine::Collider2D& collider) const {
    const std::uint64_t stamp = collider.gameObject().componentsStamp();
    return noCellLists_[stamp % noCellLists_.size()] == stamp;
}

void Troop::RememberNoCell(const engine::Collider2D& collider) {
    const std::uint64_t stamp = collider.gameObject().componentsStamp();
    noCellLists_[stamp % noCellLists_.size()] = stamp;
}

Ref<IGridCell> Troop::CellOf(engine::Collider2D& collider) {
    int slot = CachedSlotOf(collider);
    if (slot < 0 && !KnownWithoutCell(collider)) slot = RememberCellOf(collider);
    return slot < 0 ? Ref<IGridCell>() : cachedCells_[static_cast<std::size_t>(slot)];
}

// The cell underfoot is the one of the last collider stayed on.
void Troop::OnTriggerStay2D(engine::Collider2D& other) {
    const int slot = KnownSlotOf(other);
    if (slot >= 0) {
        stayedSlot_ = slot;
        return;
    }
    StayOnUnknownCollider(other);
}

// Out of line: it keeps the frequent path above free of the look-up's register spills.
[[gnu::noinline]] void Troop::StayOnUnknownCollider(engine::Collider2D& collider) {
    const int slot = LookUpSlotOf(collider);
    if (slot >= 0) {
        stayedSlot_ = slot;
        return;
    }
    if (KnownWithoutCell(collider)) return;
    const int remembered = RememberCellOf(collider);
    if (remembered >= 0) stayedSlot_ = remembered;
}

void Troop::OnGridCellOwnerChanged(Ref<IGridCell> gridCell) {
    if (!gridCell || !(gridCell == CellUnderfoot())) return;
    if (gridCell->GetOwner() == owner) return;
    SetCellUnderfoot(nullptr);
    MoveToSafePosition();
}

void Troop::OnLevelEnd() { canMove = false; }

void Troop::MoveToSafePosition() {
    if (isMovingToSafePos) return;
    const Vector3 safe = owner->GetTroopSpawner()->SpawnPoint()->position();
    isMovingToSafePos = true;
    Ref<Troop> self(this);
    engine::Tweens::Scale(transform(), Vector3::zero(), 0.25f).SetEase(engine::Ease::InBack).OnComplete([self, safe] {
        if (!self) return;
        self->transform().SetPosition(safe);
        engine::Tweens::Scale(self->transform(), Vector3::one(), 0.25f)
            .SetEase(engine::Ease::OutBack)
            .OnComplete([self] {
                if (!self) return;
                self->isMovingToSafePos = false;
                self->isInit = true;
                self->PickRandomDiagonal();
            });
    });
}

void Troop::Reflect(engine::Reflector& r) {
    r.Field("body", body);
    r.Field("speed", speed);
    r.Field("rb", rb);
    r.Field("eyes", eyes);
}
