#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics2d/Bounds2D.h"

namespace engine::physics_detail {

// A box of finite extent (one that is not touches nothing).
inline bool Finite(const Bounds2D& b) {
    // x - x is 0 for a finite x and NaN for an infinite one or a NaN: one test for the four.
    return (b.min.x - b.min.x) + (b.min.y - b.min.y) + (b.max.x - b.max.x) + (b.max.y - b.max.y) == 0.f;
}

// A uniform grid over a fixed set of boxes, stored as one array of slots per cell.
class CellGrid {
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

// The registered colliders by the object they are on: for an object with one, its slot; for one that had more,
// their count alone (its list then tells them in order). Open addressing on the object's address, with the
// entries after a removed one moved back into its place.
class ObjectSlots {
public:
    // The slot of the object's only collider, -1 when it has (or had since it had one) more, -2 when it has none.
    int Find(const void* object) const {
        if (slots_.empty()) return -2;
        for (std::size_t i = Index(object);; i = (i + 1) & mask_) {
            const Entry& e = slots_[i];
            if (e.object == object) return e.slot;
            if (!e.object) return -2;
        }
    }
    void Add(const void* object, int slot) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        std::size_t i = Index(object);
        for (; slots_[i].object; i = (i + 1) & mask_)
            if (slots_[i].object == object) {
                ++slots_[i].count;
                slots_[i].slot = -1;  // (and still when it is down to one again: which one is not kept)
                return;
            }
        slots_[i] = {object, slot, 1};
        ++used_;
    }
    void Remove(const void* object) {
        if (slots_.empty()) return;
        std::size_t i = Index(object);
        for (; slots_[i].object != object; i = (i + 1) & mask_)
            if (!slots_[i].object) return;
        if (--slots_[i].count > 0) return;
        // Moves back each entry of the run after it that may stand there (its home at or before the hole).
        for (std::size_t j = (i + 1) & mask_; slots_[j].object; j = (j + 1) & mask_) {
            const std::size_t home = Index(slots_[j].object);
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Entry{};
        --used_;
    }
    void Clear() {
        slots_.clear();
        mask_ = 0;
        used_ = 0;
    }

private:
    struct Entry {
        const void* object = nullptr;
        int slot = -1;
        int count = 0;
    };
    std::size_t Index(const void* object) const {
        return std::size_t((reinterpret_cast<std::uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void Grow() {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        mask_ = slots_.size() - 1;
        used_ = 0;
        for (const Entry& e : old)
            if (e.object) {
                std::size_t i = Index(e.object);
                while (slots_[i].object) i = (i + 1) & mask_;
                slots_[i] = e;
                ++used_;
            }
    }
    std::vector<Entry> slots_;
    std::size_t mask_ = 0, used_ = 0;
};

}  // namespace engine::physics_detail
