// A match simulated headless, with no rendering, at 1/60 s frames and a fixed seed, on the real content.
//  - DefaultLevel: the build's game scene, loaded as the game loads it, for its whole 120 s and the ranking.
//  - StressLevel: content/scenes/stress.json (48 x 48 cells, four kingdoms, 1,000 troops), its whole 120 s.
//  - StressTroops/N: frame cost on the 48 x 48 board against the number of troops (N opening troops per spawner,
//    100 spawners), measured once every troop is out.
//  - StressBoard/S: frame cost against the board size (S x S cells) with 400 troops.
// Counters: sim_s_per_wall_s (game seconds per wall second), frame_us (wall time of one frame), troops and cells
// on the board, the colliders, candidate pairs and trigger contacts of the last physics step, and peak_MiB: the
// process's peak resident memory (getrusage ru_maxrss), reset before each benchmark where the kernel allows (it
// then still counts what the allocator kept from the benchmarks before), else the high-water mark so far.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/content/Content.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics2d/Physics2D.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"

namespace {
constexpr float kFrame = 1.f / 60.f;
constexpr std::uint64_t kSeed = 7;
const std::string kContent = std::string(TERRITORY_SOURCE_DIR) + "/content";

void ResetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size; ignored where not allowed
}

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void StartProject() {
    engine::Application::ResetAll();
    engine::Content::Reset();
    engine::Content::LoadProject(kContent);
    std::string error;
    engine::AudioBackend::Open("null", &error);
}

int BuildIndexOf(const std::string& sceneFile) {
    const auto& files = engine::Content::sceneFiles();
    const auto it = std::find(files.begin(), files.end(), sceneFile);
    return it == files.end() ? -1 : static_cast<int>(it - files.begin());
}

// Loads a scene file that is not in the build (the stress levels), as the only scene.
void LoadSceneByFile(const std::string& path) {
    engine::Scene& scene = engine::SceneManager::CreateEmptyScene("stress", -1);
    engine::Content::LoadSceneFile(path, scene);
}

void SetOpeningTroops(int perSpawner) {
    for (const auto& spawner : engine::SceneManager::FindObjectsOfType<TroopSpawner>(true))
        spawner->spawnCount = perSpawner;
}

template <class T>
double LiveCount() {
    return static_cast<double>(engine::SceneManager::FindObjectsOfType<T>().size());
}

// Runs `frames` frames and returns their wall time in seconds. What the level prints (the ranking) is kept.
double RunFrames(int frames, std::ostringstream& printed) {
    std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) engine::Application::Step(kFrame);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout.rdbuf(old);
    return wall;
}

void Report(benchmark::State& state, int frames, double wall) {
    state.counters["sim_s_per_wall_s"] = frames * static_cast<double>(kFrame) / wall;
    state.counters["frame_us"] = wall / frames * 1e6;
    state.counters["troops"] = LiveCount<Troop>();
    state.counters["cells"] = LiveCount<GridCellComponent>();
    state.counters["peak_MiB"] = PeakMemoryMiB();
    const engine::Physics2D::StepStats physics = engine::Physics2D::LastStepStats();
    state.counters["static_colliders"] = physics.staticColliders;
    state.counters["moving_colliders"] = physics.movingColliders;
    state.counters["contacts"] = physics.contacts;
    state.counters["candidate_pairs"] = physics.candidatePairs;
}

// A whole level: 120 s and one more second, in which the timer runs out and the ranking is printed.
void WholeLevel(benchmark::State& state, bool stress) {
    constexpr int kFrames = 121 * 60;
    ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        StartProject();
        engine::Random::InitState(kSeed);
        if (stress) {
            LoadSceneByFile("scenes/stress.json");
        } else {
            const int index = BuildIndexOf("scenes/game.json");
            if (index < 0) {
                state.SkipWithError("scenes/game.json is not in the build list");
                return;
            }
            engine::SceneManager::LoadSceneNow(index);
        }
        state.ResumeTiming();
        std::ostringstream printed;
        const double wall = RunFrames(kFrames, printed);
        state.SetIterationTime(wall);
        Report(state, kFrames, wall);
        if (printed.str().find("Ranking:") == std::string::npos) state.SkipWithError("the level did not end");
    }
}

void BM_DefaultLevel(benchmark::State& state) { WholeLevel(state, false); }
void BM_StressLevel(benchmark::State& state) { WholeLevel(state, true); }

// The measured frames of SteadyFrames, apart so that a profiler can collect them alone
// (valgrind --tool=callgrind --toggle-collect='*MeasuredFrames*').
[[gnu::noinline]] double MeasuredFrames(int frames, std::ostringstream& printed) { return RunFrames(frames, printed); }

// Frame cost once every opening troop is out (0.5 s apart per spawner), over 5 s of play.
void SteadyFrames(benchmark::State& state, const std::string& scene, int perSpawner) {
    constexpr int kMeasured = 5 * 60;
    const int warmup = static_cast<int>((perSpawner * 0.5f + 1) * 60);
    ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        StartProject();
        engine::Random::InitState(kSeed);
        LoadSceneByFile(scene);
        SetOpeningTroops(perSpawner);
        std::ostringstream printed;
        RunFrames(warmup, printed);
        state.ResumeTiming();
        const double wall = MeasuredFrames(kMeasured, printed);
        state.SetIterationTime(wall);
        Report(state, kMeasured, wall);
    }
}

void BM_StressTroops(benchmark::State& state) {
    SteadyFrames(state, "scenes/stress.json", static_cast<int>(state.range(0)));
}

void BM_StressBoard(benchmark::State& state) {
    const auto side = state.range(0);
    const std::string scene =
        side == 48 ? "scenes/stress.json"
                   : std::string(TERRITORY_SOURCE_DIR) + "/bench/scenes/stress_" + std::to_string(side) + ".json";
    SteadyFrames(state, scene, 4);
}

}  // namespace

// The default level first: the peak memory of later, larger runs cannot hide in its figure.
BENCHMARK(BM_DefaultLevel)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressTroops)
    ->ArgName("per_spawner")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressBoard)
    ->ArgName("side")
    ->Arg(16)
    ->Arg(32)
    ->Arg(48)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
