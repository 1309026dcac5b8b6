/*
 * Builds kingdoms, cells and obstacles straight from engine calls, so a test reaches the game code
 * without loading a level. The fixture supplies the frame driver, one neutral parent shared by
 * kingdoms and new cells, and a counter fed by the owner-switched event. A kingdom has to be added
 * before the cells that name it as owner. The template helpers lower down describe similar cells
 * and obstacles as JSON, for code that instantiates its own prefabs.
 */
#pragma once
// A small board without a window: kingdoms, cells with a fill and an outline sprite, and a count of the
// owner-switched events. Cells are placed one world unit apart with their centre at (x + 0.5, y + 0.5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Obstacle.h"

struct BoardFixture {
    engine::FrameDriver driver;
    engine::Transform* neutralParent = nullptr;
    int ownerSwitchedEvents = 0;
    int subscription = 0;

    // The default step is a power of two, so a float holds it exactly and 64 steps add up to 1 s
    // without rounding drift.
    explicit BoardFixture(float dt = 1.f / 64.f) : driver(dt) {
        neutralParent = &engine::CreateGameObject("Cells").transform();
        subscription =
            GridCellComponent::OnOwnerSwitched.AddFree([this](engine::Ref<IGridCell>) { ++ownerSwitchedEvents; });
    }
    // The event is reached through the class, not through an instance, and its handler captures
    // `this`. Left subscribed, it would write to the counter of a fixture that no longer exists.
    ~BoardFixture() { GridCellComponent::OnOwnerSwitched.RemoveById(subscription); }

    Kingdom& AddKingdom(const std::string& name, engine::Color color, bool player = false) {
        auto& go = engine::CreateGameObject(name);
        auto& k = go.AddComponent<Kingdom>();
        k.displayName = name;
        k.color = color;
        k.troopColor = color;
        k.isPlayerKingdom = player;
        k.cellBaseParent = neutralParent;
        return k;
    }

    GridCellComponent& AddCell(engine::Vector2Int pos, Kingdom* owner = nullptr) {
        auto& go =
            engine::CreateGameObject("Cell_" + std::to_string(pos.x) + "_" + std::to_string(pos.y), neutralParent);
        go.transform().SetPosition({pos.x + 0.5f, pos.y + 0.5f, 0});
        // With cells one unit apart, a one-unit square scaled to 0.9 leaves a gap of 0.1 to its
        // neighbour.
        go.transform().localScale = {0.9f, 0.9f, 1};
        auto& cell = go.AddComponent<GridCellComponent>();
        auto& fill = engine::CreateGameObject("Fill", &go.transform()).AddComponent<engine::SpriteRenderer>();
        auto& outline = engine::CreateGameObject("Outline", &go.transform()).AddComponent<engine::SpriteRenderer>();
        outline.gameObject().SetActive(false);
        cell.spriteRenderer = fill;
        cell.outlineRend = outline;
        // Both renderers are wired before Init and SetOwner run, so those calls work on a cell
        // that already has its sprites. The neutral colour passed here has alpha 0.
        cell.Init(pos, {1, 1, 1, 0});
        if (owner) cell.SetOwner(*owner);
        return cell;
    }

    // An obstacle object with `layers` sprite layers, layer 0 shown, placed on the cell as `type`.
    Obstacle& AddObstacle(GridCellComponent& cell, ::ObstacleType type, int maxHits, int layers) {
        auto& go = engine::CreateGameObject("Obstacle");
        go.tag = "Obstacle";
        go.transform().SetPosition(cell.transform().position());
        auto& obstacle = go.AddComponent<Obstacle>();
        obstacle.maxHitCount = maxHits;
        obstacle.obstacleType = type;
        for (int i = 0; i < layers; ++i) {
            auto& layer = engine::CreateGameObject("Layer" + std::to_string(i), &go.transform());
            // With `layers` = 3, Layer0 is active while Layer1 and Layer2 start hidden. With 0 the
            // list stays empty.
            layer.SetActive(i == 0);
            obstacle.obstacleSpriteLayers.emplace_back(layer);
        }
        // The cell's side of the link is written by hand here, without going through
        // PlaceObstacle. Type and instance must be set together, and only an unbreakable obstacle
        // makes the cell unusable.
        cell.obstacleType = type;
        cell.obstacleInstance = go;
        cell.unusable = type == ::ObstacleType::Unbreakable;
        return obstacle;
    }

    static engine::Transform& Fill(GridCellComponent& cell) { return cell.spriteRenderer->transform(); }
    static bool OutlineShown(GridCellComponent& cell) { return cell.outlineRend->gameObject().activeSelf(); }
};

// Each axis is compared on its own, so a failure names the axis. The tolerance absorbs float
// rounding in products such as 0.9 * 2.
inline void ExpectScale(const engine::Vector3& actual, const engine::Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

#include <nlohmann/json.hpp>

#include "engine/content/detail/TemplateAsset.h"

// A template made from JSON text in the scene-file format, without a file.
inline engine::Template MakeTemplate(const std::string& id, const std::string& text) {
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->id = id;
    asset->file = "templates/" + id + ".json";
    // Malformed text makes parse throw, so a typo in a template stops the test at this point.
    asset->root = nlohmann::json::parse(text);
    asset->rootName = asset->root.value("name", "GameObject");
    return engine::Template(asset);
}

// The board's cell: a trigger box, a fill sprite and a hidden outline sprite as children.
inline engine::Template CellTemplate() {
    // References such as "@cell/Fill" join the root's id to a child's name, so renaming either one
    // means changing the settings too.
    return MakeTemplate("cell", R"({
        "name": "Cell", "id": "cell",
        "components": [
            {"type": "BoxCollider2D", "settings": {"isTrigger": true}},
            {"type": "GridCellComponent", "settings": {"spriteRenderer": "@cell/Fill", "outlineRend": "@cell/Outline"}}
        ],
        "children": [
            {"name": "Fill", "components": [{"type": "SpriteRenderer"}]},
            {"name": "Outline", "active": false, "components": [{"type": "SpriteRenderer"}]}
        ]
    })");
}

// The JSON is joined from pieces because the type is picked at run time: breakable writes 1,
// otherwise 2. Both kinds take two hits and have two layers with only L0 active.
inline engine::Template ObstacleTemplate(bool breakable) {
    return MakeTemplate(breakable ? "crate" : "rock", std::string(R"({
        "name": "Obstacle", "id": "o", "tag": "Obstacle",
        "components": [{"type": "BoxCollider2D"},
                       {"type": "Obstacle", "settings": {"obstacleType": )") +
                                                          (breakable ? "1" : "2") + R"(,
                        "maxHitCount": 2, "obstacleSpriteLayers": ["@o/L0", "@o/L1"]}}],
        "children": [{"name": "L0"}, {"name": "L1", "active": false}]
    })");
}
