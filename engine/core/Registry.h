/*
 * Maps names to factories, type checks and callable operations for components, and to factories
 * for data assets. The macros at the end register types from static initialisers through the one
 * Instance(). RegisterComponent fills an entry, indexes it by type, hands World the type's
 * callback mask and returns a builder whose chained calls add operations to that same entry.
 * Lookups then return the entry, whose make creates an object and whose methods run on it with a
 * ControlArg.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"

#include <type_traits>
#include "engine/core/DataAsset.h"

namespace engine {

// The argument of a control binding (a button's click calling a named operation).
struct ControlArg {
    // Tells which of the fields below carries the value. The wrappers made by ComponentBuilder
    // read their own field without looking at kind, so a caller must match it against methodArgs
    // first; an Int operation given a String argument would simply receive i, 0 by default.
    enum class Kind { None, Int, Float, String, Bool } kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
    bool b = false;
};

// Every component and data-asset type that content may name, with its settings (Reflect) and the operations
// that control bindings may call.
class Registry {
public:
    using Method = std::function<void(Component&, const ControlArg&)>;
    struct ComponentEntry {
        std::string name;
        // std::type_index has no default constructor, and the map's operator[] needs a
        // default-constructible entry, so typeid(void) fills in until registration sets the real
        // type.
        std::type_index type{typeid(void)};
        std::function<std::unique_ptr<Component>()> make;
        std::map<std::string, Method, std::less<>> methods;
        // The argument each operation takes (None: no argument); absent for operations taking a ControlArg.
        std::map<std::string, ControlArg::Kind, std::less<>> methodArgs;
        bool singlePerObject = false;
        // True for a component of this type or of a type derived from it.
        std::function<bool(const Component&)> isInstance;
    };
    struct AssetEntry {
        std::string name;
        std::type_index type{typeid(void)};
        std::function<std::shared_ptr<DataAsset>()> make;
    };

    template <class T>
    class ComponentBuilder {
    public:
        explicit ComponentBuilder(ComponentEntry& e) : e_(&e) {}
        ComponentBuilder& Method(std::string name, void (T::*m)()) {
            // name is copied here and moved from on the next line, so the order matters.
            e_->methodArgs[name] = ControlArg::Kind::None;
            // The cast is unchecked: the component passed in must be a T or derive from it, which
            // the entry's isInstance can test.
            e_->methods[std::move(name)] = [m](Component& c, const ControlArg&) { (static_cast<T&>(c).*m)(); };
            return *this;
        }
        ComponentBuilder& Method(std::string name, void (T::*m)(int)) {
            e_->methodArgs[name] = ControlArg::Kind::Int;
            e_->methods[std::move(name)] = [m](Component& c, const ControlArg& a) { (static_cast<T&>(c).*m)(a.i); };
            return *this;
        }
        ComponentBuilder& Method(std::string name, void (T::*m)(bool)) {
            e_->methodArgs[name] = ControlArg::Kind::Bool;
            e_->methods[std::move(name)] = [m](Component& c, const ControlArg& a) { (static_cast<T&>(c).*m)(a.b); };
            return *this;
        }
        ComponentBuilder& Method(std::string name, void (T::*m)(float)) {
            e_->methodArgs[name] = ControlArg::Kind::Float;
            e_->methods[std::move(name)] = [m](Component& c, const ControlArg& a) { (static_cast<T&>(c).*m)(a.f); };
            return *this;
        }
        ComponentBuilder& Method(std::string name, void (T::*m)(const std::string&)) {
            e_->methodArgs[name] = ControlArg::Kind::String;
            e_->methods[std::move(name)] = [m](Component& c, const ControlArg& a) { (static_cast<T&>(c).*m)(a.s); };
            return *this;
        }
        ComponentBuilder& Method(std::string name, std::function<void(T&, const ControlArg&)> fn) {
            // Clears a kind left by an earlier registration under this name, since absence is what
            // marks an operation that takes the whole ControlArg.
            e_->methodArgs.erase(name);
            e_->methods[std::move(name)] = [fn](Component& c, const ControlArg& a) { fn(static_cast<T&>(c), a); };
            return *this;
        }
        // At most one of this component on an object (content that adds a second is refused).
        ComponentBuilder& SinglePerObject() {
            e_->singlePerObject = true;
            return *this;
        }

    private:
        // Not owned; points into components_, whose nodes stay put as other entries are added.
        ComponentEntry* e_;
    };

    static Registry& Instance();

    // The per-frame entry points T (or a base between it and Component) overrides; an entry point it hides
    // from us counts as overridden.
    template <class T>
    static unsigned CallbackMaskOf() {
        unsigned m = 0;
        // The type of &T::Update names the class that declares it. If Boss derives from Enemy and
        // only Enemy overrides Update, &Boss::Update is a void (Enemy::*)(), so the bit is set for
        // Boss too. An overloaded or inaccessible Update makes the expression invalid and takes
        // the else branch, which sets the bit as well.
        if constexpr (requires { &T::Update; }) {
            if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= World::kUpdate;
        } else {
            m |= World::kUpdate;
        }
        if constexpr (requires { &T::FixedUpdate; }) {
            if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= World::kFixedUpdate;
        } else {
            m |= World::kFixedUpdate;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= World::kLateUpdate;
        } else {
            m |= World::kLateUpdate;
        }
        using Trigger = void (Component::*)(Collider2D&);
        if constexpr (requires { &T::OnTriggerEnter2D; }) {
            // A handler declared with a different signature also differs in type from Trigger and
            // sets the bit.
            if (!std::is_same_v<decltype(&T::OnTriggerEnter2D), Trigger>) m |= World::kTriggerEnter;
        } else {
            m |= World::kTriggerEnter;
        }
        if constexpr (requires { &T::OnTriggerStay2D; }) {
            if (!std::is_same_v<decltype(&T::OnTriggerStay2D), Trigger>) m |= World::kTriggerStay;
        } else {
            m |= World::kTriggerStay;
        }
        if constexpr (requires { &T::OnTriggerExit2D; }) {
            if (!std::is_same_v<decltype(&T::OnTriggerExit2D), Trigger>) m |= World::kTriggerExit;
        } else {
            m |= World::kTriggerExit;
        }
        return m;
    }

    template <class T>
    ComponentBuilder<T> RegisterComponent(std::string name) {
        // Creates the entry or reuses the one already under this name; byType_ and the returned
        // builder both keep its address.
        auto& e = components_[name];
        e.name = name;
        e.type = std::type_index(typeid(T));
        e.make = [] { return std::make_unique<T>(); };
        // Accepts derived types, unlike byType_, which matches the exact type only.
        e.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        byType_[e.type] = &e;
        World::SetCallbackMask(typeid(T), CallbackMaskOf<T>());
        return ComponentBuilder<T>(e);
    }
    template <class T>
    void RegisterAsset(std::string name) {
        // Assets have no index by type, so they are found by name alone.
        auto& e = assets_[name];
        e.name = name;
        e.type = std::type_index(typeid(T));
        e.make = [] { return std::make_shared<T>(); };
    }

    const ComponentEntry* FindComponent(std::string_view name) const;
    const ComponentEntry* FindComponentFor(const Component& c) const;
    const AssetEntry* FindAsset(std::string_view name) const;
    std::vector<std::string> ComponentNames() const;
    std::vector<std::string> AssetNames() const;
    // The registered name for a component: its exact type's entry, else its TypeName().
    std::string NameOf(const Component& c) const;

private:
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, ComponentEntry, std::less<>> components_;
    // Non-owning pointers into components_; erasing an entry there would leave one dangling.
    std::map<std::type_index, ComponentEntry*> byType_;
    std::map<std::string, AssetEntry, std::less<>> assets_;
};

}  // namespace engine

#define ENGINE_CAT2(a, b) a##b
#define ENGINE_CAT(a, b) ENGINE_CAT2(a, b)
// In the component's .cpp: ENGINE_REGISTER_COMPONENT(Kingdom); or with operations:
//   ENGINE_REGISTER_COMPONENT(SettingsPopup).Method("Close", &SettingsPopup::Close);
#define ENGINE_REGISTER_COMPONENT(T)                                         \
    [[maybe_unused]] static auto ENGINE_CAT(engineRegistration_, __LINE__) = \
        ::engine::Registry::Instance().RegisterComponent<T>(#T)
// RegisterAsset returns void, so the comma expression supplies the true that initialises the
// constant. #T is the argument exactly as spelled, so a namespace qualifier would become part of
// the registered name.
#define ENGINE_REGISTER_ASSET(T)                                                        \
    [[maybe_unused]] static const bool ENGINE_CAT(engineAssetRegistration_, __LINE__) = \
        (::engine::Registry::Instance().RegisterAsset<T>(#T), true)
