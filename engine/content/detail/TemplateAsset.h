#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/Template.h"

namespace engine {

namespace content_detail {
struct TemplatePlan;
}

// A template file's content: one root object tree in the scene-file format, parsed and checked once.
struct TemplateAsset {
    std::string id;    // "troop" for templates/troop.json
    std::string file;  // the content path, for messages
    std::string rootName;
    nlohmann::json root;

    // The first copy records what building `root` did (objects, components, every field's value); later copies
    // replay that record instead of walking the JSON again. Set by the content reader; `root` must not change
    // once the template has been copied.
    mutable std::shared_ptr<const content_detail::TemplatePlan> plan;
    mutable bool planUnusable = false;  // its copies always read the JSON (a settings kind the record lacks)
};

}  // namespace engine
