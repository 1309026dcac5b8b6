#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class Button;
class GameObject;
class Image;
class ParticleSystem;
class Slider;
class Sprite;
class SpriteRenderer;
class Text;
class UiShine;
}  // namespace engine
class Mission;

enum class ProgressType {
    Collection = 0,
    Drop = 1,
    Unlock = 2,
    Upgrade = 3,
    Activate = 4,
    Deliver = 5,
    Fill = 6,
    Maintenance = 7,
    Sell = 8
};

// Walks the mission chain: on its first frame it starts the mission at the stored index ("Current Mission"); each
// mission's end sequence calls EndMission, which stores the next index and starts that mission, until the chain is
// done and the buttons go. Holds the mission HUD that the missions fill.
class MissionManager : public engine::Component {
public:
    static inline engine::Ref<MissionManager> instance;
    static inline engine::Event<int> MissionStartedAction;  // the list index of the mission just started

    static inline const std::string currentFinishedMissionStr = "Current Mission";
    static inline const std::string currentDailyMissionStreak = "Daily Mission Steak";

    void CheckForNextMission();
    void ShowMission(int idx);
    void EndMission();
    void ShowMissionButton();
    void HideMissionButton();
    void SetButtonShine(bool val);
    void ShowParticle();
    engine::Ref<Mission> CetCurrentMissionRef() const;
    bool IsMissionEnded(int idx) const;
    int GetMissionProgress(int id) const;
    int GetCurrentMissionId() const { return currentMission; }
    engine::Ref<Mission> GetCurrentMission() const;
    int MissionCount() const { return static_cast<int>(mainMissions.size()); }

    // settings (content): the HUD
    engine::Ref<engine::Button> missionButton;
    engine::Ref<engine::Button> compassButton;
    engine::Ref<engine::Text> missionText;
    engine::Ref<engine::Text> missionProgressText;
    engine::Ref<engine::Slider> progressSlider;
    std::shared_ptr<engine::Sprite> missionActiveImg;
    std::shared_ptr<engine::Sprite> missionEndImg;
    engine::Ref<engine::GameObject> arrow;
    engine::Ref<engine::Image> missionIconBg;
    std::shared_ptr<engine::Sprite> missionActiveIconBg;
    std::shared_ptr<engine::Sprite> missionDoneIconBg;
    engine::Ref<engine::UiShine> uiShiny;
    engine::Ref<engine::ParticleSystem> missionEndParticle;
    engine::Ref<engine::SpriteRenderer> handSpriteRenderer;

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;
    // Mission ids name stored keys, so two missions of the chain may not share one.
    std::string ContentProblem() const override;

private:
    // The mission at a list index; a bad index is a fault the guard reports.
    Mission& At(int idx) const;
    void GiveReward(int amount) {}

    std::vector<engine::Ref<Mission>> mainMissions;
    int currentMission = 0;
};
