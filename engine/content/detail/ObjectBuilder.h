/*
 * Turns parsed scene or template JSON into live game objects in a fixed series of passes, and
 * destroys what it made if a pass throws. Run walks the JSON recursively, creating objects and
 * components while it puts parent links, deactivations and settings on pending lists. It then
 * works through those lists in turn. Reading the settings queues lookups in refs_, which run after
 * it because a reference may name an object further down the file. where_ follows the work so that
 * an unexpected exception can still be given a place. With a TemplatePlan attached, the same
 * passes also write down what they read.
 */
#pragma once
// Internal to engine/content: builds the objects of a scene file, a template or a copy, then fills their
// settings and resolves their references once every object of the file exists.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/content/detail/SettingsReader.h"
#include "engine/content/detail/TemplatePlan.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

namespace engine::content_detail {

// One file (or template copy) being built.
class ObjectBuilder {
public:
    // Use one builder per Run: the id maps and pending lists fill up during a run and are not
    // emptied at its end.
    explicit ObjectBuilder(const ReadOptions& opt) : opt_(opt) {}

    const ReadOptions& options() const { return opt_; }
    // Records what this read does into `plan` (a template's first copy).
    void RecordInto(TemplatePlan* plan) { recording_ = plan; }
    // Null when nothing is being recorded; SettingsReader tests this before it touches the plan.
    TemplatePlan* recording() const { return recording_; }

    // With singleRoot the JSON is one object and the result has one entry. Otherwise it is a list,
    // and an empty list gives an empty result. The given parent goes to the top-level objects. Any
    // standard exception leaves as a ContentError, after the rollback.
    std::vector<Ref<GameObject>> Run(const json& objects, Transform* parent, bool singleRoot) {
        try {
            std::vector<GameObject*> roots;
            if (singleRoot) {
                if (!objects.is_object()) throw ContentError(opt_.file + ": expected one object (the template's root)");
                if (HasParentKey(objects)) throw ContentError(opt_.file + ": a template's root cannot name a parent");
                roots.push_back(&CreateObject(objects, parent, "", true));
            } else {
                if (!objects.is_array()) throw ContentError(opt_.file + ": \"objects\" must be a list");
                for (const auto& o : objects) {
                    GameObject& go = CreateObject(o, parent, "", true);
                    // For a list A, B (with "parent": "A") and C, the result is A and C. B is
                    // built too, but AttachParents hangs it below A, so it is no root.
                    if (!HasParentKey(o)) roots.push_back(&go);
                }
            }
            // Waits for the whole list, so an object can name a parent whose entry comes after its
            // own.
            AttachParents();
            // Deactivation is held back until the hierarchy is final, and comes before any
            // component reads its settings.
            for (auto& [go, active] : inactive_) go->SetActive(false);
            for (auto& p : components_) ReadSettings(p);
            // The lookups were queued by ReadSettings, so this loop must follow the one over
            // components_. A failing lookup throws and ends the build.
            for (auto& r : refs_) r();
            // The level tool edits levels that are still being built, so these checks are for play only.
            if (Application::isPlaying())
                for (auto& p : components_)
                    if (std::string problem = p.component->ContentProblem(); !problem.empty())
                        Fail(p.where, "", problem);
            std::vector<Ref<GameObject>> out;
            for (GameObject* g : roots) out.emplace_back(g);
            return out;
        } catch (const ContentError&) {
            // A ContentError already says what went wrong and where, so it is passed on unchanged.
            Rollback();
            throw;
        } catch (const std::exception& e) {
            Rollback();
            // Other exceptions know nothing of the file, so the place most recently stored in
            // where_ is added to their text.
            throw ContentError(opt_.file, where_.object, where_.component, "", e.what());
        }
    }

    // Notes where a recorded reference field points: the object's and the component's place in the copy.
    void RecordTarget(std::size_t field, GameObject& go, Component* comp) {
        TemplatePlan::Field& f = recording_->fields[field];
        // CreateObject adds one entry to created_ and one to the plan's objects for each object,
        // in the same order, so the index found here is valid in both lists.
        for (std::size_t i = 0; i < created_.size(); ++i)
            if (created_[i].Get() == &go) f.object = static_cast<int>(i);
        if (comp)
            for (std::size_t i = 0; i < go.components().size(); ++i)
                if (go.components()[i].get() == comp) f.component = static_cast<int>(i);
        // A target outside this build is not in created_, so it has no index a later copy could
        // use, and the plan is marked as unplannable.
        if (f.object < 0 || (comp && f.component < 0)) recording_->unplannable = true;
    }

    // Resolves a "@id/child#Component" text (or a copy handle) to an object and an optional component.
    std::pair<GameObject*, Component*> Resolve(const std::string& text, const std::function<void(std::string)>& fail);

private:
    // The reader appends its lookups to refs_, and those lookups read opt_ and recording_ when
    // they run.
    friend class SettingsReader;

    struct PendingComponent {
        Component* component;
        // Points into the JSON given to Run, or at a shared empty object, so that JSON must stay
        // alive and unmoved until ReadSettings has used it.
        const json* settings;
        Where where;
    };

    // Only the key's presence counts: "parent": null makes an entry a non-root here, and
    // CreateObject then refuses it because null is not a string.
    static bool HasParentKey(const json& o) { return o.is_object() && o.contains("parent"); }

    // Never returns, so callers can use a value straight after the check that guards it.
    [[noreturn]] void Fail(const Where& w, std::string_view field, std::string_view what) const {
        throw ContentError(opt_.file, w.object, w.component, field, what);
    }

    // Builds one object, its components and, by calling itself, its nested children. Settings and
    // "parent" links are only queued. The path is used for messages: a child "Gun" of "Tank" is
    // reported as "Tank/Gun", or as "Tank/?" until its name has been read.
    GameObject& CreateObject(const json& o, Transform* parent, const std::string& parentPath, bool topLevel) {
        Where w{parentPath.empty() ? "?" : parentPath + "/?", ""};
        where_ = w;
        if (!o.is_object()) Fail(w, "", "wrong type: an object entry must be an object, got " + JsonTypeName(o));
        // "runtime" is accepted as a key, but no step below reads it.
        static const std::set<std::string, std::less<>> keys = {
            "id", "name", "tag", "layer", "active", "transform", "parent", "children", "components", "runtime"};
        std::string name = "GameObject";
        if (auto it = o.find("name"); it != o.end()) {
            if (!it->is_string()) Fail(w, "name", "wrong type: expected a string, got " + JsonTypeName(*it));
            name = it->get<std::string>();
        }
        w.object = parentPath.empty() ? name : parentPath + "/" + name;
        where_ = w;
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.count(it.key())) Fail(w, it.key(), "unknown key (an object has: " + JoinNames(keys) + ")");
        if (!topLevel && HasParentKey(o)) Fail(w, "parent", "a nested child cannot name another parent");

        GameObject& go = CreateGameObject(name, parent);
        // Stored before any further check, so that a failure from here on finds the object in
        // created_ and Rollback can destroy it.
        created_.emplace_back(&go);
        int rec = -1;  // this object's index in the plan being recorded
        if (recording_) {
            rec = static_cast<int>(recording_->objects.size());
            recording_->objects.push_back({});
            recording_->objects.back().name = name;
            recording_->objects.back().parent = recParent_;
        }
        // Looks the entry up by index on each use, so no reference into the list is kept while the
        // list can still grow.
        auto recorded = [&]() -> TemplatePlan::Object& { return recording_->objects[static_cast<std::size_t>(rec)]; };

        if (auto it = o.find("id"); it != o.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                Fail(w, "id", "wrong type: expected a non-empty string, got " + JsonTypeName(*it));
            const std::string id = it->get<std::string>();
            // These characters have a meaning in reference texts such as "@id/child#Component", so
            // an id holding one could not be told apart from a path. A leading '~' marks a copy
            // handle and is let through only when a copy is being built.
            if (id.find_first_of("/#@") != std::string::npos || (id[0] == '~' && !opt_.clone))
                Fail(w, "id", "bad id \"" + id + "\": an id may not contain '/', '#' or '@', nor start with '~'");
            // Ids are unique across the whole build, nested children included. The first holder
            // stays in the map, and idWhere_ lets the message name it.
            auto [pos, fresh] = ids_.emplace(id, &go);
            if (!fresh) Fail(w, "id", "duplicate id \"" + id + "\" (also on \"" + idWhere_[id] + "\")");
            idWhere_[id] = w.object;
            if (opt_.recordIds) Content::SetId(go, id);
        }
        if (auto it = o.find("tag"); it != o.end()) {
            if (!it->is_string()) Fail(w, "tag", "wrong type: expected a string, got " + JsonTypeName(*it));
            const std::string tag = it->get<std::string>();
            if (!Content::IsKnownTag(tag)) Fail(w, "tag", "unknown tag \"" + tag + "\" (project.json lists the tags)");
            go.tag = tag;
            if (recording_) recorded().hasTag = true, recorded().tag = tag;
        }
        if (auto it = o.find("layer"); it != o.end()) {
            go.layer = ReadLayer(*it, w);
            if (recording_) {
                recorded().hasLayer = true;
                recorded().layer = go.layer;
                recorded().layerByName = it->is_string();
                if (it->is_string()) recorded().layerName = it->get<std::string>();
            }
        }
        if (auto it = o.find("active"); it != o.end()) {
            if (!it->is_boolean()) Fail(w, "active", "wrong type: expected a boolean, got " + JsonTypeName(*it));
            if (!it->get<bool>()) inactive_.emplace_back(&go, false);
            if (recording_) recorded().inactive = !it->get<bool>();
        }
        if (auto it = o.find("transform"); it != o.end()) {
            ReadTransform(*it, go.transform(), w);
            if (recording_) {
                const Transform& tr = go.transform();
                TemplatePlan::Object& po = recorded();
                // The values are taken from the transform after parsing, so they are already
                // checked and converted. The three flags keep apart a key that was given and one
                // that was left out.
                po.hasPosition = it->contains("position");
                po.hasRotation = it->contains("rotation");
                po.hasScale = it->contains("scale");
                po.position = tr.localPosition;
                po.rotation = tr.localRotationZ;
                po.scale = tr.localScale;
            }
        }
        if (auto it = o.find("parent"); it != o.end()) {
            if (!it->is_string()) Fail(w, "parent", "wrong type: expected an object id, got " + JsonTypeName(*it));
            // Only noted here, as the named object may not exist yet.
            parents_.push_back({&go, it->get<std::string>(), w});
        }
        if (auto it = o.find("components"); it != o.end()) {
            if (!it->is_array()) Fail(w, "components", "wrong type: expected a list, got " + JsonTypeName(*it));
            // CreateComponent files its record under this index. Components are done before the
            // children, whose own calls overwrite recObject_.
            recObject_ = rec;
            for (std::size_t i = 0; i < it->size(); ++i) CreateComponent((*it)[i], go, w, i);
        }
        if (auto it = o.find("children"); it != o.end()) {
            if (!it->is_array()) Fail(w, "children", "wrong type: expected a list, got " + JsonTypeName(*it));
            // Put back after the children so that later siblings get the right parent. If A is
            // object 0 with children B and D, and B has a child C, then recParent_ is 0 for B, 1
            // for C and 0 again for D.
            const int outer = recParent_;
            recParent_ = rec;
            for (const auto& child : *it) CreateObject(child, &go.transform(), w.object, false);
            recParent_ = outer;
        }
        // Components and children have moved where_ on, so it is set back to this object.
        where_ = w;
        return go;
    }

    // Accepts a known layer name or a whole number. A number written as 3.0 is a float in the JSON
    // and is refused.
    int ReadLayer(const json& j, const Where& w) const {
        if (j.is_string()) {
            const int l = Layers::NameToLayer(j.get<std::string>());
            if (l < 0)
                Fail(w, "layer", "unknown layer \"" + j.get<std::string>() + "\" (project.json names the layers)");
            return l;
        }
        if (!j.is_number_integer())
            Fail(w, "layer", "wrong type: expected a layer name or number, got " + JsonTypeName(j));
        // Read as 64 bits so that the range check sees the real value: 4294967296 is refused here,
        // while a 32-bit read could wrap it to layer 0.
        const auto l = j.get<std::int64_t>();
        if (l < 0 || l > 31) Fail(w, "layer", "out-of-range value " + j.dump() + ": layers go from 0 to 31");
        return static_cast<int>(l);
    }

    // Keys that are left out keep the value the transform already has.
    void ReadTransform(const json& t, Transform& tr, const Where& w) const {
        if (!t.is_object()) Fail(w, "transform", "wrong type: expected an object, got " + JsonTypeName(t));
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string field = "transform." + it.key();
            const json& v = *it;
            auto number = [&](const json& e) -> float {
                if (!e.is_number()) Fail(w, field, "wrong type: expected a number, got " + JsonTypeName(e));
                const double d = e.get<double>();
                // Checked as a double before narrowing, since 1e39 is a valid double but lies
                // beyond the float range.
                if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(w, field, "out-of-range value " + e.dump());
                return static_cast<float>(d);
            };
            // The z value may be omitted, and its default depends on the key: position [2, 3]
            // becomes (2, 3, 0), while scale [2, 3] becomes (2, 3, 1). A single number n as scale
            // gives (n, n, n).
            auto vec = [&](float defaultZ) -> Vector3 {
                if (!v.is_array() || v.size() < 2 || v.size() > 3)
                    Fail(w, field, "wrong type: expected [x, y] or [x, y, z], got " + JsonTypeName(v));
                return {number(v[0]), number(v[1]), v.size() > 2 ? number(v[2]) : defaultZ};
            };
            if (it.key() == "position") {
                tr.localPosition = vec(0);
            } else if (it.key() == "rotation") {
                tr.localRotationZ = number(v);
            } else if (it.key() == "scale") {
                if (v.is_number()) {
                    const float s = number(v);
                    tr.localScale = {s, s, s};
                } else {
                    tr.localScale = vec(1);
                }
            } else {
                Fail(w, field, "unknown key (a transform has: position, rotation, scale)");
            }
        }
    }

    // Adds one component and queues its settings. Until the type is known, messages use the list
    // position, such as "components[2]"; after that they name the type.
    void CreateComponent(const json& c, GameObject& go, const Where& objWhere, std::size_t index) {
        Where w = objWhere;
        const std::string at = "components[" + std::to_string(index) + "]";
        if (!c.is_object()) Fail(w, at, "wrong type: expected an object, got " + JsonTypeName(c));
        static const std::set<std::string, std::less<>> keys = {"type", "id", "enabled", "settings"};
        auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string()) Fail(w, at + ".type", "missing component type");
        const std::string type = typeIt->get<std::string>();
        w.component = type;
        where_ = w;
        for (auto it = c.begin(); it != c.end(); ++it)
            if (!keys.count(it.key())) Fail(w, it.key(), "unknown key (a component has: " + JoinNames(keys) + ")");
        if (type == "Transform") Fail(w, "", "the transform is given by the object's \"transform\" key");
        const Registry::ComponentEntry* entry = Registry::Instance().FindComponent(type);
        if (!entry) Fail(w, "type", "unknown component \"" + type + "\"");
        // Every live component on the object is tested with the new type's isInstance, so the test
        // is not a plain comparison of type names.
        if (entry->singlePerObject)
            for (const auto& existing : go.components())
                if (existing->IsAlive() && entry->isInstance(*existing))
                    Fail(w, "", "a second " + type + " on one object (it allows only one)");
        // The object holds the component from here on, which is why created_ tracks objects only.
        Component& comp = go.AddComponentRaw(entry->make());
        if (auto it = c.find("id"); it != c.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                Fail(w, "id", "wrong type: expected a non-empty string, got " + JsonTypeName(*it));
            const std::string id = it->get<std::string>();
            // The key pairs the object with the id, so two objects may each have a component with
            // the same id.
            if (!componentIds_.emplace(std::make_pair(&go, id), &comp).second)
                Fail(w, "id", "duplicate component id \"" + id + "\" on one object");
            if (opt_.recordIds) Content::SetId(comp, id);
        }
        if (auto it = c.find("enabled"); it != c.end()) {
            if (!it->is_boolean()) Fail(w, "enabled", "wrong type: expected a boolean, got " + JsonTypeName(*it));
            if (!it->get<bool>()) comp.SetEnabled(false);
        }
        // Must come after "enabled" has been applied, because the recorded flag is read back from
        // the component.
        if (recording_)
            recording_->objects[static_cast<std::size_t>(recObject_)].components.push_back({entry, !comp.enabled()});
        // Components without "settings" point here, so they still go through Reflect like the
        // others. It is static because the pointer is used after this call has returned.
        static const json kEmpty = json::object();
        const json* settings = &kEmpty;
        if (auto it = c.find("settings"); it != c.end()) {
            if (!it->is_object()) Fail(w, "settings", "wrong type: expected an object, got " + JsonTypeName(*it));
            settings = &*it;
        }
        components_.push_back({&comp, settings, w});
    }

    // Applies the queued "parent" links in file order, so each loop check sees the links made
    // before it.
    void AttachParents() {
        for (auto& p : parents_) {
            where_ = p.where;
            // "tank" and "@tank" both work, as Resolve is given the form with the '@'.
            const std::string text = p.text.starts_with("@") ? p.text : "@" + p.text;
            auto [target, comp] = Resolve(text, [&](const std::string& why) { Fail(p.where, "parent", why); });
            // If A names B and B names A, A is first placed under B. When B's turn comes, its
            // target A is already a child of B, and the build fails here.
            if (target == p.go || target->transform().IsChildOf(p.go->transform()))
                Fail(p.where, "parent", "\"" + p.text + "\" lies inside this object (a parent loop)");
            p.go->transform().SetParent(&target->transform(), false);
        }
    }

    // Lets the component's Reflect pull its fields through a reader. Errors that do not start with
    // the file name are thrown again with this component's place added.
    void ReadSettings(PendingComponent& p) {
        where_ = p.where;
        SettingsReader reader(*this, *p.settings, p.where, true);
        try {
            p.component->Reflect(reader);
            reader.Finish();
            // Holds the running total of fields, which marks where each component's share ends. If
            // the first component reads 3 fields and the second 2, the entries are 3 and 5, so the
            // second owns fields 3 and 4.
            if (recording_) recording_->settingsEnd.push_back(recording_->fields.size());
        } catch (const ContentError& e) {
            // A component's own check may not know where it is.
            if (std::string_view(e.what()).starts_with(opt_.file)) throw;
            Fail(p.where, "", e.what());
        } catch (const std::exception& e) {
            Fail(p.where, "", e.what());
        }
    }

    // Goes backwards so that nested children go before the object they were created under. The
    // test on each Ref skips an object that is already gone, for example one destroyed along with
    // its parent.
    void Rollback() {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (*it) DestroyImmediate(**it);
        created_.clear();
    }

    struct PendingParent {
        GameObject* go;
        std::string text;
        Where where;
    };

    ReadOptions opt_;
    // The object and component being worked on, used to place exceptions that carry no location.
    Where where_;
    TemplatePlan* recording_ = nullptr;
    int recParent_ = -1, recObject_ = -1;  // while recording: the plan indices of the parent and current object
    std::map<std::string, GameObject*, std::less<>> ids_;
    std::map<std::string, std::string, std::less<>> idWhere_;
    std::map<std::pair<const GameObject*, std::string>, Component*> componentIds_;
    // Every object of this build in creation order; it serves both Rollback and the index search
    // in RecordTarget.
    std::vector<Ref<GameObject>> created_;
    std::vector<std::pair<GameObject*, bool>> inactive_;
    std::vector<PendingParent> parents_;
    std::vector<PendingComponent> components_;
    // Lookups queued while settings are read. They refer back to this builder and to fields of the
    // new components.
    std::vector<std::function<void()>> refs_;
};

}  // namespace engine::content_detail
