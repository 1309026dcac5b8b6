#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

class GameObject;
class Component;

// The JSON content of the game (content/FORMAT.md describes the files). Every loader validates and throws
// ContentError with one line naming the file, the object, the field and what is wrong; on a throw nothing of
// the file stays in the scene.
class Content {
public:
    // Reads <root>/project.json (scenes in build order, layer names, tags), points Assets at the root and makes
    // the project's scenes the SceneManager's source. Throws ContentError.
    static void LoadProject(const std::string& contentRoot);
    // The scene files of the build, in index order (ids relative to the content root).
    static const std::vector<std::string>& sceneFiles();
    // Checks every scene of the build (and the templates and data assets they name) without keeping anything.
    static void ValidateAllScenes();

    // Creates a scene file's objects in `scene` (the active scene) inside one creation batch: Awake and OnEnable
    // run after every object's settings and references are set. `path` is a content id or a file path.
    static std::vector<Ref<GameObject>> LoadSceneFile(const std::string& path, Scene& scene);
    // Loads and discards: the checks of LoadSceneFile, no lasting effect.
    static void ValidateSceneFile(const std::string& path);

    // The scene as a loadable scene file (roots with nested children).
    static std::string WriteScene(const Scene& scene);
    static bool SaveSceneFile(const Scene& scene, const std::string& path, std::string* error);
    // Every loaded scene with runtime state (active in hierarchy, world positions, the texts on screen).
    static std::string Dump();
    static bool SaveDump(const std::string& path, std::string* error);

    // The content id of an object or component (its "id" in the file); empty when it has none.
    static std::string IdOf(const GameObject& go);
    static std::string IdOf(const Component& c);
    static void SetId(const GameObject& go, std::string id);
    static void SetId(const Component& c, std::string id);

    // Tags the project declares, besides the engine's built-in ones.
    static bool IsKnownTag(std::string_view tag);
    static void AddTag(std::string tag);

    static void Reset();  // forgets the project, ids and caches (tests)
};

}  // namespace engine
