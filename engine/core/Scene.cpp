#include "engine/core/Scene.h"
#include "engine/core/GameObject.h"

#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/Bookkeeping.h"

namespace engine {
namespace {
struct SceneState {
    std::shared_ptr<SceneSource> source;
    std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled", -1);
    int pendingIndex = -1;
    std::shared_ptr<AsyncOperation> pendingOp;
    bool pendingReady = false;
};
SceneState& S() {
    static SceneState s;
    return s;
}

// Roots are destroyed at once, each with its subtree; handles to them test as none from here on. Objects that
// their OnDisable or OnDestroy make meanwhile land in the same scene and go in the next round: none may be freed
// with the scene while the world still lists it. True once the scene holds no live object; a teardown that keeps
// making objects is given up after some rounds, and the caller then keeps the scene in memory (see Retire).
bool Unload(Scene& scene) {
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<GameObject*> roots = scene.GetRootGameObjects();
        if (roots.empty()) return true;
        for (GameObject* root : roots)
            if (root->IsAlive()) DestroyImmediate(*root);
    }
    if (scene.GetRootGameObjects().empty()) return true;
    Log::Error("scene \"" + scene.name() + "\": its objects kept making new ones while it was unloaded; " +
               "what they made stays in memory, unloaded");
    return false;
}

// An unloaded scene outlives the frame (its objects' memory waits in the grave until the frame's end, and they
// still name their scene); it is freed at the next retirement, or never when its teardown did not finish.
void Retire(std::unique_ptr<Scene> scene, bool emptied) {
    static std::vector<std::unique_ptr<Scene>> retired;
    static std::vector<std::unique_ptr<Scene>> kept;
    retired.clear();
    (emptied ? retired : kept).push_back(std::move(scene));
}
}  // namespace

std::function<void(Scene&)> SceneManager::onSceneLoaded;

void Scene::Add(std::unique_ptr<GameObject> go) {
    go->scene_ = this;
    go->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::Take(GameObject& go) {
    std::unique_ptr<GameObject> out = std::move(objects_[go.sceneIndex_]);
    if (++holes_ * 2 >= objects_.size()) Compact();
    return out;
}

void Scene::Compact() const {
    std::size_t out = 0;
    for (auto& go : objects_) {
        if (!go) continue;
        go->sceneIndex_ = out;
        objects_[out++] = std::move(go);
    }
    objects_.resize(out);
    holes_ = 0;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& go : objects())
        if (go->IsAlive() && !go->transform().parent()) roots.push_back(go.get());
    return roots;
}

GameObject* Scene::FindObject(std::string_view n) const {
    for (const auto& go : objects())
        if (go->IsAlive() && go->name == n) return go.get();
    return nullptr;
}

void SceneManager::SetSource(std::shared_ptr<SceneSource> source) { S().source = std::move(source); }
SceneSource* SceneManager::source() { return S().source.get(); }
Scene& SceneManager::GetActiveScene() { return *S().active; }
Scene& SceneManager::PersistentScene() { return *S().persistent; }
std::vector<Scene*> SceneManager::LoadedScenes() { return {S().active.get(), S().persistent.get()}; }
int SceneManager::sceneCountInBuildSettings() { return S().source ? S().source->SceneCount() : 0; }

void SceneManager::LoadScene(int buildIndex) {
    S().pendingIndex = buildIndex;
    S().pendingOp = std::make_shared<AsyncOperation>();
    S().pendingReady = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    if (!S().source || buildIndex < 0 || buildIndex >= S().source->SceneCount()) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        op->isDone = true;
        return op;
    }
    S().source->Prepare(buildIndex);
    S().pendingIndex = buildIndex;
    S().pendingOp = op;
    S().pendingReady = false;  // reports 0.9 from the next activation point on
    return op;
}

bool SceneManager::HasPendingLoad() { return S().pendingIndex >= 0; }

void SceneManager::ProcessPendingActivation() {
    if (S().pendingIndex < 0) return;
    auto op = S().pendingOp;
    if (!S().pendingReady) {
        S().pendingReady = true;
        if (op) op->progress = 0.9f;
        return;
    }
    if (op && !op->allowSceneActivation) {
        op->progress = 0.9f;
        return;
    }
    const int index = S().pendingIndex;
    S().pendingIndex = -1;
    S().pendingOp = nullptr;
    LoadSceneNow(index);
    if (op) {
        op->progress = 1;
        op->isDone = true;
    }
}

void SceneManager::LoadSceneNow(int buildIndex) {
    if (!S().source || buildIndex < 0 || buildIndex >= S().source->SceneCount()) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    const bool emptied = Unload(*S().active);
    S().active->loaded_ = false;
    auto old = std::move(S().active);
    S().active = std::make_unique<Scene>(S().source->SceneName(buildIndex), buildIndex);
    {
        CreationBatch batch;
        S().source->Build(buildIndex, *S().active);
    }
    Retire(std::move(old), emptied);
    Log::Info("scene \"" + S().active->name() + "\" (build index " + std::to_string(buildIndex) + ") loaded");
    if (onSceneLoaded) onSceneLoaded(*S().active);
}

Scene& SceneManager::CreateEmptyScene(std::string name, int buildIndex) {
    const bool emptied = !S().active || Unload(*S().active);
    Retire(std::move(S().active), emptied);
    S().active = std::make_unique<Scene>(std::move(name), buildIndex);
    return *S().active;
}

void SceneManager::MoveToScene(GameObject& go, Scene& target) {
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&go.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    for (GameObject* g : subtree) {
        Scene* from = g->scene();
        if (!from || from == &target) continue;
        target.Add(from->Take(*g));
    }
}

void SceneManager::Reset() {
    // The persistent scene first: what its objects make on the way out lands in the active one.
    const bool persistentEmptied = Unload(*S().persistent);
    const bool activeEmptied = Unload(*S().active);
    S().pendingIndex = -1;
    S().pendingOp = nullptr;
    Bookkeeping::RunDeferredDestruction();
    Retire(std::exchange(S().persistent, std::make_unique<Scene>("DontDestroyOnLoad", -1)), persistentEmptied);
    Retire(std::exchange(S().active, std::make_unique<Scene>("Untitled", -1)), activeEmptied);
    onSceneLoaded = nullptr;
}

}  // namespace engine
