#pragma once
#include "engine/core/GameObject.h"
#include "game/SharedLibrary/Generic/SingletonBehaviour.h"

namespace kit {

// A SingletonBehaviour whose accepted instance keeps its object across scene loads.
template <class T>
class DontDestroySingletonBehaviour : public SingletonBehaviour<T> {
public:
    void Init() override {
        SingletonBehaviour<T>::Init();
        engine::DontDestroyOnLoad(this->gameObject());
    }
};

}  // namespace kit
