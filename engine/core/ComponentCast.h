#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

// A small map from a dynamic type (its type_info's address) to what was learnt about that type, for per-type
// answers that are asked again and again: open addressing, one probe in the common case. A type whose type_info
// had two addresses (not within one executable, but possible across shared libraries) just takes two slots.
template <class V>
class TypeTable {
public:
    const V* Find(const std::type_info* t) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(t, mask);; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.type == t) return &s.value;
            if (!s.type) return nullptr;
        }
    }
    const V& Insert(const std::type_info* t, const V& value) {
        if ((used_ + 1) * 2 > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            used_ = 0;
            for (const Slot& s : old)
                if (s.type) Insert(s.type, s.value);
        }
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash(t, mask);
        while (slots_[i].type) i = (i + 1) & mask;
        slots_[i] = {t, value};
        ++used_;
        return slots_[i].value;
    }

    void Clear() {
        slots_.assign(32, Slot{});
        used_ = 0;
    }

private:
    struct Slot {
        const std::type_info* type = nullptr;
        V value{};
    };
    static std::size_t Hash(const std::type_info* t, std::size_t mask) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) >> 3) * 0x9E3779B97F4A7C15ull >> 32) &
               mask;
    }
    std::vector<Slot> slots_ = std::vector<Slot>(32);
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
        static TypeTable<std::ptrdiff_t> table;
        const std::type_info* type = &typeid(*p);
        const std::ptrdiff_t* offset = table.Find(type);
        if (!offset) offset = &table.Insert(type, cast_detail::OffsetOf<To>(p));
        return cast_detail::Apply<To>(p, *offset);
    }
}

}  // namespace engine
