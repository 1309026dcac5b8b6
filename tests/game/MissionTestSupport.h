/*
 * Turns a list of mission specs into a complete mission HUD and lets a test read back what that
 * HUD shows. Build writes the chain into one JSON template, instantiates it, finds the manager
 * inside and hands it four sprites. The constructor merely keeps the chain, so a test can prepare
 * stored values between construction and Build. Accessors that go through root or manager need
 * Build to have run; frames then advance through driver.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Preferences.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiShine.h"
#include "game/Scripts/Mission/Mission.h"
#include "game/Scripts/Mission/MissionManager.h"
#include "game/Scripts/Utility/VibrationManager.h"
#include "tests/game/GridBoardFixture.h"
#include "tests/game/SaveLoadTestSupport.h"

// One mission of a test chain.
struct MissionSpec {
    // Passed on as a setting. The object's name comes from the position in the chain instead, so
    // an id of 7 on the first spec still gives M0.
    int id = 0;
    // Pasted into JSON as it stands, so a quote or backslash in it must already be escaped.
    std::string text = "Build";
    int target = 1;
    int reward = 0;
    int building = 0;
    // Becomes a JSON array: {3, 4} is written as [3,4] and an empty list as [].
    std::vector<int> dependent = {};
};

// The mission HUD and a chain on a fresh data dir (the store as the test sets it before Start), with a vibration
// manager; sprites for the two button looks and the two icon backgrounds.
class MissionWorld {
public:
    explicit MissionWorld(const std::vector<MissionSpec>& chain) : chain_(chain) {}

    // Builds the scene; the manager's first frame runs on the next Step.
    void Build() {
        // The haptics recording is shared by the whole process; clearing it makes mediumHaptics()
        // count from this scene on.
        engine::Haptics::ClearRecording();
        std::string missions, refs;
        for (std::size_t i = 0; i < chain_.size(); ++i) {
            const MissionSpec& m = chain_[i];
            std::string deps;
            // The comma goes before each number except the first, because deps is still empty
            // then; this avoids a trailing comma, which JSON forbids.
            for (int d : m.dependent) deps += (deps.empty() ? "" : ",") + std::to_string(d);
            // The name M plus index is what refs and mission() look up, so the three must change
            // together.
            missions += std::string(i ? "," : "") + R"({"name": "M)" + std::to_string(i) +
                        R"(", "components": [{"type": "Mission", "settings": {"id": )" + std::to_string(m.id) +
                        R"(, "missionString": ")" + m.text + R"(", "progressMaxValue": )" + std::to_string(m.target) +
                        R"(, "rewardAmount": )" + std::to_string(m.reward) + R"(, "connectedBuildingId": )" +
                        std::to_string(m.building) + R"(, "dependendBuildingIds": [)" + deps + "]}}]}";
            // Same order as the chain, since mainMissions is a list: two specs give
            // "@hud/Missions/M0","@hud/Missions/M1".
            refs += std::string(i ? "," : "") + "\"@hud/Missions/M" + std::to_string(i) + "\"";
        }
        // The "@hud/..." references follow child names from the root id, so renaming a child means
        // changing its reference too. The shine and the particles have automatic play switched off
        // and the arrow starts inactive, so that shining(), particlesPlaying() and arrowActive()
        // report what the mission code did and not a default.
        const std::string text = R"({"name": "Hud", "id": "hud", "components": [{"type": "Canvas"}], "children": [
            {"name": "Vibration", "components": [{"type": "VibrationManager", "settings": {"DelayBetweenVibration": 0}}]},
            {"name": "MissionButton", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
             "children": [{"name": "Shine", "components": [{"type": "RectTransform"},
                                                           {"type": "UiShine", "settings": {"playOnEnable": false}}]}]},
            {"name": "CompassButton", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
            {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "Progress", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "IconBg", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "Arrow", "active": false},
            {"name": "Particle", "components": [{"type": "ParticleSystem", "settings": {"playOnAwake": false}}]},
            {"name": "Hand", "components": [{"type": "SpriteRenderer", "settings": {"color": [1, 1, 1, 0]}}]},
            {"name": "Missions", "components": [{"type": "MissionManager", "settings": {
                "mainMissions": [)" +
                                 refs + R"(],
                "missionButton": "@hud/MissionButton", "compassButton": "@hud/CompassButton",
                "missionText": "@hud/Text", "missionProgressText": "@hud/Progress", "progressSlider": "@hud/Slider",
                "arrow": "@hud/Arrow", "missionIconBg": "@hud/IconBg", "uiShiny": "@hud/MissionButton/Shine",
                "missionEndParticle": "@hud/Particle", "handSpriteRenderer": "@hud/Hand"}}],
             "children": [)" + missions +
                                 "]}]}";
        root = engine::Instantiate(MakeTemplate("mission_hud", text));
        manager = root->transform().Find("Missions")->gameObject().GetComponent<MissionManager>();
        // The template sets no sprites, so they are assigned here, before the manager's first
        // frame.
        manager->missionActiveImg = activeImg;
        manager->missionEndImg = endImg;
        manager->missionActiveIconBg = activeIcon;
        manager->missionDoneIconBg = doneIcon;
        // Starting from zero makes any later growth visible in buttonScale().
        button().transform().localScale = engine::Vector3::zero();
    }

    // Takes the position in the chain, not MissionSpec::id. The index must be below the chain's
    // length, as the found objects are dereferenced unchecked.
    Mission& mission(int index) const {
        return *root->transform()
                    .Find("Missions")
                    ->Find("M" + std::to_string(index))
                    ->gameObject()
                    .GetComponent<Mission>();
    }
    engine::Button& button() const { return *manager->missionButton; }
    engine::GameObject& compass() const { return manager->compassButton->gameObject(); }
    std::string text() const { return manager->missionText->text; }
    std::string progress() const { return manager->missionProgressText->text; }
    engine::Slider& slider() const { return *manager->progressSlider; }
    bool arrowActive() const { return manager->arrow->activeSelf(); }
    // Returns the shared pointer itself, so a test can compare it with activeImg or endImg by
    // identity.
    std::shared_ptr<engine::Sprite> buttonSprite() const { return button().GetComponent<engine::Image>()->sprite; }
    std::shared_ptr<engine::Sprite> iconSprite() const { return manager->missionIconBg->sprite; }
    bool shining() const { return manager->uiShiny->isPlaying(); }
    bool particlesPlaying() const { return manager->missionEndParticle->isPlaying(); }
    float buttonScale() const { return button().transform().localScale.x; }
    int mediumHaptics() const {
        int n = 0;
        // The comparison yields a bool, which adds 1 for a medium impact and 0 for another kind.
        for (engine::HapticImpact h : engine::Haptics::recorded()) n += h == engine::HapticImpact::Medium;
        return n;
    }
    // The unusual fallback tells a key that was never written from one holding 0.
    static int Stored(const std::string& key, int otherwise = -99) {
        return engine::Preferences::GetInt(key, otherwise);
    }

    // Declared before driver, so the data directory exists first and is destroyed after the driver
    // and the references below.
    TempDataDir data;
    engine::FrameDriver driver;
    engine::Ref<engine::GameObject> root;
    engine::Ref<MissionManager> manager;
    // Four separate sprite objects with their own colours and labels, so a look can be recognised
    // by pointer. They are initialised with the object, hence ready when Build assigns them.
    std::shared_ptr<engine::Sprite> activeImg = engine::Sprite::CreateSolid(4, 4, {0, 0, 1, 1}, "active");
    std::shared_ptr<engine::Sprite> endImg = engine::Sprite::CreateSolid(4, 4, {0, 1, 0, 1}, "end");
    std::shared_ptr<engine::Sprite> activeIcon = engine::Sprite::CreateSolid(4, 4, {1, 0.5f, 0, 1}, "icon active");
    std::shared_ptr<engine::Sprite> doneIcon = engine::Sprite::CreateSolid(4, 4, {0, 0.8f, 0, 1}, "icon done");

private:
    std::vector<MissionSpec> chain_;
};
