#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class PreferenceData;
class EconomyData;
class PlayerData;
class GameMetaData;

// The file store of the four saved records, one file each in the persistent data dir. A save encodes the record
// and hands it to engine::SaveWriter, which replaces the file atomically off the frame; it is false only when the
// record could not be encoded (a failed write is logged when it happens). A load reads what was last saved,
// waiting for a write still on its way, and gives the record or none. A file that exists but does not hold the
// record is set aside as "<file>.bad" (numbered when that is taken; so the caller's defaults can replace it) and
// loads as none. A file that exists but cannot be read (permission, I/O error) loads as none, is said once, and
// is left alone: no save of this run replaces it. The first look at a file removes what an interrupted save left.
class SaveLoadManager {
public:
    static inline const std::string preferenceDatafileName = "/preference.dat";
    static inline const std::string economyDatafileName = "/economy.dat";
    static inline const std::string playerDatafileName = "/playerData.dat";
    static inline const std::string gameMetaDatafileName = "/gameMetaData.dat";

    static bool SavePreference(const PreferenceData& data);
    static std::shared_ptr<PreferenceData> LoadPreferenceData();
    static bool SaveEconomyData(const EconomyData& data);
    static std::shared_ptr<EconomyData> LoadEconomyDataData();
    static bool SavePlayerData(const PlayerData& data);
    static std::shared_ptr<PlayerData> LoadPlayerDataData();
    static bool SaveGameMetaData(const GameMetaData& data);
    static std::shared_ptr<GameMetaData> LoadGameMetaData();

    static std::string PathOf(const std::string& fileName);

    // A record as the bytes of its file and back, without the file store: what a save writes and a load reads
    // (a decode gives none, with the reason, for bytes that do not hold the record).
    static std::vector<std::uint8_t> Encode(const PreferenceData& data);
    static std::vector<std::uint8_t> Encode(const EconomyData& data);
    static std::vector<std::uint8_t> Encode(const PlayerData& data);
    static std::vector<std::uint8_t> Encode(const GameMetaData& data);
    static std::shared_ptr<PreferenceData> DecodePreference(std::span<const std::uint8_t> bytes, std::string* why);
    static std::shared_ptr<EconomyData> DecodeEconomy(std::span<const std::uint8_t> bytes, std::string* why);
    static std::shared_ptr<PlayerData> DecodePlayer(std::span<const std::uint8_t> bytes, std::string* why);
    static std::shared_ptr<GameMetaData> DecodeMeta(std::span<const std::uint8_t> bytes, std::string* why);
};
