// What a template carries, asked of the template itself: its root's component types, whether it carries a type
// (or a type derived from it), and one component with its settings on a copy that never awakes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/Template.h"
#include "engine/core/Application.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

int awakes = 0;
// Base of the lookup by type: TiDerived inherits the field and the counting Awake, so a query for
// TiBase has to find it.
class TiBase : public Component {
public:
    int level = 1;
    void Awake() override { ++awakes; }
    void Reflect(Reflector& r) override { r.Field("level", level); }
};
ENGINE_REGISTER_COMPONENT(TiBase);
class TiDerived : public TiBase {};
ENGINE_REGISTER_COMPONENT(TiDerived);
class TiOther : public Component {
public:
    void Awake() override { ++awakes; }
};
ENGINE_REGISTER_COMPONENT(TiOther);
class TiUnused : public Component {};
ENGINE_REGISTER_COMPONENT(TiUnused);

class TemplateInfoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus counter gives each fixture its own directory, so tests in parallel
        // processes do not delete each other's files.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() / ("info_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        Content::Reset();
        Write("project.json", R"({"scenes": ["scenes/a.json"]})");
        Write("scenes/a.json", R"({"objects": []})");
        Content::LoadProject(root.string());
        awakes = 0;
    }
    void TearDown() override {
        Application::ResetAll();
        Content::Reset();
        fs::remove_all(root);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before a later load reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

    fs::path root;
};

TEST_F(TemplateInfoFixture, TellsWhatTheRootCarriesWithoutACopyInTheGame) {
    Write("templates/kit.json", R"({"name": "Kit", "components": [
        {"type": "TiOther"}, {"type": "TiDerived", "settings": {"level": 4}}],
        "children": [{"name": "Inner", "components": [{"type": "TiUnused"}]}]})");
    const Template kit = Assets::LoadTemplate("templates/kit.json");
    // Taken after the load, as is the reset of the counter below, so that what loading itself does
    // is not charged to the queries.
    const std::size_t live = World::LiveComponentCount();
    awakes = 0;

    // The types come in the file's order, and the child's TiUnused is left out.
    EXPECT_EQ(RootComponentTypes(kit), (std::vector<std::string>{"TiOther", "TiDerived"}));
    EXPECT_TRUE(RootCarries<TiBase>(kit));     // through the derived type
    EXPECT_FALSE(RootCarries<TiUnused>(kit));  // only on a child

    // Neither the default level 1 nor the file's 4, so a 4 proves both that the callback ran and
    // that the settings were applied first.
    int seen = -1;
    EXPECT_TRUE(InspectRootComponent<TiBase>(kit, [&](const TiBase& b) { seen = b.level; }));
    EXPECT_EQ(seen, 4);
    bool called = false;
    // With no match the result is false and the callback is not run.
    EXPECT_FALSE(InspectRootComponent<TiUnused>(kit, [&](const TiUnused&) { called = true; }));
    EXPECT_FALSE(called);

    EXPECT_EQ(awakes, 0);
    // The inspected component is gone once the call has returned: the count is back where it was.
    EXPECT_EQ(World::LiveComponentCount(), live);
    EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty());

    // An empty template is a valid argument: no types, nothing carried, nothing to inspect.
    const Template none;
    EXPECT_TRUE(RootComponentTypes(none).empty());
    EXPECT_FALSE(RootCarries<TiBase>(none));
    EXPECT_FALSE(InspectRootComponent<TiBase>(none, [](const TiBase&) {}));
}

}  // namespace
