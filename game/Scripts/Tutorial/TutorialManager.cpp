/*
 * Walks through a list of tutorial steps, keeping its progress in Preferences so that it survives
 * scene reloads. Start leads to StartCurrentTutorial, which reads the stored id and starts that
 * step. EndTutorial ends a step and hands over, at once or after a delay, to EndTutioralBehavior,
 * which stores the next id and then finishes, stops at a level gate or starts the next step. Ids
 * count from 1, so the list index is the id minus 1.
 */
#include "game/Scripts/Tutorial/TutorialManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/platform/Preferences.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Tutorial/Tutorial.h"

using engine::Preferences;

// StartTutorial is overloaded; the cast selects the version that takes a step id.
ENGINE_REGISTER_COMPONENT(TutorialManager)
    .Method("StartTutorial", static_cast<void (TutorialManager::*)(int)>(&TutorialManager::StartTutorial));

namespace {
constexpr float kAdvanceDelay = 1.25f;

// The level a step waits for when the advance reaches it; 0: none.
int GateOf(int stepId) {
    switch (stepId) {
        case 3: return 3;
        case 4: return 6;
        case 5: return 10;
        default: return 0;
    }
}
}  // namespace

void TutorialManager::Awake() {
    instance = this;
    isTutorialFinished = Preferences::GetInt(tutorialString, 0) != 0;
}

void TutorialManager::Start() { StartCoroutine(StartAfterFirstFrame()); }

engine::Routine TutorialManager::StartAfterFirstFrame() {
    co_await engine::WaitForFrames{1};
    StartTutorial(false, 0);
}

// Reading can also write: when no id is stored yet, 1 is saved and returned.
int TutorialManager::CurrentTutorialID() {
    if (Preferences::HasKey(tutorialID)) {
        // The store only ever holds ids from 1 up; a damaged one must not index before the list.
        currentTutorialId = std::max(1, Preferences::GetInt(tutorialID, 0));
        return currentTutorialId;
    }
    currentTutorialId = 1;
    Preferences::SetInt(tutorialID, 1);
    return 1;
}

void TutorialManager::CurrentTutorialID(int value) {
    currentTutorialId = value;
    Preferences::SetInt(tutorialID, value);
}

void TutorialManager::StartTutorial(bool applyDelay, float delay) {
    if (!applyDelay) {
        StartCurrentTutorial();
        return;
    }
    StartCoroutine(StartAfter(delay));
}

engine::Routine TutorialManager::StartAfter(float seconds) {
    co_await engine::WaitForSecondsRealtime{seconds};
    StartCurrentTutorial();
}

void TutorialManager::StartCurrentTutorial() {
    const int n = CurrentTutorialID();
    // The stored id may lie one past the end once the last step is done: with 5 steps it is 6, and
    // 5 >= 5 returns before the list is indexed.
    if (n - 1 >= TutorialCount()) return;
    allTutorials[static_cast<std::size_t>(n - 1)]->OnTutorialStart();
}

bool TutorialManager::InRange(int id, const char* operation) const {
    if (id >= 1 && id <= TutorialCount()) return true;
    engine::Log::Warning(std::string("TutorialManager: ") + operation + " of step " + std::to_string(id) +
                         " ignored: the steps are 1 to " + std::to_string(TutorialCount()));
    return false;
}

void TutorialManager::StartTutorial(int id) {
    if (!InRange(id, "start")) return;
    allTutorials[static_cast<std::size_t>(id - 1)]->OnTutorialStart();
}

void TutorialManager::EndTutorial(int id, bool applyDelay) {
    if (!InRange(id, "end")) return;
    allTutorials[static_cast<std::size_t>(id - 1)]->OnTutorialEnd();
    if (!applyDelay) {
        EndTutioralBehavior(id);
        return;
    }
    // A routine of the manager: a scene reload before it fires takes it away with the manager.
    StartCoroutine(AdvanceAfter(kAdvanceDelay, id));
}

engine::Routine TutorialManager::AdvanceAfter(float seconds, int id) {
    co_await engine::WaitForSecondsRealtime{seconds};
    EndTutioralBehavior(id);
}

void TutorialManager::EndTutioralBehavior(int /*id*/) {
    // The new id is stored before the checks below. Moving on from step 3 saves 4 first, so
    // progress is kept even if the gate for level 6 then holds step 4 back.
    CurrentTutorialID(CurrentTutorialID() + 1);
    const int n = CurrentTutorialID();
    if (n - 1 >= TutorialCount()) {
        Preferences::SetInt(tutorialString, 1);
        isTutorialFinished = true;
        return;
    }
    if (const int gate = GateOf(n); gate != 0) {
        const std::shared_ptr<PlayerData> player = GameManager::instance->GetPlayerData();
        if (!player)
            throw std::runtime_error("TutorialManager: no player record for the level gate of step " +
                                     std::to_string(n));
        // The held step is picked up by StartCurrentTutorial at a later scene start, which tests
        // no gate.
        if (player->currentLevelId != gate) return;
    }
    StartTutorial(false, 0);
}

void TutorialManager::Reflect(engine::Reflector& r) { r.Field("allTutorials", allTutorials); }
