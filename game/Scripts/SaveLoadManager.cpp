/*
 * Converts the four records to and from NRBF graphs and moves the bytes through the file store. A
 * save builds a graph, encodes it and submits the bytes to the save writer; a load flushes that
 * writer, reads the file and passes the parsed graph to the record's interpreter. Encode and
 * Decode use the same builders and interpreters without files. Two sets of paths last for the run:
 * Load fills the unreadable set and Save obeys it, so a record must be loaded before its first
 * save for an unreadable file to be spared.
 */
#include "game/Scripts/SaveLoadManager.h"

#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Nrbf.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SaveWriter.h"
#include "game/Scripts/EconomyData.h"
#include "game/Scripts/GameMetaData.h"
#include "game/Scripts/PlayerData.h"
#include "game/Scripts/PreferenceData.h"

namespace nrbf = engine::nrbf;

namespace {

// The display name of the game's code module, in every file's library record. The map of the economy record
// is written with the runtime's own type names, built from it:
//   map:      System.Collections.Generic.Dictionary`2[[ECONOMY_TYPE, <module>],[System.Int32, <core>]]
//   comparer: System.Collections.Generic.EnumEqualityComparer`1[[ECONOMY_TYPE, <module>]]
//   pairs:    System.Collections.Generic.KeyValuePair`2[[ECONOMY_TYPE, <module>],[System.Int32, <core>]][]
//   pair:     System.Collections.Generic.KeyValuePair`2[[ECONOMY_TYPE, <module>],[System.Int32, <core>]]
// with <module> the name below and <core> "mscorlib, Version=4.0.0.0, Culture=neutral,
// PublicKeyToken=b77a5c561934e089". A file is read by its class names and members, not by these spellings.
constexpr std::string_view kModuleDisplayName = "Territory, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Shared by the writer and ReadEconomy: with another spelling, the keys in files already saved
// would fail the class check.
constexpr std::string_view kEconomyKeyType = "ECONOMY_TYPE";

// A saved record is a few hundred bytes; anything far larger is not one of ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

using nrbf::MemberType;
using nrbf::PrimitiveType;
using nrbf::Value;

// Files of this run that exist but could not be read: what they hold is unknown, so they are never saved over.
std::set<std::string>& Unreadable() {
    // Keyed by the full path, not the bare file name. Nothing is taken out again, so a path stays
    // barred until the program ends.
    static std::set<std::string> paths;
    return paths;
}
// Files whose leftovers of an interrupted save were cleared (once a run, at the first look).
std::set<std::string>& Tidied() {
    static std::set<std::string> paths;
    return paths;
}

// The type and the value are given separately and must agree: an Int32 type goes with Value::Int,
// a Boolean with Value::Bool, a DateTime with Value::Date.
nrbf::Member Field(std::string name, PrimitiveType type, Value value) {
    return {std::move(name), MemberType::Primitive(type), value};
}

// The record is encoded at once and written by the save writer, off the frame (the economy is saved at every
// coin the castles pay). A write that fails there is logged at the frame's end; the previous file stays.
bool Save(const std::string& fileName, const nrbf::Graph& graph) {
    const std::string path = SaveLoadManager::PathOf(fileName);
    // True although nothing is written, so the caller sees no difference from an accepted save.
    if (Unreadable().count(path)) return true;  // said when it was found; the file stays as it is
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!nrbf::Write(graph, kModuleDisplayName, &bytes, &error)) {
        engine::Log::Error("save: " + path + " was not written (" + error + "); the previous file stays");
        return false;
    }
    // The writer gets finished bytes and no reference to the record, so the caller may change the
    // record as soon as Save returns.
    engine::SaveWriter::Submit(path, std::move(bytes));
    return true;
}

template <class T>
using Interpreter = std::shared_ptr<T> (*)(const nrbf::Graph&, std::string*);

template <class T>
std::shared_ptr<T> Load(const std::string& fileName, Interpreter<T> interpret) {
    const std::string path = SaveLoadManager::PathOf(fileName);
    engine::SaveWriter::Flush();  // a save still on its way is read back as written
    // Comes after the flush, so that no submitted save is still being written when leftovers are
    // removed. The insert reports true just for a path not yet seen in this run.
    if (Tidied().insert(path).second) engine::AtomicFile::RemoveLeftover(path);
    std::string error;
    try {
        std::vector<std::uint8_t> bytes;
        // Missing is the ordinary case of nothing saved yet and stays silent; Failed bars later
        // saves. Any other result ends in the set-aside step below unless the bytes yield a
        // record.
        const auto result = engine::AtomicFile::Read(path, kMaxFileBytes, &bytes, &error);
        if (result == engine::AtomicFile::ReadResult::Missing) return nullptr;
        if (result == engine::AtomicFile::ReadResult::Failed) {
            // Not damaged: its contents are unknown (permission denied, an I/O error, too many open files).
            if (Unreadable().insert(path).second)
                engine::Log::Error("load: " + error + "; it stays as it is and is not saved over in this run, " +
                                   "defaults stand in for it");
            return nullptr;
        }
        if (result == engine::AtomicFile::ReadResult::Ok) {
            if (auto graph = nrbf::Read(bytes, &error))
                if (auto record = interpret(*graph, &error)) return record;
        }
    } catch (const std::exception& e) {
        // Out of memory, say: nothing is known about the file, so it stays where it is.
        engine::Log::Error("load: " + path + " could not be read (" + e.what() + ")");
        return nullptr;
    }
    // Reached when the file gave no record and nothing was thrown. Moving it away frees the path
    // for the next save without losing the old contents; an empty result means the move failed.
    const std::string aside = engine::AtomicFile::SetAside(path);
    engine::Log::Warning(
        "load: " + path + " holds no readable record (" + error + ")" +
        (aside.empty() ? std::string("; it could not be set aside") : "; kept as " + aside + ", defaults replace it"));
    return nullptr;
}

// ---- reading helpers: a record is known by its class name and its members

bool Fail(std::string* why, std::string what) {
    *why = std::move(what);
    // The constant result lets a reader set the reason and give no record in one statement,
    // `return Fail(why, ...), nullptr`. The pointer is not tested, so it must not be null; Load
    // and Decode pass the address of a local string.
    return false;
}

// Accepts the bare name or the same name behind a namespace. "My.PlayerData" has 13 characters and
// "PlayerData" 10, so index 2 is tested and holds the dot; "MyPlayerData" has a 'y' before the
// match and is refused. The strict size test keeps that index from wrapping below zero.
bool IsClass(std::string_view name, std::string_view expected) {
    if (name == expected) return true;
    return name.size() > expected.size() && name.ends_with(expected) && name[name.size() - expected.size() - 1] == '.';
}

// The order of members is free, but the set must be exact: the equal count refuses a record with
// an extra member as well as one that lacks a name. The names passed in must differ from each
// other for this to hold.
bool HasMembers(const nrbf::ObjectRecord& o, std::initializer_list<std::string_view> names) {
    if (o.members.size() != names.size()) return false;
    for (std::string_view n : names)
        if (!o.Find(n)) return false;
    return true;
}

// A null record is allowed and fails like a wrong one, so callers can pass on a lookup's result
// untested. The pointer returned is the one passed in, and the graph must outlive it.
const nrbf::ObjectRecord* RecordOf(const nrbf::Graph& g, const nrbf::ObjectRecord* o, std::string_view className,
                                   std::initializer_list<std::string_view> members, std::string* why) {
    if (!o || o->isArray || !IsClass(o->className, className) || !HasMembers(*o, members)) {
        Fail(why, "no " + std::string(className) + " record");
        return nullptr;
    }
    return o;
}

// An empty optional means absent or of another type, which a plain bool could not tell from a
// stored false.
std::optional<bool> BoolOf(const nrbf::ObjectRecord& o, std::string_view name) {
    const nrbf::Member* m = o.Find(name);
    if (!m || m->type.binary != nrbf::BinaryType::Primitive || m->type.primitive != PrimitiveType::Boolean)
        return std::nullopt;
    return m->value.boolean;
}

// No conversion between number types: a member stored with any primitive type but Int32 gives
// none.
std::optional<std::int32_t> IntOf(const nrbf::ObjectRecord& o, std::string_view name) {
    const nrbf::Member* m = o.Find(name);
    if (!m || m->type.binary != nrbf::BinaryType::Primitive || m->type.primitive != PrimitiveType::Int32)
        return std::nullopt;
    return m->value.int32;
}

// Null covers an absent member, one that is not an object and a reference without a target, so
// callers need a single test.
const nrbf::ObjectRecord* ObjectOf(const nrbf::Graph& g, const nrbf::ObjectRecord& o, std::string_view name) {
    const nrbf::Member* m = o.Find(name);
    if (!m || !m->type.IsObject()) return nullptr;
    return g.Target(*m);
}

// ---- the four records

std::shared_ptr<PreferenceData> ReadPreference(const nrbf::Graph& g, std::string* why) {
    const auto* o = RecordOf(g, g.Root(), "PreferenceData", {"isBgmOn", "isSfxOn", "isVibrationOn"}, why);
    if (!o) return nullptr;
    const auto bgm = BoolOf(*o, "isBgmOn"), sfx = BoolOf(*o, "isSfxOn"), vibration = BoolOf(*o, "isVibrationOn");
    // RecordOf has already confirmed the three names, so an empty optional here can only mean a
    // wrong type.
    if (!bgm || !sfx || !vibration) return Fail(why, "a PreferenceData switch is not a Boolean"), nullptr;
    return std::make_shared<PreferenceData>(*bgm, *sfx, *vibration);
}

std::shared_ptr<PlayerData> ReadPlayer(const nrbf::Graph& g, std::string* why) {
    const auto* o = RecordOf(g, g.Root(), "PlayerData", {"currentLevelId"}, why);
    if (!o) return nullptr;
    const auto level = IntOf(*o, "currentLevelId");
    if (!level) return Fail(why, "PlayerData.currentLevelId is not an Int32"), nullptr;
    return std::make_shared<PlayerData>(*level);
}

std::shared_ptr<GameMetaData> ReadMeta(const nrbf::Graph& g, std::string* why) {
    const auto* o = RecordOf(g, g.Root(), "GameMetaData", {"freeLuckySpinTime"}, why);
    if (!o) return nullptr;
    // Used without a null test because RecordOf has just found this name.
    const nrbf::Member* m = o->Find("freeLuckySpinTime");
    if (m->type.binary != nrbf::BinaryType::Primitive || m->type.primitive != PrimitiveType::DateTime)
        return Fail(why, "GameMetaData.freeLuckySpinTime is not a DateTime"), nullptr;
    const engine::DateTime time{m->value.dateTime};
    // The range is tested on the ticks rather than on the raw stored value, which the record keeps
    // whole.
    if (time.Ticks() > engine::DateTime::MaxTicks) return Fail(why, "a DateTime out of range"), nullptr;
    auto record = std::make_shared<GameMetaData>();
    record->freeLuckySpinTime = time;
    return record;
}

std::shared_ptr<EconomyData> ReadEconomy(const nrbf::Graph& g, std::string* why) {
    const auto* root = RecordOf(g, g.Root(), "EconomyData", {"economyData"}, why);
    if (!root) return nullptr;
    // The map is known by its four members alone. Its class name is not compared, since that
    // contains the module and core library spellings.
    const auto* map = ObjectOf(g, *root, "economyData");
    if (!map || map->isArray || !HasMembers(*map, {"Version", "Comparer", "HashSize", "KeyValuePairs"}))
        return Fail(why, "EconomyData.economyData is not a map"), nullptr;
    const auto version = IntOf(*map, "Version"), hashSize = IntOf(*map, "HashSize");
    const auto* comparer = ObjectOf(g, *map, "Comparer");
    const auto* pairs = ObjectOf(g, *map, "KeyValuePairs");
    // The comparer only has to be present as an object; its contents are not looked at.
    if (!version || !hashSize || !comparer || comparer->isArray || !pairs || !pairs->isArray)
        return Fail(why, "the economy map's members are not those of a map"), nullptr;
    std::vector<EconomyMap::Entry> entries;
    // Array elements are unnamed members, each referring to a pair object elsewhere in the graph.
    for (const nrbf::Member& element : pairs->members) {
        const auto* pair = g.Target(element);
        if (!pair || pair->isArray || !HasMembers(*pair, {"key", "value"}))
            return Fail(why, "an economy entry is not a key-value pair"), nullptr;
        // An enum key is stored as an object of its own, with the number in the single member
        // value__. If the pair has no key object, the null goes through RecordOf and comes out as
        // a null key.
        const auto* key = RecordOf(g, ObjectOf(g, *pair, "key"), kEconomyKeyType, {"value__"}, why);
        const auto amount = IntOf(*pair, "value");
        const auto keyValue = key ? IntOf(*key, "value__") : std::nullopt;
        // This reason replaces the one RecordOf may have left. One bad entry rejects the whole
        // map, so no partial set of balances is loaded.
        if (!keyValue || !amount) return Fail(why, "an economy entry's key or amount is unreadable"), nullptr;
        // The number is not compared with the enum's list, so a key without an enumerator is
        // passed on as it is.
        entries.emplace_back(static_cast<ECONOMY_TYPE>(*keyValue), *amount);
    }
    EconomyMap restored;
    if (!EconomyMap::Restore(std::move(entries), *version, *hashSize, &restored))
        return Fail(why, "a currency appears twice in the economy map"), nullptr;
    // An empty map fails here too. As with any other refusal, Load then sets the file aside and
    // gives no record.
    if (!restored.ContainsKey(ECONOMY_TYPE::COIN)) return Fail(why, "the economy map holds no COIN entry"), nullptr;
    return std::make_shared<EconomyData>(std::move(restored));
}

// The type names of the economy map's parts depend on nothing but the two names above: built once.
struct EconomyTypeNames {
    // The initialiser in EconomyTypes fills these by position, so both must keep the same order.
    std::string map, comparer, pair, array;
};
const EconomyTypeNames& EconomyTypes() {
    static const EconomyTypeNames names{
        nrbf::typenames::Int32MapOf(kEconomyKeyType, kModuleDisplayName),
        nrbf::typenames::EnumEqualityComparerOf(kEconomyKeyType, kModuleDisplayName),
        nrbf::typenames::Int32PairOf(kEconomyKeyType, kModuleDisplayName),
        nrbf::typenames::Int32PairArrayOf(kEconomyKeyType, kModuleDisplayName),
    };
    return names;
}

// Builds the mirror image of what ReadEconomy expects: root, map, comparer and pair array, plus a
// key object and a pair object for each entry. Two currencies therefore make 4 + 2 * 2 = 8
// objects.
nrbf::Graph EconomyGraph(const EconomyData& data) {
    const EconomyTypeNames& types = EconomyTypes();
    const std::string& mapType = types.map;
    const std::string& comparerType = types.comparer;
    const std::string& pairType = types.pair;
    const std::string& arrayType = types.array;

    nrbf::Graph g;
    // The root and the map are added without members, just to get their indices; their members are
    // set at the end, once the comparer and the array have indices to refer to.
    g.root = g.Add(nrbf::ObjectRecord::Class("EconomyData"));
    const int map = g.Add(nrbf::ObjectRecord::SystemClass(mapType));
    const int comparer = g.Add(nrbf::ObjectRecord::SystemClass(comparerType));
    // Kept outside the graph while the loop fills it, and added once its elements are complete.
    nrbf::ObjectRecord array = nrbf::ObjectRecord::Array(MemberType::SystemClass(pairType));
    for (const auto& [key, amount] : data.economyData.entries()) {
        // The key goes in before its pair because the pair refers to it by index. The cast to
        // Int32 matches the type that IntOf demands when the file is read.
        const int keyObject =
            g.Add(nrbf::ObjectRecord::Class(
                      std::string(kEconomyKeyType),
                      {Field("value__", PrimitiveType::Int32, Value::Int(static_cast<std::int32_t>(key)))})
                      .WrittenInPlace());
        const int pair =
            g.Add(nrbf::ObjectRecord::SystemClass(
                      pairType, {{"key", MemberType::Class(std::string(kEconomyKeyType)), Value::Ref(keyObject)},
                                 Field("value", PrimitiveType::Int32, Value::Int(amount))})
                      .WrittenInPlace());
        // The name stays empty because an array element has none; its type is copied from the
        // array's element type.
        array.members.push_back({{}, array.elementType, Value::Ref(pair)});
    }
    const int pairs = g.Add(std::move(array));
    // These four names are exactly the set ReadEconomy asks for. Adding or renaming one here
    // without changing the reader would make each new file load as damaged.
    g.objects[map].members = {
        Field("Version", PrimitiveType::Int32, Value::Int(data.economyData.version())),
        {"Comparer", MemberType::SystemClass(comparerType), Value::Ref(comparer)},
        Field("HashSize", PrimitiveType::Int32, Value::Int(data.economyData.hashSize())),
        {"KeyValuePairs", MemberType::SystemClass(arrayType), Value::Ref(pairs)},
    };
    g.objects[g.root].members = {{"economyData", MemberType::SystemClass(mapType), Value::Ref(map)}};
    return g;
}

nrbf::Graph SingleRecord(std::string className, std::vector<nrbf::Member> members) {
    nrbf::Graph g;
    g.root = g.Add(nrbf::ObjectRecord::Class(std::move(className), std::move(members)));
    return g;
}

// Names and types must match ReadPreference, which refuses a switch that is missing, extra or not
// a Boolean.
nrbf::Graph PreferenceGraph(const PreferenceData& data) {
    return SingleRecord("PreferenceData",
                        {Field("isBgmOn", PrimitiveType::Boolean, Value::Bool(data.isBgmOn)),
                         Field("isSfxOn", PrimitiveType::Boolean, Value::Bool(data.isSfxOn)),
                         Field("isVibrationOn", PrimitiveType::Boolean, Value::Bool(data.isVibrationOn))});
}
nrbf::Graph PlayerGraph(const PlayerData& data) {
    return SingleRecord("PlayerData", {Field("currentLevelId", PrimitiveType::Int32, Value::Int(data.currentLevelId))});
}
// Writes the raw dateData, not the tick count, since ReadMeta builds its DateTime from that same
// raw form.
nrbf::Graph MetaGraph(const GameMetaData& data) {
    return SingleRecord("GameMetaData", {Field("freeLuckySpinTime", PrimitiveType::DateTime,
                                               Value::Date(data.freeLuckySpinTime.dateData))});
}

// An empty result stands for a failed encoding: partial output is cleared, and the reason is
// dropped, whereas Save logs it.
std::vector<std::uint8_t> Encode(const nrbf::Graph& graph) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!nrbf::Write(graph, kModuleDisplayName, &bytes, &error)) bytes.clear();
    return bytes;
}

// Unlike in Load, `why` may be null here, because the interpreter writes to the local string. It
// is set on failure alone and keeps its old contents on success. Exceptions pass through to the
// caller.
template <class T>
std::shared_ptr<T> Decode(std::span<const std::uint8_t> bytes, Interpreter<T> interpret, std::string* why) {
    std::string error;
    std::shared_ptr<T> record;
    if (auto graph = nrbf::Read(bytes, &error)) record = interpret(*graph, &error);
    if (!record && why) *why = error;
    return record;
}

}  // namespace

// The leading :: is needed: inside the class, a plain Encode would find these record overloads,
// none of which takes a graph.
std::vector<std::uint8_t> SaveLoadManager::Encode(const PreferenceData& d) { return ::Encode(PreferenceGraph(d)); }
std::vector<std::uint8_t> SaveLoadManager::Encode(const EconomyData& d) { return ::Encode(EconomyGraph(d)); }
std::vector<std::uint8_t> SaveLoadManager::Encode(const PlayerData& d) { return ::Encode(PlayerGraph(d)); }
std::vector<std::uint8_t> SaveLoadManager::Encode(const GameMetaData& d) { return ::Encode(MetaGraph(d)); }

std::shared_ptr<PreferenceData> SaveLoadManager::DecodePreference(std::span<const std::uint8_t> b, std::string* why) {
    return Decode<PreferenceData>(b, &ReadPreference, why);
}
std::shared_ptr<EconomyData> SaveLoadManager::DecodeEconomy(std::span<const std::uint8_t> b, std::string* why) {
    return Decode<EconomyData>(b, &ReadEconomy, why);
}
std::shared_ptr<PlayerData> SaveLoadManager::DecodePlayer(std::span<const std::uint8_t> b, std::string* why) {
    return Decode<PlayerData>(b, &ReadPlayer, why);
}
std::shared_ptr<GameMetaData> SaveLoadManager::DecodeMeta(std::span<const std::uint8_t> b, std::string* why) {
    return Decode<GameMetaData>(b, &ReadMeta, why);
}

// Plain joining with no separator added, so a file name must bring its own leading slash, as the
// four constants do.
std::string SaveLoadManager::PathOf(const std::string& fileName) {
    return engine::Platform::persistentDataPath() + fileName;
}

bool SaveLoadManager::SavePreference(const PreferenceData& data) {
    return Save(preferenceDatafileName, PreferenceGraph(data));
}

// Null stands for a missing, an unreadable and a set-aside file alike, so the caller cannot tell
// from the result which it was.
std::shared_ptr<PreferenceData> SaveLoadManager::LoadPreferenceData() {
    return Load<PreferenceData>(preferenceDatafileName, &ReadPreference);
}

bool SaveLoadManager::SaveEconomyData(const EconomyData& data) { return Save(economyDatafileName, EconomyGraph(data)); }

std::shared_ptr<EconomyData> SaveLoadManager::LoadEconomyDataData() {
    return Load<EconomyData>(economyDatafileName, &ReadEconomy);
}

bool SaveLoadManager::SavePlayerData(const PlayerData& data) { return Save(playerDatafileName, PlayerGraph(data)); }

std::shared_ptr<PlayerData> SaveLoadManager::LoadPlayerDataData() {
    return Load<PlayerData>(playerDatafileName, &ReadPlayer);
}

// The file name and graph must stay paired with the name and interpreter in LoadGameMetaData: a
// file holding another record fails the class check and is set aside at the next load.
bool SaveLoadManager::SaveGameMetaData(const GameMetaData& data) { return Save(gameMetaDatafileName, MetaGraph(data)); }

std::shared_ptr<GameMetaData> SaveLoadManager::LoadGameMetaData() {
    return Load<GameMetaData>(gameMetaDatafileName, &ReadMeta);
}
