/*
 * Runs one routine that loads the game scene with its activation held back, while the bar follows
 * the load at a limited speed.
 */
#include "game/Scripts/Utility/InitialSceneControl.h"

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Slider.h"
#include "game/Scripts/Utility/SCENE_NUM.h"

ENGINE_REGISTER_COMPONENT(InitialSceneControl);

void InitialSceneControl::Start() { StartCoroutine(ChangeScene(static_cast<int>(SCENE_NUM::GAME_SCENE))); }

engine::Routine InitialSceneControl::ChangeScene(int nextScene) {
    progressSlider->SetValue(0);
    co_await engine::WaitForSeconds{1};
    const std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(nextScene);
    op->allowSceneActivation = false;
    float progress = 0;
    while (!op->isDone) {
        const float step = engine::Time::deltaTime();
        const float target = op->progress;
        // Moves by at most the frame time, so the bar needs at least 0.9 seconds to reach 0.9.
        // With a step of 0.016, 0.5 goes to 0.516, while 0.89 lands exactly on a target of 0.9.
        progress = std::abs(target - progress) <= step ? target : progress + (target > progress ? step : -step);
        progressSlider->SetValue(progress);
        // The load has to report 0.9 while still held back, or the scene is never let in.
        if (progress >= 0.9f) {
            progressSlider->SetValue(1);
            op->allowSceneActivation = true;
        }
        co_await engine::WaitForFrames{1};
    }
}

void InitialSceneControl::Reflect(engine::Reflector& r) { r.Field("progressSlider", progressSlider); }
