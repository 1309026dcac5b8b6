/*
 * Presents the final ranking in two stages. SetKingdoms fills the rows, hides the spare ones and
 * leaves the used ones active at zero scale. ShowResults, started once the popup's open animation
 * has ended, scales those rows in one after another and the restart button last. SetKingdoms
 * therefore has to run before the popup has finished opening.
 */
#include "game/Scripts/UI/Popup/LevelOverPopup.h"

#include "engine/base/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Scripts/Gameplay/Buildings/Castle.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/UI/TransitionManager.h"
#include "game/Scripts/Utility/SCENE_NUM.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(LevelOverPopup).Method("RestartButtonClicked", &LevelOverPopup::RestartButtonClicked);

namespace {
// The renderer of the kingdom's castle; none (and one log line) when the level gives it no castle picture.
Ref<engine::SpriteRenderer> CastleRendererOf(const Kingdom& kingdom) {
    const Ref<Castle> castle = kingdom.Castle();
    if (castle && castle->CastleSprite()) return castle->CastleSprite();
    // The caller then leaves the row's picture and tint as they were, and still shows the row.
    engine::Log::Error("LevelOverPopup: kingdom \"" + kingdom.displayName + "\" has no castle sprite to show");
    return {};
}
}  // namespace

void KingdomScoreHolder::Reflect(engine::Reflector& r) {
    r.Field("castleImg", castleImg);
    r.Field("resultHolder", resultHolder);
}

void LevelOverPopup::SetKingdoms(const std::vector<std::pair<Ref<Kingdom>, int>>& kingdoms) {
    // Walks the rows, not the ranking: with 4 rows and 3 kingdoms the row at index 3 is hidden,
    // while kingdoms beyond the last row are left out.
    for (std::size_t i = 0; i < kingdomScoreHolders.size(); ++i) {
        KingdomScoreHolder& row = kingdomScoreHolders[i];
        if (i >= kingdoms.size()) {
            if (row.resultHolder) row.resultHolder->gameObject().SetActive(false);
            continue;
        }
        const Kingdom& kingdom = *kingdoms[i].first;
        if (row.castleImg) {
            // Castles share one sprite tinted per kingdom, so the row takes the tint too: rows of one white castle
            // would not tell the kingdoms apart.
            if (const Ref<engine::SpriteRenderer> castle = CastleRendererOf(kingdom)) {
                row.castleImg->sprite = castle->sprite;
                row.castleImg->color = castle->color;
            }
        }
        row.resultHolder->localScale = {0, 0, 0};
        row.resultHolder->gameObject().SetActive(true);
        // The title depends on the first entry alone, so a player ranked second has lost. An empty
        // ranking leaves the title untouched.
        if (i != 0) continue;
        if (kingdom.IsPlayerKingdom()) {
            titleImage->sprite = winTitleImage;
            titleText->text = "YOU WIN!";
        } else {
            titleImage->sprite = lostTitleImage;
            titleText->text = "YOU LOSE!";
            const Ref<engine::RectTransform> rect = titleText->GetComponent<engine::RectTransform>();
            if (rect) rect->anchorMin = {0, 0.25f};
        }
    }
}

void LevelOverPopup::OnPopupEnabled() { StartCoroutine(ShowResults()); }

engine::Routine LevelOverPopup::ShowResults() {
    for (std::size_t i = 0; i < kingdomScoreHolders.size(); ++i) {
        const Ref<engine::Transform> holder = kingdomScoreHolders[i].resultHolder;
        // A hidden row is passed over without spending its 0.15 s wait.
        if (!holder || !holder->gameObject().activeSelf()) continue;
        engine::Tweens::Scale(*holder, engine::Vector3{1, 1, 1}, 0.2f).SetEase(engine::Ease::OutBack);
        // Shorter than the 0.2 s growth, so neighbouring rows overlap. Three rows start at about
        // 0, 0.15 and 0.3 s, and the button at 0.3 + 0.15 + 0.5 = 0.95 s.
        co_await engine::WaitForSeconds{0.15f};
    }
    co_await engine::WaitForSeconds{0.5f};
    engine::Tweens::Scale(restartButton->transform(), engine::Vector3{1, 1, 1}, 0.2f).SetEase(engine::Ease::OutBack);
}

void LevelOverPopup::RestartButtonClicked() {
    // The panel shrinks for 0.3 s and a backdrop then fades for 0.2 s, while the transition's
    // cover, started next, grows beside them. The opacity is not read on closing.
    SetView(false, 0.2f, 0.3f, 1.0f);
    TransitionManager::instance->ChangeLevel(SCENE_NUM::GAME_SCENE);
}

void LevelOverPopup::Reflect(engine::Reflector& r) {
    PopupBase::Reflect(r);
    r.Field("kingdomScoreHolders", kingdomScoreHolders);
    r.Field("titleImage", titleImage);
    r.Field("titleText", titleText);
    r.Field("winTitleImage", winTitleImage);
    r.Field("lostTitleImage", lostTitleImage);
    r.Field("restartButton", restartButton);
}
