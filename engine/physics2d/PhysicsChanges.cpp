#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Stamp.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

Pose2D physics_detail::PoseUnderChain(const Transform& t, std::uint64_t& key) {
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

// --- changes ---

// A static collider is re-read when the change journal shows that it, its transform or one of the transform's
// parents was written: those are watched from the time it joins the static ones (the chain again at every
// re-read, since the parents may be new).
void PhysicsWorld::Impl::WatchChain(const Proxy& p) {
    ChangeStamps::Watch(*p.col);
    for (Transform* t = &p.col->transform(); t; t = t->parent()) ChangeStamps::Watch(*t);
}

void PhysicsWorld::Impl::MarkDirty(int slot) {
    Proxy& p = proxies[slot];
    if (p.dirty || p.moving) return;
    p.dirty = true;
    dirtyStatics.push_back(slot);
}

// The static colliders on the object of `t` and below it.
void PhysicsWorld::Impl::MarkSubtreeDirty(const Transform& root) {
    std::vector<const Transform*>& stack = walkStack;
    stack.assign(1, &root);
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        // (An object with one collider needs no look at its components; one with more, in their order.)
        if (const int only = objectSlots.Find(&t->gameObject()); only >= 0)
            MarkDirty(only);
        else if (only == -1)
            for (const auto& c : t->gameObject().components())
                if (auto* col = FastCast<Collider2D>(c.get()); col && IsCollider(*col)) MarkDirty(col->slot_);
        for (const Transform* child : t->children()) stack.push_back(child);
    }
}

void PhysicsWorld::Impl::TakeWrites() {
    ChangeStamps::TakeChanged(changed);
    for (Component* c : changed)
        if (auto* col = FastCast<Collider2D>(c); col && IsCollider(*col)) proxies[col->slot_].settingsStale = true;
}

void PhysicsWorld::Impl::MarkWritten() {
    for (Component* c : changed) {
        if (auto* col = FastCast<Collider2D>(c)) {
            if (IsCollider(*col)) MarkDirty(col->slot_);
        } else if (auto* t = FastCast<Transform>(c); t && t->IsAlive()) {
            MarkSubtreeDirty(*t);
        }
    }
}

// Remakes the proxy's shape from its transform and settings; true when its chain of parents changed since
// the last time (so its body may have changed too).
bool PhysicsWorld::Impl::Refresh(Proxy& p) {
    const Transform& t = *p.transform;
    const Transform* parent = t.parent();
    Pose2D pose;
    bool chainChanged = false;
    if (p.shallow && parent == p.parent && (!parent || !parent->parent())) {
        // The same chain of one or two as last time: its key is the one kept.
        pose = parent ? Pose2D{}.Then(*parent).Then(t) : Pose2D{}.Then(t);
    } else {
        std::uint64_t key;
        pose = PoseWithChain(t, key);
        chainChanged = parent != p.parent || key != p.chainKey;
        p.parent = parent;
        p.chainKey = key;
        p.shallow = !parent || !parent->parent();
    }
    p.trigger = p.col->isTrigger;
    p.group = p.col->contactGroup();
    p.shape =
        p.kind == Kind::Circle ? static_cast<const CircleCollider2D*>(p.col)->ShapeAt(pose) : p.col->ShapeAt(pose);
    p.box = p.shape.bounds();
    return chainChanged;
}

// Refresh in line for the common moving collider, a circle under the same chain of one or two as last time
// (the same reads and sums; the pose of the parent, made once while the same parent follows); the others take
// Refresh.
__attribute__((always_inline)) inline bool PhysicsWorld::Impl::RefreshInline(Proxy& p, ParentPose& last) {
    const Transform& t = *p.transform;
    const Transform* parent = t.parent();
    if (p.kind != Kind::Circle || !p.shallow || parent != p.parent || (parent && parent->parent())) return Refresh(p);
    if (parent && parent != last.parent) {
        last.parent = parent;
        last.pose = Pose2D{}.Then(*parent);
    }
    const Pose2D pose = parent ? last.pose.Then(t) : Pose2D{}.Then(t);
    // The settings are read again only after a write of them (which the journal's take marks).
    if (p.settingsStale) {
        const auto& circle = *static_cast<const CircleCollider2D*>(p.col);
        p.settingsStale = false;
        p.trigger = circle.isTrigger;
        p.group = circle.contactGroup();
        p.offset = {circle.offset.x, circle.offset.y};
        p.radius = circle.radius;
    }
    p.shape = CircleCollider2D::ShapeAt(pose, p.offset, p.radius);
    p.box = p.shape.bounds();
    return false;
}

// The static colliders marked changed are re-read; a binned one whose box left its padded box is made loose.
void PhysicsWorld::Impl::SyncStatics() {
    std::vector<int> moved;
    for (std::size_t k = 0; k < dirtyStatics.size(); ++k) {
        const int slot = dirtyStatics[k];
        Proxy& p = proxies[slot];
        if (!p.dirty) continue;  // (a slot freed and taken again since it was marked)
        p.dirty = false;
        if (!p.col || p.moving) continue;
        if (Refresh(p)) moved.push_back(slot);
        WatchChain(p);
        if (p.gridGen == gridGen && !p.fat.Encloses(p.box))
            MakeLoose(slot);
        else if (p.item >= 0)
            UpdateItem(p);
        else if (p.dropped >= 0 && p.fat.Encloses(p.box))
            Readmit(slot);
    }
    dirtyStatics.clear();
    for (int slot : moved) Reclassify(slot);
}

void PhysicsWorld::Impl::SyncMovings() {
    std::vector<int> moved;
    ParentPose last;  // (no transform moves during the re-read)
    GatherAll([&](int slot, Proxy& p) __attribute__((always_inline)) {
        if (RefreshInline(p, last)) moved.push_back(slot);
    });
    movingsGathered = moved.empty();
    for (int slot : moved) Reclassify(slot);  // a static one is re-read and binned by the static pass
}

void PhysicsWorld::Impl::RebuildStaticsIfDirty() {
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
    BinStatics();
    stats.staticGridRebuilt = true;
}

namespace {

// The usual gap between neighbouring distinct values (gaps under `same` join them): a regular lattice's pitch;
// 0 when all are the same. The values are made distinct first, in a table (a lattice has few of them).
double Pitch(const std::vector<float>& v, double same, std::vector<std::uint32_t>& table,
             std::vector<float>& distinct) {
    constexpr std::uint32_t kEmpty = 0x7fc00001u;  // a NaN: no value here is one
    std::size_t size = 16;
    while (size < 2 * v.size()) size *= 2;
    table.assign(size, kEmpty);
    distinct.clear();
    const int shift = 32 - std::countr_zero(size);
    for (const float x : v) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        for (std::size_t k = (bits * 0x9e3779b1u) >> shift;; k = (k + 1) & (size - 1)) {
            if (table[k] == bits) break;
            if (table[k] == kEmpty) {
                table[k] = bits;
                distinct.push_back(x);
                break;
            }
        }
    }
    std::sort(distinct.begin(), distinct.end());
    std::vector<double> gaps;
    for (std::size_t k = 1; k < distinct.size(); ++k)
        if (const double g = double(distinct[k]) - distinct[k - 1]; g > same) gaps.push_back(g);
    if (gaps.empty()) return 0;
    const auto mid = gaps.begin() + std::ptrdiff_t(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    return *mid;
}

}  // namespace

// The grid's cells are as wide as the boxes are on the mean, or the lattice they stand on if that is wider, and
// centred on it: the boxes of a regular board lie each in one cell. A box takes the cells from the one its min is in
// to the one its max is in, but not the next one when the max lies on that cell's edge (unless it is also the first).
void PhysicsWorld::Impl::BinStatics() {
    items.clear();
    itemBoxes.clear();
    itemNext.clear();
    wideStatics.clear();
    itemNx = itemNy = 0;
    itemReach = {};
    std::vector<int>& binned = walkSlots;
    binned.clear();
    for (int slot : statics) {
        Proxy& p = proxies[slot];
        p.item = -1;
        p.dropped = -1;
        if (p.gridGen == gridGen && Finite(p.box)) binned.push_back(slot);
    }
    if (binned.empty()) return;
    auto centre = [](const Bounds2D& b) { return b.min * 0.5f + b.max * 0.5f; };
    Vector2 lo = proxies[binned[0]].box.min, hi = proxies[binned[0]].box.max, cLo = centre(proxies[binned[0]].box);
    double widthSum = 0, heightSum = 0;
    std::vector<float> xs, ys;
    xs.reserve(binned.size());
    ys.reserve(binned.size());
    for (int slot : binned) {
        const Bounds2D& b = proxies[slot].box;
        const Vector2 c = centre(b);
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y)};
        cLo = {std::min(cLo.x, c.x), std::min(cLo.y, c.y)};
        widthSum += b.max.x - b.min.x;
        heightSum += b.max.y - b.min.y;
        xs.push_back(c.x);
        ys.push_back(c.y);
    }
    const double n = double(binned.size());
    const double meanW = widthSum / n, meanH = heightSum / n;
    std::vector<std::uint32_t> table;
    std::vector<float> distinct;
    double sx = std::max({1e-4, meanW, Pitch(xs, 1e-3 * meanW, table, distinct)});
    double sy = std::max({1e-4, meanH, Pitch(ys, 1e-3 * meanH, table, distinct)});
    auto origin = [](double boxLo, double centreLo, double s) { return std::min(boxLo, centreLo - s / 2); };
    auto cellsOf = [&] {
        return ((double(hi.x) - origin(lo.x, cLo.x, sx)) / sx + 2) *
               ((double(hi.y) - origin(lo.y, cLo.y, sy)) / sy + 2);
    };
    while (cellsOf() > 4 * n + 64) {
        sx *= 1.25;
        sy *= 1.25;
    }
    // A box wider than two cells would take many entries: those few are tested one by one.
    const float wideX = float(2 * sx), wideY = float(2 * sy);
    std::erase_if(binned, [&](int slot) {
        const Bounds2D& b = proxies[slot].box;
        if (b.max.x - b.min.x <= wideX && b.max.y - b.min.y <= wideY) return false;
        wideStatics.push_back(slot);
        return true;
    });
    if (binned.empty()) return;
    // (At or below every box's min, so that no cell number is below 0.)
    const Vector2 o{std::min(lo.x, float(origin(lo.x, cLo.x, sx))), std::min(lo.y, float(origin(lo.y, cLo.y, sy)))};
    const Vector2 inv{float(1.0 / sx), float(1.0 / sy)};
    itemOrigin = o;
    itemInv = inv;
    struct Span {
        int x0, y0, x1, y1;
    };
    auto spanOf = [&](const Bounds2D& b) {
        auto axis = [](float from, float to, float o, float inv, int& a, int& c) {
            const float f0 = (from - o) * inv, f1 = (to - o) * inv;
            // (Both at least 0, where truncation is floor.)
            a = int(f0);
            const int whole = int(f1);
            c = std::max(a, (float(whole) < f1 ? whole + 1 : whole) - 1);
        };
        Span s;
        axis(b.min.x, b.max.x, o.x, inv.x, s.x0, s.x1);
        axis(b.min.y, b.max.y, o.y, inv.y, s.y0, s.y1);
        return s;
    };
    std::vector<Span> spans;
    spans.reserve(binned.size());
    int nx = 0, ny = 0;
    for (int slot : binned) {
        const Span s = spanOf(proxies[slot].box);
        nx = std::max(nx, s.x1 + 1);
        ny = std::max(ny, s.y1 + 1);
        spans.push_back(s);
    }
    itemNx = nx;
    itemNy = ny;
    itemStart.assign(std::size_t(nx) * std::size_t(ny) + 1, 0);
    std::size_t entries = 0;
    for (const Span& s : spans) {
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x) ++itemStart[std::size_t(y * nx + x) + 1];
        entries += std::size_t(s.y1 - s.y0 + 1) * std::size_t(s.x1 - s.x0 + 1);
    }
    for (std::size_t k = 1; k < itemStart.size(); ++k) itemStart[k] += itemStart[k - 1];
    items.resize(entries);
    itemBoxes.resize(entries);
    itemNext.resize(entries);
    std::vector<int>& fill = walkFill;
    fill.assign(itemStart.begin(), itemStart.end() - 1);
    for (std::size_t i = 0; i < binned.size(); ++i) {
        const int slot = binned[i];
        Proxy& p = proxies[slot];
        const Span& s = spans[i];
        int last = -1;
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x) {
                const int e = fill[std::size_t(y * nx + x)]++;
                (last < 0 ? p.item : itemNext[std::size_t(last)]) = e;
                last = e;
                items[std::size_t(e)] = {p.shape,   slot, p.body, p.serial,  p.group,  x,
                                         p.trigger, true, false,  x == s.x0, y == s.y0};
            }
        itemNext[std::size_t(last)] = -1;
        p.binnedBox = p.box;
        UpdateItem(p);
    }
}

// A binned collider re-read: its entries take the new shape, and the reach grows to cover where its box now is.
void PhysicsWorld::Impl::UpdateItem(const Proxy& p) {
    const bool flat = p.shape.halfExtents.x <= 0 || p.shape.halfExtents.y <= 0;
    for (int e = p.item; e >= 0; e = itemNext[std::size_t(e)]) {
        StaticItem& it = items[std::size_t(e)];
        it.shape = p.shape;
        it.flat = flat;
        itemBoxes[std::size_t(e)] = p.box;
        it.trigger = p.trigger;
        it.body = p.body;
        it.group = p.group;
    }
    const Bounds2D& at = p.binnedBox;
    const Vector2 beyond{std::max(at.min.x - p.box.min.x, p.box.max.x - at.max.x),
                         std::max(at.min.y - p.box.min.y, p.box.max.y - at.max.y)};
    // (With a margin for the rounding of the sums.)
    if (beyond.x > 0) itemReach.x = std::max(itemReach.x, beyond.x * 1.001f + 1e-5f);
    if (beyond.y > 0) itemReach.y = std::max(itemReach.y, beyond.y * 1.001f + 1e-5f);
}

void PhysicsWorld::Impl::Sync() {
    // (The re-read of the moving ones writes no component: the take before it holds what one after it would.)
    TakeWrites();
    SyncMovings();
    MarkWritten();
    SyncStatics();
    RebuildStaticsIfDirty();
    shapesAt = ChangeStamps::Now();
}

// Before a query: a grid due for a rebuild is rebuilt from the transforms as they stand now.
void PhysicsWorld::Impl::PrepareQuery() {
    if (!GridStale()) return;
    TakeJournal();
    SyncStatics();
    RebuildStaticsIfDirty();
}

// --- contacts ---

void PhysicsWorld::Impl::ApplyBodies(float dt) {
    auto apply = [this, dt](Body& b) {
        if (!b.rb) return;
        Rigidbody2D& rb = *b.rb;
        if (rb.bodyType != b.type) {
            b.type = rb.bodyType;
            ReclassifySubtree(*b.transform);
        }
        if (b.type == RigidbodyType2D::Static) {
            rb.pendingMove_.reset();
            return;
        }
        Transform& t = *b.transform;  // (read here, not through the body)
        if (rb.pendingMove_) {
            const Vector2 to = *rb.pendingMove_;
            rb.pendingMove_.reset();
            t.SetPosition({to.x, to.y, t.position().z});
        } else if (rb.velocity.x != 0 || rb.velocity.y != 0) {
            const Vector3 p = t.position();
            t.SetPosition({p.x + rb.velocity.x * dt, p.y + rb.velocity.y * dt, p.z});
        }
    };
    // Each body costs a line of the body and its transform's pose line, which a world of many bodies no longer
    // holds in the nearest caches from step to step: there, they are fetched a few bodies ahead, so that their
    // misses overlap. (Nothing here registers or drops a body: the list stands still.)
    constexpr std::size_t kAhead = 6;
    constexpr std::size_t kFetchFrom = 256;
    Body* const list = bodies.data();
    const std::size_t n = bodies.size();
    std::size_t i = 0;
    if (n >= kFetchFrom)
        for (; i + kAhead < n; ++i) {
            const Body& ahead = list[i + kAhead];
            if (ahead.rb) {
                __builtin_prefetch(&ahead.rb->pendingMove_);
                __builtin_prefetch(static_cast<const TransformPose*>(ahead.transform));
            }
            apply(list[i]);
        }
    for (; i < n; ++i) apply(list[i]);
}

}  // namespace engine
