/*
 * Keeps the registry of colliders and bodies that the step and the queries work on. Registering
 * gives an object a slot, reused from a free list where possible, and a collider's slot then sits
 * in the static or the moving list according to the nearest registered body at or above it. When a
 * body comes or goes, the colliders below it are classified again. Static colliders also move
 * between the grid and the loose list through MakeLoose and Readmit. Lists store slots and proxies
 * store their positions in them, so both must change together.
 */
#include <algorithm>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

// Forgets everything; colliders and bodies of the old epoch count as unregistered.
void PhysicsWorld::Impl::Clear() {
    // Slots still held by old colliders and bodies go stale without a visit to them. A step in the
    // middle of its calls compares the epoch too, and stops.
    ++epoch;
    shapesAt = 0;
    ++leaves;
    proxies.clear();
    freeProxies.clear();
    objectSlots.Clear();
    statics.clear();
    dirtyStatics.clear();
    heads.clear();
    kept.clear();
    freeKept.clear();
    sides.clear();
    sideCalls.clear();
    freshPlaced = false;
    ChangeStamps::Reset();
    movings.clear();
    loose.clear();
    bodies.clear();
    freeBodies.clear();
    staticGrid = Grid{};
    items.clear();
    itemBoxes.clear();
    itemNext.clear();
    wideStatics.clear();
    itemStart.clear();
    itemNx = itemNy = 0;
    itemReach = {};
    contacts.clear();
    slotContacts.clear();
    movingsGathered = false;
    freshAt.clear();
    contactsDied = false;
    stats = {};
}

// The slot's position is stored in its proxy so that RemoveFromList needs no search. The proxy's
// moving flag must be set before this is called.
void PhysicsWorld::Impl::AddToList(int slot) {
    Proxy& p = proxies[slot];
    auto& list = ListOf(p);
    if (p.moving) {
        movingsGathered = false;
        if (p.kind == Kind::Circle) {
            ChangeStamps::Watch(*p.col);  // (see settingsStale)
            p.settingsStale = true;
        }
    }
    p.listPos = int(list.size());
    list.push_back(slot);
    if (!p.moving) {
        WatchChain(p);
        MakeLoose(slot);
        MarkDirty(slot);  // what it was read at may be older than the watch (it moved until now)
    }
}

// The last entry fills the gap: taking 4 out of [4, 7, 9] leaves [9, 7], with 9 now at position 0.
// The slot's own position is set to -1 only afterwards, because the slot may itself be the last
// entry.
void PhysicsWorld::Impl::RemoveFromList(int slot) {
    Proxy& p = proxies[slot];
    auto& list = ListOf(p);
    if (p.moving) movingsGathered = false;
    const int last = list.back();
    list[p.listPos] = last;
    proxies[last].listPos = p.listPos;
    list.pop_back();
    p.listPos = -1;
    p.gridGen = 0;
    DropItem(p);
    // Unlike MakeLoose, leaving the list also forgets the item that Readmit could take up again.
    p.dropped = -1;
    if (p.loosePos >= 0) {
        const int lastLoose = loose.back();
        loose[p.loosePos] = lastLoose;
        proxies[lastLoose].loosePos = p.loosePos;
        loose.pop_back();
        p.loosePos = -1;
    }
}

// A static collider that left its padded box (or is new) is tested one by one until the next rebuild.
void PhysicsWorld::Impl::MakeLoose(int slot) {
    Proxy& p = proxies[slot];
    p.gridGen = 0;
    // Remembered before DropItem so that Readmit can revive the same entries; a proxy without an
    // item keeps what was remembered earlier.
    if (p.item >= 0) p.dropped = p.item;
    DropItem(p);
    if (p.loosePos >= 0) return;
    p.loosePos = int(loose.size());
    loose.push_back(slot);
}

// Puts a loose collider back into the present grid generation without a rebuild: the chain of
// items it had is set live again, and the slot leaves the loose list. With nothing remembered (-1)
// the chain walk does nothing.
void PhysicsWorld::Impl::Readmit(int slot) {
    Proxy& p = proxies[slot];
    p.gridGen = gridGen;
    p.item = p.dropped;
    p.dropped = -1;
    for (int e = p.item; e >= 0; e = itemNext[std::size_t(e)]) items[std::size_t(e)].live = true;
    UpdateItem(p);
    if (p.loosePos >= 0) {
        const int lastLoose = loose.back();
        loose[std::size_t(p.loosePos)] = lastLoose;
        proxies[std::size_t(lastLoose)].loosePos = p.loosePos;
        loose.pop_back();
        p.loosePos = -1;
    }
}

// The search starts at the transform itself and the nearest registered body wins, so a Static body
// on a child shields its colliders from a moving body further up. Returns -1 when there is none.
int PhysicsWorld::Impl::FindBody(const Transform& t) const {
    for (const Transform* x = &t; x; x = x->parent())
        for (const auto& c : x->gameObject().components())
            if (auto* rb = FastCast<Rigidbody2D>(c.get()); rb && rb->IsAlive() && IsBody(*rb)) return rb->slot_;
    return -1;
}

void PhysicsWorld::Impl::Reclassify(int slot) {
    Proxy& p = proxies[slot];
    p.body = FindBody(p.col->transform());
    // Items carry their own copy of the body index, which has to follow even when the collider
    // goes from one moving body to another and stays in its list.
    for (int e = p.item; e >= 0; e = itemNext[std::size_t(e)]) items[std::size_t(e)].body = p.body;
    const bool moving = p.body >= 0 && bodies[p.body].type != RigidbodyType2D::Static;
    if (moving == p.moving) return;
    // The slot must leave its list while the old flag still stands, since RemoveFromList reads it,
    // and join the new one after the change.
    RemoveFromList(slot);
    p.moving = moving;
    AddToList(slot);
}

// Colliders under a nested body are visited too, but Reclassify looks up their nearest body
// afresh, so they stay with the nested one.
void PhysicsWorld::Impl::ReclassifySubtree(const Transform& root) {
    std::vector<const Transform*> stack{&root};
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        for (const auto& c : t->gameObject().components())
            if (auto* col = FastCast<Collider2D>(c.get()); col && IsCollider(*col)) Reclassify(col->slot_);
        for (const Transform* child : t->children()) stack.push_back(child);
    }
}

PhysicsWorld::PhysicsWorld() : EngineSystem(200), impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// Built at the first call, so it is ready even for callers that run during static initialisation.
PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld world;
    return world;
}

namespace {
// Joins the frame loop at start-up rather than at the first collider.
[[maybe_unused]] PhysicsWorld& physicsWorldInstance = PhysicsWorld::Instance();
}  // namespace

void PhysicsWorld::Reset() {
    ++departures_;
    impl_->Clear();
}

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::Register(Collider2D& c) {
    Impl& w = *impl_;
    if (w.IsCollider(c) || !c.IsAlive()) return;
    int slot;
    if (!w.freeProxies.empty()) {
        slot = w.freeProxies.back();
        w.freeProxies.pop_back();
    } else {
        slot = int(w.proxies.size());
        w.proxies.emplace_back();
    }
    // Taken only after the vector may have grown, since growth moves the proxies.
    Impl::Proxy& p = w.proxies[slot];
    p = Impl::Proxy{};
    if (w.slotContacts.size() < w.proxies.size()) w.slotContacts.resize(w.proxies.size());
    w.slotContacts[std::size_t(slot)] = 0;
    p.col = &c;
    p.go = &c.gameObject();
    w.objectSlots.Add(p.go, slot);
    p.transform = &c.transform();
    p.kind = dynamic_cast<BoxCollider2D*>(&c)      ? Impl::Kind::Box
             : dynamic_cast<CircleCollider2D*>(&c) ? Impl::Kind::Circle
                                                   : Impl::Kind::Other;
    p.id = c.GetInstanceID();
    // A slot can pass to another collider, but the serial is new at each registration, so a
    // contact that recorded slot and serial can tell the two apart.
    p.serial = w.nextSerial++;
    // These arrays run parallel to proxies by slot, and a reused slot must not show its last
    // holder's entries.
    if (w.sides.size() < w.proxies.size()) w.sides.resize(w.proxies.size());
    if (w.sideCalls.size() < w.proxies.size()) w.sideCalls.resize(w.proxies.size());
    w.sides[std::size_t(slot)] = {};
    w.sides[std::size_t(slot)].col = &c;
    w.sideCalls[std::size_t(slot)] = {};
    w.sideCalls[std::size_t(slot)].serial = p.serial;
    w.sideCalls[std::size_t(slot)].registered = true;
    c.slot_ = slot;
    c.epoch_ = w.epoch;
    w.Refresh(p);
    p.body = w.FindBody(c.transform());
    p.moving = p.body >= 0 && w.bodies[p.body].type != RigidbodyType2D::Static;
    w.AddToList(slot);
}

void PhysicsWorld::Unregister(Collider2D& c) {
    Impl& w = *impl_;
    if (!w.IsCollider(c)) return;
    const int slot = c.slot_;
    Impl::Proxy& p = w.proxies[slot];
    const std::uint32_t serial = p.serial;
    const bool hadContacts = w.slotContacts[std::size_t(slot)] > 0;
    ++w.leaves;
    ++departures_;
    w.RemoveFromList(slot);
    p.col = nullptr;
    w.objectSlots.Remove(p.go);
    p.go = nullptr;
    w.sideCalls[std::size_t(slot)].registered = false;
    w.slotContacts[std::size_t(slot)] = 0;
    w.freeProxies.push_back(slot);
    c.slot_ = -1;
    // Comes last because the exit calls run component code that may register colliders, even in
    // this slot. The contacts are found by the saved serial, and p is not used again.
    if (hadContacts) w.EndContactsOf(slot, serial, c);
}

bool PhysicsWorld::IsRegistered(const Collider2D& c) const { return impl_->IsCollider(c); }
bool PhysicsWorld::IsRegistered(const Rigidbody2D& b) const { return impl_->IsBody(b); }

void PhysicsWorld::Register(Rigidbody2D& b) {
    Impl& w = *impl_;
    if (w.IsBody(b) || !b.IsAlive()) return;
    int slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = int(w.bodies.size());
        w.bodies.emplace_back();
    }
    w.bodies[slot] = {&b, b.bodyType, &b.transform()};
    b.slot_ = slot;
    b.epoch_ = w.epoch;
    // Needs slot_ and epoch_ in place, as FindBody returns the body's slot_ for colliders at or
    // below it.
    w.ReclassifySubtree(b.transform());
}

void PhysicsWorld::Unregister(Rigidbody2D& b) {
    Impl& w = *impl_;
    if (!w.IsBody(b)) return;
    ++departures_;
    w.bodies[b.slot_] = {};
    w.freeBodies.push_back(b.slot_);
    b.slot_ = -1;
    b.pendingMove_.reset();
    // With slot_ already cleared, the colliders fall to the next body further up, or to none and
    // so become static.
    w.ReclassifySubtree(b.transform());
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

Physics2D::StepStats PhysicsWorld::stats() const { return impl_->stats; }

}  // namespace engine
