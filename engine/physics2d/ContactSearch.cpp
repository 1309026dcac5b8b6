#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

// The moving colliders' copies, in the order of `movings` (those of finite extent only).
void PhysicsWorld::Impl::GatherMovings() {
    BeginGather();
    for (const int s : movings) GatherOne(s, proxies[std::size_t(s)]);
}

// Bins the copies in buckets (see movingBoxes), counting-sorted; the boxes wider than a bucket go to `oversize`.
void PhysicsWorld::Impl::BinMovings() {
    oversize.clear();
    bucketItems.clear();
    sortedBoxes.clear();
    bucketNx = bucketNy = 0;
    const int n = int(movingBoxes.size());
    if (n == 0) return;
    // Buckets twice the mean box (wider when that would make too many).
    const Vector2 lo = movingLo, hi = movingHi;
    const double w = double(hi.x) - lo.x, h = double(hi.y) - lo.y;
    const double maxBuckets = 4.0 * n + 64;
    double c = std::max(1e-4, 2 * movingExtentSum / n);
    while ((w / c + 1) * (h / c + 1) > maxBuckets) c *= 1.5;  // a wide spread of few colliders
    const float cell = float(c), inv = float(1.0 / c);
    const int nx = int(w / c) + 1, ny = int(h / c) + 1;
    bucketNx = nx;
    bucketNy = ny;
    bucketOf.resize(std::size_t(n));
    // (Two more at the end: the ranges below may reach one bucket past the last.)
    bucketStart.assign(std::size_t(nx) * std::size_t(ny) + 2, 0);
    for (int i = 0; i < n; ++i) {
        const Bounds2D& b = movingBoxes[std::size_t(i)].box;
        if (std::max(b.max.x - b.min.x, b.max.y - b.min.y) > cell * 0.99f) {
            oversize.push_back(i);
            bucketOf[std::size_t(i)] = -1;
            continue;
        }
        const Vector2 ctr = b.min * 0.5f + b.max * 0.5f;
        const int bx = std::min(nx - 1, int((ctr.x - lo.x) * inv)), by = std::min(ny - 1, int((ctr.y - lo.y) * inv));
        bucketOf[std::size_t(i)] = by * nx + bx;
        ++bucketStart[std::size_t(bucketOf[std::size_t(i)]) + 1];
    }
    for (std::size_t k = 1; k < bucketStart.size(); ++k) bucketStart[k] += bucketStart[k - 1];
    const std::size_t binned = std::size_t(bucketStart.back());
    bucketItems.resize(binned);
    sortedBoxes.resize(binned);
    fillBuckets.assign(bucketStart.begin(), bucketStart.end() - 2);
    for (int i = 0; i < n; ++i)
        if (const int b = bucketOf[std::size_t(i)]; b >= 0) {
            const int at = fillBuckets[std::size_t(b)]++;
            bucketItems[std::size_t(at)] = i;
            sortedBoxes[std::size_t(at)] = movingBoxes[std::size_t(i)].box;
        }
}

template <class Add>
void PhysicsWorld::Impl::PairMovings(Add&& add) {
    const int n = int(movingBoxes.size());
    if (n < 2) return;
    auto pair = [&](const MovingBox& a, const MovingBox& b) __attribute__((always_inline)) {
        ++stats.candidatePairs;
        // MayTouch's tests, on the copies.
        if (!a.trigger && !b.trigger) return;
        if (a.body >= 0 && a.body == b.body) return;
        if (a.group != 0 && a.group == b.group) return;
        if (Apart(a.box, b.box) || !a.shape.Overlaps(b.shape)) return;
        add(a, b);
    };
    const int nx = bucketNx, ny = bucketNy;
    const std::size_t binned = bucketItems.size();
    // Each pair once: a bucket with itself, then with its right, upper-left, upper and upper-right ones. In bucket
    // order, the rest of its own bucket and its right one are one run of entries, and so are the three above.
    auto run = [&](const MovingBox& a, const Bounds2D& box, int from, int to) __attribute__((always_inline)) {
        for (int l = from; l < to; ++l)
            if (box.Touches(sortedBoxes[std::size_t(l)]))
                pair(a, movingBoxes[std::size_t(bucketItems[std::size_t(l)])]);
    };
    int b = 0;
    for (int k = 0; k < int(binned); ++k) {
        while (bucketStart[std::size_t(b) + 1] <= k) ++b;
        const int bx = b % nx, by = b / nx;
        const MovingBox& a = movingBoxes[std::size_t(bucketItems[std::size_t(k)])];
        const Bounds2D box = sortedBoxes[std::size_t(k)];
        run(a, box, k + 1, bucketStart[std::size_t(b) + (bx + 1 < nx ? 2 : 1)]);
        if (by + 1 < ny) {
            const int up = b + nx;
            run(a, box, bucketStart[std::size_t(up - (bx > 0 ? 1 : 0))],
                bucketStart[std::size_t(up) + (bx + 1 < nx ? 2 : 1)]);
        }
    }
    // The wide ones against every other, each pair once.
    for (std::size_t k = 0; k < oversize.size(); ++k) {
        const int i = oversize[k];
        for (int j = 0; j < n; ++j)
            if (j != i &&
                (bucketOf[std::size_t(j)] >= 0 || std::find(oversize.begin(), oversize.begin() + std::ptrdiff_t(k),
                                                            j) == oversize.begin() + std::ptrdiff_t(k)))
                if (movingBoxes[std::size_t(i)].box.Touches(movingBoxes[std::size_t(j)].box))
                    pair(movingBoxes[std::size_t(i)], movingBoxes[std::size_t(j)]);
    }
}

// The last step's contact between the two slots (kept by either): its entry, or -1. (Every contact in the list
// stands for the slots' current colliders: those of a collider that left were dropped at the start of the step.)
int PhysicsWorld::Impl::KnownContact(int keeper, int other, std::uint32_t serKeeper, std::uint32_t serOther) const {
    auto look = [&](int k, int o, std::uint32_t so) {
        for (int e = heads[std::size_t(k)]; e >= 0;) {
            const Kept& x = kept[std::size_t(e)];
            if (x.other == o && x.otherSerial == so) return e;
            e = x.next;
        }
        return -1;
    };
    const int found = look(keeper, other, serOther);
    return found >= 0 ? found : look(other, keeper, serKeeper);
}

void PhysicsWorld::Impl::FindContacts() {
    begun.clear();
    found.assign(kept.size(), 0);
    if (heads.size() < proxies.size()) heads.resize(proxies.size(), -1);
    looseBoxes.clear();
    for (int s : loose) looseBoxes.push_back({proxies[s].box, s});
    // (Out of line: few contacts begin, and the search loops stay small.)
    auto begin = [&](std::uint64_t idA, std::uint64_t idB, int sa, int sb, std::uint32_t serA, std::uint32_t serB,
                     int keeper, Collider2D*, Collider2D*) __attribute__((noinline)) {
        Contact c;
        const bool aLow = idA < idB;
        c.idLo = aLow ? idA : idB;
        c.idHi = aLow ? idB : idA;
        c.slotLo = aLow ? sa : sb;
        c.slotHi = aLow ? sb : sa;
        c.serLo = aLow ? serA : serB;
        c.serHi = aLow ? serB : serA;
        c.fresh = true;
        begun.push_back({c, keeper});
    };
    auto add = [&](const Proxy& a, const Proxy& b, int sa, int sb) __attribute__((always_inline)) {
        const int keeper = a.moving && (!b.moving || sa < sb) ? sa : sb;
        const int other = keeper == sa ? sb : sa;
        const int known = KnownContact(keeper, other, proxies[keeper].serial, proxies[other].serial);
        if (known >= 0)
            found[std::size_t(known)] = 1;
        else
            begin(a.id, b.id, sa, sb, a.serial, b.serial, keeper, a.col, b.col);
    };
    // Two moving ones, from their boxes' copies: kept by the lower slot.
    auto addMoving = [&](const MovingBox& a, const MovingBox& b) __attribute__((always_inline)) {
        const MovingBox& keeper = a.slot < b.slot ? a : b;
        const MovingBox& other = a.slot < b.slot ? b : a;
        const int known = KnownContact(keeper.slot, other.slot, keeper.serial, other.serial);
        if (known >= 0)
            found[std::size_t(known)] = 1;
        else
            begin(a.id, b.id, a.slot, b.slot, a.serial, b.serial, keeper.slot, a.col, b.col);
    };
    if (!movingsGathered) GatherMovings();
    movingsGathered = false;
    const bool pairsToFind = movingBoxes.size() > 1 && !movingsOneGroup;
    if (pairsToFind) BinMovings();
    // In bucket order (then the wide ones): neighbours in turn read neighbouring cells' entries.
    auto searchStatics = [&](const MovingBox& m) __attribute__((always_inline)) {
        const int ms = m.slot;
        const std::uint32_t serial = m.serial;
        // The static colliders binned in the cells the box covers, each once, then the loose ones from their
        // side-by-side copies (the two never share a collider, and `loose` holds each once).
        auto candidate = [&](int s, Proxy& q) __attribute__((always_inline)) {
            ++stats.candidatePairs;
            Proxy& mp = proxies[std::size_t(ms)];
            if (MayTouch(mp, q)) add(mp, q, ms, s);
        };
        const Bounds2D box = m.box;  // (a copy the compiler need not read again after each append)
        if (itemNx > 0) {
            // The cells whose binned centres lie within reach of the box; the tests are MayTouch's, on the entries.
            auto cellRange = [](float lo, float hi, float origin, float inv, int n, int& a, int& b) {
                const float top = float(n - 1);
                float u = (lo - origin) * inv, v = (hi - origin) * inv;
                if (!(v >= 0.f) || !(u <= top + 1.f)) return false;  // (also false for NaN)
                u = u > 0.f ? u : 0.f;
                a = int(u < top ? u : top);
                b = int(v < top ? v : top);
                return true;
            };
            int x0, x1, y0, y1;
            if (cellRange(box.min.x - itemReach.x, box.max.x + itemReach.x, itemOrigin.x, itemInv, itemNx, x0, x1) &&
                cellRange(box.min.y - itemReach.y, box.max.y + itemReach.y, itemOrigin.y, itemInv, itemNy, y0, y1))
                for (int y = y0; y <= y1; ++y)
                    for (int k = itemStart[std::size_t(y * itemNx + x0)],
                             e = itemStart[std::size_t(y * itemNx + x1 + 1)];
                         k < e; ++k) {
                        if (Apart(itemBoxes[std::size_t(k)], box)) continue;
                        const StaticItem& it = items[std::size_t(k)];
                        if (!it.live) continue;
                        ++stats.candidatePairs;
                        if (!m.trigger && !it.trigger) continue;
                        if (m.body >= 0 && m.body == it.body) continue;
                        if (m.group != 0 && m.group == it.group) continue;
                        if (!m.shape.Overlaps(it.shape)) continue;
                        // Kept by the moving side; the static one's proxy is read only for a contact that begins.
                        const int known = KnownContact(ms, it.slot, serial, it.serial);
                        if (known >= 0)
                            found[std::size_t(known)] = 1;
                        else
                            begin(m.id, it.id, ms, it.slot, serial, it.serial, ms, m.col, it.col);
                    }
        }
        for (int s : wideStatics)
            if (InGrid(s)) candidate(s, proxies[std::size_t(s)]);
        for (const LooseBox& l : looseBoxes)
            if (l.box.Touches(box)) candidate(l.slot, proxies[l.slot]);
    };
    if (!pairsToFind) {
        // No moving pairs to look for, so no buckets: the statics are searched in the copies' order.
        for (const MovingBox& m : movingBoxes) searchStatics(m);
        return;
    }
    for (const int i : bucketItems) searchStatics(movingBoxes[std::size_t(i)]);
    for (const int i : oversize) searchStatics(movingBoxes[std::size_t(i)]);
    PairMovings(addMoving);
}

// Merges this step's contacts into `contacts`, in place: those not seen again end (into `ended`, in order), those
// that begun join in key order (they are few: only they are sorted, and their places are found by halving). A first
// pass finds what ends, as runs of contacts that go on, each to be shifted by as many places; then each run moves
// once (those that shift up after those above them), and the begun ones fill the gaps.
void PhysicsWorld::Impl::MergeContacts(std::vector<Contact>& ended) {
    ended.clear();
    std::sort(begun.begin(), begun.end(), [](const Begun& a, const Begun& b) { return Key(a.c) < Key(b.c); });
    // The contacts fresh since the last merge stand where it put them while nothing was removed since
    // (`freshPlaced`); otherwise every one is cleared.
    if (freshPlaced)
        for (const std::size_t i : freshAt) contacts[i].fresh = false;
    else
        for (Contact& c : contacts) c.fresh = false;
    freshAt.clear();
    runs.clear();
    const std::size_t n = contacts.size(), nb = begun.size();
    const Contact* const list = contacts.data();
    // Where each begun one goes among the last step's: before the first with a larger key, found by steps that
    // double from where the one before went, then by halving (so the looks stay near one another).
    begunAt.resize(nb);
    std::size_t from = 0;
    for (std::size_t k = 0; k < nb; ++k) {
        const ContactKey key = Key(begun[k].c);
        std::size_t to = from;
        for (std::size_t step = 1; to < n && !(key < Key(list[to])); step *= 2) {
            from = to + 1;
            to = from + step;
        }
        to = std::min(to, n);
        from = std::size_t(std::upper_bound(list + from, list + to, key,
                                            [](const ContactKey& x, const Contact& c) { return x < Key(c); }) -
                           list);
        begunAt[k] = from;
    }
    const std::uint8_t* const seen = found.data();
    std::size_t i = 0, b = 0, goingOn = 0;  // read, begun ones placed, contacts going on so far
    std::ptrdiff_t shift = 0;
    for (;;) {
        const std::size_t stop = b < nb ? begunAt[b] : n;
        std::size_t runFrom = i;
        for (;; ++i) {
            while (i < stop && seen[list[i].entry]) ++i;
            if (i == stop) break;
            if (shift != 0 && i > runFrom) runs.push_back({runFrom, i, shift});
            goingOn += i - runFrom;
            runFrom = i + 1;
            const Contact& c = list[i];
            CountCurrent(c, -1);
            DropEntry(c.entry);
            ended.push_back(c);
            --shift;
        }
        if (shift != 0 && stop > runFrom) runs.push_back({runFrom, stop, shift});
        goingOn += stop - runFrom;
        if (b == nb) break;
        for (; b < nb && begunAt[b] == stop; ++b, ++shift) {
            Begun& g = begun[b];
            const bool lo = g.c.slotLo == g.keeper;
            g.c.entry = AddEntry(g.keeper, lo ? g.c.slotHi : g.c.slotLo, lo ? g.c.serHi : g.c.serLo);
            CountCurrent(g.c, +1);
            freshAt.push_back(goingOn + b);
        }
    }
    const std::size_t total = goingOn + nb;
    if (total > n) contacts.resize(total);
    Contact* const to = contacts.data();
    auto move = [&](const Run& r) {
        std::memmove(static_cast<void*>(to + std::ptrdiff_t(r.from) + r.shift), to + r.from,
                     (r.to - r.from) * sizeof(Contact));
    };
    // A run that shifts down lands on places already left; one that shifts up, on places the runs above it left
    // first (a run of those ends at a contact that ended, which takes the last of them).
    for (std::size_t k = 0; k < runs.size();) {
        if (runs[k].shift < 0) {
            move(runs[k++]);
            continue;
        }
        std::size_t m = k;
        while (m < runs.size() && runs[m].shift > 0) ++m;
        for (std::size_t j = m; j-- > k;) move(runs[j]);
        k = m;
    }
    for (std::size_t k = 0; k < nb; ++k) to[freshAt[k]] = begun[k].c;
    contacts.resize(total);
    freshPlaced = true;
}

}  // namespace engine
