#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Stamp.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"

using namespace engine;

namespace {
struct Rig {
    FrameDriver driver;
    GameObject& root = CreateGameObject("root");
    GameObject& mid = CreateGameObject("mid", &root.transform());
    GameObject& leaf = CreateGameObject("leaf", &mid.transform());
    GameObject& other = CreateGameObject("other");
    BoxCollider2D& box = leaf.AddComponent<BoxCollider2D>();
    CircleCollider2D& circle = other.AddComponent<CircleCollider2D>();
};
}  // namespace

// Every kind of write of stamped state gives its owner a new, larger stamp; the leaf's pose stamp follows its
// parents' writes and its re-parenting too.
TEST(ChangeStamps, EveryWriteOfStampedStateRenewsTheOwnersStamp) {
    struct Case {
        const char* what;
        std::function<Component&(Rig&)> owner;
        std::function<void(Rig&)> write;
    };
    auto leafT = [](Rig& r) -> Component& { return r.leaf.transform(); };
    const std::vector<Case> cases{
        {"whole position", leafT,
         [](Rig& r) {
             r.leaf.transform().localPosition = {1, 2, 3};
         }},
        {"one coordinate", leafT, [](Rig& r) { r.leaf.transform().localPosition.x = 5; }},
        {"a compound coordinate write", leafT, [](Rig& r) { r.leaf.transform().localPosition.y += 1; }},
        {"a compound vector write", leafT,
         [](Rig& r) {
             r.leaf.transform().localPosition += Vector3{1, 0, 0};
         }},
        {"rotation", leafT, [](Rig& r) { r.leaf.transform().localRotationZ = 30; }},
        {"scale z", leafT, [](Rig& r) { r.leaf.transform().localScale.z = 2; }},
        {"the same value again", leafT, [](Rig& r) { r.leaf.transform().localPosition = Vector3{}; }},
        {"world position", leafT,
         [](Rig& r) {
             r.leaf.transform().SetPosition({4, 4, 0});
         }},
        {"re-parenting", leafT, [](Rig& r) { r.leaf.transform().SetParent(&r.other.transform()); }},
        {"box size", [](Rig& r) -> Component& { return r.box; },
         [](Rig& r) {
             r.box.size = {2, 2};
         }},
        {"box offset x", [](Rig& r) -> Component& { return r.box; }, [](Rig& r) { r.box.offset.x = 1; }},
        {"trigger flag", [](Rig& r) -> Component& { return r.box; }, [](Rig& r) { r.box.isTrigger = true; }},
        {"radius", [](Rig& r) -> Component& { return r.circle; }, [](Rig& r) { r.circle.radius *= 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        const std::uint64_t own = c.owner(r).changeStamp();
        c.write(r);
        EXPECT_GT(c.owner(r).changeStamp(), own);
    }

    Rig r;
    const Transform& leaf = r.leaf.transform();
    std::uint64_t pose = leaf.poseStamp();
    r.root.transform().localScale = {2, 2, 1};
    EXPECT_GT(leaf.poseStamp(), pose) << "a parent's write";
    pose = leaf.poseStamp();
    r.other.transform().localPosition = {9, 9, 0};
    EXPECT_EQ(leaf.poseStamp(), pose) << "a stranger's write";
    r.mid.transform().SetParent(&r.other.transform());
    EXPECT_GT(leaf.poseStamp(), pose) << "a parent re-parented";
}

// Copies of stamped values are plain values: writing them stamps nothing and leaves the original as it was.
TEST(ChangeStamps, CopiesAreValuesOfNoComponent) {
    Rig r;
    Transform& t = r.leaf.transform();
    t.localPosition = {1, 2, 3};
    const std::uint64_t own = t.changeStamp();
    auto position = t.localPosition;
    position.x = 7;
    auto y = t.localPosition.y;
    y = 8;
    EXPECT_EQ(t.changeStamp(), own);
    EXPECT_EQ(t.localPosition.value(), (Vector3{1, 2, 3}));
    EXPECT_EQ(position.value(), (Vector3{7, 2, 3}));
    EXPECT_EQ(float(y), 8.f);
    t.localPosition = position;  // written back: a write like any other
    EXPECT_GT(t.changeStamp(), own);
    EXPECT_EQ(t.localPosition.value(), (Vector3{7, 2, 3}));
}

// The same for the stamped types that keep their owner's place beside the value (a collider's settings): copies
// of the values and of one coordinate stamp nothing, and the originals keep stamping their own component.
TEST(ChangeStamps, CopiesOfColliderSettingsAreValuesOfNoComponent) {
    Rig r;
    const std::uint64_t box = r.box.changeStamp(), circle = r.circle.changeStamp();
    auto offset = r.box.offset;
    offset.y = 4;
    offset = Vector2{5, 6};
    auto x = r.box.offset.x;
    x = 7;
    auto trigger = r.box.isTrigger;
    trigger = true;
    auto radius = r.circle.radius;
    radius *= 3;
    EXPECT_EQ(r.box.changeStamp(), box);
    EXPECT_EQ(r.circle.changeStamp(), circle);
    EXPECT_EQ(r.box.offset.value(), (Vector2{0, 0}));
    EXPECT_FALSE(r.box.isTrigger);
    EXPECT_FLOAT_EQ(r.circle.radius, 0.5f);
    EXPECT_EQ(offset.value(), (Vector2{5, 6}));
    EXPECT_EQ(float(x), 7.f);
    EXPECT_FLOAT_EQ(radius, 1.5f);
    r.circle.radius = radius;
    r.box.offset.y = 1;
    EXPECT_GT(r.circle.changeStamp(), circle);
    EXPECT_GT(r.box.changeStamp(), box);
}

// A watched component's stamps compare with every other's: being watched (or joining a group) shows in none of them.
TEST(ChangeStamps, WatchingLeavesTheStampsComparable) {
    ChangeStamps::Reset();
    Transform watched, plain;
    ChangeStamps::Watch(watched);
    StampGroup group;
    Transform grouped;
    group.Join(grouped);
    watched.localPosition.x = 1;
    plain.localPosition.x = 1;
    grouped.localPosition.x = 1;
    EXPECT_LT(watched.changeStamp(), plain.changeStamp());
    EXPECT_LT(plain.changeStamp(), grouped.changeStamp());
    EXPECT_EQ(group.stamp(), grouped.changeStamp());
    EXPECT_EQ(ChangeStamps::Now(), grouped.changeStamp());
    std::vector<Component*> changed;
    ChangeStamps::TakeChanged(changed);
    EXPECT_EQ(changed, (std::vector<Component*>{&watched}));
}

// The journal lists a watched component once at its first write since the last look, and forgets one that goes
// away; unwatched ones never appear. (Transforms of no object here: the physics world, the journal's reader in a
// running world, watches what its colliders stand on.)
TEST(ChangeStamps, TheJournalListsWatchedComponentsOnceAndForgetsTheDead) {
    ChangeStamps::Reset();
    Transform a, b, unwatched;
    auto gone = std::make_unique<Transform>();
    ChangeStamps::Watch(a);
    ChangeStamps::Watch(b);
    ChangeStamps::Watch(*gone);
    unwatched.localPosition.x = 1;
    b.localScale = {3, 3, 3};
    gone->localRotationZ = 4;
    a.localPosition.x = 1;
    b.localPosition.y = 2;
    gone.reset();
    std::vector<Component*> changed;
    ChangeStamps::TakeChanged(changed);
    EXPECT_EQ(changed, (std::vector<Component*>{&b, &a}));
    ChangeStamps::TakeChanged(changed);
    EXPECT_TRUE(changed.empty());
    a.localScale.x = 2;  // listed again after a look
    ChangeStamps::TakeChanged(changed);
    EXPECT_EQ(changed, (std::vector<Component*>{&a}));
}
