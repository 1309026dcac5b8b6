#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Guard.h"
#include "engine/ui/Slider.h"
#include "game/Scripts/Utility/InitialSceneControl.h"
#include "tests/game/PopupTestSupport.h"

using engine::Ref;
using flowtest::UiWorld;

namespace {

constexpr float kFrame = 1.f / 64.f;

// The loading scene (its bar under a canvas) and a game scene that loads at once.
struct LoadingWorld : UiWorld {
    std::shared_ptr<flowtest::CodeScenes> scenes = flowtest::CodeScenes::Install();
    Ref<engine::Slider> bar;

    LoadingWorld() {
        scenes->builders[0] = [this](engine::Scene&) {
            engine::Canvas& canvas = MakeCanvas("Canvas");
            auto& slider = Element("Bar", canvas, {800, 60}).gameObject().AddComponent<engine::Slider>();
            slider.SetValue(0.5f);  // whatever the scene shows before the first frame
            bar = slider;
            canvas.gameObject().AddComponent<InitialSceneControl>().progressSlider = slider;
        };
        scenes->builders[1] = [](engine::Scene&) { engine::CreateGameObject("GameMarker"); };
        engine::SceneManager::LoadSceneNow(0);
    }
    bool InGame() const { return engine::SceneManager::GetActiveScene().FindObject("GameMarker") != nullptr; }
};

}  // namespace

TEST(LoadingBar, WaitsASecondThenFillsAtMostOneBarPerSecondAndJumpsToFullAtNineTenths) {
    LoadingWorld w;
    std::vector<float> shown;  // the bar at the end of every frame while the loading scene stands
    int frames = 0;
    while (!w.InGame() && frames < 400) {
        w.driver.Step();
        ++frames;
        if (w.bar) shown.push_back(w.bar->value());
    }
    ASSERT_TRUE(w.InGame());
    EXPECT_EQ(w.scenes->builds[1], 1);

    // The bar stands at 0 for the first second, including the frame in which the load begins.
    const int wait = static_cast<int>(1 / kFrame);
    ASSERT_GT(shown.size(), static_cast<std::size_t>(wait + 1));
    for (int i = 0; i <= wait; ++i) ASSERT_EQ(shown[static_cast<std::size_t>(i)], 0) << "frame " << i;
    // Then it rises by one frame's time per frame, never shows a value between 0.9 and 1, and stays full.
    float previous = 0;
    bool full = false;
    for (std::size_t i = static_cast<std::size_t>(wait + 1); i < shown.size(); ++i) {
        const float v = shown[i];
        EXPECT_FALSE(v > 0.9f && v < 1) << "frame " << i << ": " << v;
        if (full) {
            EXPECT_EQ(v, 1) << "frame " << i;
            continue;
        }
        if (v == 1) {
            full = true;
            EXPECT_GE(previous + kFrame, 0.9f - 1e-4f) << "full only once the progress reached 0.9";
            continue;
        }
        EXPECT_NEAR(v - previous, kFrame, 1e-4f) << "frame " << i;
        previous = v;
    }
    EXPECT_TRUE(full);
    // The shortest start: the second of waiting plus 0.9 s of filling, then the game scene takes over.
    const float seconds = static_cast<float>(frames) * kFrame;
    EXPECT_GE(seconds, 1.9f);
    EXPECT_LE(seconds, 1.9f + 4 * kFrame);
    EXPECT_EQ(engine::FaultCount(), 0);
}
