/*
 * Checks a Troop's movement, its eyes, its contacts and its memory of the cell it stands on, using
 * a 4 x 4 board. A test typically builds a TroopFixture, adds cells and troops, calls
 * StartMovement, and then overrides the random direction through TroopTestAccess so that the
 * outcome is known. Contacts reach the troop either from physics while frames are stepped, or by a
 * direct call of its trigger methods, which gives one contact at a chosen moment. A troop hears of
 * a lost cell once its first frame has run, so tests that need this step before they touch a cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Random.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Tools/EditableGrid.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// SetCurrentCell goes through the troop's own SetCellUnderfoot instead of writing a field. Bounds
// converts the four limits to a corner and a size, so the right limit is x + width.
struct TroopTestAccess {
    static void SetDirection(Troop& t, Vector2 d) { t.direction = d; }
    static void SetCurrentCell(Troop& t, Ref<IGridCell> c) { t.SetCellUnderfoot(c); }
    static engine::Rect Bounds(const Troop& t) { return {t.minX, t.minY, t.maxX - t.minX, t.maxY - t.minY}; }
};

namespace {
// Component of a unit vector at 45 degrees, 1 / sqrt(2). Some tests compare it with EXPECT_EQ, so
// the literal has to be the very float the troop uses.
constexpr float kDiagonal = 0.70710677f;
constexpr MovementDirections kAllDirections[] = {
    MovementDirections::Up,       MovementDirections::Down,      MovementDirections::Left,
    MovementDirections::Right,    MovementDirections::UpLeft,    MovementDirections::UpRight,
    MovementDirections::DownLeft, MovementDirections::DownRight,
};

class TestBuilding : public Building {
public:
    TestBuilding() { isDebug = false; }
    void SetActive(bool on) { isActive = on; }
};

// A 4 x 4 board of one-unit cells at the origin; a fixed 0.02 s frame gives exactly one physics step per frame.
struct TroopFixture : BoardFixture {
    EditableGrid* grid = nullptr;
    Kingdom* blue = nullptr;
    Kingdom* red = nullptr;
    engine::Transform* spawn = nullptr;

    // spawnCount is 0 so that the troops on the board are the ones a test adds. The spawn point's
    // z of -2 differs from the troops' 0, which lets a test see that the move back takes z over
    // too. Red is given no spawner here, so the tests of the way back use Blue troops.
    TroopFixture() : BoardFixture(0.02f) {
        grid = &engine::CreateGameObject("Board").AddComponent<EditableGrid>();
        grid->gridSize = {4, 4};
        blue = &AddKingdom("Blue", {0.2f, 0.4f, 1, 1}, true);
        red = &AddKingdom("Red", {1, 0.2f, 0.2f, 1});
        auto& spawner = engine::CreateGameObject("BlueSpawner").AddComponent<TroopSpawner>();
        spawn = &engine::CreateGameObject("BlueSpawnPoint").transform();
        spawn->SetPosition({1.5f, 1.5f, -2});
        spawner.spawnPoint = *spawn;
        spawner.spawnCount = 0;
        blue->troopSpawner = spawner;
    }

    // Builds a troop by hand: a body 0.5 units wide, a kinematic rigidbody and a trigger circle of
    // radius 0.25. The references, grid and owner are set before returning, and StartMovement is
    // left to the test because it works out the bounds from the grid and the body.
    Troop& AddTroop(Kingdom& owner, Vector3 position) {
        auto& go = engine::CreateGameObject("Troop", &grid->transform());
        go.transform().SetPosition(position);
        auto& troop = go.AddComponent<Troop>();
        auto& body = go.AddComponent<engine::SpriteRenderer>();
        body.size = {0.5f, 0.5f};
        auto& rb = go.AddComponent<engine::Rigidbody2D>();
        rb.bodyType = engine::RigidbodyType2D::Kinematic;
        auto& collider = go.AddComponent<engine::CircleCollider2D>();
        collider.isTrigger = true;
        collider.radius = 0.25f;
        troop.body = body;
        troop.rb = rb;
        // One hidden child per direction, named after the enum's number; tests compare that name
        // with the expected direction.
        for (MovementDirections d : kAllDirections) {
            auto& eye = engine::CreateGameObject("Eyes" + std::to_string(static_cast<int>(d)), &go.transform());
            eye.SetActive(false);
            troop.eyes.push_back({d, Ref<engine::GameObject>(eye)});
        }
        troop.SetGrid(*grid);
        troop.SetOwner(owner);
        return troop;
    }

    // The trigger collider is what lets troops make contact with the cell, and it is also what
    // tests hand to the trigger methods.
    GridCellComponent& AddSolidCell(engine::Vector2Int pos, Kingdom* owner) {
        GridCellComponent& cell = AddCell(pos, owner);
        cell.gameObject().AddComponent<engine::BoxCollider2D>().isTrigger = true;
        return cell;
    }

    static engine::GameObject* ShownEye(Troop& t) {
        engine::GameObject* shown = nullptr;
        for (auto& row : t.eyes)
            if (row.spriteObj->activeSelf()) {
                EXPECT_EQ(shown, nullptr) << "one eye at a time";
                shown = row.spriteObj.Get();
            }
        return shown;
    }
};

void ExpectNear2(Vector2 a, Vector2 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
}  // namespace

TEST(TroopMovement, StartSetsBoundsFromTheGridAndTheBodyAndADiagonal) {
    TroopFixture f;
    engine::Random::InitState(7);
    Troop& troop = f.AddTroop(*f.blue, {2, 2, 0});
    f.grid->spacing = 0.5f;  // plays no part
    troop.StartMovement();
    // The body is 0.5 wide, so its centre must keep 0.25 from the edges of the 4-unit board: 0 +
    // 0.25 = 0.25 and 4 - 0.25 = 3.75.
    const engine::Rect b = TroopTestAccess::Bounds(troop);
    EXPECT_FLOAT_EQ(b.x, 0.25f);
    EXPECT_FLOAT_EQ(b.y, 0.25f);
    EXPECT_FLOAT_EQ(b.x + b.width, 3.75f);
    EXPECT_FLOAT_EQ(b.y + b.height, 3.75f);
    EXPECT_TRUE(troop.CanMove());
    EXPECT_EQ(std::fabs(troop.Direction().x), kDiagonal);
    EXPECT_EQ(std::fabs(troop.Direction().y), kDiagonal);
    ASSERT_NE(TroopFixture::ShownEye(troop), nullptr);
    EXPECT_EQ(TroopFixture::ShownEye(troop)->name,
              "Eyes" + std::to_string(static_cast<int>(Troop::GetDirectionFromVector(troop.Direction()))));
}

// A troop whose body is destroyed is not moved (the missing body is logged), and one given a new body, which may
// stand where the old one stood, moves again.
TEST(TroopMovement, ABodyDestroyedIsReportedAndANewOneMovesTheTroop) {
    TroopFixture f;
    Troop& troop = f.AddTroop(*f.blue, {2, 2, 0});
    troop.StartMovement();
    // StartMovement picks a random diagonal, so the direction has to be set after it.
    TroopTestAccess::SetDirection(troop, {1, 0});
    f.driver.Step(2);
    const float before = troop.transform().position().x;
    EXPECT_GT(before, 2);
    engine::Destroy(*troop.rb);
    f.driver.Step();
    std::vector<std::string> errors;
    auto previous = engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    const float still = troop.transform().position().x;
    f.driver.Step(2);
    EXPECT_EQ(troop.transform().position().x, still) << "no body, no move";
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("missing reference"), std::string::npos) << errors[0];
    errors.clear();
    auto& replacement = troop.gameObject().AddComponent<engine::Rigidbody2D>();
    replacement.bodyType = engine::RigidbodyType2D::Kinematic;
    troop.rb = replacement;
    f.driver.Step(2);
    engine::Log::SetSink(previous);
    EXPECT_TRUE(errors.empty());
    EXPECT_GT(troop.transform().position().x, still);
}

TEST(TroopMovement, BorderReflectsOnlyBeyondTheBoundAndClamps) {
    struct Case {
        const char* name;
        Vector3 start;
        Vector2 dir;
        Vector2 expectedPos;
        Vector2 expectedDir;
    };
    // speed 50 x 0.02 s: one unit per step; bounds 0.25 .. 3.75
    const Case cases[] = {
        {"landing exactly on the bound is not a reflection", {2.75f, 2, 0}, {1, 0}, {3.75f, 2}, {1, 0}},
        {"beyond the right bound: clamped, x negated", {3.25f, 2, 0}, {1, 0}, {3.75f, 2}, {-1, 0}},
        {"beyond the bottom bound: clamped, y negated", {2, 0.5f, 0}, {0, -1}, {2, 0.25f}, {0, 1}},
        {"a corner: both negated, the clamped position kept",
         {3.5f, 3.5f, 0},
         {kDiagonal, kDiagonal},
         {3.75f, 3.75f},
         {-kDiagonal, -kDiagonal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TroopFixture f;
        Troop& troop = f.AddTroop(*f.blue, c.start);
        troop.speed = 50;
        troop.StartMovement();
        TroopTestAccess::SetDirection(troop, c.dir);
        // One step moves 1 unit. 3.25 + 1 = 4.25 passes 3.75 and is put back there with x negated,
        // while 2.75 + 1 = 3.75 just meets the bound and keeps its direction. In the corner 3.5 +
        // 0.707 = 4.207 passes both bounds, so both components turn.
        f.driver.Step();
        const Vector3 p = troop.transform().position();
        ExpectNear2({p.x, p.y}, c.expectedPos);
        ExpectNear2(troop.Direction(), c.expectedDir);
    }
}

// Sectors are 45 degrees wide and centred on the eight directions, so their borders lie at 22.5,
// 67.5 and so on. The rows 0.1 degree to either side of a border pin it down without asking what
// happens exactly on it; 337.6 checks that the sector of Right wraps past 0.
TEST(TroopEyes, EightSectors) {
    struct Case {
        float degrees;
        MovementDirections expected;
    };
    const Case cases[] = {
        {0, MovementDirections::Right},
        {22.4f, MovementDirections::Right},
        {22.6f, MovementDirections::UpRight},
        {45, MovementDirections::UpRight},
        {67.4f, MovementDirections::UpRight},
        {67.6f, MovementDirections::Up},
        {90, MovementDirections::Up},
        {135, MovementDirections::UpLeft},
        {180, MovementDirections::Left},
        {225, MovementDirections::DownLeft},
        {270, MovementDirections::Down},
        {315, MovementDirections::DownRight},
        {337.4f, MovementDirections::DownRight},
        {337.6f, MovementDirections::Right},
    };
    for (const Case& c : cases) {
        const double r = c.degrees * 3.14159265358979323846 / 180.0;
        const Vector2 v{static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))};
        EXPECT_EQ(Troop::GetDirectionFromVector(v), c.expected) << c.degrees;
    }
    EXPECT_EQ(Troop::GetDirectionFromVector({kDiagonal, kDiagonal}), MovementDirections::UpRight);
    EXPECT_EQ(Troop::GetDirectionFromVector({-kDiagonal, kDiagonal}), MovementDirections::UpLeft);
    EXPECT_EQ(Troop::GetDirectionFromVector({-kDiagonal, -kDiagonal}), MovementDirections::DownLeft);
    EXPECT_EQ(Troop::GetDirectionFromVector({kDiagonal, -kDiagonal}), MovementDirections::DownRight);
}

TEST(TroopEyes, OnlyAChangeOfSectorSwapsTheEye) {
    TroopFixture f;
    Troop& troop = f.AddTroop(*f.blue, {2, 2, 0});
    // With no speed the troop cannot reach a border and turn, so the direction changes only when
    // the test sets it.
    troop.speed = 0;
    troop.StartMovement();
    TroopTestAccess::SetDirection(troop, {1, 0});
    f.driver.Step();
    engine::GameObject* right = TroopFixture::ShownEye(troop);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(troop.CurrentDir(), MovementDirections::Right);

    // Hidden by hand, so that a needless refresh would show as an eye coming back. {1, 0.1} points
    // about 5.7 degrees up, well within 22.5.
    right->SetActive(false);  // a direction in the same sector leaves the eyes alone
    TroopTestAccess::SetDirection(troop, Vector2{1, 0.1f}.normalized());
    f.driver.Step();
    EXPECT_EQ(TroopFixture::ShownEye(troop), nullptr);

    std::erase_if(troop.eyes, [](const DirectionWiseEyes& e) { return e.direction == MovementDirections::Up; });
    // Shown again so the step has something to hide: the old eye must go even when the new
    // direction has no row to show.
    right->SetActive(true);
    TroopTestAccess::SetDirection(troop, {0, 1});
    f.driver.Step();
    EXPECT_EQ(TroopFixture::ShownEye(troop), nullptr) << "no row for Up: no eye";
    EXPECT_EQ(troop.CurrentDir(), MovementDirections::Up);
}

// Each row puts one object to the left of a Blue troop moving left and sends a single contact. A
// bounce turns the direction to the right; whether the cell changes hands is checked apart, since
// an active building bounces but protects its cell.
TEST(TroopContact, RulesDecideBounceAndTouch) {
    enum class Other { OwnCell, NeutralCell, EnemyCell, ActiveBuilding, InactiveBuilding, Obstacle, OtherTroop };
    struct Case {
        const char* name;
        Other other;
        bool bounces;
    };
    const Case cases[] = {
        {"own cell: nothing", Other::OwnCell, false},
        {"neutral cell: bounce and take", Other::NeutralCell, true},
        {"enemy cell: bounce and neutralise", Other::EnemyCell, true},
        {"active building: bounce", Other::ActiveBuilding, true},
        {"inactive building on an enemy cell: passed through", Other::InactiveBuilding, false},
        {"tagged obstacle: bounce", Other::Obstacle, true},
        {"another troop: nothing", Other::OtherTroop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TroopFixture f;
        // The first frame runs before the troop exists. No frame is stepped later, so physics adds
        // no contact or movement of its own to the one made below.
        f.driver.Step();
        // The circle reaches left to 1.2 - 0.25 = 0.95, just into the square of cell {0, 0}, which
        // ends at 1, while the centre stays outside it. The nearest side is then the right one, so
        // a bounce reverses x.
        Troop& troop = f.AddTroop(*f.blue, {1.2f, 0.5f, 0});
        troop.StartMovement();
        TroopTestAccess::SetDirection(troop, {-1, 0});
        engine::GameObject* other = nullptr;
        GridCellComponent* cell = nullptr;
        switch (c.other) {
            case Other::OwnCell: cell = &f.AddSolidCell({0, 0}, f.blue); break;
            case Other::NeutralCell: cell = &f.AddSolidCell({0, 0}, nullptr); break;
            case Other::EnemyCell: cell = &f.AddSolidCell({0, 0}, f.red); break;
            case Other::ActiveBuilding:
            case Other::InactiveBuilding: {
                cell = &f.AddSolidCell({0, 0}, f.red);
                auto& b = cell->gameObject().AddComponent<TestBuilding>();
                // Both kinds stand on an enemy cell, so an unchanged owner shows that the building
                // kept the cell from being touched.
                b.SetActive(c.other == Other::ActiveBuilding);
                break;
            }
            case Other::Obstacle: {
                other = &engine::CreateGameObject("Rock");
                other->tag = "Obstacle";
                other->transform().SetPosition({0.5f, 0.5f, 0});
                other->AddComponent<engine::BoxCollider2D>();
                break;
            }
            case Other::OtherTroop: other = &f.AddTroop(*f.red, {0.8f, 0.5f, 0}).gameObject(); break;
        }
        if (cell) other = &cell->gameObject();
        const Ref<Kingdom> ownerBefore = cell ? cell->GetOwner() : Ref<Kingdom>();

        troop.OnTriggerEnter2D(other->GetComponent<engine::Collider2D>().Checked());

        const Vector3 p = troop.transform().position();
        if (c.bounces) {
            ExpectNear2(troop.Direction(), {1, 0});
            // A bounce moves the troop at once by 2 * 0.02 = 0.04, from 1.2 to 1.24, without
            // waiting for a physics step.
            EXPECT_NEAR(p.x, 1.2f + 2 * 0.02f, 1e-5f) << "stepped along the new direction";
        } else {
            ExpectNear2(troop.Direction(), {-1, 0});
            EXPECT_NEAR(p.x, 1.2f, 1e-6f);
        }
        if (c.other == Other::NeutralCell) EXPECT_EQ(cell->GetOwner(), Ref<Kingdom>(*f.blue));
        if (c.other == Other::EnemyCell) EXPECT_FALSE(cell->GetOwner());
        if (c.other == Other::OwnCell || c.other == Other::ActiveBuilding || c.other == Other::InactiveBuilding)
            EXPECT_EQ(cell->GetOwner(), ownerBefore) << "no touch";
    }
}

// The troop's centre is the cell's centre, so no side gives a direction to bounce to. The contact
// still counts: the troop moves 0.04 along its old direction, to about (0.472, 0.528), and the
// enemy cell turns neutral.
TEST(TroopContact, CentreInsideTheColliderKeepsTheDirection) {
    TroopFixture f;
    f.driver.Step();
    Troop& troop = f.AddTroop(*f.blue, {0.5f, 0.5f, 0});
    troop.StartMovement();
    TroopTestAccess::SetDirection(troop, {-kDiagonal, kDiagonal});
    GridCellComponent& cell = f.AddSolidCell({0, 0}, f.red);
    troop.OnTriggerEnter2D(cell.gameObject().GetComponent<engine::Collider2D>().Checked());
    ExpectNear2(troop.Direction(), {-kDiagonal, kDiagonal});
    const Vector3 p = troop.transform().position();
    ExpectNear2({p.x, p.y}, {0.5f - kDiagonal * 0.04f, 0.5f + kDiagonal * 0.04f});
    EXPECT_FALSE(cell.GetOwner());
}

TEST(TroopLostCell, MovesBackToTheSpawnPointAndSetsOffAgain) {
    TroopFixture f;
    GridCellComponent& cell = f.AddSolidCell({2, 2}, f.blue);
    Troop& troop = f.AddTroop(*f.blue, {2.5f, 2.5f, 0});
    troop.speed = 0;
    troop.StartMovement();
    // Cleared here, so the true expected at the end must come from the way back.
    troop.SetIsInit(false);
    f.driver.Step();  // first frame: subscribed
    troop.OnTriggerStay2D(cell.gameObject().GetComponent<engine::Collider2D>().Checked());
    ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(cell));

    cell.OnCellTouched(*f.red);  // the cell under the troop turns neutral
    EXPECT_TRUE(troop.IsMovingToSafePos());
    EXPECT_FALSE(troop.CurrentCell());
    EXPECT_TRUE(troop.CanMove()) << "the move back does not stop the troop";

    // Puts the cell back underfoot in the middle of the move. The cell is neutral by now, so the
    // next touch gives it to Red and it is still not Blue's.
    TroopTestAccess::SetCurrentCell(troop, Ref<IGridCell>(cell));
    cell.OnCellTouched(*f.red);  // lost again meanwhile: cleared, nothing new starts
    EXPECT_FALSE(troop.CurrentCell());

    // 0.26 s is 13 frames of 0.02 s. The move ends within the first stretch, but IsInit stays
    // false until the second, by whose end the scale is back at one and the return is over.
    f.driver.StepSeconds(0.26f);
    const Vector3 p = troop.transform().position();
    EXPECT_EQ(p, Vector3(1.5f, 1.5f, -2)) << "the spawn point's full position, z included";
    EXPECT_FALSE(troop.IsInit());
    f.driver.StepSeconds(0.26f);
    EXPECT_FALSE(troop.IsMovingToSafePos());
    EXPECT_TRUE(troop.IsInit());
    ExpectScale(troop.transform().localScale, Vector3::one());
    EXPECT_EQ(std::fabs(troop.Direction().x), kDiagonal) << "a new diagonal";
}

// Red's touch turns a cell neutral that the troop is not on, and Blue's touch gives the neutral
// cell under it to its own side. Neither may start a way back or clear the cell underfoot.
TEST(TroopLostCell, OtherCellsAndOwnGainsAreIgnored) {
    TroopFixture f;
    GridCellComponent& under = f.AddSolidCell({2, 2}, nullptr);
    GridCellComponent& elsewhere = f.AddSolidCell({0, 0}, f.blue);
    Troop& troop = f.AddTroop(*f.blue, {2.5f, 2.5f, 0});
    f.driver.Step();
    TroopTestAccess::SetCurrentCell(troop, Ref<IGridCell>(under));
    elsewhere.OnCellTouched(*f.red);
    under.OnCellTouched(*f.blue);  // the cell under it became its own
    EXPECT_FALSE(troop.IsMovingToSafePos());
    EXPECT_EQ(troop.CurrentCell(), Ref<IGridCell>(under));
}

// The second raise checks that stopping does not end the subscription: a troop started again after
// a level end must stop at the next one.
TEST(TroopLevelEnd, StopsOnEveryRaiseAndNothingElse) {
    TroopFixture f;
    Troop& troop = f.AddTroop(*f.blue, {2, 2, 0});
    troop.StartMovement();
    f.driver.Step();
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(troop.CanMove());
    const Vector3 p = troop.transform().position();
    f.driver.Step(3);
    EXPECT_EQ(troop.transform().position(), p);
    troop.StartMovement();
    EXPECT_TRUE(troop.CanMove());
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(troop.CanMove());
}

// The cell a troop stands on comes from the physics stays; the troop remembers each collider's cell, so these
// check that what it remembers follows the board.
TEST(TroopCellUnderfoot, FollowsTheCellComponentOfTheCollider) {
    TroopFixture f;
    GridCellComponent& cell = f.AddSolidCell({2, 2}, f.blue);
    Troop& troop = f.AddTroop(*f.blue, {2.5f, 2.5f, 0});
    troop.speed = 0;
    troop.StartMovement();
    f.driver.Step(2);
    ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(cell));

    // Held apart because cell is a dead reference after the next line, while its object lives on.
    engine::GameObject& square = cell.gameObject();
    engine::DestroyImmediate(cell);  // the collider stays, its cell goes
    f.driver.Step(2);
    EXPECT_FALSE(troop.CurrentCell()) << "no live cell on the collider any more";

    GridCellComponent& replacement = square.AddComponent<GridCellComponent>();
    f.driver.Step(2);
    EXPECT_EQ(troop.CurrentCell(), Ref<IGridCell>(replacement)) << "the new cell of the same collider";
}

TEST(TroopCellUnderfoot, OnlyTheTroopsOnTheLostCellGoBack) {
    TroopFixture f;
    GridCellComponent& lost = f.AddSolidCell({2, 2}, f.blue);
    GridCellComponent& kept = f.AddSolidCell({0, 0}, f.blue);
    Troop& first = f.AddTroop(*f.blue, {2.5f, 2.5f, 0});
    Troop& gone = f.AddTroop(*f.blue, {2.4f, 2.5f, 0});
    Troop& second = f.AddTroop(*f.blue, {2.6f, 2.5f, 0});
    Troop& elsewhere = f.AddTroop(*f.blue, {0.5f, 0.5f, 0});
    for (Troop* t : {&first, &gone, &second, &elsewhere}) {
        t->speed = 0;
        t->StartMovement();
        t->SetIsInit(false);
    }
    f.driver.Step(2);  // started (listening) and standing on their cells
    ASSERT_EQ(first.CurrentCell(), Ref<IGridCell>(lost));
    ASSERT_EQ(elsewhere.CurrentCell(), Ref<IGridCell>(kept));
    // Destroyed at once and with no frame after it, so the loss that follows comes when a listener
    // has just gone; the other two must still hear of it.
    engine::DestroyImmediate(gone.gameObject());

    lost.OnCellTouched(*f.red);  // turns neutral under three troops, one of them destroyed
    EXPECT_TRUE(first.IsMovingToSafePos());
    EXPECT_TRUE(second.IsMovingToSafePos());
    EXPECT_FALSE(elsewhere.IsMovingToSafePos());
    EXPECT_EQ(elsewhere.CurrentCell(), Ref<IGridCell>(kept));

    // Walking onto another cell: a later loss of the old one no longer concerns the troop.
    elsewhere.transform().SetPosition({2.5f, 2.5f, 0});
    f.driver.Step(2);
    ASSERT_EQ(elsewhere.CurrentCell(), Ref<IGridCell>(lost));
    // The old cell turns neutral here. The troop that used to stand on it now has the other one
    // underfoot, so it must not react.
    kept.OnCellTouched(*f.red);
    EXPECT_FALSE(elsewhere.IsMovingToSafePos());
}

// The troop remembers a few colliders' cells, and the cell underfoot may be one of those remembered. Cells met
// (entered or stayed on) after it take the remembered places over in turn; the cell underfoot must stay the one
// last stayed on, and a loss of it must still send the troop back.
TEST(TroopCellUnderfoot, StaysTheLastStayedOnCellWhileOtherCellsAreMet) {
    for (const bool byStays : {false, true}) {
        SCOPED_TRACE(byStays ? "met by stays" : "met by enters");
        TroopFixture f;
        GridCellComponent& under = f.AddSolidCell({3, 3}, f.blue);
        Troop& troop = f.AddTroop(*f.blue, {0.5f, 0.5f, 0});
        troop.speed = 0;
        troop.StartMovement();
        troop.SetIsInit(false);
        // No frame is stepped after this, so the cell underfoot changes only through the calls
        // below.
        f.driver.Step();  // started: listening for losses
        auto colliderOf = [](GridCellComponent& c) -> engine::Collider2D& {
            return c.gameObject().GetComponent<engine::Collider2D>().Checked();
        };
        troop.OnTriggerStay2D(colliderOf(under));
        ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under));

        std::vector<GridCellComponent*> met;
        // Six cells, {0, 0} to {2, 1}, none of them the one at {3, 3}. They are there to outnumber
        // the places the troop remembers, so that the first cell's place is reused.
        for (int i = 0; i < 6; ++i) met.push_back(&f.AddSolidCell({i % 3, i / 3}, f.blue));
        for (GridCellComponent* c : met) {
            if (byStays) {
                troop.OnTriggerStay2D(colliderOf(*c));
                ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(*c));
            } else {
                troop.OnTriggerEnter2D(colliderOf(*c));  // a cell of its own: only looked at
                ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under)) << "entering is not standing on";
            }
        }
        if (byStays) {
            // Back on the first cell, whose remembered place was taken over meanwhile.
            troop.OnTriggerStay2D(colliderOf(under));
            ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under));
            for (int i = 0; i < 3; ++i) troop.OnTriggerEnter2D(colliderOf(*met[static_cast<std::size_t>(i)]));
            ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under));
        }
        met.back()->OnCellTouched(*f.red);  // another cell's loss leaves it be
        EXPECT_FALSE(troop.IsMovingToSafePos());
        under.OnCellTouched(*f.red);
        EXPECT_TRUE(troop.IsMovingToSafePos());
        EXPECT_FALSE(troop.CurrentCell());
    }
}

// A collider whose object has no cell (another troop, mostly) is remembered as such; a cell component added to
// that object later, even in the place of a destroyed component, must still be found.
TEST(TroopCellUnderfoot, ACellAddedToAnObjectMetWithoutOneIsFound) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "in the place of a destroyed component" : "added");
        TroopFixture f;
        GridCellComponent& under = f.AddSolidCell({1, 1}, f.blue);
        Troop& troop = f.AddTroop(*f.blue, {0.5f, 0.5f, 0});
        f.driver.Step();
        troop.OnTriggerStay2D(under.gameObject().GetComponent<engine::Collider2D>().Checked());
        ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under));

        engine::GameObject& rock = engine::CreateGameObject("Rock");
        auto& collider = rock.AddComponent<engine::BoxCollider2D>();
        collider.isTrigger = true;
        auto& sprite = rock.AddComponent<engine::SpriteRenderer>();
        // Asked more than once, so that the later calls meet the remembered answer that the rock
        // has no cell. Such a stay must not clear the cell underfoot.
        for (int i = 0; i < 3; ++i) {
            troop.OnTriggerStay2D(collider);
            ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(under)) << "no cell on the rock";
        }
        // Removing the sprite and adding the cell leaves the count as it was, so a memory that
        // compared just the number of components would miss the change.
        const std::size_t before = rock.components().size();
        if (replacing) engine::DestroyImmediate(sprite);
        GridCellComponent& added = rock.AddComponent<GridCellComponent>();
        if (replacing) ASSERT_EQ(rock.components().size(), before) << "the same number of components";
        troop.OnTriggerStay2D(collider);
        EXPECT_EQ(troop.CurrentCell(), Ref<IGridCell>(added));
    }
}

// A box collider made in one block of memory, given again to the next one made once the last is freed: what an
// allocator may do at any time, here every time.
struct ReusedBox : engine::BoxCollider2D {
    // Gives out the one static block. Throws bad_alloc while a box still lives in it, or if the
    // object is over 1024 bytes or needs more than 64-byte alignment, so a test fails loudly
    // instead of going on with memory from elsewhere.
    static void* operator new(std::size_t size, std::align_val_t align) {
        if (taken || size > sizeof(block) || std::size_t(align) > kBlockAlign) throw std::bad_alloc();
        taken = true;
        return block;
    }
    static void operator delete(void*, std::align_val_t) noexcept { taken = false; }
    // Which form a new expression picks depends on the type's alignment; the plain forms forward
    // to the aligned ones, so both end up at the same block.
    static void* operator new(std::size_t size) { return operator new (size, std::align_val_t{alignof(Component)}); }
    static void operator delete(void* p) noexcept { operator delete (p, std::align_val_t{alignof(Component)}); }
    static constexpr std::size_t kBlockAlign = 64;
    // At most one ReusedBox can be alive at a time; the fixture of one round must have freed its
    // box before the next makes another.
    static inline bool taken = false;
    alignas(kBlockAlign) static inline std::byte block[1024];
};

// A remembered collider or cell that is destroyed must not be taken for what comes in its place: a collider of
// another cell made at the address where the remembered collider stood, a new cell component on the remembered
// collider's object.
TEST(TroopCellUnderfoot, WhatComesInThePlaceOfADestroyedRememberedColliderOrCellIsLookedUpAnew) {
    for (const bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "the cell's object destroyed" : "the cell component alone destroyed");
        TroopFixture f;
        GridCellComponent& first = f.AddCell({3, 3}, f.blue);
        first.gameObject().AddComponent<ReusedBox>().isTrigger = true;
        GridCellComponent& second = f.AddCell({2, 3}, f.blue);
        Troop& troop = f.AddTroop(*f.blue, {0.5f, 0.5f, 0});
        troop.speed = 0;
        f.driver.Step();
        engine::GameObject& firstObject = first.gameObject();
        engine::Collider2D* collider = firstObject.GetComponent<engine::Collider2D>().Get();
        troop.OnTriggerStay2D(*collider);
        ASSERT_EQ(troop.CurrentCell(), Ref<IGridCell>(first));
        Ref<IGridCell> expected;
        if (wholeObject) {
            // Kept as a plain address for the comparison below; the collider behind it is gone
            // after the destroy.
            const void* const old = collider;
            engine::Destroy(firstObject);
            f.driver.Step(2);  // (the memory is given back at a frame's end)
            // Throws if the first box is still alive, and otherwise lands on the same address, now
            // on the object of another cell. A memory keyed on the address alone would answer with
            // the destroyed first cell.
            auto& made = second.gameObject().AddComponent<ReusedBox>();
            made.isTrigger = true;
            ASSERT_EQ(static_cast<const void*>(&made), old) << "made where the destroyed collider stood";
            collider = &made;
            expected = second;
        } else {
            engine::Destroy(first);
            f.driver.Step();
            expected = firstObject.AddComponent<GridCellComponent>();
        }
        troop.OnTriggerStay2D(*collider);
        // Two empty Refs could compare equal, so the expected cell is first shown to be alive.
        ASSERT_TRUE(expected);
        EXPECT_EQ(troop.CurrentCell(), expected);
    }
}

TEST(TroopEyes, ADirectionBackToAnEarlierOneShowsItsEyesAgain) {
    TroopFixture f;
    Troop& troop = f.AddTroop(*f.blue, {2, 2, 0});
    troop.speed = 0;
    troop.StartMovement();
    // Right comes back twice, first straight after Left and then after Down, and Down is given
    // twice in a row. A swap has to show an eye again after it was hidden, and a repeat has to
    // leave it shown.
    const Vector2 sequence[] = {{1, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, -1}, {1, 0}};
    for (const Vector2 d : sequence) {
        TroopTestAccess::SetDirection(troop, d);
        f.driver.Step();
        ASSERT_NE(TroopFixture::ShownEye(troop), nullptr);
        EXPECT_EQ(TroopFixture::ShownEye(troop)->name,
                  "Eyes" + std::to_string(static_cast<int>(Troop::GetDirectionFromVector(d))));
    }
}
