/*
 * Covers the screen, loads a scene and uncovers it again. ChangeLevel starts FadeOut; when the
 * mask is fully grown, AsyncLoadScene loads the scene, raises OnLevelTransitionComplete and calls
 * FadeIn, whose end allows the next change. The manager has to survive the load, since its own
 * coroutine carries on afterwards.
 */
#include "game/Scripts/UI/TransitionManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Scripts/GameManager.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(TransitionManager);

void TransitionManager::Awake() {
    if (!instance || instance.IsSameAs(Ref<TransitionManager>(this))) {
        instance = Ref<TransitionManager>(this);
    } else {
        engine::Destroy(gameObject());
    }
    engine::DontDestroyOnLoad(gameObject());
}

void TransitionManager::Start() { _gameManager = GameManager::instance; }

void TransitionManager::ChangeLevel(SCENE_NUM sceneNum) {
    // A second tap (restart pressed twice) must not queue a second cover and reload.
    if (isTransitioning) return;
    const Ref<TransitionManager> self(this);
    FadeOut([self, sceneNum] {
        if (self) self->StartCoroutine(self->AsyncLoadScene(static_cast<int>(sceneNum), {}));
    });
    // Stays set until FadeIn's mask tween ends, so requests made during the cover, the load or the
    // uncovering are dropped, not queued.
    isTransitioning = true;
}

void TransitionManager::FadeOut(std::function<void()> callback) {
    maskImage->gameObject().SetActive(true);
    loadingText->gameObject().SetActive(true);
    engine::Transform& text = loadingText->transform();
    text.localScale = {0, 0, 0};
    engine::Tweens::Scale(text, engine::Vector3{1, 1, 1}, 0.2f);
    const float s = static_cast<float>(maskScaleFactor);
    // The callback waits for this 0.5 s tween, not for the 0.2 s text, so loading starts behind
    // the finished cover.
    engine::Tweens::Scale(maskImage->transform(), engine::Vector3{s, s, s}, 0.5f)
        .OnComplete([callback = std::move(callback)] {
            if (callback) callback();
        });
}

engine::Routine TransitionManager::AsyncLoadScene(int index, std::function<void()> /*callback*/) {
    const std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(index);
    while (!op->isDone) co_await engine::WaitForFrames{1};
    // Listeners run with the new scene loaded but the mask still over it, before FadeIn starts to
    // shrink it.
    if (OnLevelTransitionComplete.HasListeners()) OnLevelTransitionComplete.Raise();
    FadeIn();
}

void TransitionManager::FadeIn(std::function<void()> callback) {
    const Ref<engine::Text> text = loadingText;
    engine::Tweens::Scale(text->transform(), engine::Vector3{0, 0, 0}, 0.2f).OnComplete([text] {
        if (text) text->gameObject().SetActive(false);
    });
    const Ref<TransitionManager> self(this);
    const Ref<engine::RectTransform> mask = maskImage;
    engine::Tweens::Scale(mask->transform(), engine::Vector3{0, 0, 0}, 0.5f)
        .OnComplete([self, mask, callback = std::move(callback)] {
            // Runs before the flag is cleared, so a ChangeLevel made from this callback would be
            // ignored.
            if (callback) callback();
            if (mask) mask->gameObject().SetActive(false);
            if (self) self->isTransitioning = false;
        });
}

void TransitionManager::Reflect(engine::Reflector& r) {
    r.Field("loadingText", loadingText);
    r.Field("maskImage", maskImage);
}
