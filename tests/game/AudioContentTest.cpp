// The sound objects of the shipped game scene, read through the content layer with the shipped clips and
// effect-source template (taken out of the scene, so the rest of the level does not take part).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/Utility/VibrationManager.h"

namespace {
// The game scene's sound and haptics objects as a scene file of their own.
std::string SoundObjectsOfTheGameScene() {
    const std::string root = std::string(TERRITORY_SOURCE_DIR) + "/content";
    std::ifstream in(root + "/scenes/game.json");
    // The last two arguments make malformed text throw and let the scene file contain comments.
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
    nlohmann::json objects = nlohmann::json::array();
    // An object without a name reads as an empty string here and is skipped instead of throwing.
    for (const auto& o : scene.at("objects"))
        if (o.value("name", "") == "AudioManager" || o.value("name", "") == "VibrationManager") objects.push_back(o);
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const auto path =
        std::filesystem::temp_directory_path() / ("sound_objects_" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so the file is flushed and closed before its path is returned.
    std::ofstream(path) << nlohmann::json{{"objects", objects}}.dump(2);
    return path.string();
}
}  // namespace

TEST(AudioContent, TheGameSceneSoundManagerPlaysEverySoundWithItsOwnClip) {
    engine::FrameDriver driver;
    const std::string file = SoundObjectsOfTheGameScene();
    engine::Assets::SetContentRoot(std::string(TERRITORY_SOURCE_DIR) + "/content");
    engine::AudioJournal::Clear();
    {
        // The extracted scene holds only the sound and haptics objects, so the pool the effects
        // come from is made by hand, before they load.
        engine::CreationBatch batch;
        engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
    }
    engine::Content::LoadSceneFile(file, engine::SceneManager::GetActiveScene());
    std::filesystem::remove(file);
    const engine::Ref<AudioManager> manager = AudioManager::instance;
    ASSERT_TRUE(manager);
    ASSERT_TRUE(VibrationManager::instance);
    ASSERT_TRUE(manager->bgmSource);
    EXPECT_TRUE(manager->bgmSource->loop);
    ASSERT_TRUE(manager->BGM);
    EXPECT_NEAR(manager->BGM->length(), 10.f, 1e-3f);
    // As many pairs as the table below has rows, so a sound added to the scene fails here until
    // the table covers it.
    EXPECT_EQ(manager->SoundAudioClipPairs().size(), 6u);

    manager->SetBGMPermissionValue(true);
    manager->SetSFXPermissionValue(true);
    manager->Init();
    EXPECT_TRUE(manager->bgmSource->isPlaying());
    struct Case {
        Sound sound;
        const char* clip;
    };
    const Case cases[] = {{Sound::ButtonClick, "button_click"},
                          {Sound::LevelWin, "level_win"},
                          {Sound::LevelLost, "level_lost"},
                          {Sound::GridPlaceable, "grid_placeable"},
                          {Sound::BuildingCardShow, "building_card_show"},
                          {Sound::BuildingPlaced, "building_placed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // Cleared for each sound, so the single event expected below can only come from this call,
        // not from the music or the sound before.
        engine::AudioJournal::Clear();
        AudioManager::CallPlaySFX(c.sound);
        const auto& events = engine::AudioJournal::events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, engine::AudioEvent::Kind::PlayOneShot);
        EXPECT_EQ(events[0].clip, c.clip);
        // The effect has to play on a pooled source, not on the manager's music source.
        EXPECT_EQ(events[0].sourceObject, "SfxSource");
    }
    driver.StepSeconds(2);  // every effect has gone back to the pool
    // No frame runs between the six calls, so no source can come back in time to be used again:
    // each sound takes its own, and all six are in the pool after two seconds.
    EXPECT_EQ(ObjectPool::instance()->objectsPool.at("SfxSource").size(), 6u);
    // Two seconds is well inside the ten-second music clip, so the effects ending must not have
    // stopped it.
    EXPECT_TRUE(manager->bgmSource->isPlaying());
}
