/*
 * Spawns icon copies one after another at a start element, scatters them, gives each the sprite of
 * its reward type and sends it to the target. CreateFlyObjects is a coroutine that pauses between
 * icons; once the loop ends it starts a second routine that holds back the completion callback.
 * The manager makes itself the instance in Awake and stays alive across scene loads.
 * ContentProblem checks the template for the components that the spawn loop touches.
 */
#include "game/Scripts/FlyObject/FlyobjectManager.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/Scripts/UI/UiController.h"
#include "game/Scripts/UI/UiManager.h"
#include "game/SharedLibrary/FlyingObjectUI/FlyingObject.h"
#include "game/SharedLibrary/Utils/Utils.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(FlyobjectManager);

void FlyobjectManager::Awake() {
    instance = Ref<FlyobjectManager>(this);
    engine::DontDestroyOnLoad(gameObject());
}

// The arguments are taken by value so that they live in the coroutine's frame across its waits,
// after the caller has returned.
engine::Task FlyobjectManager::CreateFlyObjects(int objectCount, Ref<engine::RectTransform> start,
                                                Ref<engine::RectTransform> target, FlyObjectType rewardType,
                                                std::function<void()> callbackOnEachItem,
                                                std::function<void()> completeCallback) {
    const Ref<FlyobjectManager> self(this);
    // A refused flight logs one error and ends without calling either callback.
    const auto refuse = [&](const char* missing) {
        engine::Log::Error(std::string("FlyobjectManager on '") + name() + "': no flight, " + missing);
    };
    const Ref<UiManager> ui = UiManager::GetInstance();
    const Ref<UiController> controller = ui ? ui->GetUiController() : Ref<UiController>();
    const Ref<engine::Canvas> canvas = GetComponent<engine::Canvas>();
    if (!ui) {
        refuse("there is no UiManager");
        co_return;
    }
    if (!controller) {
        refuse("no UI controller is attached to the UiManager");
        co_return;
    }
    if (!canvas) {
        refuse("its object has no Canvas");
        co_return;
    }
    if (!flyingObjectPrefab) {
        refuse("its flyingObjectPrefab is not set");
        co_return;
    }
    if (!start || !target) {
        refuse(!start ? "the start is missing" : "the target is missing");
        co_return;
    }
    // Set on each call, because this object outlives scenes while the attached controller and its
    // camera can change.
    canvas->worldCamera = controller->GetUICamera();
    for (int i = 0; i < objectCount; ++i) {
        const Ref<engine::GameObject> copy =
            engine::Instantiate(self->flyingObjectPrefab, start->transform().position(), 0, &self->transform());
        copy->GetComponent<engine::Image>()->sprite = ui->GetFlyObjectIcon(rewardType);
        const Ref<engine::RectTransform> rect = copy->GetComponent<engine::RectTransform>();
        const engine::Vector2 at = rect->anchoredPosition();
        // The offsets are whole units, drawn separately for each axis, and are added to the
        // position the copy got from the start element.
        const int dx = engine::Random::Range(-kSpawnRadius, kSpawnRadius);
        const int dy = engine::Random::Range(-kSpawnRadius, kSpawnRadius);
        rect->SetAnchoredPosition({at.x + static_cast<float>(dx), at.y + static_cast<float>(dy)});
        // The target's position is read for each icon as it spawns, so a target that moves between
        // two icons affects only the later ones.
        copy->GetComponent<kit::Model::FlyingObject>()->Fly(target->transform().position(), callbackOnEachItem);
        const float delay = engine::Random::Range(kMinSpawnDelay, kMaxSpawnDelay);
        // The pause follows every icon, the last included: 3 icons make 3 pauses before completion
        // is scheduled. With a count of 0 the loop is skipped and completion still follows.
        co_await engine::Delay{kit::Utils::Utils::DelayMilliseconds(delay)};
    }
    self->StartCoroutine(self->CompleteCallBackInDelay([completeCallback] {
        if (completeCallback) completeCallback();
    }));
}

// Waits a fixed second from the end of the spawn loop, not from the landing of an icon.
engine::Routine FlyobjectManager::CompleteCallBackInDelay(std::function<void()> completeCallback) {
    co_await engine::WaitForSeconds{1};
    if (completeCallback) completeCallback();
}

// Returns the first problem found, or an empty string when there is none.
std::string FlyobjectManager::ContentProblem() const {
    if (!GetComponent<engine::Canvas>()) return "its object needs a Canvas for the icons";
    if (!flyingObjectPrefab) return "field \"flyingObjectPrefab\": missing template: no icon could fly";
    // The icon's root must carry what a flight touches.
    const std::vector<std::string> carried = engine::RootComponentTypes(flyingObjectPrefab);
    // The spawn loop uses these three components on the copy's root directly, so one that it comes
    // to need in addition belongs in this list too.
    for (const char* type : {"RectTransform", "Image", "FlyingObject"}) {
        if (std::find(carried.begin(), carried.end(), type) == carried.end())
            return std::string("field \"flyingObjectPrefab\": its root object has no ") + type + " component";
    }
    return {};
}

void FlyobjectManager::Reflect(engine::Reflector& r) { r.Field("flyingObjectPrefab", flyingObjectPrefab); }
