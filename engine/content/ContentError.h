#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Bad content: a file that cannot be loaded as it stands. The message is one line naming the file, the object,
// the field and what is wrong, e.g.
//   content/scenes/game.json: object "Board/Cell_3_4", component GridCellComponent, field "owner": missing
//   reference "@kingdom9" (no object has that id)
// Components and data assets may throw it from their own checks (DataAsset::Validate); the loader adds the
// file and object it was reading when the message does not name them yet.
class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& message) : std::runtime_error(message) {}
    // Builds the one-line message; empty parts are left out.
    ContentError(std::string_view file, std::string_view object, std::string_view component, std::string_view field,
                 std::string_view what);
    static std::string Format(std::string_view file, std::string_view object, std::string_view component,
                              std::string_view field, std::string_view what);
};

}  // namespace engine
