/*
 * Keeps a definition read-only for its users: values enter through the constructor or Reflect, and
 * the accessors for text, icons and template return references into the object, which must not
 * outlive it.
 */
#pragma once
#include <memory>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/DataAsset.h"

namespace engine {
// The declaration is enough here, since a shared_ptr member can hold a type that is still
// incomplete.
class Sprite;
}

// One kind of building: what the shop card shows, its price and the template taken from the pool.
class BuildingDataSO : public engine::DataAsset {
public:
    // Leaves the price at 0 and the template empty, a state that Validate refuses until Reflect
    // has filled it.
    BuildingDataSO() = default;
    // The last three arguments may be left out, but without a template the definition does not
    // pass Validate.
    BuildingDataSO(std::string buildingName, std::string buildingDescription, int buildingCost,
                   engine::Template buildingPrefab = {}, std::shared_ptr<engine::Sprite> buildingIcon = {},
                   std::shared_ptr<engine::Sprite> descriptionIcon = {});

    const std::string& BuildingName() const { return buildingName; }
    const std::string& BuildingDescription() const { return buildingDescription; }
    int BuildingCost() const { return buildingCost; }
    const std::shared_ptr<engine::Sprite>& BuildingIcon() const { return buildingIcon; }
    const std::shared_ptr<engine::Sprite>& DescriptionIcon() const { return descriptionIcon; }
    const engine::Template& BuildingPrefab() const { return buildingPrefab; }

    void Reflect(engine::Reflector& r) override;
    void Validate() const override;

private:
    std::string buildingName;
    std::string buildingDescription;
    int buildingCost = 0;
    std::shared_ptr<engine::Sprite> buildingIcon;
    std::shared_ptr<engine::Sprite> descriptionIcon;
    engine::Template buildingPrefab;
};
