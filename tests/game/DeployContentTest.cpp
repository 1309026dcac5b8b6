/*
 * Loads the project's real content, runs the level scene for 40 s of game time without input, and
 * then takes stock of what stands on the board. Buildings, houses and troops are counted per
 * kingdom and held against the least that the build orders should yield.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/base/Guard.h"
#include "engine/content/Content.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Random.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/CannonTower.h"
#include "game/Scripts/Gameplay/Buildings/House.h"
#include "game/Scripts/Gameplay/Buildings/Projectile/Projectile.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Ref;

// The shipped game scene left to itself for 40 s: the computer kingdoms build from their orders on their own
// cells, their houses add troops, their towers fire, and the castles pay the player for its troops' visits.
TEST(DeployContent, TheShippedLevelPlaysItsBuildOrders) {
    TempDataDir data;
    engine::FrameDriver driver(1.f / 60.f);
    engine::Content::LoadProject(TERRITORY_SOURCE_DIR "/content");
    // A fixed seed gives the random choices the same sequence on each run.
    engine::Random::InitState(11);
    engine::SceneManager::LoadSceneNow(1);
    driver.StepSeconds(40);

    std::map<std::string, int> buildings, houses, troops;
    for (const Ref<Building>& b : engine::SceneManager::FindObjectsOfType<Building>(false)) {
        if (!b->GetGridCell()) continue;  // the castles
        ASSERT_TRUE(b->IsActive()) << b->name();
        const Ref<Kingdom> owner = b->GetOwner();
        ASSERT_TRUE(owner);
        EXPECT_FALSE(owner->IsPlayerKingdom()) << "nobody bought anything";
        EXPECT_EQ(b->GetGridCell()->Owner(), owner) << b->name() << " stands on a cell of its own kingdom";
        EXPECT_EQ(b->GetGridCell()->GetBuilding(), b);
        ++buildings[owner->name()];
        // Houses are counted among the buildings as well as on their own.
        if (dynamic_cast<const House*>(b.Get())) ++houses[owner->name()];
    }
    for (const Ref<Troop>& t : engine::SceneManager::FindObjectsOfType<Troop>(false)) ++troops[t->GetOwner()->name()];
    for (const char* k : {"Red", "Yellow", "Green"}) {
        SCOPED_TRACE(k);
        // At the slowest pace of 12 s, three builds take 36 s and fit into the 40.
        EXPECT_GE(buildings[k], 3) << "one every 5 to 12 s";
        // Two houses, for example, call for at least 4 + 2 * 2 = 8 troops.
        if (houses[k] > 0) EXPECT_GE(troops[k], 4 + 2 * houses[k]) << "the opening four and two per house";
    }
    EXPECT_FALSE(engine::SceneManager::FindObjectsOfType<CannonTower>(false).empty());
    // Passing true includes inactive projectiles, so a tower's shot counts even when it is not in
    // flight at this moment.
    EXPECT_GT(engine::SceneManager::FindObjectsOfType<Projectile>(true).size(), 0u) << "the towers have fired";
    EXPECT_GT(GameManager::instance->GetCurrentCoinAmount(), 0) << "the player's castle paid for visits";
    EXPECT_EQ(engine::FaultCount(), 0);
    engine::Content::Reset();
}
