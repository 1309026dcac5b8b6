/*
 * Looks up each value a component asks for in a stack of JSON frames, checks its type and range,
 * writes it into the caller's variable and offers the outcome to the template plan. Locate comes
 * first in the field methods defined here: it moves current_ to the field, and Fail and Wrong
 * report that path, so a value must be checked before the next lookup. BeginList and BeginObject
 * push a frame only when the value is present, and the matching End call pops it. An absent field
 * is no error, but a key that was never asked for is, so Finish has to run after the component has
 * named all its fields. A failed check throws ContentError, which ends the read at the first
 * fault.
 */
#pragma once
// Internal to engine/content: reads one component's (or data asset's) settings from JSON through Reflect.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/content/detail/TemplatePlan.h"
#include "engine/core/Reflect.h"

namespace engine::content_detail {

// Cuts everything up to the last "::": in "engine::Sprite" it is found at 6, so the name starts at
// 8 and "Sprite" is left. A name without "::" comes back whole.
inline std::string ShortTypeName(const std::type_info& t) {
    std::string n = DemangledName(t);
    const auto pos = n.rfind("::");
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

// The set keeps the names sorted and free of duplicates, so the same fields give the same message
// whatever order they were asked in. An empty set gives an empty string.
inline std::string JoinNames(const std::set<std::string, std::less<>>& names) {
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

class ObjectBuilder;

// Reads one component's (or data asset's) settings object.
class SettingsReader final : public Reflector {
public:
    SettingsReader(ObjectBuilder& build, const json& settings, Where where, bool allowObjectRefs)
        : build_(build), where_(std::move(where)), allowObjectRefs_(allowObjectRefs) {
        // The root frame has an empty path, so top-level fields are reported by their bare name.
        // It points at the caller's JSON without owning it, so the settings must outlive the
        // reader.
        frames_.push_back(Frame{&settings, false, 0, "", {}, {}});
    }

    bool Reading() const override { return true; }
    void Finish() { CheckUnknown(frames_.front()); }

    void Field(std::string_view name, bool& v) override {
        const json* j = Locate(name);
        if (j) {
            if (!j->is_boolean()) Wrong("a boolean", *j);
            v = j->get<bool>();
        }
        // Recorded even when the field is absent: a replay matches fields by kind, name and
        // position, so a skipped entry would shift all later ones and end in PlanMismatch.
        if (auto* f = Record(Op::Bool, name, j)) f->number = v ? 1 : 0;
    }
    void Field(std::string_view name, int& v) override {
        const json* j = Locate(name);
        if (j) v = ReadInt(*j);
        // The record holds the number as a double, which represents every 32-bit int exactly, so
        // the cast back on replay loses nothing.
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
    void Field(std::string_view name, Vector3& v) override {
        const json* j = Locate(name);
        if (j) {
            const auto f = ReadFloats(*j, 2, 3, "[x, y, z]");
            // Two numbers are enough: [4, 5] gives (4, 5, 0). The z becomes 0 even if the
            // component had another value there.
            v = {f[0], f[1], f.size() > 2 ? f[2] : 0.f};
        }
        if (auto* f = Record(Op::Vector3, name, j)) f->f[0] = v.x, f->f[1] = v.y, f->f[2] = v.z;
    }
    void Field(std::string_view name, Vector2Int& v) override {
        const json* j = Locate(name);
        if (j) {
            // The size is checked before the elements are indexed below.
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

    bool BeginList(std::string_view name, std::size_t& size) override {
        const json* j = Locate(name);
        if (j && !j->is_array()) Wrong("a list", *j);
        if (auto* f = Record(Op::List, name, j)) f->number = j ? static_cast<double>(j->size()) : 0;
        // Without a list no frame is pushed, so EndList must be called only after a true result;
        // otherwise it would pop the enclosing frame.
        if (!j) return false;
        size = j->size();
        // The path is copied into the frame because current_ changes with the lookups inside the
        // list.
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
    void EndObject() override {
        // Must come before the pop, since the check reads the frame's keys and path. By now the
        // object's fields have all been asked for, so what is left over is unknown.
        CheckUnknown(frames_.back());
        Record(Op::EndObject, {}, nullptr);
        frames_.pop_back();
    }

    void RefField(std::string_view name, RefBinding binding) override;
    void AssetField(std::string_view name, AssetBinding binding) override;

    void Invalid(std::string_view name, std::string_view what) override {
        // The path is built from the given name, not taken from current_, which may have moved on
        // to a later field by the time a component objects.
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

    // One open list or object. A list hands out its elements by index; an object uses the two name
    // sets instead.
    struct Frame {
        const json* node;
        bool list;
        std::size_t index;
        std::string path;
        // Names asked for, present or not; they make up the "known fields" part of the message.
        std::set<std::string, std::less<>> known;
        // The names asked for that the JSON does have; any other key in the object is unknown.
        std::set<std::string, std::less<>> seen;
    };

    const std::string& File() const;

    const json* Locate(std::string_view name) {
        Frame& f = frames_.back();
        if (f.list) {
            // Past the last element the result is null, as for an absent field, so the caller's
            // value stays as it was.
            if (f.index >= f.node->size()) return nullptr;
            current_ = f.path + "[" + std::to_string(f.index) + "]";
            // In a list the name is ignored and each call moves on by one: with three elements
            // under "waves", the third call sets the path "waves[2]" and the fourth returns null.
            return &(*f.node)[f.index++];
        }
        f.known.emplace(name);
        current_ = PathOf(name);
        auto it = f.node->find(std::string(name));
        if (it == f.node->end()) return nullptr;
        f.seen.emplace(name);
        return &*it;
    }
    std::string PathOf(std::string_view name) const {
        const std::string& prefix = frames_.back().path;
        return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
    }
    const std::string& CurrentPath() const { return current_; }

    void CheckUnknown(const Frame& f) {
        if (f.list) return;
        for (auto it = f.node->begin(); it != f.node->end(); ++it) {
            if (f.seen.count(it.key())) continue;
            // Set first because Fail takes its path from current_, which still names the last
            // field looked up.
            current_ = f.path.empty() ? it.key() : f.path + "." + it.key();
            std::string what = "unknown field";
            if (!f.known.empty()) what += " (known fields: " + JoinNames(f.known) + ")";
            Fail(what);
        }
    }

    int ReadInt(const json& j) const {
        // Unsigned values go first because the JSON library counts them as integers too: read as a
        // signed 64-bit number, 18446744073709551615 would turn into -1 and pass the range check
        // below.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT32_MAX)) Fail("out-of-range value " + j.dump());
            return static_cast<int>(u);
        }
        // A number written with a fraction, even 3.0, is a floating-point value to the JSON
        // library and is refused here.
        if (!j.is_number_integer()) Wrong("an integer", j);
        const auto i = j.get<std::int64_t>();
        if (i > INT32_MAX || i < INT32_MIN) Fail("out-of-range value " + j.dump());
        return static_cast<int>(i);
    }
    float ReadFloat(const json& j) const {
        if (!j.is_number()) Wrong("a number", j);
        const double d = j.get<double>();
        // The range is checked while the value is still a double: 1e39 is finite there but beyond
        // FLT_MAX, and converting it to float would be undefined.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail("out-of-range value " + j.dump());
        return static_cast<float>(d);
    }
    std::vector<float> ReadFloats(const json& j, std::size_t min, std::size_t max, std::string_view form) const {
        // The bounds are inclusive, and callers index up to min without a check of their own. A
        // bad element is reported under the path of the whole array.
        if (!j.is_array() || j.size() < min || j.size() > max) Wrong(form, j);
        std::vector<float> out;
        for (const auto& e : j) out.push_back(ReadFloat(e));
        return out;
    }
    Color ReadColor(const json& j) const {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            auto hex = [&](std::size_t at) -> float {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f;
            };
            const bool okLen = s.size() == 7 || s.size() == 9;
            // The length test guards s[0] against an empty string, and the digit test keeps stoi
            // from throwing or accepting a sign or a space.
            const bool okDigits =
                okLen && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!okDigits) Fail("wrong colour \"" + s + "\": expected \"#RRGGBB\" or \"#RRGGBBAA\"");
            // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502, 0 and, with no fourth pair,
            // alpha 1.
            return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
        }
        const auto f = ReadFloats(j, 3, 4, "a colour [r, g, b, a] or \"#RRGGBB\"");
        for (float c : f)
            if (c < 0 || c > 1) Fail("out-of-range value " + j.dump() + ": colour channels go from 0 to 1");
        return {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.f};
    }
    // The value must already be known to be a string. The first character is skipped and the
    // number read from the second on; an empty string makes substr throw, which the catch turns
    // into a ContentError like any other unreadable handle.
    std::size_t CloneIndex(const json& j, std::size_t size) const {
        const std::string s = j.get<std::string>();
        std::size_t i = 0;
        try {
            i = std::stoul(s.substr(1));
        } catch (...) {
            Fail("bad copy handle \"" + s + "\"");
        }
        // Valid indices run from 0 to size - 1, so with three entries index 2 passes and 3 fails.
        if (i >= size) Fail("bad copy handle \"" + s + "\"");
        return i;
    }
    bool IsCloneHandle(const json& j) const;

    ObjectBuilder& build_;
    Where where_;
    bool allowObjectRefs_;
    std::vector<Frame> frames_;
    std::string current_;
};

}  // namespace engine::content_detail
