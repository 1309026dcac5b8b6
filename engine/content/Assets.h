#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/Template.h"

namespace engine {

class Sprite;
class AudioClip;
class DataAsset;

// The content folder and its cached assets. Ids are paths relative to the content root:
//   sprites "sprites/cell.png", clips "sounds/click.wav", templates "templates/troop.json" (or "template:troop"),
//   data assets "data/house" (or "data/house.json").
// Each is loaded once and shared. Sprites and clips are decoded by the render and audio modules, which install
// their loaders here at start-up (static registration in their own sources):
//   Assets::SetSpriteLoader([](const std::string& path, std::string* err) { return Sprite::Load(path, err); });
//   Assets::SetClipLoader([](const std::string& path, std::string* err) { return AudioClip::Load(path, err); });
class Assets {
public:
    using SpriteLoader = std::function<std::shared_ptr<Sprite>(const std::string& fullPath, std::string* error)>;
    using ClipLoader = std::function<std::shared_ptr<AudioClip>(const std::string& fullPath, std::string* error)>;

    static void SetContentRoot(std::string dir);  // drops the caches
    static const std::string& contentRoot();
    static std::string FullPath(std::string_view id);  // contentRoot + "/" + id

    static void SetSpriteLoader(SpriteLoader loader);
    static void SetClipLoader(ClipLoader loader);
    static bool HasSpriteLoader();
    static bool HasClipLoader();

    // Null with a one-line reason in `error` when the file is missing or bad (or no loader is installed).
    static std::shared_ptr<Sprite> LoadSprite(std::string_view id, std::string* error = nullptr);
    static std::shared_ptr<AudioClip> LoadClip(std::string_view id, std::string* error = nullptr);
    // Parsed and checked once; throw ContentError when the file is bad.
    static Template LoadTemplate(std::string_view id);
    static std::shared_ptr<DataAsset> LoadData(std::string_view id);
    template <class T>
    static std::shared_ptr<T> LoadData(std::string_view id) {
        return std::dynamic_pointer_cast<T>(LoadData(id));
    }

    // The content id an asset was loaded under; empty for assets made in code (Sprite::CreateSolid).
    static std::string IdOf(const Sprite* sprite);
    static std::string IdOf(const AudioClip* clip);
    static std::string IdOf(const DataAsset* asset);
    // Registers an asset made in code under an id, so content and the writer can name it.
    static void Provide(std::string id, std::shared_ptr<Sprite> sprite);
    static void Provide(std::string id, std::shared_ptr<AudioClip> clip);

    static void ClearCache();
};

}  // namespace engine
