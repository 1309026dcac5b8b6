/*
 * Checks the shared component bases: the cache of components found in children, the cancellation
 * source for init work, and the two singleton bases. The cache tests build a small root and child
 * pair and change it between lookups, to tell an answer from the cache apart from a new search.
 * The singleton tests create objects in varying order and read the outcome from Instance(), from
 * Refs that turn empty on destruction, and from a shared log of Init calls. That log is static, so
 * each singleton test starts by constructing a SingletonWorld, which empties it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/SharedLibrary/Generic/CommonBehaviour.h"
#include "game/SharedLibrary/Generic/DontDestroySingletonBehaviour.h"
#include "game/SharedLibrary/Generic/SingletonBehaviour.h"

using engine::GameObject;
using engine::Ref;

namespace {

// The markers carry no data; the tests tell them apart by type and by identity.
class Marker : public engine::Component {};
class OtherMarker : public engine::Component {};
namespace elsewhere {
class Marker : public engine::Component {};  // the same simple name as ::Marker
}  // namespace elsewhere

// Makes two members of the base public here, so tests can call them on the component from outside.
class Cacher : public kit::CommonBehaviour {
public:
    using CommonBehaviour::CancelPreviousInitOperation;
    using CommonBehaviour::initCancellationTokenSource;
};

// An object with the caching component on it and one child carrying a Marker.
struct CacheWorld {
    // Members are initialised in this order and later ones use earlier ones: child hangs under
    // root, cacher sits on root and marker on child.
    engine::FrameDriver driver;
    GameObject& root = engine::CreateGameObject("Root");
    GameObject& child = engine::CreateGameObject("Child", &root.transform());
    Cacher& cacher = root.AddComponent<Cacher>();
    Ref<Marker> marker = child.AddComponent<Marker>();
};

}  // namespace

TEST(ComponentCache, ServesTheCachedComponentWithoutSearchingAgain) {
    CacheWorld w;
    // The first lookup fills the entry that the rest of the test relies on.
    Ref<Marker> first = w.cacher.GetCachedComponentInChildren<Marker>(false);
    ASSERT_TRUE(first.IsSameAs(w.marker));

    // An earlier Marker in search order, and the cached one's object switched off: the entry still answers,
    // whatever the include-inactive switch says.
    Ref<Marker> nearer = w.root.AddComponent<Marker>();
    w.child.SetActive(false);
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>(false).IsSameAs(w.marker));
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren(engine::ComponentType::Of<Marker>()).IsSameAs(w.marker));

    // Once the cached one is destroyed, the search runs again and replaces the entry.
    engine::DestroyImmediate(*w.marker);
    // The replacement sits on the root itself, so the search in children also covers the object
    // that carries the cache.
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>().IsSameAs(nearer));
}

TEST(ComponentCache, DestroyedEntryWithNothingLeftGivesNone) {
    CacheWorld w;
    ASSERT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>());
    engine::DestroyImmediate(*w.marker);
    // The entry is dead and the search finds nothing, so the answer is an empty Ref and not the
    // destroyed component.
    EXPECT_FALSE(w.cacher.GetCachedComponentInChildren<Marker>());
    Ref<Marker> later = w.child.AddComponent<Marker>();
    // A failed search is not remembered as an answer: a Marker added later is found by the next
    // call.
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>().IsSameAs(later)) << "a stale entry is searched past";
}

TEST(ComponentCache, InactiveChildrenAreSearchedOnlyWhenAsked) {
    struct Case {
        const char* name;
        int form;  // 0: switch false, 1: switch true, 2: the generic default, 3: the one-argument form
        bool found;
    };
    const Case cases[] = {
        {"include inactive false", 0, false},
        {"include inactive true", 1, true},
        {"generic default", 2, true},
        {"one-argument form", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, as an entry left by an earlier form would answer without
        // searching and hide the effect of the switch.
        CacheWorld w;
        w.child.SetActive(false);
        Ref<engine::Component> got;
        if (c.form == 0) got = w.cacher.GetCachedComponentInChildren(engine::ComponentType::Of<Marker>(), false);
        if (c.form == 1) got = w.cacher.GetCachedComponentInChildren(engine::ComponentType::Of<Marker>(), true);
        if (c.form == 2) got = w.cacher.GetCachedComponentInChildren<Marker>();
        if (c.form == 3) got = w.cacher.GetCachedComponentInChildren(engine::ComponentType::Of<Marker>());
        EXPECT_EQ(static_cast<bool>(got), c.found);
    }
}

TEST(ComponentCache, TypesWithTheSameSimpleNameShareAnEntry) {
    CacheWorld w;
    Ref<elsewhere::Marker> other = w.child.AddComponent<elsewhere::Marker>();
    // The simple name is the cache key, which is why the two Marker types meet in one entry.
    EXPECT_EQ(engine::ComponentType::Of<elsewhere::Marker>().SimpleName(), "Marker");
    ASSERT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>().IsSameAs(w.marker));
    // Asked by type value, the cache returns whatever is stored under "Marker", here the ::Marker
    // from the line before, though another type was requested.
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren(engine::ComponentType::Of<elsewhere::Marker>())
                    .IsSameAs(Ref<engine::Component>(w.marker)));
    // The typed form also meets the ::Marker entry, but the result has to be of the requested
    // type, so it comes out empty. No new search follows, even though the child does carry an
    // elsewhere::Marker.
    EXPECT_FALSE(w.cacher.GetCachedComponentInChildren<elsewhere::Marker>()) << "the entry holds another type";
    // A different simple name has its own entry; no OtherMarker exists in the tree, so this is an
    // ordinary miss.
    EXPECT_TRUE(w.cacher.GetCachedComponentInChildren<OtherMarker>() == nullptr);
}

TEST(ComponentCache, SimpleNamesDropScopesOutsideTemplateArguments) {
    struct Case {
        const char* demangled;
        const char* simple;
    };
    // Only scopes in front of the first template bracket are dropped. Cutting at the last "::" of
    // the whole text would turn the fourth name into "Checker>".
    const Case cases[] = {
        {"Marker", "Marker"},
        {"kit::Model::FlyingObject", "FlyingObject"},
        {"(anonymous namespace)::elsewhere::Marker", "Marker"},
        {"kit::SingletonBehaviour<a::Checker>", "SingletonBehaviour<a::Checker>"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::ComponentType::SimpleNameOf(c.demangled), c.simple) << c.demangled;
}

TEST(ComponentCache, OwnObjectFormServesOnlyThisObjectsComponents) {
    CacheWorld w;
    ASSERT_TRUE(w.cacher.GetCachedComponentInChildren<Marker>().IsSameAs(w.marker));
    // The entry under this name is alive but belongs to the child, so the own-object form may not
    // serve it.
    EXPECT_FALSE(w.cacher.GetCachedComponent<Marker>()) << "the cached child's Marker is not on the object";
    Ref<Marker> own = w.root.AddComponent<Marker>();
    // Once the root has a Marker of its own, that one is served in spite of the child's Marker
    // cached earlier.
    EXPECT_TRUE(w.cacher.GetCachedComponent<Marker>().IsSameAs(own));
}

TEST(InitCancellation, SourceIsHeldFromFirstReadUntilCancelledOrDestroyed) {
    for (const bool byDestruction : {false, true}) {
        SCOPED_TRACE(byDestruction ? "destroyed" : "cancelled");
        CacheWorld w;
        // With no source held yet, the operation counts as cancelled; the read on the next line
        // creates the source and changes that.
        EXPECT_TRUE(w.cacher.IsOperationCanceled());
        std::shared_ptr<engine::CancellationTokenSource> source = w.cacher.initCancellationTokenSource();
        // Taken while the source is live, as running work would hold it; it must still report the
        // cancellation after the source is disposed.
        const engine::CancellationToken token = source->Token();
        EXPECT_FALSE(w.cacher.IsOperationCanceled());
        EXPECT_TRUE(w.cacher.initCancellationTokenSource() == source) << "one source until it is cancelled";
        if (byDestruction) {
            // A Ref is needed here, because w.cacher is a plain reference that may not be used
            // once the root is destroyed.
            Ref<Cacher> cacher = w.cacher;
            engine::DestroyImmediate(w.root);
            EXPECT_FALSE(cacher);
        } else {
            w.cacher.CancelPreviousInitOperation();
            EXPECT_TRUE(w.cacher.IsOperationCanceled());
            EXPECT_FALSE(w.cacher.initCancellationTokenSource() == source) << "a new read makes a new source";
            // Cancels the source that the read just above created, which leaves nothing held for
            // the next call.
            w.cacher.CancelPreviousInitOperation();
            w.cacher.CancelPreviousInitOperation();  // nothing held: harmless
        }
        // Both ways end alike: the token reports cancellation, the source is disposed, and a
        // further Cancel() on it throws.
        EXPECT_TRUE(token.IsCancellationRequested());
        EXPECT_TRUE(source->IsDisposed());
        EXPECT_THROW(source->Cancel(), engine::ObjectDisposed);
    }
}

namespace {

// Names of the objects whose Init ran, in order. A rejected duplicate must not appear here.
struct InitLog {
    static inline std::vector<std::string> inits;
};

class Solo : public kit::SingletonBehaviour<Solo> {
public:
    void Init() override { InitLog::inits.push_back(name()); }
};

class Keeper : public kit::DontDestroySingletonBehaviour<Keeper> {
public:
    void Init() override {
        // The override replaces the base's Init, so the base's part runs only because it is called
        // here.
        DontDestroySingletonBehaviour::Init();
        InitLog::inits.push_back(name());
    }
};

// Outside a CreationBatch the component's creation step runs inside AddComponent, so for a
// rejected duplicate the Ref returned is already empty.
template <class T>
Ref<T> Make(const std::string& name) {
    return engine::CreateGameObject(name).AddComponent<T>();
}

struct SingletonWorld {
    engine::FrameDriver driver;
    SingletonWorld() { InitLog::inits.clear(); }
};

}  // namespace

TEST(Singleton, LaterDuplicateLosesItsWholeObjectAtOnce) {
    SingletonWorld w;
    Ref<Solo> first = Make<Solo>("First");
    GameObject& dupObject = engine::CreateGameObject("Second");
    // Taken before the Solo is added: afterwards the object is gone and dupObject must not be
    // touched, while the Ref can still be asked.
    Ref<GameObject> dup(&dupObject);
    Ref<Marker> neighbour = engine::CreateGameObject("Child", &dupObject.transform()).AddComponent<Marker>();
    // The duplicate is detected and destroyed inside this call, along with its child.
    dupObject.AddComponent<Solo>();
    EXPECT_FALSE(dup) << "destroyed within the creation step, not at the end of the frame";
    EXPECT_FALSE(neighbour);
    EXPECT_TRUE(Solo::Instance().IsSameAs(first));
    EXPECT_EQ(InitLog::inits, std::vector<std::string>{"First"});
}

TEST(Singleton, KeptAcrossLoadsOnlyWhenAccepted) {
    SingletonWorld w;
    Ref<Keeper> first = Make<Keeper>("First");
    // An accepted instance is moved to the persistent scene, which is what keeps it through scene
    // loads.
    EXPECT_EQ(first->gameObject().scene(), &engine::SceneManager::PersistentScene());
    Ref<Keeper> dup = Make<Keeper>("Second");
    EXPECT_FALSE(dup);
    EXPECT_TRUE(Keeper::Instance().IsSameAs(first));
    EXPECT_EQ(InitLog::inits, std::vector<std::string>{"First"});
    // The rejected object must not be left behind among the persistent roots either.
    for (GameObject* root : engine::SceneManager::PersistentScene().GetRootGameObjects())
        EXPECT_NE(root->name, "Second");
}

TEST(Singleton, InstanceReadBeforeTheCreationStepFindsTheObject) {
    SingletonWorld w;
    // This miss must not stick: the lookup further down has to find the object created after it.
    EXPECT_FALSE(Solo::Instance()) << "none in the scene yet";
    Ref<Solo> solo;
    {
        engine::CreationBatch batch;
        solo = Make<Solo>("Early");
        EXPECT_FALSE(solo->HasAwoken());
        // The component has not awoken and so cannot have registered itself; Instance() finds it
        // by searching the scene.
        EXPECT_TRUE(Solo::Instance().IsSameAs(solo));
    }
    // When the batch ends, the creation step finds itself already recorded as the instance and
    // must not take that for a duplicate.
    EXPECT_TRUE(solo) << "its own creation step accepts it";
    EXPECT_EQ(InitLog::inits, std::vector<std::string>{"Early"});
}

TEST(Singleton, SecondComponentOnTheSameObjectIsNoDuplicate) {
    SingletonWorld w;
    GameObject& go = engine::CreateGameObject("Both");
    Solo& first = go.AddComponent<Solo>();
    Solo& second = go.AddComponent<Solo>();
    EXPECT_TRUE(Ref<Solo>(second));
    EXPECT_TRUE(Solo::Instance().IsSameAs(Ref<Solo>(first)));
    // Duplicates are judged by object, not by component: the second Solo survives and runs Init
    // too, while Instance() stays with the first.
    EXPECT_EQ(InitLog::inits, (std::vector<std::string>{"Both", "Both"}));
}

TEST(Singleton, DestroyedInstanceIsLookedUpAgain) {
    SingletonWorld w;
    Ref<Solo> first = Make<Solo>("First");
    GameObject& waiting = engine::CreateGameObject("Waiting");
    waiting.SetActive(false);
    Ref<Solo> second = waiting.AddComponent<Solo>();  // does not awake while its object is inactive
    engine::DestroyImmediate(first->gameObject());
    EXPECT_FALSE(Solo::Instance()) << "only an active one is found";
    // Activation runs the delayed creation step, which is when "Waiting" enters the log.
    waiting.SetActive(true);
    EXPECT_TRUE(second) << "the dead instance counts as none, so the new one is accepted";
    EXPECT_TRUE(Solo::Instance().IsSameAs(second));
    engine::DestroyImmediate(waiting);
    // The same succession without an Instance() read in between: the creation step itself has to
    // notice that the recorded instance is dead.
    Ref<Solo> third = Make<Solo>("Third");
    EXPECT_TRUE(Solo::Instance().IsSameAs(third));
    EXPECT_EQ(InitLog::inits, (std::vector<std::string>{"First", "Waiting", "Third"}));
}
