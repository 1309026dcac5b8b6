// The territory war's trigger workload in three implementations, side by side in one run:
//  - ours: the engine's physics step (kinematic circle-trigger troops, a board of box cell triggers), the troops
//    told where to go by MovePosition and hearing OnTriggerEnter2D / OnTriggerStay2D;
//  - Box2D 2.4 (Debian's libbox2d-dev; this benchmark alone links it): the same shapes as sensor fixtures,
//    troops as dynamic bodies moved by their velocity, cells as fixtures of one static body, the touching
//    contacts read from the contact list after each step;
//  - a flat grid: the cells found by index from the troop's box, the troops binned in a counting-sorted grid of
//    unit buckets; the least a program can do to find the pairs.
// Workload: troops of radius 0.15 placed from std::mt19937(1) uniformly inside the board, heading in a random
// direction at speed 2, bouncing 0.2 from the border; cells of half size 0.45 at unit pitch; 0.02 s steps. Every
// implementation reports the pairs that share area (troop-cell and troop-troop), checked against the flat grid
// on its own positions: ours must match exactly; Box2D's polygons carry a skin of b2_polygonRadius (0.01), so it
// also reports the troops that come that close to a cell without touching it.
//
// Prints microseconds per step and the ratios Box2D / ours and ours / flat grid. `--steps N` sets the timed steps
// per case (default 400); the benchmark harness's --benchmark_min_time below 0.2 s makes it 60. Each case runs
// `--repeat N` times (default 3), the implementations in turns, and the best time of each counts. `--only ours`
// (or box2d, flat) runs that one alone, for a profiler; `--case TROOPS:SIDE` runs that case alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "engine/physics2d/Rigidbody2D.h"

#if TERRITORY_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

constexpr float kRadius = 0.15f;
constexpr float kHalf = 0.45f;
constexpr float kSpeed = 2.f;
constexpr float kDt = 0.02f;
constexpr float kBorder = 0.2f;
constexpr int kWarmup = 20;

using Pair = std::pair<int, int>;  // (lower index, higher index); troops 0..n-1, cells n.. in row order
using Clock = std::chrono::steady_clock;

struct Start {
    std::vector<float> x, y, vx, vy;
};

Start MakeStart(int troops, int side) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(kBorder, float(side) - kBorder);
    std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
    Start s;
    for (int i = 0; i < troops; ++i) {
        s.x.push_back(pos(rng));
        s.y.push_back(pos(rng));
        const float a = angle(rng);
        s.vx.push_back(kSpeed * std::cos(a));
        s.vy.push_back(kSpeed * std::sin(a));
    }
    return s;
}

// The move every implementation makes: a step along the velocity, which turns back once past the border band.
inline void Bounce(float x, float y, float& vx, float& vy, float side) {
    if ((x < kBorder && vx < 0) || (x > side - kBorder && vx > 0)) vx = -vx;
    if ((y < kBorder && vy < 0) || (y > side - kBorder && vy > 0)) vy = -vy;
}

// --- the flat grid ---

struct FlatGrid {
    int side = 0, troops = 0;
    std::vector<int> start, items;  // troops by unit bucket, counting-sorted
    std::vector<int> bucketOf;

    // Calls f(a, b) for every pair that shares area, the same strict tests as the engine's shapes.
    template <class F>
    void Pairs(const float* x, const float* y, int n, F&& f) {
        troops = n;
        const int buckets = side * side;
        start.assign(std::size_t(buckets) + 1, 0);
        bucketOf.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const int bx = std::clamp(int(x[i]), 0, side - 1), by = std::clamp(int(y[i]), 0, side - 1);
            bucketOf[std::size_t(i)] = by * side + bx;
            ++start[std::size_t(bucketOf[std::size_t(i)]) + 1];
        }
        for (int b = 0; b < buckets; ++b) start[std::size_t(b) + 1] += start[std::size_t(b)];
        items.resize(std::size_t(n));
        std::vector<int>& fill = scratch;
        fill.assign(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i) items[std::size_t(fill[std::size_t(bucketOf[std::size_t(i)])]++)] = i;
        const float r2 = kRadius * kRadius, d2max = 4 * kRadius * kRadius;
        for (int i = 0; i < n; ++i) {
            const float px = x[i], py = y[i];
            // Cells: the box of the circle covers at most 2 x 2 of them.
            const int x0 = std::max(0, int(std::floor(px - kRadius))), x1 = std::min(side - 1, int(px + kRadius));
            const int y0 = std::max(0, int(std::floor(py - kRadius))), y1 = std::min(side - 1, int(py + kRadius));
            for (int cy = y0; cy <= y1; ++cy)
                for (int cx = x0; cx <= x1; ++cx) {
                    const float ccx = float(cx) + 0.5f, ccy = float(cy) + 0.5f;
                    const float qx = std::clamp(px, ccx - kHalf, ccx + kHalf),
                                qy = std::clamp(py, ccy - kHalf, ccy + kHalf);
                    const float dx = px - qx, dy = py - qy;
                    if (dx * dx + dy * dy < r2) f(i, n + cy * side + cx);
                }
            // Troops in this bucket and the ones around it, each pair once.
            const int bx = bucketOf[std::size_t(i)] % side, by = bucketOf[std::size_t(i)] / side;
            for (int ny = std::max(0, by - 1); ny <= std::min(side - 1, by + 1); ++ny)
                for (int nx = std::max(0, bx - 1); nx <= std::min(side - 1, bx + 1); ++nx) {
                    const int b = ny * side + nx;
                    for (int k = start[std::size_t(b)]; k < start[std::size_t(b) + 1]; ++k) {
                        const int j = items[std::size_t(k)];
                        if (j <= i) continue;
                        const float dx = x[j] - px, dy = y[j] - py;
                        if (dx * dx + dy * dy < d2max) f(i, j);
                    }
                }
        }
    }
    std::vector<int> scratch;
};

std::set<Pair> ReferencePairs(const std::vector<float>& x, const std::vector<float>& y, int side) {
    FlatGrid g;
    g.side = side;
    std::set<Pair> out;
    g.Pairs(x.data(), y.data(), int(x.size()), [&](int a, int b) { out.insert({a, b}); });
    return out;
}

struct Result {
    double usPerStep = 0;
    double pairs = 0;           // mean pairs per step over the timed steps
    std::string check = "n/a";  // against the reference on the last step
};

std::string Compare(const std::set<Pair>& got, const std::set<Pair>& want) {
    std::size_t missing = 0, extra = 0;
    for (const Pair& p : want) missing += got.count(p) == 0;
    for (const Pair& p : got) extra += want.count(p) == 0;
    if (!missing && !extra) return "same " + std::to_string(want.size());
    return std::to_string(want.size()) + " ref, " + std::to_string(missing) + " missing, " + std::to_string(extra) +
           " extra";
}

Result RunFlat(int troops, int side, int steps) {
    Start s = MakeStart(troops, side);
    FlatGrid g;
    g.side = side;
    long long pairs = 0;
    auto step = [&] {
        for (int i = 0; i < troops; ++i) {
            s.x[std::size_t(i)] += s.vx[std::size_t(i)] * kDt;
            s.y[std::size_t(i)] += s.vy[std::size_t(i)] * kDt;
            Bounce(s.x[std::size_t(i)], s.y[std::size_t(i)], s.vx[std::size_t(i)], s.vy[std::size_t(i)], float(side));
        }
        g.Pairs(s.x.data(), s.y.data(), troops, [&](int, int) { ++pairs; });
    };
    for (int i = 0; i < kWarmup; ++i) step();
    pairs = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) step();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    return {us / steps, double(pairs) / steps, "reference"};
}

// --- ours ---

std::vector<Pair>* recording = nullptr;
long long heard = 0;

class PairListener : public engine::Component {
public:
    int index = 0;
    const std::unordered_map<const engine::GameObject*, int>* indexOf = nullptr;
    void OnTriggerEnter2D(engine::Collider2D& other) override { Heard(other); }
    void OnTriggerStay2D(engine::Collider2D& other) override { Heard(other); }

private:
    void Heard(engine::Collider2D& other) {
        ++heard;
        if (!recording) return;
        const int o = indexOf->at(&other.gameObject());
        if (o > index) recording->push_back({index, o});  // a troop pair is heard by both troops
    }
};

Result RunOurs(int troops, int side, int steps) {
    using namespace engine;
    Start s = MakeStart(troops, side);
    FrameDriver driver(kDt);
    std::unordered_map<const GameObject*, int> indexOf;
    GameObject& grid = CreateGameObject("grid");
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            GameObject& cell = CreateGameObject("cell", &grid.transform());
            cell.transform().localPosition = {x + 0.5f, y + 0.5f, 0};
            auto& box = cell.AddComponent<BoxCollider2D>();
            box.size = {2 * kHalf, 2 * kHalf};
            box.isTrigger = true;
            indexOf[&cell] = troops + y * side + x;
        }
    std::vector<Rigidbody2D*> bodies;
    for (int i = 0; i < troops; ++i) {
        GameObject& t = CreateGameObject("troop");
        t.transform().localPosition = {s.x[std::size_t(i)], s.y[std::size_t(i)], 0};
        auto& rb = t.AddComponent<Rigidbody2D>();
        rb.bodyType = RigidbodyType2D::Kinematic;
        auto& circle = t.AddComponent<CircleCollider2D>();
        circle.radius = kRadius;
        circle.isTrigger = true;
        auto& listener = t.AddComponent<PairListener>();
        listener.index = i;
        listener.indexOf = &indexOf;
        indexOf[&t] = i;
        bodies.push_back(&rb);
    }
    driver.Step();  // awake and registered
    PhysicsWorld& world = PhysicsWorld::Instance();
    auto step = [&] {
        for (int i = 0; i < troops; ++i) {
            float& x = s.x[std::size_t(i)];
            float& y = s.y[std::size_t(i)];
            x += s.vx[std::size_t(i)] * kDt;
            y += s.vy[std::size_t(i)] * kDt;
            Bounce(x, y, s.vx[std::size_t(i)], s.vy[std::size_t(i)], float(side));
            bodies[std::size_t(i)]->MovePosition({x, y});
        }
        world.PhysicsStep(kDt);
    };
    for (int i = 0; i < kWarmup; ++i) step();
    heard = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) step();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    Result r{us / steps, 0, ""};
    // One more step, recorded: a pair is heard at its enter and at each stay, so every step hears all of them.
    std::vector<Pair> got;
    recording = &got;
    heard = 0;
    step();
    recording = nullptr;
    r.pairs = double(Physics2D::LastStepStats().contacts);
    r.check = Compare(std::set<Pair>(got.begin(), got.end()), ReferencePairs(s.x, s.y, side));
    return r;
}

// --- Box2D ---

#if TERRITORY_HAVE_BOX2D
Result RunBox2D(int troops, int side, int steps) {
    Start s = MakeStart(troops, side);
    b2World world(b2Vec2(0, 0));
    world.SetContinuousPhysics(false);
    world.SetAllowSleeping(false);
    b2BodyDef boardDef;
    b2Body* board = world.CreateBody(&boardDef);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            b2PolygonShape box;
            box.SetAsBox(kHalf, kHalf, b2Vec2(x + 0.5f, y + 0.5f), 0);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.isSensor = true;
            fd.userData.pointer = std::uintptr_t(troops + y * side + x);
            board->CreateFixture(&fd);
        }
    std::vector<b2Body*> bodies;
    for (int i = 0; i < troops; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;  // kinematic bodies make no contacts with static ones
        bd.position.Set(s.x[std::size_t(i)], s.y[std::size_t(i)]);
        bd.linearVelocity.Set(s.vx[std::size_t(i)], s.vy[std::size_t(i)]);
        b2Body* b = world.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = kRadius;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.isSensor = true;
        fd.density = 1;
        fd.userData.pointer = std::uintptr_t(i);
        b->CreateFixture(&fd);
        bodies.push_back(b);
    }
    long long pairs = 0;
    // Box2D finds contacts at the start of its step, then moves the bodies: its touching contacts after a step are
    // those of the positions before it. The velocities turn after the step, from where the bodies now stand.
    std::vector<float> bx(static_cast<std::size_t>(troops)), by(static_cast<std::size_t>(troops));
    auto step = [&](bool keep) {
        if (keep)
            for (int i = 0; i < troops; ++i) {
                const b2Vec2 p = bodies[std::size_t(i)]->GetPosition();
                bx[std::size_t(i)] = p.x;
                by[std::size_t(i)] = p.y;
            }
        world.Step(kDt, 8, 3);
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) pairs += c->IsTouching();
        for (b2Body* b : bodies) {
            const b2Vec2 p = b->GetPosition();
            b2Vec2 v = b->GetLinearVelocity();
            const b2Vec2 before = v;
            Bounce(p.x, p.y, v.x, v.y, float(side));
            if (v.x != before.x || v.y != before.y) b->SetLinearVelocity(v);
        }
    };
    for (int i = 0; i < kWarmup; ++i) step(false);
    pairs = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) step(false);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    Result r{us / steps, double(pairs) / steps, ""};
    step(true);
    std::set<Pair> got;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        const int a = int(c->GetFixtureA()->GetUserData().pointer), b = int(c->GetFixtureB()->GetUserData().pointer);
        got.insert({std::min(a, b), std::max(a, b)});
    }
    r.check = Compare(got, ReferencePairs(bx, by, side));
    return r;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int steps = 400, repeat = 3;
    std::string only;
    int onlyTroops = 0, onlySide = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc)
            steps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            std::sscanf(argv[++i], "%d:%d", &onlyTroops, &onlySide);
        else if (!std::strncmp(argv[i], "--benchmark_min_time=", 21) && std::atof(argv[i] + 21) < 0.2)
            steps = 60;
    }
#if !TERRITORY_HAVE_BOX2D
    std::printf("Box2D (libbox2d-dev) is not installed: its column is skipped (scripts/setup installs it).\n");
#endif
    std::printf("%d timed steps of %.2f s per case, after %d warm-up steps; the best of %d runs\n\n", steps,
                double(kDt), kWarmup, repeat);
    std::printf("%-7s %-7s | %9s %9s %9s | %8s %8s | %8s | %-34s | %s\n", "troops", "board", "ours_us", "box2d_us",
                "flat_us", "b2/ours", "ours/flt", "pairs", "ours vs reference", "Box2D vs reference");
    const int cases[][2] = {{250, 64}, {1000, 64}, {4000, 64}, {1000, 128}};
    for (const auto& c : cases) {
        const int troops = c[0], side = c[1];
        if (onlyTroops && (troops != onlyTroops || side != onlySide)) continue;
        auto runs = [&](const char* name) { return only.empty() || only == name; };
        // Each is run `repeat` times, in turns, and its best time kept: the machine may be busy with other work.
        Result flat{1, 0, "-"}, ours{1, 0, "-"}, box;
        auto best = [](Result& into, const Result& r) {
            if (into.usPerStep == 1 || into.usPerStep == 0 || r.usPerStep < into.usPerStep) into = r;
        };
        for (int k = 0; k < repeat; ++k) {
            if (runs("flat")) best(flat, RunFlat(troops, side, steps));
            if (runs("ours")) best(ours, RunOurs(troops, side, steps));
#if TERRITORY_HAVE_BOX2D
            if (runs("box2d")) best(box, RunBox2D(troops, side, steps));
#endif
        }
        char b2us[32] = "-", ratio[32] = "-";
        if (box.usPerStep > 0) {
            std::snprintf(b2us, sizeof b2us, "%9.1f", box.usPerStep);
            std::snprintf(ratio, sizeof ratio, "%8.1f", box.usPerStep / ours.usPerStep);
        }
        std::printf("%-7d %3dx%-3d | %9.1f %9s %9.1f | %8s %8.2f | %8.0f | %-34s | %s\n", troops, side, side,
                    ours.usPerStep, b2us, flat.usPerStep, ratio, ours.usPerStep / flat.usPerStep, ours.pairs,
                    ours.check.c_str(), box.check.c_str());
    }
    return 0;
}
