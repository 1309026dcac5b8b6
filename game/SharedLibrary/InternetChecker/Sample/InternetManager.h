#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Task.h"
#include "game/SharedLibrary/InternetChecker/InternetChecker.h"

namespace kit {

// Sample: awaits one reachability check on its first frame.
class InternetManager : public engine::Component {
public:
    void Start() override { Check(); }
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    engine::Ref<kit::InternetChecker> InternetChecker;

private:
    engine::Task Check();
};

}  // namespace kit
