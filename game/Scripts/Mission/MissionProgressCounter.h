#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

class BuildingDataSO;

// Counts the player's placements for the mission being shown: a placement of the building kind the mission's
// `connectedBuildingId` names adds one to its stored progress, and reaching the target ends the mission through
// its CallMissionEnd hook. The kinds get their ids here.
class MissionProgressCounter : public engine::Component {
public:
    struct BuildingKind {
        int buildingId = 0;
        std::shared_ptr<BuildingDataSO> building;
        void Reflect(engine::Reflector& r);
    };

    // The id of a kind, or 0 when the list does not name it.
    int BuildingIdOf(const std::shared_ptr<BuildingDataSO>& building) const;
    void OnBuildingPlaced(std::shared_ptr<BuildingDataSO> building);

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    std::vector<BuildingKind> buildingKinds;
};
