#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <ranges>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace kit::Utils {

// A random pick asked of a sequence without elements.
class EmptySequence : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

namespace detail {
template <class R>
using Element = std::ranges::range_value_t<R>;

template <class R>
std::vector<Element<R>> ToList(R& r) {
    std::vector<Element<R>> out;
    for (auto&& v : r) out.push_back(v);
    return out;
}

// The millisecond part (0..999) of the local clock; tests may set their own.
std::function<int()>& MillisecondClock();
int MillisecondNow();
std::array<std::uint64_t, 2> FreshIdentifier();

// An input range computed afresh by `make` each time it is begun: the lazy results of the random selections.
template <class T>
class Recomputed {
public:
    explicit Recomputed(std::function<std::vector<T>()> make) : make_(std::move(make)) {}
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(std::shared_ptr<const std::vector<T>> items, std::size_t i) : items_(std::move(items)), i_(i) {}
        const T& operator*() const { return (*items_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        void operator++(int) { ++i_; }
        bool operator==(std::default_sentinel_t) const { return !items_ || i_ >= items_->size(); }

    private:
        std::shared_ptr<const std::vector<T>> items_;
        std::size_t i_ = 0;
    };
    iterator begin() const { return iterator(std::make_shared<const std::vector<T>>(make_()), 0); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::function<std::vector<T>()> make_;
};

// Draws without repeats one element at a time: an element leaves the working list only when the next one is
// asked for.
template <class T>
class UniqueDraws {
public:
    using Source = std::function<const std::vector<T>*()>;  // none: the sequence was an empty reference
    UniqueDraws(Source source, int count) : source_(std::move(source)), count_(count) {}
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(std::vector<T> items, int count) : st_(std::make_shared<State>()) {
            st_->items = std::move(items);
            st_->rng.seed(static_cast<std::uint32_t>(MillisecondNow()));
            st_->left = std::min<std::size_t>(static_cast<std::size_t>(count), st_->items.size());
            Draw();
        }
        const T& operator*() const { return st_->items[st_->index]; }
        iterator& operator++() {
            st_->items.erase(st_->items.begin() + static_cast<std::ptrdiff_t>(st_->index));
            Draw();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !st_ || st_->done; }

    private:
        struct State {
            std::vector<T> items;
            std::mt19937 rng;
            std::size_t left = 0;
            std::size_t index = 0;
            bool done = false;
        };
        void Draw() {
            if (st_->left == 0) {
                st_->done = true;
                return;
            }
            --st_->left;
            std::uniform_int_distribution<std::size_t> pick(0, st_->items.size() - 1);
            st_->index = pick(st_->rng);
        }
        std::shared_ptr<State> st_;
    };
    iterator begin() const {
        if (count_ < 1) throw std::invalid_argument("Count must be greater than 0");
        const std::vector<T>* items = source_();
        if (!items) throw std::invalid_argument("the sequence is an empty reference");
        return iterator(*items, count_);
    }
    std::default_sentinel_t end() const { return {}; }

private:
    Source source_;
    int count_;
};
}  // namespace detail

// Operations on sequences (any range; a pointer to one stands for a sequence that may be an empty reference),
// on transforms and on objects.
struct Extensions {
    template <std::ranges::range R>
    static bool IsNullOrEmpty(const R& enumerable) {
        return std::ranges::begin(enumerable) == std::ranges::end(enumerable);
    }
    template <std::ranges::range R>
    static bool IsNullOrEmpty(const R* enumerable) {
        return !enumerable || IsNullOrEmpty(*enumerable);
    }

    template <std::ranges::range R>
    static bool HasIndex(const R& enumerable, int index) {
        if (index < 0 || IsNullOrEmpty(enumerable)) return false;
        std::ptrdiff_t count = 0;
        for (auto it = std::ranges::begin(enumerable); it != std::ranges::end(enumerable); ++it) ++count;
        return index < count;
    }
    template <std::ranges::range R>
    static bool HasIndex(const R* enumerable, int index) {
        return index >= 0 && enumerable && HasIndex(*enumerable, index);
    }

    // One element drawn with the engine's generator; EmptySequence when there is none.
    template <std::ranges::range R>
    static detail::Element<R> GetRandomItem(const R& enumerable) {
        std::vector<detail::Element<R>> list = detail::ToList(enumerable);
        if (list.empty()) throw EmptySequence("GetRandomItem: the sequence has no element to pick");
        return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <std::ranges::range R>
    static detail::Element<R> GetRandomItem(const R* enumerable) {
        if (!enumerable) throw std::invalid_argument("GetRandomItem: the sequence is an empty reference");
        return GetRandomItem(*enumerable);
    }

    // Lazy: every enumeration shuffles the sequence as it is then (each element keyed by a fresh random
    // identifier) and yields its first `count` elements. The sequence must outlive the result.
    template <std::ranges::range R>
    static detail::Recomputed<detail::Element<R>> GetRandomItems(const R& enumerable, int count) {
        using T = detail::Element<R>;
        const R* source = &enumerable;
        return detail::Recomputed<T>([source, count] {
            std::vector<std::pair<std::array<std::uint64_t, 2>, T>> keyed;
            for (auto&& v : *source) keyed.emplace_back(detail::FreshIdentifier(), v);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<T> out;
            for (std::size_t i = 0; i < keyed.size() && static_cast<int>(i) < count; ++i)
                out.push_back(std::move(keyed[i].second));
            return out;
        });
    }
    template <std::ranges::range R>
    static detail::Recomputed<detail::Element<R>> GetRandomItems(const R* enumerable, int count) {
        if (!enumerable) throw std::invalid_argument("GetRandomItems: the sequence is an empty reference");
        return GetRandomItems(*enumerable, count);
    }

    // Lazy: every enumeration copies the sequence and draws up to `count` elements without repeats from a
    // generator of its own, seeded with the millisecond part of the local clock (so two enumerations begun
    // within one millisecond draw alike). A count below 1 fails when the enumeration begins.
    template <std::ranges::range R>
    static detail::UniqueDraws<detail::Element<R>> GetUniqueRandomItems(const R& enumerable, int count) {
        return GetUniqueRandomItems(&enumerable, count);
    }
    template <std::ranges::range R>
    static detail::UniqueDraws<detail::Element<R>> GetUniqueRandomItems(const R* enumerable, int count) {
        using T = detail::Element<R>;
        auto copy = std::make_shared<std::vector<T>>();
        return detail::UniqueDraws<T>(
            [enumerable, copy]() -> const std::vector<T>* {
                if (!enumerable) return nullptr;
                *copy = detail::ToList(*enumerable);
                return copy.get();
            },
            count);
    }

    // Sets the local scale so that the world scale becomes `globalScale`. An axis on which the parents' world
    // scale is 0 cannot be reached: that axis keeps its local scale.
    static void SetGlobalScale(engine::Transform& transform, const engine::Vector3& globalScale);

    template <class T>
    static engine::Ref<T> AddOrGetComponent(engine::GameObject& source) {
        if (engine::Ref<T> found = source.GetComponent<T>()) return found;
        return engine::Ref<T>(source.AddComponent<T>());
    }
};

}  // namespace kit::Utils
