/*
 * Joins the known parts of a content error into one line, which the five-part constructor passes
 * to runtime_error.
 */
#include "engine/content/ContentError.h"

namespace engine {

std::string ContentError::Format(std::string_view file, std::string_view object, std::string_view component,
                                 std::string_view field, std::string_view what) {
    std::string out;
    auto part = [&out](std::string_view text) {
        if (text.empty()) return;
        if (!out.empty()) out += ", ";
        out += text;
    };
    if (!file.empty()) out += file;
    std::string rest;
    if (!object.empty()) rest = "object \"" + std::string(object) + "\"";
    // The object follows the file after a colon, and later parts follow a comma: "a.json", "Cell",
    // no component, "owner" and "missing" give a.json: object "Cell", field "owner": missing.
    // Without file and object the line starts at the field.
    if (!out.empty() && !rest.empty()) {
        out += ": " + rest;
    } else {
        part(rest);
    }
    if (!component.empty()) part("component " + std::string(component));
    if (!field.empty()) part("field \"" + std::string(field) + "\"");
    if (!out.empty()) out += ": ";
    out += what;
    return out;
}

ContentError::ContentError(std::string_view file, std::string_view object, std::string_view component,
                           std::string_view field, std::string_view what)
    : std::runtime_error(Format(file, object, component, field, what)) {}

}  // namespace engine
