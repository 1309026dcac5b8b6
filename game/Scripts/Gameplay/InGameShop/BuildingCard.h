#pragma once
#include <memory>

#include "engine/content/Template.h"
#include "engine/core/Component.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine
class BuildingDataSO;
class InGameStore;

// One card of the shop row: shows a building definition and, on the finger going down on its buy button, either
// says that coins are missing or hides itself and hands a building of that kind to the pointer.
class BuildingCard : public engine::Component {
public:
    void Init(std::shared_ptr<BuildingDataSO> buildingDataSO, engine::Ref<InGameStore> inGameStore);
    void OnBuyButtonClicked();
    // The building was dropped on a cell where the player may build: the purchase.
    void OnBuildingPlaced();
    // The building's fly-back has ended: the card pops back in.
    void OnBuildingNotPlaced();

    // Read-only views (tests, checks).
    int BuildingCost() const { return buildingCost; }
    bool IsPlacementStarted() const { return isPlacementStarted; }
    const engine::Template& BuildingPrefab() const { return buildingPrefab; }

    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

private:
    void OnBuildingPlacementStarted();
    void OnPlacementEnded();

    engine::Ref<engine::Text> buildingNameText;
    engine::Ref<engine::Text> buildingDescriptionText;
    engine::Ref<engine::Text> buildingCostText;
    engine::Ref<engine::Image> buildingIcon;
    engine::Ref<engine::Image> descriptionIcon;
    engine::Ref<engine::Button> buyButton;

    engine::Template buildingPrefab;
    std::shared_ptr<BuildingDataSO> definition;
    engine::Ref<InGameStore> inGameStore;
    int buildingCost = 0;
    bool isPlacementStarted = false;
    // From the press until the purchase or the end of the fly-back: the card's building is out, and a second
    // press (a quick second tap while the card still shrinks) must not send out another one.
    bool isBuildingOut = false;
};
