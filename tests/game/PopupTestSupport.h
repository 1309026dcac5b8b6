/*
 * Builds small interface worlds in code for tests and undoes their changes to the engine's global
 * state. UiWorld drives the frames, collects error lines from the log and makes the canvases and
 * elements. MakePopup puts a closed popup together from those elements. CodeScenes stands in as
 * the scene source and runs a function for each scene. UiWorld's destructor clears that source, so
 * scenes installed by a test last no longer than its world.
 */
#pragma once
// Small worlds for the interface tests: a UI manager, canvases, popups and scenes built in code.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Scripts/UI/UiManager.h"

namespace flowtest {

// A fresh world on a 1080 x 1920 screen, 1/64 s frames, with the log's errors kept.
struct UiWorld {
    engine::FrameDriver driver;
    std::vector<std::string> problems;
    engine::Log::Sink previousSink;

    // The sink captures this, so a world must not be copied or moved while it lives. The earlier
    // sink is not called in the meantime, and lines below Error are dropped.
    UiWorld() {
        engine::Ui::SetScreenSizeOverride({1080, 1920});
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) problems.emplace_back(line);
        });
    }
    ~UiWorld() {
        // Has to happen here, before the members are destroyed, because the test's sink writes
        // into problems.
        engine::Log::SetSink(previousSink);
        engine::SceneManager::SetSource(nullptr);
        engine::Ui::SetScreenSizeOverride({0, 0});
        engine::Time::SetTimeScale(1);
    }

    static engine::Ref<UiManager> MakeUiManager(const std::string& name = "UiManager") {
        // The batch lasts until the function returns, so it spans the creation of the object, the
        // adding of the component and the making of the Ref.
        engine::CreationBatch batch;
        return engine::Ref<UiManager>(engine::CreateGameObject(name).AddComponent<UiManager>());
    }
    static engine::Canvas& MakeCanvas(const std::string& name, int order = 0) {
        auto& c = engine::CreateGameObject(name).AddComponent<engine::Canvas>();
        c.sortingOrder = order;
        return c;
    }
    static engine::RectTransform& Element(const std::string& name, engine::Component& parent,
                                          engine::Vector2 size = {100, 100}) {
        auto& go = engine::CreateGameObject(name, &parent.transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        rt.sizeDelta = size;
        return rt;
    }
    static engine::Text& Label(const std::string& name, engine::Component& parent, std::string text = "") {
        auto& t = Element(name, parent, {400, 100}).gameObject().AddComponent<engine::Text>();
        t.text = std::move(text);
        return t;
    }

    // Steps frames until `done` holds; the seconds that took, or -1 when it did not happen within `limit`.
    float StepUntil(const std::function<bool()>& done, float limit = 5) {
        // The limit is cut down to whole frames: 5 s at 1/64 s gives 320. A frame runs before the
        // first check, so a condition that already holds reports one frame and not 0.
        const int frames = static_cast<int>(limit / driver.dt());
        for (int i = 1; i <= frames; ++i) {
            driver.Step();
            if (done()) return static_cast<float>(i) * driver.dt();
        }
        return -1;
    }
};

// A popup's parts as the scenes lay them out: a canvas group over the popup, an optional backdrop, a panel.
template <class P>
P& MakePopup(engine::Component& canvas, const std::string& name, bool withBackdrop) {
    engine::RectTransform& root = UiWorld::Element(name, canvas, {1080, 1920});
    auto& group = root.gameObject().AddComponent<engine::CanvasGroup>();
    // These three settings are the closed state, in which the popup is neither seen nor takes
    // input until it is opened.
    group.alpha = 0;
    group.interactable = false;
    group.blocksRaycasts = false;
    P& popup = root.gameObject().template AddComponent<P>();
    // The parts are assigned after AddComponent returns, so code of P that runs during the add
    // cannot use them yet.
    popup.canvasGroup = group;
    if (withBackdrop) {
        auto& dark = UiWorld::Element(name + "Backdrop", root, {1080, 1920}).gameObject().AddComponent<engine::Image>();
        dark.color = {0, 0, 0, 0};
        popup.darkBg = dark;
    }
    engine::RectTransform& panel = UiWorld::Element(name + "Panel", root, {900, 1200});
    // A closed panel has zero scale, which is where the opening animation begins.
    panel.transform().localScale = {0, 0, 0};
    popup.bg = panel;
    return popup;
}

// The build's scenes made by functions: counts how often each is built.
class CodeScenes : public engine::SceneSource {
public:
    using Builder = std::function<void(engine::Scene&)>;
    // SceneCount returns the size of this map, so the keys should run from 0 without gaps: keys 0
    // and 5 would give a count of 2.
    std::map<int, Builder> builders;
    std::map<int, int> builds;

    int SceneCount() const override { return static_cast<int>(builders.size()); }
    std::string SceneName(int index) const override { return "scene" + std::to_string(index); }
    void Prepare(int) override {}
    void Build(int index, engine::Scene& scene) override {
        // Counted before the lookup, so a build of an index without a builder is recorded too and
        // leaves the scene empty. Calling an empty std::function would throw, hence the second
        // condition below.
        ++builds[index];
        if (auto it = builders.find(index); it != builders.end() && it->second) it->second(scene);
    }

    // The scene manager and the caller share the object, so a test can add builders after
    // installing it and read the counts later.
    static std::shared_ptr<CodeScenes> Install() {
        auto s = std::make_shared<CodeScenes>();
        engine::SceneManager::SetSource(s);
        return s;
    }
};

}  // namespace flowtest
