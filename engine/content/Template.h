#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"  // brings GameObject with Component complete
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

}  // namespace engine
