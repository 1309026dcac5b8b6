/*
 * Loads content by id and keeps it, so a repeated request returns the same object. Sprites and
 * clips come from installed loader functions, and failure gives null with a reason; templates and
 * data assets are read from JSON under the content root, and bad content throws. All state sits in
 * the one AssetState behind S(), where caches lead from id to object and reverse maps from address
 * to id. Template and data ids are first reduced to one spelling, while sprite and clip ids are
 * used as given.
 */
#include "engine/content/Assets.h"

#include <map>
#include <set>

#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/DataAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace engine {
namespace {
using content_detail::json;

// The maps with std::less<> can be searched by string_view without building a string. loadingData
// holds the keys of data assets being read at this moment, which is how LoadData notices a loop.
struct AssetState {
    std::string root = "content";
    Assets::SpriteLoader spriteLoader;
    Assets::ClipLoader clipLoader;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
    std::map<const Sprite*, std::string> spriteIds;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    std::map<const AudioClip*, std::string> clipIds;
    std::map<std::string, std::shared_ptr<TemplateAsset>, std::less<>> templates;
    std::map<std::string, std::shared_ptr<DataAsset>, std::less<>> data;
    std::map<const DataAsset*, std::string> dataIds;
    std::set<std::string, std::less<>> loadingData;
};
AssetState& S() {
    static AssetState s;
    return s;
}

// A string that is nothing but the suffix stays whole: "troop.json" gives "troop", but ".json"
// remains ".json".
std::string StripSuffix(std::string s, std::string_view suffix) {
    if (s.size() > suffix.size() && s.ends_with(suffix)) s.resize(s.size() - suffix.size());
    return s;
}

// "template:troop", "templates/troop.json", "templates/troop" and "troop" all name templates/troop.json.
std::string TemplateKey(std::string_view id) {
    // The prefixes come off in this order, so "template:templates/troop.json" also gives "troop".
    // A bare "templates/" leaves an empty key, which LoadTemplate refuses.
    std::string s(id);
    if (s.starts_with("template:")) s = s.substr(9);
    if (s.starts_with("templates/")) s = s.substr(10);
    return StripSuffix(s, ".json");
}
// "data/house" and "data/house.json" name data/house.json.
std::string DataKey(std::string_view id) {
    // A bare "house" gets the folder too, so all spellings share one cache entry and one loop
    // check.
    std::string s = StripSuffix(std::string(id), ".json");
    if (!s.starts_with("data/")) s = "data/" + s;
    return s;
}
}  // namespace

// FullPath adds its own slash, so trailing ones are cut: "content//" becomes "content", while a
// lone "/" stays.
void Assets::SetContentRoot(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    S().root = std::move(dir);
    // Ids are relative to the root, so a cached object could belong to a different file under the
    // new one.
    ClearCache();
}
const std::string& Assets::contentRoot() { return S().root; }
std::string Assets::FullPath(std::string_view id) { return S().root + "/" + std::string(id); }

void Assets::SetSpriteLoader(SpriteLoader loader) { S().spriteLoader = std::move(loader); }
void Assets::SetClipLoader(ClipLoader loader) { S().clipLoader = std::move(loader); }
bool Assets::HasSpriteLoader() { return static_cast<bool>(S().spriteLoader); }
bool Assets::HasClipLoader() { return static_cast<bool>(S().clipLoader); }

std::shared_ptr<Sprite> Assets::LoadSprite(std::string_view id, std::string* error) {
    // The cache is asked before the loader, so a sprite handed over through Provide is found even
    // with no loader installed.
    if (auto it = S().sprites.find(id); it != S().sprites.end()) return it->second;
    if (!S().spriteLoader) {
        if (error) *error = "no sprite loader is installed";
        return nullptr;
    }
    std::string why;
    auto sprite = S().spriteLoader(FullPath(id), &why);
    if (!sprite) {
        // The loader's own reason wins; the general text is used when it gave none. Failures are
        // not cached, so the next request tries again.
        if (error) *error = why.empty() ? "cannot load " + FullPath(id) : why;
        return nullptr;
    }
    Provide(std::string(id), sprite);
    return sprite;
}

std::shared_ptr<AudioClip> Assets::LoadClip(std::string_view id, std::string* error) {
    // As with sprites, a provided clip needs no loader.
    if (auto it = S().clips.find(id); it != S().clips.end()) return it->second;
    if (!S().clipLoader) {
        if (error) *error = "no clip loader is installed";
        return nullptr;
    }
    std::string why;
    auto clip = S().clipLoader(FullPath(id), &why);
    if (!clip) {
        if (error) *error = why.empty() ? "cannot load " + FullPath(id) : why;
        return nullptr;
    }
    Provide(std::string(id), clip);
    return clip;
}

Template Assets::LoadTemplate(std::string_view id) {
    const std::string key = TemplateKey(id);
    if (key.empty()) throw ContentError("\"" + std::string(id) + "\" does not name a template");
    if (auto it = S().templates.find(key); it != S().templates.end()) return Template(it->second);
    const std::string file = "templates/" + key + ".json";
    auto asset = std::make_shared<TemplateAsset>();
    asset->id = key;
    asset->file = file;
    asset->root = content_detail::ParseFile(FullPath(file), file);
    if (!asset->root.is_object()) throw ContentError(file + ": a template holds one object (its root)");
    if (auto n = asset->root.find("name"); n != asset->root.end() && n->is_string())
        asset->rootName = n->get<std::string>();
    else
        asset->rootName = "GameObject";
    // Cached before the check so that a template naming itself (or a loop of templates) resolves.
    S().templates[key] = asset;
    // The template is built once as a trial and destroyed, so faulty content shows up at load time
    // and not when the first copy is made.
    try {
        CreationBatch batch;  // nothing of the trial copy awakes
        content_detail::ReadOptions opt;
        opt.file = file;
        opt.recordIds = false;
        Ref<GameObject> trial = content_detail::BuildRoot(asset->root, nullptr, opt);
        if (trial) DestroyImmediate(*trial);
    } catch (...) {
        // The early cache entry must go, or the next request would return a template that failed
        // its check.
        S().templates.erase(key);
        throw;
    }
    return Template(asset);
}

std::shared_ptr<DataAsset> Assets::LoadData(std::string_view id) {
    const std::string key = DataKey(id);
    if (auto it = S().data.find(key); it != S().data.end()) return it->second;
    const std::string file = key + ".json";
    // A data asset enters the cache only when finished, so if a names b and b names a, the inner
    // request for a finds its key here and throws instead of recursing without end.
    if (S().loadingData.count(key)) throw ContentError(file + ": data assets name each other in a loop");
    const json j = content_detail::ParseFile(FullPath(file), file);
    if (!j.is_object()) throw ContentError(file + ": a data asset is an object {\"type\", \"settings\"}");
    // Unknown keys are refused, so a misspelt "setings" is reported and not silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "type" && it.key() != "settings")
            throw ContentError(file, "", "", it.key(), "unknown key (a data asset has: settings, type)");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) throw ContentError(file, "", "", "type", "missing data asset type");
    const Registry::AssetEntry* entry = Registry::Instance().FindAsset(type->get<std::string>());
    if (!entry)
        throw ContentError(file, "", "", "type", "unknown data asset type \"" + type->get<std::string>() + "\"");
    std::shared_ptr<DataAsset> asset = entry->make();
    asset->name = key;
    S().loadingData.insert(key);
    try {
        // An asset without settings is read as if it had an empty object.
        static const json kEmpty = json::object();
        auto settings = j.find("settings");
        if (settings != j.end() && !settings->is_object())
            throw ContentError(file, "", "", "settings",
                               "wrong type: expected an object, got " + content_detail::JsonTypeName(*settings));
        content_detail::ReadAssetSettings(*asset, settings == j.end() ? kEmpty : *settings, file);
        try {
            asset->Validate();
        } catch (const ContentError& e) {
            const std::string what = e.what();
            // A message that already names the file passes unchanged; others get the file and type
            // put in front.
            if (what.find(file) != std::string::npos) throw;
            throw ContentError(file + ": " + type->get<std::string>() + ": " + what);
        }
    } catch (const ContentError&) {
        // The key must leave the set on failure, or a later attempt would be reported as a loop.
        S().loadingData.erase(key);
        throw;
    } catch (const std::exception& e) {
        S().loadingData.erase(key);
        // Other standard exceptions become a ContentError that names the file and type.
        throw ContentError(file, "", type->get<std::string>(), "", e.what());
    }
    S().loadingData.erase(key);
    // Reached only after reading and validation have succeeded, so a failed asset is never handed
    // out from the cache.
    S().data[key] = asset;
    S().dataIds[asset.get()] = key;
    return asset;
}

std::string Assets::IdOf(const Sprite* sprite) {
    auto it = S().spriteIds.find(sprite);
    return it == S().spriteIds.end() ? std::string() : it->second;
}
std::string Assets::IdOf(const AudioClip* clip) {
    auto it = S().clipIds.find(clip);
    return it == S().clipIds.end() ? std::string() : it->second;
}
std::string Assets::IdOf(const DataAsset* asset) {
    if (!asset) return {};
    auto it = S().dataIds.find(asset);
    // An asset outside the cache answers with its own name, where sprites and clips give an empty
    // string.
    return it == S().dataIds.end() ? asset->name : it->second;
}
void Assets::Provide(std::string id, std::shared_ptr<Sprite> sprite) {
    // The id is copied and the address taken before the next line moves both away.
    S().spriteIds[sprite.get()] = id;
    S().sprites[std::move(id)] = std::move(sprite);
}
void Assets::Provide(std::string id, std::shared_ptr<AudioClip> clip) {
    S().clipIds[clip.get()] = id;
    S().clips[std::move(id)] = std::move(clip);
}

// Root and loaders stay. Objects still held elsewhere live on, but IdOf no longer knows the
// sprites and clips among them; a data asset falls back to its name.
void Assets::ClearCache() {
    S().sprites.clear();
    S().spriteIds.clear();
    S().clips.clear();
    S().clipIds.clear();
    S().templates.clear();
    S().data.clear();
    S().dataIds.clear();
    S().loadingData.clear();
}

}  // namespace engine
