#pragma once
// Values and object records of the script machine. A value is a 32-bit tag
// and an 8-byte payload; objects carry the common header of every
// collectable object even though nothing collects them: the host drops the
// whole heap at once.

#include "Lua/source/lua.hpp"

#include <cstddef>
#include <cstdint>

typedef uint8_t lu_byte;
typedef uint32_t lu_hash;
typedef uint32_t lu_mem;
typedef uint32_t Instruction;

// Internal tags beside the public ones.
constexpr int LUA_TPROTO = LUA_TTHREAD + 1;
constexpr int LUA_TUPVAL = LUA_TTHREAD + 2;

// Machine limits.
constexpr int MAXSTACK = 250;         // registers of one function; RK operands from here on are constants
constexpr int LUAI_MAXCCALLS = 200;   // nested host-level calls
constexpr int LUAI_MAXCALLS = 4096;   // call records
constexpr int MAXTAGLOOP = 100;       // steps of an __index or __newindex chain
constexpr int MAXBITS = 24;           // log2 of the largest array or hash part
constexpr int MINSTRTABSIZE = 32;     // first string table
constexpr int LFIELDS_PER_FLUSH = 32; // items of one SETLIST
constexpr int LUA_MINBUFFER = 32;     // smallest read or concatenation buffer
constexpr int BASIC_STACK_SIZE = 40;  // slots of a new state, besides the extra ones
constexpr int EXTRA_STACK = 5;        // slots always free above the stack limit
constexpr int BASIC_CI_SIZE = 8;      // call records of a new state
constexpr int LUAI_MAXLOADNEST = 200; // nested function records in a chunk
constexpr lu_mem MAX_BLOCK_SIZE = 0xFFFFFFFCu;

struct GCObject {
    GCObject *next;
    lu_byte tt;
    lu_byte marked;
};

union Value {
    GCObject *gc;
    void *p;
    lua_Number n;
    int b;
};

struct TObject {
    int tt;
    Value value;
};
static_assert(sizeof(TObject) == 16);

typedef TObject *StkId;

struct TString : GCObject {
    lu_byte reserved; // fixed: event names and the memory message
    lu_hash hash;
    lua_size_t len;
    // the characters and a terminating zero follow
};

struct LuaTable;

struct Udata : GCObject {
    LuaTable *metatable;
    lua_size_t len;
    // the block follows, aligned for any value
};

struct LocVar {
    TString *varname;
    int startpc; // active while startpc <= pc < endpc
    int endpc;
};

struct Proto : GCObject {
    TObject *k;
    Instruction *code;
    Proto **p;
    int *lineinfo;
    LocVar *locvars;
    TString **upvalues;
    TString *source;
    int sizeupvalues;
    int sizek;
    int sizecode;
    int sizelineinfo;
    int sizep;
    int sizelocvars;
    int lineDefined;
    GCObject *gclist;
    lu_byte nups;
    lu_byte numparams;
    lu_byte is_vararg;
    lu_byte maxstacksize;
};

// Open: v is its stack slot and `next` links the state's open list.
// Closed: v points at value.
struct UpVal : GCObject {
    TObject *v;
    TObject value;
};

struct ClosureHeader : GCObject {
    lu_byte isC;
    lu_byte nupvalues;
    GCObject *gclist;
};

struct CClosure : ClosureHeader {
    lua_CFunction f;
    TObject upvalue[1];
};

struct LClosure : ClosureHeader {
    TObject g; // environment
    Proto *p;
    UpVal *upvals[1];
};

union Closure {
    CClosure c;
    LClosure l;
};

struct Node {
    TObject i_key;
    TObject i_val;
    Node *next;
};

struct LuaTable : GCObject {
    lu_byte flags; // 1 << event: the event is known to be absent
    lu_byte lsizenode;
    LuaTable *metatable;
    TObject *array;
    Node *node;
    Node *firstfree;
    GCObject *gclist;
    int sizearray;
};

inline int twoto(int x) {
    return 1 << x;
}
inline int sizenode(const LuaTable *t) {
    return twoto(t->lsizenode);
}

// Tag tests.
inline bool ttisnil(const TObject *o) {
    return o->tt == LUA_TNIL;
}
inline bool ttisnumber(const TObject *o) {
    return o->tt == LUA_TNUMBER;
}
inline bool ttisstring(const TObject *o) {
    return o->tt == LUA_TSTRING;
}
inline bool ttistable(const TObject *o) {
    return o->tt == LUA_TTABLE;
}
inline bool ttisfunction(const TObject *o) {
    return o->tt == LUA_TFUNCTION;
}
inline bool ttisboolean(const TObject *o) {
    return o->tt == LUA_TBOOLEAN;
}
inline bool ttisuserdata(const TObject *o) {
    return o->tt == LUA_TUSERDATA;
}
inline bool ttislightuserdata(const TObject *o) {
    return o->tt == LUA_TLIGHTUSERDATA;
}

// Payload access.
inline lua_Number nvalue(const TObject *o) {
    return o->value.n;
}
inline TString *tsvalue(const TObject *o) {
    return static_cast<TString *>(o->value.gc);
}
inline LuaTable *hvalue(const TObject *o) {
    return static_cast<LuaTable *>(o->value.gc);
}
inline Udata *uvalue(const TObject *o) {
    return static_cast<Udata *>(o->value.gc);
}
inline Closure *clvalue(const TObject *o) {
    return reinterpret_cast<Closure *>(o->value.gc);
}
inline int bvalue(const TObject *o) {
    return o->value.b;
}
inline void *pvalue(const TObject *o) {
    return o->value.p;
}

inline char *getstr(TString *ts) {
    return reinterpret_cast<char *>(ts + 1);
}
inline const char *svalue(const TObject *o) {
    return getstr(tsvalue(o));
}
// The block follows the header, rounded up for any value.
constexpr size_t UDATA_HEADER =
    (sizeof(Udata) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
void *udatablock(Udata *u);

inline bool l_isfalse(const TObject *o) {
    return ttisnil(o) || (ttisboolean(o) && bvalue(o) == 0);
}

// Stores.
inline void setnilvalue(TObject *o) {
    o->tt = LUA_TNIL;
}
inline void setnvalue(TObject *o, lua_Number n) {
    o->tt = LUA_TNUMBER;
    o->value.n = n;
}
inline void chgnvalue(TObject *o, lua_Number n) {
    o->value.n = n;
}
inline void setbvalue(TObject *o, int b) {
    o->tt = LUA_TBOOLEAN;
    o->value.b = b;
}
inline void setpvalue(TObject *o, void *p) {
    o->tt = LUA_TLIGHTUSERDATA;
    o->value.p = p;
}
inline void setsvalue(TObject *o, TString *s) {
    o->tt = LUA_TSTRING;
    o->value.gc = s;
}
inline void sethvalue(TObject *o, LuaTable *h) {
    o->tt = LUA_TTABLE;
    o->value.gc = h;
}
inline void setuvalue(TObject *o, Udata *u) {
    o->tt = LUA_TUSERDATA;
    o->value.gc = u;
}
inline void setclvalue(TObject *o, Closure *cl) {
    o->tt = LUA_TFUNCTION;
    o->value.gc = reinterpret_cast<GCObject *>(cl);
}
inline void setobj(TObject *to, const TObject *from) {
    *to = *from;
}

extern const TObject luaO_nilobject;

// Raw equality: tags, then numbers by value and the rest by identity.
int luaO_rawequalObj(const TObject *t1, const TObject *t2);
// Text to number by the base library's rule; 0 when the text is no number.
int luaO_str2d(const char *s, lua_Number *result);
// "%.14g" of the number widened to double; "inf", "-inf" and "nan" fixed.
// The buffer holds at least LUAI_MAXNUMBER2STR bytes.
constexpr int LUAI_MAXNUMBER2STR = 32;
void luaO_number2str(char *buffer, lua_Number n);
// Pushes the formatted text (directives %d %f %s %c %%) and returns it.
const char *luaO_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *luaO_pushfstring(lua_State *L, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The source name of a prototype as messages show it, cut to fit bufflen.
void luaO_chunkid(char *out, const char *source, int bufflen);
// Floor of log2(x) for x > 0.
int luaO_log2(uint32_t x);
// Array size coded in a NEWTABLE's B operand, computed without overflow.
uint64_t luaO_fb2int(unsigned x);
