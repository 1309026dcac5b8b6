/*
 * Exercises the pool through its full cycle: GetObject takes a stored object or makes a copy, and
 * ReturnToPool resets the object and queues it under its current name. The tests look at identity,
 * pose, parent and queue length to tell a reused object from a new one. Each test builds its own
 * PoolFixture, whose pool becomes the shared instance; frames are stepped just where deferred
 * destruction or a delay has to take effect.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// Builds a template in memory. The name matters most: copies carry it, and the pool's queues are
// looked up by it.
engine::Template MakeTemplate(const std::string& name) {
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->id = "test/" + name;
    asset->file = "templates/" + name + ".json";
    asset->rootName = name;
    // One key and its value: the root has a name and neither components nor children.
    asset->root = {{"name", name}};
    return engine::Template(asset);
}

// A fresh world with one pool and one template.
struct PoolFixture {
    // Declared before pool, so the driver is constructed first and destroyed last.
    engine::FrameDriver driver;
    Ref<ObjectPool> pool;
    engine::Template shard = MakeTemplate("Shard");

    PoolFixture() {
        // The batch ends with the constructor, so the pool is ready by the time a test uses it.
        engine::CreationBatch batch;
        pool = engine::CreateGameObject("Pool").AddComponent<ObjectPool>();
    }
    Ref<GameObject> Get(bool active = true, Vector3 at = {}, float rot = 0, Ref<engine::Transform> parent = {}) {
        return pool->GetObject(shard, active, at, rot, parent);
    }
    // Gives 0 both for a name without a queue and for an emptied queue; a test that must tell them
    // apart looks at objectsPool itself. Using find adds no entry.
    std::size_t Stored(const std::string& name) const {
        const auto it = pool->objectsPool.find(name);
        return it == pool->objectsPool.end() ? 0 : it->second.size();
    }
};

// What a returned object looks like: inactive, without a parent, at the origin and unrotated. With
// no parent, the world pose checked here is also the local one.
void ExpectStoredState(const GameObject& go) {
    EXPECT_FALSE(go.activeSelf());
    EXPECT_EQ(go.transform().parent(), nullptr);
    EXPECT_EQ(go.transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(go.transform().rotationZ(), 0.f);
}

}  // namespace

TEST(ObjectPoolReuse, CopiesAreNamedLikeTheirTemplateAndComeBack) {
    PoolFixture f;
    EXPECT_TRUE(ObjectPool::instance().IsSameAs(f.pool));
    Ref<GameObject> first = f.Get(true, {1, 2, 0}, 30);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Shard");
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform().position(), Vector3(1, 2, 0));
    EXPECT_FLOAT_EQ(first->transform().rotationZ(), 30);

    auto& parent = engine::CreateGameObject("Holder");
    // The holder is moved off the origin so that a confusion of local and world coordinates would
    // show.
    parent.transform().SetPosition({5, 0, 0});
    first->transform().SetParent(&parent.transform());
    f.pool->ReturnToPool(first);
    ExpectStoredState(*first);
    EXPECT_EQ(f.Stored("Shard"), 1u);

    // Under a holder at x = 5, the world position (3, 4, 0) means a local one of (-2, 4, 0); a
    // pool that set the local position would put the object at x = 8.
    Ref<GameObject> again = f.Get(true, {3, 4, 0}, 0, parent.transform());
    EXPECT_TRUE(again.IsSameAs(first));
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(again->transform().parent(), &parent.transform());
    EXPECT_EQ(again->transform().position(), Vector3(3, 4, 0));  // the world pose, kept under the parent
    EXPECT_EQ(f.Stored("Shard"), 0u);
    EXPECT_TRUE(f.pool->objectsPool.count("Shard"));  // an emptied queue stays
}

TEST(ObjectPoolReuse, OldestReturnedComesFirst) {
    PoolFixture f;
    Ref<GameObject> a = f.Get(), b = f.Get();
    EXPECT_FALSE(a.IsSameAs(b));
    // Returned in the order a, b and expected back in that order; a stack would hand out b first.
    f.pool->ReturnToPool(a);
    f.pool->ReturnToPool(b);
    EXPECT_TRUE(f.Get().IsSameAs(a));
    EXPECT_TRUE(f.Get().IsSameAs(b));
    EXPECT_EQ(f.Get()->name, "Shard");  // the queue is empty again: a new copy
}

TEST(ObjectPoolReuse, InactiveRequestIsPlacedButInactive) {
    PoolFixture f;
    auto& parent = engine::CreateGameObject("Holder");
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "from the queue" : "a new copy");
        // In the second round this puts a fresh copy in the queue, so the request below is served
        // from there. The object of the first round is never returned and cannot interfere.
        if (stored) f.pool->ReturnToPool(f.Get());
        Ref<GameObject> go = f.Get(false, {2, -1, 0}, 90, parent.transform());
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(go->transform().parent(), &parent.transform());
        EXPECT_EQ(go->transform().position(), Vector3(2, -1, 0));
        EXPECT_FLOAT_EQ(go->transform().rotationZ(), 90);
    }
}

TEST(ObjectPoolReturn, WhatCannotBeStored) {
    PoolFixture f;
    f.pool->ReturnToPool(nullptr);
    Ref<GameObject> gone = f.Get();
    // Gone at once, so the pool receives a reference to an object that no longer exists.
    engine::DestroyImmediate(*gone);
    f.pool->ReturnToPool(gone);
    Ref<GameObject> leaving = f.Get();
    engine::Destroy(*leaving);  // goes at the end of the frame
    f.pool->ReturnToPool(leaving);
    // One check covers the three attempts: null, already destroyed, and marked for destruction but
    // still present.
    EXPECT_EQ(f.Stored("Shard"), 0u);
}

TEST(ObjectPoolReturn, DestroyedWhileStoredIsSkipped) {
    PoolFixture f;
    Ref<GameObject> a = f.Get(), b = f.Get();
    f.pool->ReturnToPool(a);
    f.pool->ReturnToPool(b);
    // Hits the oldest entry, the one the next request would take. The pool has to pass over it and
    // give b, even before the frame ends.
    engine::Destroy(*a);  // say, with a scene unloaded under it
    EXPECT_TRUE(f.Get().IsSameAs(b));
    f.driver.Step();
    // Both entries are used up by now, so this must be a new copy.
    Ref<GameObject> fresh = f.Get();
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(fresh.IsSameAs(a));
}

TEST(ObjectPoolReturn, ReturnedTwiceIsStoredOnce) {
    PoolFixture f;
    Ref<GameObject> a = f.Get();
    f.pool->ReturnToPool(a);
    f.pool->ReturnToPool(a);
    EXPECT_EQ(f.Stored("Shard"), 1u);
    // Had the object been queued twice, the second request would hand out one already in use.
    EXPECT_TRUE(f.Get().IsSameAs(a));
    EXPECT_FALSE(f.Get().IsSameAs(a));
}

TEST(ObjectPoolReturn, FullQueueDestroysTheExtraObject) {
    PoolFixture f;
    std::vector<Ref<GameObject>> out;
    // The objects are taken out before the first return, since returning inside this loop would
    // recycle a single one. With a limit of 30 that makes 31.
    for (int i = 0; i < ObjectPool::maxPoolSize + 1; ++i) out.push_back(f.Get());
    for (const auto& go : out) f.pool->ReturnToPool(go);
    EXPECT_EQ(f.Stored("Shard"), 30u);
    const Ref<GameObject> extra = out.back();
    ExpectStoredState(*extra);  // handled like the others, then removed
    // Destruction takes effect with the frame, after which the reference tests false.
    f.driver.Step();
    EXPECT_FALSE(extra);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(out[static_cast<std::size_t>(i)]);
}

TEST(ObjectPoolReturn, RenamedCopyIsStoredUnderItsNewName) {
    PoolFixture f;
    Ref<GameObject> go = f.Get();
    go->name = "Shard (used)";
    f.pool->ReturnToPool(go);
    EXPECT_EQ(f.Stored("Shard (used)"), 1u);
    // The request looks under "Shard", finds nothing stored there and makes a new copy.
    EXPECT_FALSE(f.Get().IsSameAs(go));
}

TEST(ObjectPoolReturn, DelayedReturnWaitsForGameTime) {
    PoolFixture f;
    auto& parent = engine::CreateGameObject("Holder");
    Ref<GameObject> go = f.Get(true, {1, 1, 0}, 0, parent.transform());
    bool reset = false;
    // The callback can capture a local by reference because it runs before this call returns.
    f.pool->ReturnToPool(go, 0.5f, [&] { reset = true; });
    EXPECT_TRUE(reset);  // the reset runs at once
    f.driver.StepSeconds(0.25f);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform().parent(), &parent.transform());
    EXPECT_EQ(f.Stored("Shard"), 0u);
    // 0.25 + 0.3 = 0.55 s have passed, beyond the 0.5 s delay; the first step stopped short of it.
    f.driver.StepSeconds(0.3f);
    ExpectStoredState(*go);
    EXPECT_EQ(f.Stored("Shard"), 1u);
}

TEST(ObjectPoolSingleton, SecondPoolRemovesOnlyItself) {
    PoolFixture f;
    Ref<ObjectPool> second;
    Ref<GameObject> holder;
    {
        engine::CreationBatch batch;
        auto& go = engine::CreateGameObject("Another");
        // Kept apart from the component, to prove that the surplus pool goes but the object
        // holding it stays.
        holder = go;
        second = go.AddComponent<ObjectPool>();
    }
    f.driver.Step();
    EXPECT_FALSE(second);
    EXPECT_TRUE(holder);
    EXPECT_TRUE(ObjectPool::instance().IsSameAs(f.pool));
    f.pool->ReturnToPool(f.Get());
    EXPECT_EQ(f.Stored("Shard"), 1u);
}

TEST(ObjectPoolSingleton, NextPoolTakesOverFromADestroyedOne) {
    PoolFixture f;
    // Immediate, so the shared instance must read as empty without a frame in between.
    engine::DestroyImmediate(f.pool->gameObject());
    EXPECT_FALSE(ObjectPool::instance());
    Ref<ObjectPool> next;
    {
        engine::CreationBatch batch;
        next = engine::CreateGameObject("Pool").AddComponent<ObjectPool>();
    }
    // Checked without stepping: the new pool has taken over by the time its creation batch closes.
    EXPECT_TRUE(ObjectPool::instance().IsSameAs(next));
}
