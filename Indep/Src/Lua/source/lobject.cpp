/*
 * Supplies the value-level helpers the rest of the machine shares: raw equality, conversion
 * between text and numbers, message formatting, source names for messages and small integer math.
 * Formatting works on the Lua stack: pieces are pushed one by one, joined by luaV_concat, and a
 * single string is left on top.
 */
#include "Lua/source/lobject.hpp"

#include "Lua/source/ldo.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/lvm.hpp"
#include "Nokra/bString.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

const TObject luaO_nilobject = {LUA_TNIL, {nullptr}};

void *udatablock(Udata *u) {
    return reinterpret_cast<char *>(u) + UDATA_HEADER;
}

// Numbers compare as floats, so a NaN does not equal itself. Strings compare by pointer, so two
// count as equal only when they are the same TString.
int luaO_rawequalObj(const TObject *t1, const TObject *t2) {
    if (t1->tt != t2->tt)
        return 0;
    switch (t1->tt) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2);
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    default:
        return t1->value.gc == t2->value.gc;
    }
}

// Trailing whitespace is accepted, anything else left over is not: "12 " converts, "12a" returns
// 0. *result is written only on success.
int luaO_str2d(const char *s, lua_Number *result) {
    const char *end = s;
    lua_Number n = bStrToFloat(s, &end);
    if (end == s)
        return 0;
    // The base library reads an exponent as it reads integers, "0x" and hex
    // digits included; scripts read a decimal one, which stops at the 'x'
    // and leaves it over ("1e0x10" is no number). Only such an exponent
    // takes an 'x'.
    if (std::memchr(s, 'x', static_cast<size_t>(end - s)))
        return 0;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    if (*end != '\0')
        return 0;
    *result = n;
    return 1;
}

void luaO_number2str(char *buffer, lua_Number n) {
    // The C library's own spelling of these values varies, so they get fixed texts.
    if (std::isnan(n)) {
        std::strcpy(buffer, "nan");
    } else if (std::isinf(n)) {
        std::strcpy(buffer, n > 0 ? "inf" : "-inf");
    } else {
        std::snprintf(buffer, LUAI_MAXNUMBER2STR, "%.14g", static_cast<double>(n));
    }
}

namespace {

void PushText(lua_State *L, const char *s, size_t len) {
    setsvalue(L->top, luaS_newlstr(L, s, len));
    incr_top(L);
}

} // namespace

// Each directive adds two stack values, the literal text before it and its own piece, and the tail
// adds one. "x=%d!" pushes "x=", the number and "!", so n is 2, three values are joined and two
// slots are dropped.
const char *luaO_pushvfstring(lua_State *L, const char *fmt, va_list argp) {
    int n = 0;
    for (;;) {
        const char *e = std::strchr(fmt, '%');
        if (!e)
            break;
        PushText(L, fmt, static_cast<size_t>(e - fmt));
        switch (e[1]) {
        case 's': {
            const char *s = va_arg(argp, const char *);
            if (!s)
                s = "(null)";
            PushText(L, s, std::strlen(s));
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(argp, int));
            PushText(L, &c, 1);
            break;
        }
        case 'd':
            setnvalue(L->top, static_cast<lua_Number>(va_arg(argp, int)));
            incr_top(L);
            break;
        case 'f':
            setnvalue(L->top, static_cast<lua_Number>(va_arg(argp, double)));
            incr_top(L);
            break;
        case '%':
            PushText(L, "%", 1);
            break;
        case '\0':
            // A lone '%' at the end stays as it is.
            PushText(L, "%", 1);
            // Stepping back makes fmt = e + 2 land on the terminator instead of one past it.
            --e;
            break;
        // An unknown directive is copied with its '%' and takes no argument from argp.
        default:
            PushText(L, e, 2);
            break;
        }
        n += 2;
        fmt = e + 2;
    }
    PushText(L, fmt, std::strlen(fmt));
    if (n > 0) {
        // The last argument is the index of the top value counted from L->base. The joined string
        // lands in the lowest of the slots, which is why dropping n leaves it on top.
        luaV_concat(L, n + 1, static_cast<int>(L->top - L->base) - 1);
        L->top -= n;
    }
    return svalue(L->top - 1);
}

const char *luaO_pushfstring(lua_State *L, const char *fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char *msg = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return msg;
}

// The first character picks the form: '=' shows the rest as it is, '@' marks a file name, anything
// else is source text shown by its first line. A 60-character file name loses its first 8
// characters behind "...", since the end tells files apart best.
void luaO_chunkid(char *out, const char *source, int bufflen) {
    // Kept lengths of file names and of text sources, the rest cut.
    constexpr size_t kFileKeep = 52;
    constexpr size_t kTextKeep = 43;
    if (!source) {
        std::snprintf(out, static_cast<size_t>(bufflen), "?");
        return;
    }
    if (*source == '=') {
        std::snprintf(out, static_cast<size_t>(bufflen), "%s", source + 1);
        return;
    }
    if (*source == '@') {
        const char *name = source + 1;
        size_t len = std::strlen(name);
        if (len > kFileKeep)
            std::snprintf(out, static_cast<size_t>(bufflen), "...%s", name + len - kFileKeep);
        else
            std::snprintf(out, static_cast<size_t>(bufflen), "%s", name);
        return;
    }
    size_t len = std::strcspn(source, "\n\r");
    // Decided before len is clamped, as the clamped length could no longer show the cut. "x=1", a
    // newline and "y=2" give [string "x=1..."].
    bool cut = source[len] != '\0' || len > kTextKeep;
    if (len > kTextKeep)
        len = kTextKeep;
    std::snprintf(out, static_cast<size_t>(bufflen), "[string \"%.*s%s\"]", static_cast<int>(len), source,
                  cut ? "..." : "");
}

// Counts shifts until x is empty: 10 goes 5, 2, 1, 0 and gives 3. Zero gives -1.
int luaO_log2(uint32_t x) {
    int l = -1;
    while (x) {
        x >>= 1;
        ++l;
    }
    return l;
}

// The low three bits are the mantissa and the rest the exponent: 29 is 5 with exponent 3, so 5 <<
// 3 = 40. A 9-bit operand can reach exponent 63, where the shift would lose bits; the guard
// returns a huge size instead.
uint64_t luaO_fb2int(unsigned x) {
    unsigned e = x >> 3;
    if (e >= 40) // far beyond any array part; the caller refuses it
        return ~0ull;
    return static_cast<uint64_t>(x & 7) << e;
}
