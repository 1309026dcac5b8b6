#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/base/Guard.h"
#include "engine/content/Content.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/ui/RectTransform.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"
#include "game/Scripts/Utility/CameraPan.h"
#include "game/Scripts/Utility/ScreenFit.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Ref;
using engine::Vector2;

TEST(ScreenFitSizes, CameraAndCanvasFollowTheScreenShape) {
    struct Case {
        Vector2 screen;
        float cameraSize, match;
    };
    const Vector2 reference{1080, 1920};
    const Case cases[] = {
        {{540, 960}, 9.6f, 1},                           // the reference shape: the scene as it is laid out
        {{1080, 2400}, 12.f, 0},                         // a taller phone: the board keeps its width
        {{300, 1000}, 18.f, 0},  {{600, 500}, 9.6f, 1},  // landscape: the board keeps its height
        {{1920, 1080}, 9.6f, 1}, {{0, 960}, 7.f, 0.5f},  // no size reported: everything stays
        {{540, 0}, 7.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
        EXPECT_NEAR(ScreenFit::CameraSizeFor(c.screen, reference, 9.6f, 7), c.cameraSize, 1e-3f);
        EXPECT_EQ(ScreenFit::MatchFor(c.screen, reference, 0.5f), c.match);
    }
}

// The fit works on the object's first live camera; one put in the place of a destroyed camera is fitted too.
TEST(ScreenFitCamera, ACameraInThePlaceOfADestroyedOneIsFitted) {
    engine::FrameDriver driver(1.f / 60.f);
    engine::Display::SetNominalSize(1080, 2400);  // a quarter taller than the reference shape
    engine::GameObject& go = engine::CreateGameObject("Camera");
    auto& first = go.AddComponent<engine::Camera>();
    first.orthographicSize = 8;
    go.AddComponent<ScreenFit>();
    driver.Step();
    EXPECT_NEAR(first.orthographicSize, 10, 1e-4f);

    engine::DestroyImmediate(first);
    auto& second = go.AddComponent<engine::Camera>();
    second.orthographicSize = 3;
    driver.Step();
    EXPECT_NEAR(second.orthographicSize, 10, 1e-4f) << "fitted from the size the first frame took";
    engine::Display::SetNominalSize(540, 960);
}

namespace {
Ref<engine::RectTransform> RectNamed(const std::string& name) {
    for (const Ref<engine::RectTransform>& r : engine::SceneManager::FindObjectsOfType<engine::RectTransform>(false))
        if (r->name() == name) return r;
    return {};
}
}  // namespace

// The shipped game scene in windows of several shapes: the whole board stays on the screen, below the top bar
// and above the shop's cards, wherever the player pans the camera, and the cards stay on the screen. A window
// resized after the start counts alike.
TEST(ScreenFitContent, TheBoardStaysClearOfTheBarsInEveryWindowShape) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{540, 960}, {1080, 2400}, {300, 1000}, {420, 700}, {600, 500}, {1920, 1080}};
    TempDataDir data;
    for (const bool resizedLater : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                         (resizedLater ? ", resized after the start" : ", from the start"));
            engine::FrameDriver driver(1.f / 60.f);
            engine::Content::LoadProject(TERRITORY_SOURCE_DIR "/content");
            engine::Random::InitState(3);
            engine::Display::SetNominalSize(resizedLater ? 540 : c.width, resizedLater ? 960 : c.height);
            engine::SceneManager::LoadSceneNow(1);
            driver.StepSeconds(1.f);
            engine::Display::SetNominalSize(c.width, c.height);
            driver.StepSeconds(0.5f);

            const Ref<engine::Camera> camera = engine::Camera::main();
            ASSERT_TRUE(camera);
            const Ref<CameraPan> pan = camera->GetComponent<CameraPan>();
            ASSERT_TRUE(pan);
            const auto cells = engine::SceneManager::FindObjectsOfType<GridCellComponent>(false);
            ASSERT_FALSE(cells.empty());
            const Ref<engine::RectTransform> topBar = RectNamed("TopBar");
            ASSERT_TRUE(topBar);
            const auto cards = engine::SceneManager::FindObjectsOfType<BuildingCard>(false);
            ASSERT_EQ(cards.size(), 3u);

            // As the level frames it, and panned to each corner of the camera's bounds.
            const engine::Vector3 home = camera->transform().position();
            const Vector2 views[] = {{home.x, home.y},
                                     pan->minPosition,
                                     pan->maxPosition,
                                     {pan->minPosition.x, pan->maxPosition.y},
                                     {pan->maxPosition.x, pan->minPosition.y}};
            for (const Vector2& view : views) {
                SCOPED_TRACE("camera at " + std::to_string(view.x) + ", " + std::to_string(view.y));
                camera->transform().SetPosition({view.x, view.y, home.z});
                float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
                for (const Ref<GridCellComponent>& cell : cells) {
                    const engine::Vector3 p = cell->transform().position();
                    const engine::Vector3 lo = camera->WorldToScreenPoint({p.x - 0.45f, p.y - 0.45f, p.z});
                    const engine::Vector3 hi = camera->WorldToScreenPoint({p.x + 0.45f, p.y + 0.45f, p.z});
                    left = std::min(left, lo.x);
                    bottom = std::min(bottom, lo.y);
                    right = std::max(right, hi.x);
                    top = std::max(top, hi.y);
                }
                EXPECT_GE(left, 0);
                EXPECT_LE(right, c.width);
                EXPECT_LE(top, topBar->ScreenRect().y) << "the top row hides under the top bar";
                for (const Ref<BuildingCard>& card : cards) {
                    const engine::Rect r = card->GetComponent<engine::RectTransform>()->ScreenRect();
                    EXPECT_GE(bottom, r.y + r.height) << "a card covers the bottom row";
                    EXPECT_GE(r.x, 0);
                    EXPECT_LE(r.x + r.width, c.width);
                }
            }
            EXPECT_EQ(engine::FaultCount(), 0);
            engine::Content::Reset();
        }
    }
    engine::Display::SetNominalSize(540, 960);
}
