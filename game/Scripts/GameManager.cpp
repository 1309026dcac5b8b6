#include "game/Scripts/GameManager.h"

#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"

void GameManager::Awake() {}
void GameManager::Start() {}
void GameManager::Reflect(engine::Reflector& r) {
    r.Field("isDebug", isDebug);
    r.Field("InitialCoinAmountForDebug", InitialCoinAmountForDebug);
    r.Field("allBuildingData", allBuildingData);
}
std::int32_t GameManager::GetCurrentCoinAmount() const { return 0; }
void GameManager::AddCoins(int) {}
std::shared_ptr<BuildingDataSO> GameManager::GetRandomBuildingData() const { return nullptr; }
void GameManager::UpdatePreferenceData(std::shared_ptr<PreferenceData> pData) { preferenceData = std::move(pData); }
void GameManager::UpdateCurrentLevel(int) {}
void GameManager::UpdateGameMetadata(std::shared_ptr<GameMetaData> metaData) { gameMetaData = std::move(metaData); }
void GameManager::ScheduleNotification(const std::string&, const std::string&, int, int, int) {}
void GameManager::InitializeSavedData() {}
void GameManager::OnPreferenceDataLoaded() {}
void GameManager::RefreshTopHudCoins(bool) {}

ENGINE_REGISTER_COMPONENT(GameManager);
