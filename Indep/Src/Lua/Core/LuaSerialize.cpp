// Table streams: activity variables written out of the script heap and read
// back into a fresh table. Transient streams may carry pointers and userdata
// blocks and never leave memory; persistent ones go into saves and pack
// identifier keys five bits to a character.

#include <cmath>
#include <cstring>

#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/ldo.hpp"
#include "Lua/source/lobject.hpp"
#include "Lua/source/lstate.hpp"
#include "Lua/source/ltable.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

// An entry's tag byte holds flags in its high four bits and the Lua type in the low four, so a
// boolean needs no further byte. A table with only [1] = true becomes E3 01 for the compact key 1,
// 91 for true and 00 for the end.
constexpr unsigned char kTagEntry = 0x80;
constexpr unsigned char kTagKey = 0x40;
constexpr unsigned char kTagCompact = 0x20;
constexpr unsigned char kTagTrue = 0x10;
constexpr unsigned char kTypeMask = 0x0F;

// Nesting deeper than this is left out when writing and refused when reading;
// a stream from outside must not run the reader's recursion without end.
constexpr int kMaxNesting = 64;
// The reader unpacks a key into 128 bytes, so 127 characters and the terminating zero are the most
// it can hold.
constexpr unsigned int kMaxPackedChars = 127;
// The block length goes into one byte of the stream.
constexpr unsigned int kMaxUserDataBlock = 255;
// A light userdata is a native pointer in memory-only streams.
constexpr unsigned int kLightUserDataBytes = sizeof(void *);

// With a null out nothing is stored but length still advances, so the same walk measures a stream
// and writes it. A buffer must hold at least the measured length.
struct Writer {
    unsigned char *out;
    unsigned int length = 0;
    void Byte(unsigned char b) {
        if (out)
            out[length] = b;
        ++length;
    }
    void Bytes(const void *p, unsigned int n) {
        if (out)
            std::memcpy(out + length, p, n);
        length += n;
    }
};

// The name the registry keeps a metatable under, or null.
const char *MetatableName(lua_State *L, int metatable) {
    const void *wanted = lua_topointer(L, metatable);
    const char *name = nullptr;
    lua_pushnil(L);
    // The walk runs to the end even after a match, because lua_next then removes its last key
    // itself and the stack is back where it began.
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        // The type test comes first because lua_tostring would turn a number key into a string in
        // place and upset lua_next. The name outlives the pop since the registry still holds it as
        // a key.
        if (!name && lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE &&
            lua_topointer(L, -1) == wanted)
            name = lua_tostring(L, -2);
        lua_pop(L, 1);
    }
    return name;
}

// Pushes the registry's metatable whose name hashes to hash; false when none.
bool PushMetatableByHash(lua_State *L, uint32_t hash) {
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && stringhash32(lua_tostring(L, -2)) == hash) {
            // Puts the value under its key, so the pop removes the key and only the value stays.
            // It may be of any type; ReadEntry checks that it is a table.
            lua_insert(L, -2);
            lua_pop(L, 1);
            return true;
        }
        lua_pop(L, 1);
    }
    return false;
}

// Of the values that are not plain: tables, and with allowUserData userdata
// of blocks that fit.
bool Writable(lua_State *L, int index, bool allowUserData) {
    const int t = lua_type(L, index);
    if (t == LUA_TLIGHTUSERDATA)
        return allowUserData;
    if (t == LUA_TUSERDATA)
        return allowUserData && lua_userdatalen(L, index) <= kMaxUserDataBlock;
    return t == LUA_TTABLE;
}

// The tables open from the outermost to the current one, not all those written so far. A table
// stored under two keys is therefore written twice and comes back as two tables, while one that
// contains itself is caught by Contains.
struct TablePath {
    const void *tables[kMaxNesting + 1];
    int depth = 0;
    bool Contains(const void *t) const {
        for (int i = 0; i < depth; ++i)
            if (tables[i] == t)
                return true;
        return false;
    }
};

void WriteTable(lua_State *L, int table, Writer &w, bool allowUserData, TablePath &path);

// A table or userdata value on the stack.
void WriteObject(lua_State *L, int index, Writer &w, bool allowUserData, TablePath &path) {
    const int t = lua_type(L, index);
    const unsigned char tag = static_cast<unsigned char>(kTagEntry | t);
    switch (t) {
    case LUA_TTABLE:
        w.Byte(tag);
        WriteTable(L, index, w, allowUserData, path);
        break;
    case LUA_TLIGHTUSERDATA: {
        // The address itself is stored, so it means something only within the process that wrote
        // it.
        void *p = lua_touserdata(L, index);
        w.Byte(tag);
        w.Bytes(&p, kLightUserDataBytes);
        break;
    }
    case LUA_TUSERDATA: {
        const unsigned int n = static_cast<unsigned int>(lua_userdatalen(L, index));
        // The metatable travels as the hash of its registry name. Zero stands for no metatable, or
        // for one the registry holds under no name, and the reader then sets none.
        uint32_t hash = 0;
        if (lua_getmetatable(L, index)) {
            if (const char *name = MetatableName(L, lua_gettop(L)))
                hash = stringhash32(name);
            lua_pop(L, 1);
        }
        w.Byte(tag);
        w.Byte(static_cast<unsigned char>(n));
        w.Bytes(lua_touserdata(L, index), n);
        w.Bytes(&hash, 4);
        break;
    }
    default:
        break;
    }
}

// Booleans, numbers and strings are written from the table's slots in place;
// the walk goes over the array part and then the nodes, the order `next`
// gives, without finding each key again.
bool IsPlain(const TObject *o) {
    return ttisboolean(o) || ttisnumber(o) || ttisstring(o);
}

void WritePlain(const TObject *o, bool key, Writer &w, bool allowUserData) {
    const unsigned char tag = static_cast<unsigned char>((key ? kTagEntry | kTagKey : kTagEntry) | o->tt);
    if (ttisboolean(o)) {
        w.Byte(static_cast<unsigned char>(tag | (bvalue(o) ? kTagTrue : 0)));
    } else if (ttisnumber(o)) {
        const float n = nvalue(o);
        // The range test comes before the conversion because casting an out-of-range float to int
        // is undefined. A whole number such as 100 takes two bytes with its tag; 200 and 1.5 fail
        // the test and take five.
        if (n >= -128.0f && n < 128.0f &&
            static_cast<float>(static_cast<signed char>(static_cast<int>(n))) == n) {
            w.Byte(tag | kTagCompact);
            w.Byte(static_cast<unsigned char>(static_cast<signed char>(static_cast<int>(n))));
        } else {
            w.Byte(tag);
            w.Bytes(&n, 4);
        }
    } else {
        TString *ts = tsvalue(o);
        const char *text = getstr(ts);
        const unsigned int len = static_cast<unsigned int>(ts->len);
        if (key && !allowUserData && len <= kMaxPackedChars) {
            // Two codes at most per character and the end: packed once, here.
            unsigned char packed[(2 * kMaxPackedChars + 1) * 5 / 8 + 2];
            const unsigned int n = LuaRuntimeBase::PackIdentifier(text, w.out ? packed : nullptr);
            // PackIdentifier gives 0 for text it has no codes for, and packing must also beat the
            // raw text with its zero: abc takes 3 bytes against 4 and is packed, AB needs 4
            // against 3 and is not.
            if (n != 0 && n < len + 1 && n <= 128) {
                w.Byte(tag | kTagCompact);
                w.Bytes(packed, n);
                return;
            }
        }
        w.Byte(tag);
        // The terminating zero goes out too; the reader finds the end of the string by it.
        w.Bytes(text, len + 1);
    }
}

void WriteSlot(lua_State *L, const TObject *key, const TObject *value, Writer &w, bool allowUserData,
               TablePath &path) {
    // An entry whose key is a table, userdata or function is dropped whole, since ReadEntry takes
    // no such key.
    if (!IsPlain(key))
        return;
    if (IsPlain(value)) {
        WritePlain(key, true, w, allowUserData);
        WritePlain(value, false, w, allowUserData);
        return;
    }
    // Tables and userdata go through the stack.
    setobj(L->top, value);
    // This slot comes from the room WriteTable reserved; lua_settop below gives it back whether
    // the value is kept or not.
    ++L->top;
    const int index = lua_gettop(L);
    bool keep = Writable(L, index, allowUserData);
    // A table already being written, or one nested too deep, is left out with its key.
    if (keep && lua_type(L, index) == LUA_TTABLE)
        keep = path.depth < kMaxNesting && !path.Contains(lua_topointer(L, index));
    // The choice is settled before the first byte goes out: the reader demands a value after a
    // key, so a key alone would spoil the stream.
    if (keep) {
        WritePlain(key, true, w, allowUserData);
        WriteObject(L, index, w, allowUserData, path);
    }
    lua_settop(L, index - 1);
}

void WriteTable(lua_State *L, int table, Writer &w, bool allowUserData, TablePath &path) {
    const void *self = lua_topointer(L, table);
    // WriteSlot lets a nested table in only while depth is below 64, so at most 64 tables are open
    // at once, counting the outermost. ReadTable accepts the same number.
    path.tables[path.depth++] = self;
    // Room for a value pushed at this level; nothing below allocates, so
    // the table's slots stay where they are.
    luaD_checkstack(L, 2);
    const auto *h = static_cast<const LuaTable *>(static_cast<const GCObject *>(self));
    for (int i = 0; i < h->sizearray; ++i) {
        const TObject *value = &h->array[i];
        if (ttisnil(value))
            continue;
        TObject key;
        // The array part stores no keys, so one is made here: slot 0 holds Lua index 1.
        setnvalue(&key, static_cast<lua_Number>(i + 1));
        WriteSlot(L, &key, value, w, allowUserData, path);
    }
    // A table without a hash part points at the shared dummy node, which has no entries of its
    // own.
    if (h->node != G(L)->dummynode)
        for (int i = 0; i < sizenode(h); ++i) {
            Node *n = gnode(h, i);
            // A removed key can stay in its node with a nil value.
            if (!ttisnil(gval(n)))
                WriteSlot(L, gkey(n), gval(n), w, allowUserData, path);
        }
    w.Byte(0);
    // Off the path again, so a later sibling entry may hold the same table.
    --path.depth;
}

struct Reader {
    const unsigned char *in;
    unsigned int size;
    unsigned int pos = 0;
    // pos never passes size, so the subtraction cannot wrap, whereas pos + n could.
    bool Has(unsigned int n) const { return n <= size - pos; }
};

bool ReadTable(lua_State *L, Reader &r, bool allowUserData, int depth);

// Pushes one entry's value; false when it is refused (the caller resets the stack).
bool ReadEntry(lua_State *L, Reader &r, unsigned char tag, bool key, bool allowUserData, int depth) {
    const int type = tag & kTypeMask;
    if (key && (type == LUA_TLIGHTUSERDATA || type == LUA_TTABLE || type == LUA_TUSERDATA))
        return false;
    switch (type) {
    case LUA_TBOOLEAN:
        lua_pushboolean(L, (tag & kTagTrue) != 0);
        return true;
    case LUA_TNUMBER:
        if (tag & kTagCompact) {
            if (!r.Has(1))
                return false;
            // Read through signed char, so the byte FF gives -1 and not 255.
            lua_pushnumber(L, static_cast<float>(static_cast<signed char>(r.in[r.pos++])));
            return true;
        } else {
            float n;
            if (!r.Has(4))
                return false;
            std::memcpy(&n, r.in + r.pos, 4);
            r.pos += 4;
            // NaN is refused for keys and values alike; as a key it would make lua_rawset raise an
            // error.
            if (std::isnan(n))
                return false;
            lua_pushnumber(L, n);
            return true;
        }
    case LUA_TSTRING:
        if (tag & kTagCompact) {
            char text[128];
            const unsigned int used = LuaRuntimeBase::UnpackIdentifier(r.in + r.pos, r.size - r.pos, text);
            if (used == 0)
                return false;
            r.pos += used;
            lua_pushstring(L, text);
            return true;
        } else {
            // The search is bounded by what is left of the stream, and a string with no zero in
            // that range is refused.
            const void *end = std::memchr(r.in + r.pos, 0, r.size - r.pos);
            if (!end)
                return false;
            const unsigned int len =
                static_cast<unsigned int>(static_cast<const unsigned char *>(end) - (r.in + r.pos));
            lua_pushlstring(L, reinterpret_cast<const char *>(r.in + r.pos), len);
            r.pos += len + 1;
            return true;
        }
    case LUA_TTABLE:
        return ReadTable(L, r, allowUserData, depth + 1);
    case LUA_TLIGHTUSERDATA: {
        void *p;
        if (!allowUserData || !r.Has(kLightUserDataBytes))
            return false;
        std::memcpy(&p, r.in + r.pos, kLightUserDataBytes);
        r.pos += kLightUserDataBytes;
        lua_pushlightuserdata(L, p);
        return true;
    }
    case LUA_TUSERDATA: {
        if (!allowUserData || !r.Has(1))
            return false;
        // pos stays on the length byte until the whole record is known to be there, hence the
        // offsets: the block at 1, the hash at 1 + n. As n is at most 255, the sum cannot
        // overflow.
        const unsigned int n = r.in[r.pos];
        uint32_t hash;
        if (!r.Has(1 + n + 4))
            return false;
        std::memcpy(&hash, r.in + r.pos + 1 + n, 4);
        void *block = lua_newuserdata(L, n);
        std::memcpy(block, r.in + r.pos + 1, n);
        r.pos += 1 + n + 4;
        // A name this state's registry lacks, or one that holds something other than a table,
        // refuses the entry rather than leave the userdata without its metatable.
        if (hash != 0) {
            // The caller drops what was pushed.
            if (!PushMetatableByHash(L, hash) || lua_type(L, -1) != LUA_TTABLE)
                return false;
            lua_setmetatable(L, -2);
        }
        return true;
    }
    default:
        return false;
    }
}

bool ReadTable(lua_State *L, Reader &r, bool allowUserData, int depth) {
    if (depth >= kMaxNesting)
        return false;
    // The new table sits at base + 1, with the key and then the value above it until lua_rawset
    // pops both. A repeated key keeps its last value.
    const int base = lua_gettop(L);
    lua_newtable(L);
    bool expectKey = true;
    for (;;) {
        if (!r.Has(1))
            break;
        const unsigned char tag = r.in[r.pos++];
        // A byte without the entry bit ends the table; WriteTable uses 0 for it.
        if (!(tag & kTagEntry)) {
            if (!expectKey)
                break; // a stream that ends after a key
            return true;
        }
        if (((tag & kTagKey) != 0) != expectKey)
            break;
        if (!ReadEntry(L, r, tag, expectKey, allowUserData, depth))
            break;
        if (!expectKey)
            lua_rawset(L, base + 1);
        expectKey = !expectKey;
    }
    // One bad entry drops the table, and since ReadEntry passes the false on, the tables around it
    // go too.
    lua_settop(L, base);
    return false;
}

} // namespace

// Called with a null out it returns the byte count; a second call with the same flag then fills a
// buffer of that size. The table stays on the stack. A null state or a value that is no table
// gives a single 0 byte, which reads back as an empty table.
unsigned int LuaRuntimeBase::SerializeTable(lua_State *L, unsigned char *out, bool allowUserData) {
    Writer w{out};
    if (!L || lua_type(L, -1) != LUA_TTABLE) {
        w.Byte(0);
        return w.length;
    }
    TablePath path;
    WriteTable(L, lua_gettop(L), w, allowUserData, path);
    return w.length;
}

// Leaves the new table on top of the stack and returns the bytes used, which may be fewer than
// size. 0 means failure, with the stack as it was; even an empty table takes its end byte, so the
// two cannot be confused.
unsigned int LuaRuntimeBase::DeserializeTable(lua_State *L, const unsigned char *in, unsigned int size,
                                              bool allowUserData) {
    if (!L || !in)
        return 0;
    Reader r{in, size};
    const int base = lua_gettop(L);
    if (!ReadTable(L, r, allowUserData, 0)) {
        lua_settop(L, base);
        return 0;
    }
    return r.pos;
}

// Letters are codes 1 to 26, underscore is 27, 28 makes the next letter a capital and 0 ends the
// text. Codes fill each byte from the low bit up: ab gives 1, 2, 0, fifteen bits stored as 41 00.
// Any other character, digits included, returns 0, by which time out may already hold some bytes.
unsigned int LuaRuntimeBase::PackIdentifier(const char *text, unsigned char *out) {
    if (!text)
        return 0;
    unsigned int acc = 0, bits = 0, length = 0;
    auto code = [&](unsigned int c) {
        acc |= c << bits;
        bits += 5;
        if (bits > 7) {
            if (out)
                out[length] = static_cast<unsigned char>(acc);
            ++length;
            acc >>= 8;
            bits -= 8;
        }
    };
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (c >= 'a' && c <= 'z')
            code(static_cast<unsigned int>(c - 'a' + 1));
        else if (c >= 'A' && c <= 'Z') {
            code(28);
            code(static_cast<unsigned int>(c - 'A' + 1));
        } else if (c == '_')
            code(27);
        else
            return 0;
    }
    code(0);
    // The last one to seven bits still need a byte of their own.
    if (bits > 0) {
        if (out)
            out[length] = static_cast<unsigned char>(acc);
        ++length;
    }
    return length;
}

// Returns the bytes read, end code included, so the caller can step over them. 0 means the input
// ran out before the end code, the text passed 127 characters or a pointer was null. out needs
// room for 128 bytes.
unsigned int LuaRuntimeBase::UnpackIdentifier(const unsigned char *in, unsigned int size, char *out) {
    if (!in || !out)
        return 0;
    unsigned int acc = 0, bits = 0, used = 0, chars = 0;
    bool upper = false;
    for (;;) {
        // At most four bits are left over here, so one more byte is enough for the next code.
        if (bits < 5) {
            if (used >= size)
                return 0;
            acc |= static_cast<unsigned int>(in[used++]) << bits;
            bits += 8;
        }
        const unsigned int c = acc & 31;
        acc >>= 5;
        bits -= 5;
        if (c == 0)
            break;
        if (c == 28) {
            upper = true;
            continue;
        }
        // Codes 29 to 31, which PackIdentifier does not produce, are skipped, and a pending
        // capital mark survives them.
        if (c > 28)
            continue;
        if (chars >= kMaxPackedChars)
            return 0;
        out[chars++] = c == 27 ? '_' : static_cast<char>((upper ? 'A' : 'a') + c - 1);
        upper = false;
    }
    out[chars] = 0;
    return used;
}
