// One physics step of the territory war: kinematic troops (circle triggers) bouncing over a board of box cell
// triggers. The cost should follow the troops; the board's size only adds the check of the cells' transforms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "engine/physics2d/Rigidbody2D.h"

using namespace engine;

namespace {

// What a troop does with contacts: remembers the cell it stands on.
class CellWatcher : public Component {
public:
    const GameObject* current = nullptr;
    int touches = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++touches; }
    void OnTriggerStay2D(Collider2D& other) override { current = &other.gameObject(); }
};

// A cell's own reaction, so that both sides of a contact have a listener.
class CellProbe : public Component {
public:
    int touches = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++touches; }
};

struct Troop {
    Rigidbody2D* body;
    Transform* transform;
    Vector2 velocity;
};

struct Board {
    FrameDriver driver{0.02f};
    std::vector<Troop> troops;
    float side;

    Board(int troopCount, int cells) : side(float(cells)) {
        Random::InitState(42);
        GameObject& grid = CreateGameObject("grid");
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                GameObject& cell = CreateGameObject("cell", &grid.transform());
                cell.transform().localPosition = {x + 0.5f, y + 0.5f};
                cell.AddComponent<BoxCollider2D>().isTrigger = true;
                cell.AddComponent<CellProbe>();
            }
        for (int i = 0; i < troopCount; ++i) {
            GameObject& t = CreateGameObject("troop", &grid.transform());
            t.transform().localPosition = {Random::Range(0.5f, side - 0.5f), Random::Range(0.5f, side - 0.5f)};
            auto& rb = t.AddComponent<Rigidbody2D>();
            rb.bodyType = RigidbodyType2D::Kinematic;
            auto& circle = t.AddComponent<CircleCollider2D>();
            circle.radius = 0.3f;
            circle.isTrigger = true;
            t.AddComponent<CellWatcher>();
            const float sx = Random::value() < 0.5f ? -1.f : 1.f, sy = Random::value() < 0.5f ? -1.f : 1.f;
            troops.push_back({&rb, &t.transform(), Vector2{sx, sy} * 3.f});
        }
        driver.Step();
    }

    // What each troop's fixed step does: a diagonal step, bouncing off the board's edges.
    void MoveTroops(float dt) {
        for (Troop& t : troops) {
            Vector2 p = Vector2(t.transform->localPosition) + t.velocity * dt;
            if (p.x < 0.5f || p.x > side - 0.5f) t.velocity.x = -t.velocity.x;
            if (p.y < 0.5f || p.y > side - 0.5f) t.velocity.y = -t.velocity.y;
            p = {std::clamp(p.x, 0.5f, side - 0.5f), std::clamp(p.y, 0.5f, side - 0.5f)};
            t.body->MovePosition(p);
        }
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    const int troops = int(state.range(0)), cells = int(state.range(1));
    Board board(troops, cells);
    PhysicsWorld& world = PhysicsWorld::Instance();
    double contacts = 0, candidates = 0;
    for (auto _ : state) {
        board.MoveTroops(0.02f);
        world.PhysicsStep(0.02f);
        const auto s = Physics2D::LastStepStats();
        contacts += s.contacts;
        candidates += s.candidatePairs;
    }
    const double n = double(state.iterations());
    state.counters["troops"] = troops;
    state.counters["cells"] = double(cells) * cells;
    state.counters["contacts"] = contacts / n;
    state.counters["candidates"] = candidates / n;
    state.counters["ns_per_troop"] =
        benchmark::Counter(double(troops), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"troops", "side"})
    ->Args({250, 64})
    ->Args({1000, 64})
    ->Args({4000, 64})
    ->Args({1000, 32})
    ->Args({1000, 128})
    ->Unit(benchmark::kMicrosecond);

// The same board with no troops: what the cells alone cost per step (the check of their transforms).
void BM_PhysicsStepCellsOnly(benchmark::State& state) {
    Board board(0, int(state.range(0)));
    PhysicsWorld& world = PhysicsWorld::Instance();
    for (auto _ : state) world.PhysicsStep(0.02f);
    state.counters["cells"] = double(state.range(0)) * state.range(0);
}
BENCHMARK(BM_PhysicsStepCellsOnly)->ArgName("side")->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// A tower's query: all cells within a radius of 2.5 around random points.
void BM_OverlapCircleAll(benchmark::State& state) {
    Board board(1000, 64);
    std::size_t found = 0;
    for (auto _ : state) {
        const Vector2 p{Random::Range(0.f, 64.f), Random::Range(0.f, 64.f)};
        found += Physics2D::OverlapCircleAll(p, 2.5f).size();
    }
    state.counters["hits"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_OverlapCircleAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
