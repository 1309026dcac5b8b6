#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

// An object template ("prefab"): a tree of objects kept as content, copied by Instantiate.
struct TemplateAsset;

class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const TemplateAsset> a) : asset_(std::move(a)) {}
    explicit operator bool() const { return asset_ != nullptr; }
    const std::string& name() const;  // the root object's name; copies are named like it
    const std::string& id() const;    // content id ("troop" for templates/troop.json)
    const TemplateAsset* asset() const { return asset_.get(); }
    bool operator==(const Template& o) const { return asset_ == o.asset_; }

private:
    std::shared_ptr<const TemplateAsset> asset_;
};

// Copies the template into the active scene (or under `parent`). Awake and OnEnable of the copy run before this
// returns; Start runs on the next frame. Throws MissingReference for an empty template.
Ref<GameObject> Instantiate(const Template& t, Transform* parent = nullptr);
Ref<GameObject> Instantiate(const Template& t, const Vector3& position, float rotationZ, Transform* parent = nullptr);
// Copies an existing object and its children (through the component registry).
Ref<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr);

// What a template holds, asked without making a copy that takes part in the game.
// The registered type names of the components on its root object, in its file's order (unregistered names and
// malformed entries left out); none for an empty template.
std::vector<std::string> RootComponentTypes(const Template& t);
// Whether its root object carries a component of type T (or of a type derived from T).
template <class T>
bool RootCarries(const Template& t);
// Hands `inspect` the root object's first component of type T (or derived from T), with the settings the
// template gives it, on a copy of the template nothing of which awakes (no Awake, OnEnable or Start runs) and
// which is destroyed when `inspect` returns. False, without a copy, when the root carries no T.
template <class T>
bool InspectRootComponent(const Template& t, const std::function<void(const T&)>& inspect);

namespace template_detail {
using Match = bool (*)(const Component&);
template <class T>
bool Is(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
}
bool RootCarries(const Template& t, Match match);
bool InspectRoot(const Template& t, Match match, const std::function<void(const Component&)>& inspect);
}  // namespace template_detail

template <class T>
bool RootCarries(const Template& t) {
    return template_detail::RootCarries(t, &template_detail::Is<T>);
}
template <class T>
bool InspectRootComponent(const Template& t, const std::function<void(const T&)>& inspect) {
    return template_detail::InspectRoot(t, &template_detail::Is<T>,
                                        [&](const Component& c) { inspect(dynamic_cast<const T&>(c)); });
}

}  // namespace engine
