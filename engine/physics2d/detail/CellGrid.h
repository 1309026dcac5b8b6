#pragma once
#include <algorithm>
#include <cmath>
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

}  // namespace engine::physics_detail
