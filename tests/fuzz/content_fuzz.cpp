// Fuzzes the content reader: any text, read as the content file it looks like. A root with "objects" is a scene
// file, one with "type" and "settings" a data asset, anything else a template (read, then copied twice: the
// second copy replays what the first recorded), and what it made is destroyed again. Bad content must end in a
// ContentError, never in a crash, and leave no object behind. Runs in the level tool's mode (no Awake or Start), on the
// shipped content's project, templates, data and sprites, which the seeds (the shipped files) name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/Application.h"
#include "engine/core/DataAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/detail/Bookkeeping.h"

using namespace engine;
using content_detail::json;

namespace {

void ReadAs(const json& root) {
    content_detail::ReadOptions opt;
    opt.recordIds = false;
    if (root.is_object() && root.contains("objects")) {
        opt.file = "scenes/fuzz.json";
        for (const Ref<GameObject>& go : content_detail::BuildObjects(root["objects"], nullptr, opt))
            if (go) DestroyImmediate(*go);
        return;
    }
    if (root.is_object() && root.contains("type") && root.contains("settings") && root["type"].is_string()) {
        const Registry::AssetEntry* entry = Registry::Instance().FindAsset(root["type"].get<std::string>());
        if (!entry || !root["settings"].is_object()) return;
        auto asset = entry->make();
        content_detail::ReadAssetSettings(*asset, root["settings"], "data/fuzz.json");
        asset->Validate();
        return;
    }
    if (!root.is_object()) return;
    opt.file = "templates/fuzz.json";
    Ref<GameObject> trial = content_detail::BuildRoot(root, nullptr, opt);
    if (trial) DestroyImmediate(*trial);
    auto asset = std::make_shared<TemplateAsset>();
    asset->id = "fuzz";
    asset->file = opt.file;
    asset->root = root;
    asset->rootName =
        root.contains("name") && root["name"].is_string() ? root["name"].get<std::string>() : "GameObject";
    const Template t(asset);
    for (int copy = 0; copy < 2; ++copy)
        if (Ref<GameObject> go = Instantiate(t)) DestroyImmediate(*go);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetSink([](LogLevel, std::string_view) {});
    Content::LoadProject(TERRITORY_SOURCE_DIR "/content");
    Application::SetPlaying(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        CreationBatch batch;  // nothing awakes, as in the level tool
        try {
            ReadAs(content_detail::ParseText(text, "fuzz.json"));
        } catch (const ContentError&) {
        }
        for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) {
            std::fprintf(stderr, "content fuzz: \"%s\" stayed in the scene\n", root->name.c_str());
            std::abort();
        }
    }
    Bookkeeping::RunDeferredDestruction();
    return 0;
}
