#pragma once
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/SharedLibrary/Generic/CommonBehaviour.h"

namespace kit {

// Makes T (the deriving component) a single instance reached through Instance(). The first T created is kept;
// a later one on another object has that whole object destroyed at once, before its Init() could run. A second
// T on the instance's own object is no duplicate: it runs Init() too, and the instance stays the first.
template <class T>
class SingletonBehaviour : public CommonBehaviour {
public:
    // The registered instance; when there is none alive, the first active T of the loaded scenes (or none).
    static engine::Ref<T> Instance() {
        static_assert(std::is_base_of_v<engine::Component, T>, "a singleton is a component type");
        if (!instance) instance = engine::FindObjectOfType<T>();
        return instance;
    }

    // Run once by the creation step of an accepted instance.
    virtual void Init() {}

    // The creation step: registration, or the duplicate's removal. Subclasses set up in Init().
    void Awake() final {
        const engine::Ref<T> mine = GetComponent<T>();
        if (instance && !instance.IsSameAs(mine)) {
            engine::DestroyImmediate(gameObject());
            return;
        }
        instance = mine;
        Init();
    }

private:
    static inline engine::Ref<T> instance;
};

}  // namespace kit
