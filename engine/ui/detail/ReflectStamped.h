#pragma once
// Internal to engine/ui: reading and writing a stamped setting (Stamp.h) through the reflection.
#include <string_view>

#include "engine/core/Reflect.h"

namespace engine::ui_detail {

// The setting goes through a plain value: written as it stands, and read back through the stamped field, so a
// read that changes it stamps its owner.
template <class Field>
void ReflectStamped(Reflector& r, std::string_view name, Field& field) {
    auto v = field.value();
    r.Field(name, v);
    if (r.Reading()) field = v;
}

}  // namespace engine::ui_detail
