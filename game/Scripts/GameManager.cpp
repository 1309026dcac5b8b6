/*
 * Loads the four saved records in Awake, building and saving a default for each one that does not
 * load, and afterwards hands them out and updates them. The update methods write their record to
 * storage at once, so a caller needs no separate save step. Awake has to run before the rest,
 * because Start reads the preference record without a test. Start passes the sound and haptics
 * switches to their managers and then refreshes the coin counter.
 */
#include "game/Scripts/GameManager.h"

#include <algorithm>
#include <limits>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/SaveLoadManager.h"
#include "game/Scripts/UI/UiManager.h"
#include "game/Scripts/Utility/MobileNotificationController.h"
#include "game/Scripts/Utility/VibrationManager.h"

void GameManager::Awake() {
    // A second copy stops here, before it loads a record or touches the frame rate, so the
    // registered instance keeps sole charge of the data.
    if (instance && !instance.IsSameAs(engine::Ref<GameManager>(this))) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    engine::Application::SetTargetFrameRate(60);
    InitializeSavedData();
}

void GameManager::Start() {
    // A duplicate that is being removed hands nothing over.
    if (!instance.IsSameAs(engine::Ref<GameManager>(this))) return;
    OnPreferenceDataLoaded();
    RefreshTopHudCoins(true);
}

void GameManager::Reflect(engine::Reflector& r) {
    r.Field("isDebug", isDebug);
    r.Field("InitialCoinAmountForDebug", InitialCoinAmountForDebug);
    r.Field("allBuildingData", allBuildingData);
    r.Field("mobileNotificationController", mobileNotificationController);
    // The checks below apply to content that has just been read. They form one if/else chain, so
    // an empty list reports a single problem.
    if (!r.Reading()) return;
    // The shop deals from this list: it cannot work with an empty one or with a hole in it.
    if (allBuildingData.empty()) {
        r.Invalid("allBuildingData", "must hold at least one building definition");
    } else if (std::any_of(allBuildingData.begin(), allBuildingData.end(), [](const auto& d) { return !d; })) {
        r.Invalid("allBuildingData", "an entry names no building definition");
    }
}

// The four records go through the same steps: load, and if nothing comes back, make a default and
// save it so that the next run finds one. When this returns, none of the four pointers is null,
// which the later methods build on.
void GameManager::InitializeSavedData() {
    preferenceData = SaveLoadManager::LoadPreferenceData();
    if (!preferenceData) {
        preferenceData = std::make_shared<PreferenceData>(true, true, true);
        SaveLoadManager::SavePreference(*preferenceData);
    }

    economyData = SaveLoadManager::LoadEconomyDataData();
    if (!economyData) {
        // With isDebug on, a new record starts with InitialCoinAmountForDebug coins (100000 unless
        // content says otherwise). A record that did load is left as it is, so changing the
        // setting has no effect on an existing save.
        economyData = isDebug
                          ? std::make_shared<EconomyData>(EconomyMap{{ECONOMY_TYPE::COIN, InitialCoinAmountForDebug}})
                          : std::make_shared<EconomyData>();
        SaveLoadManager::SaveEconomyData(*economyData);
    }

    playerData = SaveLoadManager::LoadPlayerDataData();
    if (!playerData) {
        playerData = std::make_shared<PlayerData>(1);
        SaveLoadManager::SavePlayerData(*playerData);
    }

    gameMetaData = SaveLoadManager::LoadGameMetaData();
    if (!gameMetaData) {
        gameMetaData = std::make_shared<GameMetaData>();
        SaveLoadManager::SaveGameMetaData(*gameMetaData);
    }
}

void GameManager::OnPreferenceDataLoaded() {
    const PreferenceData& p = *preferenceData;
    const engine::Ref<AudioManager> audio = AudioManager::instance;
    if (audio) {
        // Both switches are set before Init runs at the end of the method, so the audio manager
        // already has the player's choices when it starts. A missing manager costs one log line
        // and does not keep the other from getting its value.
        audio->SetBGMPermissionValue(p.isBgmOn);
        audio->SetSFXPermissionValue(p.isSfxOn);
    } else {
        engine::Log::Warning("GameManager: no AudioManager to hand the music and effect switches to");
    }
    if (const engine::Ref<VibrationManager> vibration = VibrationManager::instance) {
        vibration->VibrationAllowed = p.isVibrationOn;
    } else {
        engine::Log::Warning("GameManager: no VibrationManager to hand the haptics switch to");
    }
    // A sound manager that cannot start is its own fault; the coin counter is still refreshed after it.
    if (audio) engine::Guarded(*this, "GameManager.Start: AudioManager::Init", [&] { audio->Init(); });
}

void GameManager::RefreshTopHudCoins(bool isIncreased) {
    if (const engine::Ref<UiManager> ui = UiManager::GetInstance()) ui->UpdateTopHudCoins(isIncreased);
}

// Without an economy record the balance reads as 0, whereas AddCoins throws in that state: reading
// is harmless, but a change would be lost.
std::int32_t GameManager::GetCurrentCoinAmount() const {
    std::int32_t coins = 0;
    if (economyData) economyData->economyData.TryGetValue(ECONOMY_TYPE::COIN, coins);
    return coins;
}

void GameManager::AddCoins(int amount) {
    if (!economyData) throw engine::MissingReference("GameManager has no economy record");
    // The sum is made in 64 bits so that the addition itself cannot overflow: 2147483600 plus 100
    // gives 2147483700, which is then clamped to 2147483647. The type's range is the only limit
    // applied here.
    const std::int64_t sum = static_cast<std::int64_t>(GetCurrentCoinAmount()) + amount;
    const std::int64_t clamped = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    economyData->economyData.Set(ECONOMY_TYPE::COIN, static_cast<std::int32_t>(clamped));
    SaveLoadManager::SaveEconomyData(*economyData);
    // An amount of 0 still saves and refreshes, but counts as no increase.
    RefreshTopHudCoins(amount > 0);
}

std::shared_ptr<BuildingDataSO> GameManager::GetRandomBuildingData() const {
    if (allBuildingData.empty()) return nullptr;
    // Relies on the integer Range leaving out its upper bound: with 5 entries the index runs from
    // 0 to 4.
    const int index = engine::Random::Range(0, static_cast<int>(allBuildingData.size()));
    return allBuildingData[static_cast<std::size_t>(index)];
}

void GameManager::UpdatePreferenceData(std::shared_ptr<PreferenceData> pData) {
    // Null is refused before anything changes, so the current record survives a bad call. The new
    // record replaces the old object, and whoever still holds the old pointer no longer sees
    // updates.
    if (!pData) throw engine::MissingReference("GameManager.UpdatePreferenceData: no preference record");
    preferenceData = std::move(pData);
    SaveLoadManager::SavePreference(*preferenceData);
}

void GameManager::UpdateCurrentLevel(int levelId) {
    if (!playerData) throw engine::MissingReference("GameManager has no player record");
    // Changed in place, so pointers handed out earlier by GetPlayerData see the new level too.
    playerData->currentLevelId = levelId;
    SaveLoadManager::SavePlayerData(*playerData);
}

void GameManager::UpdateGameMetadata(std::shared_ptr<GameMetaData> metaData) {
    if (!metaData) throw engine::MissingReference("GameManager.UpdateGameMetadata: no meta record");
    gameMetaData = std::move(metaData);
    SaveLoadManager::SaveGameMetaData(*gameMetaData);
}

void GameManager::ScheduleNotification(const std::string& title, const std::string& message, int hour, int minute,
                                       int second) {
    // The shipped scenes assign no notification component here, and nothing calls this: a call is a fault.
    if (!mobileNotificationController)
        throw engine::MissingReference("GameManager.mobileNotificationController is not assigned");
    mobileNotificationController->ScheduleNotification(title, message, hour, minute, second);
}

ENGINE_REGISTER_COMPONENT(GameManager);
