/*
 * Walks the player through mainMissions in list order and holds the HUD widgets that the missions
 * write to. Start restores the saved index, and CheckForNextMission starts the mission at that
 * place. When a mission finishes, it calls EndMission, which advances and saves the index and
 * starts the next one. An index equal to the number of missions means the chain is complete.
 */
#include "game/Scripts/Mission/MissionManager.h"

#include <set>
#include <stdexcept>

#include "engine/core/GameObject.h"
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
#include "game/Scripts/Mission/Mission.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(MissionManager)
    .Method("CheckForNextMission", &MissionManager::CheckForNextMission)
    .Method("ShowMission", &MissionManager::ShowMission)
    .Method("EndMission", &MissionManager::EndMission)
    .Method("ShowMissionButton", &MissionManager::ShowMissionButton)
    .Method("HideMissionButton", &MissionManager::HideMissionButton)
    .Method("SetButtonShine", &MissionManager::SetButtonShine)
    .Method("ShowParticle", &MissionManager::ShowParticle);

// Set in Awake because Start already starts a mission, and that mission reaches the manager
// through this pointer.
void MissionManager::Awake() { instance = this; }

void MissionManager::Start() {
    // The chain only ever writes indexes from 0 up; a damaged store must not index before the list.
    currentMission = std::max(0, engine::Preferences::GetInt(currentFinishedMissionStr, 0));
    // With all missions done, the mission button goes here and the compass button in
    // CheckForNextMission.
    if (currentMission >= MissionCount()) missionButton->gameObject().SetActive(false);
    CheckForNextMission();
}

// Checked access to the list: an index outside it throws, including the one that currentMission
// holds once the chain is complete.
Mission& MissionManager::At(int idx) const {
    if (idx < 0 || idx >= MissionCount())
        throw std::out_of_range("mission index " + std::to_string(idx) + " outside the " +
                                std::to_string(MissionCount()) + " missions");
    return *mainMissions[static_cast<std::size_t>(idx)];
}

void MissionManager::CheckForNextMission() {
    if (currentMission < MissionCount()) {
        ShowMission(currentMission);
        return;
    }
    compassButton->gameObject().SetActive(false);
}

void MissionManager::ShowMission(int idx) {
    At(idx).OnMissionStart();
    // Raised after OnMissionStart, so listeners find the mission already started.
    if (MissionStartedAction.HasListeners()) MissionStartedAction.Raise(currentMission);
}

void MissionManager::EndMission() {
    ++currentMission;
    // Saved before the next mission starts, so a restart resumes at the new mission and not at the
    // finished one.
    engine::Preferences::SetInt(currentFinishedMissionStr, currentMission);
    if (currentMission < MissionCount()) {
        CheckForNextMission();
        return;
    }
    missionButton->gameObject().SetActive(false);
}

void MissionManager::ShowMissionButton() {
    engine::Tweens::Scale(missionButton->transform(), 1.f, 0.5f).SetEase(engine::Ease::OutBounce);
}

// Only shrinks the button and leaves its object active, so ShowMissionButton can scale it up again
// for the next mission. The half second fits within the pause before EndMission, which is at least
// 0.85 s for rewards from zero up.
void MissionManager::HideMissionButton() { engine::Tweens::Scale(missionButton->transform(), 0.f, 0.5f); }

void MissionManager::SetButtonShine(bool val) {
    if (val)
        uiShiny->Play();
    else
        uiShiny->Stop();
}

void MissionManager::ShowParticle() { missionEndParticle->Play(); }

// Throws through At once the last mission has ended, whereas GetCurrentMission returns an empty
// handle when it finds no match.
Ref<Mission> MissionManager::CetCurrentMissionRef() const { return Ref<Mission>(&At(currentMission)); }

bool MissionManager::IsMissionEnded(int idx) const { return At(idx).IsMissionEnded(); }

// The argument serves as a place in mainMissions; the mission found there then reads the progress
// stored under its own id.
int MissionManager::GetMissionProgress(int id) const { return At(id).GetMissionProgress(); }

// Matches by mission id, not by place in the list, and passes over empty entries.
Ref<Mission> MissionManager::GetCurrentMission() const {
    for (const Ref<Mission>& m : mainMissions)
        if (m && m->GetMissionId() == currentMission) return m;
    return {};
}

// Returns an empty string when the ids are unique, otherwise a message naming the first repeat:
// ids 0, 1, 1 report 1. Missions with the same id would share their stored progress and ended
// flag, since the id forms the Preferences key.
std::string MissionManager::ContentProblem() const {
    std::set<int> ids;
    for (const Ref<Mission>& m : mainMissions)
        if (m && !ids.insert(m->GetMissionId()).second)
            return "field \"mainMissions\": duplicate mission id " + std::to_string(m->GetMissionId());
    return {};
}

void MissionManager::Reflect(engine::Reflector& r) {
    r.Field("mainMissions", mainMissions);
    r.Field("missionButton", missionButton);
    r.Field("compassButton", compassButton);
    r.Field("missionText", missionText);
    r.Field("missionProgressText", missionProgressText);
    r.Field("progressSlider", progressSlider);
    r.Field("missionActiveImg", missionActiveImg);
    r.Field("missionEndImg", missionEndImg);
    r.Field("arrow", arrow);
    r.Field("missionIconBg", missionIconBg);
    r.Field("missionActiveIconBg", missionActiveIconBg);
    r.Field("missionDoneIconBg", missionDoneIconBg);
    r.Field("uiShiny", uiShiny);
    r.Field("missionEndParticle", missionEndParticle);
    r.Field("handSpriteRenderer", handSpriteRenderer);
}
