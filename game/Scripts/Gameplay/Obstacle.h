#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "game/Scripts/Gameplay/Grid/ObstacleType.h"

// An object standing on a cell. A breakable one shows one sprite layer per remaining hit; each hit shrinks the
// current layer away and pops the next one in; the last hit hides the whole object.
class Obstacle : public engine::Component {
public:
    void OnUnbreakableObstacleHit();
    bool IsDestroyed() const { return currentHitCount >= maxHitCount; }
    ::ObstacleType ObstacleType() const { return obstacleType; }
    void SetObstacleType(::ObstacleType type) { obstacleType = type; }
    int CurrentHitCount() const { return currentHitCount; }

    void Reflect(engine::Reflector& r) override;

    ::ObstacleType obstacleType = ::ObstacleType::Breakable;
    std::vector<engine::Ref<engine::GameObject>> obstacleSpriteLayers;
    int maxHitCount = 2;

private:
    int currentHitCount = 0;
};
