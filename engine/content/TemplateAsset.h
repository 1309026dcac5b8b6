#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Template.h"

namespace engine {

// A template file's content: one root object tree in the scene-file format, parsed and checked once.
struct TemplateAsset {
    std::string id;    // "troop" for templates/troop.json
    std::string file;  // the content path, for messages
    std::string rootName;
    nlohmann::json root;
};

}  // namespace engine
