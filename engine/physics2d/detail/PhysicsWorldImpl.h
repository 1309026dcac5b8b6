#pragma once
// The physics world's state and the declarations of its parts, for the files that hold them:
//  PhysicsWorld.cpp    the system, and the registry of colliders and bodies (which list a collider is in)
//  PhysicsChanges.cpp  what brings the proxies up to date: body moves, the change journal, the static grid
//  ContactSearch.cpp   this step's contacts: statics by the cells a moving box covers, moving pairs by buckets
//  TriggerCalls.cpp    the step itself and the enter / stay / exit calls, safe against what the calls do
//  PhysicsQueries.cpp  OverlapPoint, OverlapCircleAll, Raycast
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/Shape2D.h"
#include "engine/physics2d/detail/CellGrid.h"

namespace engine {
namespace physics_detail {

enum class Call { Enter, Stay, Exit };
constexpr std::string_view CallName(Call c) {
    return c == Call::Enter ? "OnTriggerEnter2D" : c == Call::Stay ? "OnTriggerStay2D" : "OnTriggerExit2D";
}

// World pose of a transform plus a key of its chain of ancestors, so that a re-parenting anywhere above a
// collider is noticed without asking every object for its components.
Pose2D PoseUnderChain(const Transform& t, std::uint64_t& key);
constexpr std::uint64_t kChainSeed = 0x9e3779b97f4a7c15ull;
// The same for a transform with no parent or a parent at the root (most moving colliders), in line: the walk
// above, for a chain of one or two.
inline Pose2D PoseWithChain(const Transform& t, std::uint64_t& key) {
    const Transform* parent = t.parent();
    if (parent && parent->parent()) return PoseUnderChain(t, key);
    auto mix = [](std::uint64_t k, const Transform* p) {
        return k ^ (reinterpret_cast<std::uintptr_t>(p) + kChainSeed + (k << 6) + (k >> 2));
    };
    key = mix(kChainSeed, &t);
    if (!parent) return Pose2D{}.Then(t);
    key = mix(key, parent);
    return Pose2D{}.Then(*parent).Then(t);
}

// A box kept for Apart against many others, as (min.x, min.y, -max.x, -max.y): `Apart(a, b)` is then whether any
// lane of Key(a) is greater than the same lane of Query(b) (a > b is -a < -b, NaN included), four compares at once.
struct alignas(16) BoxKey {
    float v[4];
};
inline BoxKey KeyOf(const Bounds2D& b) { return {{b.min.x, b.min.y, -b.max.x, -b.max.y}}; }
inline BoxKey QueryOf(const Bounds2D& b) { return {{b.max.x, b.max.y, -b.min.x, -b.min.y}}; }
inline bool KeyApart(const BoxKey& key, const BoxKey& query) {
#if defined(__SSE__)
    return _mm_movemask_ps(_mm_cmpgt_ps(_mm_load_ps(key.v), _mm_load_ps(query.v))) != 0;
#else
    return key.v[0] > query.v[0] || key.v[1] > query.v[1] || key.v[2] > query.v[2] || key.v[3] > query.v[3];
#endif
}

inline bool LayerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using Call = physics_detail::Call;
    using Grid = physics_detail::CellGrid;
    enum class Kind : std::uint8_t { Box, Circle, Other };
    // What the contact search reads of each candidate comes first, in one cache line.
    struct alignas(64) Proxy {
        Shape2D shape;
        Bounds2D box{};
        Collider2D* col = nullptr;  // null while the slot is free
        int body = -1;              // slot of the attached registered body
        std::uint32_t gridGen = 0;  // binned in the static grid of this generation
        bool moving = false;
        bool trigger = false;
        Kind kind = Kind::Other;
        std::uint32_t serial = 0;
        // Cold.
        int group = 0;  // the collider's contact group
        std::uint32_t stamp = 0;
        // The chain of parents the shape was last made under (a new chain may bring a new body): of one or two
        // (the parent, if any, at the root), and the parent. With the transform and the circle's settings below,
        // in the line the re-read of a moving collider reads next to the first.
        bool shallow = false;
        const Transform* transform = nullptr;
        const Transform* parent = nullptr;
        // A moving circle's settings (offset, radius; `trigger` and `group` above), good while `settingsStale` is
        // false: the collider is watched in the change journal while it moves, and the journal's take sets the
        // flag for one that was written (as registering and starting to move do), so that the re-read of one whose
        // settings stand does not read the collider at all.
        bool settingsStale = true;
        Vector2 offset{};
        float radius = 0;
        GameObject* go = nullptr;
        // The trigger entry points any component of `go` may have (World::Callback bits), as of AttachCount
        // `callsAt`: components only lose bits once attached, so the mask stays a safe superset until the next
        // attach anywhere.
        std::uint64_t callsAt = ~std::uint64_t{0};
        unsigned char calls = 0xFF;
        // Where in `go`'s list the components with any trigger entry point stand, as of AttachCount `callsAt` and
        // a list of `callsSize` components: components are only appended (which counts as an attach) or removed
        // (which shortens the list), so while both hold the list is as it was. kNoCallers: more than fit.
        static constexpr std::uint8_t kNoCallers = 0xFF;
        std::uint8_t callerCount = kNoCallers;
        std::array<std::uint8_t, 6> callers{};
        std::size_t callsSize = 0;
        std::uint64_t id = 0;
        std::uint64_t chainKey = 0;  // (of that chain)
        Bounds2D fat{};
        int listPos = -1;
        int loosePos = -1;     // in `loose` while a static one is outside the grid
        bool dirty = false;    // in `dirtyStatics`
        int item = -1;         // its first entry in `items` while binned there
        int dropped = -1;      // its first entry there while loose after it left its padded box (see Readmit)
        Bounds2D binnedBox{};  // its box when binned there
    };
    static_assert(offsetof(Proxy, serial) + sizeof(std::uint32_t) <= 64, "what the search reads fits one cache line");
    static_assert(offsetof(Proxy, group) >= 64 && offsetof(Proxy, radius) + sizeof(float) <= 128,
                  "what a moving collider's re-read reads beyond the first line fits the second");
    struct Body {
        Rigidbody2D* rb = nullptr;
        RigidbodyType2D type = RigidbodyType2D::Dynamic;
        Transform* transform = nullptr;  // the body's (a component's transform never changes)
    };
    struct Contact {
        std::uint64_t idLo = 0, idHi = 0;  // the order of contacts: see Key
        int slotLo = -1, slotHi = -1;
        std::uint32_t serLo = 0, serHi = 0;
        int entry = -1;            // its entry in the index by keeper (see Kept)
        std::uint8_t entered = 0;  // bit 0: the low side got its enter, bit 1: the high side
        bool fresh = false;        // began this step
        bool dead = false;
    };
    // What the calls read of a slot's collider (its note), side by side by slot and set anew when a collider
    // takes the slot, so that a call needs neither the proxy nor the object's list: as of
    // GameObject::ComponentListChanges() `calleeAt`, the component its calls go to directly (see DeliverDirect), or
    // null where none of its components has a trigger entry point: while no list anywhere changed since, it is
    // still the one DeliverDirect would call, at `calleeIndex` in its object's list of `calleeListSize` (and a list
    // without entry points gained none). What every stay reads, in half a cache line; the rest in SideCalls.
    struct alignas(32) Side {
        Collider2D* col = nullptr;
        Component* callee = nullptr;
        std::uint64_t calleeAt = ~std::uint64_t{0};
        std::uint32_t calleeListSize = 0;
        std::uint8_t calleeIndex = 0;
    };
    static_assert(sizeof(Side) == 32);
    // The rest of the note: the trigger entry points its object's components may have (CallsOf) as of AttachCount
    // `callsAt`, and whom it was set for.
    struct SideCalls {
        std::uint64_t callsAt = ~std::uint64_t{0};
        std::uint32_t serial = 0;  // of the collider it was set for
        std::uint8_t calls = 0;
        bool registered = false;  // the collider still holds the slot
    };
    std::vector<Side> sides;
    std::vector<SideCalls> sideCalls;
    // Current, from the side-by-side notes (which an ended contact's exit reads next).
    bool SideCurrent(int slot, std::uint32_t serial) const {
        return slot >= 0 && std::size_t(slot) < sideCalls.size() && sideCalls[std::size_t(slot)].registered &&
               sideCalls[std::size_t(slot)].serial == serial;
    }
    // A contact that begins, with the slot that keeps it (see FindContacts).
    struct Begun {
        Contact c;
        int keeper;
    };

    // (idLo, idHi) as one number, compared in one go.
    __extension__ typedef unsigned __int128 ContactKey;
    static ContactKey Key(const Contact& c) { return (ContactKey{c.idLo} << 64) | c.idHi; }

    unsigned epoch = 1;
    std::uint32_t nextSerial = 1;
    std::uint32_t stamp = 0;
    std::vector<Proxy> proxies;
    std::vector<int> freeProxies;
    std::vector<int> statics, movings;
    std::vector<int> dirtyStatics;    // static colliders marked changed since the last sync
    std::vector<Component*> changed;  // the journal's take
    std::vector<int> loose;           // static ones not (or no longer rightly) binned in the static grid
    std::uint32_t gridGen = 0;
    std::vector<Body> bodies;
    std::vector<int> freeBodies;
    Grid staticGrid;
    std::vector<Contact> contacts;     // sorted by (idLo, idHi)
    std::vector<Contact> endedBuffer;  // kept to spare allocations at each step
    bool stepping = false;
    std::uint64_t leaves = 0;        // colliders unregistered so far (and resets)
    std::uint64_t leavesAtFind = 0;  // `leaves` when this step's contacts were found
    Physics2D::StepStats stats;

    // Forgets everything; colliders and bodies of the old epoch count as unregistered.
    void Clear();

    // --- registry ---

    bool Current(int slot, std::uint32_t serial) const {
        return slot >= 0 && slot < int(proxies.size()) && proxies[slot].col && proxies[slot].serial == serial;
    }
    std::uint32_t NextStamp() {
        if (++stamp == 0) {
            for (Proxy& p : proxies) p.stamp = 0;
            stamp = 1;
        }
        return stamp;
    }
    static Bounds2D Fatten(const Bounds2D& b) {
        const Vector2 s = b.size();
        return b.Expanded(0.125f * std::max(s.x, s.y) + 1e-4f);
    }
    std::vector<int>& ListOf(const Proxy& p) { return p.moving ? movings : statics; }
    void AddToList(int slot);
    void RemoveFromList(int slot);
    // A static collider that left its padded box (or is new) is tested one by one until the next rebuild, or
    // until it is back inside its padded box (Readmit: its entries in the grid are taken up again).
    void MakeLoose(int slot);
    void Readmit(int slot);
    bool InGrid(int slot) const {
        const Proxy& p = proxies[slot];
        return p.col && !p.moving && p.gridGen == gridGen;
    }
    // Every static collider near the box, once each for the current stamp. Queries outside the step read the
    // loose ones as they stand now.
    template <class F>
    void QueryStatics(const Bounds2D& b, std::uint32_t st, F&& f, bool currentLoose = false);

    int FindBody(const Transform& t) const;
    bool IsBody(const Rigidbody2D& rb) const {
        return rb.epoch_ == epoch && rb.slot_ >= 0 && rb.slot_ < int(bodies.size()) && bodies[rb.slot_].rb == &rb;
    }
    void Reclassify(int slot);
    void ReclassifySubtree(const Transform& root);
    bool IsCollider(const Collider2D& c) const {
        return c.epoch_ == epoch && c.slot_ >= 0 && c.slot_ < int(proxies.size()) && proxies[c.slot_].col == &c;
    }

    // --- changes ---

    // A static collider is re-read when the change journal shows that it, its transform or one of the transform's
    // parents was written: those are watched from the time it joins the static ones (the chain again at every
    // re-read, since the parents may be new).
    void WatchChain(const Proxy& p);
    void MarkDirty(int slot);
    // The static colliders on the object of `t` and below it.
    void MarkSubtreeDirty(const Transform& root);
    std::vector<const Transform*> walkStack;
    physics_detail::ObjectSlots objectSlots;  // the registered colliders by their object
    std::vector<int> walkSlots, walkFill;
    void TakeJournal() {
        TakeWrites();
        MarkWritten();
    }
    // The two halves: the take (which marks the written moving circles' settings stale at once), and the marks of
    // the written static ones.
    void TakeWrites();
    void MarkWritten();

    // Remakes the proxy's shape from its transform and settings; true when its chain of parents changed since
    // the last time (so its body may have changed too).
    bool Refresh(Proxy& p);
    struct ParentPose {
        const Transform* parent = nullptr;
        Pose2D pose;
    };
    bool RefreshInline(Proxy& p, ParentPose& last);

    // The static colliders marked changed are re-read; a binned one whose box left its padded box is made loose.
    void SyncStatics();
    void SyncMovings();
    // Re-bins the static colliders once enough of them moved, came or went; otherwise the few loose ones are
    // tested one by one. A collider whose box is not finite stays loose.
    bool GridStale() const { return loose.size() > 8 + statics.size() / 16; }
    void RebuildStaticsIfDirty();
    void Sync();
    // Every proxy's shape is the one its collider's transforms and settings give as of this stamp (ChangeStamps::Now()
    // at the end of the last Sync; 0 for none): each moving one was re-read there, each static one whose collider
    // or transforms were written before it was marked through the journal and re-read there, and one registered
    // since was read as it registered. So a collider none of whose stamps (its own, its transform's pose) is newer
    // has its proxy's shape as it stands now, and a query need not make it again.
    std::uint64_t shapesAt = 0;
    Shape2D ShapeNow(const Proxy& q) const {
        const bool current = shapesAt != 0 && q.col->changeStamp() <= shapesAt && q.transform->poseStamp() <= shapesAt;
        return current ? q.shape : q.col->worldShape();
    }
    // Before a query: a grid due for a rebuild is rebuilt from the transforms as they stand now.
    void PrepareQuery();

    // --- contacts ---

    void ApplyBodies(float dt);

    bool MayTouch(const Proxy& a, const Proxy& b) const {
        if (!a.trigger && !b.trigger) return false;
        if (a.body >= 0 && a.body == b.body) return false;
        if (a.group != 0 && a.group == b.group) return false;
        if (Apart(a.box, b.box)) return false;
        return a.shape.Overlaps(b.shape);
    }
    // Boxes certainly apart (a NaN proves nothing): shapes that share area have boxes that share area, and a
    // collider's box is its shape's bounds. Spares the exact test most near colliders that do not touch.
    // Strictly apart only: the box edges are rounded sums, so boxes that meet edge to edge may still hold
    // circles whose rounded distance test finds shared area; a gap between the rounded edges means a real gap,
    // which no rounding of the shape test can close.
    static bool Apart(const Bounds2D& a, const Bounds2D& b) {
        return a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y;
    }

    // The loose static colliders' boxes side by side, for the scan every moving collider makes of them.
    // The static colliders binned at the last rebuild of the grid, by the extent of their box: an entry in every
    // cell of the grid the box covers, cell by cell. What the contact search tests of them, kept up to date when one
    // is re-read, so that the search reads nothing else of a static collider until it finds a contact.
    // (The box is in `itemBoxes`; a contact that begins reads the rest from the proxy.)
    struct StaticItem {
        Shape2D shape;
        int slot;
        int body;
        std::uint32_t serial;
        int group;
        int cellX;  // the column of the entry's cell
        bool trigger;
        bool live;  // still binned: not loose, moving or gone since
        bool flat;  // a box with a side of no length, which overlaps no circle
        // In the first column / row of the collider's cells. A search takes the collider's entry in the first cell
        // its range shares with the collider's (each collider once): an entry first both ways, always.
        bool firstX, firstY;
    };
    std::vector<StaticItem> items;
    // The entries' boxes side by side, for the search's first test; one no longer live has a box apart from all.
    std::vector<Bounds2D> itemBoxes;
    // The collider's next entry after this one, or -1.
    std::vector<int> itemNext;
    static constexpr Bounds2D kApartFromAll{
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
        {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};
    std::vector<int> wideStatics;  // binned ones wider than two cells: tested one by one, not given entries
    std::vector<int> itemStart;
    // A point x falls at (x - origin) * inv in cell units, per axis, in binning and search alike.
    Vector2 itemOrigin{};
    Vector2 itemInv{1, 1};
    int itemNx = 0, itemNy = 0;
    // How far beyond the box it was binned with a binned box may reach now, per axis (how far it grew or moved since).
    Vector2 itemReach{};
    void BinStatics();
    void UpdateItem(const Proxy& p);
    void DropItem(Proxy& p) {
        for (int e = p.item; e >= 0; e = itemNext[std::size_t(e)]) {
            items[std::size_t(e)].live = false;
            itemBoxes[std::size_t(e)] = kApartFromAll;
        }
        p.item = -1;
    }

    struct LooseBox {
        Bounds2D box;
        int slot;
    };
    std::vector<LooseBox> looseBoxes;

    // The moving colliders' boxes binned by their centres in a grid of buckets at least as wide as every box in
    // it, so that two boxes that touch sit in the same or in neighbouring buckets; a box wider than that (rare)
    // is tested against all. The binned ones are sorted by bucket, row by row, at every step, starting from the
    // last step's order (most stay in their bucket from one step to the next).
    struct MovingBox {  // with what MayTouch reads, so that only a contact that begins reads the proxies
        Bounds2D box;
        Shape2D shape;
        int slot;
        int body;
        std::uint32_t serial;
        int group;
        bool trigger;
    };
    std::vector<MovingBox> movingBoxes;  // those of finite extent (a box that is not finite touches nothing)
    double movingExtentSum = 0;          // of their boxes' larger sides
    Vector2 movingLo{}, movingHi{};      // the corners of their centres' bounds
    // A binned copy: its bucket as (row << 32) | column, and its index in `movingBoxes`.
    struct Binned {
        std::uint64_t bucket;
        int index;
    };
    // In bucket order, and the same order of their boxes for the first test. Kept to the next step, whose sort
    // starts from it while the copies are of the same slots (any order sorts right; the closer, the fewer moves).
    std::vector<Binned> binned;
    std::vector<physics_detail::BoxKey> sortedBoxes;
    std::vector<int> bucketOf, oversize;  // by copy: -1 for the wide ones; the wide ones
    std::vector<int> binnedSlots;         // the slot of each copy, as of that order
    // The buckets' side and the point their rows and columns count from, kept while they serve.
    double bucketCell = 0;
    float bucketOriginX = 0, bucketOriginY = 0;
    // The pairs of binned entries whose boxes are not apart, gathered before they are tested further.
    std::vector<std::array<std::uint32_t, 2>> nearPairs;
    // Copies the moving colliders as they stand after the sync, for both searches: made as SyncMovings re-reads
    // them, and again by the search unless that still holds (`movingsGathered`: no moving one came, went or
    // changed its body since).
    void GatherMovings();
    bool movingsGathered = false;
    // Copies every moving collider after `before(slot, proxy)` (the re-read, or nothing), and sums up what the
    // buckets are sized from as it goes.
    template <class Before>
    void GatherAll(Before&& before) {
        if (movingBoxes.size() < movings.size()) movingBoxes.resize(movings.size());
        MovingBox* const out = movingBoxes.data();
        std::size_t n = 0;
        double extentSum = 0;
        constexpr float kInf = std::numeric_limits<float>::infinity();
        bool oneGroup = true;
        int firstGroup = 0;
#if defined(__SSE2__)
        // The box's four values in one register: finite when x - x is 0 in every lane; the centre is lanes 0 and 1
        // of min * 0.5 + max * 0.5, and the min / max / larger side below pick as std::min and std::max do.
        static_assert(sizeof(Bounds2D) == 4 * sizeof(float));
        __m128 lo = _mm_set1_ps(kInf), hi = _mm_set1_ps(-kInf);
        const __m128 half = _mm_set1_ps(0.5f);
#else
        float loX = kInf, loY = kInf, hiX = -kInf, hiY = -kInf;
#endif
        for (const int slot : movings) {
            Proxy& p = proxies[std::size_t(slot)];
            before(slot, p);
#if defined(__SSE2__)
            const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(&p.box));
            if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps())) != 0xF) continue;
            MovingBox& m = out[n];
            _mm_storeu_ps(reinterpret_cast<float*>(&m.box), v);
#else
            const Bounds2D b = p.box;
            if (!physics_detail::Finite(b)) continue;
            MovingBox& m = out[n];
            m.box = b;
#endif
            m.shape = p.shape;
            m.slot = slot;
            m.body = p.body;
            m.serial = p.serial;
            m.group = p.group;
            m.trigger = p.trigger;
            if (n == 0) firstGroup = p.group;
            oneGroup = oneGroup && p.group != 0 && p.group == firstGroup;
            ++n;
#if defined(__SSE2__)
            const __m128 side = _mm_sub_ps(_mm_movehl_ps(v, v), v);  // lanes 0, 1: max - min
            extentSum += _mm_cvtss_f32(_mm_max_ss(_mm_shuffle_ps(side, side, 1), side));
            const __m128 h = _mm_mul_ps(v, half);
            const __m128 c = _mm_add_ps(h, _mm_movehl_ps(h, h));
            lo = _mm_min_ps(c, lo);
            hi = _mm_max_ps(c, hi);
#else
            extentSum += std::max(b.max.x - b.min.x, b.max.y - b.min.y);
            const Vector2 c = b.min * 0.5f + b.max * 0.5f;
            loX = std::min(loX, c.x);
            loY = std::min(loY, c.y);
            hiX = std::max(hiX, c.x);
            hiY = std::max(hiY, c.y);
#endif
        }
        movingBoxes.resize(n);
        movingExtentSum = extentSum;
#if defined(__SSE2__)
        alignas(16) float l[4], u[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(u, hi);
        movingLo = {l[0], l[1]};
        movingHi = {u[0], u[1]};
#else
        movingLo = {loX, loY};
        movingHi = {hiX, hiY};
#endif
        movingsOneGroup = oneGroup;
    }
    void BinMovings();
    // Every copy is of one contact group other than 0: no two of them touch (a board of troops).
    bool movingsOneGroup = true;

    template <class Add>
    void PairMovings(Add&& add);

    // This step's contacts: those that go on keep their place in `contacts` (marked in `found`),
    // those that begin are gathered in `begun`. Every contact is kept by the moving collider that found it
    // (`keeper`, the lower slot of two moving ones), which is where the next step looks for it first.
    std::vector<std::uint8_t> found;  // by entry (see Kept): the search found it again
    std::vector<Begun> begun;
    // The contacts by keeper: one entry per contact in `contacts` (Contact::entry), on a list per keeper slot
    // (`heads`: its first entry, or -1), the other side and the keeper's next one. An entry is made as its
    // contact joins the list and dropped as it leaves it, so the entries stay where they are from step to step.
    struct Kept {
        int keeper;
        int other;
        std::uint32_t otherSerial;
        int next;
    };
    std::vector<Kept> kept;
    std::vector<int> freeKept;
    std::vector<int> heads;
    int AddEntry(int keeper, int other, std::uint32_t otherSerial) {
        int e;
        if (!freeKept.empty()) {
            e = freeKept.back();
            freeKept.pop_back();
        } else {
            e = int(kept.size());
            kept.emplace_back();
        }
        int& head = heads[std::size_t(keeper)];
        kept[std::size_t(e)] = {keeper, other, otherSerial, head};
        head = e;
        return e;
    }
    void DropEntry(int e) {
        int* at = &heads[std::size_t(kept[std::size_t(e)].keeper)];
        while (*at != e) at = &kept[std::size_t(*at)].next;
        *at = kept[std::size_t(e)].next;
        freeKept.push_back(e);
    }
    // Drops the contacts marked dead from `contacts`, and their entries.
    void EraseDead();
    // The last step's contact between the two slots (kept by either): its entry, or -1.
    int KnownContact(int keeper, int other, std::uint32_t serKeeper, std::uint32_t serOther) const;

    void FindContacts();

    // Merges this step's contacts into `contacts`, in place: those not seen again end (into `ended`, in order),
    // those that begun join in key order (they are few: only they are sorted).
    void MergeContacts(std::vector<Contact>& ended);
    // The runs of contacts that go on, and how many places each moves (see MergeContacts).
    struct Run {
        std::size_t from, to;
        std::ptrdiff_t shift;
    };
    std::vector<Run> runs;
    std::vector<std::size_t> begunAt;  // where each begun one goes among the last step's contacts
    std::vector<std::size_t> freshAt;  // where the contacts that began this step stand in `contacts`, in order
    bool freshPlaced = false;          // and they still stand there (nothing was removed since the merge)
    bool contactsDied = false;         // some contact in `contacts` is marked dead

    // Each slot's count of contacts, side by side (the merge counts those that begin and end).
    std::vector<int> slotContacts;
    void CountContact(const Contact& c, int delta) {
        if (Current(c.slotLo, c.serLo)) slotContacts[std::size_t(c.slotLo)] += delta;
        if (Current(c.slotHi, c.serHi)) slotContacts[std::size_t(c.slotHi)] += delta;
    }
    // The same for a contact whose sides are known to be current (during the search and the merge no collider
    // leaves, and every contact in the list stands for current colliders).
    void CountCurrent(const Contact& c, int delta) {
        slotContacts[std::size_t(c.slotLo)] += delta;
        slotContacts[std::size_t(c.slotHi)] += delta;
    }

    // Sends one call to every awoken component of `go` while it stays active and both colliders live; `stillValid`
    // tells whether the contact still stands. Anything that could break those conditions unregisters a collider, so
    // they are read again only after a call that did so. A call that adds or removes components of the object sends the
    // walk back over the list, past those already called.
    static void RecordCalls(Proxy& p);
    unsigned CallsOf(Proxy& p) const {
        if (p.callsAt != World::AttachCount()) RecordCalls(p);
        return p.calls;
    }
    static constexpr unsigned kTriggerCalls = World::kTriggerEnter | World::kTriggerStay | World::kTriggerExit;
    static unsigned WantedBit(Call call) {
        return call == Call::Enter  ? World::kTriggerEnter
               : call == Call::Stay ? World::kTriggerStay
                                    : World::kTriggerExit;
    }
    // Most sides of a contact have nothing to call (a board cell's components keep the empty entry points): that
    // is found with a glance at the callback masks before any of the bookkeeping below.
    template <class StillValid>
    void Deliver(GameObject& go, Collider2D& other, Call call, StillValid&& stillValid, bool knownValid);
    static __attribute__((always_inline)) void Invoke(Component& c, Collider2D& other, Call call);
    // Where DeliverTo picks up after a direct call: the component called, the place in the list the walk goes on
    // from, whether the call changed the list, and `leaves` before the call.
    struct Resume {
        Component* called;
        std::size_t from;
        bool changed;
        std::uint64_t leavesBefore;
    };
    // The common case, a side with one component that has trigger entry points and a list as recorded: that
    // component is called directly. False when the case does not hold (DeliverTo then does it all); after the
    // call, DeliverTo takes over if the call changed the list.
    template <class StillValid>
    __attribute__((always_inline)) bool DeliverDirect(Proxy& self, GameObject& go, Collider2D& other, Call call,
                                                      StillValid& stillValid);

    // Whether contacts[i] still stands (the `stillValid` of its calls).
    struct ContactStands {
        const Impl* w;
        std::size_t i;
        unsigned ep;
        bool operator()() const { return w->epoch == ep && i < w->contacts.size() && !w->contacts[i].dead; }
    };
    // DeliverDirect's call for a side whose callee its note knows (the lists unchanged since it was noted), for
    // contacts[i]; AfterKnown takes over when the call changed some list.
    __attribute__((always_inline)) void DeliverKnown(Component& callee, std::size_t at, std::size_t listSize,
                                                     Collider2D& other, Call call, std::size_t i, unsigned ep);
    [[gnu::noinline]] void AfterKnown(Component& called, GameObject& go, std::size_t at, std::size_t listSize,
                                      Collider2D& other, Call call, std::uint64_t attachAt, std::uint64_t leavesBefore,
                                      std::size_t i, unsigned ep);

    template <class StillValid>
    [[gnu::noinline]] void DeliverTo(GameObject& go, Collider2D& other, Call call, StillValid& stillValid,
                                     bool knownValid, Proxy* self = nullptr, const Resume* resume = nullptr);

    // A side whose note (see Side) is not good: the note is made anew where it can be, and the call goes the long
    // way.
    [[gnu::noinline]] void DeliverNoted(int selfSlot, int otherSlot, Call call, std::size_t i, unsigned ep);

    // Calls for contacts[i] while it lasts; an enter marks the sides it reached.
    __attribute__((always_inline)) void DeliverPair(std::size_t i, Call call, unsigned ep, Contact* standing = nullptr);

    void Step(float dt);

    // The sides of an ended contact that may hear an exit: those that got their enter, less those whose entry
    // points (as the side's note holds them, while no component was attached since) hold no exit.
    std::uint8_t ExitSides(const Contact& c) const;
    void SendExit(const Contact& c, Collider2D* lo, Collider2D* hi);
    // The exits of a contact the step ended, both sides current, to the sides `reach` holds (ExitSides).
    void SendEndedExit(const Contact& c, std::uint8_t reach);
    template <class StillValid>
    bool ExitNoted(int slot, Collider2D& other, StillValid& stillValid);

    // Ends every contact of the leaving collider at once, while both colliders are still in memory.
    void EndContactsOf(int slot, std::uint32_t serial, Collider2D& leaving);
};

}  // namespace engine
