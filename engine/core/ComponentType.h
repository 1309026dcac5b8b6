#pragma once
#include <string>
#include <typeinfo>

#include "engine/core/ComponentCast.h"

namespace engine {

class Component;

// A component type known at run time, for look-ups whose type is a value rather than a template argument: its
// names and a test for components of it or of a type derived from it. One descriptor per type, made on first use.
class ComponentType {
public:
    template <class T>
    static const ComponentType& Of() {
        static const ComponentType type(typeid(T), [](const Component& c) { return FastCast<const T>(&c) != nullptr; });
        return type;
    }

    const std::type_info& info() const { return *info_; }
    const std::string& FullName() const { return fullName_; }
    // Without namespaces or enclosing types ("Image" for engine::Image, "Holder<a::B>" for x::Holder<a::B>).
    const std::string& SimpleName() const { return simpleName_; }
    bool IsInstance(const Component& c) const { return test_(c); }
    bool operator==(const ComponentType& o) const { return *info_ == *o.info_; }

    // The part of a demangled name after its last scope at the outermost template level.
    static std::string SimpleNameOf(const std::string& demangled);

private:
    using Test = bool (*)(const Component&);
    ComponentType(const std::type_info& info, Test test);
    const std::type_info* info_;
    Test test_;
    std::string fullName_;
    std::string simpleName_;
};

}  // namespace engine
