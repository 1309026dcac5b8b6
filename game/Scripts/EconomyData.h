#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/Scripts/Utility/ECONOMY_TYPE.h"

// The amount held per currency, in insertion order, with the two numbers its file keeps besides the entries:
// the change counter (one per add or overwrite) and the bucket count of the table.
class EconomyMap {
public:
    using Entry = std::pair<ECONOMY_TYPE, std::int32_t>;

    EconomyMap() = default;
    EconomyMap(std::initializer_list<Entry> entries);
    // A map as its file holds it; false when a key repeats.
    static bool Restore(std::vector<Entry> entries, std::int32_t version, std::int32_t hashSize, EconomyMap* out);

    bool ContainsKey(ECONOMY_TYPE key) const;
    bool TryGetValue(ECONOMY_TYPE key, std::int32_t& value) const;
    void Set(ECONOMY_TYPE key, std::int32_t value);  // adds or overwrites
    std::size_t Count() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    std::int32_t version() const { return version_; }
    std::int32_t hashSize() const { return hashSize_; }

private:
    std::vector<Entry> entries_;
    std::int32_t version_ = 0;
    std::int32_t hashSize_ = 0;
};

// The economy record, saved in "/economy.dat"; the coin balance is the entry under COIN.
class EconomyData {
public:
    EconomyData();  // the single entry COIN = 0
    explicit EconomyData(EconomyMap economyData) : economyData(std::move(economyData)) {}

    EconomyMap economyData;
};
