/*
 * Runs the sound manager in a small scene built in code and judges it mostly by the audio journal,
 * a log of play events. AudioFixture builds the scene, and its HandOver stands in for the game
 * manager by setting both switches and then calling Init. Where start-up events would disturb a
 * count, the journal is cleared first, and the driver is stepped in 1/64 s frames where time must
 * pass. The journal, the sound table and the manager instance are static, so one test can see what
 * another left unless it clears or rebuilds it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Guard.h"
#include "engine/content/Assets.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::AudioClip;
using engine::AudioEvent;
using engine::AudioJournal;
using engine::AudioSource;
using engine::GameObject;
using engine::Ref;
using Row = AudioManager::SoundAudioClipPair;

namespace {

// Builds the effect source template in memory. The root name matters: Stored looks in the pool
// under the same name, so the two have to change together.
engine::Template SfxSourceTemplate() {
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->id = "sfx_source";
    asset->file = "templates/sfx_source.json";
    asset->rootName = "SfxSource";
    // The extra level of braces makes components a list holding one object, not a bare object.
    asset->root = {{"name", "SfxSource"}, {"components", {{{"type", "AudioSource"}}}}};
    return engine::Template(asset);
}

// The default of 0.25 s equals 16 frames of the driver.
std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds = 0.25f) {
    return AudioClip::CreateSilent(name, seconds);
}

// Every sound but LevelWin and LevelLost has a row, as the shipped table does when those two are left out.
std::vector<Row> DefaultRows() {
    return {{Sound::ButtonClick, Clip("click"), 0.7f},
            {Sound::GridPlaceable, Clip("placeable"), 0.7f},
            {Sound::BuildingCardShow, Clip("card"), 0.7f},
            {Sound::BuildingPlaced, Clip("placed"), 0.7f}};
}

// A pool and a sound manager with its music source, as the game scene holds them; nothing is switched yet.
class AudioFixture {
public:
    // Member initialisers run before this body, so the driver already exists when the scene
    // objects are made.
    explicit AudioFixture(std::vector<Row> rows = DefaultRows()) {
        AudioJournal::Clear();
        BuildScene(std::move(rows));
    }
    // A fresh world whose scene objects come later, with BuildScene.
    struct Empty {};
    // Leaves pool, manager and music unset, so HandOver, Stored and WithManager have to wait until
    // BuildScene has run.
    explicit AudioFixture(Empty) { AudioJournal::Clear(); }

    // The scene's own objects, made again without resetting the world (a reload keeps what survives loads).
    void BuildScene(std::vector<Row> rows = DefaultRows()) {
        // The batch stays open to the end of the function, so all fields of the components are
        // filled in before it closes.
        engine::CreationBatch batch;
        pool = engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
        GameObject& go = engine::CreateGameObject("AudioManager");
        // The music sits under the manager's object, so it goes when that object is destroyed.
        // MusicStarts finds it by this object name.
        auto& bgm = engine::CreateGameObject("Music", &go.transform()).AddComponent<AudioSource>();
        bgm.loop = true;
        music = bgm;
        auto& m = go.AddComponent<AudioManager>();
        m.bgmSource = bgm;
        m.sfxSourcePrefab = SfxSourceTemplate();
        m.BGM = Clip("music", 8.0f);
        m.SetSoundAudioClipPairs(std::move(rows));
        // A second call overwrites the three refs and leaves the old objects alive, so a caller
        // that still needs the first manager has to copy its ref beforehand.
        manager = m;
    }

    // The game manager's first-frame hand-over.
    void HandOver(bool bgm, bool sfx) {
        // The switch comes before Init and both start the music when it is on, so one hand-over
        // then logs two Play events.
        manager->SetBGMPermissionValue(bgm);
        manager->SetSFXPermissionValue(sfx);
        manager->Init();
    }

    // Returns copies in journal order, so a caller may clear the journal and still read its list.
    std::vector<AudioEvent> Events(AudioEvent::Kind kind) const {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : AudioJournal::events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    // Keeps order and duplicates, so one comparison with a list checks which effects played, how
    // often and in what sequence.
    std::vector<std::string> EffectsHeard() const {
        std::vector<std::string> out;
        for (const AudioEvent& e : Events(AudioEvent::Kind::PlayOneShot)) out.push_back(e.clip);
        return out;
    }
    // Effects are logged as PlayOneShot and music as Play. Restarting music that already plays
    // counts as one more start.
    int MusicStarts() const {
        int n = 0;
        for (const AudioEvent& e : Events(AudioEvent::Kind::Play)) n += e.sourceObject == "Music" ? 1 : 0;
        return n;
    }
    // Uses find because indexing would add an empty entry, and a test below expects the pool to
    // have no such key. No entry counts as 0.
    std::size_t Stored() const {
        const auto it = pool->objectsPool.find("SfxSource");
        return it == pool->objectsPool.end() ? 0 : it->second.size();
    }
    // True while a source is in use: active and somewhere below the manager. A returned source is
    // inactive and has no parent.
    bool WithManager(const AudioSource& s) const {
        return s.gameObject().activeInHierarchy() && s.transform().IsChildOf(manager->transform());
    }

    // Declared first, so it is constructed before the refs and destroyed after them.
    engine::FrameDriver driver;  // 1/64 s frames
    Ref<ObjectPool> pool;
    Ref<AudioManager> manager;
    Ref<AudioSource> music;
};

// The steps a row can list. MusicOnStartUpForm uses the setter of the hand-over, which starts the
// music without a click, while MusicOn clicks when effects are on.
enum class Act { MusicOn, MusicOff, MusicOnStartUpForm, EffectsOn, EffectsOff, Click, Placed, Win };

void Do(AudioManager& m, Act a) {
    switch (a) {
        case Act::MusicOn: m.SetBGMPermission(true); break;
        case Act::MusicOff: m.SetBGMPermission(false); break;
        case Act::MusicOnStartUpForm: m.SetBGMPermissionValue(true); break;
        case Act::EffectsOn: m.SetSFXPermission(true); break;
        case Act::EffectsOff: m.SetSFXPermission(false); break;
        case Act::Click: AudioManager::CallPlaySFX(Sound::ButtonClick); break;
        case Act::Placed: AudioManager::CallPlaySFX(Sound::BuildingPlaced); break;
        case Act::Win: AudioManager::CallPlaySFX(Sound::LevelWin); break;
    }
}

}  // namespace

// Each row hands over the stored switches, performs its acts and compares the results. For
// MusicOff then MusicOnStartUpForm with both switches stored on, the first act stops the music,
// sets its volume to 0 and clicks; the second starts it again at 0.7 without a click. That gives
// one start and one click.
TEST(AudioSwitches, StoredSwitchesAndFlipsDecideWhatIsHeard) {
    using enum Act;
    struct Case {
        const char* name;
        bool bgm, sfx;  // the stored switches handed over at start
        std::vector<Act> acts;
        bool musicPlaying;
        float musicVolume;
        int musicStarts;  // after the hand-over
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {"music stored off stays silent", false, true, {}, false, 0.f, 0, {}},
        {"switching music on starts it from the beginning, with a click",
         false,
         true,
         {MusicOn},
         true,
         0.7f,
         1,
         {"click"}},
        {"music switched on while it plays restarts it", true, true, {MusicOn}, true, 0.7f, 1, {"click"}},
        {"music off stops it and leaves the source at volume 0", true, true, {MusicOff}, false, 0.f, 0, {"click"}},
        {"the next start restores the music volume",
         true,
         true,
         {MusicOff, MusicOnStartUpForm},
         true,
         0.7f,
         1,
         {"click"}},
        {"music flips click only while effects are on", false, false, {MusicOn, MusicOff}, false, 0.f, 1, {}},
        {"effects stored off: nothing plays", true, false, {Click, Placed}, true, 0.7f, 0, {}},
        {"switching effects off plays no click", true, true, {EffectsOff, Placed}, true, 0.7f, 0, {}},
        {"switching effects on plays one click", true, false, {EffectsOn, Placed}, true, 0.7f, 0, {"click", "placed"}},
        {"a sound without a row is silent", true, true, {Win, Click}, true, 0.7f, 0, {"click"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.HandOver(c.bgm, c.sfx);
        f.driver.Step();
        // With music stored on, the hand-over alone logs two starts. Without this clear, the row
        // that switches music on while it plays would count 3 instead of 1.
        AudioJournal::Clear();
        for (Act a : c.acts) Do(*f.manager, a);
        EXPECT_EQ(f.music->isPlaying(), c.musicPlaying);
        EXPECT_FLOAT_EQ(f.music->volume, c.musicVolume);
        EXPECT_EQ(f.MusicStarts(), c.musicStarts);
        EXPECT_EQ(f.EffectsHeard(), c.effects);
    }
}

// The placed clip lasts 1 s and no frame is stepped, so two sources are sounding together when the
// switch goes off.
TEST(AudioSwitches, EffectsOffStopsTheCurrentSourceButNotTheOthers) {
    AudioFixture f({{Sound::BuildingPlaced, Clip("placed", 1.0f), 0.7f}, {Sound::ButtonClick, Clip("click"), 0.7f}});
    f.HandOver(true, true);
    AudioManager::CallPlaySFX(Sound::BuildingPlaced);
    const Ref<AudioSource> first = f.manager->CurrentSFXSource();
    AudioManager::CallPlaySFX(Sound::BuildingPlaced);
    const Ref<AudioSource> current = f.manager->CurrentSFXSource();
    ASSERT_FALSE(first.IsSameAs(current));
    f.manager->SetSFXPermission(false);
    EXPECT_EQ(current->ActiveVoiceCount(), 0);
    EXPECT_FLOAT_EQ(current->volume, 0.f);
    EXPECT_EQ(first->ActiveVoiceCount(), 1);  // runs to its end
}

// Checks the table by ear and then directly. With ButtonClick rows at 0.3 and then 0.9, the second
// replaces both the clip and the volume of the first.
TEST(AudioSoundTable, TheLastRowOfASoundWins) {
    struct Played {
        Sound sound;
        const char* clip;  // nullptr: silent
        float volume;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // The first entry has to name an audible sound, because the lookup after the loop reads
        // its clip.
        std::vector<Played> expected;
    };
    const Case cases[] = {
        {"two rows for one sound: the later clip and volume",
         {{Sound::ButtonClick, Clip("clickA"), 0.3f}, {Sound::ButtonClick, Clip("clickB"), 0.9f}},
         {{Sound::ButtonClick, "clickB", 0.9f}}},
        {"other rows between the two change nothing",
         {{Sound::ButtonClick, Clip("clickA"), 0.3f},
          {Sound::BuildingPlaced, Clip("placed"), 0.5f},
          {Sound::ButtonClick, Clip("clickB"), 0.6f}},
         {{Sound::ButtonClick, "clickB", 0.6f}, {Sound::BuildingPlaced, "placed", 0.5f}}},
        {"sounds without a row stay silent",
         {{Sound::LevelWin, Clip("win"), 1.0f}},
         {{Sound::LevelWin, "win", 1.0f}, {Sound::LevelLost, nullptr, 0}, {Sound::ButtonClick, nullptr, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f(c.rows);
        f.HandOver(false, true);
        for (const Played& p : c.expected) {
            SCOPED_TRACE(static_cast<int>(p.sound));
            // Cleared for each sound, so an audible one must leave exactly one shot and a silent
            // one none.
            AudioJournal::Clear();
            AudioManager::CallPlaySFX(p.sound);
            const auto shots = f.Events(AudioEvent::Kind::PlayOneShot);
            if (!p.clip) {
                EXPECT_TRUE(shots.empty());
                continue;
            }
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(shots[0].clip, p.clip);
            EXPECT_FLOAT_EQ(shots[0].volume, p.volume);
        }
        // The table holds copies of the rows: they outlive the manager that filled it.
        engine::DestroyImmediate(f.manager->gameObject());
        // The at call throws for a sound with no entry, so the lookup itself proves that the row
        // is still there.
        const auto& kept = AudioManager::SoundTable().at(c.expected[0].sound);
        ASSERT_TRUE(kept.audioClip);
        EXPECT_EQ(kept.audioClip->name(), c.expected[0].clip);
        EXPECT_FLOAT_EQ(kept.volumeRange, c.expected[0].volume);
    }
}

// The clips last 16 and 32 frames. At frame 15 both sources are out, at 17 the first is back, and
// at 33 both are.
TEST(AudioEffectSources, TwoEffectsInOneFrameEachGoBackAfterItsOwnClip) {
    AudioFixture f(
        {{Sound::BuildingPlaced, Clip("placed", 0.25f), 0.7f}, {Sound::BuildingCardShow, Clip("card", 0.5f), 0.7f}});
    f.HandOver(false, true);
    // Init takes one source up front and does not schedule its return. The effects have to take
    // sources of their own and leave this one with the manager.
    const Ref<AudioSource> initSource = f.manager->CurrentSFXSource();
    ASSERT_TRUE(initSource);
    f.driver.Step();

    AudioManager::CallPlaySFX(Sound::BuildingPlaced);
    const Ref<AudioSource> placed = f.manager->CurrentSFXSource();
    AudioManager::CallPlaySFX(Sound::BuildingCardShow);
    const Ref<AudioSource> card = f.manager->CurrentSFXSource();
    ASSERT_TRUE(placed && card);
    EXPECT_FALSE(placed.IsSameAs(card));
    EXPECT_FALSE(placed.IsSameAs(initSource));
    EXPECT_EQ(placed->ActiveVoiceCount(), 1);
    EXPECT_EQ(card->ActiveVoiceCount(), 1);

    f.driver.Step(15);  // 15/64 s: both still sound
    EXPECT_TRUE(f.WithManager(*placed));
    EXPECT_TRUE(f.WithManager(*card));
    f.driver.Step(2);  // past 0.25 s
    EXPECT_FALSE(placed->gameObject().activeSelf());
    EXPECT_EQ(placed->transform().parent(), nullptr);
    EXPECT_TRUE(f.WithManager(*card));
    EXPECT_EQ(f.Stored(), 1u);
    f.driver.Step(16);  // past 0.5 s
    EXPECT_FALSE(card->gameObject().activeSelf());
    EXPECT_EQ(f.Stored(), 2u);
    EXPECT_TRUE(f.WithManager(*initSource));  // the source taken at start stays out

    // The next effect takes the source that went back first.
    AudioManager::CallPlaySFX(Sound::BuildingCardShow);
    // Two sources were stored, with the placed one ahead of the card one, so taking from the front
    // leaves one.
    EXPECT_TRUE(f.manager->CurrentSFXSource().IsSameAs(placed));
    EXPECT_EQ(f.Stored(), 1u);
}

// Covers three states in which a take fails. A return may be scheduled only for a source that was
// really taken; otherwise the manager's standing source would be sent to the pool, or one already
// stored would be queued twice.
TEST(AudioEffectSources, WhenNoSourceCanBeTakenNothingIsScheduledForReturn) {
    // Compared with its value at the start, so faults counted earlier do not matter.
    const int faultsBefore = engine::FaultCount();
    {
        SCOPED_TRACE("the current source is still the manager's: the effect sounds on it and it stays");
        AudioFixture f;
        f.HandOver(false, true);
        const Ref<AudioSource> initSource = f.manager->CurrentSFXSource();
        f.manager->sfxSourcePrefab = engine::Template();  // every take fails from here on
        AudioManager::CallPlaySFX(Sound::ButtonClick);
        EXPECT_EQ(f.EffectsHeard(), (std::vector<std::string>{"click"}));
        EXPECT_TRUE(f.manager->CurrentSFXSource().IsSameAs(initSource));
        f.driver.StepSeconds(1);
        EXPECT_TRUE(f.WithManager(*initSource));  // no return was scheduled for it
        EXPECT_EQ(f.Stored(), 0u);
    }
    {
        SCOPED_TRACE("no pool at all");
        AudioFixture f;
        f.HandOver(false, true);
        engine::Destroy(f.pool->gameObject());
        // This frame lets the destruction of the pool take effect before the next effect asks for
        // a source.
        f.driver.Step();
        AudioManager::CallPlaySFX(Sound::ButtonClick);
        EXPECT_EQ(f.EffectsHeard(), (std::vector<std::string>{"click"}));
        f.driver.StepSeconds(1);
    }
    {
        SCOPED_TRACE("the current source already went back to the pool: it is not touched again");
        AudioFixture f;
        f.HandOver(false, true);
        AudioManager::CallPlaySFX(Sound::ButtonClick);
        const Ref<AudioSource> returned = f.manager->CurrentSFXSource();
        // This is 32 frames against a 16-frame click, so the source is back in the pool while the
        // manager still holds it as the current one.
        f.driver.StepSeconds(0.5f);
        ASSERT_EQ(f.Stored(), 1u);
        f.manager->sfxSourcePrefab = engine::Template();  // every take fails from here on
        AudioJournal::Clear();
        AudioManager::CallPlaySFX(Sound::ButtonClick);
        EXPECT_TRUE(f.EffectsHeard().empty());
        EXPECT_TRUE(f.manager->CurrentSFXSource().IsSameAs(returned));
        f.driver.StepSeconds(0.5f);
        EXPECT_EQ(f.Stored(), 1u);  // queued once, not twice
        EXPECT_FALSE(returned->gameObject().activeSelf());
    }
    EXPECT_EQ(engine::FaultCount(), faultsBefore);  // both failures are swallowed
}

// With a driver but no fixture there is no manager to reach, and the static call has to report
// false and log nothing.
TEST(AudioManagerStartUp, CallPlaySFXWithoutAManagerDoesNothing) {
    engine::FrameDriver driver;
    AudioJournal::Clear();
    EXPECT_FALSE(AudioManager::CallPlaySFX(Sound::ButtonClick));
    EXPECT_TRUE(AudioJournal::events().empty());
}

// The game manager's first frame is already past when the scene is rebuilt, so the new manager has
// to pick up the stored switches on its own first frame.
TEST(AudioManagerStartUp, AManagerThatComesWithAReloadedSceneTakesTheStoredSwitches) {
    struct Case {
        const char* name;
        bool bgm, sfx;  // stored when the scene reloads
        bool musicPlaying;
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {"music and effects on", true, true, true, {"click"}},
        {"music off, effects on", false, true, false, {"click"}},
        {"music on, effects off", true, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir data;
        AudioFixture f;
        {
            engine::CreationBatch batch;
            engine::CreateGameObject("GameManager").AddComponent<GameManager>();
        }
        const auto preferences = GameManager::instance->GetPreferenceData();
        // Music is off for the first run, so music heard after the reload can come only from the
        // switches stored later.
        preferences->isBgmOn = false;
        f.driver.Step();  // the game manager's first frame hands over to the first manager
        ASSERT_TRUE(f.manager->IsInitialised());
        EXPECT_FALSE(f.music->isPlaying());

        // The player flips the switches, then restarts: the scene's pool and manager go and new ones come.
        preferences->isBgmOn = c.bgm;
        preferences->isSfxOn = c.sfx;
        engine::Destroy(f.manager->gameObject());
        engine::Destroy(f.pool->gameObject());
        // The old manager has to be gone before the new scene is built, or the new one would find
        // it alive and remove itself.
        f.driver.Step();
        f.BuildScene();
        AudioJournal::Clear();
        f.driver.Step();  // the new manager's first frame

        ASSERT_TRUE(AudioManager::instance.IsSameAs(f.manager));
        EXPECT_TRUE(f.manager->IsInitialised());
        EXPECT_EQ(f.music->isPlaying(), c.musicPlaying);
        EXPECT_EQ(f.MusicStarts() > 0, c.musicPlaying);
        AudioManager::CallPlaySFX(Sound::ButtonClick);
        EXPECT_EQ(f.EffectsHeard(), c.effects);
    }
}

// The game manager is created ahead of the scene and initialises the sound manager before that one
// has had a first frame. The sound manager then has to notice this and not start the music a third
// time.
TEST(AudioManagerStartUp, TheFirstRunIsHandedOverOnceWhateverTheOrderOfFirstFrames) {
    TempDataDir data;
    AudioFixture f{AudioFixture::Empty{}};
    {
        engine::CreationBatch batch;
        engine::CreateGameObject("GameManager").AddComponent<GameManager>();  // its first frame comes first
    }
    f.BuildScene();
    f.driver.Step();
    EXPECT_TRUE(f.manager->IsInitialised());
    // The hand-over starts the music twice in one frame (its switch, then Init); the manager's own first frame
    // adds nothing.
    EXPECT_EQ(f.MusicStarts(), 2);
    EXPECT_EQ(f.pool->objectsPool.count("SfxSource"), 0u);
    EXPECT_EQ(f.manager->transform().childCount(), 2u);  // the music and the one source taken at start
}

TEST(AudioManagerStartUp, ASecondManagerWhileTheFirstLivesRemovesItsWholeObject) {
    AudioFixture f;
    // Copied now, because BuildScene points the fixture's ref at the second manager.
    const Ref<AudioManager> first = f.manager;
    f.BuildScene();  // a second set while the first is alive
    const Ref<GameObject> secondObject(f.manager->gameObject());
    f.driver.Step();
    EXPECT_TRUE(AudioManager::instance.IsSameAs(first));
    // The ref is to the object and not to the component, so it turning false shows that the whole
    // object went.
    EXPECT_FALSE(secondObject);
    EXPECT_TRUE(first);
}
