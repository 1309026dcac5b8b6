#include "game/Scripts/Gameplay/LevelController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/Popup/LevelOverPopup.h"
#include "game/Scripts/UI/UiManager.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(LevelController);

namespace {
struct Clock {
    int minutes, seconds;
};
// std::fmod(t, 60) to the bit, without the library call of every frame: below 2^24, once q is the true whole
// quotient (the rounded division is off by one at most), 60q is exact and so is t - 60q (the two are within a
// factor of two of each other, or q is 0).
float Mod60(float t) {
    if (!(t >= 0 && t < 16777216.f)) return std::fmod(t, 60.f);
    float q = std::floor(t / 60.f);
    if (q * 60.f > t)
        q -= 1;
    else if ((q + 1) * 60.f <= t)
        q += 1;
    return t - q * 60.f;
}
Clock ClockOf(float t) {
    if (!(t > 0)) t = 0;
    return {static_cast<int>(std::floor(t / 60.f)), static_cast<int>(std::floor(Mod60(t)))};
}
std::string Format(Clock c) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", c.minutes, c.seconds);
    return text;
}
}  // namespace

std::string LevelController::FormatTime(float t) { return Format(ClockOf(t)); }

KingdomRanking LevelController::RankKingdoms(const std::vector<Ref<Kingdom>>& list) {
    KingdomRanking ranking;
    for (const auto& k : list)
        if (k) ranking.emplace_back(k, k->GetOwnedCellsCount());
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return ranking;
}

std::string LevelController::ResultTitle(const KingdomRanking& ranking) {
    const bool won = !ranking.empty() && ranking.front().first && ranking.front().first->IsPlayerKingdom();
    return won ? "YOU WIN!" : "YOU LOSE!";
}

void LevelController::Start() { timeRemaining = levelDuration; }

void LevelController::Update() {
    if (timeRemaining > 0) {
        timeRemaining -= engine::Time::deltaTime();
        UpdateTimerDisplay();
    } else {
        timeRemaining = 0;
        OnTimerEnd();
    }
}

// The label is formatted again only when the whole minutes or seconds shown change.
void LevelController::UpdateTimerDisplay() {
    const Clock shown = ClockOf(timeRemaining);
    if (!labelSet_ || shown.minutes != shownMinutes_ || shown.seconds != shownSeconds_) {
        label_ = Format(shown);
        labelSet_ = true;
        shownMinutes_ = shown.minutes;
        shownSeconds_ = shown.seconds;
    }
    if (timerText && timerText->text != label_) timerText->text = label_;
}

void LevelController::OnTimerEnd() {
    if (OnLevelEnd.HasListeners()) OnLevelEnd.Raise();
    if (!rankingDone_) {
        rankingDone_ = true;
        finalRanking_ = RankKingdoms(kingdoms);
        std::cout << "Ranking:\n";
        int place = 1;
        for (const auto& [kingdom, count] : finalRanking_)
            std::cout << "  " << place++ << ". " << kingdom->displayName << " " << count << " cells\n";
        std::cout << ResultTitle(finalRanking_) << std::endl;
    }
    if (!popupOpened_) popupOpened_ = TryOpenResultPopup();
}

// The result popup is reached through the game scene's UI controller, which may not be alive yet on the first
// time-up frame (a level time of 0 or less); the caller retries on later frames until this succeeds.
bool LevelController::TryOpenResultPopup() {
    const Ref<UiManager> ui = UiManager::GetInstance();
    if (!ui) return false;
    const Ref<GameSceneUiController> controller = ui->GetGameSceneUiController();
    if (!controller) return false;
    const Ref<LevelOverPopup> popup = controller->LevelOverPopup();
    if (!popup) return false;
    // Reached once: a fault in the popup's content is logged once, not on every later frame.
    popupOpened_ = true;
    popup->SetKingdoms(finalRanking_);
    popup->SetView(true, 0.2f, 0.3f, 1.0f);
    return true;
}

void LevelController::Reflect(engine::Reflector& r) {
    r.Field("timerText", timerText);
    r.Field("levelDuration", levelDuration);
    r.Field("kingdoms", kingdoms);
}
