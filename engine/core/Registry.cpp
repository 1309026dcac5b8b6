/*
 * Holds the registry's single instance and its lookups by name or by a component's runtime type,
 * which give null for unknown entries.
 */
#include "engine/core/Registry.h"

namespace engine {

Registry& Registry::Instance() {
    // Built on first use, so static initialisers in any source file can register, whatever order
    // they run in.
    static Registry r;
    return r;
}

const Registry::ComponentEntry* Registry::FindComponent(std::string_view name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : &it->second;
}

const Registry::ComponentEntry* Registry::FindComponentFor(const Component& c) const {
    // typeid sees the object's most derived type; an unregistered subclass of a registered type is
    // not found.
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : it->second;
}

const Registry::AssetEntry* Registry::FindAsset(std::string_view name) const {
    auto it = assets_.find(name);
    return it == assets_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::ComponentNames() const {
    std::vector<std::string> out;
    for (const auto& [n, e] : components_) out.push_back(n);
    return out;
}

std::vector<std::string> Registry::AssetNames() const {
    std::vector<std::string> out;
    for (const auto& [n, e] : assets_) out.push_back(n);
    return out;
}

std::string Registry::NameOf(const Component& c) const {
    if (const ComponentEntry* e = FindComponentFor(c)) return e->name;
    return c.TypeName();
}

}  // namespace engine
