#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/Scripts/EconomyData.h"
#include "game/Scripts/GameMetaData.h"
#include "game/Scripts/PlayerData.h"
#include "game/Scripts/PreferenceData.h"

class BuildingDataSO;
class MobileNotificationController;

// The one component that lives for the whole run: owns the four saved records and the coin balance.
class GameManager : public engine::Component {
public:
    static inline engine::Ref<GameManager> instance;

    // settings (content)
    bool isDebug = true;
    std::int32_t InitialCoinAmountForDebug = 100000;
    // The component ScheduleNotification forwards to; the shipped scenes leave it unassigned.
    engine::Ref<MobileNotificationController> mobileNotificationController;

    std::int32_t GetCurrentCoinAmount() const;
    // Adds a signed amount (clamped to the 32-bit range), saves the economy record, refreshes the counter.
    void AddCoins(int amount);
    // A uniformly random entry of the building definitions; none when the list is empty.
    std::shared_ptr<BuildingDataSO> GetRandomBuildingData() const;

    std::shared_ptr<PreferenceData> GetPreferenceData() const { return preferenceData; }
    void UpdatePreferenceData(std::shared_ptr<PreferenceData> pData);
    std::shared_ptr<PlayerData> GetPlayerData() const { return playerData; }
    std::shared_ptr<EconomyData> GetEconomyData() const { return economyData; }
    std::shared_ptr<GameMetaData> GetGameMetaData() const { return gameMetaData; }
    void UpdateCurrentLevel(int levelId);
    void UpdateGameMetadata(std::shared_ptr<GameMetaData> metaData);
    void ScheduleNotification(const std::string& title, const std::string& message, int hour, int minute, int second);

    const std::vector<std::shared_ptr<BuildingDataSO>>& AllBuildingData() const { return allBuildingData; }
    void SetAllBuildingData(std::vector<std::shared_ptr<BuildingDataSO>> list) { allBuildingData = std::move(list); }

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;

private:
    void InitializeSavedData();
    void OnPreferenceDataLoaded();
    // The one place that asks the interface to refresh the top-bar coin counter.
    void RefreshTopHudCoins(bool isIncreased);

    std::vector<std::shared_ptr<BuildingDataSO>> allBuildingData;
    std::shared_ptr<PreferenceData> preferenceData;
    std::shared_ptr<EconomyData> economyData;
    std::shared_ptr<PlayerData> playerData;
    std::shared_ptr<GameMetaData> gameMetaData;
};
