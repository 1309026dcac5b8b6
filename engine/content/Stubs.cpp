// Temporary: compiling bodies while the content module is written.
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/LevelTool.h"
#include "engine/content/TemplateAsset.h"

namespace engine {
namespace {
std::string& root() {
    // A function-local static is built on first use, so the path exists even for callers that run
    // during static initialization.
    static std::string r = "content";
    return r;
}
}  // namespace
void Assets::SetContentRoot(std::string dir) { root() = std::move(dir); }
// Returns a reference to the live string, so a later SetContentRoot shows through references
// already held.
const std::string& Assets::contentRoot() { return root(); }
// With the default root, "templates/troop.json" becomes "content/templates/troop.json". The slash
// is added unconditionally, so the root should be given without one at its end.
std::string Assets::FullPath(std::string_view id) { return root() + "/" + std::string(id); }
void Assets::SetSpriteLoader(SpriteLoader) {}
void Assets::SetClipLoader(ClipLoader) {}
bool Assets::HasSpriteLoader() { return false; }
bool Assets::HasClipLoader() { return false; }
std::shared_ptr<Sprite> Assets::LoadSprite(std::string_view, std::string*) { return nullptr; }
std::shared_ptr<AudioClip> Assets::LoadClip(std::string_view, std::string*) { return nullptr; }
// Failure here is an exception that carries the id, whereas the sprite and clip loaders report it
// by returning null.
Template Assets::LoadTemplate(std::string_view id) { throw ContentError("missing template " + std::string(id)); }
std::shared_ptr<DataAsset> Assets::LoadData(std::string_view id) { throw ContentError("missing data " + std::string(id)); }
std::string Assets::IdOf(const Sprite*) { return {}; }
std::string Assets::IdOf(const AudioClip*) { return {}; }
std::string Assets::IdOf(const DataAsset*) { return {}; }
void Assets::Provide(std::string, std::shared_ptr<Sprite>) {}
void Assets::Provide(std::string, std::shared_ptr<AudioClip>) {}
void Assets::ClearCache() {}

const std::string& Template::name() const {
    // The function returns a reference, so the empty case needs a string that outlives the call; a
    // local one would dangle.
    static const std::string none;
    return asset_ ? asset_->rootName : none;
}
const std::string& Template::id() const {
    static const std::string none;
    return asset_ ? asset_->id : none;
}
Ref<GameObject> Instantiate(const Template&, Transform*) { throw MissingReference("template instantiation"); }
Ref<GameObject> Instantiate(const Template&, const Vector3&, float, Transform*) {
    throw MissingReference("template instantiation");
}
Ref<GameObject> Instantiate(const GameObject&, Transform*) { throw MissingReference("object instantiation"); }
}  // namespace engine
