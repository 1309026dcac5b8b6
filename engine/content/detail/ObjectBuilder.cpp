// Building objects from content: reference resolution and the entry points (scene files, template roots,
// copies, data assets' settings).
#include "engine/content/detail/ObjectBuilder.h"

#include "engine/core/DataAsset.h"
#include "engine/core/World.h"

namespace engine::content_detail {

// Turns content JSON into objects and turns reference texts back into pointers. The entry points
// each make an ObjectBuilder for one job: two of them run it inside a creation batch, and
// ReadAssetSettings only lends it to a SettingsReader. Resolve takes "@id/child#Component" apart
// from left to right: the id gives the starting object, names lead down through its children, and
// the last part picks a component. A failure is reported through the callback and returns a pair
// of nulls.
std::pair<GameObject*, Component*> ObjectBuilder::Resolve(const std::string& text,
                                                          const std::function<void(std::string)>& fail) {
    if (text.size() < 2 || text[0] != '@') {
        fail("wrong reference \"" + text + "\": expected \"@id\", \"@id/child\" or \"@id#Component\"");
        return {};
    }
    const std::string body = text.substr(1);
    const auto hash = body.find('#');
    const std::string objectPart = body.substr(0, hash);
    // Without a "#", or with nothing after it, this stays empty and the reference means the object
    // alone.
    const std::string compPart = hash == std::string::npos ? std::string() : body.substr(hash + 1);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Splits at each slash, so "base/Tank/Barrel" gives three segments. The first is an id and the
    // others are child names.
    while (true) {
        const auto slash = objectPart.find('/', start);
        segments.push_back(objectPart.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    auto idIt = ids_.find(segments[0]);
    if (idIt == ids_.end()) {
        fail("missing reference \"" + text + "\" (no object has the id \"" + segments[0] + "\")");
        return {};
    }
    GameObject* go = idIt->second;
    // The part of the path found so far, so that a message can say where the search stopped.
    std::string walked = segments[0];
    for (std::size_t i = 1; i < segments.size(); ++i) {
        Transform* next = nullptr;
        // The first living child with the name wins. The content writer uses a path only when the
        // names are unique among siblings.
        for (Transform* child : go->transform().children())
            if (child->IsAlive() && child->gameObject().name == segments[i]) {
                next = child;
                break;
            }
        if (!next) {
            fail("missing reference \"" + text + "\" (\"" + walked + "\" has no child \"" + segments[i] + "\")");
            return {};
        }
        go = &next->gameObject();
        walked += "/" + segments[i];
    }
    if (compPart.empty()) return {go, nullptr};
    // Ids are tried before type names and are looked up per object, so the same component id can
    // appear on different objects.
    if (auto it = componentIds_.find({go, compPart}); it != componentIds_.end()) return {go, it->second};
    if (compPart == "Transform") return {go, &go->transform()};
    const Registry::ComponentEntry* entry = Registry::Instance().FindComponent(compPart);
    if (!entry) {
        fail("missing reference \"" + text + "\" (no component type or component id \"" + compPart + "\")");
        return {};
    }
    // Takes the first living component that counts as an instance of the type. To reach a later
    // one, the reference has to use its id.
    for (const auto& c : go->components())
        if (c->IsAlive() && c.get() != &go->transform() && entry->isInstance(*c)) return {go, c.get()};
    fail("missing reference \"" + text + "\" (\"" + walked + "\" has no " + compPart + " component)");
    return {};
}

std::vector<Ref<GameObject>> BuildObjects(const json& objects, Transform* parent, const ReadOptions& opt) {
    ObjectBuilder build(opt);
    // Declared after the builder, so it is destroyed first and the batch ends while the builder
    // still exists.
    CreationBatch batch;
    return build.Run(objects, parent, false);
}

Ref<GameObject> BuildRoot(const json& root, Transform* parent, const ReadOptions& opt) {
    ObjectBuilder build(opt);
    CreationBatch batch;
    // Here the JSON is one object instead of a list, so at most the first result is of interest.
    auto roots = build.Run(root, parent, true);
    return roots.empty() ? Ref<GameObject>() : roots.front();
}

void ReadAssetSettings(DataAsset& asset, const json& settings, const std::string& file) {
    ReadOptions opt;
    opt.file = file;
    ObjectBuilder build(opt);
    // The asset belongs to no object or component, so both names in the position are empty and the
    // file has to identify it in messages.
    SettingsReader reader(build, settings, Where{"", ""}, false);
    asset.Reflect(reader);
    reader.Finish();
}

}  // namespace engine::content_detail
