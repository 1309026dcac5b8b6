/*
 * Runs a shop card from being dealt to being used up. Init fills it from a building definition;
 * pressing it takes a building from the pool and starts its placement. The card then waits, shrunk
 * and hidden, for one of two answers: OnBuildingPlaced charges the coins and returns the card to
 * the pool, OnBuildingNotPlaced brings it back. Two flags block a press meanwhile: isBuildingOut
 * for this card's own building, and isPlacementStarted, which Building's events set on every
 * listening card.
 */
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/UI/InGameStore.h"
#include "game/Scripts/UI/ToastMessageManager.h"
#include "game/Scripts/Utility/Statics.h"

using engine::Ref;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(BuildingCard).Method("OnBuyButtonClicked", &BuildingCard::OnBuyButtonClicked);

void BuildingCard::Start() {
    Building::OnBuildingPlacementStart.Add(this, &BuildingCard::OnBuildingPlacementStarted);
    Building::OnBuildingPlacementComplete.Add(this, &BuildingCard::OnPlacementEnded);
}

void BuildingCard::OnDestroy() {
    Building::OnBuildingPlacementStart.Remove(this, &BuildingCard::OnBuildingPlacementStarted);
    Building::OnBuildingPlacementComplete.Remove(this, &BuildingCard::OnPlacementEnded);
}

void BuildingCard::OnBuildingPlacementStarted() { isPlacementStarted = true; }
void BuildingCard::OnPlacementEnded() { isPlacementStarted = false; }

void BuildingCard::Init(std::shared_ptr<BuildingDataSO> buildingDataSO, Ref<InGameStore> store) {
    // Checked before anything is written, so a failed call leaves the card as it was.
    if (!buildingDataSO) throw engine::MissingReference("BuildingCard.Init: no building definition");
    const BuildingDataSO& data = *buildingDataSO;
    inGameStore = store;
    definition = buildingDataSO;
    buildingCost = data.BuildingCost();
    isBuildingOut = false;
    buildingNameText->text = data.BuildingName();
    buildingDescriptionText->text = data.BuildingDescription();
    buildingCostText->text = std::to_string(buildingCost);
    buildingIcon->sprite = data.BuildingIcon();
    descriptionIcon->sprite = data.DescriptionIcon();
    buildingPrefab = data.BuildingPrefab();

    engine::Button& button = *buyButton;
    button.onClick.RemoveAllListeners();
    engine::GameObject& buttonObject = button.gameObject();
    Ref<engine::EventTrigger> trigger = buttonObject.GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = buttonObject.AddComponent<engine::EventTrigger>();
    // Dealt again from the pool, the card still holds only this one entry; it reacts to the finger going down.
    trigger->triggers.clear();
    // The listener holds a Ref and tests it, because the press may come after the card is gone.
    Ref<BuildingCard> self(this);
    trigger->Add(engine::EventTriggerType::PointerDown).callback.AddListener([self](engine::PointerEventData&) {
        if (self) self->OnBuyButtonClicked();
    });
}

void BuildingCard::OnBuyButtonClicked() {
    if (isPlacementStarted || isBuildingOut) return;
    // The balance is only compared here; the charge waits for OnBuildingPlaced. With 60 coins and
    // a cost of 50, a press leaves 60, and a finished placement leaves 10. A cancelled one costs
    // nothing.
    if (GameManager::instance->GetCurrentCoinAmount() < buildingCost) {
        ToastMessageManager::GetInstance()->ShowToastMessage("Not enough Coins", 2);
        return;
    }
    Ref<engine::GameObject> card(gameObject());
    // The shrink runs on while the placement below already begins; the card is hidden only once it
    // has ended.
    engine::Tweens::Scale(transform(), Vector3::zero(), 0.15f).SetEase(engine::Ease::InBack).OnComplete([card] {
        if (card) card->SetActive(false);
    });
    Ref<engine::GameObject> buildingObject =
        ObjectPool::instance()->GetObject(buildingPrefab, true, Statics::GetMouseWorldPos({0, 2, 0}), 0);
    Ref<Building> building = buildingObject->GetComponent<Building>();
    if (!building) {
        // Content checks keep this from happening; do not leave a stray object on the board if it does.
        ObjectPool::instance()->ReturnToPool(buildingObject, 0, {});
        throw engine::MissingReference("BuildingCard: the template \"" + buildingPrefab.name() +
                                       "\" carries no Building");
    }
    // Set before the building is told, so that an answer given within that call can clear the flag
    // without it being set again afterwards.
    isBuildingOut = true;
    // The building hands its definition on when it is placed: the missions count placements by kind.
    building->OnBuildingPlacementStarted(definition, Ref<BuildingCard>(this));
}

void BuildingCard::OnBuildingPlaced() {
    // A shrink still running would hide the card when it is dealt again.
    engine::Tweens::Kill(transform());
    isBuildingOut = false;
    ObjectPool::instance()->ReturnToPool(gameObject(), 0, {});
    GameManager::instance->AddCoins(-buildingCost);
    // The store is told last, when the card is already back in the pool and the coins are taken.
    inGameStore->OnBuildingPlaced();
}

void BuildingCard::OnBuildingNotPlaced() {
    // A quick cancel can arrive while the card is still shrinking. Without the kill, that tween
    // would work against the growing one and then switch the card off again.
    engine::Tweens::Kill(transform());
    isBuildingOut = false;
    // Starts from zero whatever size the stopped shrink left, and before the card is switched on,
    // so it does not flash up at an old size.
    transform().localScale = Vector3::zero();
    gameObject().SetActive(true);
    engine::Tweens::Scale(transform(), Vector3::one(), 0.15f).SetEase(engine::Ease::OutBack);
}

void BuildingCard::Reflect(engine::Reflector& r) {
    r.Field("buildingNameText", buildingNameText);
    r.Field("buildingDescriptionText", buildingDescriptionText);
    r.Field("buildingCostText", buildingCostText);
    r.Field("buildingIcon", buildingIcon);
    r.Field("descriptionIcon", descriptionIcon);
    r.Field("buyButton", buyButton);
}
