/*
 * Follows one cannon shot through its whole life: launch, straight flight, arrival at an enemy
 * cell, return to the pool and reuse by the next volley. The steps depend on each other, since the
 * frame counts add up from the launch.
 */
#include <gtest/gtest.h>

#include "engine/render/TrailRenderer.h"
#include "game/Scripts/Gameplay/Buildings/CannonTower.h"
#include "tests/game/TowerTestSupport.h"

using engine::Ref;
using engine::Vector3;

namespace {
// Gives an empty Ref for no shot and also for two or more, so a non-empty answer proves that
// exactly one projectile is active.
Ref<engine::GameObject> OnlyShot() {
    auto shots = BuildingBoard::Active<Projectile>();
    return shots.size() == 1 ? Ref<engine::GameObject>(shots.front()->gameObject()) : Ref<engine::GameObject>();
}
}  // namespace

TEST(ProjectileFlight, FliesStraightAndEvenlyThenTouchesItsCellAndGoesBack) {
    BuildingBoard f;
    f.content.Write("templates/tower.json", TowerText("CannonTower", R"("attackRange": 3, "projectileSpeed": 2)"));
    GridCellComponent& home = f.Cell({0, 0}, f.blue);
    GridCellComponent& target = f.Cell({2, 2}, f.red);  // (2.5, 2.5): 2.5 from the fire point (0.5, 1)
    Ref<CannonTower> tower = f.Place("tower", home)->GetComponent<CannonTower>();
    tower->OnBuildingPlacedByAI(*f.blue, home);
    f.Step(64);
    Ref<engine::GameObject> shot = OnlyShot();
    ASSERT_TRUE(shot);
    Ref<engine::TrailRenderer> trail = shot->GetComponent<engine::TrailRenderer>();
    EXPECT_TRUE(trail->emitting);

    // 1.25 s in the air at 2 units a second, on the straight line from the fire point.
    const Vector3 from{0.5f, 1, 0}, to{2.5f, 2.5f, 0};
    // The flight lasts 80 frames, so 20, 40 and 60 frames are a quarter, a half and three quarters
    // of it. The first stop is (1, 1.375). A fourth round would meet the arrival itself.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        f.Step(20);
        const float done = 20.f * static_cast<float>(quarter) / 80.f;
        ExpectScale(shot->transform().position(), from + (to - from) * done, 0.03f);
        EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.red)) << "nothing happens before the arrival";
    }
    EXPECT_GT(trail->positionCount(), 2) << "the trail follows the shot";

    // 60 + 21 = 81 frames, one more than the flight needs, which leaves room for rounding on the
    // last step.
    f.Step(21);
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_FALSE(target.Owner()) << "arrived: one touch for Blue";
    EXPECT_EQ(f.HitCells(), std::vector<std::string>{"Cell_2_2"});
    EXPECT_FALSE(trail->emitting);
    EXPECT_EQ(trail->positionCount(), 0) << "stored without its streak";

    // The next volley (2.35 s after the first) takes the same object from the pool, emitting again.
    f.StepSeconds(1.2f);
    // About 2.47 s have passed since the first launch, so the second shot is some 0.1 s into its
    // 1.25 s flight.
    ASSERT_TRUE(OnlyShot().IsSameAs(shot));
    EXPECT_TRUE(trail->emitting);
    EXPECT_GT(trail->positionCount(), 0);
    EXPECT_EQ(target.Owner(), Ref<Kingdom>()) << "the second shot is still in the air";
}
