/*
 * Counts the hits on an obstacle and swaps its sprite layers with scale tweens until the object is
 * switched off. The hit count doubles as the index of the layer on show, which is why Reflect
 * checks the number of layers on loading.
 */
#include "game/Scripts/Gameplay/Obstacle.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(Obstacle);

void Obstacle::OnUnbreakableObstacleHit() {
    // Other types ignore the hit altogether; their count stays as it is.
    if (obstacleType != ::ObstacleType::Breakable) return;
    auto layerAt = [this](int index) -> Ref<engine::GameObject> {
        if (index < 0 || index >= static_cast<int>(obstacleSpriteLayers.size())) return {};
        return obstacleSpriteLayers[static_cast<std::size_t>(index)];
    };
    if (Ref<engine::GameObject> current = layerAt(currentHitCount)) {
        engine::Tweens::Scale(current->transform(), engine::Vector3::zero(), 0.5f)
            .SetEase(engine::Ease::OutBack)
            .OnComplete([current] {
                // Runs when the tween ends, by which time the layer may have been destroyed.
                if (current) current->SetActive(false);
            });
    }
    // Sits between the two look-ups: before it the count names the old layer, after it the next.
    // With maxHitCount 2, the first hit swaps layer 0 for 1 and the second ends it.
    ++currentHitCount;
    if (currentHitCount >= maxHitCount) {
        gameObject().SetActive(false);
        return;
    }
    if (Ref<engine::GameObject> next = layerAt(currentHitCount)) {
        // Shrunk before it is shown, so it does not flash at its earlier size.
        next->transform().localScale = engine::Vector3::zero();
        next->SetActive(true);
        engine::Tweens::Scale(next->transform(), engine::Vector3::one(), 0.5f).SetEase(engine::Ease::OutBack);
    }
}

void Obstacle::Reflect(engine::Reflector& r) {
    r.Field("obstacleType", obstacleType);
    r.Field("obstacleSpriteLayers", obstacleSpriteLayers);
    r.Field("maxHitCount", maxHitCount);
    if (!r.Reading() || obstacleType != ::ObstacleType::Breakable) return;
    // Layer k shows while k hits have been taken, for k from 0 to maxHitCount - 1.
    if (static_cast<int>(obstacleSpriteLayers.size()) < maxHitCount)
        r.Invalid("obstacleSpriteLayers", "has " + std::to_string(obstacleSpriteLayers.size()) +
                                              " layers, fewer than maxHitCount " + std::to_string(maxHitCount));
}
