#pragma once
// Buildings on a small board without a window: a content folder of their own (projectile, hit effect, number
// effect and building templates written as files, so that templates can name each other), the pool, a game
// manager holding a balance, cells with trigger boxes one world unit apart (centres at x + 0.5, y + 0.5) and
// troops put where a test wants them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/Projectile/Projectile.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "tests/game/GridBoardFixture.h"
#include "tests/game/SaveLoadTestSupport.h"

// A content root of its own for one test; the previous root comes back afterwards.
class BuildingContent {
public:
    BuildingContent() : previousRoot_(engine::Assets::contentRoot()) {
        Write("templates/shot.json", R"({"name": "Shot", "id": "s", "components": [
            {"type": "SpriteRenderer", "settings": {"sortingOrder": 30}},
            {"type": "TrailRenderer", "settings": {"time": 0.5}},
            {"type": "Projectile", "settings": {"trailRenderer": "@s"}}]})");
        Write("templates/hit.json", R"({"name": "Hit", "components": [
            {"type": "ParticleSystem", "settings": {"duration": 20, "playOnAwake": false}},
            {"type": "DisposableParticles"}]})");
        Write("templates/plain_sparks.json", R"({"name": "Sparks", "components": [{"type": "ParticleSystem"}]})");
        Write("templates/not_a_shot.json", R"({"name": "Rock", "components": [{"type": "SpriteRenderer"}]})");
        Write("templates/coins.json", R"({"name": "Coins", "components": [
            {"type": "FloatingNumber", "settings": {"color": "#FFD34D"}}]})");
        engine::Assets::SetContentRoot(dir_.dir().string());
    }
    ~BuildingContent() { engine::Assets::SetContentRoot(previousRoot_); }
    void Write(const std::string& id, const std::string& text) {
        std::filesystem::create_directories((dir_.dir() / id).parent_path());
        std::ofstream(dir_.dir() / id) << text;
    }

private:
    TempDataDir dir_;  // a content root here, and the data dir of the game manager's saves
    std::string previousRoot_;
};

constexpr int kBoardCellLayer = 8;  // buildings probe it (mask 256) for the cell under them

// A tower template text: the tower ("Tower", settings given as JSON members after the defaults below), its
// fire point 0.5 above the centre, its hidden range marker and a muzzle flash that only "fireEffect" names.
inline std::string TowerText(const std::string& type, const std::string& extraSettings = "") {
    return R"({"name": "Tower", "id": "t", "components": [
        {"type": "BoxCollider2D", "settings": {"isTrigger": true, "size": [0.8, 0.8]}},
        {"type": ")" +
           type + R"(", "settings": {"isDebug": false, "buildingLayerMask": 256,
            "projectilePrefab": "template:shot", "hitEffect": "template:hit", "firePoint": "@t/FirePoint",
            "hitRange": "@t/Range")" +
           (extraSettings.empty() ? "" : ", " + extraSettings) + R"(}}],
        "children": [{"name": "FirePoint", "transform": {"position": [0, 0.5]}},
                     {"name": "Range", "active": false, "components": [{"type": "SpriteRenderer"}]},
                     {"name": "Muzzle", "transform": {"position": [0, 0.5]}, "components": [
                         {"type": "ParticleSystem", "settings": {"playOnAwake": false, "duration": 0.2}}]}]})";
}

struct BuildingBoard {
    BoardFixture board;  // the frame driver (1/64 s), neutral cells' parent
    BuildingContent content;
    engine::Ref<ObjectPool> pool;
    engine::Ref<GameManager> gm;
    Kingdom* blue = nullptr;  // the player's
    Kingdom* red = nullptr;

    explicit BuildingBoard(int coins = 0) {
        blue = &board.AddKingdom("Blue", {0.4f, 0.6f, 1, 1}, true);
        red = &board.AddKingdom("Red", {1, 0.4f, 0.4f, 1});
        engine::CreationBatch batch;
        pool = engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
        auto& g = engine::CreateGameObject("GameManager").AddComponent<GameManager>();
        g.isDebug = true;
        g.InitialCoinAmountForDebug = coins;
        gm = g;
    }

    GridCellComponent& Cell(engine::Vector2Int pos, Kingdom* owner = nullptr) {
        GridCellComponent& cell = board.AddCell(pos, owner);
        cell.gameObject().layer = kBoardCellLayer;
        cell.gameObject().AddComponent<engine::BoxCollider2D>().isTrigger = true;
        return cell;
    }
    // A copy of a template written under templates/<id>.json, at the cell's centre.
    engine::Ref<engine::GameObject> Place(const std::string& id, const GridCellComponent& cell) {
        return engine::Instantiate(engine::Assets::LoadTemplate(id), cell.transform().position(), 0);
    }
    // A troop of `kingdom` standing still at `at`, with its new-troop flag as given.
    Troop& AddTroop(Kingdom& kingdom, engine::Vector3 at, bool isInit) {
        static const engine::Template troop = MakeTemplate("troop", R"({"name": "Troop", "id": "t",
            "components": [{"type": "SpriteRenderer"}, {"type": "Rigidbody2D", "settings": {"bodyType": 1}},
                           {"type": "CircleCollider2D", "settings": {"isTrigger": true, "radius": 0.2}},
                           {"type": "Troop", "settings": {"body": "@t", "rb": "@t"}}]})");
        Troop& t = *engine::Instantiate(troop, at, 0)->GetComponent<Troop>();
        t.SetOwner(kingdom);
        t.SetIsInit(isInit);
        return t;
    }

    void Step(int frames = 1) { board.driver.Step(frames); }
    void StepSeconds(float s) { board.driver.StepSeconds(s); }
    int Coins() const { return gm->GetCurrentCoinAmount(); }

    // Objects of the scene, active ones only.
    template <class T>
    static std::vector<engine::Ref<T>> Active() {
        return engine::SceneManager::FindObjectsOfType<T>(false);
    }
    // The cells under the hit effects showing now, by name.
    std::vector<std::string> HitCells() const {
        std::vector<std::string> out;
        for (const auto& effect : Active<engine::ParticleSystem>())
            for (const auto& cell : engine::SceneManager::FindObjectsOfType<GridCellComponent>(false))
                if (engine::Vector3::Distance(effect->transform().position(), cell->transform().position()) < 1e-4f)
                    out.push_back(cell->name());
        std::sort(out.begin(), out.end());
        return out;
    }
};
