// Tween step cost: 10,000 live tweens on 10,000 objects, advanced as the frame loop does once a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace {
// The initial value is a constant, so the counter is ready before any static initializer that
// allocates can run.
std::atomic<long> gAllocations{0};
}  // namespace

// Counts heap allocations, so the figure shows that a tween step allocates nothing.
void* operator new(std::size_t n) {
    // Relaxed order is enough, because only the total is read and no other data depends on it.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure and throw, so a request for 0
    // bytes asks for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete, plain and sized,
// have to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace engine;

namespace {

// kind 0: plain moves, 1: a mix of moves, scales, punches, shakes, jumps and generic floats, 2: sequences.
void MakeTweens(int count, int kind, std::vector<float>& values) {
    // Sized once, before any tween exists: the generic tweens below keep pointers into this
    // buffer, and a later resize could leave them dangling.
    values.assign(static_cast<std::size_t>(count), 0.f);
    for (int i = 0; i < count; ++i) {
        Transform& t = CreateGameObject("t").transform();
        // Durations run from 0.5 s (i % 7 == 0) to 1.1 s (i % 7 == 6), so the loops don't all turn
        // over in the same step.
        const float d = 0.5f + static_cast<float>(i % 7) * 0.1f;
        if (kind == 0) {
            Tweens::LocalMove(t, Vector3{1, 2, 0}, d).SetLoops(-1, LoopType::Yoyo);
            continue;
        }
        if (kind == 2) {
            Sequence::Create()
                .Append(Tweens::Scale(t, 1.2f, d))
                .AppendInterval(0.2f)
                .Append(Tweens::Scale(t, 0.9f, d))
                .AppendInterval(0.2f)
                .SetLoops(-1);
            continue;
        }
        float* v = &values[static_cast<std::size_t>(i)];
        switch (i % 6) {
            case 0: Tweens::LocalMove(t, Vector3{1, 2, 0}, d).SetLoops(-1, LoopType::Yoyo); break;
            case 1: Tweens::Scale(t, 0.5f, d).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo); break;
            case 2: Tweens::PunchScale(t, Vector3{0.15f, 0.15f, 0.15f}, d, 10, 1).SetLoops(-1); break;
            case 3: Tweens::ShakePosition(t, d, 0.2f, 20).SetLoops(-1); break;
            case 4: Tweens::Jump(t, Vector3{3, 1, 0}, 1, 1, d).SetLoops(-1, LoopType::Yoyo); break;
            default:
                // The lambdas hold a raw pointer to element i, so the caller's vector must outlive
                // every step of this tween.
                Tweens::To(
                    t, [v] { return *v; }, [v](float x) { *v = x; }, 1.f, d)
                    .SetLoops(-1, LoopType::Yoyo);
                break;
        }
    }
}

void BM_TweenStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FrameDriver driver;
    std::vector<float> values;
    MakeTweens(count, static_cast<int>(state.range(1)), values);
    Tweens::Update(1.f / 64, 1.f / 64);  // first run: start values taken
    // The baseline is read after setup and the first update, so allocations made there are left
    // out of allocs_per_step.
    const long before = gAllocations.load();
    long steps = 0;
    for (auto _ : state) {
        // 1/64 is a power of two and exact in a float, so the step itself carries no rounding
        // error.
        Tweens::Update(1.f / 64, 1.f / 64);
        ++steps;
    }
    state.counters["live"] = static_cast<double>(Tweens::ActiveCount());
    state.counters["allocs_per_step"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(steps);
    // Counts one update per object and step: in kind 2 a sequence counts once, although it holds
    // two scale tweens.
    state.counters["tween_updates_per_s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(steps), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_TweenStep)
    ->ArgNames({"tweens", "kind"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
