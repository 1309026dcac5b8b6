#pragma once
#include "game/Scripts/UI/UiController.h"

namespace engine {
class Text;
}
class LevelOverPopup;

// The game scene's UI controller: the top-bar coin counter and the result popup.
class GameSceneUiController : public UiController {
public:
    engine::Ref<::LevelOverPopup> LevelOverPopup() const { return levelOverPopup; }

    // The counter shows the balance at once and flashes green (gain) or red (loss) with a short punch.
    void UpdateTopHudCoins(bool isIncreased);

    void Reflect(engine::Reflector& r) override;

    // settings (content)
    engine::Ref<engine::Text> coinText;
    engine::Ref<::LevelOverPopup> levelOverPopup;
};
