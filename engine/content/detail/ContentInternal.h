#pragma once
// Internal to engine/content: the JSON reader and writer behind Content, Assets and Template.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/ContentError.h"
#include "engine/content/Template.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Component;
class DataAsset;
class GameObject;
class Sprite;
class AudioClip;
class Transform;
struct TemplateAsset;
}  // namespace engine

namespace engine::content_detail {

using json = nlohmann::json;

// A content file that does not exist (the field that named it reports it as a missing template or asset).
class MissingFile : public ContentError {
public:
    using ContentError::ContentError;
};

// Exact handles carried from the writer to the reader when an object is copied: references that leave the copied
// subtree and the assets, written as "~N".
struct CloneTable {
    std::vector<std::pair<Ref<GameObject>, Ref<Component>>> refs;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<std::shared_ptr<DataAsset>> assets;
    std::vector<Template> templates;
};

struct ReadOptions {
    std::string file;       // named in messages
    bool recordIds = true;  // scene files keep their ids for the writer; copies do not
    const CloneTable* clone = nullptr;
};

// Lists and objects nest at most this deep in one content file (a scene's children in children: about half).
inline constexpr std::size_t kMaxContentNesting = 512;
// Parses a JSON file (comments allowed). Throws ContentError naming `shownName`: not valid JSON, nested beyond
// kMaxContentNesting, or a number beyond the range of a double (at its object, component and field).
json ParseFile(const std::string& fullPath, const std::string& shownName);
json ParseText(std::string_view text, const std::string& shownName);
// Resolves a content id or a file path to a path on disk.
std::string ResolvePath(const std::string& idOrPath);

// Creates the objects of a scene file's "objects" list under `parent` (null: the active scene's roots) inside one
// creation batch. Throws ContentError after destroying everything it made.
std::vector<Ref<GameObject>> BuildObjects(const json& objects, Transform* parent, const ReadOptions& opt);
// One object tree (a template's root or a copy).
Ref<GameObject> BuildRoot(const json& root, Transform* parent, const ReadOptions& opt);
// A copy of a template (a creation batch is open): replays the template's recorded plan, or reads its JSON
// (recording the plan) when there is none yet or the replay cannot reproduce the read; errors are those of the
// JSON read.
Ref<GameObject> BuildTemplateCopy(const TemplateAsset& asset, Transform* parent);
// A data asset's settings (no scene references).
void ReadAssetSettings(DataAsset& asset, const json& settings, const std::string& file);

enum class WriteMode { SceneFile, Dump, Clone };
// The objects and their subtrees in the scene-file format. Clone mode fills `table`.
json WriteObjects(const std::vector<const GameObject*>& roots, WriteMode mode, CloneTable* table = nullptr,
                  json* texts = nullptr);

// Two-space indented JSON with short lists of numbers and strings on one line ([1, 2, 0]).
std::string PrettyJson(const json& j);

// Shortest decimal that reads back as the same float.
double ShortFloat(float f);
std::string JsonTypeName(const json& j);

}  // namespace engine::content_detail
