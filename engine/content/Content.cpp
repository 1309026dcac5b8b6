/*
 * Loads a project and its scene files into live objects and writes live scenes back as JSON;
 * parsing, building and writing are left to content_detail. The scene list, tags, layer names and
 * object ids share one state behind S(). LoadProject must run before the scenes of a build can be
 * used: it points Assets at the content root, fills that state and gives SceneManager a
 * ProjectSource, which parses scene files by build index on demand. Validation builds a scene for
 * real and destroys it again, so it meets the same checks as a load.
 */
#include "engine/content/Content.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace engine {
namespace {
using content_detail::json;

// Pairs an id with the life token of its owner. An instance id is just a number, so the token is
// what shows that the object asked about is the one the id was given to.
struct IdEntry {
    LifeToken life;
    std::string id;
};

struct ContentState {
    std::vector<std::string> sceneFiles;
    std::set<std::string, std::less<>> tags;
    std::map<std::uint64_t, IdEntry> objectIds;
    std::map<std::uint64_t, IdEntry> componentIds;
    // Total entry count of both id maps at which Prune next sweeps them.
    std::size_t pruneAt = 1024;
    std::vector<std::pair<int, std::string>> projectLayers;  // with the names they replaced
};
ContentState& S() {
    static ContentState s;
    return s;
}

const std::set<std::string, std::less<>>& BuiltInTags() {
    static const std::set<std::string, std::less<>> t = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                                         "MainCamera", "Player",  "GameController"};
    return t;
}

// Drops the ids of dead objects once the maps have grown to pruneAt, since nothing removes an
// entry at the moment its object dies. The next limit is twice what survived and at least 1024:
// with 700 entries left it becomes 1400, with 300 left it is 1024. The cost of a sweep is thus
// spread over many loads.
void Prune() {
    auto& s = S();
    if (s.objectIds.size() + s.componentIds.size() < s.pruneAt) return;
    std::erase_if(s.objectIds, [](const auto& e) { return !e.second.life || !e.second.life->alive; });
    std::erase_if(s.componentIds, [](const auto& e) { return !e.second.life || !e.second.life->alive; });
    s.pruneAt = std::max<std::size_t>(1024, 2 * (s.objectIds.size() + s.componentIds.size()));
}

// Empty when the object has no entry, when the entry belongs to another life, or when the object
// is already destroyed.
std::string Lookup(const std::map<std::uint64_t, IdEntry>& table, const Object& o) {
    auto it = table.find(o.GetInstanceID());
    if (it == table.end() || it->second.life != o.life() || !o.IsAlive()) return {};
    return it->second.id;
}

std::string Stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

json SceneJson(const std::string& path) {
    json j = content_detail::ParseFile(content_detail::ResolvePath(path), path);
    if (!j.is_object()) throw ContentError(path + ": a scene file is an object {\"objects\": [...]}");
    for (auto k = j.begin(); k != j.end(); ++k)
        if (k.key() != "objects") throw ContentError(path, "", "", k.key(), "unknown key (a scene file has: objects)");
    // BuildScene and TrialScene index a const json with "objects", which is undefined for a
    // missing key, so an empty list is put in here. A file holding just {} is therefore a valid
    // empty scene.
    if (!j.contains("objects")) j["objects"] = json::array();
    return j;
}

std::vector<Ref<GameObject>> BuildScene(const json& j, const std::string& path) {
    content_detail::ReadOptions opt;
    opt.file = path;
    Prune();
    return content_detail::BuildObjects(j["objects"], nullptr, opt);
}

// recordIds is off because the objects are gone on return and their ids must not enter the maps.
void TrialScene(const json& j, const std::string& path) {
    content_detail::ReadOptions opt;
    opt.file = path;
    opt.recordIds = false;
    CreationBatch batch;  // the trial objects never awake
    // BuildObjects closes its own batch when it returns, so the outer one has to stay open until
    // the roots are destroyed.
    for (Ref<GameObject>& root : content_detail::BuildObjects(j["objects"], nullptr, opt))
        if (root) DestroyImmediate(*root);
}

// The vectors run in parallel, indexed by build index. A file is parsed once and its JSON kept for
// the life of the source, so a change on disk shows after the next LoadProject.
class ProjectSource final : public SceneSource {
public:
    explicit ProjectSource(std::vector<std::string> files)
        : files_(std::move(files)), checked_(files_.size()), parsed_(files_.size()) {}
    int SceneCount() const override { return static_cast<int>(files_.size()); }
    std::string SceneName(int i) const override { return InRange(i) ? Stem(files_[i]) : std::string(); }
    // A throw from the trial leaves checked_ false, so the next call tries the scene again.
    void Prepare(int i) override {
        if (!InRange(i) || checked_[i]) return;
        TrialScene(Parsed(i), files_[i]);
        checked_[i] = true;
    }
    void Build(int i, Scene& scene) override {
        if (!InRange(i)) throw ContentError("no scene with build index " + std::to_string(i));
        BuildScene(Parsed(i), files_[i]);
        checked_[i] = true;
    }

private:
    // The index must be in range. If SceneJson throws, the slot stays null and the next call reads
    // the file anew.
    const json& Parsed(int i) {
        if (!parsed_[i]) parsed_[i] = std::make_unique<json>(SceneJson(files_[i]));
        return *parsed_[i];
    }
    bool InRange(int i) const { return i >= 0 && i < static_cast<int>(files_.size()); }
    // Declared first because the constructor sizes the vectors below from files_.size(), and
    // members are initialised in declaration order.
    std::vector<std::string> files_;
    std::vector<bool> checked_;
    std::vector<std::unique_ptr<json>> parsed_;
};

bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
    // A temporary beside the target, renamed over it: a failed write never leaves a cut file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot write " + path;
            return false;
        }
        out << text;
        // Writes are buffered, so a full disk may first show at the flush; without this check a
        // cut temporary would be renamed over the good file.
        if (!out.flush()) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    // The block above has closed the stream, which matters on Windows, where an open file may
    // refuse to be renamed. The error_code overloads report a failure without throwing.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot write " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}
}  // namespace

void Content::LoadProject(const std::string& contentRoot) {
    Assets::SetContentRoot(contentRoot);
    const std::string file = "project.json";
    // Both names are the same, which keeps ParseFile from printing the path twice when the file is
    // missing.
    const json j = content_detail::ParseFile(Assets::FullPath(file), Assets::FullPath(file));
    const std::string shown = Assets::FullPath(file);
    if (!j.is_object()) throw ContentError(shown + ": the project is an object {\"scenes\", \"layers\", \"tags\"}");
    for (auto k = j.begin(); k != j.end(); ++k)
        if (k.key() != "scenes" && k.key() != "layers" && k.key() != "tags")
            throw ContentError(shown, "", "", k.key(), "unknown key (the project has: layers, scenes, tags)");

    std::vector<std::string> scenes;
    auto sc = j.find("scenes");
    if (sc == j.end() || !sc->is_array() || sc->empty())
        throw ContentError(shown, "", "", "scenes", "the project lists no scenes");
    for (std::size_t i = 0; i < sc->size(); ++i) {
        const json& s = (*sc)[i];
        if (!s.is_string())
            throw ContentError(shown, "", "", "scenes[" + std::to_string(i) + "]",
                               "wrong type: expected a scene file, got " + content_detail::JsonTypeName(s));
        scenes.push_back(s.get<std::string>());
    }

    // The previous project's layer names go; the engine's built-in ones stay.
    for (auto& [layer, before] : S().projectLayers) Layers::SetName(layer, before);
    // Emptied before new names are noted, otherwise a later load or Reset would put back names
    // from an older project.
    S().projectLayers.clear();
    if (auto ly = j.find("layers"); ly != j.end()) {
        if (!ly->is_object()) throw ContentError(shown, "", "", "layers", "wrong type: expected {\"8\": \"Name\"}");
        std::set<std::string> names;
        for (auto it = ly->begin(); it != ly->end(); ++it) {
            const std::string field = "layers." + it.key();
            int index = -1;
            try {
                // stoi stops at the first character it cannot use, so `used` must cover the whole
                // key: "8" gives 8, while "8x" reads 8 with 1 of 2 characters used and is refused.
                // Text without a leading number throws and ends at -1 as well.
                std::size_t used = 0;
                index = std::stoi(it.key(), &used);
                if (used != it.key().size()) index = -1;
            } catch (...) {
                index = -1;
            }
            if (index < 0 || index > 31) throw ContentError(shown, "", "", field, "out-of-range layer: 0 to 31");
            if (!it->is_string() || it->get<std::string>().empty())
                throw ContentError(shown, "", "", field, "wrong type: expected a layer name");
            const std::string name = it->get<std::string>();
            if (!names.insert(name).second)
                throw ContentError(shown, "", "", field, "duplicate layer name \"" + name + "\"");
            // A layer may be given the name it already has, but not the name of another layer.
            const int existing = Layers::NameToLayer(name);
            if (existing >= 0 && existing != index)
                throw ContentError(shown, "", "", field,
                                   "layer name \"" + name + "\" is layer " + std::to_string(existing) + " already");
            // The old name has to be read before SetName overwrites it.
            S().projectLayers.emplace_back(index, Layers::LayerToName(index));
            Layers::SetName(index, name);
        }
    }
    // This also drops tags added through AddTag, so code has to add its own after LoadProject.
    S().tags.clear();
    if (auto tg = j.find("tags"); tg != j.end()) {
        if (!tg->is_array()) throw ContentError(shown, "", "", "tags", "wrong type: expected a list of tags");
        for (const auto& t : *tg) {
            if (!t.is_string() || t.get<std::string>().empty())
                throw ContentError(shown, "", "", "tags", "wrong type: a tag is a non-empty string");
            S().tags.insert(t.get<std::string>());
        }
    }
    // Set last, after the checks, so a throw on the way leaves the earlier scene list and source
    // in place. The copy is made before the next line moves the list away.
    S().sceneFiles = scenes;
    SceneManager::SetSource(std::make_shared<ProjectSource>(std::move(scenes)));
}

const std::vector<std::string>& Content::sceneFiles() { return S().sceneFiles; }

// Stops at the first bad scene, because the error from Prepare passes through.
void Content::ValidateAllScenes() {
    SceneSource* source = SceneManager::source();
    if (!source) return;
    for (int i = 0; i < source->SceneCount(); ++i) source->Prepare(i);
}

std::vector<Ref<GameObject>> Content::LoadSceneFile(const std::string& path, Scene& /*scene*/) {
    return BuildScene(SceneJson(path), path);
}

void Content::ValidateSceneFile(const std::string& path) { TrialScene(SceneJson(path), path); }

std::string Content::WriteScene(const Scene& scene) {
    std::vector<const GameObject*> roots;
    for (GameObject* g : scene.GetRootGameObjects()) roots.push_back(g);
    json out = {{"objects", content_detail::WriteObjects(roots, content_detail::WriteMode::SceneFile)}};
    return content_detail::PrettyJson(out);
}

bool Content::SaveSceneFile(const Scene& scene, const std::string& path, std::string* error) {
    return WriteFile(path, WriteScene(scene), error);
}

// The roots of the loaded scenes go through one WriteObjects call, which gathers their texts in
// one list, and the result is cut back into scenes by the root counts. With scenes of 2 and 3
// roots, entries 0 and 1 go to the first and 2 to 4 to the second. This relies on one entry per
// root, in order.
std::string Content::Dump() {
    std::vector<const GameObject*> roots;
    std::vector<std::pair<Scene*, std::size_t>> counts;
    for (Scene* s : SceneManager::LoadedScenes()) {
        const auto r = s->GetRootGameObjects();
        counts.emplace_back(s, r.size());
        roots.insert(roots.end(), r.begin(), r.end());
    }
    json texts = json::array();
    const json objects = content_detail::WriteObjects(roots, content_detail::WriteMode::Dump, nullptr, &texts);
    json scenes = json::array();
    std::size_t at = 0;
    for (auto& [scene, n] : counts) {
        json list = json::array();
        for (std::size_t i = 0; i < n; ++i) list.push_back(objects[at++]);
        scenes.push_back({{"name", scene->name()}, {"buildIndex", scene->buildIndex()}, {"objects", std::move(list)}});
    }
    json out = {{"time", content_detail::ShortFloat(Time::time())},
                {"frame", Time::frameCount()},
                {"activeScene", SceneManager::GetActiveScene().name()},
                {"scenes", std::move(scenes)},
                {"texts", std::move(texts)}};
    return content_detail::PrettyJson(out);
}

bool Content::SaveDump(const std::string& path, std::string* error) { return WriteFile(path, Dump(), error); }

std::string Content::IdOf(const GameObject& go) { return Lookup(S().objectIds, go); }
std::string Content::IdOf(const Component& c) { return Lookup(S().componentIds, c); }
// Setting an id again replaces the earlier one, and the current life token is stored with it for
// Lookup.
void Content::SetId(const GameObject& go, std::string id) {
    S().objectIds[go.GetInstanceID()] = IdEntry{go.life(), std::move(id)};
}
void Content::SetId(const Component& c, std::string id) {
    S().componentIds[c.GetInstanceID()] = IdEntry{c.life(), std::move(id)};
}

// Both sets compare with std::less<>, so the view is looked up without building a string first.
bool Content::IsKnownTag(std::string_view tag) { return BuiltInTags().count(tag) || S().tags.count(tag); }
void Content::AddTag(std::string tag) { S().tags.insert(std::move(tag)); }

void Content::Reset() {
    // The names go back before S() is replaced, since the list of them is part of that state.
    for (auto& [layer, before] : S().projectLayers) Layers::SetName(layer, before);
    S() = ContentState{};
    Assets::ClearCache();
}

}  // namespace engine
