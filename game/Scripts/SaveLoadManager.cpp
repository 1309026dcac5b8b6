#include "game/Scripts/SaveLoadManager.h"

#include "engine/platform/Platform.h"
#include "game/Scripts/EconomyData.h"
#include "game/Scripts/GameMetaData.h"
#include "game/Scripts/PlayerData.h"
#include "game/Scripts/PreferenceData.h"

std::string SaveLoadManager::PathOf(const std::string& fileName) {
    return engine::Platform::persistentDataPath() + fileName;
}

bool SaveLoadManager::SavePreference(const PreferenceData&) { return false; }
std::shared_ptr<PreferenceData> SaveLoadManager::LoadPreferenceData() { return nullptr; }
bool SaveLoadManager::SaveEconomyData(const EconomyData&) { return false; }
std::shared_ptr<EconomyData> SaveLoadManager::LoadEconomyDataData() { return nullptr; }
bool SaveLoadManager::SavePlayerData(const PlayerData&) { return false; }
std::shared_ptr<PlayerData> SaveLoadManager::LoadPlayerDataData() { return nullptr; }
bool SaveLoadManager::SaveGameMetaData(const GameMetaData&) { return false; }
std::shared_ptr<GameMetaData> SaveLoadManager::LoadGameMetaData() { return nullptr; }
