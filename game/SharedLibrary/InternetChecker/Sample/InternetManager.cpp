/*
 * Awaits the assigned checker's CheckNetwork and discards the answer, so the result is neither
 * shown nor stored here.
 */
#include "game/SharedLibrary/InternetChecker/Sample/InternetManager.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace kit {

ENGINE_REGISTER_COMPONENT(InternetManager);

void InternetManager::Reflect(engine::Reflector& r) { r.Field("InternetChecker", InternetChecker); }

engine::Task InternetManager::Check() { co_await InternetChecker->CheckNetwork(); }

}  // namespace kit
