// Fuzzes the save-file reader: any bytes, read as the format and as each of the four records. Whatever reads as
// a record must write back to bytes that read as the same record, and those bytes must write back unchanged.
// Seeds: the files the game writes (scripts/fuzz makes them with a short headless run).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/platform/Nrbf.h"
#include "game/Scripts/EconomyData.h"
#include "game/Scripts/GameMetaData.h"
#include "game/Scripts/PlayerData.h"
#include "game/Scripts/PreferenceData.h"
#include "game/Scripts/SaveLoadManager.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "save fuzz: %s\n", what);
    std::abort();
}

bool Same(const PreferenceData& a, const PreferenceData& b) {
    return a.isBgmOn == b.isBgmOn && a.isSfxOn == b.isSfxOn && a.isVibrationOn == b.isVibrationOn;
}
bool Same(const PlayerData& a, const PlayerData& b) { return a.currentLevelId == b.currentLevelId; }
bool Same(const GameMetaData& a, const GameMetaData& b) {
    return a.freeLuckySpinTime.dateData == b.freeLuckySpinTime.dateData;
}
bool Same(const EconomyData& a, const EconomyData& b) {
    return a.economyData.entries() == b.economyData.entries() && a.economyData.version() == b.economyData.version() &&
           a.economyData.hashSize() == b.economyData.hashSize();
}

template <class T, class Decode>
void RoundTrip(std::span<const std::uint8_t> bytes, Decode decode) {
    std::string why;
    const auto record = decode(bytes, &why);
    if (!record) {
        if (why.empty()) Broken("a refused file gives no reason");
        return;
    }
    const std::vector<std::uint8_t> written = SaveLoadManager::Encode(*record);
    if (written.empty()) Broken("a record that was read cannot be written");
    const auto again = decode(written, &why);
    if (!again) Broken(("a written record does not read back: " + why).c_str());
    if (!Same(*record, *again)) Broken("a written record reads back different");
    if (SaveLoadManager::Encode(*again) != written) Broken("a record read back writes other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    engine::nrbf::Read(bytes, &error);  // the format on its own, whatever record it holds
    RoundTrip<PreferenceData>(bytes, &SaveLoadManager::DecodePreference);
    RoundTrip<EconomyData>(bytes, &SaveLoadManager::DecodeEconomy);
    RoundTrip<PlayerData>(bytes, &SaveLoadManager::DecodePlayer);
    RoundTrip<GameMetaData>(bytes, &SaveLoadManager::DecodeMeta);
    return 0;
}
