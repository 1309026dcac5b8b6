/*
 * Checks that integer preferences survive a restart, that a broken store file is set aside, and
 * that the store follows the data folder. Each test makes a TempDataDir first, because the static
 * Preferences calls work on whichever folder is current. Reload plays the part of the next run, so
 * values read after it must have come from the file.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Preferences;

namespace {
std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST(PreferencesStore, KeysReadBackAfterARestart) {
    TempDataDir data;
    EXPECT_FALSE(Preferences::HasKey("Current Mission"));
    EXPECT_EQ(Preferences::GetInt("Current Mission"), 0);
    EXPECT_EQ(Preferences::GetInt("TUTORIAL_ID_", 1), 1);
    EXPECT_TRUE(data.Files().empty());  // reading writes nothing

    Preferences::SetInt("Current Mission", 2);
    Preferences::SetInt("Is Ended 7", 1);
    Preferences::SetInt("Current Progress -3", std::numeric_limits<int>::min());
    Preferences::SetInt("isTutorialFinished", std::numeric_limits<int>::max());
    EXPECT_EQ(data.Files(), std::vector<std::string>{"preferences.json"});  // one file, no temporary left

    Preferences::Reload();  // the next run
    EXPECT_TRUE(Preferences::HasKey("Current Mission"));
    // The fallback 9 differs from the stored 2, so a lost key cannot pass unnoticed.
    EXPECT_EQ(Preferences::GetInt("Current Mission", 9), 2);
    EXPECT_EQ(Preferences::GetInt("Is Ended 7"), 1);
    EXPECT_EQ(Preferences::GetInt("Current Progress -3"), std::numeric_limits<int>::min());
    EXPECT_EQ(Preferences::GetInt("isTutorialFinished"), std::numeric_limits<int>::max());
    // "Is Ended 7" is stored, so this fails if keys are matched by prefix.
    EXPECT_FALSE(Preferences::HasKey("Is Ended 70"));
}

TEST(PreferencesStore, DamagedFileGivesAnEmptyStoreAndIsKept) {
    // Empty, cut off, of the wrong shape, or holding something that is no int: 4294967296 is 2^32
    // and would wrap to 0 in 32 bits. The last case is four raw bytes that are not valid UTF-8.
    const std::string cases[] = {
        "",
        "{\"Current Mission\": 2",
        "[1, 2]",
        "{\"Current Mission\": \"two\"}",
        "{\"Current Mission\": 4294967296}",
        "{\"Current Mission\": 1.5}",
        std::string("\xff\xfe{}", 4),
    };
    engine::Log::Sink previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TempDataDir data;
        data.Write("/preferences.json", std::vector<std::uint8_t>(text.begin(), text.end()));
        // No Reload comes before this, so the query itself has to pick up the new folder's file
        // and move it aside.
        EXPECT_FALSE(Preferences::HasKey("Current Mission"));
        EXPECT_EQ(Text(data.Read("/preferences.json.bad")), text);
        Preferences::SetInt("TUTORIAL_ID_", 1);
        Preferences::Reload();
        EXPECT_EQ(Preferences::GetInt("TUTORIAL_ID_"), 1);
    }
    engine::Log::SetSink(previous);
}

TEST(PreferencesStore, FollowsTheDataDir) {
    TempDataDir first;
    Preferences::SetInt("Current Mission", 4);
    {
        TempDataDir second;
        EXPECT_FALSE(Preferences::HasKey("Current Mission"));
    }
    // Set by hand, so the check does not depend on which path the inner folder leaves behind. The
    // outer folder is still alive here.
    engine::Platform::SetPersistentDataPath(first.dir().string());
    EXPECT_EQ(Preferences::GetInt("Current Mission"), 4);
}
