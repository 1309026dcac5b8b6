/*
 * Runs the settings popup together with the game manager, the audio manager and the haptics
 * component, and checks what a press leaves on screen, in the services and in the preference file.
 * Each case builds its own SettingsWorld, whose constructor writes the preference file before it
 * creates the objects, so the popup starts from known switches. Tests then call the popup's
 * handlers directly and move time by stepping the world's driver. Sounds are read back from the
 * shared AudioJournal, which has to be cleared after setup or earlier events would be counted as
 * the result of a press.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Guard.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/UI/Popup/SettingsPopup.h"
#include "game/Scripts/UI/TransitionManager.h"
#include "game/Scripts/Utility/VibrationManager.h"
#include "tests/game/PopupTestSupport.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::AudioEvent;
using engine::AudioJournal;
using engine::Ref;
using flowtest::UiWorld;

namespace {

// Builds the template in memory: one object whose component list has a single AudioSource entry,
// hence the extra pair of braces around it.
engine::Template SfxSourceTemplate() {
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->id = "sfx_source";
    asset->file = "templates/sfx_source.json";
    asset->rootName = "SfxSource";
    asset->root = {{"name", "SfxSource"}, {"components", {{{"type", "AudioSource"}}}}};
    return engine::Template(asset);
}

// The two visible halves of one switch, both on the same object: the face swaps between the on and
// off sprites, the knob runs from 0 (off) to 1 (on).
struct Switch {
    Ref<engine::Image> face;
    Ref<engine::Slider> knob;
};

// The game manager with stored switches, the sound and haptics managers, and the settings popup (closed) with its
// three switches; the game scene's transition for the restart.
struct SettingsWorld : UiWorld {
    TempDataDir data;
    std::shared_ptr<flowtest::CodeScenes> scenes = flowtest::CodeScenes::Install();
    Ref<GameManager> game;
    Ref<AudioManager> audio;
    Ref<engine::AudioSource> music;
    Ref<VibrationManager> haptics;
    SettingsPopup* popup = nullptr;
    Switch sound, musicSwitch, heptic;
    std::shared_ptr<engine::Sprite> on = engine::Sprite::CreateSolid(2, 2, {0, 1, 0, 1}, "on");
    std::shared_ptr<engine::Sprite> off = engine::Sprite::CreateSolid(2, 2, {0.5f, 0.5f, 0.5f, 1}, "off");

    // The arguments are in the order music, effects, haptics, the same order golden::Preference
    // takes them, and default to all on.
    explicit SettingsWorld(bool bgm = true, bool sfx = true, bool vibration = true) {
        // Must come before the GameManager is created, because the stored switches are to be found
        // when it starts.
        data.Write("/preference.dat", golden::Preference(bgm, sfx, vibration));
        // Empty builders let scenes 0 and 1 be loaded without content; the restart test counts the
        // builds of scene 1.
        scenes->builders[0] = [](engine::Scene&) {};
        scenes->builders[1] = [](engine::Scene&) {};
        AudioJournal::Clear();
        MakeUiManager();
        // Holds back the creation steps of everything made below until the constructor ends.
        // Without it a component would awake inside AddComponent, before fields such as bgmSource,
        // sfxSourcePrefab and the popup's sprites and sliders are assigned.
        engine::CreationBatch batch;
        game = engine::CreateGameObject("GameManager").AddComponent<GameManager>();
        haptics = engine::CreateGameObject("Vibration").AddComponent<VibrationManager>();
        engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
        engine::GameObject& am = engine::CreateGameObject("AudioManager");
        auto& bgmSource = engine::CreateGameObject("Music", &am.transform()).AddComponent<engine::AudioSource>();
        bgmSource.loop = true;
        music = bgmSource;
        auto& m = am.AddComponent<AudioManager>();
        m.bgmSource = bgmSource;
        m.sfxSourcePrefab = SfxSourceTemplate();
        m.BGM = engine::AudioClip::CreateSilent("music", 8);
        m.SetSoundAudioClipPairs({{Sound::ButtonClick, engine::AudioClip::CreateSilent("click", 0.2f), 0.7f}});
        audio = m;

        engine::Canvas& canvas = MakeCanvas("Canvas");
        popup = &flowtest::MakePopup<SettingsPopup>(canvas, "Settings", true);
        popup->toggleOnSprite = on;
        popup->toggleOffSprite = off;
        sound = MakeSwitch("Sound");
        musicSwitch = MakeSwitch("Music");
        heptic = MakeSwitch("Heptic");
        popup->soundImg = sound.face;
        popup->soundSlider = sound.knob;
        popup->musicImg = musicSwitch.face;
        popup->musicSlider = musicSwitch.knob;
        popup->hepticImg = heptic.face;
        popup->hepticSlider = heptic.knob;
    }
    Switch MakeSwitch(const std::string& name) {
        engine::RectTransform& rt = Element(name, *popup->bg, {200, 80});
        Switch s;
        s.face = rt.gameObject().AddComponent<engine::Image>();
        auto& slider = rt.gameObject().AddComponent<engine::Slider>();
        // Halfway is neither end position, so a knob found at 0 or 1 was moved there by the popup.
        slider.SetValue(0.5f);
        s.knob = slider;
        return s;
    }
    // Runs the first frame and then drops its sounds, so that Heard() lists only what the test
    // itself causes.
    void Start() {
        driver.Step();
        AudioJournal::Clear();
    }
    // Keeps one-shot plays only, in journal order; other kinds of event, such as those of the
    // looping music source, do not count as clicks.
    std::vector<std::string> Heard() const {
        std::vector<std::string> out;
        for (const AudioEvent& e : AudioJournal::events())
            if (e.kind == AudioEvent::Kind::PlayOneShot) out.push_back(e.clip);
        return out;
    }
    // Reads the manager's copy in memory, which the tests compare separately from the file on
    // disk.
    const PreferenceData& Stored() const { return *game->GetPreferenceData(); }
};

}  // namespace

TEST(SettingsPopupStart, ShowsTheStoredSwitchesAtOnceWithoutASound) {
    struct Case {
        bool bgm, sfx, vibration;
    };
    // Between them the two cases show every switch once on and once off.
    for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.bgm) + std::to_string(c.sfx) + std::to_string(c.vibration));
        SettingsWorld w(c.bgm, c.sfx, c.vibration);
        // Cleared before the first frame, and Start() is avoided, because Start() clears the
        // journal after that frame and would hide a sound made while the popup sets itself up.
        AudioJournal::Clear();
        // One frame has to be enough: the knobs go from 0.5 straight to 0 or 1, with no slide as
        // after a press.
        w.driver.Step();
        EXPECT_EQ(w.sound.face->sprite, c.sfx ? w.on : w.off);
        EXPECT_EQ(w.sound.knob->value(), c.sfx ? 1 : 0);
        EXPECT_EQ(w.musicSwitch.face->sprite, c.bgm ? w.on : w.off);
        EXPECT_EQ(w.musicSwitch.knob->value(), c.bgm ? 1 : 0);
        EXPECT_EQ(w.heptic.face->sprite, c.vibration ? w.on : w.off);
        EXPECT_EQ(w.heptic.knob->value(), c.vibration ? 1 : 0);
        EXPECT_TRUE(w.Heard().empty());
    }
}

TEST(SettingsPopupSwitches, APressFlipsSavesSlidesTheKnobAndTellsTheService) {
    enum class Press { Sound, Music, Heptic };
    struct Case {
        const char* name;
        bool bgm, sfx, vibration;  // stored before
        Press press;
        std::vector<std::string> heard;
    };
    // Whether a sound or music press clicks depends on the effects switch as it stands after the
    // press: turning effects off is silent, turning them on clicks. The haptics press stays silent
    // even with effects on.
    const Case cases[] = {
        {"effects on -> off: no click", true, true, true, Press::Sound, {}},
        {"effects off -> on: the click", true, false, true, Press::Sound, {"click"}},
        {"music off with effects on: a click", true, true, true, Press::Music, {"click"}},
        {"music on with effects off: no click", false, false, true, Press::Music, {}},
        {"haptics off: never a click", true, true, true, Press::Heptic, {}},
        {"haptics on: never a click", true, true, false, Press::Heptic, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWorld w(c.bgm, c.sfx, c.vibration);
        w.Start();
        // Local copies of the stored switches; the pressed one is flipped below, so the three
        // together describe the whole expected file and show that the other two were left alone.
        bool bgm = c.bgm, sfx = c.sfx, vibration = c.vibration;
        Switch sw;
        bool now = false;
        switch (c.press) {
            case Press::Sound:
                w.popup->SoundButtonPressed();
                // Flips the expectation and keeps the new state in now, which selects the sprite
                // and the knob's end position below.
                now = sfx = !sfx;
                sw = w.sound;
                break;
            case Press::Music:
                w.popup->MusicButtonPressed();
                now = bgm = !bgm;
                sw = w.musicSwitch;
                break;
            case Press::Heptic:
                w.popup->HepticButtonPressed();
                now = vibration = !vibration;
                sw = w.heptic;
                break;
        }
        // Read before any further frame, so the save has to happen inside the press itself.
        EXPECT_EQ(w.data.Read("/preference.dat"), golden::Preference(bgm, sfx, vibration)) << "saved at once";
        EXPECT_EQ(w.Stored().isSfxOn, sfx);
        EXPECT_EQ(sw.face->sprite, now ? w.on : w.off);
        // The face changes at once while the knob is still at its old end: after on -> off the
        // sprite is off and the value is still 1.
        EXPECT_EQ(sw.knob->value(), now ? 0 : 1) << "the knob slides, it does not jump";
        // Four frames must land inside the slide and three more must pass its end. A change to the
        // frame step or to the slide's length means choosing both counts again.
        w.driver.Step(4);
        EXPECT_GT(sw.knob->value(), 0);
        EXPECT_LT(sw.knob->value(), 1);
        w.driver.Step(3);  // past 0.1 s
        EXPECT_EQ(sw.knob->value(), now ? 1 : 0);
        EXPECT_EQ(w.audio->hearAudibleSFX, sfx);
        EXPECT_EQ(w.audio->hearAudibleBGM, bgm);
        // The music source follows its switch, so turning music off stops it and turning it on
        // starts it again.
        EXPECT_EQ(w.music->isPlaying(), bgm);
        EXPECT_EQ(w.haptics->IsVibrationOn(), vibration);
        EXPECT_EQ(w.Heard(), c.heard);
    }
}

TEST(SettingsPopupSwitches, TwoQuickPressesEndWhereTwoFlipsLeaveThem) {
    SettingsWorld w;
    w.Start();
    w.popup->SoundButtonPressed();
    // Three frames leave the first slide unfinished, so the second press arrives while the knob is
    // still moving towards off.
    w.driver.Step(3);
    w.popup->SoundButtonPressed();
    // Long enough for both slides to have ended; a first slide that kept running could otherwise
    // pull the knob back to 0 unnoticed.
    w.driver.StepSeconds(0.5f);
    EXPECT_TRUE(w.Stored().isSfxOn);
    EXPECT_EQ(w.data.Read("/preference.dat"), golden::Preference(true, true, true));
    EXPECT_EQ(w.sound.knob->value(), 1);
    EXPECT_EQ(w.sound.face->sprite, w.on);
}

TEST(SettingsPopupButtons, EveryButtonClicksAndClosesAndOnlyRestartReloads) {
    using Op = void (SettingsPopup::*)();
    struct Case {
        const char* name;
        Op op;
        // Expected builds of scene 1 after the press.
        int reloads;
    };
    const Case cases[] = {
        {"close", &SettingsPopup::CloseButtonPressed, 0}, {"disable view", &SettingsPopup::DisableView, 0},
        {"resume", &SettingsPopup::OnResumeClicked, 0},   {"main menu", &SettingsPopup::OnMainMenuClicked, 0},
        {"skip", &SettingsPopup::OnSkipClicked, 0},       {"restart", &SettingsPopup::OnRestartClicked, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWorld w;
        {
            // A batch of its own, closed before the first frame, so the transition has its mask
            // and label when it awakes.
            engine::CreationBatch batch;
            engine::Canvas& canvas = UiWorld::MakeCanvas("Transition", 100);
            engine::RectTransform& mask = UiWorld::Element("Mask", canvas);
            mask.transform().localScale = {0, 0, 0};
            auto& tm = canvas.gameObject().AddComponent<TransitionManager>();
            tm.maskImage = mask;
            tm.loadingText = UiWorld::Label("Loading", canvas);
        }
        w.Start();
        w.popup->OnSettingsButtonClicked();
        // Lets the popup finish opening; the check on alpha stops the test if it did not, since
        // closing a popup that never opened would prove nothing.
        w.driver.StepSeconds(0.6f);
        ASSERT_EQ(w.popup->canvasGroup->alpha, 1);
        AudioJournal::Clear();

        (w.popup->*c.op)();
        // Checked before any frame runs, so the click is played by the handler itself and exactly
        // once.
        EXPECT_EQ(w.Heard(), std::vector<std::string>{"click"});
        w.driver.StepSeconds(2);
        EXPECT_EQ(w.scenes->builds[1], c.reloads);
        // Looked at only when nothing was reloaded: popup is a plain pointer, and a scene load may
        // have destroyed what it points to.
        if (c.reloads == 0) EXPECT_EQ(w.popup->canvasGroup->alpha, 0) << "closed, the level goes on";
        EXPECT_EQ(engine::FaultCount(), 0);
    }
}
