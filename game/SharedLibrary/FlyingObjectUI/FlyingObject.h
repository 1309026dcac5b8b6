#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routines/Task.h"

namespace kit::Model {

// One flying icon. Fly pops it in, moves it to a world point in 1 s (in-back), shrinks it a little on the way,
// then calls back and destroys it. Where it starts is wherever its driver placed it.
class FlyingObject : public engine::Component {
public:
    // `localDestination` is a world position, whatever its name says. A second call during a flight kills the
    // first flight's tweens, so that flight runs through its remaining steps at once.
    engine::Task Fly(engine::Vector3 localDestination, std::function<void()> onFlyComplete);
};

}  // namespace kit::Model
