// Template copies after the first replay a record of the first read instead of reading the JSON: they must come
// out the same, fall back to the JSON read when a component reads differently, and fail as the JSON read fails.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/Template.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Has a field for each kind of value these tests record: scalars, text, vectors, a colour,
// references to components, objects and transforms, lists, nested rows and another template.
class TpPart : public Component {
public:
    // Puts a reference inside a list element, so binding has to reach into nested structures and
    // not just the component's own fields.
    struct Row {
        int a = 0;
        std::string b;
        Ref<TpPart> who;
        void Reflect(Reflector& r) {
            r.Field("a", a);
            r.Field("b", b);
            r.Field("who", who);
        }
    };
    float speed = 1;
    int count = 7;  // absent in the file: keeps its default
    bool flag = false;
    double precise = 0;
    std::string label;
    Vector2 dir{};
    Vector3 offset{};
    Vector2Int cell{};
    Color tint{1, 1, 1, 1};
    Ref<TpPart> other;
    Ref<GameObject> obj;
    Ref<Transform> place;
    // Written as an explicit null in the file, unlike `count`, which is absent there.
    Ref<TpPart> none{};
    std::vector<Ref<TpPart>> list;
    std::vector<Row> rows;
    Template prefab;
    bool awokeWithOther = false;

    // Notes whether `other` was already bound when Awake ran; reading `other` after the copy is
    // made could not tell.
    void Awake() override { awokeWithOther = static_cast<bool>(other); }
    void Reflect(Reflector& r) override {
        r.Field("speed", speed);
        r.Field("count", count);
        r.Field("flag", flag);
        r.Field("precise", precise);
        r.Field("label", label);
        r.Field("dir", dir);
        r.Field("offset", offset);
        r.Field("cell", cell);
        r.Field("tint", tint);
        r.Field("other", other);
        r.Field("obj", obj);
        r.Field("place", place);
        r.Field("none", none);
        r.Field("list", list);
        r.Field("rows", rows);
        r.Field("prefab", prefab);
    }
};
ENGINE_REGISTER_COMPONENT(TpPart);

// Reads its fields in another order every other time: no record can stand for it.
int fickleReads = 0;
class TpFickle : public Component {
public:
    int a = 0, b = 0;
    void Reflect(Reflector& r) override {
        // The counter is shared by all instances, so the order flips from one read to the next,
        // whichever object is read. Counting from 0, the load check reads "a" first, the first
        // copy "b" first, and the replay for the second copy "a" first again.
        if (fickleReads++ % 2 == 0) {
            r.Field("a", a);
            r.Field("b", b);
        } else {
            r.Field("b", b);
            r.Field("a", a);
        }
    }
};
ENGINE_REGISTER_COMPONENT(TpFickle);

// Refuses to be made while `refuse` is set (a check on the world, not on the file).
bool refuse = false;
class TpMoody : public Component {
public:
    int mood = 0;
    void Reflect(Reflector& r) override { r.Field("mood", mood); }
    // An empty string means there is no problem; other text ends up in the ContentError that
    // refuses the copy.
    std::string ContentProblem() const override { return refuse ? "mood: not today" : ""; }
};
ENGINE_REGISTER_COMPONENT(TpMoody);

class TemplatePlanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() / ("plan_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        Content::Reset();
        // Gives the kit template its names: "TpLayer" stands for layer 9 and "TpTag" is a declared
        // tag.
        Write("project.json", R"({"scenes": ["scenes/a.json"], "layers": {"9": "TpLayer"}, "tags": ["TpTag"]})");
        Write("scenes/a.json", R"({"objects": []})");
        Content::LoadProject(root.string());
        // Both globals outlive a test. The parity has to start at 0 for the order of reads
        // described in the fickle test.
        fickleReads = 0;
        refuse = false;
    }
    void TearDown() override {
        Application::ResetAll();
        Content::Reset();
        fs::remove_all(root);
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    // Uses at(), so a missing child throws instead of reading past the end.
    static Transform* Child(const Ref<GameObject>& go, std::size_t i) { return go->transform().children().at(i); }

    fs::path root;
    // As a member it exists before SetUp loads the project and is destroyed after TearDown has
    // reset the application.
    FrameDriver driver;
};

TEST_F(TemplatePlanFixture, ReplayedCopiesCarryEverySettingAndPointIntoThemselves) {
    // Target of the kit's "template:other" setting. It gives no id of its own, and the test
    // expects "other", the file's name without its ending.
    Write("templates/other.json", R"({"name": "Other"})");
    // References start at the root's id and go down by child name. "#TpPart" picks a component by
    // type and "#second" by its id; without a suffix the field's own type decides, so "@kit/Arm"
    // gives an object in `obj` and a component in `list`.
    Write("templates/kit.json", R"({"name": "Kit", "id": "kit", "tag": "TpTag", "layer": "TpLayer",
      "transform": {"position": [1, 2], "rotation": 30, "scale": 2},
      "components": [
        {"type": "TpPart", "settings": {"speed": 4.5, "flag": true, "precise": 0.125, "label": "hi",
          "dir": [1, -1], "offset": [1, 2, 3], "cell": [4, 5], "tint": "#FF800080",
          "other": "@kit/Arm#TpPart", "obj": "@kit/Arm", "place": "@kit", "none": null,
          "list": ["@kit/Arm", "@kit/Leg#second"],
          "rows": [{"a": 1, "b": "x", "who": "@kit/Leg"}, {"a": 2}], "prefab": "template:other"}},
        {"type": "TpPart", "enabled": false}],
      "children": [
        {"name": "Arm", "components": [{"type": "TpPart", "settings": {"speed": 2}}]},
        {"name": "Leg", "active": false, "layer": 3, "transform": {"scale": [1, 3]},
         "components": [{"type": "TpPart"}, {"type": "TpPart", "id": "second", "settings": {"label": "two"}}]}]})");
    Template t = Assets::LoadTemplate("template:kit");
    ASSERT_TRUE(t);
    std::vector<Ref<GameObject>> copies;
    // The first copy is read from JSON and leaves the record; the second and third replay it. The
    // loop below holds all three to the same expectations, so a difference between the two ways
    // shows under its copy number.
    for (int i = 0; i < 3; ++i) copies.push_back(Instantiate(t));
    ASSERT_TRUE(t.asset()->plan) << "the first copy leaves a record";

    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const Ref<GameObject>& go = copies[i];
        ASSERT_TRUE(go);
        EXPECT_EQ(go->name, "Kit");
        EXPECT_EQ(go->tag, "TpTag");
        EXPECT_EQ(go->layer, 9);
        EXPECT_FLOAT_EQ(go->transform().localRotationZ, 30);
        // A single number scales all axes. The Leg's [1, 3] leaves z at 1, and the position [1, 2]
        // leaves z at 0.
        EXPECT_EQ(go->transform().localScale, Vector3(2, 2, 2));
        EXPECT_EQ(go->transform().localPosition, Vector3(1, 2, 0));
        ASSERT_EQ(go->transform().children().size(), 2u);
        GameObject& arm = Child(go, 0)->gameObject();
        GameObject& leg = Child(go, 1)->gameObject();
        EXPECT_TRUE(arm.activeSelf());
        EXPECT_FALSE(leg.activeSelf());
        EXPECT_EQ(leg.layer, 3);
        EXPECT_EQ(leg.transform().localScale, Vector3(1, 3, 1));
        // The file lists two components but three are found, as the Transform counts too. Index 2
        // is therefore the second TpPart, the one with the id.
        ASSERT_EQ(leg.components().size(), 3u);
        TpPart& legSecond = static_cast<TpPart&>(*leg.components()[2]);
        EXPECT_EQ(legSecond.label, "two");

        auto parts = go->GetComponents<TpPart>();
        ASSERT_EQ(parts.size(), 2u);
        const TpPart& p = *parts[0];
        EXPECT_TRUE(p.enabled());
        EXPECT_FALSE(parts[1]->enabled());
        EXPECT_FLOAT_EQ(p.speed, 4.5f);
        EXPECT_EQ(p.count, 7);
        EXPECT_TRUE(p.flag);
        // 0.125 has an exact binary form, so the comparison needs no tolerance.
        EXPECT_EQ(p.precise, 0.125);
        EXPECT_EQ(p.label, "hi");
        EXPECT_EQ(p.dir, Vector2(1, -1));
        EXPECT_EQ(p.offset, Vector3(1, 2, 3));
        EXPECT_EQ(p.cell, Vector2Int(4, 5));
        // The colour's last three byte pairs are 80, 00 and 80: green and alpha are 128 of 255,
        // about 0.502.
        EXPECT_FLOAT_EQ(p.tint.g, 128.f / 255.f);
        EXPECT_FLOAT_EQ(p.tint.a, 128.f / 255.f);
        EXPECT_TRUE(p.awokeWithOther);
        // `arm` was looked up in this very copy, so a reference left pointing at an earlier copy
        // fails here.
        EXPECT_EQ(p.other.Get(), arm.GetComponent<TpPart>().Get());
        EXPECT_EQ(p.obj.Get(), &arm);
        EXPECT_EQ(p.place.Get(), &go->transform());
        EXPECT_FALSE(p.none);
        ASSERT_EQ(p.list.size(), 2u);
        // No suffix was given in the file: the TpPart on the Arm is found from the list's element
        // type.
        EXPECT_EQ(p.list[0].Get(), arm.GetComponent<TpPart>().Get());
        EXPECT_EQ(p.list[1].Get(), &legSecond);
        ASSERT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(p.rows[0].a, 1);
        EXPECT_EQ(p.rows[0].b, "x");
        EXPECT_EQ(p.rows[0].who.Get(), leg.GetComponent<TpPart>().Get());
        EXPECT_EQ(p.rows[1].a, 2);
        // The second row has no "who", so its reference stays empty and does not take over the
        // first row's.
        EXPECT_FALSE(p.rows[1].who);
        EXPECT_EQ(p.prefab.id(), "other");
        EXPECT_FLOAT_EQ(arm.GetComponent<TpPart>()->speed, 2);
    }
}

TEST_F(TemplatePlanFixture, ComponentReadingOtherFieldsThanRecordedIsReadFromJsonFromThenOn) {
    Write("templates/fickle.json",
          R"({"name": "F", "components": [{"type": "TpFickle", "settings": {"a": 1, "b": 2}}]})");
    Template t = Assets::LoadTemplate("template:fickle");  // its check reads "a" first
    // Baseline for the count at the end, taken after loading and before the first copy.
    const int before = static_cast<int>(SceneManager::GetActiveScene().objects().size());
    Ref<GameObject> first = Instantiate(t);   // "b" first: recorded so
    Ref<GameObject> second = Instantiate(t);  // "a" first: the record does not fit
    Ref<GameObject> third = Instantiate(t);
    ASSERT_TRUE(first && second && third);
    // The values differ on purpose: a record replayed by position instead of by field name would
    // swap 1 and 2.
    for (const Ref<GameObject>& go : {first, second, third}) {
        EXPECT_EQ(go->GetComponent<TpFickle>()->a, 1);
        EXPECT_EQ(go->GetComponent<TpFickle>()->b, 2);
    }
    // The mismatch drops the record and sets this mark, so later copies go straight to the JSON
    // and no new record is made.
    EXPECT_TRUE(t.asset()->planUnusable);
    EXPECT_FALSE(t.asset()->plan);
    driver.Step();  // the replay's abandoned objects go at the frame's end
    // Each copy is a single object. The failed replay made objects of its own, and none of them
    // may remain after the step.
    EXPECT_EQ(static_cast<int>(SceneManager::GetActiveScene().objects().size()), before + 3);
}

TEST_F(TemplatePlanFixture, ReplayedCopyIsRefusedWithTheJsonReadsMessage) {
    // The component sits on a child, so the message has to name the path Moody/Face and not just
    // the root.
    Write("templates/moody.json", R"({"name": "Moody", "children": [{"name": "Face",
      "components": [{"type": "TpMoody", "settings": {"mood": 3}}]}]})");
    Template t = Assets::LoadTemplate("template:moody");
    // Made while `refuse` is off, so a record exists and the refused copy below goes through the
    // replay.
    ASSERT_TRUE(Instantiate(t));
    ASSERT_TRUE(t.asset()->plan);
    refuse = true;
    try {
        Instantiate(t);
        // FAIL returns from the test and does not throw by default, so the handler below cannot
        // swallow it.
        FAIL() << "copied";
    } catch (const ContentError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("templates/moody.json"), std::string::npos) << what;
        EXPECT_NE(what.find("Moody/Face"), std::string::npos) << what;
        EXPECT_NE(what.find("mood: not today"), std::string::npos) << what;
    }
    driver.Step();
    // Moody and its child Face make two. The refused copy's objects go at the end of the frame,
    // hence the step before this.
    EXPECT_EQ(SceneManager::GetActiveScene().objects().size(), 2u) << "only the first copy stays";
    // The refusal came from the world and not from a field mismatch, so the record is kept, unlike
    // in the fickle test.
    EXPECT_TRUE(t.asset()->plan) << "the record still fits the file";
    refuse = false;
    Ref<GameObject> again = Instantiate(t);
    ASSERT_TRUE(again);
    EXPECT_EQ(Child(again, 0)->gameObject().GetComponent<TpMoody>()->mood, 3);
}

}  // namespace
