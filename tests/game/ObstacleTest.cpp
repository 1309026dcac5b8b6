/*
 * Hits obstacles on a one-cell board and checks the hit count, the sprite layers and when the
 * object is hidden. A hit is a direct call of OnUnbreakableObstacleHit; the swap of layers then
 * runs as a tween over the following frames, while the last hit hides the whole obstacle within
 * the call. The last two arguments of AddObstacle are the hits it takes and the number of its
 * sprite layers.
 */
#include <gtest/gtest.h>

#include "tests/game/GridBoardFixture.h"

using engine::Vector3;

TEST(ObstacleHit, TwoHitsShrinkTheFirstLayerGrowTheSecondThenHide) {
    BoardFixture board;
    GridCellComponent& cell = board.AddCell({0, 0});
    Obstacle& rock = board.AddObstacle(cell, ::ObstacleType::Breakable, 2, 2);
    engine::GameObject& layer0 = rock.obstacleSpriteLayers[0].Checked();
    engine::GameObject& layer1 = rock.obstacleSpriteLayers[1].Checked();

    rock.OnUnbreakableObstacleHit();
    EXPECT_FALSE(rock.IsDestroyed());
    EXPECT_TRUE(layer1.activeSelf());
    // The second layer is switched on at scale zero within the call, so it can grow from nothing
    // on the frames that follow.
    ExpectScale(layer1.transform().localScale, Vector3::zero());
    board.driver.StepSeconds(0.25f);
    EXPECT_GT(layer1.transform().localScale.x, 0.5f);
    EXPECT_LT(layer0.transform().localScale.x, 0.5f);
    // 0.25 + 0.3 = 0.55 s in all, enough for both tweens to end.
    board.driver.StepSeconds(0.3f);
    ExpectScale(layer1.transform().localScale, Vector3::one());
    EXPECT_FALSE(layer0.activeSelf()) << "the shrunk layer is hidden when its tween ends";

    rock.OnUnbreakableObstacleHit();
    EXPECT_TRUE(rock.IsDestroyed());
    EXPECT_FALSE(rock.gameObject().activeSelf()) << "the last hit hides the obstacle at once";
}

TEST(ObstacleHit, OneHitObstacleHidesAtOnce) {
    BoardFixture board;
    GridCellComponent& cell = board.AddCell({0, 0});
    Obstacle& crate = board.AddObstacle(cell, ::ObstacleType::Breakable, 1, 1);
    EXPECT_FALSE(crate.IsDestroyed());
    crate.OnUnbreakableObstacleHit();
    EXPECT_TRUE(crate.IsDestroyed());
    EXPECT_FALSE(crate.gameObject().activeSelf());
}

TEST(ObstacleHit, OnlyBreakableObstaclesCount) {
    for (::ObstacleType type : {::ObstacleType::None, ::ObstacleType::Unbreakable}) {
        SCOPED_TRACE(static_cast<int>(type));
        BoardFixture board;
        GridCellComponent& cell = board.AddCell({0, 0});
        Obstacle& rock = board.AddObstacle(cell, type, 2, 2);
        rock.OnUnbreakableObstacleHit();
        EXPECT_EQ(rock.CurrentHitCount(), 0);
        EXPECT_TRUE(rock.gameObject().activeSelf());
    }
}

TEST(ObstacleHit, TooFewLayersNeverIndexPastTheList) {
    BoardFixture board;
    GridCellComponent& cell = board.AddCell({0, 0});
    Obstacle& rock = board.AddObstacle(cell, ::ObstacleType::Breakable, 3, 1);
    // With three hits and one layer there is no next layer to show, yet the obstacle must stay up
    // until the third hit.
    rock.OnUnbreakableObstacleHit();
    rock.OnUnbreakableObstacleHit();
    EXPECT_TRUE(rock.gameObject().activeSelf());
    rock.OnUnbreakableObstacleHit();
    EXPECT_TRUE(rock.IsDestroyed());
    EXPECT_FALSE(rock.gameObject().activeSelf());
}
