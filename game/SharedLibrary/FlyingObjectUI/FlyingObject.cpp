#include "game/SharedLibrary/FlyingObjectUI/FlyingObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace kit::Model {

[[maybe_unused]] static auto registration =
    engine::Registry::Instance().RegisterComponent<FlyingObject>("FlyingObject");

engine::Task FlyingObject::Fly(engine::Vector3 localDestination, std::function<void()> onFlyComplete) {
    // The icon may go while it flies (with its scene, or destroyed by others): then the flight ends at its next
    // step with the missing reference, which the task logs.
    const engine::Ref<engine::Transform> icon(transform());
    engine::Tweens::Kill(*icon, false);
    engine::Tweens::Move(*icon, localDestination, 1.0f).SetEase(engine::Ease::InBack);
    co_await engine::Tweens::Scale(*icon, 0.7f, 0.3f).From(0.f).SetEase(engine::Ease::OutBounce).WaitForCompletion();
    co_await engine::Tweens::Scale(*icon, 0.5f, 0.7f).WaitForCompletion();
    if (onFlyComplete) onFlyComplete();
    engine::Destroy(icon->gameObject());
}

}  // namespace kit::Model
