/*
 * Opens the file anew on each call, appends the compact JSON and a newline, and flushes before
 * checking the stream, so that a failed write shows up while it can still be logged.
 */
#include "engine/platform/JsonLines.h"

#include <fstream>
#include <set>

#include "engine/base/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

void AppendJsonLine(const std::string& fileName, const nlohmann::json& line) {
    static std::set<std::string> reported;
    const std::string path = Platform::persistentDataPath() + "/" + fileName;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line.dump() << '\n';
    out.flush();
    if (out) return;
    if (reported.insert(path).second) Log::Error("cannot write " + path + "; its lines are dropped");
}

}  // namespace engine
