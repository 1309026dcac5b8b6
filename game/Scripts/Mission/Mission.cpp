/*
 * Runs a single mission from its start to the hand-over to the manager. Control goes from
 * OnMissionStart through OnMissionEnd, AutoComplete and OnMissionButtonEndClick to
 * MissionEndSequence, which calls the manager's EndMission. Progress and the ended flag live in
 * Preferences under keys built from the id, so they outlast the component. The HUD widgets belong
 * to the manager and are shared by the missions, so isShowing decides whether a progress change
 * may touch them. Many steps are virtual, and the versions here are the defaults.
 */
#include "game/Scripts/Mission/Mission.h"

#include <stdexcept>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/platform/Preferences.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiShine.h"
#include "engine/ui/UiTweens.h"
#include "game/Scripts/Mission/MissionManager.h"
#include "game/Scripts/Utility/VibrationManager.h"

using engine::Preferences;
using engine::Ref;

ENGINE_REGISTER_COMPONENT(Mission).Method("OnMissionStart", &Mission::OnMissionStart);

// Searches from the back, so that of several entries under one key the newest goes first. The
// base() of the next reverse iterator points at the very entry that `it` names. The return must
// follow the erase, which invalidates the iterators.
void Mission::Delegate::Remove(const void* key) {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->first != key) continue;
        calls_.erase(std::next(it).base());
        return;
    }
}

// Runs over a copy, so a callable may add or remove entries while the list is being invoked. Such
// changes count from the next invocation on: an entry removed midway still runs this time.
void Mission::Delegate::operator()() const {
    const auto snapshot = calls_;
    for (const auto& [key, fn] : snapshot) fn();
}

namespace {
// Throws when no manager has woken yet, so callers can use the result without a null test.
MissionManager& Manager() {
    if (!MissionManager::instance) throw std::runtime_error("no mission manager");
    return *MissionManager::instance;
}

std::string ProgressLabel(int progress, int target) {
    return std::to_string(progress) + " / " + std::to_string(target);
}
}  // namespace

// A reward counts as its whole twenties plus the remainder, at 0.1 s each, on top of 0.75 s. For
// 50, q is 2 and r is 10, giving 1.95 s. The delay does not grow steadily with the reward: 19
// gives 2.65 s, but 20 gives 0.85 s. Zero has its own fixed second.
float Mission::EndDelayFor(int rewardAmount) {
    if (rewardAmount == 0) return 1.0f;
    const int q = rewardAmount / 20;  // truncates toward zero
    const int r = rewardAmount - 20 * q;
    return static_cast<float>(q + r) * 0.1f + 0.75f;
}

// The entries are keyed by this component, which is how OnDisable finds them again. The lambdas
// hold a handle and test it, so a call that comes after the mission is gone does nothing.
void Mission::OnEnable() {
    Ref<Mission> self(this);
    CallMissionEnd.Add(this, [self] {
        if (self) self->OnMissionEnd();
    });
    CallMissionEndButtonClick.Add(this, [self] {
        if (self) self->OnMissionButtonEndClick();
    });
}

void Mission::OnDisable() {
    CallMissionEnd.Remove(this);
    CallMissionEndButtonClick.Remove(this);
}

void Mission::OnMissionStart() {
    isFocusing = false;
    // Must be cleared before the stored flag is looked at, since OnMissionEnd returns at once
    // while isEnding is set.
    isEnding = false;
    // A mission already stored as ended replays only its completion, which leads on to EndMission
    // and so moves the chain forward. It never sets isShowing or listens to the buttons.
    if (Preferences::GetInt(endCheckStr + std::to_string(id), 0) == 1) {
        Manager().ShowMissionButton();
        OnMissionEnd();
        return;
    }
    ShowArrow();
    currentProgress = Preferences::GetInt(progressStr + std::to_string(id), 0);
    UpdateText();
    MissionManager& manager = Manager();
    manager.uiShiny->Stop();
    manager.ShowMissionButton();
    isShowing = true;
    ListenToButtons(true);
}

// Adds or removes the highlighter click on both buttons; a missing button is skipped. A listener
// id of -1 means none is registered, so switching off is harmless for a mission that never
// listened, as when OnMissionStart goes straight to the end.
void Mission::ListenToButtons(bool listen) {
    MissionManager& manager = Manager();
    const auto apply = [&](Ref<engine::Button> button, int& listener) {
        if (!button) return;
        if (!listen) {
            if (listener >= 0) button->onClick.RemoveListener(listener);
            listener = -1;
            return;
        }
        Ref<Mission> self(this);
        listener = button->onClick.AddListener([self] {
            if (self) self->OnMissionButtonHighlighterClick();
        });
    };
    apply(manager.missionButton, missionButtonListener);
    apply(manager.compassButton, compassButtonListener);
}

bool Mission::IsMissionEnded() const { return Preferences::GetInt(endCheckStr + std::to_string(id), 0) == 1; }

int Mission::GetMissionProgress() const { return Preferences::GetInt(progressStr + std::to_string(id), 0); }

// The count is stored even while the mission is not showing, and OnMissionStart reads it back
// later. The HUD is left alone in that case, because it may be displaying another mission. The
// value is neither clamped nor compared with the target here.
void Mission::SetProgress(int progress) {
    Preferences::SetInt(progressStr + std::to_string(id), progress);
    currentProgress = progress;
    if (isShowing) UpdateText();
}

void Mission::UpdateText() {
    MissionManager& manager = Manager();
    manager.missionText->text = missionString;
    manager.missionButton->GetComponent<engine::Image>()->sprite = manager.missionActiveImg;
    manager.missionIconBg->sprite = manager.missionActiveIconBg;
    manager.progressSlider->SetMaxValue(static_cast<float>(progressMaxValue));
    manager.progressSlider->SetValue(static_cast<float>(currentProgress));
    manager.missionProgressText->text = ProgressLabel(currentProgress, progressMaxValue);
}

void Mission::OnMissionEnd() {
    if (isEnding) return;
    isEnding = true;
    // Cleared before the completed display is written, so that a later SetProgress cannot put the
    // running count back over it.
    isShowing = false;
    ListenToButtons(false);
    MissionManager& manager = Manager();
    manager.missionButton->GetComponent<engine::Image>()->sprite = manager.missionEndImg;
    manager.missionIconBg->sprite = manager.missionDoneIconBg;
    manager.missionText->text = "Mission Complete";
    // Shows the target on both sides, such as "5 / 5", whatever count was last stored.
    manager.missionProgressText->text = ProgressLabel(progressMaxValue, progressMaxValue);
    manager.progressSlider->SetMaxValue(static_cast<float>(progressMaxValue));
    manager.progressSlider->SetValue(static_cast<float>(progressMaxValue));
    manager.uiShiny->Play();
    // Stored before the closing delays begin. If the game quits during them, the manager's saved
    // index still names this mission, and the next start takes the already-ended path instead of
    // asking for the work again.
    Preferences::SetInt(endCheckStr + std::to_string(id), 1);
    HideArrow();
    StartCoroutine(AutoComplete());
}

engine::Routine Mission::AutoComplete() {
    co_await waitTime;
    OnMissionButtonEndClick();
}

void Mission::OnMissionButtonEndClick() {
    currentProgress = 0;
    if (VibrationManager::instance) VibrationManager::instance->PlayHapticMedium();
    MissionManager& manager = Manager();
    manager.uiShiny->Stop();
    manager.missionEndParticle->Play();
    manager.HideMissionButton();
    StartCoroutine(MissionEndSequence(EndDelayFor(rewardAmount)));
}

// Hands over to the manager after the pause. With a reward of 50 and dependent buildings, that is
// 1.95 s plus 0.1 s.
engine::Routine Mission::MissionEndSequence(float initDelay) {
    if (handSeq) {
        handSeq.Kill(false);
        // The kill can catch the hand at any point of its loop, so a very short fade brings it to
        // transparent.
        engine::UiTweens::Fade(*Manager().handSpriteRenderer, 0, 0.01f);
    }
    co_await engine::WaitForSeconds{initDelay};
    if (!dependendBuildingIds.empty()) co_await engine::WaitForSeconds{0.1f};
    isEnding = false;
    Manager().EndMission();
}

void Mission::ShowArrow() {
    Ref<engine::GameObject> arrow = Manager().arrow;
    arrow->SetActive(true);
    arrowSeq = engine::Sequence::Create(*arrow);
}

// Appends an endless bob to arrowSeq, so ShowArrow must have created the sequence first. One round
// takes 1.05 s: up to yPosMax + 1.5, a brief hold, down to yPosMin, another hold. With limits 2
// and 3 the arrow swings between 4.5 and 2.
void Mission::PositionArrow(const engine::Vector3& pos, float yPosMin, float yPosMax) {
    engine::Transform& t = Manager().arrow->transform();
    t.SetPosition(pos);
    arrowSeq.Append(engine::Tweens::MoveY(t, yPosMax + 1.5f, 0.5f).SetEase(engine::Ease::InOutSine))
        .AppendInterval(0.025f)
        .Append(engine::Tweens::MoveY(t, yPosMin, 0.5f).SetEase(engine::Ease::InOutSine))
        .AppendInterval(0.025f)
        .SetLoops(-1, engine::LoopType::Restart);
}

void Mission::HideArrow() {
    // No sequence exists if the mission ended without ShowArrow having run.
    if (arrowSeq) arrowSeq.Kill(false);
    Manager().arrow->SetActive(false);
}

// Time is counted only while canShowHand is set. Flag and timer are reset before ShowHand, so each
// setting of the flag shows the hand once, after handShowWaitTime seconds.
void Mission::Update() {
    if (!canShowHand) return;
    elapsedTimeMissionEnd += engine::Time::deltaTime();
    if (elapsedTimeMissionEnd < handShowWaitTime) return;
    canShowHand = false;
    elapsedTimeMissionEnd = 0;
    ShowHand();
}

void Mission::ShowHand() {
    engine::SpriteRenderer& hand = *Manager().handSpriteRenderer;
    handSeq = engine::Sequence::Create(hand.gameObject());
    // The random pause is drawn once, when the sequence is built, so every loop repeats the same
    // length, between 3.5 and 4.5 s in total.
    handSeq.Append(engine::UiTweens::Fade(hand, 1, 0.25f))
        .AppendInterval(2)
        .Append(engine::UiTweens::Fade(hand, 0, 0.25f))
        .AppendInterval(engine::Random::Range(1.f, 2.f))
        .SetLoops(-1, engine::LoopType::Restart);
}

// The default focus hooks ignore their targets and only raise isFocusing, which OnMissionFocusEnd
// lowers again.
void Mission::FocusOnCurrentMissionArea(Ref<engine::Transform> /*area*/) { isFocusing = true; }
void Mission::FocusOnMultipleObjects(std::vector<Ref<engine::Transform>> /*areas*/) { isFocusing = true; }
void Mission::OnMissionFocusStart() {}

void Mission::OnMissionFocusEnd() {
    isFocusing = false;
    StartCoroutine(CheckIfMissionAlreadyDone());
}

engine::Routine Mission::OnMissionButtonShowed() { co_await engine::WaitForFrames{1}; }
engine::Routine Mission::CheckIfMissionAlreadyDone() { co_await engine::WaitForFrames{1}; }
// Empty by default, yet ListenToButtons binds it to both buttons; the call is virtual, so an
// override receives the clicks.
void Mission::OnMissionButtonHighlighterClick() {}

void Mission::Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("missionString", missionString);
    r.Field("progressMaxValue", progressMaxValue);
    r.Field("rewardAmount", rewardAmount);
    r.Field("connectedBuildingId", connectedBuildingId);
    r.Field("dependendBuildingIds", dependendBuildingIds);
}
