// The content reader: builds objects from scene, template and copy JSON, fills settings through Reflect, and
// resolves references once every object of the file exists.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/ContentInternal.h"
#include "engine/content/ControlEvent.h"
#include "engine/content/DataAsset.h"
#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"
#include "engine/content/TemplateAsset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine::content_detail {

// The words carry their article, so callers can put them straight after "got". Signed and unsigned
// integers read the same, since the difference does not show in a file; 1.0 is "a number" because
// the parser stores it as a float.
std::string JsonTypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "a value";
    }
}

namespace {

// Builds the document like the library's own reader, and keeps the way down to the value being read: a number
// the reader cannot hold is then reported at its object, component and field, and nesting deeper than the
// limit stops the read before anything recurses over it.
class ContentSax {
public:
    // Both references are kept, so the root and the name must outlive the parse. The handlers
    // below return true throughout; a read is stopped by an exception, not by a false result.
    ContentSax(json& root, const std::string& shownName) : root_(root), file_(shownName) {}

    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    // Remembered until its value arrives, which Put or Open then stores under it. A key repeated
    // in one object overwrites the earlier value.
    bool key(json::string_t& k) {
        open_.back().key = k;
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string& token, const json::exception& e) {
        if (e.id == 406) {  // a number beyond the range of a double
            const Place place = Locate();
            throw ContentError(file_, place.object, place.component, place.field, "out-of-range number " + token);
        }
        // The library's text begins with a bracketed exception name; cutting at "parse error"
        // leaves the position and the reason. The bracket spells it with an underscore, so the
        // search does not stop there.
        std::string what = e.what();
        const auto pos = what.find("parse error");
        if (pos != std::string::npos) what = what.substr(pos);
        throw ContentError(file_ + ": not valid JSON: " + what);
    }

private:
    struct Level {
        // Points into the parent container. It stays valid because the parent gets no further
        // element while this level is open, so the parent's storage cannot move under it.
        json* node;
        std::string key;  // in an object: the key being read
    };
    struct Place {
        std::string object, component, field;
    };

    // With nothing open the value is the whole document. Otherwise it goes to the end of the
    // innermost list, or under the last key of the innermost object.
    bool Put(json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Level& top = open_.back();
        if (top.node->is_array()) {
            top.node->push_back(std::move(v));
        } else {
            (*top.node)[top.key] = std::move(v);
        }
        return true;
    }
    bool Open(json&& container) {
        // The limit itself is still allowed: the throw comes when that many levels are open and
        // one more begins.
        if (open_.size() >= kMaxContentNesting)
            throw ContentError(file_ + ": nested too deeply (more than " + std::to_string(kMaxContentNesting) +
                               " lists and objects inside each other)");
        // The container is stored first and its address taken from its final place, because the
        // parameter it came in does not outlive the call.
        json* node = &root_;
        if (!open_.empty()) {
            Level& top = open_.back();
            node = top.node->is_array() ? &top.node->emplace_back(std::move(container))
                                        : &((*top.node)[top.key] = std::move(container));
        } else {
            root_ = std::move(container);
        }
        open_.push_back({node, {}});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    // Where the value being read lies: the names of the objects down to it (scene objects in "objects" and
    // "children", a template's root), the type of its component and the field inside the settings.
    Place Locate() const {
        // Walks the open levels from the root down and takes names from what has been parsed so
        // far, so a "name" or "type" that comes later in the file shows as "?". For object
        // "Board", component "Grid" and settings {"size": [1, 1e999]}, the path restarts at the
        // object, at the component and at the settings, and ends as the field "size[1]".
        Place place;
        std::string path;  // from the innermost object, component or settings
        bool inSettings = false, settingsNext = false;
        // A template file is one object, so its root counts as a scene object, while other roots
        // do not. The file's name is what tells them apart here.
        const bool rootIsObject = file_.starts_with("templates/") || file_.find("/templates/") != std::string::npos;
        auto step = [&](const Level& up, std::size_t index) {
            // The settings object itself adds nothing to the path: fields are named from inside
            // it, as JsonReader names them.
            if (settingsNext) {
                settingsNext = false;
                inSettings = true;
                path.clear();
                return;
            }
            if (up.node->is_array()) {
                path += "[" + std::to_string(index) + "]";
            } else {
                path += (path.empty() ? "" : ".") + up.key;
            }
        };
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const json& node = *open_[i].node;
            // The child at this level is already stored, so in a list its index is the size minus
            // one.
            if (i > 0) step(open_[i - 1], open_[i - 1].node->size() - 1);
            // Inside settings, keys such as "children" or "components" are plain fields and must
            // not be taken for scene structure.
            if (inSettings || !node.is_object()) continue;
            // The key under which the enclosing list is stored; it decides whether an entry counts
            // as an object or as a component.
            const std::string listKey = i > 1 && open_[i - 1].node->is_array() ? open_[i - 2].key : "";
            const bool isObject = (i == 0 && rootIsObject) || listKey == "objects" || listKey == "children";
            const bool isComponent = listKey == "components";
            if (isObject) {
                const auto name = node.find("name");
                place.object += (place.object.empty() ? "" : "/") +
                                (name != node.end() && name->is_string() ? name->get<std::string>() : "?");
                place.component.clear();
                path.clear();
            } else if (isComponent) {
                const auto type = node.find("type");
                place.component = type != node.end() && type->is_string() ? type->get<std::string>() : "?";
                path.clear();
            }
            if ((isComponent || (i == 0 && !rootIsObject)) && open_[i].key == "settings") settingsNext = true;
        }
        const Level& last = open_.back();
        // The offending value has not been stored yet, so in a list its index is the current size:
        // after one stored element it is [1].
        step(last, last.node->is_array() ? last.node->size() : 0);
        if (!path.empty()) place.field = path;
        return place;
    }

    json& root_;
    const std::string& file_;
    std::vector<Level> open_;
};

}  // namespace

json ParseText(std::string_view text, const std::string& shownName) {
    json root;
    ContentSax sax(root, shownName);
    // Strict mode makes text after the document an error; comments in the file are skipped.
    json::sax_parse(text, &sax, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/true);
    return root;
}

json ParseFile(const std::string& fullPath, const std::string& shownName) {
    // A missing file gets its own exception type so that callers can tell it from a broken one:
    // the template and data asset fields turn it into a message about the field that named the
    // file.
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        if (shownName == fullPath) throw MissingFile(shownName + ": missing file");
        throw MissingFile(shownName + ": missing file (looked for " + fullPath + ")");
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseText(ss.view(), shownName);
}

// The content root wins over the working directory when both hold the file. With neither, the path
// under the root is returned, so the later message names the place where content belongs. The
// error_code overloads keep an unreadable directory from throwing.
std::string ResolvePath(const std::string& idOrPath) {
    namespace fs = std::filesystem;
    const fs::path p(idOrPath);
    if (p.is_absolute()) return idOrPath;
    std::error_code ec;
    const std::string inRoot = Assets::FullPath(idOrPath);
    if (fs::exists(inRoot, ec)) return inRoot;
    if (fs::exists(p, ec)) return idOrPath;
    return inRoot;
}

// What building a template did, in order: the objects and components it made and the value every settings field
// read, so that a copy can be made again without walking (and checking) the JSON. Recorded from a read that
// succeeded; a replay that finds the components asking for other fields than recorded gives up (see
// BuildTemplateCopy).
struct TemplatePlan {
    // The ends of lists and objects are recorded too, so a replay notices a component that closes
    // one at another point than before.
    enum class Op : std::uint8_t {
        Bool, Int, Float, Double, String, Vector2, Vector3, Vector2Int, Color, Template, Sprite, Clip,
        List, EndList, Object, EndObject, Ref, Asset
    };
    // The value sits in the member that the Op calls for, and the others stay at their defaults.
    struct Field {
        Op op = Op::Bool;
        bool present = false;  // absent fields leave the member as the component has it
        bool null = false;     // present as null
        std::string name;      // as Reflect named it
        std::string text;      // a string value, or the id of a template, sprite, clip or data asset
        // A double holds a 32-bit integer exactly, so an int passes through it without loss.
        double number = 0;     // bool, int, double, a list's size
        float f[4] = {};       // float, vectors, colour
        int i[2] = {};         // Vector2Int
        int object = -1, component = -1;  // a reference: the object's index, the component's (-1: none named)
    };
    struct Component {
        const Registry::ComponentEntry* entry = nullptr;
        bool disabled = false;
    };
    struct Object {
        std::string name;
        // A parent is recorded before its children, so this index is lower than the object's own
        // and Replay finds the parent already made.
        int parent = -1;  // index; -1: the root
        // The flags keep "not in the file" apart from a value that equals the default. A layer
        // given by name is looked up again at replay, since the project's layer names may have
        // changed.
        bool hasTag = false, hasLayer = false, layerByName = false, inactive = false;
        std::string tag, layerName;
        int layer = 0;
        bool hasPosition = false, hasRotation = false, hasScale = false;
        Vector3 position, scale;
        float rotation = 0;
        std::vector<Component> components;
    };
    std::vector<Object> objects;         // in creation order: depth first, each object's components first
    std::vector<Field> fields;           // every component's settings, in component order
    // The fields of a component start where those of the one before it end. With 3 fields, none
    // and 2, the ends are 3, 3 and 5, and the second range is empty.
    std::vector<std::size_t> settingsEnd;  // per component in order: the end of its fields
    bool unplannable = false;            // a read the record cannot hold (control events, copy handles)
};

namespace {

// Cuts the namespaces for messages: "engine::Sprite" becomes "Sprite".
std::string ShortTypeName(const std::type_info& t) {
    std::string n = DemangledName(t);
    const auto pos = n.rfind("::");
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

std::string JoinNames(const std::set<std::string, std::less<>>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// Where the reader is, for messages.
struct Where {
    std::string object;     // path of names from the file's root
    std::string component;  // registry name
};

class Build;

// Reads one component's (or data asset's) settings object.
class JsonReader final : public Reflector {
public:
    JsonReader(Build& build, const json& settings, Where where, bool allowObjectRefs)
        : build_(build), where_(std::move(where)), allowObjectRefs_(allowObjectRefs) {
        // The first frame has an empty path, so top-level fields are named without a prefix. The
        // JSON is held by pointer and must outlive the reader.
        frames_.push_back(Frame{&settings, false, 0, "", {}, {}});
    }

    bool Reading() const override { return true; }
    // To be called after Reflect has run, because a key counts as unknown once the component has
    // asked for everything it reads and the key was not among it.
    void Finish() { CheckUnknown(frames_.front()); }

    // The pattern of the plain fields: an absent key leaves the member as the component set it, a
    // present one is checked and stored, and the outcome is recorded from the member afterwards,
    // so the plan holds the converted value. Absent fields are recorded as well, to keep the
    // sequence complete for a replay.
    void Field(std::string_view name, bool& v) override {
        const json* j = Locate(name);
        if (j) {
            if (!j->is_boolean()) Wrong("a boolean", *j);
            v = j->get<bool>();
        }
        if (auto* f = Record(Op::Bool, name, j)) f->number = v ? 1 : 0;
    }
    void Field(std::string_view name, int& v) override {
        const json* j = Locate(name);
        if (j) v = ReadInt(*j);
        if (auto* f = Record(Op::Int, name, j)) f->number = v;
    }
    void Field(std::string_view name, float& v) override {
        const json* j = Locate(name);
        if (j) v = ReadFloat(*j);
        if (auto* f = Record(Op::Float, name, j)) f->f[0] = v;
    }
    void Field(std::string_view name, double& v) override {
        const json* j = Locate(name);
        if (j) {
            if (!j->is_number()) Wrong("a number", *j);
            v = j->get<double>();
            if (!std::isfinite(v)) Fail("out-of-range value");
        }
        if (auto* f = Record(Op::Double, name, j)) f->number = v;
    }
    void Field(std::string_view name, std::string& v) override {
        const json* j = Locate(name);
        if (j) {
            if (!j->is_string()) Wrong("a string", *j);
            v = j->get<std::string>();
        }
        if (auto* f = Record(Op::String, name, j)) f->text = v;
    }
    void Field(std::string_view name, Vector2& v) override {
        const json* j = Locate(name);
        if (j) {
            const auto f = ReadFloats(*j, 2, 2, "[x, y]");
            v = {f[0], f[1]};
        }
        if (auto* f = Record(Op::Vector2, name, j)) f->f[0] = v.x, f->f[1] = v.y;
    }
    // Two numbers are enough and leave z at 0: [4, 5] becomes (4, 5, 0).
    void Field(std::string_view name, Vector3& v) override {
        const json* j = Locate(name);
        if (j) {
            const auto f = ReadFloats(*j, 2, 3, "[x, y, z]");
            v = {f[0], f[1], f.size() > 2 ? f[2] : 0.f};
        }
        if (auto* f = Record(Op::Vector3, name, j)) f->f[0] = v.x, f->f[1] = v.y, f->f[2] = v.z;
    }
    void Field(std::string_view name, Vector2Int& v) override {
        const json* j = Locate(name);
        if (j) {
            if (!j->is_array() || j->size() != 2) Wrong("[x, y] (two integers)", *j);
            v = {ReadInt((*j)[0]), ReadInt((*j)[1])};
        }
        if (auto* f = Record(Op::Vector2Int, name, j)) f->i[0] = v.x, f->i[1] = v.y;
    }
    void Field(std::string_view name, Color& v) override {
        const json* j = Locate(name);
        if (j) v = ReadColor(*j);
        if (auto* f = Record(Op::Color, name, j)) f->f[0] = v.r, f->f[1] = v.g, f->f[2] = v.b, f->f[3] = v.a;
    }
    void Field(std::string_view name, Template& v) override;
    void Field(std::string_view name, std::shared_ptr<Sprite>& v) override;
    void Field(std::string_view name, std::shared_ptr<AudioClip>& v) override;
    void Field(std::string_view name, ControlEvent& v) override;

    // A frame is pushed just when this returns true, and `size` is left alone otherwise. EndList
    // must be paired with a true result, since it pops a frame without asking. An absent list is
    // recorded too, because a replay has to give the same answer.
    bool BeginList(std::string_view name, std::size_t& size) override {
        const json* j = Locate(name);
        if (j && !j->is_array()) Wrong("a list", *j);
        if (auto* f = Record(Op::List, name, j)) f->number = j ? static_cast<double>(j->size()) : 0;
        if (!j) return false;
        size = j->size();
        frames_.push_back(Frame{j, true, 0, CurrentPath(), {}, {}});
        return true;
    }
    void EndList() override {
        Record(Op::EndList, {}, nullptr);
        frames_.pop_back();
    }
    bool BeginObject(std::string_view name) override {
        const json* j = Locate(name);
        if (j && !j->is_object()) Wrong("an object", *j);
        Record(Op::Object, name, j);
        if (!j) return false;
        frames_.push_back(Frame{j, false, 0, CurrentPath(), {}, {}});
        return true;
    }
    // The check comes before the pop because it uses the frame's path and key sets.
    void EndObject() override {
        CheckUnknown(frames_.back());
        Record(Op::EndObject, {}, nullptr);
        frames_.pop_back();
    }

    void RefField(std::string_view name, RefBinding binding) override;
    void AssetField(std::string_view name, AssetBinding binding) override;

    // The name is resolved against the current frame and not taken from current_, since a
    // component may check a field after it has read others.
    void Invalid(std::string_view name, std::string_view what) override {
        throw ContentError(File(), where_.object, where_.component, PathOf(name), what);
    }

    [[noreturn]] void Fail(std::string_view what) const {
        throw ContentError(File(), where_.object, where_.component, CurrentPath(), what);
    }
    [[noreturn]] void Wrong(std::string_view expected, const json& got) const {
        Fail("wrong type: expected " + std::string(expected) + ", got " + JsonTypeName(got));
    }

private:
    using Op = TemplatePlan::Op;

    // While a template's first copy is read, each field's outcome joins its plan (null otherwise). The pointer
    // is only good until the next field is recorded.
    TemplatePlan::Field* Record(Op op, std::string_view name, const json* j);

    // `index` is the next element of a list frame. In an object frame `known` collects the names
    // the component asked for and `seen` those the JSON had; the first feeds the message, the
    // second decides what is unknown.
    struct Frame {
        const json* node;
        bool list;
        std::size_t index;
        std::string path;
        std::set<std::string, std::less<>> known;
        std::set<std::string, std::less<>> seen;
    };

    const std::string& File() const;

    // Finds the JSON of the next field and notes its path for messages. In a list the name is
    // ignored and each call takes the next element, so the third call in "cells" gives "cells[2]";
    // past the end the result is null, as for an absent key.
    const json* Locate(std::string_view name) {
        Frame& f = frames_.back();
        if (f.list) {
            if (f.index >= f.node->size()) return nullptr;
            current_ = f.path + "[" + std::to_string(f.index) + "]";
            return &(*f.node)[f.index++];
        }
        // Noted before the search, so a field missing from the file still appears among the known
        // fields in the message.
        f.known.emplace(name);
        current_ = PathOf(name);
        auto it = f.node->find(std::string(name));
        if (it == f.node->end()) return nullptr;
        f.seen.emplace(name);
        return &*it;
    }
    // Inside "grid", the field "width" becomes "grid.width".
    std::string PathOf(std::string_view name) const {
        const std::string& prefix = frames_.back().path;
        return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
    }
    const std::string& CurrentPath() const { return current_; }

    // Reports the first key that was not asked for, which catches a misspelt name that would
    // otherwise leave a default in place unnoticed. current_ is moved to that key so that Fail
    // names it.
    void CheckUnknown(const Frame& f) {
        if (f.list) return;
        for (auto it = f.node->begin(); it != f.node->end(); ++it) {
            if (f.seen.count(it.key())) continue;
            current_ = f.path.empty() ? it.key() : f.path + "." + it.key();
            std::string what = "unknown field";
            if (!f.known.empty()) what += " (known fields: " + JoinNames(f.known) + ")";
            Fail(what);
        }
    }

    int ReadInt(const json& j) const {
        // Non-negative literals are stored as unsigned, and one above the int64 range would turn
        // negative if read as signed, so this case is compared as unsigned. 3000000000 is refused
        // here, -3000000000 further down.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT32_MAX)) Fail("out-of-range value " + j.dump());
            return static_cast<int>(u);
        }
        if (!j.is_number_integer()) Wrong("an integer", j);
        const auto i = j.get<std::int64_t>();
        if (i > INT32_MAX || i < INT32_MIN) Fail("out-of-range value " + j.dump());
        return static_cast<int>(i);
    }
    float ReadFloat(const json& j) const {
        if (!j.is_number()) Wrong("a number", j);
        const double d = j.get<double>();
        // Checked while still a double, because converting a value beyond FLT_MAX to float is
        // undefined; 1e39 fails here.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail("out-of-range value " + j.dump());
        return static_cast<float>(d);
    }
    // `form` is the wanted shape in words and goes into the message when the value is no list or
    // its length lies outside min to max.
    std::vector<float> ReadFloats(const json& j, std::size_t min, std::size_t max, std::string_view form) const {
        if (!j.is_array() || j.size() < min || j.size() > max) Wrong(form, j);
        std::vector<float> out;
        for (const auto& e : j) out.push_back(ReadFloat(e));
        return out;
    }
    Color ReadColor(const json& j) const {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            // Takes two hex digits at a time: "#FF8000" gives 1, 128/255 or about 0.502, and 0,
            // with alpha 1. The digits have been checked before it is called, so stoi has valid
            // text to convert.
            auto hex = [&](std::size_t at) -> float {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f;
            };
            const bool okLen = s.size() == 7 || s.size() == 9;
            // The length is tested first, so s[0] exists when it is read. Searching from position
            // 1 also refuses a second '#'.
            const bool okDigits =
                okLen && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!okDigits) Fail("wrong colour \"" + s + "\": expected \"#RRGGBB\" or \"#RRGGBBAA\"");
            return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
        }
        const auto f = ReadFloats(j, 3, 4, "a colour [r, g, b, a] or \"#RRGGBB\"");
        for (float c : f)
            if (c < 0 || c > 1) Fail("out-of-range value " + j.dump() + ": colour channels go from 0 to 1");
        return {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.f};
    }
    // The value must be a string made of "~" and a number, the place in one of the copy's tables:
    // "~2" is the third entry. A missing number, or an index at or past the size, is refused
    // instead of reading outside the table.
    std::size_t CloneIndex(const json& j, std::size_t size) const {
        const std::string s = j.get<std::string>();
        std::size_t i = 0;
        try {
            i = std::stoul(s.substr(1));
        } catch (...) {
            Fail("bad copy handle \"" + s + "\"");
        }
        if (i >= size) Fail("bad copy handle \"" + s + "\"");
        return i;
    }
    bool IsCloneHandle(const json& j) const;

    Build& build_;
    Where where_;
    bool allowObjectRefs_;
    std::vector<Frame> frames_;
    // Path of the field being read, used by Fail and Wrong; code that checks a nested part has to
    // move it along first.
    std::string current_;
};

// One file (or template copy) being built.
class Build {
public:
    explicit Build(const ReadOptions& opt) : opt_(opt) {}

    const ReadOptions& options() const { return opt_; }
    // Records what this read does into `plan` (a template's first copy).
    void RecordInto(TemplatePlan* plan) { recording_ = plan; }
    TemplatePlan* recording() const { return recording_; }

    // Works in passes, since a parent or a reference may name an object further down the file:
    // first the objects and components, then parents, deactivation, settings, references and the
    // play checks. On a throw the objects made so far are destroyed before the error leaves.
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
                    // An object with a "parent" key ends up under another one, so the caller does
                    // not get it as a root.
                    if (!HasParentKey(o)) roots.push_back(&go);
                }
            }
            AttachParents();
            // Replay deactivates at the same point, before the settings are read; the two must
            // agree for copies to come out alike.
            for (auto& [go, active] : inactive_) go->SetActive(false);
            // Reading the settings queues the reference closures that the next line runs.
            for (auto& p : components_) ReadSettings(p);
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
            Rollback();
            throw;
        } catch (const std::exception& e) {
            Rollback();
            // Other exceptions carry no place of their own, so the last place worked on supplies
            // it.
            throw ContentError(opt_.file, where_.object, where_.component, "", e.what());
        }
    }

    // Notes where a recorded reference field points: the object's and the component's place in the copy.
    void RecordTarget(std::size_t field, GameObject& go, Component* comp) {
        TemplatePlan::Field& f = recording_->fields[field];
        // created_ and the plan's object list grow together in CreateObject, so an index in one is
        // an index in the other.
        for (std::size_t i = 0; i < created_.size(); ++i)
            if (created_[i].Get() == &go) f.object = static_cast<int>(i);
        if (comp)
            for (std::size_t i = 0; i < go.components().size(); ++i)
                if (go.components()[i].get() == comp) f.component = static_cast<int>(i);
        // A target that is not part of this copy has no index a later copy could use, so the
        // template is then read from JSON each time.
        if (f.object < 0 || (comp && f.component < 0)) recording_->unplannable = true;
    }

    // Resolves a "@id/child#Component" text (or a copy handle) to an object and an optional component.
    std::pair<GameObject*, Component*> Resolve(const std::string& text, const std::function<void(std::string)>& fail);

private:
    friend class JsonReader;

    // `settings` points into the JSON being read, or at a shared empty object, so the document
    // must stay alive until Run ends.
    struct PendingComponent {
        Component* component;
        const json* settings;
        Where where;
    };

    static bool HasParentKey(const json& o) { return o.is_object() && o.contains("parent"); }

    [[noreturn]] void Fail(const Where& w, std::string_view field, std::string_view what) const {
        throw ContentError(opt_.file, w.object, w.component, field, what);
    }

    // Makes one object with its components and, by recursion, its children. What depends on the
    // rest of the file is queued instead: the named parent, the deactivation and the component
    // settings.
    GameObject& CreateObject(const json& o, Transform* parent, const std::string& parentPath, bool topLevel) {
        // Until the name has been read, messages say "?" or, under a parent, "Board/?".
        Where w{parentPath.empty() ? "?" : parentPath + "/?", ""};
        where_ = w;
        if (!o.is_object()) Fail(w, "", "wrong type: an object entry must be an object, got " + JsonTypeName(o));
        static const std::set<std::string, std::less<>> keys = {"id",       "name",     "tag",        "layer",
                                                               "active",   "transform", "parent",     "children",
                                                               "components", "runtime"};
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
        // Listed at once, so that Rollback also reaches an object whose remaining keys turn out
        // bad.
        created_.emplace_back(&go);
        int rec = -1;  // this object's index in the plan being recorded
        if (recording_) {
            rec = static_cast<int>(recording_->objects.size());
            recording_->objects.push_back({});
            recording_->objects.back().name = name;
            recording_->objects.back().parent = recParent_;
        }
        // Looked up by index each time, because the vector may move its elements when another
        // object is added.
        auto recorded = [&]() -> TemplatePlan::Object& { return recording_->objects[static_cast<std::size_t>(rec)]; };

        if (auto it = o.find("id"); it != o.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                Fail(w, "id", "wrong type: expected a non-empty string, got " + JsonTypeName(*it));
            const std::string id = it->get<std::string>();
            // '/', '#' and '@' have a meaning in references, so an id holding one could not be
            // found again. A leading '~' marks copy handles and is accepted just when a copy is
            // being read.
            if (id.find_first_of("/#@") != std::string::npos || (id[0] == '~' && !opt_.clone))
                Fail(w, "id", "bad id \"" + id + "\": an id may not contain '/', '#' or '@', nor start with '~'");
            // Ids have to be unique within this build alone, since ids_ belongs to it; two files
            // may use the same one.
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
            // Queued, so that deactivation waits until the object tree is complete.
            if (!it->get<bool>()) inactive_.emplace_back(&go, false);
            if (recording_) recorded().inactive = !it->get<bool>();
        }
        if (auto it = o.find("transform"); it != o.end()) {
            ReadTransform(*it, go.transform(), w);
            if (recording_) {
                const Transform& tr = go.transform();
                TemplatePlan::Object& po = recorded();
                // The flags come from the JSON and the values from the Transform, so the plan
                // keeps the converted floats and a replay skips what the file left out.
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
            // The named parent may come later in the list, so AttachParents looks it up once the
            // objects exist.
            parents_.push_back({&go, it->get<std::string>(), w});
        }
        if (auto it = o.find("components"); it != o.end()) {
            if (!it->is_array()) Fail(w, "components", "wrong type: expected a list, got " + JsonTypeName(*it));
            recObject_ = rec;
            for (std::size_t i = 0; i < it->size(); ++i) CreateComponent((*it)[i], go, w, i);
        }
        if (auto it = o.find("children"); it != o.end()) {
            if (!it->is_array()) Fail(w, "children", "wrong type: expected a list, got " + JsonTypeName(*it));
            // Saved and put back so that siblings record the right parent: when object 1 under
            // object 0 has made its own children, recParent_ returns to 0 for the next child of
            // object 0.
            const int outer = recParent_;
            recParent_ = rec;
            for (const auto& child : *it) CreateObject(child, &go.transform(), w.object, false);
            recParent_ = outer;
        }
        // The children have moved where_; this points it back at the object.
        where_ = w;
        return go;
    }

    int ReadLayer(const json& j, const Where& w) const {
        if (j.is_string()) {
            const int l = Layers::NameToLayer(j.get<std::string>());
            if (l < 0) Fail(w, "layer", "unknown layer \"" + j.get<std::string>() + "\" (project.json names the layers)");
            return l;
        }
        if (!j.is_number_integer()) Fail(w, "layer", "wrong type: expected a layer name or number, got " + JsonTypeName(j));
        // A number too large for int64 turns negative here and fails the same range test.
        const auto l = j.get<std::int64_t>();
        if (l < 0 || l > 31) Fail(w, "layer", "out-of-range value " + j.dump() + ": layers go from 0 to 31");
        return static_cast<int>(l);
    }

    // A key that is absent leaves that part of the Transform untouched.
    void ReadTransform(const json& t, Transform& tr, const Where& w) const {
        if (!t.is_object()) Fail(w, "transform", "wrong type: expected an object, got " + JsonTypeName(t));
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string field = "transform." + it.key();
            const json& v = *it;
            auto number = [&](const json& e) -> float {
                if (!e.is_number()) Fail(w, field, "wrong type: expected a number, got " + JsonTypeName(e));
                const double d = e.get<double>();
                if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(w, field, "out-of-range value " + e.dump());
                return static_cast<float>(d);
            };
            // The z of a two-number list depends on the key: 0 for a position but 1 for a scale,
            // since a scale of 0 would flatten the object along z.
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
                // A single number scales the three axes: 2 gives (2, 2, 2), whereas [2, 2] gives
                // (2, 2, 1).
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

    void CreateComponent(const json& c, GameObject& go, const Where& objWhere, std::size_t index) {
        Where w = objWhere;
        // Names the component by its place in the list while its type is not known yet.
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
        // Tested before the new component is added, since the search would otherwise find the new
        // one itself.
        if (entry->singlePerObject)
            for (const auto& existing : go.components())
                if (existing->IsAlive() && entry->isInstance(*existing))
                    Fail(w, "", "a second " + type + " on one object (it allows only one)");
        Component& comp = go.AddComponentRaw(entry->make());
        if (auto it = c.find("id"); it != c.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                Fail(w, "id", "wrong type: expected a non-empty string, got " + JsonTypeName(*it));
            const std::string id = it->get<std::string>();
            // Component ids are unique per object, hence the pair as key; two objects may both
            // have a component "main".
            if (!componentIds_.emplace(std::make_pair(&go, id), &comp).second)
                Fail(w, "id", "duplicate component id \"" + id + "\" on one object");
            if (opt_.recordIds) Content::SetId(comp, id);
        }
        if (auto it = c.find("enabled"); it != c.end()) {
            if (!it->is_boolean()) Fail(w, "enabled", "wrong type: expected a boolean, got " + JsonTypeName(*it));
            if (!it->get<bool>()) comp.SetEnabled(false);
        }
        // Pushed after "enabled" has been applied, so the plan notes the final state.
        if (recording_)
            recording_->objects[static_cast<std::size_t>(recObject_)].components.push_back({entry, !comp.enabled()});
        // Static, because its address is kept in components_ until the settings pass. A component
        // without settings still goes through Reflect and so gets its own entry in settingsEnd.
        static const json kEmpty = json::object();
        const json* settings = &kEmpty;
        if (auto it = c.find("settings"); it != c.end()) {
            if (!it->is_object()) Fail(w, "settings", "wrong type: expected an object, got " + JsonTypeName(*it));
            settings = &*it;
        }
        components_.push_back({&comp, settings, w});
    }

    // Attaches in file order and checks against the tree as it stands by then. If A names B and B
    // names A, the first link is made and the second fails, because A now lies under B.
    void AttachParents() {
        for (auto& p : parents_) {
            where_ = p.where;
            // Both "board" and "@board" are accepted, and so is a path such as "board/Row".
            const std::string text = p.text.starts_with("@") ? p.text : "@" + p.text;
            auto [target, comp] = Resolve(text, [&](const std::string& why) { Fail(p.where, "parent", why); });
            if (target == p.go || target->transform().IsChildOf(p.go->transform()))
                Fail(p.where, "parent", "\"" + p.text + "\" lies inside this object (a parent loop)");
            p.go->transform().SetParent(&target->transform(), false);
        }
    }

    void ReadSettings(PendingComponent& p) {
        where_ = p.where;
        JsonReader reader(*this, *p.settings, p.where, true);
        try {
            p.component->Reflect(reader);
            reader.Finish();
            // Marks where this component's fields end. It is written even when the component read
            // no field, so that the ends stay in step with the components.
            if (recording_) recording_->settingsEnd.push_back(recording_->fields.size());
        } catch (const ContentError& e) {
            // A component's own check may not know where it is.
            if (std::string_view(e.what()).starts_with(opt_.file)) throw;
            // The error may also come from another file, such as a broken template that a field
            // names; its text is kept and the place in this file put in front.
            Fail(p.where, "", e.what());
        } catch (const std::exception& e) {
            Fail(p.where, "", e.what());
        }
    }

    // Runs from the newest object back, so nested children go before the parent they were created
    // under. The test passes over an object that has already gone with another one.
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
    // The last place worked on, for errors that bring none of their own.
    Where where_;
    TemplatePlan* recording_ = nullptr;
    int recParent_ = -1, recObject_ = -1;  // while recording: the plan indices of the parent and current object
    std::map<std::string, GameObject*, std::less<>> ids_;
    // Path of the object that took an id first, for the duplicate message.
    std::map<std::string, std::string, std::less<>> idWhere_;
    std::map<std::pair<const GameObject*, std::string>, Component*> componentIds_;
    std::vector<Ref<GameObject>> created_;
    std::vector<std::pair<GameObject*, bool>> inactive_;
    std::vector<PendingParent> parents_;
    std::vector<PendingComponent> components_;
    // Filled while settings are read and run afterwards; a closure writes into a field of a
    // component made by this build.
    std::vector<std::function<void()>> refs_;
};

// For "@board/Row#Grid" this finds the object with the id "board", then its direct child named
// "Row", then the component "Grid" on that child. Without a '#' the component is null and the
// binding gets the object alone. `fail` is expected to throw: the empty results behind it would
// hand the caller a null object.
std::pair<GameObject*, Component*> Build::Resolve(const std::string& text,
                                                  const std::function<void(std::string)>& fail) {
    if (text.size() < 2 || text[0] != '@') {
        fail("wrong reference \"" + text + "\": expected \"@id\", \"@id/child\" or \"@id#Component\"");
        return {};
    }
    const std::string body = text.substr(1);
    const auto hash = body.find('#');
    const std::string objectPart = body.substr(0, hash);
    const std::string compPart = hash == std::string::npos ? std::string() : body.substr(hash + 1);
    std::vector<std::string> segments;
    std::size_t start = 0;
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
    std::string walked = segments[0];
    for (std::size_t i = 1; i < segments.size(); ++i) {
        Transform* next = nullptr;
        // Children are matched by name, and the first live one wins when several share it.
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
    // A component id is tried before a type name, so an id that equals the name of a type takes
    // precedence.
    if (auto it = componentIds_.find({go, compPart}); it != componentIds_.end()) return {go, it->second};
    if (compPart == "Transform") return {go, &go->transform()};
    const Registry::ComponentEntry* entry = Registry::Instance().FindComponent(compPart);
    if (!entry) {
        fail("missing reference \"" + text + "\" (no component type or component id \"" + compPart + "\")");
        return {};
    }
    // isInstance decides, and the first match in the object's component order is taken. The
    // Transform is left out because its name was handled above.
    for (const auto& c : go->components())
        if (c->IsAlive() && c.get() != &go->transform() && entry->isInstance(*c)) return {go, c.get()};
    fail("missing reference \"" + text + "\" (\"" + walked + "\" has no " + compPart + " component)");
    return {};
}

const std::string& JsonReader::File() const { return build_.options().file; }

// Notes what the fields have in common; the caller adds the converted value through the pointer.
// The result is null outside a recording, hence the tests at the call sites. Text is copied for a
// string value of whatever kind, which is how template, sprite, clip and data asset ids reach the
// plan.
TemplatePlan::Field* JsonReader::Record(Op op, std::string_view name, const json* j) {
    TemplatePlan* plan = build_.recording();
    if (!plan) return nullptr;
    TemplatePlan::Field& f = plan->fields.emplace_back();
    f.op = op;
    f.name = name;
    f.present = j != nullptr;
    f.null = j && j->is_null();
    if (j && j->is_string()) f.text = j->get<std::string>();
    return &f;
}

// Handles have a meaning just while a copy is read; in a normal file a leading '~' is plain text.
bool JsonReader::IsCloneHandle(const json& j) const {
    return build_.options().clone && j.is_string() && j.get<std::string>().starts_with("~");
}

void JsonReader::Field(std::string_view name, Template& v) {
    const json* j = Locate(name);
    // Each path records the field once: absent and null here, a string further down after its type
    // check. A second record would shift the sequence that a replay compares.
    if (!j || j->is_null()) Record(Op::Template, name, j);
    if (!j) return;
    if (j->is_null()) {
        v = Template();
        return;
    }
    if (!j->is_string()) Wrong("a template (\"template:name\")", *j);
    // A handle indexes the tables of one particular copy and means nothing afterwards, so such a
    // read cannot become a plan.
    if (build_.recording()) build_.recording()->unplannable |= IsCloneHandle(*j);
    Record(Op::Template, name, j);
    if (IsCloneHandle(*j)) {
        v = build_.options().clone->templates[CloneIndex(*j, build_.options().clone->templates.size())];
        return;
    }
    try {
        v = Assets::LoadTemplate(j->get<std::string>());
    } catch (const MissingFile&) {
        // A template that is missing is this field's fault; one that is bad names its own file.
        Fail("missing template \"" + j->get<std::string>() + "\"");
    }
}

void JsonReader::Field(std::string_view name, std::shared_ptr<Sprite>& v) {
    const json* j = Locate(name);
    // Recorded before the load: a failing load throws and the record is dropped.
    if (j && !j->is_null() && !j->is_string()) Wrong("a sprite (\"sprites/name.png\")", *j);
    Record(Op::Sprite, name, j);
    if (!j) return;
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    if (!j->is_string()) Wrong("a sprite (\"sprites/name.png\")", *j);
    if (build_.recording()) build_.recording()->unplannable |= IsCloneHandle(*j);
    if (IsCloneHandle(*j)) {
        v = build_.options().clone->sprites[CloneIndex(*j, build_.options().clone->sprites.size())];
        return;
    }
    std::string error;
    // LoadSprite reports a failure by a null result and a reason, so the reason is carried into a
    // message that also gives the field's place.
    auto s = Assets::LoadSprite(j->get<std::string>(), &error);
    if (!s) Fail("missing sprite \"" + j->get<std::string>() + "\" (" + error + ")");
    v = std::move(s);
}

void JsonReader::Field(std::string_view name, std::shared_ptr<AudioClip>& v) {
    const json* j = Locate(name);
    if (j && !j->is_null() && !j->is_string()) Wrong("a clip (\"sounds/name.wav\")", *j);
    Record(Op::Clip, name, j);
    if (!j) return;
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    if (!j->is_string()) Wrong("a clip (\"sounds/name.wav\")", *j);
    if (build_.recording()) build_.recording()->unplannable |= IsCloneHandle(*j);
    if (IsCloneHandle(*j)) {
        v = build_.options().clone->clips[CloneIndex(*j, build_.options().clone->clips.size())];
        return;
    }
    std::string error;
    auto c = Assets::LoadClip(j->get<std::string>(), &error);
    if (!c) Fail("missing clip \"" + j->get<std::string>() + "\" (" + error + ")");
    v = std::move(c);
}

void JsonReader::AssetField(std::string_view name, AssetBinding binding) {
    const json* j = Locate(name);
    if (j && !j->is_null() && !j->is_string()) Wrong("a data asset (\"data/name\")", *j);
    Record(Op::Asset, name, j);
    if (!j) return;
    if (j->is_null()) {
        binding.assign(nullptr);
        return;
    }
    if (!j->is_string()) Wrong("a data asset (\"data/name\")", *j);
    if (build_.recording()) build_.recording()->unplannable |= IsCloneHandle(*j);
    std::shared_ptr<DataAsset> asset;
    if (IsCloneHandle(*j)) {
        asset = build_.options().clone->assets[CloneIndex(*j, build_.options().clone->assets.size())];
    } else {
        try {
            asset = Assets::LoadData(j->get<std::string>());
        } catch (const MissingFile&) {
            Fail("missing data asset \"" + j->get<std::string>() + "\"");
        }
    }
    // The binding knows the class its field wants; a false result means that the asset is of
    // another class.
    if (binding.assign(asset)) return;
    // typeid on a reference to a polymorphic object gives its real class, so the message can name
    // both the given and the wanted type.
    const DataAsset& given = *asset;
    Fail("wrong type: \"" + j->get<std::string>() + "\" is a " + ShortTypeName(typeid(given)) +
             ", the field needs a " + ShortTypeName(*binding.type));
}

// A normal reference is queued, because its target may not exist yet; a copy handle is bound at
// once, since the table already holds the target.
void JsonReader::RefField(std::string_view name, RefBinding binding) {
    const json* j = Locate(name);
    if (j && !j->is_null() && !j->is_string()) Wrong("a reference (\"@id\")", *j);
    Record(Op::Ref, name, j);
    if (build_.recording() && j && IsCloneHandle(*j)) build_.recording()->unplannable = true;
    // Index of the record just made. The pointer from Record would not survive the fields that
    // follow, and RecordTarget needs the record when the queued closure runs.
    const std::size_t recorded = build_.recording() ? build_.recording()->fields.size() - 1 : 0;
    if (!j) return;
    if (j->is_null()) {
        binding.clear();
        return;
    }
    if (!j->is_string()) Wrong("a reference (\"@id\")", *j);
    const std::string text = j->get<std::string>();
    const std::string field = CurrentPath();
    const Where where = where_;
    const std::string fieldType = ShortTypeName(*binding.type);
    if (IsCloneHandle(*j)) {
        const auto& [go, comp] = build_.options().clone->refs[CloneIndex(*j, build_.options().clone->refs.size())];
        // An empty object in the table clears the field instead of failing.
        if (!go) {
            binding.clear();
            return;
        }
        if (!binding.assign(*go.Get(), comp.Get())) Fail("wrong type: the copied reference is not a " + fieldType);
        return;
    }
    if (!allowObjectRefs_) Fail("a data asset cannot name scene objects (\"" + text + "\")");
    if (!text.starts_with("@")) Fail("wrong reference \"" + text + "\": expected \"@id\"");
    Build& build = build_;
    // The closure outlives this reader, so it takes copies of the text, the place and the type
    // name. It holds just the Build by reference, which owns the queue and so outlives the
    // closure.
    build.refs_.push_back([&build, binding = std::move(binding), text, field, where, fieldType, recorded] {
        auto fail = [&](const std::string& why) { throw ContentError(build.opt_.file, where.object, where.component, field, why); };
        auto [go, comp] = build.Resolve(text, fail);
        if (binding.assign(*go, comp)) {
            // Noted after a successful assign, so the plan stores a target that the field has
            // accepted.
            if (build.recording_) build.RecordTarget(recorded, *go, comp);
            return;
        }
        if (comp)
            fail("wrong type: \"" + text + "\" is a " + Registry::Instance().NameOf(*comp) + ", the field needs a " +
                 fieldType);
        fail("wrong type: \"" + text + "\" has no " + fieldType + " component");
    });
}

void JsonReader::Field(std::string_view name, ControlEvent& v) {
    // Control events resolve methods as well as targets; templates holding them are read from JSON each time.
    if (build_.recording()) build_.recording()->unplannable = true;
    const json* j = Locate(name);
    if (!j) return;
    if (j->is_null()) {
        v.calls.clear();
        return;
    }
    if (!j->is_array()) Wrong("a list of calls [{\"target\", \"method\", \"arg\"}]", *j);
    v.calls.clear();
    // Sized before the loop: the closures keep the event and an index, and fill in the entries
    // once the targets can be resolved.
    v.calls.resize(j->size());
    const std::string base = CurrentPath();
    for (std::size_t i = 0; i < j->size(); ++i) {
        const json& call = (*j)[i];
        const std::string at = base + "[" + std::to_string(i) + "]";
        // current_ follows the part being checked, so an error names a field such as
        // "onClick[1].method".
        current_ = at;
        if (!call.is_object()) Wrong("a call {\"target\", \"method\", \"arg\"}", call);
        for (auto it = call.begin(); it != call.end(); ++it)
            if (it.key() != "target" && it.key() != "method" && it.key() != "arg") {
                current_ = at + "." + it.key();
                Fail("unknown key (a call has: arg, method, target)");
            }
        auto target = call.find("target");
        auto method = call.find("method");
        current_ = at + ".target";
        if (target == call.end() || !target->is_string()) Fail("missing call target (\"@id#Component\")");
        current_ = at + ".method";
        if (method == call.end() || !method->is_string()) Fail("missing method name");
        ControlArg arg;
        const json* argJson = nullptr;
        // An argument of null counts as no argument.
        if (auto a = call.find("arg"); a != call.end() && !a->is_null()) {
            argJson = &*a;
            if (a->is_boolean()) {
                arg.kind = ControlArg::Kind::Bool;
                arg.b = a->get<bool>();
            } else if (a->is_number_integer() || a->is_number_unsigned()) {
                arg.kind = ControlArg::Kind::Int;
                arg.i = static_cast<int>(a->get<std::int64_t>());
                // An integer also fills the float and the boolean, so an operation taking a number
                // can use it: 3 gives i 3, f 3 and b true.
                arg.f = static_cast<float>(arg.i);
                arg.b = arg.i != 0;
            } else if (a->is_number()) {
                arg.kind = ControlArg::Kind::Float;
                arg.f = a->get<float>();
            } else if (a->is_string()) {
                arg.kind = ControlArg::Kind::String;
                arg.s = a->get<std::string>();
            } else {
                current_ = at + ".arg";
                Wrong("a boolean, a number or a string", *a);
            }
        }
        const std::string text = target->get<std::string>();
        const std::string methodName = method->get<std::string>();
        const Where where = where_;
        Build& build = build_;
        ControlEvent* event = &v;
        const bool hasArg = argJson != nullptr;
        if (!allowObjectRefs_) Fail("a data asset cannot name scene objects (\"" + text + "\")");
        // The method is looked up together with the target, because where it is searched depends
        // on the component the reference leads to.
        build.refs_.push_back([&build, event, i, text, methodName, arg, hasArg, at, where] {
            auto fail = [&](const std::string& field, const std::string& why) {
                throw ContentError(build.opt_.file, where.object, where.component, field, why);
            };
            auto [go, comp] = build.Resolve(text, [&](const std::string& why) { fail(at + ".target", why); });
            ControlEvent::Call& call = event->calls[i];
            call.method = methodName;
            call.arg = arg;
            // Stays empty when the registry lists no argument kind for the method; the argument is
            // then not checked.
            std::optional<ControlArg::Kind> wants;
            // SetActive goes to the object when the reference names no component or names the
            // Transform. With another component named, the method is looked up on that component
            // like the rest.
            if (IsObjectMethod(methodName) && (!comp || comp == &go->transform())) {
                call.objectMethod = true;
                call.target = Ref<Component>(&go->transform());
                call.fn = [](Component& c, const ControlArg& a) { c.gameObject().SetActive(a.b); };
                wants = ControlArg::Kind::Bool;
            } else {
                const Registry& reg = Registry::Instance();
                auto lookup = [&](const Registry::ComponentEntry* e) -> bool {
                    if (!e) return false;
                    auto m = e->methods.find(methodName);
                    if (m == e->methods.end()) return false;
                    call.fn = m->second;
                    if (auto k = e->methodArgs.find(methodName); k != e->methodArgs.end()) wants = k->second;
                    return true;
                };
                const auto hash = text.find('#');
                const std::string named = hash == std::string::npos ? std::string() : text.substr(hash + 1);
                bool found = false;
                if (comp) {
                    // The type named in the reference is tried first, then the component's own
                    // type. When the text after '#' is a component id and no type name, the second
                    // lookup does the work.
                    const Registry::ComponentEntry* namedEntry = reg.FindComponent(named);
                    found = (namedEntry && namedEntry->isInstance(*comp) && lookup(namedEntry)) ||
                            lookup(reg.FindComponentFor(*comp));
                    call.target = Ref<Component>(comp);
                } else {
                    // Without a component in the reference, the first live component whose type
                    // has the method is taken; the Transform is passed over.
                    for (const auto& c : go->components()) {
                        if (!c->IsAlive() || c.get() == &go->transform()) continue;
                        if (lookup(reg.FindComponentFor(*c))) {
                            call.target = Ref<Component>(c.get());
                            found = true;
                            break;
                        }
                    }
                }
                if (!found)
                    fail(at + ".method", "unknown method \"" + methodName + "\" on \"" + text +
                                             "\" (not registered with .Method)");
            }
            if (wants) {
                // Indexed by the numeric value of ControlArg::Kind, so the order of these texts
                // must follow the enum.
                static const char* kinds[] = {"no argument", "an integer", "a number", "a string", "a boolean"};
                const auto kind = static_cast<int>(*wants);
                // An operation without an argument refuses one, a float operation takes an integer
                // as well, and the other kinds must match exactly.
                const bool ok = *wants == ControlArg::Kind::None ? !hasArg
                                : *wants == ControlArg::Kind::Float
                                    ? (arg.kind == ControlArg::Kind::Float || arg.kind == ControlArg::Kind::Int)
                                    : arg.kind == *wants;
                if (!ok) fail(at + ".arg", "wrong type: \"" + methodName + "\" takes " + kinds[kind]);
                // When an integer was given to a float operation this turns the kind into Float; f
                // already holds the value.
                call.arg.kind = *wants;
            }
        });
    }
}

// ---------------------------------------------------------------- template plans

// The components asked for other fields than the record holds: the plan does not fit them.
struct PlanMismatch {};
// Something the record took as given does not hold now (a tag, a layer or an asset that no longer loads, or a
// component's own check): the JSON read says what is wrong.
struct ReplayFailed {};

// A reference whose target is known by its indices in the copy, held until the settings are read.
// A component of -1 means that the reference named none.
struct PlannedRef {
    RefBinding binding;
    int object, component;
};

// Hands a component the values its recorded read gave it, checking it asks for the same fields in the same order.
class PlanReader final : public Reflector {
public:
    // Covers the records from begin up to but not including end, which are those of one component.
    // Both the plan and refs are held by reference and must outlive the reader.
    PlanReader(const TemplatePlan& plan, std::size_t begin, std::size_t end, std::vector<PlannedRef>& refs)
        : fields_(plan.fields), pos_(begin), end_(end), refs_(refs) {}

    bool Reading() const override { return true; }
    // Must hold after Reflect: records left over mean that the component asked for fewer fields
    // than when the plan was made.
    bool AtEnd() const { return pos_ == end_; }

    // Null from Next means that the file left the field out, and the member keeps its value as it
    // does in the JSON read.
    void Field(std::string_view name, bool& v) override {
        if (const auto* f = Next(Op::Bool, name)) v = f->number != 0;
    }
    void Field(std::string_view name, int& v) override {
        if (const auto* f = Next(Op::Int, name)) v = static_cast<int>(f->number);
    }
    void Field(std::string_view name, float& v) override {
        if (const auto* f = Next(Op::Float, name)) v = f->f[0];
    }
    void Field(std::string_view name, double& v) override {
        if (const auto* f = Next(Op::Double, name)) v = f->number;
    }
    void Field(std::string_view name, std::string& v) override {
        if (const auto* f = Next(Op::String, name)) v = f->text;
    }
    void Field(std::string_view name, Vector2& v) override {
        if (const auto* f = Next(Op::Vector2, name)) v = {f->f[0], f->f[1]};
    }
    void Field(std::string_view name, Vector3& v) override {
        if (const auto* f = Next(Op::Vector3, name)) v = {f->f[0], f->f[1], f->f[2]};
    }
    void Field(std::string_view name, Vector2Int& v) override {
        if (const auto* f = Next(Op::Vector2Int, name)) v = {f->i[0], f->i[1]};
    }
    void Field(std::string_view name, Color& v) override {
        if (const auto* f = Next(Op::Color, name)) v = {f->f[0], f->f[1], f->f[2], f->f[3]};
    }
    // Assets are asked for again, as the JSON read would: the caches may have been dropped meanwhile.
    void Field(std::string_view name, Template& v) override {
        const auto* f = Next(Op::Template, name);
        if (!f) return;
        if (f->null) {
            v = Template();
            return;
        }
        try {
            v = Assets::LoadTemplate(f->text);
        } catch (...) {
            throw ReplayFailed{};
        }
    }
    void Field(std::string_view name, std::shared_ptr<Sprite>& v) override {
        const auto* f = Next(Op::Sprite, name);
        if (!f) return;
        if (f->null) {
            v = nullptr;
            return;
        }
        // No reason is asked for, since the JSON read that follows a ReplayFailed produces the
        // message.
        auto sprite = Assets::LoadSprite(f->text);
        if (!sprite) throw ReplayFailed{};
        v = std::move(sprite);
    }
    void Field(std::string_view name, std::shared_ptr<AudioClip>& v) override {
        const auto* f = Next(Op::Clip, name);
        if (!f) return;
        if (f->null) {
            v = nullptr;
            return;
        }
        auto clip = Assets::LoadClip(f->text);
        if (!clip) throw ReplayFailed{};
        v = std::move(clip);
    }
    void Field(std::string_view, ControlEvent&) override { throw PlanMismatch{}; }  // never recorded

    // An absent list answers false and leaves `size` alone, as JsonReader does.
    bool BeginList(std::string_view name, std::size_t& size) override {
        const auto* f = Next(Op::List, name);
        if (!f) return false;
        size = static_cast<std::size_t>(f->number);
        return true;
    }
    // Consumes the end marker, so a component that read fewer elements than recorded is noticed
    // here.
    void EndList() override { Next(Op::EndList, {}); }
    bool BeginObject(std::string_view name) override { return Next(Op::Object, name) != nullptr; }
    void EndObject() override { Next(Op::EndObject, {}); }

    void RefField(std::string_view name, RefBinding binding) override {
        const auto* f = Next(Op::Ref, name);
        if (!f) return;
        if (f->null) {
            binding.clear();
            return;
        }
        // Held back until the components of the copy have read their settings.
        refs_.push_back({std::move(binding), f->object, f->component});
    }
    void AssetField(std::string_view name, AssetBinding binding) override {
        const auto* f = Next(Op::Asset, name);
        if (!f) return;
        std::shared_ptr<DataAsset> asset;
        if (!f->null) {
            try {
                asset = Assets::LoadData(f->text);
            } catch (...) {
                throw ReplayFailed{};
            }
        }
        if (!binding.assign(asset)) throw ReplayFailed{};
    }
    // A component rejecting a recorded value ends the replay; the name and reason are dropped
    // because the JSON read meets the rejection again and can add the place.
    void Invalid(std::string_view, std::string_view) override { throw ReplayFailed{}; }

private:
    using Op = TemplatePlan::Op;

    // The next recorded field, null when the JSON did not have it.
    const TemplatePlan::Field* Next(Op op, std::string_view name) {
        // The limit is the component's own range, so a component asking for more fields than
        // before cannot take those of the next one.
        if (pos_ >= end_) throw PlanMismatch{};
        const TemplatePlan::Field& f = fields_[pos_++];
        // Both the kind and the name must match, so a component that changed the order of its
        // fields is caught as well.
        if (f.op != op || f.name != name) throw PlanMismatch{};
        return f.present ? &f : nullptr;
    }

    const std::vector<TemplatePlan::Field>& fields_;
    std::size_t pos_, end_;
    std::vector<PlannedRef>& refs_;
};

// Makes a copy from the plan, in the order the JSON read makes it: objects depth first with their components,
// then deactivations, settings, references and (in play) the components' own checks. On any failure it destroys
// what it made and throws PlanMismatch or ReplayFailed.
Ref<GameObject> Replay(const TemplatePlan& plan, Transform* parent) {
    // Both lists follow the order of the plan, so its recorded indices apply to them directly.
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    objects.reserve(plan.objects.size());
    components.reserve(plan.settingsEnd.size());
    try {
        for (const TemplatePlan::Object& o : plan.objects) {
            Transform* under = o.parent < 0 ? parent : &objects[static_cast<std::size_t>(o.parent)]->transform();
            GameObject& go = CreateGameObject(o.name, under);
            objects.push_back(&go);
            if (o.hasTag) {
                if (!Content::IsKnownTag(o.tag)) throw ReplayFailed{};
                go.tag = o.tag;
            }
            if (o.hasLayer) {
                // A name the project no longer has gives a negative layer, which the next line
                // turns into a ReplayFailed.
                go.layer = o.layerByName ? Layers::NameToLayer(o.layerName) : o.layer;
                if (go.layer < 0) throw ReplayFailed{};
            }
            Transform& tr = go.transform();
            if (o.hasPosition) tr.localPosition = o.position;
            if (o.hasRotation) tr.localRotationZ = o.rotation;
            if (o.hasScale) tr.localScale = o.scale;
            for (const TemplatePlan::Component& c : o.components) {
                Component& comp = go.AddComponentRaw(c.entry->make());
                components.push_back(&comp);
                if (c.disabled) comp.SetEnabled(false);
            }
        }
        // settingsEnd is indexed by component below, so the counts must agree first.
        if (components.size() != plan.settingsEnd.size()) throw PlanMismatch{};
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (plan.objects[i].inactive) objects[i]->SetActive(false);
        std::vector<PlannedRef> refs;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            // A reader sees just the range from the previous component's end to this one's, and
            // refs collects the references of the whole copy.
            PlanReader reader(plan, begin, plan.settingsEnd[i], refs);
            components[i]->Reflect(reader);
            if (!reader.AtEnd()) throw PlanMismatch{};
            begin = plan.settingsEnd[i];
        }
        for (PlannedRef& r : refs) {
            GameObject& go = *objects[static_cast<std::size_t>(r.object)];
            // The index counts within go.components(), whose order repeats because components are
            // added in the recorded order.
            Component* named = r.component < 0 ? nullptr : go.components()[static_cast<std::size_t>(r.component)].get();
            if (!r.binding.assign(go, named)) throw PlanMismatch{};
        }
        if (Application::isPlaying())
            for (Component* c : components)
                if (!c->ContentProblem().empty()) throw ReplayFailed{};
        return Ref<GameObject>(objects.front());
    } catch (...) {
        // Newest first, so children go before their parents; the exception then goes on to the
        // caller, which decides whether to drop the plan.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->IsAlive()) DestroyImmediate(**it);
        throw;
    }
}

}  // namespace

Ref<GameObject> BuildTemplateCopy(const TemplateAsset& asset, Transform* parent) {
    // The first copy that reads cleanly leaves a plan and later copies replay it. A mismatch drops
    // the plan for good, while another failure keeps it, so the next copy tries it again. The
    // asset is const, but plan and planUnusable are a cache that changes here.
    if (asset.plan) {
        try {
            // Ends with this block, so after a failed replay the JSON read below opens a batch of
            // its own.
            CreationBatch batch;
            return Replay(*asset.plan, parent);
        } catch (const PlanMismatch&) {
            // Some component reads its settings differently from one copy to the next: no record for it.
            asset.plan = nullptr;
            asset.planUnusable = true;
        } catch (...) {
            // The JSON read below meets the same fault and reports it as it always has.
        }
    }
    ReadOptions opt;
    opt.file = asset.file;
    // The ids in a template repeat with each copy, so they are not entered in Content's maps.
    opt.recordIds = false;
    Build build(opt);
    std::shared_ptr<TemplatePlan> plan;
    // A plan that was kept after a ReplayFailed is not recorded again.
    if (!asset.plan && !asset.planUnusable) {
        plan = std::make_shared<TemplatePlan>();
        build.RecordInto(plan.get());
    }
    // Closes when the function returns, after the plan has been stored, so an Awake that copies
    // the same template already finds it.
    CreationBatch batch;
    auto roots = build.Run(asset.root, parent, true);
    // Reached just when Run succeeded; a throw discards the half-filled plan.
    if (plan) {
        if (plan->unplannable)
            asset.planUnusable = true;
        else
            asset.plan = std::move(plan);
    }
    return roots.empty() ? Ref<GameObject>() : roots.front();
}

// Takes a list of objects, where BuildRoot takes a single one and refuses a "parent" key on it.
// The batch spans the whole run, so nothing awakes with settings half read.
std::vector<Ref<GameObject>> BuildObjects(const json& objects, Transform* parent, const ReadOptions& opt) {
    Build build(opt);
    CreationBatch batch;
    return build.Run(objects, parent, false);
}

Ref<GameObject> BuildRoot(const json& root, Transform* parent, const ReadOptions& opt) {
    Build build(opt);
    CreationBatch batch;
    auto roots = build.Run(root, parent, true);
    return roots.empty() ? Ref<GameObject>() : roots.front();
}

// Build serves here just to hold the options. Run is not called, and since object references are
// refused for data assets, the queue it would have to work off stays empty. The empty Where makes
// errors name the file and the field alone.
void ReadAssetSettings(DataAsset& asset, const json& settings, const std::string& file) {
    ReadOptions opt;
    opt.file = file;
    Build build(opt);
    JsonReader reader(build, settings, Where{"", ""}, false);
    asset.Reflect(reader);
    reader.Finish();
}

}  // namespace engine::content_detail
