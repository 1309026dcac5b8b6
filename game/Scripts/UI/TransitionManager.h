#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "game/Scripts/Utility/SCENE_NUM.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine
class GameManager;

// Scene changes behind a mask that grows over the screen with a popping loading text. Survives scene loads, with
// the mask and the text as part of its object.
class TransitionManager : public engine::Component {
public:
    static inline engine::Ref<TransitionManager> instance;
    static constexpr int maskScaleFactor = 30;
    static inline engine::Event<> OnLevelTransitionComplete;

    // Covers the screen, loads the scene and uncovers it. A call while a transition runs is ignored.
    void ChangeLevel(SCENE_NUM sceneNum);
    void FadeOut(std::function<void()> callback = {});
    void FadeIn(std::function<void()> callback = {});
    // From a ChangeLevel that was taken until the screen is uncovered again.
    bool IsTransitioning() const { return isTransitioning; }

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::RectTransform> maskImage;

private:
    engine::Routine AsyncLoadScene(int index, std::function<void()> callback);

    engine::Ref<GameManager> _gameManager;
    bool isTransitioning = false;
};
