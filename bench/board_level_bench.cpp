// The territory war simulated headless: the default level's full 120 s, and a stress board of 48 x 48 cells with
// four kingdoms and 1,000 troops. Counters: simulated seconds per wall second and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Tools/EditableGrid.h"

using engine::Ref;

namespace {
// Measures how fast the game steps without a window. Each benchmark pauses timing, resets and
// reloads the project, seeds the random generator with a fixed number and builds its scene;
// Simulate then runs the frames and writes the counters. The default level comes from its scene
// file, while the stress board is put together in code: first the grid, then for each kingdom its
// cells, its spawner and its troops.
constexpr float kFrame = 1.f / 60.f;

// This is the high-water mark of the whole process and does not fall between benchmarks, so a
// later one reports at least the figure of an earlier one.
double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Clears the application and the content before loading, so each iteration starts from a fresh
// project. TERRITORY_SOURCE_DIR has to be defined by the build.
void LoadProject() {
    engine::Application::ResetAll();
    engine::Content::Reset();
    engine::Content::LoadProject(std::string(TERRITORY_SOURCE_DIR) + "/content");
}

// Steps `seconds` of game time at 60 frames a second and reports the speed against the wall clock.
void Simulate(benchmark::State& state, float seconds) {
    // Adding 0.5 rounds to the nearest frame: 121 s gives 7260. Plain truncation would lose a
    // frame whenever the float quotient fell just below a whole number.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) engine::Application::Step(kFrame);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["sim_s_per_wall_s"] = seconds / wall;
    state.counters["peak_MiB"] = PeakMemoryMiB();
}

void BM_DefaultLevel120s(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LoadProject();
        engine::Random::InitState(7);
        engine::Scene& scene = engine::SceneManager::CreateEmptyScene("game", 1);
        engine::Content::LoadSceneFile("scenes/game.json", scene);
        state.ResumeTiming();
        // One second beyond the level's 120 s, so the end of the level is part of the run.
        Simulate(state, 121);
    }
}

// Four kingdoms own the four quarters of a 48 x 48 board, with 250 troops each set off across their quarter.
void BM_StressBoard48x48Troops1000(benchmark::State& state) {
    constexpr int kSide = 48;
    constexpr int kTroopsPerKingdom = 250;
    for (auto _ : state) {
        state.PauseTiming();
        LoadProject();
        engine::Random::InitState(11);
        engine::SceneManager::CreateEmptyScene("stress", 1);
        auto& board = engine::CreateGameObject("Board");
        auto& grid = board.AddComponent<EditableGrid>();
        grid.gridSize = {kSide, kSide};
        grid.transparentColor = {0.86f, 0.87f, 0.9f, 1};
        grid.cellPrefab = engine::Assets::LoadTemplate("templates/cell.json");
        auto& cells = engine::CreateGameObject("Cells", &board.transform());
        grid.cellsParent = cells.transform();
        grid.GenerateGrid();
        // The size, prefab and parent are set before GenerateGrid, and the lookup is rebuilt
        // before the GetCell calls below.
        grid.RebuildLookup();
        const engine::Template troopTemplate = engine::Assets::LoadTemplate("templates/troop.json");
        const engine::Color colors[] = {{0.4f, 0.6f, 1, 1}, {1, 0.5f, 0.45f, 1}, {1, 0.85f, 0.3f, 1}, {0.5f, 0.85f, 0.45f, 1}};
        auto& level = engine::CreateGameObject("Level").AddComponent<LevelController>();
        // Far longer than the 20 s simulated, so the level's timer does not run out during the
        // measurement.
        level.levelDuration = 1000;
        for (int k = 0; k < 4; ++k) {
            auto& kingdom = engine::CreateGameObject("Kingdom" + std::to_string(k)).AddComponent<Kingdom>();
            kingdom.displayName = "Kingdom" + std::to_string(k);
            kingdom.color = colors[k];
            kingdom.troopColor = colors[k];
            kingdom.isPlayerKingdom = k == 0;
            kingdom.cellBaseParent = cells.transform();
            level.kingdoms.emplace_back(kingdom);
            // k % 2 picks the column and k / 2 the row, in halves of 24 cells: kingdom 1 starts at
            // (24, 0), 2 at (0, 24) and 3 at (24, 24). kSide has to be even for the quarters to
            // cover the board.
            const int x0 = (k % 2) * kSide / 2, y0 = (k / 2) * kSide / 2;
            for (int x = x0; x < x0 + kSide / 2; ++x)
                for (int y = y0; y < y0 + kSide / 2; ++y) grid.GetCell({x, y})->SetOwner(kingdom);
            auto& spawner = engine::CreateGameObject("Spawner" + std::to_string(k)).AddComponent<TroopSpawner>();
            auto& point = engine::CreateGameObject("SpawnPoint", &spawner.transform());
            // The middle of the quarter, 12 units in from its corner: (36, 12) for kingdom 1.
            point.transform().SetPosition({x0 + kSide / 4.f, y0 + kSide / 4.f, 0});
            spawner.grid = grid;
            spawner.owner = kingdom;
            spawner.spawnPoint = point.transform();
            spawner.spawnCount = 0;
            kingdom.troopSpawner = spawner;
            for (int i = 0; i < kTroopsPerKingdom; ++i) {
                // Offsets run from 0.5 to 23.5, which keeps each troop at least half a unit inside
                // its own quarter.
                const engine::Vector3 at{x0 + engine::Random::Range(0.5f, kSide / 2 - 0.5f),
                                         y0 + engine::Random::Range(0.5f, kSide / 2 - 0.5f), 0};
                Ref<engine::GameObject> go = engine::Instantiate(troopTemplate, at, 0, &board.transform());
                Ref<Troop> troop = go->GetComponent<Troop>();
                troop->SetGrid(grid);
                troop->SetOwner(kingdom);
                // Started only after the grid and the owner are set.
                troop->StartMovement();
            }
        }
        state.ResumeTiming();
        Simulate(state, 20);
    }
}

}  // namespace

// One iteration each, as a single run already covers thousands of frames. The default level is
// registered first, so the stress board cannot raise its peak memory figure.
BENCHMARK(BM_DefaultLevel120s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressBoard48x48Troops1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
