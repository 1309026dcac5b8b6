/*
 * Fills a building definition from content or constructor arguments and refuses one that could not
 * be sold or placed. Validate leaves the template rules to Building::TemplateProblem, so they are
 * kept in one place, and adds the price rule itself.
 */
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"

#include "engine/content/ContentError.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Sprite.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"

// Parameters and members share their names: in each initializer the outer name is the member and
// the inner one the parameter. Nothing is checked here; that is left to Validate.
BuildingDataSO::BuildingDataSO(std::string buildingName, std::string buildingDescription, int buildingCost,
                               engine::Template buildingPrefab, std::shared_ptr<engine::Sprite> buildingIcon,
                               std::shared_ptr<engine::Sprite> descriptionIcon)
    : buildingName(std::move(buildingName)), buildingDescription(std::move(buildingDescription)),
      buildingCost(buildingCost), buildingIcon(std::move(buildingIcon)), descriptionIcon(std::move(descriptionIcon)),
      buildingPrefab(std::move(buildingPrefab)) {}

void BuildingDataSO::Reflect(engine::Reflector& r) {
    r.Field("buildingName", buildingName);
    r.Field("buildingDescription", buildingDescription);
    r.Field("buildingCost", buildingCost);
    r.Field("buildingIcon", buildingIcon);
    r.Field("descriptionIcon", descriptionIcon);
    r.Field("buildingPrefab", buildingPrefab);
}

void BuildingDataSO::Validate() const {
    // The shop and the computer take the building from the pool by this template; a negative price would pay.
    if (!buildingPrefab) throw engine::ContentError("field \"buildingPrefab\": missing building template");
    // The template's id goes into the message because the fault lies in that template and not in
    // this definition.
    if (const std::string problem = Building::TemplateProblem(buildingPrefab); !problem.empty())
        throw engine::ContentError("field \"buildingPrefab\": template \"" + buildingPrefab.id() + "\": " + problem);
    // A price of 0 passes; -1 throws.
    if (buildingCost < 0)
        throw engine::ContentError("field \"buildingCost\": out-of-range value " + std::to_string(buildingCost) +
                                   ": a price cannot be negative");
}

ENGINE_REGISTER_ASSET(BuildingDataSO);
