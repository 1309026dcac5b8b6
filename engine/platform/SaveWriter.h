#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Writes saved files away from the frame. The game hands over a file's whole new contents and goes on; one
// worker thread writes them with AtomicFile::Write, so the file on disk is always a whole old or a whole new
// version, and a frame never waits for the disk (a flush to flash storage can take milliseconds).
//
// Newer contents for a path replace older ones not yet written (only the newest version of a file matters), and
// files are written in the order of their latest saves.
// A write that fails is logged on the main thread ("save: <path> was not written (...); the previous file
// stays") at the end of the frame, or by Flush; a file that keeps failing for the same reason is logged once, and
// again when the reason changes or when it is written at last ("save: <path> is written again"). Reset (a new run, a
// test) flushes; so does leaving the process.
class SaveWriter {
public:
    static void Submit(std::string path, std::vector<std::uint8_t> bytes);

    // Waits until everything submitted is on disk (or failed), then logs the failures not yet reported. True
    // when none failed since the last look.
    static bool Flush();

    // Logs the failures the worker has reported since the last look, without waiting. True when there were none.
    static bool ReportFailures();
};

}  // namespace engine
