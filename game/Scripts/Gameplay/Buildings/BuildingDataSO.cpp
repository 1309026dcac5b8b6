#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"

#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"

BuildingDataSO::BuildingDataSO(std::string buildingName, std::string buildingDescription, int buildingCost,
                               engine::Template buildingPrefab, std::shared_ptr<engine::Sprite> buildingIcon,
                               std::shared_ptr<engine::Sprite> descriptionIcon)
    : buildingName(std::move(buildingName)),
      buildingDescription(std::move(buildingDescription)),
      buildingCost(buildingCost),
      buildingIcon(std::move(buildingIcon)),
      descriptionIcon(std::move(descriptionIcon)),
      buildingPrefab(std::move(buildingPrefab)) {}

void BuildingDataSO::Reflect(engine::Reflector& r) {
    r.Field("buildingName", buildingName);
    r.Field("buildingDescription", buildingDescription);
    r.Field("buildingCost", buildingCost);
    r.Field("buildingPrefab", buildingPrefab);
}

void BuildingDataSO::Validate() const {}

ENGINE_REGISTER_ASSET(BuildingDataSO);
