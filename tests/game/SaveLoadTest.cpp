/*
 * Pins down the four save files: their exact bytes, what loading accepts, and what happens to a
 * file that is missing, damaged or unreadable. Most tests write bytes into a TempDataDir, either
 * through SaveLoadManager or directly from the golden builders, then load them and look at which
 * files remain. A damaged file has to load as null and move to a ".bad" name, while a missing one
 * loads as null and leaves no trace. Writes finish on the side of SaveWriter, so a failed one
 * shows up at Flush and not in the result of the save call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "engine/base/Log.h"
#include "game/Scripts/EconomyData.h"
#include "game/Scripts/GameMetaData.h"
#include "game/Scripts/PlayerData.h"
#include "game/Scripts/PreferenceData.h"
#include "game/Scripts/SaveLoadManager.h"
#include "tests/game/SaveLoadTestSupport.h"

namespace {

using Bytes8 = std::vector<std::uint8_t>;

// Silences the damaged-file warnings of one test and counts them.
class QuietLog {
public:
    // The sink captures this, so the object must stay where it was built until the destructor puts
    // the old sink back.
    QuietLog() {
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view) {
            if (level != engine::LogLevel::Info) ++lines;
        });
    }
    ~QuietLog() { engine::Log::SetSink(previous_); }
    int lines = 0;

private:
    engine::Log::Sink previous_;
};

// Stored as a 64-bit little-endian number: 0x08C12266DD192000 is written as 00 20 19 DD 66 22 C1
// 08, the bytes expected for a new GameMetaData below.
constexpr std::uint64_t kResetDateData = 630'823'248'000'000'000ull;

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one.
std::int32_t CoinsOf(const EconomyData& e) {
    std::int32_t coins = -1;
    EXPECT_TRUE(e.economyData.TryGetValue(ECONOMY_TYPE::COIN, coins));
    return coins;
}

// One loader per file: loads and tells whether it gave a record.
struct FileKind {
    const char* name;
    // Also the key by which tests pair a loader with its golden bytes.
    std::string file;
    std::function<bool()> loads;
};
// Tests that loop over the kinds look up their golden bytes by file name, so a kind added here
// needs an entry in those lists too.
std::vector<FileKind> AllKinds() {
    return {
        {"preference", SaveLoadManager::preferenceDatafileName,
         [] { return SaveLoadManager::LoadPreferenceData() != nullptr; }},
        {"economy", SaveLoadManager::economyDatafileName,
         [] { return SaveLoadManager::LoadEconomyDataData() != nullptr; }},
        {"player", SaveLoadManager::playerDatafileName,
         [] { return SaveLoadManager::LoadPlayerDataData() != nullptr; }},
        {"meta", SaveLoadManager::gameMetaDatafileName, [] { return SaveLoadManager::LoadGameMetaData() != nullptr; }},
    };
}

}  // namespace

TEST(SaveFiles, NewRecordsAreWrittenByteForByte) {
    TempDataDir data;
    ASSERT_TRUE(SaveLoadManager::SavePreference(PreferenceData(true, true, true)));
    ASSERT_TRUE(SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 100000}})));
    ASSERT_TRUE(SaveLoadManager::SavePlayerData(PlayerData(1)));
    ASSERT_TRUE(SaveLoadManager::SaveGameMetaData(GameMetaData()));

    EXPECT_EQ(data.Read("/preference.dat"), golden::Preference(true, true, true));
    EXPECT_EQ(data.Read("/economy.dat"), golden::Economy({{0, 100000}}));
    EXPECT_EQ(data.Read("/playerData.dat"), golden::Player(1));
    EXPECT_EQ(data.Read("/gameMetaData.dat"), golden::Meta(kResetDateData));
    // Only the four files: no temporary file is left behind.
    EXPECT_EQ(data.Files(),
              (std::vector<std::string>{"economy.dat", "gameMetaData.dat", "playerData.dat", "preference.dat"}));
}

// The expected bytes are spelled out here instead of coming from the golden builders, so a mistake
// shared by a builder and the writer would still be seen.
TEST(SaveFiles, ValueBytesAreThoseOfTheRecords) {
    TempDataDir data;
    SaveLoadManager::SavePlayerData(PlayerData(1));
    SaveLoadManager::SaveGameMetaData(GameMetaData());
    SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 100000}}));
    const Bytes8 player = data.Read("/playerData.dat");
    const Bytes8 meta = data.Read("/gameMetaData.dat");
    const Bytes8 economy = data.Read("/economy.dat");
    // The level, the meta moment and the balance are the last value bytes before the message end.
    EXPECT_EQ(Bytes8(player.end() - 5, player.end()), (Bytes8{0x01, 0x00, 0x00, 0x00, 0x0B}));
    EXPECT_EQ(Bytes8(meta.end() - 9, meta.end()), (Bytes8{0x00, 0x20, 0x19, 0xDD, 0x66, 0x22, 0xC1, 0x08, 0x0B}));
    // 100000 is 0x000186A0, hence A0 86 01 00.
    EXPECT_EQ(Bytes8(economy.end() - 5, economy.end()), (Bytes8{0xA0, 0x86, 0x01, 0x00, 0x0B}));
}

// The last two golden arguments are the map's version and its hash size. Both are part of the
// file, so equal contents with a different history give different bytes.
TEST(SaveFiles, DefaultEconomyAndChangedMapsKeepTheirCounters) {
    TempDataDir data;
    EconomyData economy;  // COIN = 0
    SaveLoadManager::SaveEconomyData(economy);
    EXPECT_EQ(data.Read("/economy.dat"), golden::Economy({{0, 0}}, 1, 3));
    // The version goes from 1 to exactly 2, which also shows that the save in between did not
    // count as a change.
    economy.economyData.Set(ECONOMY_TYPE::COIN, 250);  // an overwrite counts as a change
    SaveLoadManager::SaveEconomyData(economy);
    EXPECT_EQ(data.Read("/economy.dat"), golden::Economy({{0, 250}}, 2, 3));
    auto loaded = SaveLoadManager::LoadEconomyDataData();
    ASSERT_TRUE(loaded);
    // A map rebuilt by adding its one entry would be back at version 1, so loading has to restore
    // the stored counters.
    EXPECT_EQ(loaded->economyData.version(), 2);
    EXPECT_EQ(loaded->economyData.hashSize(), 3);
}

TEST(SaveFiles, RoundTripsAtTheLimits) {
    TempDataDir data;
    for (std::int32_t v :
         {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(v);
        SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, v}}));
        auto economy = SaveLoadManager::LoadEconomyDataData();
        ASSERT_TRUE(economy);
        EXPECT_EQ(CoinsOf(*economy), v);
        SaveLoadManager::SavePlayerData(PlayerData(v));
        auto player = SaveLoadManager::LoadPlayerDataData();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->currentLevelId, v);
    }
    // Runs through the eight combinations of the three switches, so two swapped fields cannot
    // hide: bits = 5 gives bgm on, sfx off and vibration on.
    for (int bits = 0; bits < 8; ++bits) {
        const bool bgm = bits & 1, sfx = bits & 2, vibration = bits & 4;
        SaveLoadManager::SavePreference(PreferenceData(bgm, sfx, vibration));
        auto p = SaveLoadManager::LoadPreferenceData();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->isBgmOn, bgm);
        EXPECT_EQ(p->isSfxOn, sfx);
        EXPECT_EQ(p->isVibrationOn, vibration);
    }
    // Both ends of the tick range, then a Utc and a Local moment, so the kind is exercised along
    // with the ticks.
    for (engine::DateTime t : {engine::DateTime::FromTicks(0), engine::DateTime::FromTicks(engine::DateTime::MaxTicks),
                               engine::DateTime::FromTicks(kResetDateData, engine::DateTime::Kind::Utc),
                               engine::DateTime::FromTicks(12345, engine::DateTime::Kind::Local)}) {
        GameMetaData meta;
        meta.freeLuckySpinTime = t;
        SaveLoadManager::SaveGameMetaData(meta);
        auto loaded = SaveLoadManager::LoadGameMetaData();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->freeLuckySpinTime, t);
    }
    // None of the extreme balances was taken for damage on the way.
    EXPECT_FALSE(data.Exists("/economy.dat.bad"));
}

// A missing file is the normal first start, not damage: loading must neither set anything aside
// nor write a default record.
TEST(SaveFiles, MissingFilesLoadAsNoneAndLeaveNothing) {
    TempDataDir data;
    for (const FileKind& k : AllKinds()) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(k.loads());
    }
    EXPECT_TRUE(data.Files().empty());
}

// Feeds each loader its own file and the three others, sixteen pairs in all. The bytes are well
// formed each time, so a loader has to check which record it got and not just that the file
// parses.
TEST(SaveFiles, EachFileGivesNoneToTheOtherLoaders) {
    const std::vector<std::pair<std::string, Bytes8>> files = {
        {SaveLoadManager::preferenceDatafileName, golden::Preference(true, false, true)},
        {SaveLoadManager::economyDatafileName, golden::Economy({{0, 100000}})},
        {SaveLoadManager::playerDatafileName, golden::Player(3)},
        {SaveLoadManager::gameMetaDatafileName, golden::Meta(kResetDateData)},
    };
    QuietLog quiet;
    for (const FileKind& loader : AllKinds()) {
        for (const auto& [ownFile, bytes] : files) {
            SCOPED_TRACE(std::string(loader.name) + " loader fed " + ownFile);
            // A new folder for each pair, so a ".bad" file from the pair before cannot satisfy the
            // check.
            TempDataDir data;
            data.Write(loader.file, bytes);
            EXPECT_EQ(loader.loads(), ownFile == loader.file);
            // What it could not use is kept aside, not lost.
            EXPECT_EQ(data.Exists(loader.file + ".bad"), ownFile != loader.file);
        }
    }
}

TEST(SaveFiles, FilesOfAnotherWriterStillLoad) {
    TempDataDir data;
    // The library name, its version and the core library differ from those in the golden defaults,
    // and they also sit inside the generic type names. Loading therefore must not compare these
    // names as whole strings.
    const std::string otherModule = "Kingdoms.Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
    const std::string key = "[ECONOMY_TYPE, " + otherModule + "]";
    const std::string core =
        "[System.Int32, System.Private.CoreLib, Version=8.0.0.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e]";
    // The order is the library, the dictionary, its key comparer, the array of pairs and the
    // single pair.
    const golden::EconomyNames otherNames{otherModule,
                                          "System.Collections.Generic.Dictionary`2[" + key + "," + core + "]",
                                          "System.Collections.Generic.GenericEqualityComparer`1[" + key + "]",
                                          "System.Collections.Generic.KeyValuePair`2[" + key + "," + core + "][]",
                                          "System.Collections.Generic.KeyValuePair`2[" + key + "," + core + "]"};
    data.Write("/economy.dat", golden::Economy({{0, 250}}, 7, 3, otherNames));
    data.Write("/preference.dat", golden::Preference(false, true, false, otherModule));
    data.Write("/playerData.dat", golden::Player(4, otherModule));
    data.Write("/gameMetaData.dat", golden::Meta(42, otherModule));

    auto economy = SaveLoadManager::LoadEconomyDataData();
    ASSERT_TRUE(economy);
    EXPECT_EQ(CoinsOf(*economy), 250);
    // The other writer's change counter is taken over as it stands.
    EXPECT_EQ(economy->economyData.version(), 7);
    auto preference = SaveLoadManager::LoadPreferenceData();
    ASSERT_TRUE(preference);
    EXPECT_FALSE(preference->isBgmOn);
    EXPECT_TRUE(preference->isSfxOn);
    EXPECT_FALSE(preference->isVibrationOn);
    // Checked for null by one load before a second load is dereferenced. Reading a record leaves
    // its file in place, so loading twice is fine.
    ASSERT_TRUE(SaveLoadManager::LoadPlayerDataData());
    EXPECT_EQ(SaveLoadManager::LoadPlayerDataData()->currentLevelId, 4);
    ASSERT_TRUE(SaveLoadManager::LoadGameMetaData());
    EXPECT_EQ(SaveLoadManager::LoadGameMetaData()->freeLuckySpinTime.dateData, 42u);
    EXPECT_EQ(data.Files().size(), 4u);  // nothing set aside
}

// A map is a balance only if it holds COIN, key 0, exactly once. Other currencies may stand beside
// it.
TEST(SaveFiles, EconomyMapsThatCannotBeTheBalanceAreDamaged) {
    struct Case {
        const char* name;
        std::vector<golden::EconomyEntry> entries;
        bool loads;
    };
    const Case cases[] = {
        {"no entry", {}, false},
        {"another currency only", {{5, 100}}, false},
        {"COIN twice", {{0, 1}, {0, 2}}, false},
        {"COIN beside another currency", {{5, 100}, {0, 7}}, true},
    };
    QuietLog quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir data;
        data.Write("/economy.dat", golden::Economy(c.entries, 1, 3));
        auto economy = SaveLoadManager::LoadEconomyDataData();
        EXPECT_EQ(economy != nullptr, c.loads);
        EXPECT_EQ(data.Exists("/economy.dat.bad"), !c.loads);
        // Only the last case loads, hence the fixed 7.
        if (economy) EXPECT_EQ(CoinsOf(*economy), 7);
    }
}

TEST(SaveFiles, DamagedFilesLoadAsNoneAndAreKeptAside) {
    const std::vector<std::pair<std::string, Bytes8>> goldens = {
        {SaveLoadManager::preferenceDatafileName, golden::Preference(true, true, true)},
        {SaveLoadManager::economyDatafileName, golden::Economy({{0, 100000}})},
        {SaveLoadManager::playerDatafileName, golden::Player(1)},
        {SaveLoadManager::gameMetaDatafileName, golden::Meta(kResetDateData)},
    };
    QuietLog quiet;
    // The seed is fixed and the output of mt19937 is set by the standard, so a failure repeats.
    // The one generator serves all kinds: a new case that draws from it shifts the noise and the
    // flips that follow.
    std::mt19937 rng(1234);
    TempDataDir data;
    for (const FileKind& k : AllKinds()) {
        // The search result is dereferenced unchecked, so each kind's file must appear in goldens.
        // The reference stays valid because goldens is const and outlives the loop.
        const Bytes8& whole =
            std::find_if(goldens.begin(), goldens.end(), [&](const auto& g) { return g.first == k.file; })->second;
        std::vector<std::pair<std::string, Bytes8>> damaged;
        // Cuts at each length from 0 up to one byte short of the whole file, so every prefix is
        // tried and the intact file is not.
        for (std::size_t n = 0; n < whole.size(); ++n)
            damaged.emplace_back("cut at " + std::to_string(n),
                                 Bytes8(whole.begin(), whole.begin() + static_cast<long>(n)));
        for (int i = 0; i < 50; ++i) {
            Bytes8 noise(1 + rng() % 400);
            for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
            damaged.emplace_back("random bytes " + std::to_string(i), noise);
        }
        // The record itself is complete, so the loader has to notice that the file goes on after
        // the end mark.
        Bytes8 trailing = whole;
        trailing.push_back(0x0B);
        damaged.emplace_back("bytes after the end", trailing);
        // Lengths and counts far beyond the file: a library name, a member count, a class name.
        damaged.emplace_back(
            "huge library name",
            Bytes().U8({0}).I32(1).I32(-1).I32(1).I32(0).U8({0x0C}).I32(2).U8({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).bytes());
        // Each byte carries seven bits and its top bit says that another follows. Five bytes are
        // enough for a 32-bit length: FF FF FF FF 07 in the case before is 0x7FFFFFFF. Here the
        // first five bytes all ask for more, so a reader without a limit would run on and shift
        // too far.
        damaged.emplace_back("length prefix of six bytes", Bytes()
                                                               .U8({0})
                                                               .I32(1)
                                                               .I32(-1)
                                                               .I32(1)
                                                               .I32(0)
                                                               .U8({0x0C})
                                                               .I32(2)
                                                               .U8({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})
                                                               .bytes());
        // The count has to be held against the bytes that are left before anything is reserved for
        // it, or two billion names would be allocated for a tiny file.
        damaged.emplace_back(
            "huge member count",
            Bytes(golden::Start(golden::kModule)).U8({5}).I32(1).Str("PlayerData").I32(0x7FFFFFFF).bytes());
        // Read as unsigned, -1 would turn into 4294967295, so the sign matters before the count is
        // used as a size.
        damaged.emplace_back("negative member count",
                             Bytes(golden::Start(golden::kModule)).U8({5}).I32(1).Str("PlayerData").I32(-1).bytes());
        // Announces 0x7FFFFFFF elements and then ends without a single one.
        damaged.emplace_back("huge array", Bytes(golden::Start(golden::kModule))
                                               .U8({7})
                                               .I32(1)
                                               .U8({0})
                                               .I32(1)
                                               .I32(0x7FFFFFFF)
                                               .U8({3})
                                               .Str("T")
                                               .bytes());
        // The class and its member are named correctly, but the value refers to object 99, which
        // no record in the file defines.
        damaged.emplace_back("reference to nothing", Bytes(golden::Start(golden::kModule))
                                                         .U8({5})
                                                         .I32(1)
                                                         .Str("EconomyData")
                                                         .I32(1)
                                                         .Str("economyData")
                                                         .U8({3})
                                                         .Str("M")
                                                         .I32(2)
                                                         .U8({9})
                                                         .I32(99)
                                                         .U8({0x0B})
                                                         .bytes());
        // The class says that it belongs to library 2, but no library record, the 0x0C seen in the
        // first two of these cases, comes before it.
        damaged.emplace_back("unknown library", Bytes()
                                                    .U8({0})
                                                    .I32(1)
                                                    .I32(-1)
                                                    .I32(1)
                                                    .I32(0)
                                                    .U8({5})
                                                    .I32(1)
                                                    .Str("PlayerData")
                                                    .I32(1)
                                                    .Str("currentLevelId")
                                                    .U8({0})
                                                    .U8({8})
                                                    .I32(2)
                                                    .I32(1)
                                                    .U8({0x0B})
                                                    .bytes());
        damaged.emplace_back("empty file", Bytes8{});
        // Starts with a complete valid record and goes on with end marks up to 204800 bytes. It
        // must still be kept aside in full, since the ".bad" file is compared byte for byte.
        Bytes8 huge = whole;
        huge.resize(200 * 1024, 0x0B);  // never read into memory whole
        damaged.emplace_back("far larger than any record", huge);

        for (const auto& [what, bytes] : damaged) {
            SCOPED_TRACE(std::string(k.name) + ": " + what);
            data.Write(k.file, bytes);
            EXPECT_FALSE(k.loads());
            EXPECT_FALSE(data.Exists(k.file));
            EXPECT_EQ(data.Read(k.file + ".bad"), bytes);
            // Without this the next damaged file would go to ".bad.2", and the comparison above
            // would read the old bytes.
            data.Remove(k.file + ".bad");
        }
        // A flipped bit either leaves a readable record (a switch, a number) or makes the file damaged.
        for (int i = 0; i < 200; ++i) {
            Bytes8 flipped = whole;
            // Flips exactly one bit. Bit 3 of the level byte 01 gives 09, for example, which is a
            // good record for level 9, so the test cannot say beforehand which flips load.
            flipped[rng() % whole.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            SCOPED_TRACE(std::string(k.name) + ": flip " + std::to_string(i));
            data.Write(k.file, flipped);
            const bool loaded = k.loads();
            // Whatever the flip did, the file is in exactly one place: still under its name if it
            // loaded, under ".bad" if not.
            EXPECT_EQ(data.Exists(k.file), loaded);
            EXPECT_EQ(data.Exists(k.file + ".bad"), !loaded);
            data.Remove(k.file);
            data.Remove(k.file + ".bad");
        }
    }
}

TEST(SaveFiles, SaveThatCannotFinishLeavesThePreviousFile) {
    TempDataDir data;
    QuietLog quiet;
    SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 500}}));
    const Bytes8 before = data.Read("/economy.dat");
    // The temporary file cannot be made (its name is taken by a folder).
    std::filesystem::create_directory(data.PathOf("/economy.dat.tmp"));
    // The save is handed over; its write fails on the writer's side and is logged once, when it is reported.
    EXPECT_TRUE(SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 9}})));
    // Waits for the write to be over, so the two checks below see its outcome and not a save still
    // on its way.
    EXPECT_FALSE(engine::SaveWriter::Flush());
    EXPECT_EQ(data.Read("/economy.dat"), before);
    EXPECT_EQ(quiet.lines, 1);
    // The failure was handed out by the Flush before, so it is not reported a second time.
    EXPECT_TRUE(engine::SaveWriter::Flush());
    std::filesystem::remove(data.PathOf("/economy.dat.tmp"));
    // The same save works once the name is free, so one failure does not block later saves of this
    // file.
    EXPECT_TRUE(SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 9}})));
    EXPECT_EQ(CoinsOf(*SaveLoadManager::LoadEconomyDataData()), 9);
}

// A file that is there but cannot be read is not damaged: nothing is known of it, so it stays where it is, is
// said once, and no save of the run replaces it, while the game plays on defaults for that record.
TEST(SaveFiles, FileThatCannotBeReadStaysAndIsNotSavedOver) {
    TempDataDir data;
    QuietLog quiet;
    const auto file = SaveLoadManager::economyDatafileName;
    std::filesystem::create_directory(data.PathOf(file));  // opens, but reading it fails (an I/O error)
    EXPECT_EQ(SaveLoadManager::LoadEconomyDataData(), nullptr);
    // The second attempt gives null again but adds no log line, which the count below checks.
    EXPECT_EQ(SaveLoadManager::LoadEconomyDataData(), nullptr);
    EXPECT_EQ(quiet.lines, 1);
    EXPECT_TRUE(std::filesystem::is_directory(data.PathOf(file)));
    EXPECT_FALSE(data.Exists(std::string(file) + ".bad"));
    // Readable again later in the run (the permission came back): still not saved over until the next run.
    std::filesystem::remove(data.PathOf(file));
    data.Write(file, golden::Economy({{0, 4242}}));
    // Returns true although the file is left alone, so callers cannot tell from the result that
    // nothing was replaced. The balance 0 differs from the 4242 on disk, so an overwrite would
    // show.
    EXPECT_TRUE(SaveLoadManager::SaveEconomyData(EconomyData(EconomyMap{{ECONOMY_TYPE::COIN, 0}})));
    EXPECT_EQ(data.Read(file), golden::Economy({{0, 4242}}));
    // The other records are saved as ever.
    EXPECT_TRUE(SaveLoadManager::SavePlayerData(PlayerData(3)));
    EXPECT_TRUE(data.Exists(SaveLoadManager::playerDatafileName));
}

TEST(SaveFiles, EveryDamagedFileIsKeptAsideAndLeftoversOfInterruptedSavesGo) {
    TempDataDir data;
    QuietLog quiet;
    const std::string file = SaveLoadManager::playerDatafileName;
    // No save runs in this test, so it is loading that has to clear the leftover away.
    data.Write(file + ".tmp", {1, 2, 3});  // an earlier run stopped in the middle of a save
    // Three different one-byte files, none of them a record, so the contents tell afterwards which
    // file went where.
    for (std::uint8_t b : {7, 8, 9}) {
        data.Write(file, {b});
        EXPECT_EQ(SaveLoadManager::LoadPlayerDataData(), nullptr);
    }
    EXPECT_EQ(data.Files(),
              (std::vector<std::string>{"playerData.dat.bad", "playerData.dat.bad.2", "playerData.dat.bad.3"}));
    // The first damaged file keeps the plain ".bad" name and later ones get the numbers, so an
    // older copy is not overwritten.
    EXPECT_EQ(data.Read(file + ".bad"), Bytes8{7});
    EXPECT_EQ(data.Read(file + ".bad.3"), Bytes8{9});
}
