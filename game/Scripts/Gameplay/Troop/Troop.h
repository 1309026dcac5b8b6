#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "game/Scripts/Gameplay/Troop/MovementDirections.h"

namespace engine {
class Collider2D;
class SpriteRenderer;
class Rigidbody2D;
}  // namespace engine
class EditableGrid;
class IGridCell;
class Kingdom;

// One row of a troop's eyes table: the eye sprite object shown while travelling in that direction.
struct DirectionWiseEyes {
    MovementDirections direction = MovementDirections::Up;
    engine::Ref<engine::GameObject> spriteObj;
    void Reflect(engine::Reflector& r);
};

// A kingdom's moving unit: travels in a straight line inside the board, reflects off the border and off whatever
// stops it (active buildings, obstacles, cells its kingdom does not own) and touches those cells.
class Troop : public engine::Component {
public:
    bool IsInit() const { return isInit; }
    void SetIsInit(bool value) { isInit = value; }
    void SetOwner(engine::Ref<Kingdom> newOwner);
    engine::Ref<Kingdom> GetOwner() const { return owner; }
    void SetGrid(engine::Ref<EditableGrid> newGrid) { grid = newGrid; }
    void StartMovement();

    void OnGridCellOwnerChanged(engine::Ref<IGridCell> gridCell);
    void OnLevelEnd();

    // Read-only views for the board's own checks.
    engine::Vector2 Direction() const { return direction; }
    bool CanMove() const { return canMove; }
    bool IsMovingToSafePos() const { return isMovingToSafePos; }
    MovementDirections CurrentDir() const { return currentDir; }
    engine::Ref<IGridCell> CurrentCell() const { return CellUnderfoot(); }

    static MovementDirections GetDirectionFromVector(engine::Vector2 dir);

    // The troops' colliders share this contact group: troops pass through one another, and nothing of a troop
    // reacts to another troop (it is no building, obstacle or cell), so their contacts would only cost.
    static constexpr int kContactGroup = 1;

    void Start() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void Reflect(engine::Reflector& r) override;

private:
    // What each step's stays and move read comes first, next to the component's own fields: a board of thousands
    // of troops reads these of every troop at every step, in as few cache lines as they fit. The stays first.
    static constexpr std::size_t kCachedCells = 4;
    // The cell underfoot is the one of the last collider stayed on: while stayedSlot_ names a slot of cachedCells_,
    // it is that slot's cell (a stay then costs no handle copy), otherwise currentCell.
    int stayedSlot_ = -1;
    // The remembered colliders (see CachedSlotOf) known to be registered, with their cells alive, as of the
    // physics world's Departures() `knownDepartures_` and the component lists' changes `knownLists_` (null where
    // not): while both stand, such a collider is the very one remembered, by its address alone.
    std::uint64_t knownDepartures_ = ~std::uint64_t{0};
    std::uint64_t knownLists_ = ~std::uint64_t{0};
    std::array<const engine::Collider2D*, kCachedCells> knownColliders_{};
    // The move's, in the next line of their own (the flags first, the body's handle last: its pointer is what the
    // move reads of it).
    bool canMove = false;
    bool eyesChosen_ = false;
    bool isInit = true;
    bool isMovingToSafePos = false;

public:
    // settings (template)
    float speed = 2;

private:
    engine::Vector2 direction{0, 0};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The direction the eyes were last chosen for (see UpdateDirectionSprite).
    engine::Vector2 eyesChosenFor_{0, 0};
    // rb's body, seen registered as of the physics world's Departures() `knownBodyAt_` (null for none): while that
    // stands it is alive, which the move needs to know without a look at it.
    const engine::Rigidbody2D* knownBody_ = nullptr;
    std::uint64_t knownBodyAt_ = ~std::uint64_t{0};

public:
    engine::Ref<engine::Rigidbody2D> rb;

private:
    MovementDirections currentDir = MovementDirections::Up;
    bool BodyLives();

private:
    // The cells of the colliders this troop meets, looked up once per collider (see CachedSlotOf): slot by slot,
    // a collider met in OnTriggerStay2D and the cell component of its object. The colliders side by side, since
    // every stay compares them.
    std::array<engine::Ref<engine::Collider2D>, kCachedCells> cachedColliders_;
    std::array<engine::Ref<IGridCell>, kCachedCells> cachedCells_;

public:
    engine::Ref<engine::SpriteRenderer> body;
    std::vector<DirectionWiseEyes> eyes;

private:
    friend struct TroopTestAccess;
    void UpdateDirectionSprite();
    void MoveWhenCollided(engine::Transform& other);
    void MoveToSafePosition();
    void PickRandomDiagonal();
    int CachedSlotOf(const engine::Collider2D& collider);
    // The slot of a collider among knownColliders_ while they hold, else -1 (the look-up then decides).
    int KnownSlotOf(const engine::Collider2D& collider) const {
        if (knownDepartures_ != engine::PhysicsWorld::Departures() ||
            knownLists_ != engine::GameObject::ComponentListChanges())
            return -1;
        for (std::size_t i = 0; i < kCachedCells; ++i)
            if (knownColliders_[i] == &collider) return static_cast<int>(i);
        return -1;
    }
    int LookUpSlotOf(const engine::Collider2D& collider);
    void NoteKnownColliders();
    int RememberCellOf(engine::Collider2D& collider);
    bool KnownWithoutCell(const engine::Collider2D& collider) const;
    void RememberNoCell(const engine::Collider2D& collider);
    engine::Ref<IGridCell> CellOf(engine::Collider2D& collider);
    void StayOnUnknownCollider(engine::Collider2D& collider);
    const engine::Ref<IGridCell>& CellUnderfoot() const {
        return stayedSlot_ >= 0 ? cachedCells_[static_cast<std::size_t>(stayedSlot_)] : currentCell;
    }
    void SetCellUnderfoot(engine::Ref<IGridCell> cell) {
        currentCell = std::move(cell);
        stayedSlot_ = -1;
        NoteCells();
    }
    // Sets the bits of the cells this troop may stand on in its entry of listeners_.
    void NoteCells();
    static void RenumberListenersFrom(std::size_t first);
    static void NotifyTroopsOnCell(engine::Ref<IGridCell> gridCell);

    std::size_t nextCacheSlot_ = 0;
    engine::Ref<IGridCell> currentCell;  // the cell underfoot while stayedSlot_ names none
    engine::Ref<engine::GameObject> activeObj;
    engine::Ref<EditableGrid> grid;
    engine::Ref<Kingdom> owner;
    // The lists of components (by GameObject::componentsStamp) seen to hold no live cell: other troops' objects,
    // mostly. A stamp names one list for good, and a list gains no live cell without a new stamp (a dead component
    // never lives again, a component's type never changes), so a stamp once found here stays true. A table by the
    // stamp's low bits, shared by all troops; a newer stamp takes the place of an older one.
    static inline std::array<std::uint64_t, 4096> noCellLists_{};
    // The same for the lists seen to hold no live building (the cells' and the troops' objects).
    static inline std::array<std::uint64_t, 4096> noBuildingLists_{};

    // Started and not yet destroyed troops, in the order they started: the ones told of a cell's change of owner.
    // With each, two bits (of 64 each, by two hashes of the identity of the cell) for each of the cells it
    // remembers and currentCell: the cell underfoot is always one of them, so a change of owner looks closer only
    // at the troops that have both of its cell's bits (with five cells a troop, one in some 160 has both by
    // chance, where one in 13 has one), without visiting every troop. Kept up to date wherever those cells change
    // (rarely: not on each stay).
    static std::uint64_t CellBit(const engine::Liveness* cell) {
        return std::uint64_t{1} << ((reinterpret_cast<std::uintptr_t>(cell) * 0x9E3779B97F4A7C15ULL) >> 58);
    }
    static std::uint64_t CellBitB(const engine::Liveness* cell) {
        return std::uint64_t{1} << ((reinterpret_cast<std::uintptr_t>(cell) * 0xC2B2AE3D27D4EB4FULL) >> 58);
    }
    static inline std::vector<engine::Ref<Troop>> listeners_;
    static inline std::vector<std::uint64_t> listenerBits_;   // by place in listeners_
    static inline std::vector<std::uint64_t> listenerBitsB_;  // the second bits, the same way
    std::size_t listenerAt_ = static_cast<std::size_t>(-1);   // its place in listeners_, none until started
};
