// Template instantiation and object copies: both go through the content reader inside one creation batch, so
// Awake and OnEnable of the whole copy run after all its settings and internal references are set.
#include "engine/content/Template.h"

#include "engine/content/detail/ContentInternal.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

// The reference points into the shared asset, or at a function-local static empty string when
// there is no asset, so an empty template can be asked without a check. Callers that outlast the
// asset need their own copy of the string.
const std::string& Template::name() const {
    static const std::string none;
    return asset_ ? asset_->rootName : none;
}

const std::string& Template::id() const {
    static const std::string none;
    return asset_ ? asset_->id : none;
}

namespace {
// Both checks throw before anything is created. The pose is passed as a pointer so that null means
// "keep the template's own pose", which a zero vector could not express; rotationZ is ignored in
// that case.
Ref<GameObject> Copy(const Template& t, Transform* parent, const Vector3* position, float rotationZ) {
    if (!t) throw MissingReference("Instantiate: the template is empty");
    if (parent && !parent->IsAlive()) throw MissingReference("Instantiate: the parent is destroyed");
    CreationBatch batch;
    Ref<GameObject> go = content_detail::BuildTemplateCopy(*t.asset(), parent);
    // The batch is still open here, so Awake and OnEnable already see the requested pose.
    if (position) {
        go->transform().SetPosition(*position);
        go->transform().SetRotationZ(rotationZ);
    }
    return go;
}
}  // namespace

Ref<GameObject> Instantiate(const Template& t, Transform* parent) { return Copy(t, parent, nullptr, 0); }

Ref<GameObject> Instantiate(const Template& t, const Vector3& position, float rotationZ, Transform* parent) {
    return Copy(t, parent, &position, rotationZ);
}

Ref<GameObject> Instantiate(const GameObject& original, Transform* parent) {
    if (!original.IsAlive()) throw MissingReference("Instantiate: the original is destroyed");
    if (parent && !parent->IsAlive()) throw MissingReference("Instantiate: the parent is destroyed");
    // WriteObjects gets this table first and BuildRoot then gets the same one through opt.clone,
    // so it has to outlive both calls.
    content_detail::CloneTable table;
    const auto written = content_detail::WriteObjects({&original}, content_detail::WriteMode::Clone, &table);
    content_detail::ReadOptions opt;
    opt.file = "copy of \"" + original.name + "\"";
    opt.recordIds = false;
    opt.clone = &table;
    CreationBatch batch;
    Ref<GameObject> go = content_detail::BuildRoot(written.at(0), parent, opt);
    if (!parent) {
        // A copy at the root keeps the original's world pose.
        const Transform& from = original.transform();
        Transform& to = go->transform();
        // World values go into the local fields because a root object has no parent to add to
        // them. An original at local (1, 0, 0) under an unrotated, unscaled parent at (5, 0, 0)
        // gives a copy at (6, 0, 0).
        to.localPosition = from.position();
        to.localRotationZ = from.rotationZ();
        to.localScale = from.lossyScale();
    }
    return go;
}

namespace {
// The root's component entries whose type is registered, each with a fresh component of that type to ask.
template <class F>
bool ForEachRootComponent(const Template& t, F&& visit) {
    if (!t) return false;
    const nlohmann::json& root = t.asset()->root;
    const auto components = root.find("components");
    if (components == root.end() || !components->is_array()) return false;
    const Registry& registry = Registry::Instance();
    for (const nlohmann::json& c : *components) {
        if (!c.is_object()) continue;
        const auto type = c.find("type");
        if (type == c.end() || !type->is_string()) continue;
        const auto* entry = registry.FindComponent(type->get<std::string>());
        if (!entry) continue;
        // A true from visit ends the walk and becomes the result; false moves on to the next
        // entry.
        if (visit(*entry)) return true;
    }
    return false;
}
}  // namespace

std::vector<std::string> RootComponentTypes(const Template& t) {
    std::vector<std::string> names;
    ForEachRootComponent(t, [&](const Registry::ComponentEntry& e) {
        // Returning false keeps the walk going to the last entry, and a type listed twice is named
        // twice.
        names.push_back(e.name);
        return false;
    });
    return names;
}

namespace template_detail {
bool RootCarries(const Template& t, Match match) {
    // The fresh component belongs to no object and lasts only for this call, so match can judge
    // its type but not the template's settings.
    return ForEachRootComponent(t, [&](const Registry::ComponentEntry& e) { return match(*e.make()); });
}

bool InspectRoot(const Template& t, Match match, const std::function<void(const Component&)>& inspect) {
    if (!RootCarries(t, match)) return false;
    // Declared before trial, so it is destroyed after it: the copy is gone before this outer batch
    // closes. Swapping the two would close the batch while the copy still exists.
    CreationBatch batch;  // nothing of the copy awakes
    struct Trial {
        Ref<GameObject> copy;
        // A destructor does the cleanup so that the copy also goes away when inspect throws.
        ~Trial() {
            if (copy) DestroyImmediate(*copy);
        }
    } trial{Instantiate(t)};
    for (const auto& c : trial.copy->components()) {
        if (c->IsAlive() && match(*c)) {
            // The component dies with the copy, so inspect must not keep a reference to it.
            inspect(*c);
            break;
        }
    }
    return true;
}
}  // namespace template_detail

}  // namespace engine
