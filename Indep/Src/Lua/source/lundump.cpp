/*
 * Turns a precompiled binary chunk into a tree of function prototypes. luaU_undump sets up a
 * cursor over the image, LoadHeader checks the format and sets the byte order, and LoadFunction
 * reads one function, recursing through LoadInner for nested ones. The read order is the file
 * format, so no call may be moved. Any mismatch raises a script error, so a caller gets a complete
 * prototype or none.
 */
#include "Lua/source/lundump.hpp"

#include "Lua/source/ldebug.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lopcodes.hpp"
#include "Lua/source/lstring.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cstring>

namespace {

// Smallest encoding of each repeated record, so a count is refused when
// the image cannot hold that many before anything is allocated.
constexpr uint64_t kMinLocVar = 4 + 4 + 4;
// A nil constant is a type byte alone.
constexpr uint64_t kMinConstant = 1;
// Source length, line, four single-byte fields and six counts, all of them zero: 36 bytes.
constexpr uint64_t kMinFunction = 4 + 4 + 4 + 4 * 6;

// The read cursor. pos never exceeds size, which Need relies on; name is used only in messages.
struct LoadState {
    lua_State *L;
    const uint8_t *data;
    size_t size;
    size_t pos;
    bool swap;
    const char *name;
};

[[noreturn]] void Error(LoadState *S, const char *what) {
    luaG_runerror(S->L, "%s in %s", what, S->name);
}

void Need(LoadState *S, uint64_t n) {
    // Compares with the bytes left, so nothing can wrap. n has 64 bits so that a count times its
    // record size fits. The position is not advanced here.
    if (n > S->size - S->pos)
        Error(S, "unexpected end of file");
}

uint32_t Swap32(uint32_t x) {
    // 0x11223344 becomes 0x44332211.
    return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

int LoadByte(LoadState *S) {
    Need(S, 1);
    return S->data[S->pos++];
}

uint32_t LoadWord(LoadState *S) {
    Need(S, 4);
    uint32_t x;
    // Copied because pos may not be a multiple of 4.
    std::memcpy(&x, S->data + S->pos, 4);
    S->pos += 4;
    return S->swap ? Swap32(x) : x;
}

int LoadInt(LoadState *S) {
    int x = static_cast<int>(LoadWord(S));
    // The values read here are counts, line numbers and instruction positions, none of which may
    // be negative.
    if (x < 0)
        Error(S, "bad integer");
    return x;
}

lua_Number LoadNumber(LoadState *S) {
    // Read as a word first, so the byte swap is applied before the bits are taken as a float.
    uint32_t bits = LoadWord(S);
    lua_Number n;
    std::memcpy(&n, &bits, sizeof(n));
    return n;
}

// An array of 4-byte words, each in the image's byte order.
void LoadWords(LoadState *S, uint32_t *out, int n) {
    // Callers have already called Need for all n words; this function does not check.
    if (n == 0)
        return;
    std::memcpy(out, S->data + S->pos, static_cast<size_t>(n) * 4);
    S->pos += static_cast<size_t>(n) * 4;
    if (S->swap)
        for (int i = 0; i < n; i++)
            out[i] = Swap32(out[i]);
}

TString *LoadString(LoadState *S) {
    // The stored size includes a final zero byte: "abc" has size 4 and the empty string size 1,
    // while size 0 means no string at all and gives null.
    lua_size_t size = LoadWord(S);
    if (size == 0)
        return nullptr;
    Need(S, size);
    const char *s = reinterpret_cast<const char *>(S->data + S->pos);
    S->pos += size;
    return luaS_newlstr(S->L, s, size - 1);
}

void LoadLines(LoadState *S, Proto *f) {
    int n = LoadInt(S);
    Need(S, static_cast<uint64_t>(n) * 4);
    f->lineinfo = luaM_newvector<int>(S->L, static_cast<uint64_t>(n), LUAALLOC_INT);
    LoadWords(S, reinterpret_cast<uint32_t *>(f->lineinfo), n);
    f->sizelineinfo = n;
}

void LoadLocals(LoadState *S, Proto *f) {
    int n = LoadInt(S);
    Need(S, static_cast<uint64_t>(n) * kMinLocVar);
    f->locvars = luaM_newvector<LocVar>(S->L, static_cast<uint64_t>(n), LUAALLOC_LOCVAR);
    // Cleared before the count is set and before any string is loaded, so an error midway leaves
    // no unset entry.
    for (int i = 0; i < n; i++)
        f->locvars[i] = LocVar{nullptr, 0, 0};
    f->sizelocvars = n;
    for (int i = 0; i < n; i++) {
        f->locvars[i].varname = LoadString(S);
        f->locvars[i].startpc = LoadInt(S);
        f->locvars[i].endpc = LoadInt(S);
    }
}

void LoadUpvalues(LoadState *S, Proto *f) {
    int n = LoadInt(S);
    // The names may be left out: with nups 2, a count of 0 or 2 is accepted. nups must have been
    // read before this.
    if (n != 0 && n != f->nups)
        luaG_runerror(S->L, "bad nupvalues in %s: read %d; expected %d", S->name, n, f->nups);
    Need(S, static_cast<uint64_t>(n) * 4);
    f->upvalues = luaM_newvector<TString *>(S->L, static_cast<uint64_t>(n), LUAALLOC_TSTRINGPTR);
    for (int i = 0; i < n; i++)
        f->upvalues[i] = nullptr;
    f->sizeupvalues = n;
    for (int i = 0; i < n; i++)
        f->upvalues[i] = LoadString(S);
}

void LoadConstants(LoadState *S, Proto *f) {
    int n = LoadInt(S);
    Need(S, static_cast<uint64_t>(n) * kMinConstant);
    f->k = luaM_newvector<TObject>(S->L, static_cast<uint64_t>(n), LUAALLOC_TOBJECT);
    for (int i = 0; i < n; i++)
        setnilvalue(&f->k[i]);
    f->sizek = n;
    for (int i = 0; i < n; i++) {
        TObject *o = &f->k[i];
        int t = LoadByte(S);
        // Only these three types can appear as constants; a boolean tag is refused like any
        // unknown one.
        switch (t) {
        case LUA_TNIL:
            setnilvalue(o);
            break;
        case LUA_TNUMBER:
            setnvalue(o, LoadNumber(S));
            break;
        case LUA_TSTRING: {
            TString *s = LoadString(S);
            // A string constant must be a string.
            if (!s)
                Error(S, "bad code");
            setsvalue(o, s);
            break;
        }
        default:
            luaG_runerror(S->L, "bad constant type (%d) in %s", t, S->name);
        }
    }
}

Proto *LoadFunction(LoadState *S, TString *p, int depth);

void LoadInner(LoadState *S, Proto *f, int depth) {
    int n = LoadInt(S);
    Need(S, static_cast<uint64_t>(n) * kMinFunction);
    // Each nesting level recurses on the host stack, so the depth is limited. The main function
    // has depth 0, and a function at the limit may still load if it has no inner functions.
    if (n > 0 && depth >= LUAI_MAXLOADNEST)
        Error(S, "bad code");
    f->p = luaM_newvector<Proto *>(S->L, static_cast<uint64_t>(n), LUAALLOC_PROTOPTR);
    for (int i = 0; i < n; i++)
        f->p[i] = nullptr;
    for (int i = 0; i < n; i++) {
        f->p[i] = LoadFunction(S, f->source, depth + 1);
        // The count grows with each finished function, so it never covers one that is still
        // loading.
        f->sizep = i + 1;
    }
}

void LoadCode(LoadState *S, Proto *f) {
    int n = LoadInt(S);
    Need(S, static_cast<uint64_t>(n) * 4);
    f->code = luaM_newvector<Instruction>(S->L, static_cast<uint64_t>(n), LUAALLOC_INSTRUCTION);
    LoadWords(S, f->code, n);
    f->sizecode = n;
}

Proto *LoadFunction(LoadState *S, TString *p, int depth) {
    Proto *f = luaF_newproto(S->L);
    f->source = LoadString(S);
    // An inner function without a source name takes its parent's; for the main function p is null,
    // so its source can stay null.
    if (!f->source)
        f->source = p;
    f->lineDefined = LoadInt(S);
    f->nups = static_cast<lu_byte>(LoadByte(S));
    f->numparams = static_cast<lu_byte>(LoadByte(S));
    f->is_vararg = static_cast<lu_byte>(LoadByte(S));
    f->maxstacksize = static_cast<lu_byte>(LoadByte(S));
    LoadLines(S, f);
    LoadLocals(S, f);
    LoadUpvalues(S, f);
    LoadConstants(S, f);
    LoadInner(S, f, depth);
    LoadCode(S, f);
    // Checked last, when code, constants and counts are all in place. Inner functions were checked
    // during LoadInner, before the function that holds them.
    if (!luaG_checkcode(f))
        Error(S, "bad code");
    return f;
}

void TestSize(LoadState *S, int expected, const char *what) {
    int r = LoadByte(S);
    if (r != expected)
        luaG_runerror(S->L, "virtual machine mismatch in %s: size of %s is %d but read %d", S->name, what,
                      expected, r);
}

void LoadHeader(LoadState *S) {
    for (int i = 0; i < 4; i++)
        if (LoadByte(S) != static_cast<uint8_t>(LUA_SIGNATURE[i]))
            Error(S, "bad signature");
    // The high four bits are the major version and the low four the minor: 0x50 prints as 5.0.
    // Only an exact match passes the two tests.
    int version = LoadByte(S);
    if (version > LUAC_VERSION)
        luaG_runerror(S->L, "%s too new: read version %d.%d; expected at most %d.%d", S->name, version >> 4,
                      version & 0xF, LUAC_VERSION >> 4, LUAC_VERSION & 0xF);
    if (version < LUAC_VERSION)
        luaG_runerror(S->L, "%s too old: read version %d.%d; expected at least %d.%d", S->name, version >> 4,
                      version & 0xF, LUAC_VERSION >> 4, LUAC_VERSION & 0xF);
    // A byte of 1 means words are already in the machine's order; any other value swaps each one.
    // The size bytes that follow are single, so order does not affect them.
    S->swap = LoadByte(S) != 1;
    TestSize(S, 4, "int");
    TestSize(S, 4, "lua_size_t");
    TestSize(S, 4, "Instruction");
    TestSize(S, SIZE_OP, "OP");
    TestSize(S, SIZE_A, "A");
    TestSize(S, SIZE_B, "B");
    TestSize(S, SIZE_C, "C");
    TestSize(S, 4, "number");
    // A known number is read back to catch a different byte order or number format. Only the
    // integer parts are compared, so a difference in the fraction is accepted.
    if (bFloatToInt(LoadNumber(S)) != bFloatToInt(TEST_NUMBER))
        Error(S, "unknown number format");
}

} // namespace

const char *luaU_chunkname(const char *chunkname) {
    // "@init.lua" gives "init.lua". The result may point into the argument, which must then
    // outlive its use. A name that starts with the signature's first byte is taken for the chunk's
    // own contents and not printed.
    if (*chunkname == '@' || *chunkname == '=')
        return chunkname + 1;
    if (*chunkname == LUA_SIGNATURE[0])
        return "binary string";
    return chunkname;
}

Proto *luaU_undump(lua_State *L, const char *image, size_t size, const char *chunkname) {
    // The image must stay valid during the load only: strings and words are copied out of it.
    // Bytes after the main function are not looked at.
    LoadState S{L, reinterpret_cast<const uint8_t *>(image), size, 0, false, luaU_chunkname(chunkname)};
    LoadHeader(&S);
    return LoadFunction(&S, nullptr, 0);
}
