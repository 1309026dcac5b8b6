#pragma once
// Internal to engine/content: the record of a template's first copy, which later copies replay.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace engine::content_detail {

// What building a template did, in order: the objects and components it made and the value every settings field
// read, so that a copy can be made again without walking (and checking) the JSON. Recorded from a read that
// succeeded; a replay that finds the components asking for other fields than recorded gives up (see
// BuildTemplateCopy).
struct TemplatePlan {
    enum class Op : std::uint8_t {
        Bool,
        Int,
        Float,
        Double,
        String,
        Vector2,
        Vector3,
        Vector2Int,
        Color,
        Template,
        Sprite,
        Clip,
        List,
        EndList,
        Object,
        EndObject,
        Ref,
        Asset
    };
    struct Field {
        Op op = Op::Bool;
        bool present = false;             // absent fields leave the member as the component has it
        bool null = false;                // present as null
        std::string name;                 // as Reflect named it
        std::string text;                 // a string value, or the id of a template, sprite, clip or data asset
        double number = 0;                // bool, int, double, a list's size
        float f[4] = {};                  // float, vectors, colour
        int i[2] = {};                    // Vector2Int
        int object = -1, component = -1;  // a reference: the object's index, the component's (-1: none named)
    };
    struct Component {
        const Registry::ComponentEntry* entry = nullptr;
        bool disabled = false;
    };
    struct Object {
        std::string name;
        int parent = -1;  // index; -1: the root
        bool hasTag = false, hasLayer = false, layerByName = false, inactive = false;
        std::string tag, layerName;
        int layer = 0;
        bool hasPosition = false, hasRotation = false, hasScale = false;
        Vector3 position, scale;
        float rotation = 0;
        std::vector<Component> components;
    };
    std::vector<Object> objects;           // in creation order: depth first, each object's components first
    std::vector<Field> fields;             // every component's settings, in component order
    std::vector<std::size_t> settingsEnd;  // per component in order: the end of its fields
    bool unplannable = false;              // a read the record cannot hold (control events, copy handles)
};

}  // namespace engine::content_detail
