#include "engine/physics2d/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Stamp.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace engine {
namespace {

bool Finite(const Bounds2D& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
}

// World pose of a transform plus a key of its chain of ancestors, so that a re-parenting anywhere above a
// collider is noticed without asking every object for its components.
Pose2D PoseWithChain(const Transform& t, std::uint64_t& key) {
    constexpr int kDepth = 64;
    const Transform* chain[kDepth];
    int n = 0;
    key = 0x9e3779b97f4a7c15ull;
    for (const Transform* p = &t; p && n < kDepth; p = p->parent()) {
        chain[n++] = p;
        key ^= reinterpret_cast<std::uintptr_t>(p) + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
    }
    Pose2D pose;
    if (chain[n - 1]->parent()) pose = Pose2D::Of(*chain[n - 1]->parent());
    for (int i = n - 1; i >= 0; --i) pose = pose.Then(*chain[i]);
    return pose;
}

bool LayerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

// A uniform grid over a fixed set of boxes, stored as one array of slots per cell.
class Grid {
public:
    template <class BoxOf>
    void Build(const std::vector<int>& slots, BoxOf&& boxOf) {
        nx_ = ny_ = 0;
        start_.clear();
        items_.clear();
        Bounds2D all{};
        double sizeSum = 0;
        int count = 0;
        for (int s : slots) {
            const Bounds2D b = boxOf(s);
            if (!Finite(b)) continue;
            if (count == 0) all = b;
            all = {{std::min(all.min.x, b.min.x), std::min(all.min.y, b.min.y)},
                   {std::max(all.max.x, b.max.x), std::max(all.max.y, b.max.y)}};
            sizeSum += std::max(b.max.x - b.min.x, b.max.y - b.min.y);
            ++count;
        }
        if (count == 0) return;
        const double w = std::max(1e-6, double(all.max.x - all.min.x));
        const double h = std::max(1e-6, double(all.max.y - all.min.y));
        double cell = std::max(1e-4, sizeSum / count);
        const double maxCells = 4.0 * count + 64;
        if ((w / cell + 1) * (h / cell + 1) > maxCells) cell = std::sqrt(w * h / maxCells) * 1.01 + 1e-6;
        while ((w / cell + 1) * (h / cell + 1) > maxCells) cell *= 1.25;  // thin boards
        cell_ = static_cast<float>(cell);
        inv_ = static_cast<float>(1.0 / cell);
        origin_ = all.min;
        nx_ = static_cast<int>(w / cell) + 1;
        ny_ = static_cast<int>(h / cell) + 1;
        start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
        ForEachItemCell(slots, boxOf, [&](int c, int) { ++start_[c + 1]; });
        for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        items_.resize(start_.back());
        fill_.assign(start_.begin(), start_.end() - 1);
        ForEachItemCell(slots, boxOf, [&](int c, int s) { items_[fill_[c]++] = {boxOf(s), s}; });
    }

    // Calls f(slot) for each slot binned in a cell the box touches; a slot may come more than once.
    template <class F>
    void Query(const Bounds2D& b, F&& f) const {
        int x0, y0, x1, y1;
        if (!Range(b, x0, y0, x1, y1)) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int c = y * nx_ + x;
                for (int i = start_[c]; i < start_[c + 1]; ++i) f(items_[i].slot);
            }
    }
    // Calls f(slot) once for each slot whose binned box touches the box: in the one cell, of those both boxes
    // cover, that holds the low corner of their common part.
    template <class F>
    void QueryOnce(const Bounds2D& b, F&& f) const {
        int x0, y0, x1, y1;
        if (!Range(b, x0, y0, x1, y1)) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int c = y * nx_ + x;
                for (int i = start_[c]; i < start_[c + 1]; ++i) {
                    const Item& it = items_[i];
                    if (!it.box.Touches(b)) continue;
                    if (x != (it.box.min.x <= b.min.x ? x0 : CellOf((it.box.min.x - origin_.x) * inv_, nx_)) ||
                        y != (it.box.min.y <= b.min.y ? y0 : CellOf((it.box.min.y - origin_.y) * inv_, ny_)))
                        continue;
                    f(it.slot);
                }
            }
    }
    bool empty() const { return nx_ == 0; }

private:
    bool Range(const Bounds2D& b, int& x0, int& y0, int& x1, int& y1) const {
        if (nx_ == 0) return false;
        const float maxX = origin_.x + nx_ * cell_, maxY = origin_.y + ny_ * cell_;
        if (b.max.x < origin_.x || b.max.y < origin_.y || b.min.x > maxX || b.min.y > maxY) return false;
        x0 = CellOf((b.min.x - origin_.x) * inv_, nx_);
        x1 = CellOf((b.max.x - origin_.x) * inv_, nx_);
        y0 = CellOf((b.min.y - origin_.y) * inv_, ny_);
        y1 = CellOf((b.max.y - origin_.y) * inv_, ny_);
        return true;
    }
    // Written so that NaN and infinities land on an edge cell instead of in an undefined conversion.
    static int CellOf(float v, int n) {
        const float top = float(n - 1);
        v = v >= 0.f ? v : 0.f;
        return static_cast<int>(v < top ? v : top);
    }
    template <class BoxOf, class F>
    void ForEachItemCell(const std::vector<int>& slots, BoxOf& boxOf, F&& f) const {
        for (int s : slots) {
            int x0, y0, x1, y1;
            if (!Range(boxOf(s), x0, y0, x1, y1)) continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) f(y * nx_ + x, s);
        }
    }

    Vector2 origin_{};
    float cell_ = 1, inv_ = 1;
    int nx_ = 0, ny_ = 0;
    struct Item {
        Bounds2D box;
        int slot;
    };
    std::vector<int> start_;
    std::vector<Item> items_;
    std::vector<int> fill_;
};

enum class Call { Enter, Stay, Exit };
constexpr std::string_view CallName(Call c) {
    return c == Call::Enter ? "OnTriggerEnter2D" : c == Call::Stay ? "OnTriggerStay2D" : "OnTriggerExit2D";
}

}  // namespace

struct PhysicsWorld::Impl {
    enum class Kind : std::uint8_t { Box, Circle, Other };
    // What the contact search reads of each candidate comes first, in one cache line.
    struct alignas(64) Proxy {
        Shape2D shape;
        Bounds2D box{};
        Collider2D* col = nullptr;  // null while the slot is free
        int body = -1;  // slot of the attached registered body
        std::uint32_t gridGen = 0;  // binned in the static grid of this generation
        bool moving = false;
        bool trigger = false;
        Kind kind = Kind::Other;
        // Cold.
        std::uint32_t stamp = 0;
        std::uint32_t serial = 0;
        std::uint64_t id = 0;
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
        const Transform* transform = nullptr;
        Bounds2D fat{};
        int listPos = -1;
        int loosePos = -1;  // in `loose` while a static one is outside the grid
        int contacts = 0;
        // The chain of parents the shape was last made under (a new chain may bring a new body).
        const Transform* parent = nullptr;
        std::uint64_t chainKey = 0;
        bool dirty = false;  // in `dirtyStatics`
        int keptFirst = 0, keptCount = 0;  // its place in `keptItems` (see IndexContacts)
    };
    struct Body {
        Rigidbody2D* rb = nullptr;
        RigidbodyType2D type = RigidbodyType2D::Dynamic;
    };
    struct Contact {
        std::uint64_t idLo = 0, idHi = 0;  // the order of contacts: see Key
        int slotLo = -1, slotHi = -1;
        std::uint32_t serLo = 0, serHi = 0;
        std::uint8_t entered = 0;  // bit 0: the low side got its enter, bit 1: the high side
        bool fresh = false;        // began this step
        bool dead = false;
        int keeper = -1;           // the slot whose list of contacts holds it (see FindContacts)
        std::uint32_t seen = 0;    // the search that last found it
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
    std::vector<int> dirtyStatics;  // static colliders marked changed since the last sync
    std::vector<Component*> changed;  // the journal's take
    std::vector<int> loose;  // static ones not (or no longer rightly) binned in the static grid
    std::uint32_t gridGen = 0;
    std::vector<Body> bodies;
    std::vector<int> freeBodies;
    Grid staticGrid;
    std::vector<Contact> contacts;  // sorted by (idLo, idHi)
    std::vector<Contact> endedBuffer;  // kept to spare allocations at each step
    bool stepping = false;
    std::uint64_t leaves = 0;  // colliders unregistered so far (and resets)
    std::uint64_t leavesAtFind = 0;  // `leaves` when this step's contacts were found
    Physics2D::StepStats stats;

    // Forgets everything; colliders and bodies of the old epoch count as unregistered.
    void Clear() {
        ++epoch;
        ++leaves;
        proxies.clear();
        freeProxies.clear();
        statics.clear();
        dirtyStatics.clear();
        keepers.clear();
        ChangeStamps::Reset();
        movings.clear();
        loose.clear();
        bodies.clear();
        freeBodies.clear();
        staticGrid = Grid{};
        contacts.clear();
        stats = {};
    }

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
    void AddToList(int slot) {
        Proxy& p = proxies[slot];
        auto& list = ListOf(p);
        p.listPos = int(list.size());
        list.push_back(slot);
        if (!p.moving) {
            WatchChain(p);
            MakeLoose(slot);
            MarkDirty(slot);  // what it was read at may be older than the watch (it moved until now)
        }
    }
    void RemoveFromList(int slot) {
        Proxy& p = proxies[slot];
        auto& list = ListOf(p);
        const int last = list.back();
        list[p.listPos] = last;
        proxies[last].listPos = p.listPos;
        list.pop_back();
        p.listPos = -1;
        p.gridGen = 0;
        if (p.loosePos >= 0) {
            const int lastLoose = loose.back();
            loose[p.loosePos] = lastLoose;
            proxies[lastLoose].loosePos = p.loosePos;
            loose.pop_back();
            p.loosePos = -1;
        }
    }
    // A static collider that left its padded box (or is new) is tested one by one until the next rebuild.
    void MakeLoose(int slot) {
        Proxy& p = proxies[slot];
        p.gridGen = 0;
        if (p.loosePos >= 0) return;
        p.loosePos = int(loose.size());
        loose.push_back(slot);
    }
    bool InGrid(int slot) const {
        const Proxy& p = proxies[slot];
        return p.col && !p.moving && p.gridGen == gridGen;
    }
    // Every static collider near the box, once each for the current stamp. Queries outside the step read the
    // loose ones as they stand now.
    template <class F>
    void QueryStatics(const Bounds2D& b, std::uint32_t st, F&& f, bool currentLoose = false) {
        staticGrid.Query(b, [&](int s) {
            Proxy& q = proxies[s];
            if (q.stamp == st || !InGrid(s)) return;
            q.stamp = st;
            f(s, q);
        });
        for (int s : loose) {
            Proxy& q = proxies[s];
            if (q.stamp == st || !(currentLoose ? q.col->bounds() : q.box).Touches(b)) continue;
            q.stamp = st;
            f(s, q);
        }
    }

    int FindBody(const Transform& t) const {
        for (const Transform* x = &t; x; x = x->parent())
            for (const auto& c : x->gameObject().components())
                if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->IsAlive() && IsBody(*rb))
                    return rb->slot_;
        return -1;
    }
    bool IsBody(const Rigidbody2D& rb) const {
        return rb.epoch_ == epoch && rb.slot_ >= 0 && rb.slot_ < int(bodies.size()) && bodies[rb.slot_].rb == &rb;
    }
    void Reclassify(int slot) {
        Proxy& p = proxies[slot];
        p.body = FindBody(p.col->transform());
        const bool moving = p.body >= 0 && bodies[p.body].type != RigidbodyType2D::Static;
        if (moving == p.moving) return;
        RemoveFromList(slot);
        p.moving = moving;
        AddToList(slot);
    }
    void ReclassifySubtree(const Transform& root) {
        std::vector<const Transform*> stack{&root};
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            for (const auto& c : t->gameObject().components())
                if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && IsCollider(*col)) Reclassify(col->slot_);
            for (const Transform* child : t->children()) stack.push_back(child);
        }
    }
    bool IsCollider(const Collider2D& c) const {
        return c.epoch_ == epoch && c.slot_ >= 0 && c.slot_ < int(proxies.size()) && proxies[c.slot_].col == &c;
    }

    // --- changes ---

    // A static collider is re-read when the change journal shows that it, its transform or one of the transform's
    // parents was written: those are watched from the time it joins the static ones (the chain again at every
    // re-read, since the parents may be new).
    void WatchChain(const Proxy& p) {
        ChangeStamps::Watch(*p.col);
        for (Transform* t = &p.col->transform(); t; t = t->parent()) ChangeStamps::Watch(*t);
    }
    void MarkDirty(int slot) {
        Proxy& p = proxies[slot];
        if (p.dirty || p.moving) return;
        p.dirty = true;
        dirtyStatics.push_back(slot);
    }
    // The static colliders on the object of `t` and below it.
    void MarkSubtreeDirty(const Transform& root) {
        std::vector<const Transform*>& stack = walkStack;
        stack.assign(1, &root);
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            for (const auto& c : t->gameObject().components())
                if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && IsCollider(*col)) MarkDirty(col->slot_);
            for (const Transform* child : t->children()) stack.push_back(child);
        }
    }
    std::vector<const Transform*> walkStack;
    void TakeJournal() {
        ChangeStamps::TakeChanged(changed);
        for (Component* c : changed) {
            if (auto* col = dynamic_cast<Collider2D*>(c)) {
                if (IsCollider(*col)) MarkDirty(col->slot_);
            } else if (auto* t = dynamic_cast<Transform*>(c); t && t->IsAlive()) {
                MarkSubtreeDirty(*t);
            }
        }
    }

    // Remakes the proxy's shape from its transform and settings; true when its chain of parents changed since
    // the last time (so its body may have changed too).
    bool Refresh(Proxy& p) {
        const Transform& t = *p.transform;
        std::uint64_t key;
        const Pose2D pose = PoseWithChain(t, key);
        const bool chainChanged = t.parent() != p.parent || key != p.chainKey;
        p.parent = t.parent();
        p.chainKey = key;
        p.trigger = p.col->isTrigger;
        p.shape = p.col->ShapeAt(pose);
        p.box = p.shape.bounds();
        return chainChanged;
    }

    // The static colliders marked changed are re-read; a binned one whose box left its padded box is made loose.
    void SyncStatics() {
        std::vector<int> moved;
        for (std::size_t k = 0; k < dirtyStatics.size(); ++k) {
            const int slot = dirtyStatics[k];
            Proxy& p = proxies[slot];
            if (!p.dirty) continue;  // (a slot freed and taken again since it was marked)
            p.dirty = false;
            if (!p.col || p.moving) continue;
            if (Refresh(p)) moved.push_back(slot);
            WatchChain(p);
            if (p.gridGen == gridGen && !p.fat.Encloses(p.box)) MakeLoose(slot);
        }
        dirtyStatics.clear();
        for (int slot : moved) Reclassify(slot);
    }
    void SyncMovings() {
        std::vector<int> moved;
        for (int slot : movings)
            if (Refresh(proxies[slot])) moved.push_back(slot);
        for (int slot : moved) Reclassify(slot);  // a static one is re-read and binned by the static pass
    }
    // Re-bins the static colliders once enough of them moved, came or went; otherwise the few loose ones are
    // tested one by one. A collider whose box is not finite stays loose.
    bool GridStale() const { return loose.size() > 8 + statics.size() / 16; }
    void RebuildStaticsIfDirty() {
        if (!GridStale()) return;
        ++gridGen;
        for (int slot : statics) {
            Proxy& p = proxies[slot];
            p.fat = Fatten(p.box);
            p.gridGen = gridGen;
            p.loosePos = -1;
        }
        loose.clear();
        staticGrid.Build(statics, [&](int s) { return proxies[s].fat; });
        for (int slot : statics)
            if (!proxies[slot].fat.Encloses(proxies[slot].box)) MakeLoose(slot);
        stats.staticGridRebuilt = true;
    }
    void Sync() {
        SyncMovings();
        TakeJournal();
        SyncStatics();
        RebuildStaticsIfDirty();
    }
    // Before a query: a grid due for a rebuild is rebuilt from the transforms as they stand now.
    void PrepareQuery() {
        if (!GridStale()) return;
        TakeJournal();
        SyncStatics();
        RebuildStaticsIfDirty();
    }

    // --- contacts ---

    void ApplyBodies(float dt) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            Body& b = bodies[i];
            if (!b.rb) continue;
            Rigidbody2D& rb = *b.rb;
            if (rb.bodyType != b.type) {
                b.type = rb.bodyType;
                ReclassifySubtree(rb.transform());
            }
            if (b.type == RigidbodyType2D::Static) {
                rb.pendingMove_.reset();
                continue;
            }
            Transform& t = rb.transform();
            if (rb.pendingMove_) {
                const Vector2 to = *rb.pendingMove_;
                rb.pendingMove_.reset();
                t.SetPosition({to.x, to.y, t.position().z});
            } else if (rb.velocity.x != 0 || rb.velocity.y != 0) {
                const Vector3 p = t.position();
                t.SetPosition({p.x + rb.velocity.x * dt, p.y + rb.velocity.y * dt, p.z});
            }
        }
    }

    bool MayTouch(const Proxy& a, const Proxy& b) const {
        if (!a.trigger && !b.trigger) return false;
        if (a.body >= 0 && a.body == b.body) return false;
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
    struct LooseBox {
        Bounds2D box;
        int slot;
    };
    std::vector<LooseBox> looseBoxes;

    // The moving colliders' boxes binned by their centres in a grid of buckets at least as wide as every box in
    // it, so that two boxes that touch sit in the same or in neighbouring buckets; a box wider than that (rare)
    // is tested against all. Remade at every step, counting-sorted into flat arrays.
    struct MovingBox {
        Bounds2D box;
        int slot;
    };
    std::vector<MovingBox> movingBoxes;  // those of finite extent (a box that is not finite touches nothing)
    std::vector<int> bucketStart, bucketItems, bucketOf, fillBuckets, oversize;

    template <class Add>
    void PairMovings(Add&& add) {
        movingBoxes.clear();
        oversize.clear();
        double extentSum = 0;
        for (const int s : movings) {
            const Bounds2D& b = proxies[s].box;
            if (!Finite(b)) continue;
            movingBoxes.push_back({b, s});
            extentSum += std::max(b.max.x - b.min.x, b.max.y - b.min.y);
        }
        const int n = int(movingBoxes.size());
        if (n < 2) return;
        auto pair = [&](const MovingBox& a, const MovingBox& b) __attribute__((always_inline)) {
            if (!a.box.Touches(b.box)) return;
            ++stats.candidatePairs;
            const Proxy& pa = proxies[a.slot];
            const Proxy& pb = proxies[b.slot];
            if (MayTouch(pa, pb)) add(pa, pb, a.slot, b.slot);
        };
        // Buckets twice the mean box; the boxes wider than a bucket go to `oversize`.
        float cell = std::max(1e-4f, float(2 * extentSum / n));
        Vector2 lo{}, hi{};
        bool any = false;
        bucketOf.assign(std::size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const Bounds2D& b = movingBoxes[std::size_t(i)].box;
            if (std::max(b.max.x - b.min.x, b.max.y - b.min.y) > cell * 0.99f) {
                oversize.push_back(i);
                continue;
            }
            const Vector2 c = b.min * 0.5f + b.max * 0.5f;
            lo = any ? Vector2{std::min(lo.x, c.x), std::min(lo.y, c.y)} : c;
            hi = any ? Vector2{std::max(hi.x, c.x), std::max(hi.y, c.y)} : c;
            any = true;
        }
        int nx = 0, ny = 0;
        if (any) {
            const double w = double(hi.x) - lo.x, h = double(hi.y) - lo.y;
            const double maxBuckets = 4.0 * n + 64;
            double c = cell;
            while ((w / c + 1) * (h / c + 1) > maxBuckets) c *= 1.5;  // a wide spread of few colliders
            cell = float(c);
            nx = int(w / c) + 1;
            ny = int(h / c) + 1;
            const float inv = float(1.0 / c);
            bucketStart.assign(std::size_t(nx) * std::size_t(ny) + 1, 0);
            for (int i = 0; i < n; ++i) {
                const Bounds2D& b = movingBoxes[std::size_t(i)].box;
                if (std::max(b.max.x - b.min.x, b.max.y - b.min.y) > cell * 0.99f) {
                    if (std::find(oversize.begin(), oversize.end(), i) == oversize.end()) oversize.push_back(i);
                    continue;
                }
                const Vector2 ctr = b.min * 0.5f + b.max * 0.5f;
                const int bx = std::min(nx - 1, int((ctr.x - lo.x) * inv)), by = std::min(ny - 1, int((ctr.y - lo.y) * inv));
                bucketOf[std::size_t(i)] = by * nx + bx;
                ++bucketStart[std::size_t(bucketOf[std::size_t(i)]) + 1];
            }
            for (std::size_t k = 1; k < bucketStart.size(); ++k) bucketStart[k] += bucketStart[k - 1];
            bucketItems.resize(std::size_t(bucketStart.back()));
            fillBuckets.assign(bucketStart.begin(), bucketStart.end() - 1);
            for (int i = 0; i < n; ++i)
                if (bucketOf[std::size_t(i)] >= 0) bucketItems[std::size_t(fillBuckets[std::size_t(bucketOf[std::size_t(i)])]++)] = i;
            // Each pair once: a bucket with itself, then with its right, upper-left, upper and upper-right ones.
            for (int by = 0; by < ny; ++by)
                for (int bx = 0; bx < nx; ++bx) {
                    const int b = by * nx + bx;
                    const int b0 = bucketStart[std::size_t(b)], b1 = bucketStart[std::size_t(b) + 1];
                    for (int k = b0; k < b1; ++k) {
                        const MovingBox& a = movingBoxes[std::size_t(bucketItems[std::size_t(k)])];
                        for (int l = k + 1; l < b1; ++l) pair(a, movingBoxes[std::size_t(bucketItems[std::size_t(l)])]);
                        auto with = [&](int ox, int oy) __attribute__((always_inline)) {
                            const int x = bx + ox, y = by + oy;
                            if (x < 0 || x >= nx || y >= ny) return;
                            const int o = y * nx + x;
                            for (int l = bucketStart[std::size_t(o)]; l < bucketStart[std::size_t(o) + 1]; ++l)
                                pair(a, movingBoxes[std::size_t(bucketItems[std::size_t(l)])]);
                        };
                        with(1, 0);
                        with(-1, 1);
                        with(0, 1);
                        with(1, 1);
                    }
                }
        }
        // The wide ones against every other, each pair once.
        for (std::size_t k = 0; k < oversize.size(); ++k) {
            const int i = oversize[k];
            for (int j = 0; j < n; ++j)
                if (j != i && (bucketOf[std::size_t(j)] >= 0 ||
                               std::find(oversize.begin(), oversize.begin() + std::ptrdiff_t(k), j) == oversize.begin() + std::ptrdiff_t(k)))
                    pair(movingBoxes[std::size_t(i)], movingBoxes[std::size_t(j)]);
        }
    }

    // This step's contacts: those that go on keep their place in `contacts` (marked with this step's number),
    // those that begin are gathered in `begun`. Every contact is kept by the moving collider that found it
    // (`keeper`, the lower slot of two moving ones), which is where the next step looks for it first.
    std::uint32_t findCount = 0;
    std::vector<Contact> begun;
    std::vector<int> keepers, keptItems;  // the slots that keep contacts; their contacts by index, slot by slot

    // Indexes `contacts` by keeper (after the dead ones are gone, before the search).
    void IndexContacts() {
        for (int k : keepers) proxies[std::size_t(k)].keptCount = 0;
        keepers.clear();
        for (const Contact& c : contacts)
            if (proxies[std::size_t(c.keeper)].keptCount++ == 0) keepers.push_back(c.keeper);
        int at = 0;
        for (int k : keepers) {
            Proxy& p = proxies[std::size_t(k)];
            p.keptFirst = at;
            at += p.keptCount;
            p.keptCount = 0;
        }
        keptItems.resize(contacts.size());
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            Proxy& p = proxies[std::size_t(contacts[i].keeper)];
            keptItems[std::size_t(p.keptFirst + p.keptCount++)] = int(i);
        }
    }
    // The last step's contact between the two slots (kept by either), or -1.
    int KnownContact(int keeper, int other, std::uint32_t serKeeper, std::uint32_t serOther) const {
        auto look = [&](int k, int o, std::uint32_t sk, std::uint32_t so) {
            const Proxy& p = proxies[std::size_t(k)];
            for (int i = p.keptFirst; i < p.keptFirst + p.keptCount; ++i) {
                const Contact& c = contacts[std::size_t(keptItems[std::size_t(i)])];
                if ((c.slotLo == o && c.serLo == so && c.slotHi == k && c.serHi == sk) ||
                    (c.slotHi == o && c.serHi == so && c.slotLo == k && c.serLo == sk))
                    return keptItems[std::size_t(i)];
            }
            return -1;
        };
        const int found = look(keeper, other, serKeeper, serOther);
        return found >= 0 ? found : look(other, keeper, serOther, serKeeper);
    }

    void FindContacts() {
        begun.clear();
        if (++findCount == 0) {
            for (Contact& c : contacts) c.seen = 0;
            findCount = 1;
        }
        IndexContacts();
        looseBoxes.clear();
        for (int s : loose) looseBoxes.push_back({proxies[s].box, s});
        auto add = [&](const Proxy& a, const Proxy& b, int sa, int sb) __attribute__((always_inline)) {
            const int keeper = a.moving && (!b.moving || sa < sb) ? sa : sb;
            const int other = keeper == sa ? sb : sa;
            const int known = KnownContact(keeper, other, proxies[keeper].serial, proxies[other].serial);
            if (known >= 0) {
                contacts[std::size_t(known)].seen = findCount;
                return;
            }
            Contact c;
            const bool aLow = a.id < b.id;
            c.idLo = aLow ? a.id : b.id;
            c.idHi = aLow ? b.id : a.id;
            c.slotLo = aLow ? sa : sb;
            c.slotHi = aLow ? sb : sa;
            c.serLo = proxies[c.slotLo].serial;
            c.serHi = proxies[c.slotHi].serial;
            c.keeper = keeper;
            c.fresh = true;
            c.seen = findCount;
            begun.push_back(c);
        };
        for (int ms : movings) {
            Proxy& m = proxies[ms];
            if (!Finite(m.box)) continue;
            // The static colliders binned in the cells the box covers, each once, then the loose ones from their
            // side-by-side copies (the two never share a collider, and `loose` holds each once).
            auto candidate = [&](int s, Proxy& q) __attribute__((always_inline)) {
                ++stats.candidatePairs;
                if (MayTouch(m, q)) add(m, q, ms, s);
            };
            const Bounds2D box = m.box;  // (a copy the compiler need not read again after each append)
            staticGrid.QueryOnce(box, [&](int s) __attribute__((always_inline)) {
                if (InGrid(s)) candidate(s, proxies[s]);
            });
            for (const LooseBox& l : looseBoxes)
                if (l.box.Touches(box)) candidate(l.slot, proxies[l.slot]);
        }
        PairMovings(add);
    }

    // Merges this step's contacts into `contacts`: those not seen again end (into `ended`, in order), those that
    // begun join in key order (they are few: only they are sorted).
    void MergeContacts(std::vector<Contact>& ended) {
        ended.clear();
        std::sort(begun.begin(), begun.end(), [](const Contact& a, const Contact& b) { return Key(a) < Key(b); });
        std::vector<Contact>& merged = mergeBuffer;
        merged.clear();
        merged.reserve(contacts.size() + begun.size());
        std::size_t b = 0;
        for (Contact& c : contacts) {
            if (c.seen != findCount) {
                CountContact(c, -1);
                ended.push_back(c);
                continue;
            }
            const ContactKey k = Key(c);
            for (; b < begun.size() && Key(begun[b]) < k; ++b) {
                CountContact(begun[b], +1);
                merged.push_back(begun[b]);
            }
            c.fresh = false;
            merged.push_back(c);
        }
        for (; b < begun.size(); ++b) {
            CountContact(begun[b], +1);
            merged.push_back(begun[b]);
        }
        contacts.swap(merged);
    }
    std::vector<Contact> mergeBuffer;

    void CountContact(const Contact& c, int delta) {
        if (Current(c.slotLo, c.serLo)) proxies[c.slotLo].contacts += delta;
        if (Current(c.slotHi, c.serHi)) proxies[c.slotHi].contacts += delta;
    }

    // Sends one call to every awoken component of `go` while it stays active and both colliders live; `stillValid` tells whether the contact still stands. Anything that could break those
    // conditions unregisters a collider, so they are read again only after a call that did so. A call that
    // adds or removes components of the object sends the walk back over the list, past those already called.
    static void RecordCalls(Proxy& p) {
        const auto& comps = p.go->components();
        unsigned calls = 0;
        p.callerCount = 0;
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const unsigned bits = World::CallbacksOf(*comps[i]) & kTriggerCalls;
            if (!bits) continue;
            calls |= bits;
            if (p.callerCount == Proxy::kNoCallers) continue;
            if (p.callerCount == p.callers.size() || i > 0xFF) p.callerCount = Proxy::kNoCallers;
            else p.callers[p.callerCount++] = static_cast<std::uint8_t>(i);
        }
        p.calls = static_cast<unsigned char>(calls);
        p.callsAt = World::AttachCount();
        p.callsSize = comps.size();
    }
    unsigned CallsOf(Proxy& p) const {
        if (p.callsAt != World::AttachCount()) RecordCalls(p);
        return p.calls;
    }
    static constexpr unsigned kTriggerCalls = World::kTriggerEnter | World::kTriggerStay | World::kTriggerExit;
    static unsigned WantedBit(Call call) {
        return call == Call::Enter ? World::kTriggerEnter : call == Call::Stay ? World::kTriggerStay : World::kTriggerExit;
    }
    // Most sides of a contact have nothing to call (a board cell's components keep the empty entry points): that
    // is found with a glance at the callback masks before any of the bookkeeping below.
    template <class StillValid>
    void Deliver(GameObject& go, Collider2D& other, Call call, StillValid&& stillValid, bool knownValid) {
        const unsigned wanted = WantedBit(call);
        for (const auto& c : go.components())
            if (World::CallbacksOf(*c) & wanted) {
                DeliverTo(go, other, call, stillValid, knownValid);
                return;
            }
    }
    static void Invoke(Component& c, Collider2D& other, Call call) {
        Guarded(c, CallName(call), [&] {
            switch (call) {
                case Call::Enter: c.OnTriggerEnter2D(other); break;
                case Call::Stay: c.OnTriggerStay2D(other); break;
                case Call::Exit: c.OnTriggerExit2D(other); break;
            }
        });
    }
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

    template <class StillValid>
    [[gnu::noinline]] void DeliverTo(GameObject& go, Collider2D& other, Call call, StillValid& stillValid,
                                     bool knownValid, Proxy* self = nullptr, const Resume* resume = nullptr) {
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
        if (callerCount != Proxy::kNoCallers && self->callsAt == World::AttachCount() &&
            self->callsSize == comps.size()) {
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
            if (calledCount < called.size()) called[calledCount] = c;
            else calledMore.push_back(c);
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

    // Calls for contacts[i] while it lasts; an enter marks the sides it reached.
    __attribute__((always_inline)) void DeliverPair(std::size_t i, Call call, unsigned ep) {
        auto valid = [&, i, ep] { return epoch == ep && i < contacts.size() && !contacts[i].dead; };
        const std::uint64_t leavesBefore = leaves;
        for (int side = 0; side < 2; ++side) {
            if (!valid()) return;
            Contact& c = contacts[i];
            // Only a collider's leaving (which counts in `leaves`) makes a slot stop being current, and every
            // contact was current when the step found it.
            if ((side == 0 ? leaves != leavesAtFind : leaves != leavesBefore) &&
                (!Current(c.slotLo, c.serLo) || !Current(c.slotHi, c.serHi))) {
                c.dead = true;
                return;
            }
            Proxy& selfProxy = proxies[side == 0 ? c.slotLo : c.slotHi];
            GameObject* self = selfProxy.go;
            Collider2D* other = proxies[side == 0 ? c.slotHi : c.slotLo].col;
            if (call == Call::Enter) contacts[i].entered |= std::uint8_t(1u << side);
            // Registered colliders: enabled in active objects. A side none of whose components has the entry
            // point (a board cell's, mostly) is passed over without reading its object.
            if ((CallsOf(selfProxy) & WantedBit(call)) && !DeliverDirect(selfProxy, *self, *other, call, valid))
                DeliverTo(*self, *other, call, valid, true, &selfProxy);
        }
    }

    void Step(float dt) {
        if (stepping) return;
        stats = {};
        std::erase_if(contacts, [](const Contact& c) { return c.dead; });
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
        for (std::size_t i = 0; i < n && epoch == ep && i < contacts.size(); ++i)
            if (contacts[i].fresh) DeliverPair(i, Call::Enter, ep);
        for (std::size_t i = 0; i < n && epoch == ep && i < contacts.size(); ++i) {
            if (!contacts[i].fresh && contacts[i].entered == 3) DeliverPair(i, Call::Stay, ep);
        }
        for (const Contact& c : ended) {
            if (epoch != ep) break;
            if (!Current(c.slotLo, c.serLo) || !Current(c.slotHi, c.serHi)) continue;
            SendExit(c, proxies[c.slotLo].col, proxies[c.slotHi].col);
        }
        stepping = false;
        if (epoch != ep) return;
        std::erase_if(contacts, [&](const Contact& c) {
            if (c.dead) return true;  // already uncounted
            if (c.entered != 0) return false;
            CountContact(c, -1);
            return true;
        });
    }

    void SendExit(const Contact& c, Collider2D* lo, Collider2D* hi) {
        const LifeToken loLife = lo->life(), hiLife = hi->life();
        auto valid = [&] { return loLife->alive && hiLife->alive; };
        if (c.entered & 1) Deliver(lo->gameObject(), *hi, Call::Exit, valid, false);
        if (c.entered & 2) Deliver(hi->gameObject(), *lo, Call::Exit, valid, false);
    }

    // Ends every contact of the leaving collider at once, while both colliders are still in memory.
    void EndContactsOf(int slot, std::uint32_t serial, Collider2D& leaving) {
        std::vector<std::pair<Contact, Collider2D*>> ending;
        for (Contact& c : contacts) {
            if (c.dead) continue;
            const bool isLo = c.slotLo == slot && c.serLo == serial;
            const bool isHi = c.slotHi == slot && c.serHi == serial;
            if (!isLo && !isHi) continue;
            c.dead = true;
            const int otherSlot = isLo ? c.slotHi : c.slotLo;
            const std::uint32_t otherSerial = isLo ? c.serHi : c.serLo;
            if (Current(otherSlot, otherSerial)) {
                --proxies[otherSlot].contacts;
                ending.emplace_back(c, proxies[otherSlot].col);
            }
        }
        if (!stepping) std::erase_if(contacts, [](const Contact& c) { return c.dead; });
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
};

PhysicsWorld::PhysicsWorld() : EngineSystem(200), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld world;
    return world;
}

namespace {
// Joins the frame loop at start-up rather than at the first collider.
[[maybe_unused]] PhysicsWorld& physicsWorldInstance = PhysicsWorld::Instance();
}  // namespace

void PhysicsWorld::Reset() { impl_->Clear(); }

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
    Impl::Proxy& p = w.proxies[slot];
    p = Impl::Proxy{};
    p.col = &c;
    p.go = &c.gameObject();
    p.transform = &c.transform();
    p.kind = dynamic_cast<BoxCollider2D*>(&c)      ? Impl::Kind::Box
             : dynamic_cast<CircleCollider2D*>(&c) ? Impl::Kind::Circle
                                                   : Impl::Kind::Other;
    p.id = c.GetInstanceID();
    p.serial = w.nextSerial++;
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
    const bool hadContacts = p.contacts > 0;
    ++w.leaves;
    w.RemoveFromList(slot);
    p.col = nullptr;
    p.go = nullptr;
    p.contacts = 0;
    w.freeProxies.push_back(slot);
    c.slot_ = -1;
    if (hadContacts) w.EndContactsOf(slot, serial, c);
}

bool PhysicsWorld::IsRegistered(const Collider2D& c) const { return impl_->IsCollider(c); }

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
    w.bodies[slot] = {&b, b.bodyType};
    b.slot_ = slot;
    b.epoch_ = w.epoch;
    w.ReclassifySubtree(b.transform());
}

void PhysicsWorld::Unregister(Rigidbody2D& b) {
    Impl& w = *impl_;
    if (!w.IsBody(b)) return;
    w.bodies[b.slot_] = {};
    w.freeBodies.push_back(b.slot_);
    b.slot_ = -1;
    b.pendingMove_.reset();
    w.ReclassifySubtree(b.transform());
}

Ref<Collider2D> PhysicsWorld::OverlapPoint(const Vector2& point, int mask) {
    Impl& w = *impl_;
    w.PrepareQuery();
    Collider2D* best = nullptr;
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        if (best && best->GetInstanceID() < q.id) return;
        if (q.col->OverlapPoint(point)) best = q.col;
    };
    w.QueryStatics({point, point}, w.NextStamp(), [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    return best ? Ref<Collider2D>(best) : Ref<Collider2D>();
}

std::vector<Ref<Collider2D>> PhysicsWorld::OverlapCircleAll(const Vector2& p, float r, int mask) {
    Impl& w = *impl_;
    w.PrepareQuery();
    std::vector<Collider2D*> hits;
    r = std::max(0.f, r);
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        if (q.col->worldShape().OverlapsCircle(p, r)) hits.push_back(q.col);
    };
    w.QueryStatics({{p.x - r, p.y - r}, {p.x + r, p.y + r}}, w.NextStamp(),
                   [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    std::sort(hits.begin(), hits.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    std::vector<Ref<Collider2D>> out;
    out.reserve(hits.size());
    for (Collider2D* c : hits) out.emplace_back(c);
    return out;
}

RaycastHit2D PhysicsWorld::Raycast(const Vector2& origin, const Vector2& direction, float distance, int mask) {
    Impl& w = *impl_;
    RaycastHit2D hit;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return hit;
    const Vector2 dir = direction.normalized();
    distance = std::isnan(distance) ? 0.f : std::max(0.f, distance);
    if (dir == Vector2{} || distance == 0) {
        hit.collider = OverlapPoint(origin, mask);
        if (hit.collider) hit.point = origin;
        return hit;
    }
    w.PrepareQuery();
    const float reach = std::min(distance, 1e7f);
    const Vector2 end = origin + dir * reach;
    Collider2D* best = nullptr;
    float bestT = 0;
    Vector2 bestN{};
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        float t;
        Vector2 n;
        if (!q.col->worldShape().Raycast(origin, dir, reach, t, n)) return;
        if (best && (t > bestT || (t == bestT && q.id > best->GetInstanceID()))) return;
        best = q.col;
        bestT = t;
        bestN = n;
    };
    const Bounds2D span{{std::min(origin.x, end.x), std::min(origin.y, end.y)},
                        {std::max(origin.x, end.x), std::max(origin.y, end.y)}};
    w.QueryStatics(span, w.NextStamp(), [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    if (!best) return hit;
    hit.collider = Ref<Collider2D>(best);
    hit.distance = bestT;
    hit.fraction = bestT / distance;
    hit.point = origin + dir * bestT;
    hit.normal = bestN;
    return hit;
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

Physics2D::StepStats PhysicsWorld::stats() const { return impl_->stats; }

}  // namespace engine
