#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {

// A small map from a dynamic type (its type_info's address) to what was learnt about that type, for per-type
// answers that are asked again and again: open addressing with a multiplicative hash, one probe in the common
// case. A type whose type_info had two addresses (not within one executable, but possible across shared
// libraries) just takes two slots. Constant-initialised, so a table at namespace scope needs no guard on use and
// can be filled during static initialisation.
template <class V>
class TypeTable {
public:
    constexpr TypeTable() = default;
    TypeTable(const TypeTable&) = delete;
    TypeTable& operator=(const TypeTable&) = delete;
    ~TypeTable() {
        if (slots_ != &empty_) delete[] slots_;
        slots_ = &empty_;  // a look-up during static destruction finds nothing
        mask_ = 0;
        shift_ = 63;
        used_ = 0;
    }

    const V* Find(const std::type_info* t) const {
        for (std::size_t i = Index(t);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.type == t) return &s.value;
            if (!s.type) return nullptr;
        }
    }
    // The reference is good until the next Insert or Clear.
    const V& Insert(const std::type_info* t, const V& value) {
        if ((used_ + 1) * 4 > mask_ + 1) Grow();  // at most a quarter full: probes rarely go past the first slot
        std::size_t i = Index(t);
        while (slots_[i].type) i = (i + 1) & mask_;
        slots_[i] = {t, value};
        ++used_;
        return slots_[i].value;
    }
    void Clear() {
        if (slots_ == &empty_) return;
        for (std::size_t i = 0; i <= mask_; ++i) slots_[i] = Slot{};
        used_ = 0;
    }

private:
    struct Slot {
        const std::type_info* type = nullptr;
        V value{};
    };
    std::size_t Index(const std::type_info* t) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) * 0x9E3779B97F4A7C15ull) >> shift_) &
               mask_;
    }
    void Grow() {
        const std::size_t size = slots_ == &empty_ ? 64 : (mask_ + 1) * 2;
        Slot* old = slots_;
        const std::size_t oldSize = mask_ + 1;
        slots_ = new Slot[size];
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
        used_ = 0;
        if (old == &empty_) return;
        for (std::size_t i = 0; i < oldSize; ++i)
            if (old[i].type) Insert(old[i].type, old[i].value);
        delete[] old;
    }
    static inline Slot empty_{};  // the table before its first insert: one free slot
    Slot* slots_ = &empty_;
    std::size_t mask_ = 0;
    unsigned shift_ = 63;
    std::size_t used_ = 0;
};

namespace cast_detail {
inline constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;  // the type does not convert

// The offset dynamic_cast<To*> applies to a From* of this object's dynamic type, or kNone.
template <class To, class From>
std::ptrdiff_t OffsetOf(From* p) {
    To* to = dynamic_cast<To*>(p);
    return to ? reinterpret_cast<const char*>(static_cast<const void*>(to)) -
                    reinterpret_cast<const char*>(static_cast<const void*>(p))
              : kNone;
}

template <class To, class From>
inline TypeTable<std::ptrdiff_t> castTable;

// The first sight of a dynamic type: learnt with one dynamic_cast, out of line so the look-up stays small.
template <class To, class From>
[[gnu::noinline]] std::ptrdiff_t Learn(From* p, const std::type_info* type) {
    return castTable<To, From>.Insert(type, OffsetOf<To>(p));
}

template <class To, class From>
To* Apply(From* p, std::ptrdiff_t offset) {
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    using Void = std::conditional_t<std::is_const_v<From>, const void, void>;
    if (offset == kNone) return nullptr;
    return static_cast<To*>(static_cast<Void*>(reinterpret_cast<Byte*>(p) + offset));
}
}  // namespace cast_detail

// dynamic_cast<To*>(p) for the engine's polymorphic objects (components looked up by type, most of all), at the
// cost of one table probe once a dynamic type has been seen: the frame loop asks "is this a Canvas, a Graphic, an
// IGridCell..." thousands of times a frame, and a failing dynamic_cast compares type names. The offset of a
// dynamic type's To part from its From part is fixed for a complete object (no component uses virtual
// inheritance), so the first answer holds for every later object of that type. Only for complete objects: not
// from constructors or destructors.
template <class To, class From>
To* FastCast(From* p) {
    static_assert(std::is_polymorphic_v<From>);
    if constexpr (std::is_base_of_v<To, From>) {
        return p;
    } else {
        if (!p) return nullptr;
        const std::type_info* type = &typeid(*p);
        const std::ptrdiff_t* offset = cast_detail::castTable<To, From>.Find(type);
        return cast_detail::Apply<To>(p, offset ? *offset : cast_detail::Learn<To>(p, type));
    }
}

}  // namespace engine
