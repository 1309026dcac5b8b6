#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class GameObject;
class Transform;
class Sprite;
class AudioClip;
class DataAsset;
class ControlEvent;
class Template;

// How a reference field is read and written without the reader knowing its type.
struct RefBinding {
    const std::type_info* type = nullptr;
    bool objectField = false;  // Ref<GameObject>: names an object, not a component
    // Assigns from an object and, when the content named one ("@obj#Type"), that component. False when the
    // object has no component of the field's type.
    std::function<bool(GameObject& go, Component* named)> assign;
    std::function<void()> clear;
    // The referenced object and component (component null for object fields), or nulls.
    std::function<std::pair<GameObject*, Component*>()> current;
};

struct AssetBinding {
    const std::type_info* type = nullptr;
    std::function<bool(const std::shared_ptr<DataAsset>&)> assign;
    std::function<std::shared_ptr<DataAsset>()> current;
};

// Visits a component's (or data asset's) settings, in their declared order. The content reader fills them from
// JSON, the writer dumps them; both check names and types and report what is wrong.
//   void Reflect(engine::Reflector& r) override { r.Field("speed", speed); r.Field("target", target); }
class Reflector {
public:
    virtual ~Reflector() = default;
    virtual bool Reading() const = 0;

    virtual void Field(std::string_view name, bool& v) = 0;
    virtual void Field(std::string_view name, int& v) = 0;
    virtual void Field(std::string_view name, float& v) = 0;
    virtual void Field(std::string_view name, double& v) = 0;
    virtual void Field(std::string_view name, std::string& v) = 0;
    virtual void Field(std::string_view name, Vector2& v) = 0;
    virtual void Field(std::string_view name, Vector3& v) = 0;
    virtual void Field(std::string_view name, Vector2Int& v) = 0;
    virtual void Field(std::string_view name, Color& v) = 0;
    virtual void Field(std::string_view name, Template& v) = 0;
    virtual void Field(std::string_view name, std::shared_ptr<Sprite>& v) = 0;
    virtual void Field(std::string_view name, std::shared_ptr<AudioClip>& v) = 0;
    virtual void Field(std::string_view name, ControlEvent& v) = 0;

    // Structure: lists and nested records. Inside a list, elements are visited with an empty name.
    virtual bool BeginList(std::string_view name, std::size_t& size) = 0;
    virtual void EndList() = 0;
    virtual bool BeginObject(std::string_view name) = 0;
    virtual void EndObject() = 0;

    virtual void RefField(std::string_view name, RefBinding binding) = 0;
    virtual void AssetField(std::string_view name, AssetBinding binding) = 0;

    // A value the reader could not accept: reported with the file, object and field.
    virtual void Invalid(std::string_view name, std::string_view what) = 0;

    // A number that must lie in [min, max]: content outside the range is refused with the field named.
    void Field(std::string_view name, int& v, int min, int max) {
        Field(name, v);
        if (Reading() && (v < min || v > max))
            Invalid(name, "out-of-range value " + std::to_string(v) + " (from " + std::to_string(min) + " to " +
                              std::to_string(max) + ")");
    }
    void Field(std::string_view name, float& v, float min, float max) {
        Field(name, v);
        if (Reading() && !(v >= min && v <= max))
            Invalid(name, "out-of-range value " + std::to_string(v) + " (from " + std::to_string(min) + " to " +
                              std::to_string(max) + ")");
    }

    template <class E>
    requires std::is_enum_v<E>
    void Field(std::string_view name, E& e) {
        int v = static_cast<int>(e);
        Field(name, v);
        if (Reading()) e = static_cast<E>(v);
    }

    template <class T>
    void Field(std::string_view name, Ref<T>& r) {
        RefBinding b;
        b.type = &typeid(T);
        b.objectField = std::is_same_v<T, GameObject>;
        b.assign = [&r](GameObject& go, Component* named) -> bool { return AssignRef(r, go, named); };
        b.clear = [&r] { r = nullptr; };
        b.current = [&r]() -> std::pair<GameObject*, Component*> { return CurrentOf(r); };
        RefField(name, std::move(b));
    }

    // Sprite and AudioClip are ruled out first so the base test never meets those incomplete types.
    template <class T>
    requires(!std::is_same_v<T, Sprite>) &&
        (!std::is_same_v<T, AudioClip>)&&std::is_base_of_v<DataAsset, T> void Field(std::string_view name,
                                                                                    std::shared_ptr<T>& p) {
        AssetBinding b;
        b.type = &typeid(T);
        b.assign = [&p](const std::shared_ptr<DataAsset>& a) -> bool {
            if (!a) {
                p = nullptr;
                return true;
            }
            auto t = std::dynamic_pointer_cast<T>(a);
            if (!t) return false;
            p = std::move(t);
            return true;
        };
        b.current = [&p]() -> std::shared_ptr<DataAsset> { return p; };
        AssetField(name, std::move(b));
    }

    template <class T>
    void Field(std::string_view name, std::vector<T>& list) {
        std::size_t n = list.size();
        if (!BeginList(name, n)) return;
        if (Reading()) list.resize(n);
        for (std::size_t i = 0; i < n && i < list.size(); ++i) ElementField(list[i]);
        EndList();
    }

    // A nested record with its own Reflect(Reflector&).
    template <class S>
    requires requires(S s, Reflector& r) {
        s.Reflect(r);
    } &&(!std::is_base_of_v<Component, S>)void Field(std::string_view name, S& s) {
        if (!BeginObject(name)) return;
        s.Reflect(*this);
        EndObject();
    }

private:
    template <class T>
    void ElementField(T& v) {
        Field(std::string_view{}, v);
    }
    void ElementField(std::vector<bool>::reference) = delete;

    template <class T>
    static bool AssignRef(Ref<T>& r, GameObject& go, Component* named);
    template <class T>
    static std::pair<GameObject*, Component*> CurrentOf(const Ref<T>& r);
};

template <class T>
bool Reflector::AssignRef(Ref<T>& r, GameObject& go, Component* named) {
    if constexpr (std::is_same_v<T, GameObject>) {
        r = Ref<GameObject>(go);
        return true;
    } else if constexpr (std::is_same_v<T, Transform>) {
        r = Ref<T>(go.transform());  // T is Transform: complete where such a field is read
        return true;
    } else {
        if (named) {
            T* t = dynamic_cast<T*>(named);
            if (!t) return false;
            r = Ref<T>(t);
            return true;
        }
        Ref<T> found = go.GetComponent<T>();
        if (!found) return false;
        r = found;
        return true;
    }
}
template <class T>
std::pair<GameObject*, Component*> Reflector::CurrentOf(const Ref<T>& r) {
    if (!r) return {nullptr, nullptr};
    if constexpr (std::is_same_v<T, GameObject>) {
        return {r.Get(), nullptr};
    } else {
        Component* c = dynamic_cast<Component*>(r.Get());
        return {c ? &c->gameObject() : nullptr, c};
    }
}
}  // namespace engine
