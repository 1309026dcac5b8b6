/*
 * Builds a coin fly manager and its icon template in memory, so that flight tests need no content
 * files. MakeFlyobjectManager puts the canvas and the manager on one object and sets the template
 * through the probe.
 */
#pragma once
// The coin fly manager built in code: its canvas, its icon template (rect transform, image, FlyingObject).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/Scripts/FlyObject/FlyobjectManager.h"

// Sets the manager's template directly, after the component has been added.
struct FlyobjectManagerProbe {
    static void SetTemplate(FlyobjectManager& m, engine::Template t) { m.flyingObjectPrefab = std::move(t); }
};

namespace flytest {

// With `ui` the icon gets a rect transform and an image for use on a canvas; without it, it is a
// plain object in world space. The two variants carry different ids.
inline engine::Template IconTemplate(bool ui) {
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->id = ui ? "test/ui_icon" : "test/icon";
    asset->file = "templates/" + asset->id + ".json";
    asset->rootName = "Icon";
    nlohmann::json components = nlohmann::json::array();
    if (ui) {
        components.push_back({{"type", "RectTransform"}, {"settings", {{"sizeDelta", {60, 60}}}}});
        components.push_back({{"type", "Image"}});
    }
    components.push_back({{"type", "FlyingObject"}});
    asset->root = {{"name", "Icon"}, {"components", components}};
    return engine::Template(asset);
}

// Passing false leaves the template unset, for tests of that error.
inline engine::Ref<FlyobjectManager> MakeFlyobjectManager(bool withTemplate = true) {
    engine::GameObject& go = engine::CreateGameObject("FlyobjectManager");
    go.AddComponent<engine::Canvas>().sortingOrder = 40;
    FlyobjectManager& manager = go.AddComponent<FlyobjectManager>();
    if (withTemplate) FlyobjectManagerProbe::SetTemplate(manager, IconTemplate(true));
    return manager;
}

}  // namespace flytest
