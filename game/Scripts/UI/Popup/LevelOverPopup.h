#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/routines/Routine.h"
#include "game/Scripts/UI/Popup/PopupBase.h"

namespace engine {
class Button;
class Image;
class Sprite;
class Text;
class Transform;
}  // namespace engine
class Kingdom;

// One result row.
struct KingdomScoreHolder {
    engine::Ref<engine::Image> castleImg;
    engine::Ref<engine::Transform> resultHolder;  // the whole row: shown, hidden and scaled as one
    void Reflect(engine::Reflector& r);
};

// The popup that ends a level: a row per ranked kingdom with its castle, the win or loss title, and the restart.
class LevelOverPopup : public PopupBase {
public:
    // The final ranking, best first, with each kingdom's owned-cell count (not shown).
    void SetKingdoms(const std::vector<std::pair<engine::Ref<Kingdom>, int>>& kingdoms);
    void RestartButtonClicked();

    void Reflect(engine::Reflector& r) override;

    // settings (content)
    std::vector<KingdomScoreHolder> kingdomScoreHolders;
    engine::Ref<engine::Image> titleImage;
    engine::Ref<engine::Text> titleText;
    std::shared_ptr<engine::Sprite> winTitleImage;
    std::shared_ptr<engine::Sprite> lostTitleImage;
    engine::Ref<engine::Button> restartButton;

protected:
    void OnPopupEnabled() override;

private:
    engine::Routine ShowResults();
};
