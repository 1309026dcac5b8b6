#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/base/Object.h"
#include "engine/core/ComponentCast.h"

namespace engine {

std::string DemangledName(const std::type_info& t);

// A weak handle to an engine object or to one of its interfaces. `if (ref)` is the engine's null test: a
// destroyed object counts as none. `ref->` on an empty or dead handle throws MissingReference, which the
// frame loop's guard logs. Two handles are equal when they name the same object, alive or not.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}    // NOLINT
    Ref(T* p) { Reset(p); }   // NOLINT
    Ref(T& p) { Reset(&p); }  // NOLINT
    // A handle to `p`, which is (an interface of) the engine object whose liveness flag `life` is: for the object
    // model, which holds the object already.
    Ref(T* p, LifeToken life) : ptr_(p), life_(p ? std::move(life) : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : ptr_(o.Raw()), life_(o.token()) {}  // NOLINT

    explicit operator bool() const { return ptr_ && life_ && life_->alive; }
    T* Get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    T& Checked() const {
        if (!*this) throw MissingReference("missing reference to " + DemangledName(typeid(T)));
        return *ptr_;
    }

    // Downcast (or cross-cast to an interface); none when the object is of another type or dead.
    template <class U>
    Ref<U> As() const {
        if (!*this) return {};
        U* u = dynamic_cast<U*>(ptr_);
        return u ? Ref<U>(u) : Ref<U>();
    }

    // Identity, whether or not the object still lives.
    const LifeToken& token() const { return life_; }
    T* Raw() const { return ptr_; }
    bool IsSameAs(const Ref& o) const { return life_ == o.life_ && ptr_ == o.ptr_; }
    void Reset(T* p = nullptr) {
        ptr_ = p;
        life_ = nullptr;
        if (!p) return;
        if constexpr (std::is_base_of_v<Object, T>) {
            life_ = static_cast<const Object*>(p)->life();
        } else {
            if (auto* o = FastCast<const Object>(p)) life_ = o->life();  // an interface of an engine object
        }
        if (!life_) ptr_ = nullptr;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return life_ == o.token() && (ptr_ == nullptr) == (o.Raw() == nullptr);
    }
    bool operator==(std::nullptr_t) const { return !*this; }

private:
    // The pointer first: a holder's hot fields that end in a handle reach its pointer a line sooner.
    T* ptr_ = nullptr;
    LifeToken life_;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.token().get()); }
};
