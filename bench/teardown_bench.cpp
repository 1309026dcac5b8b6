// Tearing objects down: one parent with N children destroyed at once, and a scene of N root objects unloaded.
// Both should grow linearly with N (the complexity line shows it).
#include <benchmark/benchmark.h>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

void ParentOfManyChildren(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GameObject& parent = CreateGameObject("parent");
        for (int i = 0; i < n; ++i) CreateGameObject("child", &parent.transform());
        state.ResumeTiming();
        DestroyImmediate(parent);
        state.PauseTiming();
        Application::ResetAll();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(ParentOfManyChildren)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void SceneOfManyRoots(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) CreateGameObject("root");
        state.ResumeTiming();
        Application::ResetAll();  // unloads the active scene
    }
    state.SetComplexityN(n);
}
BENCHMARK(SceneOfManyRoots)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
