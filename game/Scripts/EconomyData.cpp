/*
 * Stores currency amounts in a plain vector scanned from the front, which keeps insertion order.
 * There are no real buckets, only a bucket count worked out as if there were. Set moves the change
 * counter and that count along with the entries, while Restore takes them ready-made and checks
 * the keys and the bucket count before accepting them.
 */
#include "game/Scripts/EconomyData.h"

#include <algorithm>
#include <array>

namespace {
// The bucket counts a growing table steps through: each the smallest listed prime at least twice the last.
constexpr std::array<std::int32_t, 12> kBucketSteps{3, 7, 17, 37, 89, 197, 431, 919, 1931, 4049, 8419, 17519};

// The count is the number of entries before the new one goes in: with 3 buckets, a count of 2
// keeps 3, and a count of 3 steps to 7.
std::int32_t GrownHashSize(std::int32_t current, std::size_t count) {
    if (current <= 0) return kBucketSteps.front();
    if (count < static_cast<std::size_t>(current)) return current;
    for (std::int32_t step : kBucketSteps)
        if (step > current) return step;
    return current * 2 + 1;
}
}  // namespace

EconomyMap::EconomyMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) Set(e.first, e.second);
}

bool EconomyMap::Restore(std::vector<Entry> entries, std::int32_t version, std::int32_t hashSize, EconomyMap* out) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[i].first == entries[j].first) return false;
    // A bucket count too small for the entries is taken as the one a table growing to them would have.
    if (hashSize <= 0 || static_cast<std::size_t>(hashSize) < entries.size()) {
        hashSize = 0;
        // Replays the insertions one by one: four entries give 3, 3, 3, then 7.
        for (std::size_t n = 0; n < entries.size(); ++n) hashSize = GrownHashSize(hashSize, n);
    }
    out->entries_ = std::move(entries);
    out->version_ = version;
    out->hashSize_ = hashSize;
    return true;
}

bool EconomyMap::ContainsKey(ECONOMY_TYPE key) const {
    return std::any_of(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.first == key; });
}

bool EconomyMap::TryGetValue(ECONOMY_TYPE key, std::int32_t& value) const {
    for (const Entry& e : entries_)
        if (e.first == key) {
            value = e.second;
            return true;
        }
    return false;
}

void EconomyMap::Set(ECONOMY_TYPE key, std::int32_t value) {
    // Counts overwrites too, even when the value stays the same.
    ++version_;
    for (Entry& e : entries_)
        if (e.first == key) {
            e.second = value;
            return;
        }
    hashSize_ = GrownHashSize(hashSize_, entries_.size());
    entries_.emplace_back(key, value);
}

EconomyData::EconomyData() : economyData{{ECONOMY_TYPE::COIN, 0}} {}
