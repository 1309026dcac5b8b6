/*
 * Converts between a Graph and a byte stream in a subset of the .NET binary serialization format:
 * classes, arrays of objects, and Boolean, Int32 and DateTime values. The writer starts at the
 * root; references hand out ids and queue their targets, while in-place objects are written inside
 * the record that holds them. The reader takes records in stream order, keeps references as raw
 * ids and resolves them at the end. Damaged input is thrown as an exception inside the reader and
 * becomes an error text in Read.
 */
#include "engine/platform/Nrbf.h"

#include <deque>
#include <exception>
#include <map>
#include <set>

namespace engine::nrbf {

// Returns the first member of that name, or null. The pointer goes into `members` and is lost when
// that vector reallocates.
const Member* ObjectRecord::Find(std::string_view memberName) const {
    for (const Member& m : members)
        if (m.name == memberName) return &m;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Writer

namespace {

class ByteSink {
public:
    explicit ByteSink(std::vector<std::uint8_t>* out) : out_(out) {}
    void U8(std::uint8_t b) { out_->push_back(b); }
    void I32(std::int32_t v) { U64(static_cast<std::uint32_t>(v), 4); }
    // Writes the low `bytes` bytes, lowest first. I32 goes through an unsigned value, so -1
    // becomes four FF bytes and not a sign-extended eight.
    void U64(std::uint64_t v, int bytes = 8) {
        for (int i = 0; i < bytes; ++i) out_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length goes first, seven bits per byte with the low group in front; a set high bit says
    // that more follow. 300 becomes AC 02. The do-while makes an empty string write its single 00.
    void String(std::string_view s) {
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            out_->push_back(b);
        } while (n);
        out_->insert(out_->end(), s.begin(), s.end());
    }

private:
    std::vector<std::uint8_t>* out_;
};

class GraphWriter {
public:
    GraphWriter(const Graph& g, std::string_view library, std::vector<std::uint8_t>* out)
        : g_(g), library_(library), sink_(out) {}

    bool Run(std::string* error) {
        // An in-place object exists only inside another record, so it cannot stand as the root.
        if (!g_.Root() || g_.Root()->inPlace) return Fail(error, "the graph has no root object");
        sink_.U8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
        sink_.I32(1);   // root id
        sink_.I32(-1);  // header id
        sink_.I32(1);   // major version
        sink_.I32(0);   // minor version
        // The root must take the first id, as the header above has already announced it as 1.
        ids_[g_.root] = nextId_++;
        queue_.push_back(g_.root);
        // An object enters the queue once, when it is given its id, so shared objects are written
        // once and cycles of references end.
        while (!queue_.empty()) {
            const int index = queue_.front();
            queue_.pop_front();
            if (!WriteObject(index, ids_[index], error)) return false;
        }
        sink_.U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
        return true;
    }

private:
    static bool Fail(std::string* error, std::string what) {
        if (error) *error = std::move(what);
        return false;
    }

    // A library id is written at the end of each non-system class and within each type description
    // of kind Class, so either of them calls for the library record.
    bool NeedsLibrary(const ObjectRecord& o) const {
        if (!o.system && !o.isArray) return true;
        if (o.isArray) return o.elementType.binary == BinaryType::Class;
        for (const Member& m : o.members)
            if (m.type.binary == BinaryType::Class) return true;
        return false;
    }

    // Writes the library record at the first need and does nothing afterwards; id 0 means not yet
    // written. Libraries draw from the same counter as objects, so their ids cannot collide.
    void EnsureLibrary() {
        if (libraryId_ != 0) return;
        libraryId_ = nextId_++;
        sink_.U8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
        sink_.I32(libraryId_);
        sink_.String(library_);
    }

    // Writes what a type tag needs in addition: a primitive's code, a system class's name, or a
    // class's name and library. The library id must already have been given out, so this runs
    // after EnsureLibrary.
    void TypeInfo(const MemberType& t) {
        switch (t.binary) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: sink_.U8(static_cast<std::uint8_t>(t.primitive)); break;
            case BinaryType::SystemClass: sink_.String(t.typeName); break;
            case BinaryType::Class:
                sink_.String(t.typeName);
                sink_.I32(libraryId_);
                break;
            default: break;
        }
    }

    bool WriteObject(int index, std::int32_t id, std::string* error) {
        // Only in-place objects recurse; queued ones start again from the top. The limit turns an
        // in-place object that contains itself into an error instead of endless recursion.
        if (++depth_ > 64) return Fail(error, "objects nest too deeply");
        const ObjectRecord& o = g_.objects[index];
        // Has to come before this object's type byte, because the library is a record of its own.
        if (NeedsLibrary(o)) EnsureLibrary();
        bool ok = true;
        if (o.isArray) {
            if (!o.elementType.IsObject()) return Fail(error, "only arrays of objects are written");
            sink_.U8(static_cast<std::uint8_t>(RecordType::BinaryArray));
            sink_.I32(id);
            sink_.U8(0);   // single-dimension array
            sink_.I32(1);  // rank
            sink_.I32(static_cast<std::int32_t>(o.members.size()));
            sink_.U8(static_cast<std::uint8_t>(o.elementType.binary));
            TypeInfo(o.elementType);
            // Once a value fails, the `&&` skips the rest, so the first error text is the one
            // kept.
            for (const Member& e : o.members) ok = ok && WriteValue(o.elementType, e.value, error);
        } else {
            sink_.U8(static_cast<std::uint8_t>(o.system ? RecordType::SystemClassWithMembersAndTypes
                                                        : RecordType::ClassWithMembersAndTypes));
            sink_.I32(id);
            sink_.String(o.className);
            sink_.I32(static_cast<std::int32_t>(o.members.size()));
            // All names come first, then all type tags, then the additional type data, and only
            // then the values. ReadClass depends on this order.
            for (const Member& m : o.members) sink_.String(m.name);
            for (const Member& m : o.members) sink_.U8(static_cast<std::uint8_t>(m.type.binary));
            for (const Member& m : o.members) TypeInfo(m.type);
            if (!o.system) sink_.I32(libraryId_);
            for (const Member& m : o.members) ok = ok && WriteValue(m.type, m.value, error);
        }
        --depth_;
        return ok;
    }

    // Primitive values go out bare, since the type is already in the class record. A value of
    // another kind breaks out of the switch to the shared error.
    bool WriteValue(const MemberType& type, const Value& v, std::string* error) {
        if (type.binary == BinaryType::Primitive) {
            switch (type.primitive) {
                case PrimitiveType::Boolean:
                    if (v.kind != Value::Kind::Boolean) break;
                    sink_.U8(v.boolean ? 1 : 0);
                    return true;
                case PrimitiveType::Int32:
                    if (v.kind != Value::Kind::Int32) break;
                    sink_.I32(v.int32);
                    return true;
                case PrimitiveType::DateTime:
                    if (v.kind != Value::Kind::DateTime) break;
                    sink_.U64(v.dateTime);
                    return true;
            }
            return Fail(error, "a member's value does not match its primitive type");
        }
        // There is no form for null here: each member of an object type must refer to an existing
        // object.
        if (!type.IsObject() || v.kind != Value::Kind::Object || !g_.At(v.object))
            return Fail(error, "a member of an object type does not refer to an object");
        const ObjectRecord& target = g_.objects[v.object];
        // In-place objects get negative ids from the shared counter, for example -3 when it stands
        // at 3. They are not entered in ids_, so nothing can refer to them by id.
        if (target.inPlace) return WriteObject(v.object, -(nextId_++), error);
        auto it = ids_.find(v.object);
        if (it == ids_.end()) {
            // The first reference gives the target its id and queues it, so the id can appear in
            // the stream before the object does; later references reuse it.
            it = ids_.emplace(v.object, nextId_++).first;
            queue_.push_back(v.object);
        }
        sink_.U8(static_cast<std::uint8_t>(RecordType::MemberReference));
        sink_.I32(it->second);
        return true;
    }

    const Graph& g_;
    std::string_view library_;
    ByteSink sink_;
    std::map<int, std::int32_t> ids_;
    std::deque<int> queue_;
    std::int32_t nextId_ = 1;
    std::int32_t libraryId_ = 0;
    int depth_ = 0;
};

}  // namespace

// Builds the message in a local buffer and moves it to `out` at the very end, so a failure leaves
// `out` as it was. Standard exceptions, such as running out of memory, are reported as an error
// text as well.
bool Write(const Graph& graph, std::string_view libraryName, std::vector<std::uint8_t>* out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    try {
        GraphWriter w(graph, libraryName, &bytes);
        if (!w.Run(error)) return false;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    *out = std::move(bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Reader

namespace {

// Thrown from any depth of the reader and caught in Read, so the reading methods need no error
// returns.
struct Damaged {
    std::string what;
};

// A cursor over bytes it does not own. Each read first checks that enough bytes are left, so a
// short message throws and does not run past the end.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> b) : b_(b) {}
    std::size_t left() const { return b_.size() - pos_; }
    std::size_t offset() const { return pos_; }
    std::uint8_t U8() {
        Need(1);
        return b_[pos_++];
    }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(U64(4))); }
    std::uint64_t U64(int bytes = 8) {
        Need(static_cast<std::size_t>(bytes));
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b_[pos_++]) << (8 * i);
        return v;
    }
    std::string String() {
        std::uint32_t n = 0;
        for (int i = 0;; ++i) {
            if (i == 5) throw Damaged{"a string length runs over five bytes"};
            const std::uint8_t b = U8();
            // The fifth byte may add only bits 28 to 30. The mask also refuses its continuation
            // bit, so a length is at most 2147483647.
            if (i == 4 && (b & 0xF8)) throw Damaged{"a string length is out of range"};
            // The reverse of the writer's grouping: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            n |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Checked before the string is built, so a false length cannot cause a huge allocation.
        Need(n);
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    // A count of items that each take at least `minBytes` bytes of what is left.
    std::int32_t Count(std::size_t minBytes, const char* what) {
        const std::int32_t n = I32();
        if (n < 0) throw Damaged{std::string("negative ") + what};
        // Bounds the resize that callers do with the count. With 10 bytes left and 2 per item, 5
        // passes and 6 throws. Dividing avoids the overflow that multiplying the count could
        // bring.
        if (static_cast<std::size_t>(n) > left() / (minBytes ? minBytes : 1))
            throw Damaged{std::string(what) + " exceeds the bytes left"};
        return n;
    }

private:
    void Need(std::size_t n) const {
        if (n > left()) throw Damaged{"the message ends early at byte " + std::to_string(pos_)};
    }
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

class GraphReader {
public:
    explicit GraphReader(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    // Reads the header, then records up to the end mark, then links the references. The root is
    // looked up last because its record may stand anywhere in the message.
    Graph Run() {
        if (in_.U8() != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            throw Damaged{"no serialization header"};
        const std::int32_t rootId = in_.I32();
        in_.I32();  // header id
        const std::int32_t major = in_.I32();
        const std::int32_t minor = in_.I32();
        if (major != 1 || minor != 0) throw Damaged{"unknown format version"};
        if (rootId == 0) throw Damaged{"no root object"};
        for (;;) {
            const std::uint8_t type = in_.U8();
            if (type == static_cast<std::uint8_t>(RecordType::MessageEnd)) break;
            if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
                ReadLibrary();
                continue;
            }
            ReadObjectRecord(type, false);
        }
        // The message must fill the input exactly; trailing bytes count as damage.
        if (in_.left() != 0) throw Damaged{"bytes follow the message end"};
        Resolve();
        auto root = byId_.find(rootId);
        if (root == byId_.end()) throw Damaged{"the root object is missing"};
        g_.root = root->second;
        return std::move(g_);
    }

private:
    void ReadLibrary() {
        const std::int32_t id = in_.I32();
        std::string name = in_.String();
        // Libraries and objects share one id space, and Register makes the matching check from the
        // other side.
        if (id == 0 || libraries_.count(id) || byId_.count(id)) throw Damaged{"a library id is repeated or zero"};
        libraries_[id] = name;
        // The graph has room for one library name, so the first non-empty one is kept; the others
        // serve only to check ids.
        if (g_.libraryName.empty()) g_.libraryName = std::move(name);
    }

    MemberType ReadTypeInfo(BinaryType binary) {
        MemberType t;
        t.binary = binary;
        switch (binary) {
            case BinaryType::Primitive: {
                const std::uint8_t p = in_.U8();
                // Only the three codes that ReadValue handles get through. With another one its
                // switch would match nothing and the value would be read as a record.
                if (p != static_cast<std::uint8_t>(PrimitiveType::Boolean) &&
                    p != static_cast<std::uint8_t>(PrimitiveType::Int32) &&
                    p != static_cast<std::uint8_t>(PrimitiveType::DateTime))
                    throw Damaged{"an unsupported primitive type " + std::to_string(p)};
                t.primitive = static_cast<PrimitiveType>(p);
                break;
            }
            case BinaryType::SystemClass: t.typeName = in_.String(); break;
            case BinaryType::Class: {
                t.typeName = in_.String();
                // The library record must have come earlier in the stream than the type that names
                // it.
                if (!libraries_.count(in_.I32())) throw Damaged{"a class names an unknown library"};
                break;
            }
            default: throw Damaged{"an unsupported member type " + std::to_string(static_cast<int>(binary))};
        }
        return t;
    }

    BinaryType ReadBinaryType() {
        const std::uint8_t b = in_.U8();
        if (b > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) throw Damaged{"a bad member type"};
        return static_cast<BinaryType>(b);
    }

    // Reads a class or array record whose type byte has been read; returns its index.
    int ReadObjectRecord(std::uint8_t type, bool inPlace) {
        // In-place records recurse through ReadValue, so without this limit a crafted nesting
        // could use up the stack.
        if (++depth_ > 32) throw Damaged{"objects nest too deeply"};
        ObjectRecord o;
        o.inPlace = inPlace;
        if (type == static_cast<std::uint8_t>(RecordType::BinaryArray)) {
            ReadArray(o);
        } else if (type == static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes) ||
                   type == static_cast<std::uint8_t>(RecordType::SystemClassWithMembersAndTypes)) {
            ReadClass(o, type == static_cast<std::uint8_t>(RecordType::SystemClassWithMembersAndTypes));
        } else {
            throw Damaged{"an unsupported record type " + std::to_string(type)};
        }
        --depth_;
        // Registered only after its contents have been read, so in-place children get lower
        // indexes than the object that holds them. An id used by both is noticed here.
        return Register(std::move(o));
    }

    // Adds the object to the graph and maps its stream id to its index there. Negative ids, as the
    // writer gives in-place objects, are accepted; zero is not.
    int Register(ObjectRecord o) {
        if (o.objectId == 0 || byId_.count(o.objectId) || libraries_.count(o.objectId))
            throw Damaged{"an object id is repeated or zero"};
        const std::int32_t id = o.objectId;
        const int index = g_.Add(std::move(o));
        byId_[id] = index;
        return index;
    }

    void ReadClass(ObjectRecord& o, bool system) {
        o.system = system;
        o.objectId = in_.I32();
        o.className = in_.String();
        const std::int32_t count = in_.Count(2, "a member count");  // a name and a type byte each
        o.members.resize(static_cast<std::size_t>(count));
        for (Member& m : o.members) m.name = in_.String();
        std::vector<BinaryType> binaries;
        // The tags of all members come before any additional type data, so they are collected
        // first and matched up by position afterwards.
        for (std::int32_t i = 0; i < count; ++i) binaries.push_back(ReadBinaryType());
        for (std::int32_t i = 0; i < count; ++i) o.members[i].type = ReadTypeInfo(binaries[i]);
        // Only a non-system class carries a library id here, between the types and the values; it
        // must be consumed before the first value is read.
        if (!system && !libraries_.count(in_.I32())) throw Damaged{"a class names an unknown library"};
        for (Member& m : o.members) m.value = ReadValue(m.type);
    }

    void ReadArray(ObjectRecord& o) {
        o.isArray = true;
        o.objectId = in_.I32();
        if (in_.U8() != 0) throw Damaged{"only single-dimension arrays are read"};
        if (in_.I32() != 1) throw Damaged{"an array's rank is not 1"};
        // Each element takes at least its record type byte, so the length cannot exceed the bytes
        // left.
        const std::int32_t length = in_.Count(1, "an array length");
        o.elementType = ReadTypeInfo(ReadBinaryType());
        if (!o.elementType.IsObject()) throw Damaged{"only arrays of objects are read"};
        o.members.resize(static_cast<std::size_t>(length));
        for (Member& e : o.members) {
            e.type = o.elementType;
            e.value = ReadValue(e.type);
        }
    }

    Value ReadValue(const MemberType& t) {
        if (t.binary == BinaryType::Primitive) {
            switch (t.primitive) {
                case PrimitiveType::Boolean: {
                    const std::uint8_t b = in_.U8();
                    if (b > 1) throw Damaged{"a Boolean is neither 0 nor 1"};
                    return Value::Bool(b == 1);
                }
                case PrimitiveType::Int32: return Value::Int(in_.I32());
                case PrimitiveType::DateTime: return Value::Date(in_.U64());
            }
        }
        // An object value starts with a record type: either a reference to an object elsewhere or
        // a whole record in place. Other types, null records among them, are refused by
        // ReadObjectRecord.
        const std::uint8_t type = in_.U8();
        if (type == static_cast<std::uint8_t>(RecordType::MemberReference)) {
            const std::int32_t id = in_.I32();
            // Index -1 marks the reference as open, and int32 carries the stream id until Resolve
            // replaces both.
            Value v = Value::Ref(-1);
            v.int32 = id;  // resolved once the whole message is read
            return v;
        }
        return Value::Ref(ReadObjectRecord(type, true));
    }

    // Member references may point forward (an object is written after the one that refers to it); each must
    // name an object of the message.
    void Resolve() {
        for (ObjectRecord& o : g_.objects)
            for (Member& m : o.members)
                if (m.value.kind == Value::Kind::Object && m.value.object < 0) {
                    // In-place values already have their index and are skipped by the test above,
                    // so int32 is read as an id only where ReadValue put one.
                    auto it = byId_.find(m.value.int32);
                    if (it == byId_.end()) throw Damaged{"a reference names no object of the message"};
                    m.value.object = it->second;
                    m.value.int32 = 0;
                }
    }

    ByteSource in_;
    Graph g_;
    std::map<std::int32_t, int> byId_;
    std::map<std::int32_t, std::string> libraries_;
    int depth_ = 0;
};

}  // namespace

// Returns the graph, or nothing with the reason in `error` if that is not null. No exception from
// the reading gets out to the caller.
std::optional<Graph> Read(std::span<const std::uint8_t> bytes, std::string* error) {
    try {
        GraphReader r(bytes);
        return r.Run();
    } catch (const Damaged& d) {
        if (error) *error = d.what;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "unreadable";
    }
    return std::nullopt;
}

namespace typenames {

// One type argument in assembly-qualified form: "Game.Key" and "Game" give "[Game.Key, Game]".
std::string Argument(std::string_view typeName, std::string_view assembly) {
    return "[" + std::string(typeName) + ", " + std::string(assembly) + "]";
}

namespace {
// The outer brackets hold the argument list and each argument brings its own pair, so the text
// starts "[[Game.Key, Game],[System.Int32, ". The second argument is Int32 in every case.
std::string Int32Arguments(std::string_view keyType, std::string_view keyAssembly) {
    return "[" + Argument(keyType, keyAssembly) + "," + Argument("System.Int32", kCoreLibrary) + "]";
}
}  // namespace

// The number after the backtick is the count of type arguments, so it must agree with the list
// that follows: 2 here and for the pair, 1 for the comparer.
std::string Int32MapOf(std::string_view keyType, std::string_view keyAssembly) {
    return "System.Collections.Generic.Dictionary`2" + Int32Arguments(keyType, keyAssembly);
}
std::string EnumEqualityComparerOf(std::string_view keyType, std::string_view keyAssembly) {
    return "System.Collections.Generic.EnumEqualityComparer`1[" + Argument(keyType, keyAssembly) + "]";
}
std::string Int32PairOf(std::string_view keyType, std::string_view keyAssembly) {
    return "System.Collections.Generic.KeyValuePair`2" + Int32Arguments(keyType, keyAssembly);
}
// An array's type name is the element's full name with "[]" after the argument list.
std::string Int32PairArrayOf(std::string_view keyType, std::string_view keyAssembly) {
    return Int32PairOf(keyType, keyAssembly) + "[]";
}

}  // namespace typenames

}  // namespace engine::nrbf
