#pragma once
#include <memory>
#include <vector>

#include "engine/core/DataAsset.h"

class BuildingDataSO;

// A computer kingdom's build order, walked in a cycle, and the range of the pause between two deployments.
class AIAgentDataSO : public engine::DataAsset {
public:
    const std::vector<std::shared_ptr<BuildingDataSO>>& BuildingSequence() const { return buildingSequence; }
    // Uniformly random between minDeployTime and maxDeployTime, both ends included.
    float GetDeployTime() const;

    void Reflect(engine::Reflector& r) override;
    void Validate() const override;

    std::vector<std::shared_ptr<BuildingDataSO>> buildingSequence;
    float minDeployTime = 0;
    float maxDeployTime = 0;
};
