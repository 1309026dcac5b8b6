/*
 * Queues file contents with the save writer and checks what reaches the disk and the log. Contents
 * go to a ".tmp" file that then replaces the real one, so the tests cause failures by putting a
 * folder in the way of either name. The writer and the log sink are shared by the whole process,
 * so Folder and Lines restore order when they go out of scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/platform/SaveWriter.h"

namespace {
using engine::SaveWriter;
namespace fs = std::filesystem;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("territory-writer-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(dir); }
    ~Folder() {
        // Waiting writes must finish first, or the writer could still be using the folder while it
        // is deleted.
        SaveWriter::Flush();
        fs::remove_all(dir);
    }
    // A file that cannot be opened reads as an empty string.
    std::string Text(const std::string& name) const {
        std::ifstream f(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Collects log lines for as long as it lives. The vector is declared before the sink is installed,
// so it exists when the first line arrives, and the old sink returns before the vector is
// destroyed.
struct Lines {
    std::vector<std::string> lines;
    engine::Log::Sink old =
        engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    ~Lines() { engine::Log::SetSink(std::move(old)); }
};

TEST(SaveWriter, TheNewestContentsOfEachFileLandWhole) {
    Folder f;
    for (int i = 0; i <= 500; ++i) {
        SaveWriter::Submit((f.dir / "a.dat").string(), Bytes("a" + std::to_string(i)));
        if (i % 7 == 0) SaveWriter::Submit((f.dir / "b.dat").string(), Bytes(std::string(i, 'b')));
    }
    EXPECT_TRUE(SaveWriter::Flush());
    EXPECT_EQ(f.Text("a.dat"), "a500");
    // 497 = 7 * 71 is the last multiple of 7 in the loop.
    EXPECT_EQ(f.Text("b.dat"), std::string(497, 'b'));
    EXPECT_FALSE(fs::exists(f.dir / "a.dat.tmp"));
}

TEST(SaveWriter, AFailedWriteIsLoggedOnceAtTheFrameEndAndKeepsTheOldFile) {
    Folder f;
    Lines log;
    const std::string path = (f.dir / "c.dat").string();
    SaveWriter::Submit(path, Bytes("old"));
    ASSERT_TRUE(SaveWriter::Flush());
    fs::create_directory(path + ".tmp");  // the temporary file's name is taken
    SaveWriter::Submit(path, Bytes("new"));
    // Without a flush: the frames go on, and the failure shows at the end of one of them.
    for (int frame = 0; frame < 2000 && log.lines.empty(); ++frame) {
        // The write fails on its own time, so the loop sleeps between frames and gives up after
        // 2000 of them.
        engine::Application::Step(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("save: " + path + " was not written"), std::string::npos) << log.lines[0];
    EXPECT_TRUE(SaveWriter::Flush());  // reported already
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(f.Text("c.dat"), "old");
    engine::Application::ResetAll();
}

// A full disk fails every save: said once, again when the reason changes, and when a save lands at last.
TEST(SaveWriter, AWriteThatKeepsFailingIsLoggedOnceUntilItsReasonChanges) {
    Folder f;
    Lines log;
    const std::string path = (f.dir / "d.dat").string();
    fs::create_directory(path + ".tmp");  // cannot create the temporary file
    for (int i = 0; i < 5; ++i) {
        SaveWriter::Submit(path, Bytes("x"));
        // Flush reports each failure, while the log gets a line only when the reason changes.
        EXPECT_FALSE(SaveWriter::Flush());
    }
    fs::remove(path + ".tmp");
    // The target is now a folder with something in it, which a file cannot replace by a rename.
    fs::create_directories(path + "/inside");  // now the rename fails, for another reason
    for (int i = 0; i < 3; ++i) {
        SaveWriter::Submit(path, Bytes("y"));
        EXPECT_FALSE(SaveWriter::Flush());
    }
    fs::remove_all(path);
    SaveWriter::Submit(path, Bytes("z"));
    EXPECT_TRUE(SaveWriter::Flush());
    SaveWriter::Submit(path, Bytes("z2"));
    EXPECT_TRUE(SaveWriter::Flush());
    // Ten submits give three lines: first failure, new reason, recovery. The second good save,
    // "z2", adds none.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].find("cannot create"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("cannot replace"), std::string::npos) << log.lines[1];
    EXPECT_EQ(log.lines[2], "save: " + path + " is written again");
    EXPECT_EQ(f.Text("d.dat"), "z2");
}

}  // namespace
