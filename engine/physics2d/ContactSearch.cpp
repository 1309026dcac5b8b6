#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

// The moving colliders' copies, in the order of `movings` (those of finite extent only).
void PhysicsWorld::Impl::GatherMovings() {
    GatherAll([](int, const Proxy&) {});
}

// Bins the copies in buckets (see movingBoxes) and sorts them by bucket; the boxes wider than a bucket go to
// `oversize`. A bucket is found from the box's centre in double precision: the centres of two boxes that touch are
// less than a bucket apart, and so are their rows and columns (and still after the clamp into range).
void PhysicsWorld::Impl::BinMovings() {
    oversize.clear();
    const int n = int(movingBoxes.size());
    if (n == 0) {
        binned.clear();
        sortedBoxes.clear();
        return;
    }
    // Buckets twice the mean box, kept while that stays within a quarter of them (the order then mostly holds).
    const double ideal = std::max(1e-4, 2 * movingExtentSum / n);
    constexpr double kTop = 2147483646.0;  // the highest row or column (one more still fits)
    const bool anew = bucketCell == 0 || ideal < 0.8 * bucketCell || ideal > 1.25 * bucketCell;
    if (anew) bucketCell = ideal;
    const double c = bucketCell, inv = 1.0 / c;
    const Vector2 lo = movingLo, hi = movingHi;
    if (anew || lo.x < bucketOriginX || lo.y < bucketOriginY || (double(hi.x) - bucketOriginX) * inv > kTop / 2 ||
        (double(hi.y) - bucketOriginY) * inv > kTop / 2) {
        // (Some room below, within what a float holds.)
        constexpr double kLowest = -double(std::numeric_limits<float>::max());
        bucketOriginX = float(std::max(double(lo.x) - 4096 * c, kLowest));
        bucketOriginY = float(std::max(double(lo.y) - 4096 * c, kLowest));
    }
    const float widest = float(c) * 0.99f;
    const MovingBox* const copies = movingBoxes.data();
    // The last order serves while the copies are those it was made for.
    bool same = binnedSlots.size() == std::size_t(n) && bucketOf.size() == std::size_t(n);
    if (same) {
        const int* const was = binnedSlots.data();
        int differ = 0;
        for (int i = 0; i < n; ++i) differ |= was[i] ^ copies[i].slot;
        same = differ == 0;
    }
    if (!same) {
        binnedSlots.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) binnedSlots[std::size_t(i)] = copies[i].slot;
        binned.clear();
        bucketOf.assign(std::size_t(n), -1);
    }
#if defined(__SSE2__)
    const __m128d laneOrigin = _mm_setr_pd(bucketOriginX, bucketOriginY);
    const __m128d laneInv = _mm_set1_pd(inv), laneHalf = _mm_set1_pd(0.5), laneTop = _mm_set1_pd(kTop);
#endif
    int* const of = bucketOf.data();
    const std::size_t before = binned.size();
    binned.resize(std::size_t(n));
    sortedBoxes.resize(std::size_t(n));
    Binned* const list = binned.data();
    BoxKey* const keys = sortedBoxes.data();
    std::size_t m = 0;
#if defined(__SSE2__)
    const __m128 laneWidest = _mm_set_ss(widest);
    const __m128 laneMaxSigns = _mm_setr_ps(0.f, 0.f, -0.f, -0.f);
#endif
    // (`listed`: one the last order binned, already marked so.)
    auto bin = [&](int i, auto listed) __attribute__((always_inline)) {
        const Bounds2D& b = copies[i].box;
#if defined(__SSE2__)
        // The larger side against the widest, then the centre's row and column, both in lanes.
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(&b));
        const __m128 high = _mm_movehl_ps(v, v), side = _mm_sub_ps(high, v);
        if (_mm_comigt_ss(_mm_max_ss(side, _mm_shuffle_ps(side, side, 1)), laneWidest)) {
            oversize.push_back(i);
            of[i] = -1;
            return;
        }
        if (!listed) of[i] = 0;
        const __m128d centre = _mm_mul_pd(_mm_add_pd(_mm_cvtps_pd(v), _mm_cvtps_pd(high)), laneHalf);
        const __m128d at =
            _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(centre, laneOrigin), laneInv), _mm_setzero_pd()), laneTop);
        // (Whole in range, so truncation is floor; the column, then the row, is (row << 32) | column.)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&list[m].bucket), _mm_cvttpd_epi32(at));
        list[m].index = i;
        // KeyOf: the max lanes with their signs flipped (what the negation does, NaN and zero alike).
        _mm_store_ps(keys[m].v, _mm_xor_ps(v, laneMaxSigns));
#else
        if (std::max(b.max.x - b.min.x, b.max.y - b.min.y) > widest) {
            oversize.push_back(i);
            of[i] = -1;
            return;
        }
        if (!listed) of[i] = 0;
        auto cell = [&](float a, float z, float origin) {
            const double t = ((double(a) + double(z)) * 0.5 - origin) * inv;
            return std::uint32_t(t > 0 ? (t < kTop ? t : kTop) : 0.0);
        };
        const std::uint32_t col = cell(b.min.x, b.max.x, bucketOriginX), row = cell(b.min.y, b.max.y, bucketOriginY);
        list[m] = {(std::uint64_t{row} << 32) | col, i};
        keys[m] = KeyOf(b);
#endif
        ++m;
    };
    // In the last order first (those it binned), then the rest (the wide ones of the last step, or all).
    for (std::size_t k = 0; k < before; ++k) bin(list[k].index, std::true_type{});
    if (before < std::size_t(n))
        for (int i = 0; i < n; ++i)
            if (of[i] < 0 && (std::find(oversize.begin(), oversize.end(), i) == oversize.end()))
                bin(i, std::false_type{});
    binned.resize(m);
    sortedBoxes.resize(m);
    // Sorted by insertion while that takes few moves (the usual step); past them, by a full sort.
    std::size_t moves = 0;
    const std::size_t budget = 4 * m + 64;
    for (std::size_t k = 1; k < m && moves <= budget; ++k) {
        if (list[k - 1].bucket <= list[k].bucket) continue;
        const Binned x = list[k];
        const BoxKey xKey = keys[k];
        std::size_t j = k;
        do {
            list[j] = list[j - 1];
            keys[j] = keys[j - 1];
            --j;
            ++moves;
        } while (j > 0 && list[j - 1].bucket > x.bucket);
        list[j] = x;
        keys[j] = xKey;
    }
    if (moves > budget) {
        std::sort(binned.begin(), binned.end(), [](const Binned& a, const Binned& b) {
            return a.bucket != b.bucket ? a.bucket < b.bucket : a.index < b.index;
        });
        for (std::size_t k = 0; k < m; ++k) keys[k] = KeyOf(copies[list[k].index].box);
    }
}

template <class Add>
void PhysicsWorld::Impl::PairMovings(Add&& add) {
    const int n = int(movingBoxes.size());
    if (n < 2) return;
    int candidates = 0;
    auto pair = [&](const MovingBox& a, const MovingBox& b) __attribute__((always_inline)) {
        ++candidates;
        // MayTouch's tests, on the copies.
        if (!a.trigger && !b.trigger) return;
        if (a.body >= 0 && a.body == b.body) return;
        if (a.group != 0 && a.group == b.group) return;
        if (Apart(a.box, b.box) || !a.shape.Overlaps(b.shape)) return;
        add(a, b);
    };
    const Binned* const list = binned.data();
    const std::size_t m = binned.size();
    const BoxKey* const keys = sortedBoxes.data();
    const MovingBox* const copies = movingBoxes.data();
    // Each pair once: a bucket with itself, then with its right, upper-left, upper and upper-right ones. In bucket
    // order, the rest of its own bucket and its right one are one run of entries, and so are the three above (which
    // start where those of the last entry's did, or later).
    // (The binned boxes are finite: for them, boxes that touch are boxes not apart.)
    // The pairs not apart are gathered first, so that the loops make no calls, and tested further once more are
    // gathered than there are entries (an entry adds at most two per entry: room for three).
    if (nearPairs.size() < 3 * m + 16) nearPairs.resize(3 * m + 16);
    std::array<std::uint32_t, 2>* const near = nearPairs.data();
    std::size_t found = 0;
    // (Out of line, with what it reads captured by value: the loops then keep their state in registers.)
    auto test = [&pair, copies, list, near ](std::size_t count) __attribute__((noinline)) {
        for (std::size_t h = 0; h < count; ++h) pair(copies[list[near[h][0]].index], copies[list[near[h][1]].index]);
    };
    std::size_t above = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint64_t bucket = list[k].bucket;
        const std::uint64_t upper = bucket + (std::uint64_t{1} << 32);
        const std::uint64_t upFrom = (bucket & 0xFFFFFFFFu) != 0 ? upper - 1 : upper, upTo = upper + 1;
#if defined(__SSE__)
        // The key's halves swapped, every sign flipped (the negations, NaN and zero alike).
        const __m128 key = _mm_load_ps(keys[k].v);
        BoxKey query;
        _mm_store_ps(query.v, _mm_xor_ps(_mm_shuffle_ps(key, key, _MM_SHUFFLE(1, 0, 3, 2)), _mm_set1_ps(-0.f)));
#else
        const BoxKey query{{-keys[k].v[2], -keys[k].v[3], -keys[k].v[0], -keys[k].v[1]}};
#endif
        for (std::size_t l = k + 1; l < m && list[l].bucket <= bucket + 1; ++l) {
            near[found] = {std::uint32_t(k), std::uint32_t(l)};
            found += !KeyApart(keys[l], query);
        }
        while (above < m && list[above].bucket < upFrom) ++above;
        for (std::size_t l = above; l < m && list[l].bucket <= upTo; ++l) {
            near[found] = {std::uint32_t(k), std::uint32_t(l)};
            found += !KeyApart(keys[l], query);
        }
        if (found > m) {
            test(found);
            found = 0;
        }
    }
    test(found);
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
    stats.candidatePairs += candidates;
}

// The last step's contact between the two slots (kept by either): its entry, or -1. (Every contact in the list
// stands for the slots' current colliders: those of a collider that left were dropped at the start of the step.)
__attribute__((always_inline)) inline int PhysicsWorld::Impl::KnownContact(int keeper, int other,
                                                                           std::uint32_t serKeeper,
                                                                           std::uint32_t serOther) const {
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
            begin(proxies[std::size_t(a.slot)].id, proxies[std::size_t(b.slot)].id, a.slot, b.slot, a.serial, b.serial,
                  keeper.slot, proxies[std::size_t(a.slot)].col, proxies[std::size_t(b.slot)].col);
    };
    if (!movingsGathered) GatherMovings();
    movingsGathered = false;
    const bool pairsToFind = movingBoxes.size() > 1 && !movingsOneGroup;
    if (pairsToFind) BinMovings();
    // What the search of the binned statics reads for every moving copy, held in locals: the appends and the
    // look-ups in the index would otherwise have the compiler read it again each time.
    const int itemsX = itemNx;
    const float limitX = float(itemNx), limitY = float(itemNy);
    const Vector2 reach = itemReach, origin = itemOrigin, inv = itemInv;
    const int* const starts = itemStart.data();
    const Bounds2D* const entryBoxes = itemBoxes.data();
    const StaticItem* const entries = items.data();
    int candidates = 0;
    // The cells a box binned there may be in if it touches the box, [x0, x1] x [y0, y1]; false when none (or for
    // NaN). Per axis, in cell units: lo = (min - reach - origin) * inv and hi = (max + reach - origin) * inv (the
    // binning's sum), and the cells from ceil(lo) - 1 to floor(hi), within the grid's [0, n - 1]: none unless hi >= 0
    // and lo <= n. (A box binned from cell floor(its lo) to ceil(its hi) - 1, or the first, that touches this one has
    // its lo <= our hi and its hi >= our lo, the reach covering how far it moved: so the ranges meet.) The four sums at
    // once where the machine has the lanes (each lane the same sums, in the same order).
#if defined(__SSE2__)
    const __m128 laneReach = _mm_setr_ps(-reach.x, -reach.y, reach.x, reach.y);
    const __m128 laneOrigin = _mm_setr_ps(origin.x, origin.y, origin.x, origin.y);
    const __m128 laneInv = _mm_setr_ps(inv.x, inv.y, inv.x, inv.y);
    const __m128 laneLimit = _mm_setr_ps(limitX, limitY, 0.f, 0.f);
    const __m128 laneTop = _mm_setr_ps(limitX, limitY, limitX - 1.f, limitY - 1.f);
    auto cellSpan = [&](const Bounds2D& b, int& x0, int& y0, int& x1, int& y1) __attribute__((always_inline)) {
        const __m128 v = _mm_mul_ps(
            _mm_sub_ps(_mm_add_ps(_mm_setr_ps(b.min.x, b.min.y, b.max.x, b.max.y), laneReach), laneOrigin), laneInv);
        // lo <= n in the low lanes, hi >= 0 in the high ones (false for NaN).
        const __m128 inside =
            _mm_shuffle_ps(_mm_cmple_ps(v, laneLimit), _mm_cmpge_ps(v, laneLimit), _MM_SHUFFLE(3, 2, 1, 0));
        if (_mm_movemask_ps(inside) != 0xF) return false;
        // Within [0, n] low and [0, n - 1] high, where truncation is floor; the low lanes then ceil - 1: one less
        // unless the value was not whole (the compare's mask is -1).
        const __m128 in = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), laneTop);
        const __m128i whole = _mm_cvttps_epi32(in);
        const __m128i below = _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(whole), in));
        const __m128i ceilLess = _mm_sub_epi32(_mm_sub_epi32(whole, below), _mm_set1_epi32(1));
        alignas(16) int cells[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), whole);
        alignas(16) int lows[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), ceilLess);
        x0 = std::max(lows[0], 0);
        y0 = std::max(lows[1], 0);
        x1 = cells[2];
        y1 = cells[3];
        return true;
    };
#else
    auto cellSpan = [&](const Bounds2D& b, int& x0, int& y0, int& x1, int& y1) __attribute__((always_inline)) {
        auto axis = [](float lo, float hi, float n, int& a, int& c) __attribute__((always_inline)) {
            if (!(hi >= 0.f) || !(lo <= n)) return false;
            lo = lo > 0.f ? lo : 0.f;
            a = std::max(int(std::ceil(lo)) - 1, 0);
            c = int(hi < n - 1.f ? hi : n - 1.f);
            return true;
        };
        return axis((b.min.x - reach.x - origin.x) * inv.x, (b.max.x + reach.x - origin.x) * inv.x, limitX, x0, x1) &&
               axis((b.min.y - reach.y - origin.y) * inv.y, (b.max.y + reach.y - origin.y) * inv.y, limitY, y0, y1);
    };
#endif
    // No static collider that is wide or loose (read once: the calls below add neither).
    const bool fewer = wideStatics.empty() && looseBoxes.empty();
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
        if (itemsX > 0) {
            // The cells the box's binned neighbours may be in; the tests are MayTouch's, on the entries.
            int x0, x1, y0, y1;
            if (cellSpan(box, x0, y0, x1, y1)) {
                // The moving side's part of the tests, read once.
                const bool trigger = m.trigger;
                const int body = m.body, group = m.group;
                // Shape2D::Overlaps; for a moving circle, CircleOverlaps with the circle's part read once.
                const bool circle = m.shape.kind == Shape2D::Kind::Circle;
                const Vector2 c = m.shape.center;
                const float r = m.shape.radius, rr = r * r;
                const bool noRadius = r <= 0;
                // The usual moving side, a trigger circle of some radius, has its own loop without those tests.
                auto scan = [&](auto usual) __attribute__((always_inline)) {
                    auto overlaps = [&](const StaticItem& it) __attribute__((always_inline)) {
                        const Shape2D& o = it.shape;
                        if (!usual && !circle) return m.shape.Overlaps(o);
                        if (o.kind == Shape2D::Kind::Circle) {
                            const float sum = r + o.radius;
                            return (o.center - c).sqrMagnitude() < sum * sum;
                        }
                        if (it.flat || (!usual && noRadius)) return false;
                        const Vector2 q{std::clamp(c.x, o.center.x - o.halfExtents.x, o.center.x + o.halfExtents.x),
                                        std::clamp(c.y, o.center.y - o.halfExtents.y, o.center.y + o.halfExtents.y)};
                        return (c - q).sqrMagnitude() < rr;
                    };
                    for (int y = y0; y <= y1; ++y)
                        for (int k = starts[y * itemsX + x0], e = starts[y * itemsX + x1 + 1]; k < e; ++k) {
                            // (An entry no longer live has a box apart from all: the moving box is finite.)
                            if (Apart(entryBoxes[k], box)) continue;
                            const StaticItem& it = entries[k];
                            // A collider in several cells: only its entry in the first cell of the range's and its.
                            if (!(it.firstX || it.cellX == x0) || !(it.firstY || y == y0)) continue;
                            ++candidates;
                            if (!usual && !trigger && !it.trigger) continue;
                            if (body >= 0 && body == it.body) continue;
                            if (group != 0 && group == it.group) continue;
                            if (!overlaps(it)) continue;
                            // Kept by the moving side; the static one's proxy is read only for a contact that begins.
                            const int known = KnownContact(ms, it.slot, serial, it.serial);
                            if (known >= 0)
                                found[std::size_t(known)] = 1;
                            else
                                begin(proxies[std::size_t(ms)].id, proxies[std::size_t(it.slot)].id, ms, it.slot,
                                      serial, it.serial, ms, proxies[std::size_t(ms)].col,
                                      proxies[std::size_t(it.slot)].col);
                        }
                };
                if (trigger && circle && !noRadius)
                    scan(std::true_type{});
                else
                    scan(std::false_type{});
            }
        }
        if (fewer) return;
        for (int s : wideStatics)
            if (InGrid(s)) candidate(s, proxies[std::size_t(s)]);
        for (const LooseBox& l : looseBoxes)
            if (l.box.Touches(box)) candidate(l.slot, proxies[l.slot]);
    };
    if (!pairsToFind) {
        // No moving pairs to look for, so no buckets: the statics are searched in the copies' order.
        for (const MovingBox& m : movingBoxes) searchStatics(m);
        stats.candidatePairs += candidates;
        return;
    }
    for (const Binned& b : binned) searchStatics(movingBoxes[std::size_t(b.index)]);
    for (const int i : oversize) searchStatics(movingBoxes[std::size_t(i)]);
    stats.candidatePairs += candidates;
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
    // Where each begun one goes among the last step's: before the first with a larger key. The list is mostly not at
    // hand (another pass left little of it near) and each halving waits for the look before it, so the begun ones
    // are placed a group at a time, their halvings side by side (without branches: each look's place is one of two),
    // which the memory serves at once.
    begunAt.resize(nb);
    constexpr std::size_t kGroup = 8;
    for (std::size_t k0 = 0; k0 < nb; k0 += kGroup) {
        const std::size_t g = std::min(kGroup, nb - k0);
        ContactKey keys[kGroup];
        std::size_t base[kGroup];
        for (std::size_t j = 0; j < g; ++j) {
            keys[j] = Key(begun[k0 + j].c);
            base[j] = 0;
        }
        // The first place with a larger key is within [base, base + len]; len halves each time.
        for (std::size_t len = n; len > 1;) {
            const std::size_t half = len / 2;
            for (std::size_t j = 0; j < g; ++j)
                base[j] = keys[j] < Key(list[base[j] + half]) ? base[j] : base[j] + half;
            len -= half;
        }
        for (std::size_t j = 0; j < g; ++j) begunAt[k0 + j] = n == 0 ? 0 : base[j] + !(keys[j] < Key(list[base[j]]));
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
