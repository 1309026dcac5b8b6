#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// Appends one JSON value as a line to a file in the persistent data dir (the desktop stand-ins for the device
// services write what was asked of them this way, so a run can be read back). A file that cannot be written is
// reported once per file name and the line is dropped.
void AppendJsonLine(const std::string& fileName, const nlohmann::json& line);

}  // namespace engine
