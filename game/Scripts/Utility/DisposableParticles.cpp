/*
 * Each enable plays the effect and starts a timer routine that hands the object back to the pool.
 */
#include "game/Scripts/Utility/DisposableParticles.h"

#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"

ENGINE_REGISTER_COMPONENT(DisposableParticles);

void DisposableParticles::OnEnable() {
    // Looked up on the first enable and kept for later reuses; the object must carry a
    // ParticleSystem.
    if (!particle) particle = GetComponent<engine::ParticleSystem>();
    particle->Play();
    StartCoroutine(WaitToDestroy());
}

engine::Routine DisposableParticles::WaitToDestroy() {
    co_await engine::WaitForSeconds{particle->duration};
    // Detached first, so that it does not enter the pool still tied to the parent it played under.
    transform().SetParent(nullptr, true);
    ObjectPool::instance()->ReturnToPool(engine::Ref<engine::GameObject>(gameObject()), 0);
}

void DisposableParticles::OnDisable() {
    if (particle) particle->Stop();
}
