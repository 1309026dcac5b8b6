/*
 * Refreshes the coin counter: tints it, starts a punch on its scale and writes the balance read
 * from the game manager, so the balance must be changed before the call. When the punch ends, the
 * counter goes back to white at scale one.
 */
#include "game/Scripts/UI/GameSceneUiController.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/UI/Popup/LevelOverPopup.h"
#include "game/Scripts/Utility/Statics.h"

ENGINE_REGISTER_COMPONENT(GameSceneUiController);

void GameSceneUiController::UpdateTopHudCoins(bool isIncreased) {
    engine::Text& text = *coinText;
    text.color = isIncreased ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
    // Held by the callback as a Ref, so a counter destroyed during the punch is skipped.
    const engine::Ref<engine::Text> counter = coinText;
    engine::Tweens::PunchScale(text.transform(), {0.2f, 0.2f, 0.2f}, 0.25f, 1, 1).OnComplete([counter] {
        if (!counter) return;
        counter->transform().localScale = {1, 1, 1};
        counter->color = {1, 1, 1, 1};
    });
    text.text = Statics::FormatNumber(GameManager::instance->GetCurrentCoinAmount());
}

void GameSceneUiController::Reflect(engine::Reflector& r) {
    UiController::Reflect(r);
    r.Field("coinText", coinText);
    r.Field("levelOverPopup", levelOverPopup);
}
