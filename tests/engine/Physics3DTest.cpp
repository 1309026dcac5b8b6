/*
 * Checks when two 3D colliders report a contact and where their shapes touch. Body places an
 * object with a collider and, if asked, a rigidbody; EnterLog keeps what OnTriggerEnter delivers
 * to its object. The first test steps frames and reads those logs and the live contact count,
 * while the second mostly calls Physics3D::Overlap directly, before any step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics3d/Collider3D.h"
#include "engine/physics3d/Physics3D.h"

using engine::Vector3;

namespace {

struct Enter {
    std::string other;
    Vector3 point;
};

class EnterLog : public engine::Component {
public:
    std::vector<Enter> enters;
    void OnTriggerEnter(engine::Collider3D& other, const Vector3& point) override {
        enters.push_back({other.gameObject().name, point});
    }
};

template <class C>
C& Body(const std::string& name, Vector3 at, bool trigger, bool body) {
    engine::GameObject& go = engine::CreateGameObject(name);
    go.transform().localPosition = at;
    C& c = go.AddComponent<C>();
    c.isTrigger = trigger;
    if (body) go.AddComponent<engine::Rigidbody3D>();
    return c;
}

}  // namespace

TEST(Physics3DContacts, EnterNeedsATriggerAndABodyAndComesOncePerMeeting) {
    struct Case {
        const char* name;
        bool triggerA, bodyA, triggerB, bodyB;
        int enters;
    };
    const Case cases[] = {
        {"trigger meets body", true, false, false, true, 1},
        {"no trigger", false, true, false, true, 0},
        {"no body", true, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FrameDriver driver;
        auto& a = Body<engine::BoxCollider3D>("A", {0, 0, 0}, c.triggerA, c.bodyA);
        auto& b = Body<engine::SphereCollider3D>("B", {0.8f, 0, 0}, c.triggerB, c.bodyB);
        EnterLog& logA = a.gameObject().AddComponent<EnterLog>();
        EnterLog& logB = b.gameObject().AddComponent<EnterLog>();
        driver.Step(5);
        ASSERT_EQ(static_cast<int>(logA.enters.size()), c.enters) << "once, not every step";
        ASSERT_EQ(static_cast<int>(logB.enters.size()), c.enters);
        // The cases without contact end here, since their logs have no entry 0 to read.
        if (c.enters == 0) continue;
        EXPECT_EQ(logA.enters[0].other, "B");
        EXPECT_EQ(logB.enters[0].other, "A");
        EXPECT_NEAR(logA.enters[0].point.x, 0.5f, 1e-5f) << "the box face nearest the sphere's centre";

        b.transform().localPosition = {3, 0, 0};
        // A default frame of 1/64 s is shorter than the 0.02 s fixed step, so one frame may hold
        // no step; two frames, 0.03125 s, hold at least one.
        driver.Step(2);
        EXPECT_EQ(engine::Physics3D::ContactCount(), 0u);
        b.transform().localPosition = {0.2f, 0, 0.1f};
        driver.Step(2);
        EXPECT_EQ(logA.enters.size(), 2u) << "parted and met again";
    }
}

TEST(Physics3DContacts, ShapesOverlapByTheirWorldSize) {
    engine::FrameDriver driver;
    auto& s1 = Body<engine::SphereCollider3D>("S1", {0, 0, 0}, true, false);
    auto& s2 = Body<engine::SphereCollider3D>("S2", {0, 0, 1.25f}, false, true);
    Vector3 point;
    s2.transform().localPosition = {0, 0, 1.75f};
    EXPECT_FALSE(engine::Physics3D::Overlap(s1, s2)) << "depth counts";
    s2.transform().localPosition = {0, 0, 1.25f};
    // At 1.25 apart, two spheres of radius 0.5 stay clear of each other. Scaled by 2, S2 reaches
    // down to 0.25 while S1 reaches up to 0.5, so the point lies midway at 0.375.
    s2.transform().localScale = {2, 2, 2};
    EXPECT_TRUE(engine::Physics3D::Overlap(s1, s2, &point));
    EXPECT_NEAR(point.z, 0.375f, 1e-5f) << "halfway through the overlap";
    auto& box = Body<engine::BoxCollider3D>("Box", {5, 0, 0}, true, false);
    auto& box2 = Body<engine::BoxCollider3D>("Box2", {5.9f, 0.5f, 0}, false, true);
    EXPECT_TRUE(engine::Physics3D::Overlap(box, box2, &point));
    // The boxes share x from 5.4 to 5.5, and the middle of that is 5.45.
    EXPECT_NEAR(point.x, 5.45f, 1e-5f);
    // This pair overlaps and has a trigger and a body, so it would count as a second contact if
    // box2 stayed active.
    box2.gameObject().SetActive(false);
    driver.Step(2);
    EXPECT_EQ(engine::Physics3D::ContactCount(), 1u) << "only the spheres; an inactive collider takes no part";
}
