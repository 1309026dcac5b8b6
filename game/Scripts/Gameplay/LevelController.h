#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class Text;
}
class Kingdom;

using KingdomRanking = std::vector<std::pair<engine::Ref<Kingdom>, int>>;

// The level clock: counts the level time down on its label, then raises OnLevelEnd on every frame, and once
// ranks the kingdoms by owned cells for the result.
class LevelController : public engine::Component {
public:
    static inline engine::Event<> OnLevelEnd;

    // The formatted label for a remaining time: "{0:00}:{1:00}" of whole minutes and seconds.
    static std::string FormatTime(float timeRemaining);
    // Kingdoms with their owned-cell counts, most first; equal counts keep the listed order.
    static KingdomRanking RankKingdoms(const std::vector<engine::Ref<Kingdom>>& kingdoms);
    // "YOU WIN!" when the player's kingdom heads the ranking, else "YOU LOSE!".
    static std::string ResultTitle(const KingdomRanking& ranking);

    float TimeRemaining() const { return timeRemaining; }
    bool IsLevelOver() const { return rankingDone_; }
    const KingdomRanking& FinalRanking() const { return finalRanking_; }
    const std::string& TimerLabel() const { return label_; }

    void Start() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    engine::Ref<engine::Text> timerText;
    float levelDuration = 120;
    std::vector<engine::Ref<Kingdom>> kingdoms;

private:
    void UpdateTimerDisplay();
    void OnTimerEnd();
    bool TryOpenResultPopup();

    float timeRemaining = 0;
    bool rankingDone_ = false;
    bool popupOpened_ = false;
    KingdomRanking finalRanking_;
    std::string label_;
    bool labelSet_ = false;
    int shownMinutes_ = 0, shownSeconds_ = 0;  // what label_ shows
};
