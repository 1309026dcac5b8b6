// The settings reader's fields that reach outside the settings: templates, sprites, clips, data assets,
// references and control bindings.
#include "engine/content/detail/SettingsReader.h"

#include "engine/content/Assets.h"
#include "engine/content/ControlEvent.h"
#include "engine/content/Template.h"
#include "engine/content/detail/ObjectBuilder.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/DataAsset.h"

namespace engine::content_detail {

const std::string& SettingsReader::File() const { return build_.options().file; }

// Appends one entry to the plan, or does nothing and returns null when no plan is attached. An
// absent key gives present = false, and a null value gives present and null both true. Text is
// kept for strings only. Callers also record absent fields, so the entries follow the order in
// which Reflect visits them.
TemplatePlan::Field* SettingsReader::Record(Op op, std::string_view name, const json* j) {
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

// A leading '~' counts as a handle only while a copy is being built; in any other read the text is
// treated as an ordinary name.
bool SettingsReader::IsCloneHandle(const json& j) const {
    return build_.options().clone && j.is_string() && j.get<std::string>().starts_with("~");
}

// An absent key leaves v as it is, null sets an empty template, and a string is loaded or, in a
// copy, taken from the copied values.
void SettingsReader::Field(std::string_view name, Template& v) {
    const json* j = Locate(name);
    // Absent and null fields are recorded here, and strings further down once their type has been
    // checked, so each field gets one entry.
    if (!j || j->is_null()) Record(Op::Template, name, j);
    if (!j) return;
    if (j->is_null()) {
        v = Template();
        return;
    }
    if (!j->is_string()) Wrong("a template (\"template:name\")", *j);
    // Or-ed in, so a mark set by an earlier field is never cleared.
    if (build_.recording()) build_.recording()->unplannable |= IsCloneHandle(*j);
    Record(Op::Template, name, j);
    if (IsCloneHandle(*j)) {
        // The handle stands for a slot in the list of templates kept with the copy, so nothing is
        // loaded by name.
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

// Follows the same rules as templates: absent keeps the current sprite, null clears it, and a
// handle takes the sprite held by the copy.
void SettingsReader::Field(std::string_view name, std::shared_ptr<Sprite>& v) {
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
    // A failed load is reported by a null result with the reason in error, not by MissingFile as
    // it is for templates.
    auto s = Assets::LoadSprite(j->get<std::string>(), &error);
    if (!s) Fail("missing sprite \"" + j->get<std::string>() + "\" (" + error + ")");
    v = std::move(s);
}

// Works as the sprite field does, with the copy's clips as the source for handles.
void SettingsReader::Field(std::string_view name, std::shared_ptr<AudioClip>& v) {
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

// The binding hides the field's concrete asset type, so this one function serves every kind of
// data asset. Its assign returns false when the asset is of another type.
void SettingsReader::AssetField(std::string_view name, AssetBinding binding) {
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
            // Only a missing file is blamed on this field; other load errors pass through with
            // their own message.
            Fail("missing data asset \"" + j->get<std::string>() + "\"");
        }
    }
    if (binding.assign(asset)) return;
    // typeid is applied to a reference so that, for a polymorphic class, the message names the
    // asset's actual type and not just DataAsset.
    const DataAsset& given = *asset;
    Fail("wrong type: \"" + j->get<std::string>() + "\" is a " + ShortTypeName(typeid(given)) + ", the field needs a " +
         ShortTypeName(*binding.type));
}

// Null and copy handles are settled at once, because their targets are already known. An "@id"
// text is checked for its form here and queued, since the object it names may not have been
// created yet.
void SettingsReader::RefField(std::string_view name, RefBinding binding) {
    const json* j = Locate(name);
    if (j && !j->is_null() && !j->is_string()) Wrong("a reference (\"@id\")", *j);
    Record(Op::Ref, name, j);
    if (build_.recording() && j && IsCloneHandle(*j)) build_.recording()->unplannable = true;
    // The index of the entry just added, taken now because later fields will append more. If this
    // is the fifth field recorded, the value is 4. It is 0 and unused when nothing is recorded.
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
        // A copied reference whose target is empty clears the field and is not an error.
        if (!go) {
            binding.clear();
            return;
        }
        if (!binding.assign(*go.Get(), comp.Get())) Fail("wrong type: the copied reference is not a " + fieldType);
        return;
    }
    // Checked after null and handles, so a data asset may still hold an empty reference.
    if (!allowObjectRefs_) Fail("a data asset cannot name scene objects (\"" + text + "\")");
    if (!text.starts_with("@")) Fail("wrong reference \"" + text + "\": expected \"@id\"");
    // A reference to the builder itself, so the queued lookup can still use it when this reader is
    // gone.
    ObjectBuilder& build = build_;
    // Text, field path and place are captured by value: the reader lives only as long as
    // ReadSettings, and its current path moves on with the next field.
    build.refs_.push_back([&build, binding = std::move(binding), text, field, where, fieldType, recorded] {
        auto fail = [&](const std::string& why) {
            throw ContentError(build.opt_.file, where.object, where.component, field, why);
        };
        // The callback throws, so the lines below can rely on having an object. comp is null when
        // the text names no component.
        auto [go, comp] = build.Resolve(text, fail);
        if (binding.assign(*go, comp)) {
            // Only now is the target known, so the entry made earlier is completed with its
            // position in the copy.
            if (build.recording_) build.RecordTarget(recorded, *go, comp);
            return;
        }
        // The two messages differ because the text either named a component of the wrong type, or
        // named just an object on which no fitting component was found.
        if (comp)
            fail("wrong type: \"" + text + "\" is a " + Registry::Instance().NameOf(*comp) + ", the field needs a " +
                 fieldType);
        fail("wrong type: \"" + text + "\" has no " + fieldType + " component");
    });
}

// Checks the shape of each call now and queues the search for its target and method. An absent key
// keeps the present calls, while null or an empty list removes them.
void SettingsReader::Field(std::string_view name, ControlEvent& v) {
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
    // Sized once before anything is queued, because each lookup later writes to its own slot by
    // index.
    v.calls.resize(j->size());
    const std::string base = CurrentPath();
    for (std::size_t i = 0; i < j->size(); ++i) {
        const json& call = (*j)[i];
        const std::string at = base + "[" + std::to_string(i) + "]";
        // Fail and Wrong report current_, so it is moved before each check. With a base of
        // "onClick", a bad target in the second call is reported as "onClick[1].target".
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
        // "arg": null is treated the same as no argument at all.
        if (auto a = call.find("arg"); a != call.end() && !a->is_null()) {
            argJson = &*a;
            if (a->is_boolean()) {
                arg.kind = ControlArg::Kind::Bool;
                arg.b = a->get<bool>();
            } else if (a->is_number_integer() || a->is_number_unsigned()) {
                arg.kind = ControlArg::Kind::Int;
                // An integer also fills f and b, so 3 gives i = 3, f = 3.0 and b = true. The float
                // value is needed because a method that takes a number accepts an integer too.
                arg.i = static_cast<int>(a->get<std::int64_t>());
                arg.f = static_cast<float>(arg.i);
                arg.b = arg.i != 0;
            } else if (a->is_number()) {
                arg.kind = ControlArg::Kind::Float;
                // Any number written with a fraction or exponent lands here. Even 3.0 is a float,
                // and a method that wants an integer will refuse it.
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
        ObjectBuilder& build = build_;
        // The lookup keeps this address, so the event must stay where it is until refs_ has run.
        ControlEvent* event = &v;
        const bool hasArg = argJson != nullptr;
        if (!allowObjectRefs_) Fail("a data asset cannot name scene objects (\"" + text + "\")");
        // Runs after all settings have been read. It resolves the target, picks the function to
        // call and checks the argument against what the method takes.
        build.refs_.push_back([&build, event, i, text, methodName, arg, hasArg, at, where] {
            auto fail = [&](const std::string& field, const std::string& why) {
                throw ContentError(build.opt_.file, where.object, where.component, field, why);
            };
            auto [go, comp] = build.Resolve(text, [&](const std::string& why) { fail(at + ".target", why); });
            ControlEvent::Call& call = event->calls[i];
            call.method = methodName;
            call.arg = arg;
            std::optional<ControlArg::Kind> wants;
            // Applies when the text names the object itself or its transform. If it names another
            // component, that component's registered methods are searched instead, even for the
            // same method name.
            if (IsObjectMethod(methodName) && (!comp || comp == &go->transform())) {
                call.objectMethod = true;
                // A call needs a component as its target, so the transform is used to reach the
                // object. The function takes the boolean from arg, which is why wants is set to
                // Bool.
                call.target = Ref<Component>(&go->transform());
                call.fn = [](Component& c, const ControlArg& a) { c.gameObject().SetActive(a.b); };
                wants = ControlArg::Kind::Bool;
            } else {
                const Registry& reg = Registry::Instance();
                // Sets call.fn and, if the registry knows it, the expected argument kind. On a
                // miss it changes neither, so it can be tried on one entry after another.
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
                    const Registry::ComponentEntry* namedEntry = reg.FindComponent(named);
                    // The type written after '#' is tried first, provided the component is an
                    // instance of it, and then the component's own registered type. A method
                    // registered only under the written type is therefore still found.
                    found = (namedEntry && namedEntry->isInstance(*comp) && lookup(namedEntry)) ||
                            lookup(reg.FindComponentFor(*comp));
                    call.target = Ref<Component>(comp);
                } else {
                    // With no component named, the first live one whose type has the method wins.
                    // If two components both offer "Open", the one earlier on the object is
                    // called. The transform is left out.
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
                    fail(at + ".method",
                         "unknown method \"" + methodName + "\" on \"" + text + "\" (not registered with .Method)");
            }
            // Empty when the registry gives no argument kind for the method; the argument is then
            // passed on unchecked.
            if (wants) {
                // Indexed by the value of ControlArg::Kind, so the texts must stay in the order of
                // that enum.
                static const char* kinds[] = {"no argument", "an integer", "a number", "a string", "a boolean"};
                const auto kind = static_cast<int>(*wants);
                // None demands that no argument was given, Float takes integers as well, and every
                // other kind must match exactly. The integer 1 is therefore refused by a method
                // that wants a boolean.
                const bool ok = *wants == ControlArg::Kind::None ? !hasArg
                                : *wants == ControlArg::Kind::Float
                                    ? (arg.kind == ControlArg::Kind::Float || arg.kind == ControlArg::Kind::Int)
                                    : arg.kind == *wants;
                if (!ok) fail(at + ".arg", "wrong type: \"" + methodName + "\" takes " + kinds[kind]);
                // An integer given to a method that takes a number is relabelled here: 3 arrives
                // as a Float whose f was already set to 3.0 during reading.
                call.arg.kind = *wants;
            }
        });
    }
}

}  // namespace engine::content_detail
