/*
 * Turns a building placement into progress of the current mission. While enabled, the component
 * listens to Building's static event; each placement is mapped to an id through buildingKinds and
 * compared with the current mission. Reaching the maximum stores the mission's end flag and then
 * calls its end hook.
 */
#include "game/Scripts/Mission/MissionProgressCounter.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/platform/Preferences.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Mission/Mission.h"
#include "game/Scripts/Mission/MissionManager.h"

ENGINE_REGISTER_COMPONENT(MissionProgressCounter);

void MissionProgressCounter::BuildingKind::Reflect(engine::Reflector& r) {
    r.Field("buildingId", buildingId);
    r.Field("building", building);
}

void MissionProgressCounter::OnEnable() {
    Building::OnBuildingPlacedByPlayer.Add(this, &MissionProgressCounter::OnBuildingPlaced);
}

void MissionProgressCounter::OnDisable() {
    Building::OnBuildingPlacedByPlayer.Remove(this, &MissionProgressCounter::OnBuildingPlaced);
}

int MissionProgressCounter::BuildingIdOf(const std::shared_ptr<BuildingDataSO>& building) const {
    for (const BuildingKind& kind : buildingKinds)
        if (building && kind.building == building) return kind.buildingId;
    return 0;
}

void MissionProgressCounter::OnBuildingPlaced(std::shared_ptr<BuildingDataSO> building) {
    if (!MissionManager::instance) return;
    MissionManager& manager = *MissionManager::instance;
    // This id is an index into the mission list, so one equal to the count names no mission; test
    // it before the reference below is taken.
    if (manager.GetCurrentMissionId() >= manager.MissionCount()) return;
    Mission& mission = *manager.CetCurrentMissionRef();
    const int kind = BuildingIdOf(building);
    // Id 0 means an unlisted building, so a mission connected to id 0 gets no progress here.
    if (kind == 0 || !mission.IsShowing() || mission.ConnectedBuildingId() != kind) return;
    // With a maximum of 3, a stored 1 becomes 2 and returns below, while a stored 2 becomes 3 and
    // goes on to the end steps.
    const int progress = std::min(mission.GetMissionProgress() + 1, mission.ProgressMaxValue());
    mission.SetProgress(progress);
    if (progress < mission.ProgressMaxValue()) return;
    engine::Preferences::SetInt(Mission::endCheckStr + std::to_string(mission.GetMissionId()), 1);
    mission.CallMissionEnd();
}

void MissionProgressCounter::Reflect(engine::Reflector& r) { r.Field("buildingKinds", buildingKinds); }
