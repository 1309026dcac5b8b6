#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Object.h"

namespace engine {

// A static game event. Handlers are added by (object, member) so that Remove with the same pair works as a
// delegate's -= does, or by a token object; a handler whose object has been destroyed is skipped and dropped.
// Raise dispatches over a snapshot: handlers added meanwhile wait for the next raise, handlers removed meanwhile
// are not called. Each handler runs through the fault guard.
template <class... Args>
class Event {
public:
    template <class C>
    void Add(C* obj, void (C::*method)(Args...)) {
        if (!obj) return;
        auto h = std::make_shared<Handler>();
        h->key = Key(obj, method);
        SetOwner(*h, OwnerOf(obj));
        h->fn = [obj, method](Args... a) { (obj->*method)(std::forward<Args>(a)...); };
        h->label = "event handler";
        handlers_.push_back(std::move(h));
    }
    template <class C>
    void Remove(C* obj, void (C::*method)(Args...)) {
        RemoveKey(Key(obj, method));
    }
    // A handler tied to `owner`; it is dropped when the owner is destroyed or when Remove(owner) is called.
    void Add(const Object& owner, std::function<void(Args...)> fn) {
        auto h = std::make_shared<Handler>();
        h->key = KeyOf(&owner);
        SetOwner(*h, owner.life());
        h->hasOwner = true;
        h->fn = std::move(fn);
        handlers_.push_back(std::move(h));
    }
    void Remove(const Object& owner) { RemoveKey(KeyOf(&owner)); }
    // A handler with no owner (tests, tools); returns an id for RemoveById.
    int AddFree(std::function<void(Args...)> fn) {
        auto h = std::make_shared<Handler>();
        h->key = "free:" + std::to_string(++nextFree_);
        h->fn = std::move(fn);
        handlers_.push_back(std::move(h));
        return nextFree_;
    }
    void RemoveById(int id) { RemoveKey("free:" + std::to_string(id)); }

    // The handlers present when it starts are called in order by index: while a raise runs, nothing leaves the
    // list (a removed handler is only flagged, and dropped once no raise runs), so no copy of the list is needed.
    void Raise(Args... args) {
        Prune();
        ++raising_;
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n && i < handlers_.size(); ++i) {
            Handler& h = *handlers_[i];
            if (h.removed || Dead(h)) continue;
            Guarded("event handler", [&] { h.fn(args...); });
        }
        --raising_;
    }
    bool HasListeners() {
        Prune();
        for (const auto& h : handlers_)
            if (!h->removed && !Dead(*h)) return true;
        return false;
    }
    std::size_t ListenerCount() {
        Prune();
        std::size_t count = 0;
        for (const auto& h : handlers_)
            if (!h->removed && !Dead(*h)) ++count;
        return count;
    }
    void Clear() {
        for (auto& h : handlers_) h->removed = true;
        if (raising_ == 0) handlers_.clear();
    }

private:
    struct Handler {
        std::string key;
        std::weak_ptr<Liveness> owner;
        const Liveness* life = nullptr;  // owner's flag, read only while `owner` has not expired
        bool hasOwner = false;
        bool removed = false;
        std::function<void(Args...)> fn;
        const char* label = "";
    };
    static void SetOwner(Handler& h, const std::shared_ptr<Liveness>& life) {
        h.owner = life;
        h.life = life.get();
        h.hasOwner = life != nullptr;
    }
    // An owner destroyed (or its flag gone): read without taking a reference.
    static bool Dead(const Handler& h) { return h.hasOwner && (h.owner.expired() || !h.life->alive); }
    template <class C>
    static std::shared_ptr<Liveness> OwnerOf(C* obj) {
        if constexpr (std::is_base_of_v<Object, C>) {
            return static_cast<const Object*>(obj)->life();
        } else {
            if (auto* o = dynamic_cast<const Object*>(obj)) return o->life();
            return {};
        }
    }
    static std::string KeyOf(const void* p) {
        std::string k(sizeof(p), '\0');
        std::memcpy(k.data(), &p, sizeof(p));
        return k;
    }
    template <class C, class M>
    static std::string Key(C* obj, M method) {
        std::string k = KeyOf(static_cast<const void*>(obj));
        k.append(sizeof(M), '\0');
        std::memcpy(k.data() + sizeof(void*), &method, sizeof(M));
        return k;
    }
    void RemoveKey(const std::string& key) {
        // Like a delegate's -=, removes the last matching subscription.
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if ((*it)->removed || (*it)->key != key) continue;
            (*it)->removed = true;
            if (raising_ == 0) handlers_.erase(std::next(it).base());
            return;
        }
    }
    // Drops removed handlers and those whose owner is gone, unless a raise is walking the list.
    void Prune() {
        if (raising_ > 0) return;
        std::erase_if(handlers_, [](const std::shared_ptr<Handler>& h) { return h->removed || Dead(*h); });
    }
    std::vector<std::shared_ptr<Handler>> handlers_;
    int nextFree_ = 0;
    int raising_ = 0;  // raises under way (a handler may raise again)
};

}  // namespace engine
