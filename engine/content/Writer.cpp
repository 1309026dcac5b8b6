// The content writer: objects, transforms and every component's settings (through Reflect) as scene-file JSON.
// Used for the level tool's output, the --dump of a run, and copies of objects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ControlEvent.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/core/Component.h"
#include "engine/core/DataAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

namespace engine::content_detail {

// Turns live game objects into scene-file JSON and lays JSON out as text. WriteObjects has a Namer
// index the objects, then an ObjectWriter walks each tree and hands a JsonWriter to each written
// component's Reflect. Both writers share the Namer, which decides how references are spelled and
// which ids must appear, so it has to be indexed before anything is written. Outside Clone mode
// the trees are written twice, because a reference can give an id to an object that was already
// passed. Clone mode instead puts outside references and assets into a CloneTable and writes their
// index.
double ShortFloat(float f) {
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so the last try reads back
    // exactly for finite values. For 0.1f the first try already gives "0.1", and the result is the
    // double 0.1 instead of 0.10000000149.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return std::strtod(buf, nullptr);
}

namespace {
// Appends j to out and recurses into its elements. The indent is that of the line the value starts
// on, so nested lines get indent + 2 and the closing bracket gets indent. The caller has already
// written the text in front of the value.
void Pretty(const json& j, int indent, std::string& out) {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        // The format's own keys in reading order, settings alphabetically after them.
        static const std::vector<std::string> leading = {"name",   "id",         "type",        "tag",      "layer",
                                                         "active", "enabled",    "transform",   "position", "rotation",
                                                         "scale",  "components", "settings",    "children", "runtime",
                                                         "time",   "frame",      "activeScene", "scenes",   "objects"};
        std::vector<std::string> keys;
        // Picks the leading keys that are present, in the order of the table. The loop after it
        // adds the rest in the object's own iteration order, which is sorted by key for this json
        // type.
        for (const auto& k : leading)
            if (j.contains(k)) keys.push_back(k);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(leading.begin(), leading.end(), it.key()) == leading.end()) keys.push_back(it.key());
        out += "{\n";
        bool first = true;
        for (const auto& k : keys) {
            if (!first) out += ",\n";
            first = false;
            // Dumping the key as a JSON string adds the quotes and escapes special characters in
            // it.
            out += pad + json(k).dump() + ": ";
            Pretty(j[k], indent + 2, out);
        }
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
        return;
    }
    if (j.is_array()) {
        // A list stays on one line when it has at most eight elements and none of them is a list
        // or object. An empty list passes both tests and comes out as "[]".
        bool flat = j.size() <= 8;
        for (const auto& e : j) flat = flat && !e.is_structured();
        if (flat) {
            out += "[";
            for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + j[i].dump();
            out += "]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ",\n";
            out += pad;
            Pretty(j[i], indent + 2, out);
        }
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
        return;
    }
    out += j.dump();
}
}  // namespace

std::string PrettyJson(const json& j) {
    std::string out;
    Pretty(j, 0, out);
    return out + "\n";
}

namespace {

// Whole values as integers: "position": [0, 2, -10].
json Num(float f) {
    // Going through ShortFloat keeps the noise of the float to double conversion out of the file:
    // 0.1f is written as 0.1, and 2.0f becomes the integer 2.
    const double d = ShortFloat(f);
    // The size test comes first for a reason: NaN and infinity fail it, so they never reach the
    // integer cast, where they would be undefined behaviour.
    if (std::fabs(d) < 1e9 && d == std::floor(d)) return static_cast<std::int64_t>(d);
    return d;
}
json Vec(const Vector3& v) { return json::array({Num(v.x), Num(v.y), Num(v.z)}); }

// Names objects and components for references, and the ids the written objects carry.
class Namer {
public:
    Namer(WriteMode mode, CloneTable* table) : mode_(mode), table_(table) {}

    // Must run once before any name is asked for. It collects the living descendants of the roots
    // and gives out the ids that are known up front.
    void Index(const std::vector<const GameObject*>& roots) {
        // An explicit stack gives a parent-first walk. Roots and children are pushed in reverse so
        // that they are popped in their natural order, which also fixes the numbering of the clone
        // ids.
        std::vector<const GameObject*> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const GameObject* go = stack.back();
            stack.pop_back();
            inSet_.insert(go);
            order_.push_back(go);
            const auto& kids = go->transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if ((*it)->IsAlive()) stack.push_back(&(*it)->gameObject());
        }
        int n = 0;
        for (const GameObject* go : order_) {
            if (mode_ == WriteMode::Clone) {
                // Copies get fresh ids, "~o0", "~o1" and so on, for all objects, so references
                // inside the copy never need a path or depend on names.
                SetObjectId(go, "~o" + std::to_string(n++));
                continue;
            }
            const std::string id = Content::IdOf(*go);
            // When two objects carry the same id, the first in walk order keeps it. The later one
            // stays without an id unless a reference makes ObjectText create one.
            if (!id.empty() && !takenIds_.count(id)) SetObjectId(go, id);
            for (const auto& c : go->components()) {
                if (!c->IsAlive()) continue;
                const std::string cid = Content::IdOf(*c);
                if (!cid.empty()) componentIds_[c.get()] = cid;
            }
        }
        if (mode_ == WriteMode::Clone) {
            // The counter runs on across all objects, so a component id is unique in the whole
            // copy. The Transform gets none, since a reference to it is written as a reference to
            // its object.
            int k = 0;
            for (const GameObject* go : order_)
                for (const auto& c : go->components())
                    if (c->IsAlive() && c.get() != &go->transform())
                        componentIds_[c.get()] = "~c" + std::to_string(k++);
        }
    }

    // Empty when the object has no id so far. The answer can change while references are being
    // written, because ObjectText may add one.
    std::string ObjectId(const GameObject* go) const {
        auto it = objectIds_.find(go);
        return it == objectIds_.end() ? std::string() : it->second;
    }
    std::string ComponentId(const Component* c) const {
        if (mode_ != WriteMode::Clone && !needsComponentId_.count(c)) {
            // Only ids the file had or that a reference needs are written.
            auto it = componentIds_.find(c);
            // An id that was made up for a reference is not written by this branch. It counts only
            // once the component is in needsComponentId_.
            if (it == componentIds_.end() || Content::IdOf(*c).empty()) return {};
            return it->second;
        }
        auto it = componentIds_.find(c);
        return it == componentIds_.end() ? std::string() : it->second;
    }

    // The text of a reference to (go, comp); null json when it cannot be named.
    json Name(GameObject* go, Component* comp) {
        if (!go) return nullptr;
        // In a copy, a target outside the copied trees is kept as an exact handle in the table,
        // and the text is its index there: the first such reference becomes "~0".
        if (mode_ == WriteMode::Clone && !inSet_.count(go)) {
            table_->refs.emplace_back(Ref<GameObject>(go), comp ? Ref<Component>(comp) : Ref<Component>());
            return "~" + std::to_string(table_->refs.size() - 1);
        }
        if (!inSet_.count(go)) {
            Log::Warning("content writer: a reference to \"" + go->name + "\", which is not written, is left empty");
            return nullptr;
        }
        std::string text = ObjectText(go);
        // A reference to a Transform is spelled as its object alone. Other components add "#" and
        // a name, as in "@tank#Gun".
        if (comp && comp != &go->transform()) text += "#" + ComponentText(*go, *comp);
        return text;
    }

private:
    // The one place that adds to takenIds_ and objectIds_, which keeps the two in step.
    void SetObjectId(const GameObject* go, std::string id) {
        takenIds_.insert(id);
        objectIds_[go] = std::move(id);
    }

    static bool PathSafe(const std::string& name) {
        // "/" separates the steps of a path and "#" starts the component part, so a name that
        // contains either would be split in the wrong place on reading.
        return !name.empty() && name.find_first_of("/#") == std::string::npos;
    }

    // Prefers the object's own id, then a path from an ancestor with an id, and creates an id as
    // the last resort. With the id "base" on the grandparent, the result looks like
    // "@base/Tank/Barrel".
    std::string ObjectText(const GameObject* go) {
        if (auto it = objectIds_.find(go); it != objectIds_.end()) return "@" + it->second;
        // From the nearest ancestor with an id, when each name on the way is unique among its siblings.
        std::vector<std::string> names;
        const Transform* t = &go->transform();
        while (t) {
            const GameObject* g = &t->gameObject();
            if (auto it = objectIds_.find(g); it != objectIds_.end()) {
                std::string text = "@" + it->second;
                // The names were gathered from the object upwards, so they are added in reverse to
                // read from the ancestor down.
                for (auto n = names.rbegin(); n != names.rend(); ++n) text += "/" + *n;
                return text;
            }
            const Transform* parent = t->parent();
            // A root without an id, or a name that cannot stand in a path, ends the search and
            // leads to a new id.
            if (!parent || !PathSafe(g->name)) break;
            // The count includes the object itself, so one means unique. The reader takes the
            // first living child with a matching name, so with two equal names the path could lead
            // to the wrong one.
            int same = 0;
            for (const Transform* s : parent->children())
                if (s->IsAlive() && s->gameObject().name == g->name) ++same;
            if (same != 1) break;
            names.push_back(g->name);
            t = parent;
        }
        // Give the object an id of its own.
        std::string base;
        // Characters with a meaning in references, and spaces, become underscores: "Big Tank"
        // gives "Big_Tank", or "Big_Tank_2" if that id is taken.
        for (char ch : go->name) base += (ch == '/' || ch == '#' || ch == '@' || ch == ' ') ? '_' : ch;
        // A leading "~" marks the ids and table entries of copies, so such a name gets a prefix.
        // An empty name becomes "object".
        if (base.empty() || base[0] == '~') base = "object" + base;
        std::string id = base;
        for (int i = 2; takenIds_.count(id); ++i) id = base + "_" + std::to_string(i);
        // Recording the id makes later references reuse it, and lets the second pass write it on
        // the object itself.
        SetObjectId(go, id);
        return "@" + id;
    }

    // Gives the part after "#": the type name where that is enough to find the component,
    // otherwise an id.
    std::string ComponentText(const GameObject& go, const Component& comp) {
        const Registry& reg = Registry::Instance();
        const std::string typeName = reg.NameOf(comp);
        if (mode_ != WriteMode::Clone) {
            const Registry::ComponentEntry* entry = reg.FindComponent(typeName);
            // The bare type name works only for the first living component that matches it,
            // because the reader stops there too. With a registry entry, isInstance decides the
            // match, as it does on reading. If another component comes first, the loop ends and an
            // id is used.
            for (const auto& c : go.components()) {
                if (!c->IsAlive() || c.get() == &go.transform()) continue;
                const bool match = entry ? entry->isInstance(*c) : reg.NameOf(*c) == typeName;
                if (!match) continue;
                if (c.get() == &comp) return typeName;
                break;
            }
        }
        auto it = componentIds_.find(&comp);
        // A component without an id gets one from its type, so a second Gun becomes "Gun_2". Ids
        // used on the same object are skipped, and so are registered type names, because the
        // reader tries ids before types and would no longer find that type by name.
        if (it == componentIds_.end()) {
            std::set<std::string> taken;
            for (const auto& c : go.components())
                if (auto t = componentIds_.find(c.get()); t != componentIds_.end()) taken.insert(t->second);
            std::string id = typeName + "_2";
            for (int i = 3; taken.count(id) || reg.FindComponent(id); ++i) id = typeName + "_" + std::to_string(i);
            it = componentIds_.emplace(&comp, id).first;
        }
        // Tells ComponentId to write this id on the component, without which the reference would
        // lead nowhere.
        needsComponentId_.insert(&comp);
        return it->second;
    }

    WriteMode mode_;
    CloneTable* table_;
    // The objects being written. It separates references that can be spelled as text from those
    // that leave the set.
    std::set<const GameObject*> inSet_;
    std::vector<const GameObject*> order_;
    std::map<const GameObject*, std::string> objectIds_;
    // Holds the values of objectIds_, for a quick test that a new id is free.
    std::set<std::string> takenIds_;
    std::map<const Component*, std::string> componentIds_;
    // Components that a reference names by id. The first pass fills it and the second pass reads
    // it.
    std::set<const Component*> needsComponentId_;
};

// A Reflector that only reads the fields it is given. Values land in the container on top of
// frames_, so nested lists and objects follow from the Begin and End calls that Reflect makes.
class JsonWriter final : public Reflector {
public:
    JsonWriter(json& out, Namer& namer, WriteMode mode, CloneTable* table) : namer_(namer), mode_(mode), table_(table) {
        frames_.push_back(&out);
    }
    bool Reading() const override { return false; }

    void Field(std::string_view name, bool& v) override { Put(name, v); }
    void Field(std::string_view name, int& v) override { Put(name, v); }
    void Field(std::string_view name, float& v) override { Put(name, Num(v)); }
    // Doubles are stored as they are. Num is for floats, and would cut a double down to float
    // precision.
    void Field(std::string_view name, double& v) override { Put(name, v); }
    void Field(std::string_view name, std::string& v) override { Put(name, v); }
    void Field(std::string_view name, Vector2& v) override { Put(name, json::array({Num(v.x), Num(v.y)})); }
    void Field(std::string_view name, Vector3& v) override { Put(name, Vec(v)); }
    void Field(std::string_view name, Vector2Int& v) override { Put(name, json::array({v.x, v.y})); }
    void Field(std::string_view name, Color& v) override {
        Put(name, json::array({Num(v.r), Num(v.g), Num(v.b), Num(v.a)}));
    }
    void Field(std::string_view name, Template& v) override {
        if (!v) return (void)Put(name, nullptr);
        if (mode_ == WriteMode::Clone) {
            // The copy carries the handle itself, and the text is its position in the list: the
            // third template becomes "~2".
            table_->templates.push_back(v);
            return (void)Put(name, "~" + std::to_string(table_->templates.size() - 1));
        }
        // A template without an id cannot be named in a file, so it is written as null.
        Put(name, v.id().empty() ? json(nullptr) : json("template:" + v.id()));
    }
    void Field(std::string_view name, std::shared_ptr<Sprite>& v) override {
        if (!v) return (void)Put(name, nullptr);
        if (mode_ == WriteMode::Clone) {
            // Each kind of asset has its own list, so "~0" in a sprite field and "~0" in a clip
            // field are different entries.
            table_->sprites.push_back(v);
            return (void)Put(name, "~" + std::to_string(table_->sprites.size() - 1));
        }
        const std::string id = Assets::IdOf(v.get());
        Put(name, id.empty() ? json(nullptr) : json(id));
    }
    void Field(std::string_view name, std::shared_ptr<AudioClip>& v) override {
        if (!v) return (void)Put(name, nullptr);
        if (mode_ == WriteMode::Clone) {
            table_->clips.push_back(v);
            return (void)Put(name, "~" + std::to_string(table_->clips.size() - 1));
        }
        const std::string id = Assets::IdOf(v.get());
        Put(name, id.empty() ? json(nullptr) : json(id));
    }
    // Writes a list with one object per call. The order of the calls is kept.
    void Field(std::string_view name, ControlEvent& v) override {
        json calls = json::array();
        for (const ControlEvent::Call& call : v.calls) {
            json c = json::object();
            Component* target = call.target.Get();
            // A call to a method of the object names just the object. A call to a component's
            // method needs the component part as well.
            if (call.objectMethod) {
                c["target"] = target ? namer_.Name(&target->gameObject(), nullptr) : json(nullptr);
            } else {
                c["target"] = target ? namer_.Name(&target->gameObject(), target) : json(nullptr);
            }
            c["method"] = call.method;
            switch (call.arg.kind) {
                // A call without an argument has no "arg" key at all, which keeps it apart from
                // one that passes 0, false or an empty string.
                case ControlArg::Kind::None: break;
                case ControlArg::Kind::Int: c["arg"] = call.arg.i; break;
                case ControlArg::Kind::Float: c["arg"] = Num(call.arg.f); break;
                case ControlArg::Kind::String: c["arg"] = call.arg.s; break;
                case ControlArg::Kind::Bool: c["arg"] = call.arg.b; break;
            }
            calls.push_back(std::move(c));
        }
        Put(name, std::move(calls));
    }

    bool BeginList(std::string_view name, std::size_t& /*size*/) override {
        // The pointer is to the new list inside its parent. It stays valid because nothing is
        // added to the parent until EndList pops this frame.
        frames_.push_back(&Put(name, json::array()));
        return true;
    }
    void EndList() override { frames_.pop_back(); }
    bool BeginObject(std::string_view name) override {
        frames_.push_back(&Put(name, json::object()));
        return true;
    }
    void EndObject() override { frames_.pop_back(); }

    void RefField(std::string_view name, RefBinding binding) override {
        auto [go, comp] = binding.current();
        Put(name, namer_.Name(go, comp));
    }
    void AssetField(std::string_view name, AssetBinding binding) override {
        std::shared_ptr<DataAsset> a = binding.current();
        if (!a) return (void)Put(name, nullptr);
        if (mode_ == WriteMode::Clone) {
            table_->assets.push_back(a);
            return (void)Put(name, "~" + std::to_string(table_->assets.size() - 1));
        }
        const std::string id = Assets::IdOf(a.get());
        Put(name, id.empty() ? json(nullptr) : json(id));
    }
    void Invalid(std::string_view, std::string_view) override {}

private:
    // Stores a value in the innermost open container and returns the stored slot, which BeginList
    // and BeginObject need for their frames.
    json& Put(std::string_view name, json value) {
        json& top = *frames_.back();
        // List elements have no key, so the name is ignored here. In an object, a repeated name
        // replaces the earlier value.
        if (top.is_array()) {
            top.push_back(std::move(value));
            return top.back();
        }
        json& slot = top[std::string(name)];
        slot = std::move(value);
        return slot;
    }

    Namer& namer_;
    WriteMode mode_;
    CloneTable* table_;
    // The open containers, outermost first. The bottom entry is the caller's json, which must
    // outlive the writer.
    std::vector<json*> frames_;
};

std::string PathOf(const GameObject& go) {
    std::string path = go.name;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

class ObjectWriter {
public:
    ObjectWriter(Namer& namer, WriteMode mode, CloneTable* table, json* texts)
        : namer_(namer), mode_(mode), table_(table), texts_(texts) {}

    // Writes one object and recurses into its living children. References are named along the way,
    // so a call can change the Namer that is shared with the rest of the run.
    json Write(const GameObject& go) {
        json o = json::object();
        o["name"] = go.name;
        if (const std::string id = namer_.ObjectId(&go); !id.empty()) o["id"] = id;
        o["tag"] = go.tag;
        const std::string layerName = Layers::LayerToName(go.layer);
        // A layer without a name is written as its number.
        o["layer"] = layerName.empty() ? json(go.layer) : json(layerName);
        o["active"] = go.activeSelf();
        const Transform& t = go.transform();
        o["transform"] = {
            {"position", Vec(t.localPosition)}, {"rotation", Num(t.localRotationZ)}, {"scale", Vec(t.localScale)}};
        json comps = json::array();
        for (const auto& c : go.components()) {
            // The Transform is skipped here because its values are already under "transform".
            if (!c->IsAlive() || c.get() == &go.transform()) continue;
            const Registry::ComponentEntry* entry = Registry::Instance().FindComponentFor(*c);
            // Only a dump keeps a component with no registry entry. The other modes log a warning
            // and go on with the rest of the object.
            if (!entry && mode_ != WriteMode::Dump) {
                Log::Warning("content writer: " + c->TypeName() + " on \"" + PathOf(go) +
                             "\" is not registered and is left out" +
                             (mode_ == WriteMode::Clone ? " of the copy" : ""));
                continue;
            }
            json cj = json::object();
            cj["type"] = Registry::Instance().NameOf(*c);
            if (const std::string cid = namer_.ComponentId(c.get()); !cid.empty()) cj["id"] = cid;
            cj["enabled"] = c->enabled();
            json settings = json::object();
            JsonWriter w(settings, namer_, mode_, table_);
            c->Reflect(w);
            // Only a string setting called "text" at the top level of a component is collected.
            // Each entry also gets the object's path.
            if (texts_ && settings.contains("text") && settings["text"].is_string())
                texts_->push_back({{"object", PathOf(go)}, {"text", settings["text"]}});
            cj["settings"] = std::move(settings);
            comps.push_back(std::move(cj));
        }
        o["components"] = std::move(comps);
        json kids = json::array();
        for (const Transform* child : t.children())
            if (child->IsAlive()) kids.push_back(Write(child->gameObject()));
        // An object without living children has no "children" key, whereas "components" is written
        // even when it is empty.
        if (!kids.empty()) o["children"] = std::move(kids);
        // World values follow from the local ones and the parents, so only a dump shows them.
        if (mode_ == WriteMode::Dump) {
            o["runtime"] = {{"activeInHierarchy", go.activeInHierarchy()},
                            {"worldPosition", Vec(t.position())},
                            {"worldRotation", Num(t.rotationZ())},
                            {"worldScale", Vec(t.lossyScale())}};
        }
        return o;
    }

private:
    Namer& namer_;
    WriteMode mode_;
    CloneTable* table_;
    json* texts_;
};

}  // namespace

json WriteObjects(const std::vector<const GameObject*>& roots, WriteMode mode, CloneTable* table, json* texts) {
    // Stands in for the table when the caller passes none, so that Clone mode still has somewhere
    // to put its handles.
    CloneTable scratch;
    Namer namer(mode, table ? table : &scratch);
    namer.Index(roots);
    json out = json::array();
    // Clone mode skips this pass because Index has already given out its ids. A second run would
    // also add each outside reference to the Namer's table twice.
    if (mode != WriteMode::Clone) {
        // A first pass finds which objects and components references need ids for.
        CloneTable unused;
        // The JSON of this pass is thrown away and only the changes in the Namer matter. It gets
        // no texts list, since the texts would otherwise be collected twice.
        ObjectWriter collect(namer, mode, &unused, nullptr);
        for (const GameObject* r : roots) collect.Write(*r);
    }
    ObjectWriter writer(namer, mode, table ? table : &scratch, texts);
    for (const GameObject* r : roots) out.push_back(writer.Write(*r));
    return out;
}

}  // namespace engine::content_detail
