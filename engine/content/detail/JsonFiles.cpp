// Content files as JSON: reading and checking a file, finding it on disk, naming a value's type in messages.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/content/Assets.h"
#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"

namespace engine::content_detail {

// Reads content files into JSON trees and gives errors that say where the problem is. ParseFile
// loads the bytes and passes them to ParseText, which lets the library's parser drive a
// ContentSax. That handler builds the tree one event at a time and keeps a stack of the open
// containers, used both to place values and to describe the position of a bad number. Problems
// leave as exceptions thrown from inside the handler, so a tree that is returned is complete.
// ResolvePath and JsonTypeName stand apart as helpers for finding files and wording messages.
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
    // Keeps references to both arguments, so they must outlive the handler.
    ContentSax(json& root, const std::string& shownName) : root_(root), file_(shownName) {}

    // The parser goes on as long as a handler returns true. The value events here always do, since
    // problems are thrown instead.
    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool key(json::string_t& k) {
        // Remembered until the value arrives, when Put or Open stores it under this key.
        open_.back().key = k;
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // Throws in both branches, which is why ParseText does not look at the result of the parse.
    bool parse_error(std::size_t, const std::string& token, const json::exception& e) {
        if (e.id == 406) {  // a number beyond the range of a double
            const Place place = Locate();
            throw ContentError(file_, place.object, place.component, place.field, "out-of-range number " + token);
        }
        std::string what = e.what();
        // The library puts its own tag in square brackets before the words "parse error". Cutting
        // there leaves just the readable part with the position.
        const auto pos = what.find("parse error");
        if (pos != std::string::npos) what = what.substr(pos);
        throw ContentError(file_ + ": not valid JSON: " + what);
    }

private:
    struct Level {
        // Points into the tree under root_. It stays valid because only the innermost container
        // grows, so no list moves while one of its elements is still open.
        json* node;
        std::string key;  // in an object: the key being read
    };
    struct Place {
        std::string object, component, field;
    };

    bool Put(json&& v) {
        // With no container open, the value is the whole document.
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
        // Tested before the container is added: the 512th level still opens and the 513th throws.
        if (open_.size() >= kMaxContentNesting)
            throw ContentError(file_ + ": nested too deeply (more than " + std::to_string(kMaxContentNesting) +
                               " lists and objects inside each other)");
        json* node = &root_;
        if (!open_.empty()) {
            Level& top = open_.back();
            // The container is moved into its parent first, and the pointer is taken to the stored
            // element, so later values go straight into the tree.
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
        Place place;
        std::string path;  // from the innermost object, component or settings
        bool inSettings = false, settingsNext = false;
        // A template file has an object at its root, while a scene has a list under "objects".
        // Only the file's path tells them apart here.
        const bool rootIsObject = file_.starts_with("templates/") || file_.find("/templates/") != std::string::npos;
        // Adds one step to the path: "[2]" for a list element, or a key with a dot before it
        // unless it comes first. The step into settings clears the path, so fields are named from
        // there, as in "waves[0].delay".
        auto step = [&](const Level& up, std::size_t index) {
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
            // An open container is already stored in its parent, so in a list it is the last
            // element, at size - 1.
            if (i > 0) step(open_[i - 1], open_[i - 1].node->size() - 1);
            // Inside settings, keys such as "children" or "components" are ordinary fields and
            // must not be taken for scene structure.
            if (inSettings || !node.is_object()) continue;
            // For an element of a list, this is the key the list is stored under, which lies two
            // levels up. An element of "components" is therefore a component.
            const std::string listKey = i > 1 && open_[i - 1].node->is_array() ? open_[i - 2].key : "";
            const bool isObject = (i == 0 && rootIsObject) || listKey == "objects" || listKey == "children";
            const bool isComponent = listKey == "components";
            if (isObject) {
                const auto name = node.find("name");
                // Only what has been read so far is known. If "name" comes after the bad number in
                // the file, the object shows as "?".
                place.object += (place.object.empty() ? "" : "/") +
                                (name != node.end() && name->is_string() ? name->get<std::string>() : "?");
                place.component.clear();
                path.clear();
            } else if (isComponent) {
                const auto type = node.find("type");
                place.component = type != node.end() && type->is_string() ? type->get<std::string>() : "?";
                path.clear();
            }
            // Settings belong to a component or, in a file that is not a template, may sit
            // directly at the root.
            if ((isComponent || (i == 0 && !rootIsObject)) && open_[i].key == "settings") settingsNext = true;
        }
        const Level& last = open_.back();
        // The number itself has not been stored, so in a list its index is the current size. A bad
        // "rate" in the settings of a Gun on "Tank" gives the object "Tank", the component "Gun"
        // and the field "rate".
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
    // Strict mode makes any text after the document an error. Empty input is an error too.
    json::sax_parse(text, &sax, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/true);
    return root;
}

json ParseFile(const std::string& fullPath, const std::string& shownName) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        // The second path is named only when it differs from the one already shown.
        if (shownName == fullPath) throw MissingFile(shownName + ": missing file");
        throw MissingFile(shownName + ": missing file (looked for " + fullPath + ")");
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The view points into the stream's buffer, which lives until the parse is done. The tree
    // holds its own copies of the strings.
    return ParseText(ss.view(), shownName);
}

std::string ResolvePath(const std::string& idOrPath) {
    namespace fs = std::filesystem;
    const fs::path p(idOrPath);
    if (p.is_absolute()) return idOrPath;
    std::error_code ec;
    // The content root wins over a path relative to the working directory. If neither exists, the
    // path in the content root is returned, so the message about the missing file names the
    // expected place.
    const std::string inRoot = Assets::FullPath(idOrPath);
    if (fs::exists(inRoot, ec)) return inRoot;
    if (fs::exists(p, ec)) return idOrPath;
    return inRoot;
}

}  // namespace engine::content_detail
