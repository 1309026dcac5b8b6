/*
 * Steps towers through frames of 1/64 s on a small board and checks which cells they fire at, when
 * they fire, what the shots do, when the range marker shows and which tower definitions are
 * refused on loading. In most tests the cells are laid out first, then Activate places the tower,
 * whose fire timer starts with the next step. A search launches shots; a landing shot touches its
 * cell and leaves a hit effect there, which HitCells turns back into cell names. With a cooldown
 * of 1 s the first volley leaves on frame 64, and many frame counts below build on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/base/Time.h"
#include "engine/content/ContentError.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Gameplay/Buildings/CannonTower.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Obstacle.h"
#include "tests/game/TowerTestSupport.h"

using engine::Ref;
using engine::Vector3;

namespace {
// A tower of Blue's on the cell (0, 0): its centre at (0.5, 0.5), its fire point at (0.5, 1).
struct TowerBoard : BuildingBoard {
    // Blue's own cell, so the tower never aims at the ground it stands on.
    GridCellComponent* home = nullptr;
    // Empty until Activate; tests that call Place themselves keep their own reference.
    Ref<CannonTower> tower;

    explicit TowerBoard(const std::string& settings, const std::string& type = "CannonTower") {
        // The template has to be written before Place loads it. The settings are appended to the
        // defaults in TowerText, so a test names just the members it cares about.
        content.Write("templates/tower.json", TowerText(type, settings));
        home = &Cell({0, 0}, blue);
    }
    // The computer's placement: active at once; its first frame (and fire timer) comes with the next step.
    void Activate() {
        tower = Place("tower", *home)->GetComponent<CannonTower>();
        tower->OnBuildingPlacedByAI(*blue, *home);
    }
    // The shots out of the pool now.
    static int Flying() { return static_cast<int>(Active<Projectile>().size()); }
    // Steps `frames` frames and returns the frames (1 = the first step) at which more shots were flying than
    // on the frame before: the volleys.
    std::vector<int> VolleyFrames(int frames) {
        // A volley is seen as a rise in the number of flying shots, so it gives one entry however
        // many shots it has. Frame numbers start at 1 with each call, so a caller that has already
        // stepped must add those frames.
        std::vector<int> out;
        int before = Flying();
        for (int i = 1; i <= frames; ++i) {
            Step();
            const int now = Flying();
            if (now > before) out.push_back(i);
            before = now;
        }
        return out;
    }
};

// Gives an empty reference when nothing is flying, so a test has to make sure of a shot before it
// uses the result.
Ref<engine::GameObject> FirstShot() {
    auto shots = BuildingBoard::Active<Projectile>();
    return shots.empty() ? Ref<engine::GameObject>() : Ref<engine::GameObject>(shots.front()->gameObject());
}
}  // namespace

TEST(TowerTargets, OnlyForeignUsableCellsInRangeAreFiredAt) {
    enum class Who { Own, Neutral, Enemy };
    enum class On { Nothing, Building, Breakable, Unbreakable };
    struct Case {
        const char* name;
        Who owner;
        // What stands on the target cell, apart from who owns it: a cell can be foreign and still
        // be no target.
        On on;
        engine::Vector2Int pos;
        bool fired;
        // Kept apart from `fired` because a hit need not change the owner: a breakable obstacle
        // takes the hit and the cell stays Red's.
        Who ownerAfter;
    };
    const Case cases[] = {
        {"a neutral cell becomes the tower's kingdom's", Who::Neutral, On::Nothing, {0, 2}, true, Who::Own},
        {"an enemy cell becomes neutral, not the tower's", Who::Enemy, On::Nothing, {0, 2}, true, Who::Neutral},
        {"an own cell is never a target", Who::Own, On::Nothing, {0, 2}, false, Who::Own},
        {"a cell with a building is never a target", Who::Enemy, On::Building, {0, 2}, false, Who::Enemy},
        {"an unbreakable obstacle is never a target", Who::Neutral, On::Unbreakable, {0, 2}, false, Who::Neutral},
        {"a breakable obstacle is a target and takes the hit", Who::Enemy, On::Breakable, {0, 2}, true, Who::Enemy},
        {"a cell beyond the range is not", Who::Neutral, On::Nothing, {0, 3}, false, Who::Neutral},
        {"a cell whose box reaches into the range is", Who::Neutral, On::Nothing, {2, 0}, true, Who::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Range 2 from (0.5, 0.5): the box of (2, 0) (x 2.05..2.95) reaches into it, that of (0, 3) does not.
        TowerBoard f(R"("attackRange": 2, "attackCooldown": 1, "projectileSpeed": 4)");
        Kingdom* owner = c.owner == Who::Own ? f.blue : c.owner == Who::Enemy ? f.red : nullptr;
        // What counts is the nearest edge of the cell's box, not its centre. For (2, 0) that edge
        // is 2.05 - 0.5 = 1.55 away, within 2, though the box ends beyond it; for (0, 3) it is
        // 3.05 - 0.5 = 2.55 away.
        GridCellComponent& target = f.Cell(c.pos, owner);
        Obstacle* obstacle = nullptr;
        if (c.on == On::Building) {
            auto& b = engine::CreateGameObject("Placed").AddComponent<Building>();
            b.isDebug = false;
            target.OnBuildingPlaced(Ref<Building>(b));
        }
        // The pointer is kept for the breakable obstacle alone, whose hit count is read at the
        // end.
        if (c.on == On::Breakable) obstacle = &f.board.AddObstacle(target, ::ObstacleType::Breakable, 3, 3);
        if (c.on == On::Unbreakable) f.board.AddObstacle(target, ::ObstacleType::Unbreakable, 1, 1);
        f.Activate();
        // Two seconds leave room for one volley. The shortest flight is 1.5 / 4 = 0.375 s, so a
        // second search comes at 1 + 0.375 + 1 + 0.1 = 2.475 s at the earliest. A second hit would
        // turn the enemy cell from neutral to Blue's.
        f.StepSeconds(2);  // the search at 1 s, the hit half a second later at most

        // The hit effect lasts 20 s, so it still shows here long after the landing.
        const std::vector<std::string> hit = f.HitCells();
        EXPECT_EQ(hit, c.fired ? std::vector<std::string>{target.name()} : std::vector<std::string>{});
        Kingdom* expected = c.ownerAfter == Who::Own ? f.blue : c.ownerAfter == Who::Enemy ? f.red : nullptr;
        EXPECT_EQ(target.Owner(), expected ? Ref<Kingdom>(*expected) : Ref<Kingdom>());
        if (obstacle) EXPECT_EQ(obstacle->CurrentHitCount(), 1);
        EXPECT_EQ(f.home->Owner(), Ref<Kingdom>(*f.blue));
    }
}

TEST(TowerTargets, NearestFirstEachCellOnceUpToTargetCount) {
    struct Case {
        int targetCount;
        // In the alphabetical order of HitCells, not the order of distance: Cell_0_2 comes first
        // although Cell_1_0 is nearer. Which cells are nearest follows from comparing the rows for
        // one, two and three targets.
        std::vector<std::string> hit;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"Cell_1_0"}},
        {2, {"Cell_0_2", "Cell_1_0"}},
        {3, {"Cell_0_2", "Cell_1_0", "Cell_2_1"}},
        {5, {"Cell_0_2", "Cell_1_0", "Cell_2_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("targetCount " + std::to_string(c.targetCount));
        TowerBoard f(R"("attackRange": 3, "projectileSpeed": 8, "targetCount": )" + std::to_string(c.targetCount));
        GridCellComponent& nearest = f.Cell({1, 0}, f.red);                           // 1 from the tower
        // Were the second box counted as a target of its own, it would use up a place: with
        // targetCount 2, Cell_0_2 would go unhit.
        nearest.gameObject().AddComponent<engine::BoxCollider2D>().isTrigger = true;  // found twice, taken once
        f.Cell({0, 2});                                                               // 2
        f.Cell({2, 1}, f.red);                                                        // 2.24
        f.Activate();
        // The longest flight, about 2.06 units at speed 8, takes some 17 frames. All shots fired
        // on frame 64 have thus landed by frame 96, and the next search is still to come.
        const std::vector<int> volleys = f.VolleyFrames(96);
        // All shots of a search leave on the same frame, so even three targets give a single
        // entry.
        EXPECT_EQ(volleys, c.hit.empty() ? std::vector<int>{} : std::vector<int>{64});
        EXPECT_EQ(f.HitCells(), c.hit);
    }
}

TEST(TowerTiming, FirstSearchAfterTheCooldownThenCooldownPlusFlightPlusATenth) {
    // The target 1.5 from the fire point at speed 1.5: one second in the air, then 1 + 1 + 0.1 s to the next search.
    TowerBoard f(R"("attackRange": 2.5, "attackCooldown": 1, "projectileSpeed": 1.5, "fireEffect": "@t/Muzzle")");
    GridCellComponent& target = f.Cell({0, 2}, f.red);
    f.Activate();
    Ref<engine::ParticleSystem> muzzle =
        f.tower->gameObject().transform().Find("Muzzle")->gameObject().GetComponent<engine::ParticleSystem>();
    std::vector<int> volleys;
    for (int i = 1; i <= 63; ++i) {
        f.Step();
        ASSERT_EQ(TowerBoard::Flying(), 0) << "frame " << i;
    }
    EXPECT_FALSE(muzzle->isPlaying());
    f.Step();  // frame 64: 1 s of the tower's time
    ASSERT_EQ(TowerBoard::Flying(), 1);
    EXPECT_TRUE(muzzle->isPlaying()) << "the fire effect plays once per volley";
    Ref<engine::GameObject> shot = FirstShot();
    // The tolerance of 0.05 covers about two frames of flight, as a shot moves 1.5 / 64 = 0.023
    // per frame.
    ExpectScale(shot->transform().position(), {0.5f, 1, 0}, 0.05f);  // starts at the fire point

    f.Step(32);  // half the flight
    ExpectScale(shot->transform().position(), {0.5f, 1.75f, 0}, 0.05f);
    EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.red));
    // One frame more than the other half of the flight, so that the landing has been handled. This
    // brings the total to 64 + 32 + 33 = 129 steps, the offset used below.
    f.Step(33);
    EXPECT_FALSE(shot->activeSelf()) << "landed and back in the pool";
    EXPECT_FALSE(target.Owner()) << "the hit touched the cell";

    // The next search 2.1 s after the volley: frame 64 + 135 (134 frames make 2.09375 s).
    std::vector<int> later = f.VolleyFrames(200 - 129);
    ASSERT_FALSE(later.empty());
    // The volley is the 70th frame of this call, and 70 + 129 = 199.
    EXPECT_EQ(later.front() + 129, 199);
}

TEST(TowerTiming, DefaultsReachACellThreeAndAHalfAwayInSevenSeconds) {
    TowerBoard f("");                                   // range 5, cooldown 1, speed 0.5
    GridCellComponent& target = f.Cell({0, 4}, f.red);  // (0.5, 4.5): 3.5 from the fire point, 4 from the tower
    f.Activate();
    // 1040 frames hold exactly two volleys and both hits: volleys at 64 and 583, the second
    // landing at 583 + 448 = 1031. A third search would come no sooner than 1102.
    const std::vector<int> volleys = f.VolleyFrames(64 + 7 * 64 + 8 * 64 + 16);
    ASSERT_EQ(volleys.size(), 2u);
    EXPECT_EQ(volleys[0], 64);
    EXPECT_EQ(volleys[1] - volleys[0], 519) << "7 + 1 + 0.1 s = 518.4 frames after the volley";
    EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.blue)) << "two hits: neutral, then Blue's";
}

TEST(TowerTiming, WithoutTargetsTheSearchRepeatsEveryCooldown) {
    TowerBoard f(R"("attackRange": 2, "attackCooldown": 1, "projectileSpeed": 4, "fireEffect": "@t/Muzzle")");
    GridCellComponent& own = f.Cell({0, 1}, f.blue);
    f.Activate();
    // A search that finds nothing adds neither flight time nor the extra tenth, so the searches
    // stay 64 frames apart.
    f.Step(160);  // searches at 64 and 128 frames find nothing
    EXPECT_EQ(TowerBoard::Flying(), 0);
    EXPECT_FALSE(f.tower->gameObject()
                     .transform()
                     .Find("Muzzle")
                     ->gameObject()
                     .GetComponent<engine::ParticleSystem>()
                     ->isPlaying());
    // A touch by another kingdom makes an owned cell neutral first, which is enough to make it a
    // target for its former owner.
    own.OnCellTouched(*f.red);  // neutral now
    const std::vector<int> volleys = f.VolleyFrames(64);
    // 160 frames have passed already, so frame 192 is the 32nd of this call.
    EXPECT_EQ(volleys, std::vector<int>{32}) << "the search at frame 192";
}

TEST(TowerTiming, OnlyAnActiveTowerCountsAndFires) {
    TowerBoard f(R"("attackRange": 2, "attackCooldown": 1, "projectileSpeed": 1)");
    GridCellComponent& target = f.Cell({0, 1});
    Ref<CannonTower> idle = f.Place("tower", *f.home)->GetComponent<CannonTower>();
    // Three full cooldowns with a neutral cell in range: the tower is silent for want of
    // activation, not of targets.
    EXPECT_TRUE(f.VolleyFrames(192).empty()) << "never placed: never active";
    // Switched off before a second tower is put on the same cell, so that the shots below come
    // from the active one.
    idle->gameObject().SetActive(false);

    f.Activate();
    // The 192 frames before do not shorten this wait: the cooldown starts with the activation.
    f.Step(64);
    ASSERT_EQ(TowerBoard::Flying(), 1);
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(f.tower->IsActive());
    // The shot has 0.5 units to go at speed 1, so it lands after about 32 of these frames.
    f.Step(64);
    EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.blue)) << "a shot in the air at the level end still lands";
    // Makes the cell neutral and so a valid target again. Without this, the silence that follows
    // could come from having nothing to shoot at.
    target.OnCellTouched(*f.red);
    EXPECT_TRUE(f.VolleyFrames(256).empty()) << "after the level end the tower neither counts nor fires";
}

TEST(TowerShots, ATargetTakenDuringTheFlightStaysAndTheHitStillShows) {
    TowerBoard f(R"("attackRange": 2, "projectileSpeed": 1)");
    GridCellComponent& target = f.Cell({0, 1});
    f.Activate();
    f.Step(64);
    ASSERT_EQ(TowerBoard::Flying(), 1);
    target.OnCellTouched(*f.blue);  // a troop of the tower's kingdom got there first
    ASSERT_EQ(target.Owner(), Ref<Kingdom>(*f.blue));
    // The flight of 0.5 s takes 32 frames, so 40 see it land, and the next search is still far
    // off. The shot hits a cell that is Blue's by now, which leaves the owner as it is.
    f.Step(40);
    EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.blue));
    EXPECT_EQ(f.HitCells(), std::vector<std::string>{"Cell_0_1"});
}

TEST(TowerShots, AHitBurstTakenBackFromThePoolShowsOnItsCell) {
    TowerBoard f(R"("attackRange": 2, "attackCooldown": 1, "projectileSpeed": 4, "hitEffect": "template:quick_hit")");
    // Has to be written before Activate, which loads the tower template that names it. A start
    // speed of 0 keeps the particles where they were emitted, so their positions tell where the
    // effect stood at that moment.
    f.content.Write("templates/quick_hit.json", R"({"name": "QuickHit", "components": [
        {"type": "ParticleSystem", "settings": {"duration": 0.1, "playOnAwake": false, "startSpeed": 0,
                                                "startLifetime": 0.05, "burstCount": 5}},
        {"type": "DisposableParticles"}]})");
    // Red's at first, so it remains a target for both volleys: the first hit makes it neutral, the
    // second Blue's.
    GridCellComponent& target = f.Cell({0, 1}, f.red);  // (0.5, 1.5); the pool keeps its copies at (0, 0)
    f.Activate();
    for (int volley = 0; volley < 2; ++volley) {
        SCOPED_TRACE(volley == 0 ? "a new copy" : "the stored copy");
        // Waits for the landing instead of counting frames, as the two rounds take different
        // times. The limit of 256 frames ends the wait if no hit comes.
        for (int i = 0; i < 256 && f.HitCells().empty(); ++i) f.Step();
        f.Step();  // the burst leaves on the effect's next update
        auto bursts = BuildingBoard::Active<engine::ParticleSystem>();
        // The tower's Muzzle child is an active particle system too, so the list is cut down to
        // the hit effect by name.
        std::erase_if(bursts, [](const auto& b) { return b->gameObject().name != "QuickHit"; });
        ASSERT_EQ(bursts.size(), 1u);
        ASSERT_EQ(bursts.front()->particleCount(), 5);
        for (const auto& p : bursts.front()->particles()) {
            EXPECT_NEAR(p.position.x, 0.5f, 1e-3f);
            EXPECT_NEAR(p.position.y, 1.5f, 1e-3f);
        }
        // Long enough for the burst to end (0.1 s of duration, 0.05 s of lifetime) and shorter
        // than the wait for the next volley, so HitCells must be empty in between.
        f.StepSeconds(0.5f);  // the burst goes back to the pool
        ASSERT_TRUE(f.HitCells().empty());
    }
    EXPECT_EQ(f.pool->objectsPool["QuickHit"].size(), 1u) << "one copy, used twice";
    EXPECT_EQ(target.Owner(), Ref<Kingdom>(*f.blue));
}

TEST(TowerShots, CrossbowBoltsPointAtTheirTargetCannonBallsDoNot) {
    for (const char* type : {"XbowTower", "CannonTower"}) {
        SCOPED_TRACE(type);
        TowerBoard f(R"("attackRange": 3, "projectileSpeed": 2)", type);
        f.Cell({2, 2}, f.red);  // (2.5, 2.5): (2, 1.5) from the fire point
        f.Activate();
        f.Step(64);
        Ref<engine::GameObject> shot = FirstShot();
        ASSERT_TRUE(shot);
        // atan2(1.5, 2) is 36.87 degrees; the factor turns radians into the degrees of rotationZ.
        // The cannon ball keeps a rotation of 0 on the same path.
        const float expected = std::string(type) == "XbowTower" ? std::atan2(1.5f, 2.f) * 57.29578f : 0.f;
        EXPECT_NEAR(shot->transform().rotationZ(), expected, 1e-3f);
    }
}

TEST(TowerMarker, ShownWhilePlacedHiddenOnTheCellAndOnAComputerCopy) {
    TowerBoard f(R"("attackRange": 2)");
    // The drag is scripted in screen coordinates, so the test needs a camera to turn a world
    // position into a finger position.
    auto& cam = engine::CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({2.5f, 2.5f, -10});
    engine::Camera& camera = cam.AddComponent<engine::Camera>();
    GridCellComponent& free = f.Cell({1, 1}, f.blue);
    Ref<CannonTower> tower = f.Place("tower", *f.home)->GetComponent<CannonTower>();
    // Looks the child up at each call and reads its own active flag, so the same check serves
    // during the drag and after it.
    auto marker = [&] { return tower->gameObject().transform().Find("Range")->gameObject().activeSelf(); };
    f.Step();

    // Dragged onto a free cell of the player's: the building stands 2.5 above the finger.
    const Vector3 finger = camera.WorldToScreenPoint(free.transform().position() - Vector3{0, 2.5f, 0});
    nlohmann::json script = nlohmann::json::array();
    // The script's times are counted on the unscaled clock, so they start from the present time
    // and not from 0.
    const double now = engine::Time::unscaledTime();
    // Pressed 30 to the side and then moved, so that the finger travels before it is let go over
    // the cell.
    script.push_back({{"t", now}, {"type", "down"}, {"x", finger.x + 30}, {"y", finger.y}});
    script.push_back({{"t", now + 0.05}, {"type", "move"}, {"x", finger.x}, {"y", finger.y}});
    script.push_back({{"t", now + 0.2}, {"type", "up"}});
    std::string error;
    ASSERT_TRUE(engine::Input::LoadScriptText(script.dump(), "test", &error)) << error;
    // Started after the script is loaded, so the placement finds the scripted finger from its
    // first frame.
    tower->OnBuildingPlacementStarted(nullptr, {});
    f.Step();
    EXPECT_TRUE(marker()) << "shown during the placement";
    // Covers the release at 0.2 s and leaves time for the tower to settle on the cell.
    f.StepSeconds(0.5f);
    // Ends the scripted input before the second placement, which is finished by a direct call
    // instead.
    engine::Input::ClearScript();
    ASSERT_EQ(free.GetBuilding(), Ref<Building>(tower));
    EXPECT_TRUE(tower->IsActive());
    EXPECT_FALSE(marker()) << "hidden once the tower stands on its cell";

    // A placement that fails: the tower flies back with its marker on and waits in the pool.
    Ref<CannonTower> second = f.Place("tower", *f.home)->GetComponent<CannonTower>();
    f.Step();
    second->OnBuildingPlacementStarted(nullptr, {});
    f.Step();
    second->OnDoneDragging();
    f.StepSeconds(0.5f);
    ASSERT_FALSE(second->gameObject().activeSelf());
    // activeSelf is the child's own flag, so it can be true inside an inactive tower. This is the
    // state the computer's copy must not inherit.
    EXPECT_TRUE(second->gameObject().transform().Find("Range")->gameObject().activeSelf());

    // The computer takes that copy: its tower shows no marker.
    GridCellComponent& redCell = f.Cell({4, 4}, f.red);
    Ref<engine::GameObject> copy = f.pool->GetObject(engine::Assets::LoadTemplate("tower"), false, {}, 0);
    // Shows that the pool handed back the very tower that failed above; with a new copy, whose
    // marker starts hidden, the last check would prove nothing.
    ASSERT_TRUE(copy.IsSameAs(Ref<engine::GameObject>(second->gameObject())));
    copy->SetActive(true);
    second->OnBuildingPlacedByAI(*f.red, redCell);
    EXPECT_FALSE(second->gameObject().transform().Find("Range")->gameObject().activeSelf());
}

TEST(TowerContent, ATowerThatCannotFireIsRefusedWhenItsDefinitionLoads) {
    struct Case {
        const char* name;
        std::string tower;
        const char* error;  // nullptr: loads
    };
    const std::string plain = TowerText("XbowTower");
    // Parses the complete text anew for each case, so one case's change does not carry over to the
    // next. Index 1 is the tower component, after the collider at 0 in TowerText, and has to
    // follow if that order changes.
    auto without = [&](const char* key) {
        nlohmann::json t = nlohmann::json::parse(plain);
        t["components"][1]["settings"].erase(key);
        return t.dump();
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json t = nlohmann::json::parse(plain);
        t["components"][1]["settings"][key] = std::move(value);
        return t.dump();
    };
    // The third member is a part of the expected message, mostly the name of the setting at fault,
    // so that the wording around it may change.
    const Case cases[] = {
        {"a complete tower", plain, nullptr},
        {"speed 0", with("projectileSpeed", 0), "projectileSpeed"},
        {"a negative speed", with("projectileSpeed", -1), "projectileSpeed"},
        {"no projectile", without("projectilePrefab"), "projectilePrefab"},
        {"a projectile template without a Projectile", with("projectilePrefab", "template:not_a_shot"),
         "carries no Projectile"},
        {"no fire point", without("firePoint"), "firePoint"},
        {"no range marker", without("hitRange"), "hitRange"},
        {"no hit effect", without("hitEffect"), "hitEffect"},
        {"a hit effect that never goes back to the pool", with("hitEffect", "template:plain_sparks"),
         "DisposableParticles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board per case brings a new content folder, so each case loads its own tower.json.
        BuildingBoard f;
        f.content.Write("templates/tower.json", c.tower);
        f.content.Write("data/tower.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "Tower",
            "buildingCost": 20, "buildingPrefab": "template:tower"}})");
        try {
            // Loading the data file alone is enough to have the tower template it names checked;
            // no tower is placed here.
            auto data = engine::Assets::LoadData<BuildingDataSO>("data/tower");
            EXPECT_FALSE(c.error) << "loaded";
            EXPECT_TRUE(data && data->BuildingPrefab());
        } catch (const engine::ContentError& e) {
            // Comes first because find below must not be given a null pointer: for the complete
            // tower an exception fails the test here and ends it.
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // The message must also name the template file, not just the setting, even though the
            // load began with the data file.
            EXPECT_NE(std::string(e.what()).find("tower.json"), std::string::npos) << e.what();
        }
        // Checked after both outcomes, a load and a refusal. Crossbow towers are found as
        // CannonTower as well, so the search covers the type used in these cases.
        EXPECT_TRUE(BuildingBoard::Active<CannonTower>().empty()) << "the trial copy leaves nothing behind";
    }
}
