#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The binary object-serialization format [MS-NRBF], in the subset that saved records use: the header, one
// library, classes with member types (the library's and the runtime's), member references, single-dimension
// arrays of objects, Boolean / Int32 / DateTime members, and the message end. Little-endian throughout.
namespace engine::nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryArray = 7,
    MemberReference = 9,
    MessageEnd = 11,
    BinaryLibrary = 12,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t { Boolean = 1, Int32 = 8, DateTime = 13 };

// A member's (or an array element's) declared type: a primitive, a runtime class named by its full type name,
// or a class of the library.
struct MemberType {
    BinaryType binary = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string typeName;  // SystemClass and Class

    static MemberType Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}}; }
    static MemberType SystemClass(std::string name) { return {BinaryType::SystemClass, {}, std::move(name)}; }
    static MemberType Class(std::string name) { return {BinaryType::Class, {}, std::move(name)}; }
    bool IsObject() const { return binary == BinaryType::SystemClass || binary == BinaryType::Class; }
};

struct Value {
    enum class Kind : std::uint8_t { Boolean, Int32, DateTime, Object };
    Kind kind = Kind::Int32;
    bool boolean = false;
    std::int32_t int32 = 0;
    std::uint64_t dateTime = 0;  // ticks and kind, as the DateTime member stores it
    int object = -1;             // index into Graph::objects

    static Value Bool(bool b) { return {Kind::Boolean, b, 0, 0, -1}; }
    static Value Int(std::int32_t i) { return {Kind::Int32, false, i, 0, -1}; }
    static Value Date(std::uint64_t d) { return {Kind::DateTime, false, 0, d, -1}; }
    static Value Ref(int index) { return {Kind::Object, false, 0, 0, index}; }
};

struct Member {
    std::string name;  // empty for array elements
    MemberType type;
    Value value;
};

struct ObjectRecord {
    std::string className;  // arrays: none
    bool system = false;    // a class of the runtime, outside the library
    bool inPlace = false;   // a value written where it is used (negative id), not referenced
    bool isArray = false;
    MemberType elementType;       // arrays
    std::vector<Member> members;  // arrays: the elements, in order
    std::int32_t objectId = 0;    // as read

    const Member* Find(std::string_view memberName) const;

    static ObjectRecord Class(std::string name, std::vector<Member> members = {}, bool system = false) {
        ObjectRecord o;
        o.className = std::move(name);
        o.system = system;
        o.members = std::move(members);
        return o;
    }
    static ObjectRecord SystemClass(std::string name, std::vector<Member> members = {}) {
        return Class(std::move(name), std::move(members), true);
    }
    static ObjectRecord Array(MemberType element) {
        ObjectRecord o;
        o.isArray = true;
        o.elementType = std::move(element);
        return o;
    }
    ObjectRecord& WrittenInPlace() {
        inPlace = true;
        return *this;
    }
};

// An object graph: objects by index, the root first when written.
struct Graph {
    std::vector<ObjectRecord> objects;
    int root = 0;
    std::string libraryName;  // as read

    int Add(ObjectRecord o) {
        objects.push_back(std::move(o));
        return static_cast<int>(objects.size()) - 1;
    }
    const ObjectRecord* At(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < objects.size() ? &objects[index] : nullptr;
    }
    const ObjectRecord* Root() const { return At(root); }
    // The object a member refers to, when the member is of an object type.
    const ObjectRecord* Target(const Member& m) const {
        return m.value.kind == Value::Kind::Object ? At(m.value.object) : nullptr;
    }
};

// Writes the graph as one message: the root gets id 1, the library the next id when a record first needs it,
// referenced objects the next ids as they are met (written after the object that refers to them), and
// in-place values the negated next id, written where they are used. False (with a reason) for a graph that
// this subset cannot express.
bool Write(const Graph& graph, std::string_view libraryName, std::vector<std::uint8_t>* out, std::string* error);

// Reads one message. Every length and count is checked against the bytes left, only the record types above
// are accepted, and references must name objects of the message; never throws.
std::optional<Graph> Read(std::span<const std::uint8_t> bytes, std::string* error);

// The runtime's assembly-qualified names for the generic types a saved map uses.
namespace typenames {
// The runtime's core library, which holds System.Int32 and the generic collections.
inline constexpr std::string_view kCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// "[Name, Assembly]": one generic argument.
std::string Argument(std::string_view typeName, std::string_view assembly);
// System.Collections.Generic.Dictionary`2[[K],[System.Int32]]
std::string Int32MapOf(std::string_view keyType, std::string_view keyAssembly);
// The runtime's default equality comparer for an enumeration key: EnumEqualityComparer`1[[K]]
std::string EnumEqualityComparerOf(std::string_view keyType, std::string_view keyAssembly);
// System.Collections.Generic.KeyValuePair`2[[K],[System.Int32]]
std::string Int32PairOf(std::string_view keyType, std::string_view keyAssembly);
// The pair's array type: the pair's name followed by "[]".
std::string Int32PairArrayOf(std::string_view keyType, std::string_view keyAssembly);
}  // namespace typenames

}  // namespace engine::nrbf
