#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Object.h"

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
        h->owner = OwnerOf(obj);
        h->hasOwner = h->owner.lock() != nullptr;
        h->fn = [obj, method](Args... a) { (obj->*method)(a...); };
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
        h->owner = owner.life();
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

    void Raise(Args... args) {
        Prune();
        const auto snapshot = handlers_;
        for (const auto& h : snapshot) {
            if (h->removed) continue;
            if (h->hasOwner) {
                auto life = h->owner.lock();
                if (!life || !life->alive) continue;
            }
            Guarded("event handler", [&] { h->fn(args...); });
        }
    }
    bool HasListeners() {
        Prune();
        return !handlers_.empty();
    }
    std::size_t ListenerCount() {
        Prune();
        return handlers_.size();
    }
    void Clear() {
        for (auto& h : handlers_) h->removed = true;
        handlers_.clear();
    }

private:
    struct Handler {
        std::string key;
        std::weak_ptr<Liveness> owner;
        bool hasOwner = false;
        bool removed = false;
        std::function<void(Args...)> fn;
        const char* label = "";
    };
    template <class C>
    static std::weak_ptr<Liveness> OwnerOf(C* obj) {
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
            if ((*it)->key == key) {
                (*it)->removed = true;
                handlers_.erase(std::next(it).base());
                return;
            }
        }
    }
    void Prune() {
        std::erase_if(handlers_, [](const std::shared_ptr<Handler>& h) {
            if (!h->hasOwner) return false;
            auto life = h->owner.lock();
            return !life || !life->alive;
        });
    }
    std::vector<std::shared_ptr<Handler>> handlers_;
    int nextFree_ = 0;
};

}  // namespace engine
