#include <algorithm>
#include <type_traits>

#include "engine/base/Guard.h"
#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

// Sends one call to every awoken component of `go` while it stays active and both colliders live; `stillValid` tells
// whether the contact still stands. Anything that could break those conditions unregisters a collider, so they are read
// again only after a call that did so. A call that adds or removes components of the object sends the walk back over
// the list, past those already called.
void PhysicsWorld::Impl::RecordCalls(Proxy& p) {
    const auto& comps = p.go->components();
    unsigned calls = 0;
    p.callerCount = 0;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const unsigned bits = World::CallbacksOf(*comps[i]) & kTriggerCalls;
        if (!bits) continue;
        calls |= bits;
        if (p.callerCount == Proxy::kNoCallers) continue;
        if (p.callerCount == p.callers.size() || i > 0xFF)
            p.callerCount = Proxy::kNoCallers;
        else
            p.callers[p.callerCount++] = static_cast<std::uint8_t>(i);
    }
    p.calls = static_cast<unsigned char>(calls);
    p.callsAt = World::AttachCount();
    p.callsSize = comps.size();
}

// Most sides of a contact have nothing to call (a board cell's components keep the empty entry points): that
// is found with a glance at the callback masks before any of the bookkeeping below.
template <class StillValid>
void PhysicsWorld::Impl::Deliver(GameObject& go, Collider2D& other, Call call, StillValid&& stillValid,
                                 bool knownValid) {
    const unsigned wanted = WantedBit(call);
    for (const auto& c : go.components())
        if (World::CallbacksOf(*c) & wanted) {
            DeliverTo(go, other, call, stillValid, knownValid);
            return;
        }
}

inline __attribute__((always_inline)) void PhysicsWorld::Impl::Invoke(Component& c, Collider2D& other, Call call) {
    switch (call) {
        case Call::Enter: Guarded(c, CallName(Call::Enter), [&c, &other] { c.OnTriggerEnter2D(other); }); break;
        case Call::Stay: Guarded(c, CallName(Call::Stay), [&c, &other] { c.OnTriggerStay2D(other); }); break;
        case Call::Exit: Guarded(c, CallName(Call::Exit), [&c, &other] { c.OnTriggerExit2D(other); }); break;
    }
}

// The common case, a side with one component that has trigger entry points and a list as recorded: that
// component is called directly. False when the case does not hold (DeliverTo then does it all); after the
// call, DeliverTo takes over if the call changed the list.
template <class StillValid>
inline __attribute__((always_inline)) bool PhysicsWorld::Impl::DeliverDirect(Proxy& self, GameObject& go,
                                                                             Collider2D& other, Call call,
                                                                             StillValid& stillValid) {
    if (self.callerCount != 1) return false;
    const auto& comps = go.components();
    const std::uint64_t attachAt = self.callsAt;
    if (attachAt != World::AttachCount() || self.callsSize != comps.size()) return false;
    const std::size_t at = self.callers[0];
    Component* c = comps[at].get();
    if (!(World::CallbacksOf(*c) & WantedBit(call))) return true;
    if (!c->HasAwoken() || c->IsBeingDestroyed()) return true;
    const std::uint64_t leavesBefore = leaves;
    const std::size_t before = comps.size();
    Invoke(*c, other, call);  // (it may register colliders and move the proxies: `self` is not read again)
    if (comps.size() != before || at >= comps.size() || comps[at].get() != c) {
        const Resume r{c, 0, true, leavesBefore};
        DeliverTo(go, other, call, stillValid, true, nullptr, &r);
    } else if (World::AttachCount() != attachAt) {  // appended and removed: the list is not the recorded one
        const Resume r{c, at + 1, false, leavesBefore};
        DeliverTo(go, other, call, stillValid, true, nullptr, &r);
    }
    return true;
}

inline __attribute__((always_inline)) void PhysicsWorld::Impl::DeliverKnown(Component& callee, std::size_t at,
                                                                            std::size_t listSize, Collider2D& other,
                                                                            Call call, std::size_t i, unsigned ep) {
    Component* c = &callee;
    if (!(World::CallbacksOf(*c) & WantedBit(call))) return;
    if (!c->HasAwoken() || c->IsBeingDestroyed()) return;
    GameObject& go = c->gameObject();
    const std::uint64_t leavesBefore = leaves;
    const std::uint64_t listsAt = GameObject::ComponentListChanges();
    const std::uint64_t attachAt = World::AttachCount();
    Invoke(*c, other, call);
    if (GameObject::ComponentListChanges() == listsAt) return;  // no list changed: nothing more to do
    AfterKnown(*c, go, at, listSize, other, call, attachAt, leavesBefore, i, ep);
}

// After a DeliverKnown call that changed some component list: the walk goes on where the object's list needs it.
[[gnu::noinline]] void PhysicsWorld::Impl::AfterKnown(Component& called, GameObject& go, std::size_t at,
                                                      std::size_t listSize, Collider2D& other, Call call,
                                                      std::uint64_t attachAt, std::uint64_t leavesBefore, std::size_t i,
                                                      unsigned ep) {
    Component* c = &called;
    ContactStands valid{this, i, ep};
    const auto& comps = go.components();
    if (comps.size() != listSize || at >= comps.size() || comps[at].get() != c) {
        const Resume r{c, 0, true, leavesBefore};
        DeliverTo(go, other, call, valid, true, nullptr, &r);
    } else if (World::AttachCount() != attachAt) {  // appended and removed: the list is not the recorded one
        const Resume r{c, at + 1, false, leavesBefore};
        DeliverTo(go, other, call, valid, true, nullptr, &r);
    }
}

template <class StillValid>
[[gnu::noinline]] void PhysicsWorld::Impl::DeliverTo(GameObject& go, Collider2D& other, Call call,
                                                     StillValid& stillValid, bool knownValid, Proxy* self,
                                                     const Resume* resume) {
    auto usable = [&] { return stillValid() && go.IsAlive() && go.activeInHierarchy() && other.IsAlive(); };
    if (!knownValid && !usable()) return;
    const std::uint64_t leavesBefore = resume ? resume->leavesBefore : leaves;
    const auto& comps = go.components();
    std::array<Component*, 16> called;
    std::vector<Component*> calledMore;
    std::size_t calledCount = 0;
    if (resume) {
        called[calledCount++] = resume->called;
        self = nullptr;
    }
    auto wasCalled = [&](Component* c) {
        for (std::size_t k = 0; k < std::min(calledCount, called.size()); ++k)
            if (called[k] == c) return true;
        return std::find(calledMore.begin(), calledMore.end(), c) != calledMore.end();
    };
    bool changed = false;
    const unsigned wanted = WantedBit(call);
    auto invoke = [&](Component* c) { Invoke(*c, other, call); };
    std::size_t from = resume ? resume->from : 0;
    if (resume) changed = resume->changed;
    // With the proxy's record of where the components with trigger entry points stand still good, only those
    // are looked at, for as long as no call changes the list; then the walk below takes over where the full
    // walk would stand. (Copied first: a call may register colliders and move the proxies.)
    if (self && self->callsAt == World::AttachCount() && self->callsSize != comps.size()) RecordCalls(*self);
    const std::uint8_t callerCount = self ? self->callerCount : Proxy::kNoCallers;
    if (callerCount != Proxy::kNoCallers && self->callsAt == World::AttachCount() && self->callsSize == comps.size()) {
        const std::uint64_t attachAt = self->callsAt;
        const std::array<std::uint8_t, 6> callers = self->callers;
        from = comps.size();
        for (std::uint8_t k = 0; k < callerCount; ++k) {
            const std::size_t at = callers[k];
            Component* c = comps[at].get();
            if (!(World::CallbacksOf(*c) & wanted)) continue;
            if (leaves != leavesBefore && !usable()) return;
            called[calledCount++] = c;  // (at most 6)
            if (!c->HasAwoken() || c->IsBeingDestroyed()) continue;
            const std::size_t before = comps.size();
            invoke(c);
            if (comps.size() != before || comps[at].get() != c) {
                changed = true;
                from = 0;
                break;
            }
            if (World::AttachCount() != attachAt) {  // appended and removed: the list is not the recorded one
                from = at + 1;
                break;
            }
        }
    }
    for (std::size_t i = from; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!(World::CallbacksOf(*c) & wanted)) continue;  // the type keeps the base's empty entry point
        if (changed && wasCalled(c)) continue;
        if (leaves != leavesBefore && !usable()) return;
        if (calledCount < called.size())
            called[calledCount] = c;
        else
            calledMore.push_back(c);
        ++calledCount;
        if (!c->HasAwoken() || c->IsBeingDestroyed()) continue;
        const std::size_t before = comps.size();
        invoke(c);
        if (!changed && (comps.size() != before || i >= comps.size() || comps[i].get() != c)) {
            changed = true;
            i = std::size_t(-1);  // from the start again
        }
    }
}

// A side whose note (see Side) is not good: the note is made anew where it can be, and the call goes the long way.
[[gnu::noinline]] void PhysicsWorld::Impl::DeliverNoted(int selfSlot, int otherSlot, Call call, std::size_t i,
                                                        unsigned ep) {
    ContactStands stillValid{this, i, ep};
    const std::uint64_t lists = GameObject::ComponentListChanges();
    Side& s = sides[std::size_t(selfSlot)];
    SideCalls& sc = sideCalls[std::size_t(selfSlot)];
    if (sc.callsAt != World::AttachCount()) {
        sc.calls = static_cast<std::uint8_t>(CallsOf(proxies[std::size_t(selfSlot)]));
        sc.callsAt = World::AttachCount();
    }
    if (!(sc.calls & WantedBit(call))) {
        if (!(sc.calls & kTriggerCalls)) {
            s.callee = nullptr;
            s.calleeAt = lists;
        }
        return;
    }
    Collider2D& other = *sides[std::size_t(otherSlot)].col;
    Proxy& selfProxy = proxies[std::size_t(selfSlot)];
    GameObject* self = selfProxy.go;
    // Noted where DeliverDirect would call directly.
    if (selfProxy.callerCount == 1 && selfProxy.callsAt == World::AttachCount() &&
        selfProxy.callsSize == self->components().size()) {
        s.callee = self->components()[selfProxy.callers[0]].get();
        s.calleeIndex = selfProxy.callers[0];
        s.calleeListSize = std::uint32_t(selfProxy.callsSize);
        s.calleeAt = lists;
    }
    if (!DeliverDirect(selfProxy, *self, other, call, stillValid))
        DeliverTo(*self, other, call, stillValid, true, &selfProxy);
}

// Calls for contacts[i] while it lasts; an enter marks the sides it reached. `standing`, when given, is the contact,
// with no collider left since the search (so that it stands there).
inline __attribute__((always_inline)) void PhysicsWorld::Impl::DeliverPair(std::size_t i, Call call, unsigned ep,
                                                                           Contact* standing) {
    // Only a collider's leaving (which counts in `leaves`, and so does a reset) ends a contact, empties the list
    // or makes a slot stop being current, and every contact was current when the step found it: while `leaves`
    // holds, the contact stands where it stood.
    auto stands = [&] {
        if (!ContactStands{this, i, ep}()) return false;
        Contact& c = contacts[i];
        if (!Current(c.slotLo, c.serLo) || !Current(c.slotHi, c.serHi)) {
            c.dead = true;
            contactsDied = true;
            return false;
        }
        return true;
    };
    const std::uint64_t leavesBefore = standing ? leavesAtFind : leaves;
    if (!standing && leavesBefore != leavesAtFind && !stands()) return;
    Contact* c = standing ? standing : &contacts[i];
    auto deliver = [&](auto sideConstant) __attribute__((always_inline)) {
        constexpr int side = decltype(sideConstant)::value;
        if (call == Call::Enter) c->entered |= std::uint8_t(1u << side);
        // Registered colliders: enabled in active objects. The side's note of whom its calls go to, or that none
        // of its components has a trigger entry point (a board cell's, mostly), is good while no component list
        // changed since: then neither its proxy nor its object is read.
        const int selfSlot = side == 0 ? c->slotLo : c->slotHi;
        const int otherSlot = side == 0 ? c->slotHi : c->slotLo;
        const Side& s = sides[std::size_t(selfSlot)];
        if (s.calleeAt != GameObject::ComponentListChanges())
            DeliverNoted(selfSlot, otherSlot, call, i, ep);
        else if (s.callee)
            DeliverKnown(*s.callee, s.calleeIndex, s.calleeListSize, *sides[std::size_t(otherSlot)].col, call, i, ep);
    };
    deliver(std::integral_constant<int, 0>{});
    if (leaves != leavesBefore) {
        if (!stands()) return;
        c = &contacts[i];
    }
    deliver(std::integral_constant<int, 1>{});
}

// Drops the contacts marked dead from `contacts`, and their entries.
void PhysicsWorld::Impl::EraseDead() {
    std::erase_if(contacts, [&](const Contact& c) {
        if (!c.dead) return false;
        DropEntry(c.entry);
        return true;
    });
    contactsDied = false;
    freshPlaced = false;
}

void PhysicsWorld::Impl::Step(float dt) {
    if (stepping) return;
    stats = {};
    if (contactsDied) EraseDead();
    ApplyBodies(dt);
    Sync();
    FindContacts();
    std::vector<Contact>& ended = endedBuffer;
    MergeContacts(ended);
    leavesAtFind = leaves;
    stats.staticColliders = int(statics.size());
    stats.movingColliders = int(movings.size());
    stats.contacts = int(contacts.size());

    stepping = true;
    const unsigned ep = epoch;
    const std::size_t n = contacts.size();
    // (Nothing adds, moves or freshens contacts during the calls; a reset empties the list and changes the epoch,
    // and counts as a leave.)
    for (const std::size_t i : freshAt) {
        if (epoch != ep || i >= contacts.size()) break;
        DeliverPair(i, Call::Enter, ep);
    }
    Contact* list = contacts.data();  // (where it stays while no collider leaves)
    for (std::size_t i = 0; i < n; ++i) {
        if (leaves == leavesAtFind) {
            Contact& c = list[i];
            if (!c.fresh && c.entered == 3) DeliverPair(i, Call::Stay, ep, &c);
            continue;
        }
        if (epoch != ep || i >= contacts.size()) break;
        list = contacts.data();
        const Contact& now = list[i];
        if (!now.fresh && now.entered == 3) DeliverPair(i, Call::Stay, ep);
    }
    for (const Contact& c : ended) {
        if (epoch != ep) break;
        const std::uint8_t reach = ExitSides(c);
        if (!reach) continue;  // (before a look at the proxies)
        if (!SideCurrent(c.slotLo, c.serLo) || !SideCurrent(c.slotHi, c.serHi)) continue;
        SendEndedExit(c, reach);
    }
    stepping = false;
    if (epoch != ep) return;
    // Only a contact that began this step can have reached no side (the others kept theirs from their enter).
    bool unreached = false;
    for (const std::size_t i : freshAt) unreached |= contacts[i].entered == 0;
    if (!contactsDied && !unreached) return;
    std::erase_if(contacts, [&](const Contact& c) {
        if (c.dead) {  // already uncounted
            DropEntry(c.entry);
            return true;
        }
        if (c.entered != 0) return false;
        CountContact(c, -1);
        DropEntry(c.entry);
        return true;
    });
    contactsDied = false;
    freshPlaced = false;
}

// A side whose entry points (as its note holds them, while no component was attached since) hold no exit is
// passed over without a look at its object.
std::uint8_t PhysicsWorld::Impl::ExitSides(const Contact& c) const {
    std::uint8_t reach = c.entered;
    auto noExit = [&](int slot, std::uint32_t serial) {
        const SideCalls& s = sideCalls[std::size_t(slot)];
        return s.serial == serial && s.callsAt == World::AttachCount() && !(s.calls & World::kTriggerExit);
    };
    if ((reach & 1) && noExit(c.slotLo, c.serLo)) reach &= ~1u;
    if ((reach & 2) && noExit(c.slotHi, c.serHi)) reach &= ~2u;
    return reach;
}

void PhysicsWorld::Impl::SendExit(const Contact& c, Collider2D* lo, Collider2D* hi) {
    const std::uint8_t sides = ExitSides(c);
    if (!sides) return;
    const LifeToken loLife = lo->life(), hiLife = hi->life();
    auto valid = [&] { return loLife->alive && hiLife->alive; };
    if (sides & 1) Deliver(lo->gameObject(), *hi, Call::Exit, valid, false);
    if (sides & 2) Deliver(hi->gameObject(), *lo, Call::Exit, valid, false);
}

// A current side's exit through its note while that is good (see Side): false when it is not (the call then goes
// the long way). Both colliders are registered, so enabled in active objects, as the call begins.
template <class StillValid>
bool PhysicsWorld::Impl::ExitNoted(int slot, Collider2D& other, StillValid& stillValid) {
    const Side& s = sides[std::size_t(slot)];
    if (s.calleeAt != GameObject::ComponentListChanges()) return false;
    Component* c = s.callee;
    if (!c) return true;  // none of its components has a trigger entry point
    if (!(World::CallbacksOf(*c) & World::kTriggerExit)) return true;
    if (!c->HasAwoken() || c->IsBeingDestroyed()) return true;
    GameObject& go = c->gameObject();
    const std::size_t at = s.calleeIndex, listSize = s.calleeListSize;
    const std::uint64_t leavesBefore = leaves;
    const std::uint64_t listsAt = GameObject::ComponentListChanges();
    const std::uint64_t attachAt = World::AttachCount();
    Invoke(*c, other, Call::Exit);
    if (GameObject::ComponentListChanges() == listsAt) return true;
    const auto& comps = go.components();
    if (comps.size() != listSize || at >= comps.size() || comps[at].get() != c) {
        const Resume r{c, 0, true, leavesBefore};
        DeliverTo(go, other, Call::Exit, stillValid, true, nullptr, &r);
    } else if (World::AttachCount() != attachAt) {  // appended and removed: the list is not the recorded one
        const Resume r{c, at + 1, false, leavesBefore};
        DeliverTo(go, other, Call::Exit, stillValid, true, nullptr, &r);
    }
    return true;
}

void PhysicsWorld::Impl::SendEndedExit(const Contact& c, std::uint8_t reach) {
    Collider2D* const lo = sides[std::size_t(c.slotLo)].col;
    Collider2D* const hi = sides[std::size_t(c.slotHi)].col;
    const LifeToken loLife = lo->life(), hiLife = hi->life();
    auto valid = [&] { return loLife->alive && hiLife->alive; };
    const std::uint64_t leavesBefore = leaves;
    if ((reach & 1) && !ExitNoted(c.slotLo, *hi, valid)) Deliver(lo->gameObject(), *hi, Call::Exit, valid, false);
    if (!(reach & 2)) return;
    // The high side's note serves while no collider left since (both then still registered).
    if (leaves != leavesBefore || !ExitNoted(c.slotHi, *lo, valid))
        Deliver(hi->gameObject(), *lo, Call::Exit, valid, false);
}

// Ends every contact of the leaving collider at once, while both colliders are still in memory.
void PhysicsWorld::Impl::EndContactsOf(int slot, std::uint32_t serial, Collider2D& leaving) {
    std::vector<std::pair<Contact, Collider2D*>> ending;
    for (Contact& c : contacts) {
        if (c.dead) continue;
        const bool isLo = c.slotLo == slot && c.serLo == serial;
        const bool isHi = c.slotHi == slot && c.serHi == serial;
        if (!isLo && !isHi) continue;
        c.dead = true;
        contactsDied = true;
        const int otherSlot = isLo ? c.slotHi : c.slotLo;
        const std::uint32_t otherSerial = isLo ? c.serHi : c.serLo;
        if (Current(otherSlot, otherSerial)) {
            --slotContacts[std::size_t(otherSlot)];
            ending.emplace_back(c, proxies[otherSlot].col);
        }
    }
    if (!stepping && contactsDied) EraseDead();
    const unsigned ep = epoch;
    // A collider torn down with its object sends no exit to that object, only to the other side.
    const std::uint8_t leavingSide = leaving.IsBeingDestroyed() ? 0 : 3;
    for (auto& [c, other] : ending) {
        if (epoch != ep || !other->IsAlive()) continue;
        const bool isLo = c.slotLo == slot;
        Contact sides = c;
        sides.entered &= isLo ? (leavingSide | 2) : (leavingSide | 1);
        SendExit(sides, isLo ? &leaving : other, isLo ? other : &leaving);
    }
}

}  // namespace engine
