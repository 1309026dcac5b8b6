/*
 * Checks the path of JSON content from file to live objects and back to text. The fixture writes a
 * small project into a private temporary folder, and the tests load scenes, templates and data
 * assets from it and compare the results. Settings pass through each type's Reflect, so the names
 * given there are the keys used in the JSON. The test types must be registered before a file can
 * name them, which the macros do at start-up. A global count of Awake calls shows whether loading
 * has woken objects, and the fixture resets it together with the world and the content.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/ControlEvent.h"
#include "engine/content/LevelTool.h"
#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/DataAsset.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Layers.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Counts Awake calls of every CtMover in the process, so a test reads it relative to the last
// reset, not per object.
int awakes = 0;

// Data asset that a file selects with "type": "CtData". Its prefab field lets an asset refer to a
// template.
class CtData : public DataAsset {
public:
    int cost = 0;
    std::string title;
    Template prefab;
    void Reflect(Reflector& r) override {
        r.Field("cost", cost);
        r.Field("title", title);
        r.Field("prefab", prefab);
    }
    // Rejects a value that reads correctly but makes no sense, such as a cost of -1. The loader is
    // expected to put the asset's file name in front of this text.
    void Validate() const override {
        if (cost < 0) throw ContentError("cost must not be negative");
    }
};
ENGINE_REGISTER_ASSET(CtData);

// Carries one field for each kind of value the reader supports, plus records of what happened to
// it at run time. Tests set the fields from JSON and look at the records afterwards.
class CtMover : public Component {
public:
    // A plain record without registration. It is read through its own Reflect, and an error inside
    // it is reported with an index, as in rows[1].c.
    struct Row {
        int a = 0;
        std::string b;
        void Reflect(Reflector& r) {
            r.Field("a", a);
            r.Field("b", b);
        }
    };
    // Files give the number, so 1 in a scene becomes Run.
    enum class Mode { Idle = 0, Run = 1 };

    float speed = 1;
    int count = 0;
    int percent = 0;
    bool flag = false;
    std::string label;
    Vector2 dir{};
    Vector3 offset{};
    Vector2Int cell{};
    Color tint{1, 1, 1, 1};
    Mode mode = Mode::Idle;
    Ref<CtMover> other;
    Ref<GameObject> obj;
    Ref<Transform> place;
    std::vector<Ref<CtMover>> list;
    std::vector<Row> rows;
    Template prefab;
    std::shared_ptr<CtData> data;
    ControlEvent onClick;

    // What Awake saw: settings and references are in place before it runs.
    float awakeSpeed = -1;
    bool awakeOther = false;
    // Traces left by the bound methods, which are not reflected and so never reach a written
    // scene.
    int hits = 0;
    std::string said;

    // Takes copies at the moment of waking, so a test can tell settings applied before Awake from
    // settings applied later.
    void Awake() override {
        ++awakes;
        awakeSpeed = speed;
        awakeOther = static_cast<bool>(other);
    }
    // Targets for control bindings: one takes an integer, one a string, and Boom throws so that
    // the guard around each call can be tested.
    void Hit(int n) { hits += n; }
    void Say(const std::string& s) { said += s; }
    void Boom() { throw std::runtime_error("boom"); }

    void Reflect(Reflector& r) override {
        r.Field("speed", speed);
        r.Field("count", count);
        // The one field here declared with limits: 0 and 100 bound it, and 150 is refused with
        // both limits in the message.
        r.Field("percent", percent, 0, 100);
        r.Field("flag", flag);
        r.Field("label", label);
        // Must come after the label has been read, or it would test the previous value. The throw
        // happens in the middle of the fields, so the loader has to clean up a half-read
        // component.
        if (label == "forbidden") throw ContentError("the label \"forbidden\" is reserved");
        r.Field("dir", dir);
        r.Field("offset", offset);
        r.Field("cell", cell);
        r.Field("tint", tint);
        r.Field("mode", mode);
        r.Field("other", other);
        r.Field("obj", obj);
        r.Field("place", place);
        r.Field("list", list);
        r.Field("rows", rows);
        r.Field("prefab", prefab);
        r.Field("data", data);
        r.Field("onClick", onClick);
    }
};
// Bindings find methods by these strings. A name missing from the list, such as "Fly", is refused
// on loading even if the class had such a method.
ENGINE_REGISTER_COMPONENT(CtMover)
    .Method("Hit", &CtMover::Hit)
    .Method("Say", &CtMover::Say)
    .Method("Boom", &CtMover::Boom);

// Holds a single text, which the round-trip test expects to find again among the texts of a
// content dump.
class CtLabel : public Component {
public:
    std::string text;
    void Reflect(Reflector& r) override { r.Field("text", text); }
};
// With this mark a second CtLabel on the same object is an error, whereas CtMover may appear
// twice.
ENGINE_REGISTER_COMPONENT(CtLabel).SinglePerObject();

// A content folder of its own for each test, with a small project.
class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // Process id and counter together give each test a folder of its own, even when several
        // test processes run at once.
        root = fs::temp_directory_path() / ("content_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // A folder of the same name may remain from an earlier process that ended before its
        // TearDown.
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        fs::create_directories(root / "data");
        // Content is reached through static calls, so its state would carry over from the test
        // before.
        Content::Reset();
        Write("project.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"], "layers": {"8": "CtCells"},
                                  "tags": ["CtTag"]})");
        Write("scenes/a.json", R"({"objects": [{"name": "A", "id": "a"}]})");
        Write("scenes/b.json", R"({"objects": [{"name": "B", "id": "b"}]})");
        // Comes after the files are written, because the layer and tag names used by the scenes
        // are taken from project.json.
        Content::LoadProject(root.string());
        awakes = 0;
    }
    // Objects go first, then the content they were built from, and the folder last.
    void TearDown() override {
        Application::ResetAll();
        Content::Reset();
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next load reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    // Loads into the active scene and returns the root objects of that file, without those placed
    // under a parent.
    std::vector<Ref<GameObject>> Load(const std::string& rel) {
        return Content::LoadSceneFile(rel, SceneManager::GetActiveScene());
    }
    // Dereferences without a check, so the object must carry a CtMover.
    static CtMover& Mover(const Ref<GameObject>& go) { return *go->GetComponent<CtMover>(); }
    static GameObject* Find(const char* name) { return SceneManager::GetActiveScene().FindObject(name); }

    fs::path root;
    FrameDriver driver;
};

TEST_F(ContentFixture, ReadsEveryFieldKindAndResolvesForwardReferencesBeforeAwake) {
    Write("data/price.json", R"({"type": "CtData", "settings": {"cost": 5, "title": "House"}})");
    Write("templates/thing.json", R"({"name": "Thing"})");
    // First refers to Second and its child before either has been read, and Adopted names its
    // parent by id. References can therefore be resolved only once the whole object list is known.
    Write("scenes/s.json", R"({"objects": [
      {"name": "First", "id": "first", "layer": "CtCells", "tag": "CtTag",
       "transform": {"position": [1, 2], "rotation": 90, "scale": 2},
       "components": [{"type": "CtMover", "settings": {
          "speed": 2.5, "count": 7, "flag": true, "label": "hi", "dir": [1, 0], "offset": [1, 2, 3], "cell": [3, 4],
          "tint": "#FF000080", "mode": 1, "other": "@second/Kid#CtMover", "obj": "@second", "place": "@second/Kid",
          "list": ["@second/Kid", null], "rows": [{"a": 1, "b": "x"}, {"a": 2}],
          "prefab": "template:thing", "data": "data/price",
          "onClick": [{"target": "@second/Kid#CtMover", "method": "Hit", "arg": 3}]}}]},
      {"name": "Second", "id": "second", "active": false,
       "children": [{"name": "Kid", "components": [{"type": "CtMover"}]}]},
      {"name": "Adopted", "parent": "second"}
    ]})");
    auto roots = Load("scenes/s.json");
    ASSERT_EQ(roots.size(), 2u);  // "Adopted" went under Second
    CtMover& m = Mover(roots[0]);
    // The value would be 1 if Awake had run before the settings were applied, and -1 if it had not
    // run at all.
    EXPECT_FLOAT_EQ(m.awakeSpeed, 2.5f);
    EXPECT_TRUE(m.awakeOther);
    EXPECT_EQ(m.count, 7);
    EXPECT_TRUE(m.flag);
    EXPECT_EQ(m.label, "hi");
    EXPECT_EQ(m.dir, Vector2(1, 0));
    EXPECT_EQ(m.offset, Vector3(1, 2, 3));
    EXPECT_EQ(m.cell, Vector2Int(3, 4));
    EXPECT_FLOAT_EQ(m.tint.r, 1);
    // The last pair of the colour text is alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(m.tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(m.mode, CtMover::Mode::Run);
    GameObject* kid = Find("Kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(m.other.Get(), kid->GetComponent<CtMover>().Get());
    EXPECT_EQ(m.obj.Get(), Find("Second"));
    EXPECT_EQ(m.place.Get(), &kid->transform());
    ASSERT_EQ(m.list.size(), 2u);
    // The entry gives no component name, so the field's own type picks the CtMover on Kid. A null
    // keeps its place as an empty reference, so the list still has two entries.
    EXPECT_TRUE(m.list[0]);
    EXPECT_FALSE(m.list[1]);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[1].a, 2);
    EXPECT_EQ(m.rows[0].b, "x");
    EXPECT_EQ(m.prefab.name(), "Thing");
    ASSERT_TRUE(m.data);
    EXPECT_EQ(m.data->cost, 5);
    EXPECT_EQ(m.data.get(), Assets::LoadData<CtData>("data/price").get());  // parsed once, shared

    const GameObject& first = *roots[0];
    EXPECT_EQ(first.layer, 8);
    EXPECT_EQ(first.tag, "CtTag");
    // Two numbers leave z at 0 for a position, while a single number for scale applies to all
    // three axes.
    EXPECT_EQ(first.transform().localPosition, Vector3(1, 2, 0));
    EXPECT_FLOAT_EQ(first.transform().localRotationZ, 90);
    EXPECT_EQ(first.transform().localScale, Vector3(2, 2, 2));
    EXPECT_EQ(Find("Adopted")->transform().parent(), &Find("Second")->transform());
    // Kid is not switched off itself; the inactive parent decides.
    EXPECT_FALSE(kid->activeInHierarchy());
    EXPECT_EQ(awakes, 1);  // the inactive Kid has not awoken
    EXPECT_EQ(Content::IdOf(first), "first");

    // The bound call reaches Kid although it is inactive and has not awoken, and 3 comes from the
    // binding's "arg".
    m.onClick.Invoke();
    EXPECT_EQ(kid->GetComponent<CtMover>()->hits, 3);
}

TEST_F(ContentFixture, BadContentStopsWithOneLineNamingFileObjectAndField) {
    // These side files each hold one fault and come into play only when a case below refers to
    // them.
    Write("data/neg.json", R"({"type": "CtData", "settings": {"cost": -1}})");
    Write("templates/broken.json",
          R"({"name": "Broken", "components": [{"type": "CtMover", "settings": {"count": "x"}}]})");
    // 1e400 is well-formed JSON but lies beyond the largest double, about 1.8e308. The message
    // must still say which field holds it, also inside templates and nested lists.
    Write("data/huge.json", R"({"type": "CtData", "settings": {"title": "t", "cost": 1e400}})");
    Write("templates/huge.json", R"({"name": "Huge", "children": [{"name": "Inner", "components": [
                                       {"type": "CtLabel"}, {"type": "CtMover", "settings": {"dir": [1, -1e400]}}]}]})");
    struct Case {
        const char* name;
        const char* objects;  // the scene's object list
        // Each part must occur somewhere in the message, in no set order. The first entry has an
        // extra role: if it ends in .json, the fault lies in that file and the scene's name is not
        // required.
        std::vector<std::string> expected;
    };
    // Every case is one scene with one fault. A misspelled key such as "speeed" must be refused
    // rather than ignored, and 99999999999 does not fit a 32-bit integer, whose largest value is
    // 2147483647.
    const Case cases[] = {
        {"missing reference",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"other": "@nobody"}}]}])",
         {"object \"A\"", "CtMover", "field \"other\"", "missing reference \"@nobody\""}},
        {"missing child",
         R"([{"name": "A", "id": "a", "components": [{"type": "CtMover", "settings": {"obj": "@a/Nope"}}]}])",
         {"object \"A\"", "field \"obj\"", "has no child \"Nope\""}},
        {"wrong value type",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"speed": "fast"}}]}])",
         {"object \"A\"", "field \"speed\"", "wrong type: expected a number, got a string"}},
        {"reference of the wrong type",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"other": "@b"}}]},
                                             {"name": "B", "id": "b", "components": [{"type": "CtLabel"}]}])",
         {"object \"A\"", "field \"other\"", "wrong type", "CtMover"}},
        {"named component of the wrong type",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"other": "@b#CtLabel"}}]},
             {"name": "B", "id": "b", "components": [{"type": "CtLabel"}]}])",
         {"field \"other\"", "wrong type: \"@b#CtLabel\" is a CtLabel, the field needs a CtMover"}},
        {"unknown component",
         R"([{"name": "Holder", "children": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]}])",
         {"object \"Holder/A\"", "field \"type\"", "unknown component \"NoSuchThing\""}},
        {"unknown field",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"speeed": 1}}]}])",
         {"object \"A\"", "field \"speeed\"", "unknown field"}},
        {"unknown field in a nested record",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"rows": [{"a": 1}, {"c": 2}]}}]}])",
         {"field \"rows[1].c\"", "unknown field"}},
        {"duplicate id",
         R"([{"name": "A", "id": "x"}, {"name": "B", "id": "x"}])",
         {"object \"B\"", "field \"id\"", "duplicate id \"x\""}},
        {"out-of-range colour",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"tint": [2, 0, 0]}}]}])",
         {"field \"tint\"", "out-of-range value"}},
        {"out-of-range integer",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"count": 99999999999}}]}])",
         {"field \"count\"", "out-of-range value"}},
        {"declared range",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"percent": 150}}]}])",
         {"field \"percent\"", "out-of-range value 150 (from 0 to 100)"}},
        {"a component's own check",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"label": "forbidden"}}]},
                                        {"name": "B", "components": [{"type": "CtMover"}]}])",
         {"object \"A\"", "component CtMover", "the label \"forbidden\" is reserved"}},
        {"unknown layer",
         R"([{"name": "A", "layer": "Nowhere"}])",
         {"object \"A\"", "field \"layer\"", "unknown layer"}},
        {"unknown tag", R"([{"name": "A", "tag": "Nobody"}])", {"object \"A\"", "field \"tag\"", "unknown tag"}},
        {"second single component",
         R"([{"name": "A", "components": [{"type": "CtLabel"}, {"type": "CtLabel"}]}])",
         {"object \"A\"", "a second CtLabel"}},
        {"missing template",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"prefab": "template:nope"}}]}])",
         {"field \"prefab\"", "missing template \"template:nope\""}},
        {"bad template names its own file",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"prefab": "template:broken"}}]}])",
         {"templates/broken.json", "object \"Broken\"", "field \"count\"", "wrong type"}},
        {"missing data asset",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"data": "data/nope"}}]}])",
         {"field \"data\"", "missing data asset \"data/nope\""}},
        {"data asset that fails its own check",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"data": "data/neg"}}]}])",
         {"data/neg.json", "cost must not be negative"}},
        {"binding to an unregistered method",
         R"([{"name": "A", "id": "a", "components": [{"type": "CtMover", "settings": {"onClick": [{"target": "@a#CtMover", "method": "Fly"}]}}]}])",
         {"field \"onClick[0].method\"", "unknown method \"Fly\""}},
        {"binding argument of the wrong type",
         R"([{"name": "A", "id": "a", "components": [{"type": "CtMover", "settings": {"onClick": [{"target": "@a#CtMover", "method": "Hit", "arg": "x"}]}}]}])",
         {"field \"onClick[0].arg\"", "\"Hit\" takes an integer"}},
        {"parent loop",
         R"([{"name": "A", "id": "a", "parent": "b"}, {"name": "B", "id": "b", "parent": "a"}])",
         {"field \"parent\"", "parent loop"}},
        {"unknown object key", R"([{"name": "A", "colour": 1}])", {"object \"A\"", "field \"colour\"", "unknown key"}},
        {"number beyond a double",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"speed": 1e400}}]}])",
         {"object \"A\"", "component CtMover", "field \"speed\"", "out-of-range number 1e400"}},
        {"number beyond a double in a transform",
         R"([{"name": "A", "children": [{"name": "B", "transform": {"scale": [1, 2e999]}}]}])",
         {"object \"A/B\"", "field \"transform.scale[1]\"", "out-of-range number 2e999"}},
        {"number beyond a double in a template",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"prefab": "template:huge"}}]}])",
         {"templates/huge.json", "object \"Huge/Inner\"", "component CtMover", "field \"dir[1]\"",
          "out-of-range number -1e400"}},
        {"number beyond a double in a data asset",
         R"([{"name": "A", "components": [{"type": "CtMover", "settings": {"data": "data/huge"}}]}])",
         {"data/huge.json", "field \"cost\"", "out-of-range number 1e400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenes/bad.json", std::string(R"({"objects": )") + c.objects + "}");
        // Reset per case, so that an awakening is blamed on the right one.
        awakes = 0;
        std::string message;
        try {
            Load("scenes/bad.json");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (!c.expected.front().ends_with(".json")) {  // else the fault lies in the file named first
            EXPECT_NE(message.find("scenes/bad.json"), std::string::npos) << message;
        }
        for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        // Loading is all or nothing. In the case with the reserved label, for example, object B is
        // fine but must not stay behind when A is refused.
        EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty()) << "objects stayed after " << message;
        EXPECT_EQ(awakes, 0);
    }
}

TEST_F(ContentFixture, InvalidJsonNamesTheFileAndPosition) {
    // The value after "name" is missing, so the parser stops inside the first line and the message
    // can be checked for that position.
    Write("scenes/bad.json", "{\"objects\": [ {\"name\": } ]}");
    try {
        Load("scenes/bad.json");
        FAIL() << "loaded";
    } catch (const ContentError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("scenes/bad.json: not valid JSON"), std::string::npos) << m;
        EXPECT_NE(m.find("line 1"), std::string::npos) << m;
    }
}

TEST_F(ContentFixture, NestingBeyondTheLimitIsRefusedWhenTheFileIsRead) {
    // Each level opens an object and a list, and the outer wrapper adds two more, so n levels make
    // 2n + 2 nested containers: 402 for 200, which is under 512, and 602 for 300.
    auto nested = [](int levels) {
        std::string text = R"({"objects": [)";
        for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
        for (int i = 0; i < levels; ++i) text += "]}";
        return text + "]}";
    };
    Write("scenes/deep.json", nested(200));
    EXPECT_EQ(Load("scenes/deep.json").size(), 1u) << "a couple of hundred levels are plenty, and allowed";
    // Removes the deep scene just loaded, since the loop below expects no root objects at all.
    Application::ResetAll();
    // 300 levels lie a little over the limit. 20000 make 40002 containers, a depth at which a
    // reader that recursed before checking could run out of stack.
    for (int levels : {300, 20000}) {
        SCOPED_TRACE(levels);
        Write("scenes/deep.json", nested(levels));
        try {
            Load("scenes/deep.json");
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            // The whole text is compared, so a change of the limit or the wording has to be made
            // here too.
            EXPECT_STREQ(e.what(),
                         "scenes/deep.json: nested too deeply (more than 512 lists and objects inside each other)");
        }
        EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty());
    }
}

TEST_F(ContentFixture, TemplateCopiesPointIntoThemselves) {
    // The ids belong to the template itself: "@root" means the root of whichever copy is being
    // made, not one shared object.
    Write("templates/pair.json", R"({"name": "Pair", "id": "root", "components": [
        {"type": "CtMover", "settings": {"other": "@root/Half#CtMover", "obj": "@root", "speed": 4}}],
      "children": [{"name": "Half", "transform": {"position": [1, 0]}, "components": [{"type": "CtMover"}]}]})");
    Template t = Assets::LoadTemplate("template:pair");
    ASSERT_TRUE(t);
    EXPECT_EQ(t.name(), "Pair");
    EXPECT_EQ(awakes, 0);  // checking the template made nothing that awoke

    GameObject& holder = CreateGameObject("Holder");
    holder.transform().localPosition = {10, 0, 0};
    // Under a parent the copy keeps its local position of zero, so it appears at the holder's (10,
    // 0, 0).
    Ref<GameObject> a = Instantiate(t, &holder.transform());
    Ref<GameObject> b = Instantiate(t, Vector3{0, 5, 0}, 0);
    ASSERT_TRUE(a && b);
    for (const Ref<GameObject>& copy : {a, b}) {
        CtMover& m = Mover(copy);
        EXPECT_TRUE(m.awakeOther);
        EXPECT_FLOAT_EQ(m.awakeSpeed, 4);
        EXPECT_EQ(m.obj.Get(), copy.Get());
        EXPECT_EQ(m.other->transform().parent(), &copy->transform());
    }
    // Each copy points at its own Half; a shared target would mean that the references were
    // resolved once for the template.
    EXPECT_NE(Mover(a).other.Get(), Mover(b).other.Get());
    EXPECT_EQ(a->transform().parent(), &holder.transform());
    EXPECT_EQ(a->transform().position(), Vector3(10, 0, 0));
    EXPECT_EQ(b->transform().position(), Vector3(0, 5, 0));
    EXPECT_EQ(Content::IdOf(*a), "");  // a copy carries no file id
    // Two copies with two CtMovers each, the root and Half, make four awakenings.
    EXPECT_EQ(awakes, 4);
    // An empty template is reported as an error instead of giving back an empty reference.
    EXPECT_THROW(Instantiate(Template(), nullptr), MissingReference);
}

TEST_F(ContentFixture, CopyOfAnObjectRemapsInnerReferencesAndKeepsOuterOnes) {
    Write("scenes/s.json", R"({"objects": [
      {"name": "Outside", "id": "out", "components": [{"type": "CtMover"}]},
      {"name": "Orig", "id": "orig", "transform": {"position": [3, 0]}, "components": [
          {"type": "CtMover", "settings": {"other": "@orig/In#CtMover", "obj": "@out", "label": "L",
                                           "onClick": [{"target": "@orig/In#CtMover", "method": "Hit", "arg": 1}]}}],
       "children": [{"name": "In", "active": false, "components": [{"type": "CtMover", "settings": {"count": 9}}]}]}
    ]})");
    auto roots = Load("scenes/s.json");
    // Roots come in file order, so index 0 is Outside and index 1 is Orig.
    GameObject& orig = *roots[1];
    Ref<GameObject> copy = Instantiate(orig);
    ASSERT_TRUE(copy);
    CtMover& m = Mover(copy);
    EXPECT_EQ(m.label, "L");
    EXPECT_EQ(m.obj.Get(), roots[0].Get());  // outside the copy: the same object
    ASSERT_TRUE(m.other);
    EXPECT_NE(m.other.Get(), Mover(roots[1]).other.Get());  // inside: the copy's own child
    EXPECT_EQ(m.other->transform().parent(), &copy->transform());
    // The child is copied with its settings and its inactive state, not built anew from defaults.
    EXPECT_EQ(m.other->count, 9);
    EXPECT_FALSE(m.other->gameObject().activeSelf());
    EXPECT_EQ(copy->transform().position(), Vector3(3, 0, 0));
    // Targets of bindings follow the same rule as fields: the hit lands on the copy's child, and
    // the original's count stays at 0.
    m.onClick.Invoke();
    EXPECT_EQ(m.other->hits, 1);
    EXPECT_EQ(Mover(roots[1]).other->hits, 0);
}

TEST_F(ContentFixture, WrittenSceneReadsBackTheSame) {
    // Compares two written texts instead of objects field by field. The first writing may add ids,
    // and after that, reading and writing again must change nothing.
    Write("templates/thing.json", R"({"name": "Thing"})");
    Write("data/price.json", R"({"type": "CtData", "settings": {"cost": 5}})");
    Write("scenes/s.json", R"({"objects": [
      {"name": "Board", "id": "board", "layer": 8, "children": [
         {"name": "Cell 1", "components": [{"type": "CtMover", "settings": {"speed": 0.1}}, {"type": "CtMover", "id": "extra"}]},
         {"name": "Twin"}, {"name": "Twin"}]},
      {"name": "Ui", "active": false, "components": [{"type": "CtLabel", "enabled": false, "settings": {"text": "Score 3"}},
          {"type": "CtMover", "settings": {"other": "@board/Cell 1#extra", "obj": "@board/Cell 1", "prefab": "template:thing",
             "data": "data/price", "tint": [0.2, 0.4, 0.6, 1],
             "onClick": [{"target": "@board/Cell 1#CtMover", "method": "Say", "arg": "x"}, {"target": "@board", "method": "SetActive", "arg": false}]}}]}
    ]})");
    Load("scenes/s.json");
    // A reference to an object without a unique path gets an id of its own.
    GameObject* twin = Find("Twin");
    // Board has two children named Twin, so a path cannot tell them apart and the writer has to
    // give the target an id.
    Find("Ui")->GetComponent<CtMover>()->place = Ref<Transform>(&twin->transform());
    const std::string first = Content::WriteScene(SceneManager::GetActiveScene());
    // Cell 1 carries two CtMovers, so the reference must keep the component id "extra" to reach
    // the second one.
    EXPECT_NE(first.find("\"@board/Cell 1#extra\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"id\": \"Twin\""), std::string::npos) << first;
    // A float 0.1 widened to double would otherwise show up as 0.10000000149011612.
    EXPECT_NE(first.find("0.1,"), std::string::npos) << "floats are written short";

    Write("scenes/again.json", first);
    // A new active scene keeps the second load from adding its objects to those of the first.
    SceneManager::CreateEmptyScene("again");
    Load("scenes/again.json");
    const std::string second = Content::WriteScene(SceneManager::GetActiveScene());
    EXPECT_EQ(first, second);
    CtMover& ui = *Find("Ui")->GetComponent<CtMover>();
    EXPECT_EQ(ui.place.Get(), &Find("Twin")->transform());
    EXPECT_FALSE(Find("Ui")->GetComponent<CtLabel>()->enabled());

    const std::string dump = Content::Dump();
    EXPECT_NE(dump.find("\"activeInHierarchy\": false"), std::string::npos);
    const auto parsed = nlohmann::json::parse(dump);
    // The label is listed although it is disabled and its object is inactive.
    ASSERT_EQ(parsed["texts"].size(), 1u);
    EXPECT_EQ(parsed["texts"][0]["text"], "Score 3");
    EXPECT_EQ(parsed["texts"][0]["object"], "Ui");

    // A dump's scene reads back as a scene file (its runtime records are ignored).
    Write("scenes/dumped.json", nlohmann::json{{"objects", parsed["scenes"][0]["objects"]}}.dump());
    // Only the object list was copied out of the dump, so this load also shows that the extra
    // run-time entries inside the objects are tolerated.
    SceneManager::CreateEmptyScene("dumped");
    Load("scenes/dumped.json");
    EXPECT_EQ(Content::WriteScene(SceneManager::GetActiveScene()), first);
}

TEST_F(ContentFixture, ControlBindingRunsEveryCallThroughTheGuard) {
    Write("scenes/s.json", R"({"objects": [
      {"name": "Panel", "id": "panel", "components": [{"type": "CtMover", "settings": {"onClick": [
          {"target": "@panel#CtMover", "method": "Boom"},
          {"target": "@target", "method": "Say", "arg": "ok"},
          {"target": "@gone#CtMover", "method": "Hit", "arg": 1},
          {"target": "@target", "method": "SetActive", "arg": false}]}}]},
      {"name": "Target", "id": "target", "components": [{"type": "CtMover"}]},
      {"name": "Gone", "id": "gone", "components": [{"type": "CtMover"}]}
    ]})");
    auto roots = Load("scenes/s.json");
    // Destroyed after loading, so the binding was valid when it was resolved and its target has
    // since gone. A missing target in the file would have been refused earlier.
    DestroyImmediate(*roots[2]);
    std::vector<std::string> errors;
    // Keeps the previous sink so it can be put back. The lambda refers to the local list, so it
    // must not stay installed after the test ends.
    auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    Mover(roots[0]).onClick.Invoke();
    // Restored before the checks, so that later log lines go to the usual place.
    Log::SetSink(old);
    // Both calls to Target come after the throwing one, which shows that a failure stops its own
    // call and not the rest of the list.
    EXPECT_EQ(Mover(roots[1]).said, "ok");
    EXPECT_FALSE(roots[1]->activeSelf());
    EXPECT_EQ(errors.size(), 2u);  // the throwing call and the destroyed target

    ControlEvent e;
    ControlArg two;
    // The kind tells which member holds the value, so both have to be set for an integer argument.
    two.kind = ControlArg::Kind::Int;
    two.i = 2;
    EXPECT_TRUE(e.AddCall(roots[1]->GetComponent<CtMover>(), "Hit", two));
    // In code an unknown method gives false, whereas the same mistake in a file is a ContentError.
    EXPECT_FALSE(e.AddCall(roots[1]->GetComponent<CtMover>(), "Nope"));
    e.Invoke();
    // The file's own Hit was aimed at the destroyed object, so the 2 comes from this event alone,
    // and it arrives although Target is inactive by now.
    EXPECT_EQ(Mover(roots[1]).hits, 2);
}

TEST_F(ContentFixture, ProjectScenesLoadByIndexThroughTheSceneManager) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
    EXPECT_EQ(Layers::NameToLayer("CtCells"), 8);
    SceneManager::LoadSceneNow(0);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "a");
    ASSERT_NE(Find("A"), nullptr);
    auto op = SceneManager::LoadSceneAsync(1);
    // While activation is held back, the old scene stays in place and progress waits at 0.9,
    // however many frames pass.
    op->allowSceneActivation = false;
    driver.Step(3);
    EXPECT_NE(Find("A"), nullptr);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    op->allowSceneActivation = true;
    // One frame after permission is given the switch is complete: B is there and A is gone.
    driver.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "b");
    EXPECT_NE(Find("B"), nullptr);
    EXPECT_EQ(Find("A"), nullptr);

    // Breaks a scene that loaded correctly above, so the check has to read the file again instead
    // of relying on the earlier load.
    Write("scenes/a.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    Content::LoadProject(root.string());
    try {
        Content::ValidateAllScenes();
        FAIL() << "validated";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("scenes/a.json: object \"A\""), std::string::npos) << e.what();
    }
}

TEST_F(ContentFixture, LevelToolRunsStepsAndWritesTheSceneBack) {
    // A step receives the comma-separated words after the colon, so "ct-add:X,Y" arrives as X and
    // Y. It returns true for success, or false with the reason in the error string.
    LevelTool::RegisterStep("ct-add", [](Scene&, const std::vector<std::string>& args, std::string*) {
        for (const std::string& name : args) CreateGameObject(name).AddComponent<CtLabel>().text = name;
        return true;
    });
    LevelTool::RegisterStep("ct-fail", [](Scene&, const std::vector<std::string>&, std::string* error) {
        *error = "nothing to do";
        return false;
    });
    Write("scenes/edit.json", R"({"objects": [{"name": "Keep", "id": "keep", "components": [{"type": "CtMover"}]}]})");
    // The tool is given the full path of the file, while the loader calls above use paths relative
    // to the project folder.
    const std::string path = (root / "scenes/edit.json").string();
    std::string message;
    EXPECT_EQ(LevelTool::Run(path, {"ct-add:X,Y"}, "", &message), 0) << message;
    EXPECT_EQ(awakes, 0);  // edit mode: nothing awakes
    // The tool works in edit mode and must switch play mode on again before it returns.
    EXPECT_TRUE(Application::isPlaying());
    std::ifstream in(path);
    const auto written = nlohmann::json::parse(in);
    // The kept object comes first and the added ones follow in argument order, so index 2 is Y.
    ASSERT_EQ(written["objects"].size(), 3u);
    EXPECT_EQ(written["objects"][0]["id"], "keep");
    EXPECT_EQ(written["objects"][2]["components"][0]["settings"]["text"], "Y");

    // The return value tells failures apart: 2 for a step name that is not registered, 3 for a
    // step that ran and reported failure.
    EXPECT_EQ(LevelTool::Run(path, {"ct-nope"}, "", &message), 2);
    EXPECT_NE(message.find("unknown level-tool step \"ct-nope\""), std::string::npos);
    EXPECT_EQ(LevelTool::Run(path, {"ct-fail"}, "", &message), 3);
    EXPECT_NE(message.find("nothing to do"), std::string::npos);
}

}  // namespace

namespace {
// Component that can read its settings without error and still object to them afterwards, through
// a returned text instead of an exception.
class CtPicky : public Component {
public:
    Ref<GameObject> partner;
    // A null is a legal value for the reference, so nothing is refused at this stage.
    void Reflect(Reflector& r) override { r.Field("partner", partner); }
    // Needs its reference resolved to judge, so it can only be asked after loading.
    std::string ContentProblem() const override { return partner ? "" : "partner: names no object"; }
};
ENGINE_REGISTER_COMPONENT(CtPicky);
}  // namespace

TEST_F(ContentFixture, ComponentsJudgeTheirLoadedSettingsInPlayButNotInTheLevelTool) {
    Write("scenes/p.json", R"({"objects": [
      {"name": "Lonely", "components": [{"type": "CtPicky", "settings": {"partner": null}}]}]})");
    try {
        Load("scenes/p.json");
        FAIL() << "loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("\"Lonely\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("partner: names no object"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Find("Lonely"), nullptr) << "nothing of a refused file stays";
    // With play mode off the same file loads, so a level tool can open a scene whose references
    // are still to be filled in.
    Application::SetPlaying(false);
    EXPECT_EQ(Load("scenes/p.json").size(), 1u);
    // The flag is global, so it is set back for whatever test runs next.
    Application::SetPlaying(true);
}
