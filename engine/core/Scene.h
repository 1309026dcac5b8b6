#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"  // brings GameObject with Component complete
#include "engine/core/GameObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }

    // Objects in creation order; roots are those without a parent.
    const std::vector<std::unique_ptr<GameObject>>& objects() const {
        if (holes_) Compact();
        return objects_;
    }
    std::vector<GameObject*> GetRootGameObjects() const;
    GameObject* FindObject(std::string_view name) const;  // first live root or child of that name

private:
    friend class World;
    friend class Bookkeeping;
    friend class SceneManager;
    friend GameObject& CreateGameObject(std::string, Transform*);
    // An object leaves its place empty, so taking many one by one (a scene torn down root by root) costs each
    // only its own; the list closes its gaps when they are half of it or when it is read.
    void Add(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> Take(GameObject& go);
    void Compact() const;

    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    mutable std::vector<std::unique_ptr<GameObject>> objects_;
    mutable std::size_t holes_ = 0;
};

// What the content layer provides: the scenes of the build by index.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual int SceneCount() const = 0;
    virtual std::string SceneName(int buildIndex) const = 0;
    // Checks the scene's file and readies it; throws ContentError when it is bad.
    virtual void Prepare(int buildIndex) = 0;
    // Creates the scene's objects inside `scene` (within a creation batch). Throws ContentError when bad.
    virtual void Build(int buildIndex, Scene& scene) = 0;
};

class AsyncOperation {
public:
    float progress = 0;  // 0..0.9 while loading, 1 once activated
    bool allowSceneActivation = true;
    bool isDone = false;
};

class SceneManager {
public:
    static void SetSource(std::shared_ptr<SceneSource> source);
    static SceneSource* source();
    static Scene& GetActiveScene();
    static Scene& PersistentScene();
    static std::vector<Scene*> LoadedScenes();  // active scene(s) first, the persistent scene last
    static int sceneCountInBuildSettings();

    // Replaces the loaded scenes with the scene of that index at the next frame's activation point.
    static void LoadScene(int buildIndex);
    // Readies the scene now; activation waits for allowSceneActivation.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // Immediately: used by the executable to open its first scene and by tests.
    static void LoadSceneNow(int buildIndex);
    // A fresh empty active scene (tests).
    static Scene& CreateEmptyScene(std::string name = "Test", int buildIndex = -1);

    // The first active and enabled component of the type in the loaded scenes.
    template <class T>
    static Ref<T> FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);

    // Moves an object and its subtree into another loaded scene (re-parenting does this).
    static void MoveToScene(GameObject& go, Scene& target);
    static bool HasPendingLoad();

    static void ProcessPendingActivation();  // frame step 3
    static void Reset();

    // Raised after a scene's objects have been created and awoken.
    static std::function<void(Scene&)> onSceneLoaded;
};

template <class T>
Ref<T> SceneManager::FindObjectOfType(bool includeInactive) {
    for (Scene* s : LoadedScenes()) {
        for (const auto& go : s->objects()) {
            if (!go->IsAlive() || !(includeInactive || go->activeInHierarchy())) continue;
            for (const auto& c : go->components()) {
                if (!c->IsAlive() || !(includeInactive || c->enabled())) continue;
                if (auto* t = FastCast<T>(c.get())) return Ref<T>(t);
            }
        }
    }
    return {};
}
template <class T>
std::vector<Ref<T>> SceneManager::FindObjectsOfType(bool includeInactive) {
    std::vector<Ref<T>> out;
    for (Scene* s : LoadedScenes()) {
        for (const auto& go : s->objects()) {
            if (!go->IsAlive() || !(includeInactive || go->activeInHierarchy())) continue;
            for (const auto& c : go->components()) {
                if (!c->IsAlive() || !(includeInactive || c->enabled())) continue;
                if (auto* t = FastCast<T>(c.get())) out.emplace_back(t);
            }
        }
    }
    return out;
}

template <class T>
Ref<T> FindObjectOfType(bool includeInactive = false) {
    return SceneManager::FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
