#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/physics2d/Rigidbody2D.h"

using namespace engine;

namespace {

// One frame of 0.02 s is exactly one fixed step, so each Step() below is one physics step.
constexpr float kStep = 0.02f;

// Shared by the Recorders of a test; entries name objects, not components, so two Recorders on one
// object write identical lines.
std::vector<std::string> journal;

// Writes "<object> Enter <other object>" (Stay, Exit) to the journal and runs an optional reaction.
class Recorder : public Component {
public:
    std::function<void(const char*, Collider2D&)> react;
    void OnTriggerEnter2D(Collider2D& other) override { Note("Enter", other); }
    void OnTriggerStay2D(Collider2D& other) override { Note("Stay", other); }
    void OnTriggerExit2D(Collider2D& other) override { Note("Exit", other); }

private:
    void Note(const char* what, Collider2D& other) {
        // Written before the reaction runs: a reaction that throws still leaves its line, and
        // calls it sets off, such as an Exit from SetActive, come after it.
        journal.push_back(gameObject().name + " " + what + " " + other.gameObject().name);
        if (react) react(what, other);
    }
};

std::vector<std::string> TakeJournal() {
    // A moved-from vector is valid but its content is unspecified, hence the clear.
    auto out = std::move(journal);
    journal.clear();
    return out;
}

// Table tests make a new fixture for each case; its constructor empties the journal, so entries of
// the case before do not leak in.
struct PhysicsFixture {
    FrameDriver driver{kStep};
    PhysicsFixture() { journal.clear(); }

    // Makes a collider without a body, which counts as static: two such boxes never form a
    // contact, however they overlap. The position is local, so under a parent it is relative to
    // that parent.
    GameObject& Box(const std::string& name, Vector2 at, Vector2 size = {1, 1}, bool trigger = true,
                    Transform* parent = nullptr) {
        GameObject& go = CreateGameObject(name, parent);
        go.transform().localPosition = at;
        auto& box = go.AddComponent<BoxCollider2D>();
        box.size = size;
        box.isTrigger = trigger;
        go.AddComponent<Recorder>();
        return go;
    }
    // A troop: kinematic body and a circle trigger.
    GameObject& Troop(const std::string& name, Vector2 at, float radius = 0.25f) {
        GameObject& go = CreateGameObject(name);
        go.transform().localPosition = at;
        go.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
        auto& circle = go.AddComponent<CircleCollider2D>();
        circle.radius = radius;
        circle.isTrigger = true;
        go.AddComponent<Recorder>();
        return go;
    }
    void Step(int n = 1) { driver.Step(n); }
};

Rigidbody2D& BodyOf(GameObject& go) { return go.GetComponent<Rigidbody2D>().Checked(); }

// The contacts the troops' calls report as live, from the troops' side: an enter adds one (never twice), an exit
// removes one that was there, and with `checkStays` a stay must be of a live one.
using LiveContacts = std::set<std::pair<const Collider2D*, const Collider2D*>>;
void TrackLiveContacts(const std::vector<GameObject*>& troops, LiveContacts& live, bool checkStays) {
    for (GameObject* t : troops) {
        const Collider2D* self = t->GetComponent<Collider2D>().Get();
        t->GetComponent<Recorder>()->react = [&live, self, checkStays](const char* what, Collider2D& other) {
            const std::string w = what;
            if (w == "Enter") EXPECT_TRUE(live.insert({self, &other}).second);
            if (w == "Exit") EXPECT_EQ(live.erase({self, &other}), 1u);
            if (checkStays && w == "Stay") EXPECT_TRUE(live.count({self, &other}));
        };
    }
}

// What testing every pair finds: each troop's overlaps with the other troops and the active cells, from the troop's
// side (one of the two a trigger).
LiveContacts EveryPairContacts(const std::vector<GameObject*>& troops, const std::vector<GameObject*>& cells) {
    LiveContacts expected;
    for (GameObject* t : troops) {
        const Collider2D& a = t->GetComponent<Collider2D>().Checked();
        auto test = [&](GameObject* o) {
            const Collider2D& b = o->GetComponent<Collider2D>().Checked();
            if ((a.isTrigger || b.isTrigger) && a.worldShape().Overlaps(b.worldShape())) expected.insert({&a, &b});
        };
        for (GameObject* o : troops)
            if (o != t) test(o);
        for (GameObject* c : cells)
            if (c->activeInHierarchy()) test(c);
    }
    return expected;
}

}  // namespace

TEST(PhysicsContacts, EnterOnceThenStayEveryStepThenExit) {
    PhysicsFixture f;
    f.Box("cell", {0, 0});
    GameObject& troop = f.Troop("troop", {3, 0});
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());

    BodyOf(troop).MovePosition({0.5f, 0});
    EXPECT_EQ(troop.transform().position().x, 3);  // applied by the step, not at the call
    f.Step();
    EXPECT_EQ(troop.transform().position().x, 0.5f);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));

    f.Step(2);
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"cell Stay troop", "troop Stay cell", "cell Stay troop", "troop Stay cell"}));

    BodyOf(troop).MovePosition({2, 0});
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST(PhysicsContacts, NeedATriggerAndAMovingBody) {
    // OnParent puts a kinematic body on a parent object and none on the box itself, to show that a
    // collider belongs to the body above it.
    enum class Body { None, Kinematic, Dynamic, Static, OnParent };
    struct Case {
        const char* name;
        bool triggerA, triggerB;
        Body bodyA, bodyB;
        bool contact;
    };
    // The rule behind the table: at least one of the two is a trigger, and at least one belongs to
    // a kinematic or dynamic body. Which side brings the trigger and which the body does not
    // matter.
    const Case cases[] = {
        {"two triggers without bodies", true, true, Body::None, Body::None, false},
        {"trigger meets a kinematic body", true, false, Body::None, Body::Kinematic, true},
        {"kinematic trigger meets a plain collider", false, true, Body::None, Body::Kinematic, true},
        {"no trigger on either side", false, false, Body::Kinematic, Body::Kinematic, false},
        {"dynamic body counts as moving", true, true, Body::None, Body::Dynamic, true},
        {"static body counts as none", true, true, Body::Static, Body::None, false},
        {"two kinematic triggers", true, true, Body::Kinematic, Body::Kinematic, true},
        {"body on a parent", true, true, Body::None, Body::OnParent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        auto make = [&](const char* name, bool trigger, Body body, Vector2 at) {
            Transform* parent = nullptr;
            if (body == Body::OnParent) {
                // The parent stays at the origin, so the box's local position is its world
                // position as in the other cases.
                GameObject& p = CreateGameObject(std::string(name) + "-parent");
                p.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
                parent = &p.transform();
            }
            GameObject& go = f.Box(name, at, {1, 1}, trigger, parent);
            if (body == Body::Kinematic) go.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
            if (body == Body::Dynamic) go.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Dynamic;
            if (body == Body::Static) go.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Static;
        };
        make("a", c.triggerA, c.bodyA, {0, 0});
        // Half a unit off on both axes, the unit boxes share a 0.5 by 0.5 area, so triggers and
        // bodies alone decide the result.
        make("b", c.triggerB, c.bodyB, {0.5f, 0.5f});
        f.Step();
        const auto j = TakeJournal();
        // Counting shows a doubled call as well as a missing one. Both sides must hear the
        // contact, the plain collider included.
        EXPECT_EQ(std::count(j.begin(), j.end(), "a Enter b"), c.contact ? 1 : 0);
        EXPECT_EQ(std::count(j.begin(), j.end(), "b Enter a"), c.contact ? 1 : 0);
    }
}

TEST(PhysicsContacts, TwoCollidersOfOneBodyNeverTouch) {
    PhysicsFixture f;
    GameObject& troop = f.Troop("troop", {0, 0});
    // The part has no body of its own and so belongs to the troop's. It overlaps the troop's
    // circle fully and both are triggers, which leaves the shared body as the reason for silence.
    GameObject& part = f.Box("part", {0, 0}, {1, 1}, true, &troop.transform());
    (void)part;
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
}

// Colliders of one contact group never touch, whether both move or one is static; others still touch them; a
// contact ends at the step after its sides joined one group, and begins again once they leave it.
TEST(PhysicsContacts, CollidersOfOneContactGroupNeverTouch) {
    PhysicsFixture f;
    GameObject& a = f.Troop("a", {0, 0});
    GameObject& b = f.Troop("b", {0.2f, 0});
    GameObject& cell = f.Box("cell", {0, 0});
    auto group = [](GameObject& go, int g) { go.GetComponent<Collider2D>().Checked().SetContactGroup(g); };
    group(a, 1);
    group(b, 1);
    group(cell, 1);
    f.Step(2);
    EXPECT_TRUE(TakeJournal().empty());

    group(cell, 2);
    f.Step();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"a Enter cell", "cell Enter a", "b Enter cell", "cell Enter b"}));

    group(b, 2);  // now with the cell, apart from a
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a Enter b", "b Enter a", "a Stay cell", "cell Stay a",
                                                       "b Exit cell", "cell Exit b"}));
    group(b, 0);
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"b Enter cell", "cell Enter b", "a Stay b", "b Stay a",
                                                       "a Stay cell", "cell Stay a"}));
}

// A moving circle's settings are kept from step to step while they stay: each write of one (its offset, its
// radius, whether it is a trigger) is seen at the next step.
TEST(PhysicsContacts, AMovingCirclesSettingsWrittenBetweenStepsCountAtTheNext) {
    PhysicsFixture f;
    f.Box("cell", {0, 0}, {1, 1}, false);
    GameObject& troop = f.Troop("troop", {-3, 0});
    auto& circle = troop.GetComponent<CircleCollider2D>().Checked();
    f.Step(2);
    EXPECT_TRUE(TakeJournal().empty());
    circle.offset = {3, 0};
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    circle.offset = {0, 0};
    circle.radius = 3;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Stay troop", "troop Stay cell"}));
    circle.isTrigger = false;  // two solid colliders: no contact
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
    circle.isTrigger = true;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    circle.radius = 0.25f;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
}

// The same for writes made inside a call, while the collider is not registered, and while it does not move.
TEST(PhysicsContacts, AMovingCirclesSettingsWrittenAnywhereCountAtTheNextStep) {
    PhysicsFixture f;
    f.Box("cell", {0, 0}, {1, 1}, false);
    GameObject& troop = f.Troop("troop", {0, 0});
    auto& circle = troop.GetComponent<CircleCollider2D>().Checked();
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    troop.GetComponent<Recorder>()->react = [&](const char* what, Collider2D&) {
        if (std::string(what) == "Stay") circle.offset = {5, 0};
    };
    f.Step(2);
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"cell Stay troop", "troop Stay cell", "cell Exit troop", "troop Exit cell"}));
    troop.GetComponent<Recorder>()->react = nullptr;

    circle.SetEnabled(false);
    circle.offset = {0, 0};
    circle.SetEnabled(true);
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));

    BodyOf(troop).bodyType = RigidbodyType2D::Static;  // no moving side: the contact ends
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
    circle.offset = {5, 0};
    f.Step();
    BodyOf(troop).bodyType = RigidbodyType2D::Kinematic;  // moving again, with the offset written meanwhile
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
    circle.offset = {0, 0};
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
}

TEST(PhysicsContacts, DeliveredInColliderIdOrder) {
    PhysicsFixture f;
    // Cells made in this order; the troop overlaps all three, the last reported is the last made.
    f.Box("c1", {0, 0});
    f.Box("c2", {1, 0});
    f.Box("c3", {0, 1});
    // The three unit boxes meet at the corner (0.5, 0.5), so a small circle there touches them
    // all. The pairs come sorted by collider id, and within a pair the side with the lower id is
    // told first.
    GameObject& troop = f.Troop("troop", {0.5f, 0.5f}, 0.3f);
    troop.GetComponent<Recorder>()->react = nullptr;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"c1 Enter troop", "troop Enter c1", "c2 Enter troop",
                                                       "troop Enter c2", "c3 Enter troop", "troop Enter c3"}));
    // A fresh contact enters in the same step as older ones stay: enters first.
    f.Box("c4", {1, 1});
    f.Step();
    EXPECT_EQ(TakeJournal(),  // the troop's id is below c4's, so its side comes first
              (std::vector<std::string>{"troop Enter c4", "c4 Enter troop", "c1 Stay troop", "troop Stay c1",
                                        "c2 Stay troop", "troop Stay c2", "c3 Stay troop", "troop Stay c3"}));
}

// On a busy board many contacts begin at each step among many that go on: every stay still comes in the order of
// the two colliders' ids, as each step's new contacts were placed among the old ones.
TEST(PhysicsContacts, StaysOfABusyBoardComeInColliderIdOrder) {
    PhysicsFixture f;
    Random::InitState(5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) f.Box("c", {x * 1.f, y * 1.f});
    std::vector<GameObject*> troops;
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<Key> stays;
    for (int i = 0; i < 60; ++i) {
        GameObject& t = f.Troop("t", {Random::Range(0.f, 9.f), Random::Range(0.f, 9.f)}, Random::Range(0.1f, 0.6f));
        const std::uint64_t self = t.GetComponent<Collider2D>()->GetInstanceID();
        t.GetComponent<Recorder>()->react = [&stays, self](const char* what, Collider2D& other) {
            if (std::string(what) != "Stay") return;
            const std::uint64_t o = other.GetInstanceID();
            stays.push_back({std::min(self, o), std::max(self, o)});
        };
        troops.push_back(&t);
    }
    f.Step();
    std::size_t heard = 0;
    for (int step = 0; step < 40; ++step) {
        for (GameObject* t : troops)
            BodyOf(*t).MovePosition(t->transform().position() +
                                    Vector3(Random::Range(-0.3f, 0.3f), Random::Range(-0.3f, 0.3f)));
        stays.clear();
        f.Step();
        // (A contact of two troops is heard by both, one after the other.)
        EXPECT_TRUE(std::is_sorted(stays.begin(), stays.end())) << "step " << step;
        heard += stays.size();
    }
    EXPECT_GT(heard, 40u * 60u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

TEST(PhysicsContacts, ExceptionInACallbackIsLoggedAndTheRestGoOn) {
    PhysicsFixture f;
    GameObject& cell = f.Box("cell", {0, 0});
    // The Recorder writes its line before it reacts, so the failed call still shows in the
    // journal; the troop's side of the same pair must follow.
    cell.GetComponent<Recorder>()->react = [](const char*, Collider2D&) { throw std::runtime_error("boom"); };
    f.Troop("troop", {0, 0});
    // The difference is what counts, so the total need not start at zero here.
    const int faults = FaultCount();
    f.Step();
    EXPECT_EQ(FaultCount(), faults + 1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
}

TEST(PhysicsContacts, DisabledComponentsHearThemInactiveObjectsDoNot) {
    PhysicsFixture f;
    GameObject& cell = f.Box("cell", {0, 0});
    // This switches off the listener, not the collider: the contact still exists and the disabled
    // Recorder is still told of it.
    cell.GetComponent<Recorder>()->SetEnabled(false);
    f.Troop("troop", {0, 0});
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    cell.SetActive(false);  // the contact ends at once: only the troop, still active, hears it
    // No step lies between SetActive and this check, so the Exit was delivered inside that call.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"troop Exit cell"}));
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST(PhysicsContacts, ColliderDeactivatedInACallbackStopsAtOnce) {
    PhysicsFixture f;
    GameObject& a = f.Box("a", {0, 0});
    f.Box("b", {0.5f, 0});
    GameObject& troop = f.Troop("troop", {0.25f, 0});
    // On touching a, the troop switches a off; b's calls in the same step still come.
    troop.GetComponent<Recorder>()->react = [&](const char* what, Collider2D& other) {
        if (std::string(what) == "Enter" && &other.gameObject() == &a) a.SetActive(false);
    };
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a Enter troop", "troop Enter a", "troop Exit a",
                                                       "b Enter troop", "troop Enter b"}));
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"b Stay troop", "troop Stay b"}));
    EXPECT_FALSE(a.GetComponent<BoxCollider2D>()->IsSimulated());

    // Back on: a fresh contact.
    troop.GetComponent<Recorder>()->react = nullptr;
    a.SetActive(true);
    f.Step();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"a Enter troop", "troop Enter a", "b Stay troop", "troop Stay b"}));
}

TEST(PhysicsContacts, CollidersSwitchedOffBeforeTheirTurnGetNoCall) {
    PhysicsFixture f;
    f.Box("a", {0, 0});
    GameObject& b = f.Box("b", {0.5f, 0});
    GameObject& troop = f.Troop("troop", {0.25f, 0});
    troop.GetComponent<Recorder>()->react = [&](const char*, Collider2D&) {
        b.GetComponent<BoxCollider2D>()->SetEnabled(false);
    };
    f.Step();
    // b never entered, so it gets no exit either.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a Enter troop", "troop Enter a"}));
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a Stay troop", "troop Stay a"}));
}

TEST(PhysicsContacts, DestructionInsideCallbacksIsSafe) {
    struct Case {
        const char* name;
        bool immediate;
        bool destroyOther;  // else the troop destroys itself
        std::vector<std::string> firstStep;
        std::vector<std::string> secondStep;
    };
    const Case cases[] = {
        {"other at once", true, true, {"troop Enter a", "troop Exit a", "troop Enter b"}, {"troop Stay b"}},
        {"self at once", true, false, {"troop Enter a"}, {}},
        // Deferred: the object lives to the end of the frame, and its contacts end when it goes.
        {"other at the end of the frame",
         false,
         true,
         {"troop Enter a", "troop Enter b", "troop Exit a"},
         {"troop Stay b"}},
        {"self at the end of the frame", false, false, {"troop Enter a", "troop Enter b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        GameObject& a = f.Box("a", {0, 0});
        f.Box("b", {0.5f, 0});
        a.GetComponent<Recorder>()->SetEnabled(false);
        GameObject& troop = f.Troop("troop", {0.25f, 0});
        Ref<GameObject> aRef(a), troopRef(troop);
        bool done = false;
        troop.GetComponent<Recorder>()->react = [&](const char*, Collider2D& other) {
            if (done || &other.gameObject() != aRef.Get()) return;
            done = true;
            GameObject& victim = c.destroyOther ? *aRef : *troopRef;
            if (c.immediate)
                DestroyImmediate(victim);
            else
                Destroy(victim);
        };
        const int faults = FaultCount();
        f.Step();
        auto j = TakeJournal();
        std::erase_if(j, [](const std::string& s) { return s.rfind("troop", 0) != 0; });
        EXPECT_EQ(j, c.firstStep);
        f.Step();
        j = TakeJournal();
        std::erase_if(j, [](const std::string& s) { return s.rfind("troop", 0) != 0; });
        EXPECT_EQ(j, c.secondStep);
        EXPECT_EQ(FaultCount(), faults);
    }
}

TEST(PhysicsContacts, ComponentsAddedOrRemovedDuringACallAreHandledOnce) {
    PhysicsFixture f;
    f.Box("cell", {0, 0});
    GameObject& troop = f.Troop("troop", {0, 0});
    // With the one that Troop adds, the object now has three Recorders.
    auto& second = troop.AddComponent<Recorder>();
    auto& third = troop.AddComponent<Recorder>();
    // The first listener removes the second and adds a new one: the second is not called, the third once,
    // and the newcomer (already awake) hears the same call.
    troop.GetComponents<Recorder>()[0]->react = [&](const char* what, Collider2D&) {
        // Acts on Enter alone: at the later Stay the second Recorder no longer exists, and another
        // newcomer would spoil the count.
        if (std::string(what) != "Enter") return;
        DestroyImmediate(second);
        troop.AddComponent<Recorder>();
    };
    int thirdCalls = 0;
    third.react = [&](const char*, Collider2D&) { ++thirdCalls; };
    f.Step();
    auto j = TakeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "troop Enter cell"), 3);  // first, third, newcomer
    EXPECT_EQ(thirdCalls, 1);
    // Three Recorders remain after the swap, so the Stay is heard three times.
    f.Step();
    j = TakeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "troop Stay cell"), 3);
}

// The exits of contacts that a step ends go to the listeners the calls before found: one that adds a listener
// during its exit has the newcomer hear the same exit, and one that destroys the other side leaves that side unheard.
TEST(PhysicsContacts, ExitCallsThatChangeTheListOrDestroyTheOtherSide) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroys the other side" : "adds a listener");
        PhysicsFixture f;
        GameObject& cell = f.Box("cell", {0, 0});
        GameObject& troop = f.Troop("troop", {0, 0});
        f.Step(2);
        TakeJournal();
        GameObject& listener = destroy ? cell : troop;
        listener.GetComponent<Recorder>()->react = [&, destroy](const char* what, Collider2D&) {
            if (std::string(what) != "Exit") return;
            if (destroy)
                DestroyImmediate(troop);
            else
                troop.AddComponent<Recorder>();
        };
        const int faults = FaultCount();
        BodyOf(troop).MovePosition({2, 0});
        f.Step();
        const std::vector<std::string> expected =
            destroy ? std::vector<std::string>{"cell Exit troop"}
                    : std::vector<std::string>{"cell Exit troop", "troop Exit cell", "troop Exit cell"};
        EXPECT_EQ(TakeJournal(), expected);
        EXPECT_EQ(FaultCount(), faults);
    }
}

TEST(PhysicsContacts, ReparentingInsideACallbackMovesTheColliderFromTheNextStep) {
    PhysicsFixture f;
    GameObject& far = CreateGameObject("far");
    far.transform().localPosition = {10, 0};
    GameObject& cell = f.Box("cell", {0, 0});
    GameObject& troop = f.Troop("troop", {0, 0});
    troop.GetComponent<Recorder>()->react = [&](const char* what, Collider2D&) {
        // false keeps the local position (0, 0), so under far the cell jumps to (10, 0). The step
        // under way still reports the contact it had found; the Exit follows at the next one.
        if (std::string(what) == "Enter") cell.transform().SetParent(&far.transform(), false);
    };
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
    EXPECT_EQ(Physics2D::OverlapPoint({10, 0}).Get(), cell.GetComponent<BoxCollider2D>().Get());

    // Put under the troop's body, the cell moves with it and no longer touches it (one body).
    cell.transform().SetParent(&troop.transform(), false);
    // The cell's local position is still (0, 0), so it rides at the troop's centre and covers x
    // -5.5..-4.5 after the move.
    BodyOf(troop).MovePosition({-5, 0});
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(cell.GetComponent<BoxCollider2D>()->attachedRigidbody().Get(), &BodyOf(troop));
    // The troop's circle ends at -5.25, so the point -5.4 lies in the cell alone and a hit proves
    // that the cell has moved.
    EXPECT_EQ(Physics2D::OverlapPoint({-5.4f, 0}, 1).Get(), cell.GetComponent<BoxCollider2D>().Get());
}

TEST(PhysicsContacts, StaticCollidersFollowTheirTransforms) {
    PhysicsFixture f;
    GameObject& board = CreateGameObject("board");
    GameObject& cell = f.Box("cell", {0, 0}, {1, 1}, true, &board.transform());
    f.Troop("troop", {3, 0});
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());
    board.transform().localPosition = {3, 0};  // a parent move carries the cell onto the troop
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    // Both changes are needed for the Exit. The centre goes to 3 + 0.5 = 3.5, and at width 0.1 the
    // left edge is 3.45, beyond the troop's 3.25; at full width it would be 3.0 and still touch.
    cell.transform().localScale = {0.1f, 0.1f, 1};  // shrunk, it is no longer touched
    cell.transform().localPosition = {0.5f, 0};
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit troop", "troop Exit cell"}));
}

// Static colliders are skipped while nothing their shape is made of changed: each of those changes, made far
// from the troop, must still bring the cell onto it at the next step.
TEST(PhysicsContacts, StaticCollidersSeeEveryChangeOfWhatMakesThem) {
    struct Case {
        const char* what;
        std::function<void(Transform& top, Transform& mid, GameObject& cell)> change;
    };
    const std::vector<Case> cases = {
        {"grandparent moved",
         [](Transform& top, Transform&, GameObject&) {
             top.localPosition = {3, 0};
         }},
        {"grandparent scaled",
         [](Transform& top, Transform&, GameObject&) {
             top.localScale = {2.5f, 1, 1};
         }},
        {"parent rotated", [](Transform&, Transform& mid, GameObject&) { mid.localRotationZ = 180; }},
        {"box offset",
         [](Transform&, Transform&, GameObject& cell) {
             cell.GetComponent<BoxCollider2D>()->offset = {3, 0};
         }},
        {"box size",
         [](Transform&, Transform&, GameObject& cell) {
             cell.GetComponent<BoxCollider2D>()->size = {7, 1};
         }},
        {"re-parented under a moved object",
         [](Transform& top, Transform&, GameObject& cell) {
             GameObject& other = CreateGameObject("other");
             other.transform().localPosition = top.localPosition + Vector3(6.5f, 0);
             cell.transform().SetParent(&other.transform(), false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsFixture f;
        // Other parents, each with a cell, so that the parents' poses do not all fit the cache of poses.
        for (int k = 0; k < 12; ++k) {
            GameObject& p = CreateGameObject("p");
            p.transform().localPosition = {float(k), 20};
            f.Box("far", {0, 0}, {1, 1}, true, &p.transform());
        }
        GameObject& top = CreateGameObject("top");
        GameObject& mid = CreateGameObject("mid", &top.transform());
        mid.transform().localPosition = {3.5f, 0};  // the cell at 2, at 5 (the troop's place) when turned
        GameObject& cell = f.Box("cell", {-1.5f, 0}, {1, 1}, true, &mid.transform());
        f.Troop("troop", {5, 0});
        f.Step(3);
        ASSERT_TRUE(TakeJournal().empty());
        c.change(top.transform(), mid.transform(), cell);
        f.Step();
        EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
    }
}

// The static pass compares each collider with a copy kept at its place in the list of static colliders: that
// copy must follow the collider when others leave the list (a swap) or it leaves and comes back.
TEST(PhysicsContacts, StaticCollidersKeepTheirOwnCopiesWhenOthersComeAndGo) {
    PhysicsFixture f;
    std::vector<GameObject*> cells;
    for (int k = 0; k < 6; ++k) cells.push_back(&f.Box("cell" + std::to_string(k), {float(k), 10}));
    // Made after the six cells and so the last static collider: it is the one moved into the free
    // place when cell1 leaves. It is a circle, so a copy mixed up with a box would differ in kind
    // as well.
    GameObject& round = CreateGameObject("round");
    round.transform().localPosition = {20, 0};
    auto& circle = round.AddComponent<CircleCollider2D>();
    circle.radius = 0.5f;
    circle.isTrigger = true;
    round.AddComponent<Recorder>();
    f.Troop("troop", {0, 0});
    f.Step();
    // The next step runs with the list rearranged but nothing moved, and the changes to round come
    // after that.
    cells[1]->SetActive(false);  // the last static one takes its place in the list
    f.Step();
    round.transform().localPosition = {0, 0};
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"round Enter troop", "troop Enter round"}));
    // With radius 0.01 at 0.6 the circle begins at 0.59 and the troop ends at 0.25, so the contact
    // ends.
    circle.radius = 0.01f;
    round.transform().localPosition = {0.6f, 0};  // out of reach unless its radius grows again
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"round Exit troop", "troop Exit round"}));
    // The radius alone changes: at 0.5 the circle begins at 0.1 and reaches the troop again.
    circle.radius = 0.5f;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"round Enter troop", "troop Enter round"}));

    // A cell made moving and static again, and one that comes back, are still followed.
    auto& body = cells[4]->AddComponent<Rigidbody2D>();
    body.bodyType = RigidbodyType2D::Kinematic;
    f.Step();
    // A step with the kinematic body lies before this, so cell4 has really left the static
    // colliders before it returns to them.
    DestroyImmediate(body);
    cells[1]->SetActive(true);
    f.Step();
    // cell4 covers y -0.2..0.8 and cell1 -0.8..0.2, so both reach the troop at the origin, while
    // round goes far away in the same step.
    cells[4]->transform().localPosition = {0, 0.3f};
    cells[1]->transform().localPosition = {0, -0.3f};
    round.transform().localPosition = {20, 0};
    // Drops the Stay lines that round and the troop wrote during the two steps above.
    TakeJournal();
    f.Step();
    // Enters come before the exit, and cell1 before cell4: the order follows the collider ids, not
    // the order in which the cells came back or were moved.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell1 Enter troop", "troop Enter cell1", "cell4 Enter troop",
                                                       "troop Enter cell4", "round Exit troop", "troop Exit round"}));
}

// Delivery keeps where an object's listeners stand in its list of components: a listener removed or added
// between steps must be seen at the next one.
TEST(PhysicsContacts, ListenersRemovedOrAddedBetweenStepsAreSeen) {
    PhysicsFixture f;
    f.Box("cell", {0, 0});
    GameObject& troop = f.Troop("troop", {0, 0});
    auto& second = troop.AddComponent<Recorder>();
    int secondCalls = 0;
    second.react = [&](const char*, Collider2D&) { ++secondCalls; };
    f.Step(2);
    // One Enter and one Stay, a call for each step.
    EXPECT_EQ(secondCalls, 2);
    DestroyImmediate(*troop.GetComponents<Recorder>()[0]);  // the second one moves down the list
    TakeJournal();
    f.Step();
    // The troop's line appears once, since one of its two Recorders is gone; the counter shows
    // that the survivor is the second one.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Stay troop", "troop Stay cell"}));
    EXPECT_EQ(secondCalls, 3);
    troop.AddComponent<Recorder>();
    f.Step();
    // The new Recorder has no reaction, so the troop's line doubles while secondCalls grows by
    // just one.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Stay troop", "troop Stay cell", "troop Stay cell"}));
    EXPECT_EQ(secondCalls, 4);
}

// One of many parents moves at each step: the pose of every parent is worked out anew, whichever cache entry
// held it before.
TEST(PhysicsContacts, ManyMovingParentsCarryTheirCells) {
    PhysicsFixture f;
    std::vector<GameObject*> parents;
    for (int k = 0; k < 12; ++k) {
        GameObject& p = CreateGameObject("p");
        // Parents stand 3 apart at y 10, out of the troop's reach until their turn comes.
        p.transform().localPosition = {float(3 * k), 10};
        f.Box("cell" + std::to_string(k), {0, 0}, {1, 1}, true, &p.transform());
        parents.push_back(&p);
    }
    f.Troop("troop", {0, 0});
    f.Step();
    for (int k = 0; k < 12; ++k) {
        // Just the parent moves; the cell's own values stay as they were, so the contact depends
        // on the parent's pose being read anew.
        parents[k]->transform().localPosition = {0, 0};
        f.Step();
        const std::string cell = "cell" + std::to_string(k);
        // The cells were made before the troop, so the cell's side comes first.
        EXPECT_EQ(TakeJournal(), (std::vector<std::string>{cell + " Enter troop", "troop Enter " + cell})) << k;
        parents[k]->transform().localPosition = {float(3 * k), 10};
        f.Step();
        EXPECT_EQ(TakeJournal(), (std::vector<std::string>{cell + " Exit troop", "troop Exit " + cell})) << k;
    }
}

TEST(PhysicsContacts, RigidbodyAddedOrRemovedLaterReclassifies) {
    PhysicsFixture f;
    f.Box("cell", {0, 0});
    // The rover lies wholly inside the cell and never moves in this test, so each contact that
    // comes or goes is due to its body alone.
    GameObject& rover = f.Box("rover", {0, 0}, {0.5f, 0.5f}, true);
    f.Step();
    EXPECT_TRUE(TakeJournal().empty());  // no body yet
    auto& rb = rover.AddComponent<Rigidbody2D>();
    rb.bodyType = RigidbodyType2D::Kinematic;
    f.Step();
    EXPECT_EQ(TakeJournal().size(), 2u);
    // A static body counts as none, so the pair ends although the shapes still overlap.
    rb.bodyType = RigidbodyType2D::Static;
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit rover", "rover Exit cell"}));
    rb.bodyType = RigidbodyType2D::Kinematic;
    f.Step();
    // Discards the new Enter pair, so that the last check sees just what removing the body brings.
    TakeJournal();
    DestroyImmediate(rb);
    f.Step();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Exit rover", "rover Exit cell"}));
}

TEST(PhysicsBodies, MovePositionVelocityAndStaticBodies) {
    PhysicsFixture f;
    GameObject& troop = f.Troop("troop", {0, 0});
    // Moves are two-dimensional and must leave the depth alone, which the check for (2, 3, 5)
    // shows.
    troop.transform().localPosition.z = 5;
    Rigidbody2D& rb = BodyOf(troop);
    rb.MovePosition({1, 1});
    rb.MovePosition({2, 3});  // the last call wins
    f.Step();
    EXPECT_EQ(troop.transform().position(), Vector3(2, 3, 5));
    // 50 units a second over one step of 0.02 s is 1 unit, from x 2 to 3.
    rb.velocity = {50, 0};
    f.Step();
    EXPECT_EQ(troop.transform().position().x, 3);
    // Cleared so that the requested move is all that could still shift the body; a static one
    // ignores it and stays at (3, 3).
    rb.velocity = {};
    rb.bodyType = RigidbodyType2D::Static;
    rb.MovePosition({9, 9});
    f.Step();
    EXPECT_EQ(rb.position(), Vector2(3, 3));
}

TEST(PhysicsBodies, AMoveAskedInFixedUpdateIsAppliedAndSeenInThatStep) {
    // Asks for one unit to the right in each fixed step and notes where it stood when it asked.
    struct Walker : Component {
        void FixedUpdate() override {
            const Vector3 p = transform().position();
            GetComponent<Rigidbody2D>()->MovePosition({p.x + 1, p.y});
            seenX = p.x;
        }
        // Starts at -1 because the first run sets it to 0: a FixedUpdate that never ran can be
        // told from one that did.
        float seenX = -1;
    };
    PhysicsFixture f;
    f.Box("cell", {2, 0});
    GameObject& troop = f.Troop("troop", {0, 0});
    Walker& walker = troop.AddComponent<Walker>();
    // FixedUpdate sees x 0, then the body moves to 1 in the same step. The troop now ends at 1.25
    // and the cell begins at 1.5, so there is no contact yet.
    f.Step();
    EXPECT_EQ(walker.seenX, 0);
    EXPECT_EQ(troop.transform().position().x, 1);
    EXPECT_TRUE(TakeJournal().empty());
    f.Step();  // moved onto the cell by this step's own move
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"cell Enter troop", "troop Enter cell"}));
}

TEST(PhysicsQueries, OverlapPointHonoursTheLayerMask) {
    PhysicsFixture f;
    GameObject& low = f.Box("low", {0, 0}, {2, 2});
    low.layer = 8;
    GameObject& high = f.Box("high", {0, 0}, {2, 2});
    high.layer = 9;
    GameObject& hidden = f.Box("hidden", {5, 0});
    hidden.layer = Physics2D::kIgnoreRaycastLayer;
    struct Case {
        const char* name;
        Vector2 point;
        int mask;
        const GameObject* expected;
    };
    const Case cases[] = {
        {"only layer 9", {0.5f, 0.5f}, 1 << 9, &high},
        {"only layer 8", {0.5f, 0.5f}, 1 << 8, &low},
        {"both: the lower id", {0.5f, 0.5f}, (1 << 8) | (1 << 9), &low},
        {"edge counts", {1, 1}, 1 << 9, &high},
        {"no layer", {0.5f, 0.5f}, 0, nullptr},
        {"outside", {1.5f, 0}, Physics2D::kAllLayers, nullptr},
        {"default mask skips Ignore Raycast", {5, 0}, Physics2D::kDefaultRaycastLayers, nullptr},
        {"all layers include it", {5, 0}, Physics2D::kAllLayers, &hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Collider2D> hit = Physics2D::OverlapPoint(c.point, c.mask);
        EXPECT_EQ(hit ? &hit->gameObject() : nullptr, c.expected);
        RaycastHit2D ray = Physics2D::Raycast(c.point, {0, 0}, 1.f, c.mask);  // a zero ray probes the point
        EXPECT_EQ(ray ? &ray.collider->gameObject() : nullptr, c.expected);
    }
    // Found before any physics step, and gone once disabled.
    low.GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_FALSE(Physics2D::OverlapPoint({0.5f, 0.5f}, 1 << 8));
}

TEST(PhysicsQueries, ClosestPointOnBoxesAndCircles) {
    PhysicsFixture f;
    GameObject& boxGo = CreateGameObject("box");
    boxGo.transform().localPosition = {10, 0};
    boxGo.transform().localScale = {2, 1, 1};
    auto& box = boxGo.AddComponent<BoxCollider2D>();
    box.size = {1, 2};
    box.offset = {0.5f, 0};  // local, so scaled too: world box x 10..12, y -1..1
    GameObject& circleGo = CreateGameObject("circle");
    circleGo.transform().localScale = {1, 3, 1};
    auto& circle = circleGo.AddComponent<CircleCollider2D>();
    circle.radius = 1;  // scaled by the larger axis: radius 3 around the origin
    struct Case {
        const char* name;
        const Collider2D* c;
        Vector2 p;
        Vector2 expected;
    };
    const Case cases[] = {
        {"inside a box: itself", &box, {11, 0.5f}, {11, 0.5f}},
        {"left of a box", &box, {0, 0.25f}, {10, 0.25f}},
        {"beyond a corner", &box, {20, 5}, {12, 1}},
        {"on a box edge", &box, {12, 0}, {12, 0}},
        {"inside a circle: itself", &circle, {1, 1}, {1, 1}},
        {"outside a circle", &circle, {0, 6}, {0, 3}},
        {"outside on a diagonal", &circle, {3, 4}, {1.8f, 2.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 q = Physics2D::ClosestPoint(*c.c, c.p);
        EXPECT_NEAR(q.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-5f);
    }
}

TEST(PhysicsQueries, OverlapCircleAllAndRaycast) {
    PhysicsFixture f;
    std::vector<GameObject*> cells;
    for (int x = 0; x < 5; ++x) cells.push_back(&f.Box("c" + std::to_string(x), {float(x), 0}));
    cells[3]->layer = 7;
    std::vector<std::string> names;
    for (auto& c : Physics2D::OverlapCircleAll({2, 0}, 1.0f)) names.push_back(c->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "c2", "c3"}));  // c1 and c3 touch at their edges
    names.clear();
    for (auto& c : Physics2D::OverlapCircleAll({2, 0}, 1.0f, ~(1 << 7))) names.push_back(c->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "c2"}));
    EXPECT_TRUE(Physics2D::OverlapCircleAll({2, 5}, 1.0f).empty());

    RaycastHit2D hit = Physics2D::Raycast({-3, 0}, {2, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name, "c0");
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    EXPECT_EQ(hit.normal, Vector2(-1, 0));
    EXPECT_FLOAT_EQ(hit.fraction, 0.25f);
    EXPECT_FALSE(Physics2D::Raycast({-3, 0}, {1, 0}, 2));   // too short
    EXPECT_FALSE(Physics2D::Raycast({-3, 0}, {0, 1}, 10));  // wrong way
    hit = Physics2D::Raycast({2.2f, 0}, {1, 0}, 10);        // starting inside
    EXPECT_EQ(hit.collider->gameObject().name, "c2");
    EXPECT_EQ(hit.distance, 0);
}

// The queries reuse the step's copies of the colliders' shapes only while nothing those depend on was written:
// whatever moved, resized or changed parent since the last step (or meanwhile in the same frame) is found where it
// is now, by each query, and a step later too.
TEST(PhysicsQueries, SeeCollidersAsTheyStandNowBetweenSteps) {
    struct Case {
        const char* name;
        std::function<void(GameObject& cell, GameObject& parent, GameObject& troop)> change;
    };
    const Case cases[] = {
        {"nothing changed", [](GameObject&, GameObject&, GameObject&) {}},
        {"a cell moved",
         [](GameObject& c, GameObject&, GameObject&) {
             c.transform().localPosition = {6, 0, 0};
         }},
        {"its parent moved",
         [](GameObject&, GameObject& p, GameObject&) {
             p.transform().localPosition = {3, 0.5f, 0};
         }},
        {"its parent scaled",
         [](GameObject&, GameObject& p, GameObject&) {
             p.transform().localScale = {3, 1, 1};
         }},
        {"a cell resized",
         [](GameObject& c, GameObject&, GameObject&) {
             c.GetComponent<BoxCollider2D>()->size = {5, 1};
         }},
        {"a cell offset",
         [](GameObject& c, GameObject&, GameObject&) {
             c.GetComponent<BoxCollider2D>()->offset = {4, 0};
         }},
        {"a cell re-parented",
         [](GameObject& c, GameObject&, GameObject&) {
             GameObject& other = CreateGameObject("other");
             other.transform().localPosition = {0, 3, 0};
             c.transform().SetParent(&other.transform(), false);
         }},
        {"a troop placed",
         [](GameObject&, GameObject&, GameObject& t) {
             t.transform().SetPosition({4, 0, 0});
         }},
        {"a troop grown",
         [](GameObject&, GameObject&, GameObject& t) { t.GetComponent<CircleCollider2D>()->radius = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        GameObject& parent = CreateGameObject("parent");
        GameObject& cell = f.Box("cell", {0, 0}, {1, 1}, true, &parent.transform());
        GameObject& troop = f.Troop("troop", {-3, 0}, 0.25f);
        std::vector<const Collider2D*> all{cell.GetComponent<Collider2D>().Get(),
                                           troop.GetComponent<Collider2D>().Get()};
        f.Step();
        c.change(cell, parent, troop);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "before the next step" : "after it");
            // Probes along the row: each query against every collider's shape as made from its transforms now.
            for (float x = -4.f; x <= 8.f; x += 0.5f) {
                const Vector2 p{x, 0.1f};
                const Collider2D* atPoint = nullptr;
                std::vector<const Collider2D*> inCircle;
                for (const Collider2D* col : all) {
                    if (!atPoint && col->OverlapPoint(p)) atPoint = col;
                    if (col->worldShape().OverlapsCircle(p, 0.3f)) inCircle.push_back(col);
                }
                EXPECT_EQ(Physics2D::OverlapPoint(p, Physics2D::kAllLayers).Get(), atPoint) << "at " << x;
                std::vector<const Collider2D*> found;
                for (auto& h : Physics2D::OverlapCircleAll(p, 0.3f, Physics2D::kAllLayers)) found.push_back(h.Get());
                EXPECT_EQ(found, inCircle) << "at " << x;
            }
            // A ray down the row from the left meets the first of them.
            float nearest = 1e9f;
            const Collider2D* first = nullptr;
            for (const Collider2D* col : all) {
                float t;
                Vector2 n;
                if (col->worldShape().Raycast({-10, 0.1f}, {1, 0}, 30, t, n) && t < nearest) {
                    nearest = t;
                    first = col;
                }
            }
            const RaycastHit2D hit = Physics2D::Raycast({-10, 0.1f}, {1, 0}, 30, Physics2D::kAllLayers);
            EXPECT_EQ(hit ? hit.collider.Get() : nullptr, first);
            f.Step();
        }
    }
}

// The broadphase must find exactly what testing every pair finds, with static colliders that move, come and
// go, and troops that wander.
TEST(PhysicsContacts, GridFindsWhatEveryPairTestFinds) {
    PhysicsFixture f;
    Random::InitState(7);
    std::vector<GameObject*> cells, troops;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const float s = Random::Range(0.3f, 1.6f);
            cells.push_back(&f.Box("c", {x * 1.f, y * 1.f}, {s, Random::Range(0.3f, 1.6f)}, (x + y) % 3 != 0));
        }
    for (GameObject* c : cells) c->layer = 0;
    for (int i = 0; i < 40; ++i) {
        GameObject& t = f.Troop("t", {Random::Range(0.f, 11.f), Random::Range(0.f, 11.f)}, Random::Range(0.1f, 0.8f));
        t.layer = 3;  // out of the queries' mask
        t.GetComponent<CircleCollider2D>()->isTrigger = i % 4 != 0;
        troops.push_back(&t);
    }
    // Live contacts as the callbacks report them, from the troops' side.
    LiveContacts live;
    TrackLiveContacts(troops, live, /*checkStays=*/true);
    for (int step = 0; step < 60; ++step) {
        for (GameObject* t : troops)
            BodyOf(*t).MovePosition(t->transform().position() +
                                    Vector3(Random::Range(-0.4f, 0.4f), Random::Range(-0.4f, 0.4f)));
        for (int k = 0; k < 3; ++k) {
            GameObject& c = *cells[Random::Range(0, int(cells.size()))];
            switch (Random::Range(0, 3)) {
                case 0:
                    c.transform().localPosition += Vector3(Random::Range(-2.f, 2.f), Random::Range(-2.f, 2.f));
                    break;
                case 1: c.SetActive(!c.activeSelf()); break;
                default: c.transform().localScale = {Random::Range(0.5f, 1.5f), Random::Range(0.5f, 1.5f), 1}; break;
            }
        }
        f.Step();
        ASSERT_EQ(live, EveryPairContacts(troops, cells)) << "step " << step;

        // Queries through the same grid.
        const Vector2 p{Random::Range(-1.f, 12.f), Random::Range(-1.f, 12.f)};
        const float r = Random::Range(0.f, 1.5f);
        std::vector<const Collider2D*> inCircle, atPoint;
        for (GameObject* g : cells)
            if (g->activeInHierarchy()) {
                const Collider2D& c = g->GetComponent<Collider2D>().Checked();
                if (c.worldShape().OverlapsCircle(p, r)) inCircle.push_back(&c);
                if (c.OverlapPoint(p)) atPoint.push_back(&c);
            }
        std::vector<const Collider2D*> found;
        for (auto& c : Physics2D::OverlapCircleAll(p, r, 1)) found.push_back(c.Get());
        EXPECT_EQ(found, inCircle) << "step " << step;  // cells were made in id order
        EXPECT_EQ(Physics2D::OverlapPoint(p, 1).Get(), atPoint.empty() ? nullptr : atPoint.front());
    }
    EXPECT_GT(live.size(), 10u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// A board of equal cells at a regular pitch (searched by place) with a few odd colliders among them (another
// size, a circle, one off the pitch, one on a taken place): the contacts stay those every pair test finds while
// cells switch off and on, change their trigger flag, and later move a hair or a lot and change their size.
TEST(PhysicsContacts, ARegularBoardFindsWhatEveryPairTestFinds) {
    PhysicsFixture f;
    Random::InitState(11);
    std::vector<GameObject*> cells, troops;
    GameObject& board = CreateGameObject("board");
    board.transform().localPosition = {-3.25f, 2.5f, 0};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            cells.push_back(
                &f.Box("c", {x * 1.25f, y * 1.25f}, {1.1f, 1.1f}, (x * 7 + y) % 5 != 0, &board.transform()));
    cells.push_back(&f.Box("big", {6.f, 6.f}, {2.7f, 0.6f}, true, &board.transform()));
    cells.push_back(&f.Box("offPitch", {3.1f, 4.4f}, {1.1f, 1.1f}, true, &board.transform()));
    cells.push_back(&f.Box("taken", {2.5f, 2.5f}, {1.1f, 1.1f}, true, &board.transform()));
    {
        GameObject& round = CreateGameObject("round", &board.transform());
        round.transform().localPosition = {10.f, 3.f, 0};
        auto& circle = round.AddComponent<CircleCollider2D>();
        circle.radius = 0.7f;
        circle.isTrigger = true;
        cells.push_back(&round);
    }
    for (int i = 0; i < 50; ++i)
        troops.push_back(
            &f.Troop("t", {Random::Range(-4.f, 15.f), Random::Range(2.f, 15.f)}, Random::Range(0.1f, 0.7f)));
    LiveContacts live;
    TrackLiveContacts(troops, live, /*checkStays=*/false);
    for (int step = 0; step < 80; ++step) {
        for (GameObject* t : troops)
            BodyOf(*t).MovePosition(t->transform().position() +
                                    Vector3(Random::Range(-0.3f, 0.3f), Random::Range(-0.3f, 0.3f)));
        GameObject& c = *cells[std::size_t(Random::Range(0, int(cells.size())))];
        switch (step < 40 ? Random::Range(0, 2) : Random::Range(0, 4)) {
            case 0: c.SetActive(!c.activeSelf()); break;
            case 1: c.GetComponent<Collider2D>()->isTrigger = !c.GetComponent<Collider2D>()->isTrigger; break;
            case 2:
                c.transform().localPosition +=
                    Vector3(Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)) * (step % 2 ? 1e-4f : 0.5f);
                break;
            default: c.transform().localScale = {Random::Range(0.8f, 1.2f), Random::Range(0.8f, 1.2f), 1}; break;
        }
        f.Step();
        ASSERT_EQ(live, EveryPairContacts(troops, cells)) << "step " << step;
    }
    EXPECT_GT(live.size(), 20u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// Tiles exactly the pitch wide, edge to edge (a pitch no float holds, so the edges round either way), a box of no
// size on a corner, troops on the edges and a hair either side of them, while tiles swell past their place and
// shrink back: each overlap is found, and once.
TEST(PhysicsContacts, TilesEdgeToEdgeFindWhatEveryPairTestFinds) {
    PhysicsFixture f;
    Random::InitState(5);
    constexpr float kPitch = 0.7f;
    std::vector<GameObject*> cells, troops;
    GameObject& board = CreateGameObject("board");
    board.transform().localPosition = {-1.3f, 0.9f, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cells.push_back(&f.Box("c", {x * kPitch, y * kPitch}, {kPitch, kPitch}, true, &board.transform()));
    cells.push_back(&f.Box("point", {2.5f * kPitch, 3.5f * kPitch}, {0, 0}, true, &board.transform()));
    const float hair[] = {-1e-5f, 0, 1e-5f, 0.1f};
    for (int i = 0; i < 40; ++i) {
        const float edge = (float(Random::Range(0, 9)) - 0.5f) * kPitch;
        const float along = Random::Range(-0.5f, 5.5f);
        const float r = Random::Range(0.05f, 0.4f);
        const Vector2 at = Vector2{-1.3f, 0.9f} +
                           (i % 2 ? Vector2{edge + hair[i % 4] + r, along} : Vector2{along, edge - hair[i % 4] - r});
        troops.push_back(&f.Troop("t", at, r));
    }
    LiveContacts live;
    TrackLiveContacts(troops, live, /*checkStays=*/true);
    for (int step = 0; step < 40; ++step) {
        for (GameObject* t : troops)
            if (Random::Range(0, 4) == 0)
                BodyOf(*t).MovePosition(t->transform().position() +
                                        Vector3(Random::Range(-0.1f, 0.1f), Random::Range(-0.1f, 0.1f)));
        for (int k = 0; k < 4; ++k) {
            GameObject& c = *cells[std::size_t(Random::Range(0, int(cells.size())))];
            c.transform().localScale = step % 10 < 5 ? Vector3{1.1f, 1.1f, 1} : Vector3{1, 1, 1};
        }
        f.Step();
        const LiveContacts expected = EveryPairContacts(troops, cells);
        ASSERT_EQ(live, expected) << "step " << step;
        // Each once in the step's list, too.
        std::set<std::pair<const Collider2D*, const Collider2D*>> pairs;
        for (const auto& [a, b] : expected) pairs.insert(std::minmax(a, b));
        ASSERT_EQ(Physics2D::LastStepStats().contacts, int(pairs.size())) << "step " << step;
    }
    EXPECT_GT(live.size(), 40u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// Cells that swell past their padded box and shrink back (a punch), move away and come back, or switch off while
// swollen, a few at a time and at times so many that the grid is rebuilt: the contacts stay those every pair test
// finds as they leave the grid and are taken back into it.
TEST(PhysicsContacts, CellsThatSwellAndShrinkBackFindWhatEveryPairTestFinds) {
    PhysicsFixture f;
    Random::InitState(31);
    std::vector<GameObject*> cells, troops;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) cells.push_back(&f.Box("c", {x * 1.f, y * 1.f}, {0.9f, 0.9f}));
    for (int i = 0; i < 60; ++i)
        troops.push_back(&f.Troop("t", {Random::Range(-0.5f, 9.5f), Random::Range(-0.5f, 9.5f)}, 0.15f));
    LiveContacts live;
    TrackLiveContacts(troops, live, /*checkStays=*/true);
    std::vector<int> swollen(cells.size(), 0);  // steps left until a cell is back to its place and size
    auto expected = [&] {
        std::vector<GameObject*> on;
        for (GameObject* c : cells)
            if (c->GetComponent<Collider2D>()->enabled()) on.push_back(c);
        return EveryPairContacts(troops, on);
    };
    for (int step = 0; step < 100; ++step) {
        for (GameObject* t : troops)
            BodyOf(*t).MovePosition(t->transform().position() +
                                    Vector3(Random::Range(-0.05f, 0.05f), Random::Range(-0.05f, 0.05f)));
        const int changes = step % 25 == 24 ? 20 : 2;
        for (int k = 0; k < changes; ++k) {
            const std::size_t i = std::size_t(Random::Range(0, int(cells.size())));
            if (swollen[i] > 0) continue;
            GameObject& c = *cells[i];
            swollen[i] = Random::Range(1, 4);
            switch (Random::Range(0, 3)) {
                case 0: c.transform().localScale = {1.6f, 1.6f, 1}; break;
                case 1: c.transform().localPosition += Vector3(0.4f, -0.3f); break;
                default:
                    c.transform().localScale = {1.4f, 1.2f, 1};
                    c.GetComponent<Collider2D>()->SetEnabled(false);
                    break;
            }
        }
        f.Step();
        ASSERT_EQ(live, expected()) << "step " << step;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (swollen[i] > 0 && --swollen[i] == 0) {
                GameObject& c = *cells[i];
                c.transform().localScale = {1, 1, 1};
                c.transform().localPosition = {float(i % 10), float(i / 10), 0};
                c.GetComponent<Collider2D>()->SetEnabled(true);
            }
        f.Step();
        ASSERT_EQ(live, expected()) << "step " << step << " (back)";
    }
    EXPECT_GT(live.size(), 40u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// Moving colliders that pair with each other (their buckets and their order are kept from step to step) while
// troops come, leave, switch off and on, grow past a bucket, teleport (far), change their body, follow a moving parent,
// all grow at once, or many scatter at once: the contacts stay those every pair test finds.
TEST(PhysicsContacts, MovingPairsFindWhatEveryPairTestFindsWhateverChanges) {
    PhysicsFixture f;
    Random::InitState(23);
    std::vector<GameObject*> troops;
    LiveContacts live;
    GameObject& carrier = CreateGameObject("carrier");
    auto add = [&] {
        GameObject& t = f.Troop("t", {Random::Range(0.f, 8.f), Random::Range(0.f, 8.f)}, Random::Range(0.1f, 0.4f));
        troops.push_back(&t);
        TrackLiveContacts(troops, live, /*checkStays=*/true);
    };
    for (int i = 0; i < 60; ++i) add();
    // A collider that left hears no exit where its object went inactive: its side of the contacts goes with it.
    auto forget = [&](const GameObject& t) {
        const Collider2D* self = t.GetComponent<Collider2D>().Get();
        std::erase_if(live, [&](const auto& p) { return p.first == self; });
    };
    auto circle = [](GameObject& t) -> CircleCollider2D& { return t.GetComponent<CircleCollider2D>().Checked(); };
    GameObject* stilled = nullptr;  // one at a time, so that two static ones never need to touch
    for (int step = 0; step < 120; ++step) {
        for (GameObject* t : troops)
            BodyOf(*t).MovePosition(t->transform().position() +
                                    Vector3(Random::Range(-0.05f, 0.05f), Random::Range(-0.05f, 0.05f)));
        carrier.transform().localPosition += Vector3(0.03f, -0.02f);
        GameObject& t = *troops[std::size_t(Random::Range(0, int(troops.size())))];
        switch (Random::Range(0, 10)) {
            case 0: add(); break;
            case 1:
                if (&t == stilled || troops.size() < 30) break;
                forget(t);
                std::erase(troops, &t);
                DestroyImmediate(t);
                break;
            case 2:
                t.SetActive(!t.activeSelf());
                if (!t.activeSelf()) forget(t);
                break;
            case 3: circle(t).SetEnabled(!circle(t).enabled()); break;
            case 4: circle(t).radius = circle(t).radius > 1 ? Random::Range(0.1f, 0.4f) : 2.5f; break;
            case 5: {
                const float far = step % 3 == 0 ? 3e37f : 40.f;  // now and then as far as a float goes
                BodyOf(t).MovePosition(Vector3(Random::Range(-far, far), Random::Range(-40.f, 40.f)));
                break;
            }
            case 6:
                if (stilled && stilled != &t) break;
                BodyOf(t).bodyType = stilled ? RigidbodyType2D::Kinematic : RigidbodyType2D::Static;
                stilled = stilled ? nullptr : &t;
                break;
            case 7: t.transform().SetParent(t.transform().parent() ? nullptr : &carrier.transform(), true); break;
            case 8:
                for (GameObject* o : troops) circle(*o).radius *= step % 2 ? 0.5f : 2.f;
                break;
            default:
                for (std::size_t k = 0; k < troops.size(); k += 3)
                    BodyOf(*troops[k]).MovePosition(Vector3(Random::Range(0.f, 8.f), Random::Range(0.f, 8.f)));
                break;
        }
        f.Step();
        std::vector<GameObject*> present;
        for (GameObject* o : troops)
            if (o->activeInHierarchy() && circle(*o).enabled()) present.push_back(o);
        ASSERT_EQ(live, EveryPairContacts(present, {})) << "step " << step;
    }
    EXPECT_GT(live.size(), 20u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// Static colliders under a parent that moves every step follow it while their objects gain a second collider,
// lose one of two, switch one off and on, swap theirs for a new one, or go inactive and back: the contacts stay
// those every pair test finds, collider by collider.
TEST(PhysicsContacts, StaticCollidersFollowAMovingParentWhileTheirObjectsGainAndLoseColliders) {
    PhysicsFixture f;
    GameObject& board = CreateGameObject("board");
    std::vector<GameObject*> cells, troops;
    for (int i = 0; i < 4; ++i) cells.push_back(&f.Box("c", {i * 2.f, 0}, {1, 1}, true, &board.transform()));
    for (int i = 0; i < 40; ++i) troops.push_back(&f.Troop("t", {i * 0.4f - 4.f, 0.3f}, 0.1f));
    LiveContacts live;
    TrackLiveContacts(troops, live, /*checkStays=*/true);
    auto expected = [&] {
        LiveContacts out;
        for (GameObject* t : troops) {
            const Collider2D& a = t->GetComponent<Collider2D>().Checked();
            for (GameObject* c : cells)
                if (c->activeInHierarchy())
                    for (auto& b : c->GetComponents<Collider2D>())
                        if (b->enabled() && a.worldShape().Overlaps(b->worldShape())) out.insert({&a, b.Get()});
        }
        return out;
    };
    auto addBox = [](GameObject& go, Vector2 size) {
        auto& box = go.AddComponent<BoxCollider2D>();
        box.size = size;
        box.isTrigger = true;
    };
    for (int step = 0; step < 40; ++step) {
        board.transform().localPosition += Vector3(step % 10 == 9 ? -2.7f : 0.3f, 0);
        switch (step) {
            case 2: addBox(*cells[1], {2.5f, 0.5f}); break;
            case 5: DestroyImmediate(*cells[1]->GetComponents<Collider2D>()[0]); break;
            case 8: cells[2]->GetComponent<Collider2D>()->SetEnabled(false); break;
            case 11: cells[2]->GetComponent<Collider2D>()->SetEnabled(true); break;
            case 14:
                DestroyImmediate(*cells[3]->GetComponent<Collider2D>());
                addBox(*cells[3], {1.5f, 1.5f});
                break;
            case 17: cells[0]->SetActive(false); break;
            case 20: cells[0]->SetActive(true); break;
            case 23: addBox(*cells[0], {0.3f, 2.f}); break;
            default: break;
        }
        f.Step();
        ASSERT_EQ(live, expected()) << "step " << step;
    }
    EXPECT_GT(live.size(), 4u);
    for (GameObject* t : troops) t->GetComponent<Recorder>()->react = nullptr;
}

// Shapes a hair apart from touching, whose rounded boxes meet edge to edge while the exact shape test finds a
// sliver of shared area: the step must go by the shape test. (Found by a search near touching; the values are
// exact, every pose here being a plain position.)
TEST(PhysicsContacts, BoxesMeetingEdgeToEdgeStillLeaveItToTheShapeTest) {
    struct Case {
        const char* what;
        bool staticBox;    // a static box and a moving circle, else two moving circles
        Vector2 a, aSize;  // the box's size, or {radius, 0}
        Vector2 b;
        float bRadius;
    };
    const Case cases[] = {
        {"box and circle",
         true,
         {0x1.289cd4p+2f, -0x1.f6123cp+1f},
         {0x1.0db8b4p+0f, 0x1.44cc92p+0f},
         {0x1.a098a8p+2f, -0x1.f6123cp+1f},
         0x1.5912fap+0f},
        {"two circles",
         false,
         {0x1.2f1e6p+2f, 0x1.05008cp+3f},
         {0x1.60933p+0f, 0},
         {0x1.a5c03p+2f, 0x1.05008cp+3f},
         0x1.e7d04cp-2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsFixture f;
        GameObject& a = c.staticBox ? f.Box("a", c.a, c.aSize) : f.Troop("a", c.a, c.aSize.x);
        GameObject& b = f.Troop("b", c.b, c.bRadius);
        ASSERT_TRUE(a.GetComponent<Collider2D>()->worldShape().Overlaps(b.GetComponent<Collider2D>()->worldShape()));
        f.Step();
        EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a Enter b", "b Enter a"}));
    }
}

namespace {
// Sets the settings content names, the way the content reader does.
class SettingsFromContent final : public Reflector {
public:
    std::map<std::string, float, std::less<>> numbers;
    std::map<std::string, Vector2, std::less<>> vectors;
    std::set<std::string, std::less<>> seen;
    bool Reading() const override { return true; }
    void Field(std::string_view n, bool& v) override {
        Take(n, [&](float f) { v = f != 0; });
    }
    void Field(std::string_view n, int& v) override {
        Take(n, [&](float f) { v = int(f); });
    }
    void Field(std::string_view n, float& v) override {
        Take(n, [&](float f) { v = f; });
    }
    void Field(std::string_view n, Vector2& v) override {
        seen.emplace(n);
        if (auto it = vectors.find(n); it != vectors.end()) v = it->second;
    }
    void Field(std::string_view, double&) override {}
    void Field(std::string_view, std::string&) override {}
    void Field(std::string_view, Vector3&) override {}
    void Field(std::string_view, Vector2Int&) override {}
    void Field(std::string_view, Color&) override {}
    void Field(std::string_view, Template&) override {}
    void Field(std::string_view, std::shared_ptr<Sprite>&) override {}
    void Field(std::string_view, std::shared_ptr<AudioClip>&) override {}
    void Field(std::string_view, ControlEvent&) override {}
    bool BeginList(std::string_view, std::size_t&) override { return false; }
    void EndList() override {}
    bool BeginObject(std::string_view) override { return false; }
    void EndObject() override {}
    void RefField(std::string_view, RefBinding) override {}
    void AssetField(std::string_view, AssetBinding) override {}
    void Invalid(std::string_view, std::string_view) override {}

private:
    // Calls set with the stored number if the content names the field; otherwise the field keeps
    // the value it had.
    template <class F>
    void Take(std::string_view n, F&& set) {
        seen.emplace(n);
        if (auto it = numbers.find(n); it != numbers.end()) set(it->second);
    }
};
}  // namespace

TEST(PhysicsContent, ContentSetsTheSettingsByName) {
    PhysicsFixture f;
    for (const char* name : {"BoxCollider2D", "CircleCollider2D", "Rigidbody2D"})
        EXPECT_NE(Registry::Instance().FindComponent(name), nullptr) << name;
    SettingsFromContent content;
    // One set of names serves all three components: each takes what it asks for, so isTrigger
    // reaches both colliders while radius matters to the circle.
    content.numbers = {{"isTrigger", 1}, {"radius", 2}, {"bodyType", 1}};
    content.vectors = {{"offset", {1, 2}}, {"size", {3, 4}}};
    // Made directly, without an object or a step, since Reflect is the one thing tried here.
    BoxCollider2D box;
    CircleCollider2D circle;
    Rigidbody2D body;
    box.Reflect(content);
    circle.Reflect(content);
    body.Reflect(content);
    EXPECT_TRUE(box.isTrigger && circle.isTrigger);
    EXPECT_EQ(box.offset, Vector2(1, 2));
    EXPECT_EQ(box.size, Vector2(3, 4));
    EXPECT_EQ(circle.radius, 2);
    // The content gave bodyType as the number 1, which must arrive as Kinematic.
    EXPECT_EQ(body.bodyType, RigidbodyType2D::Kinematic);
}
