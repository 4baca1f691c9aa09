/*
 * Turns a text id and a list of typed arguments into a finished 16-bit string. The text comes from
 * the registered callback, and GetString expands its %1-style marks into one of a ring of static
 * buffers. The callback, the buffers and the ring index are shared by all callers and no lock is
 * taken here. The callback has to be set first, or GetString returns null.
 */
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"

#include <cstdarg>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/SjisTables.hpp"

namespace Ovurmc {
namespace Locale {

namespace {

LocaleCallback gLocaleCallback = nullptr;
char16_t gTrcMsgBuffer[kBufferCount][kBufferChars];
int gTrcMsgBufferIndex = 0;

// Arguments past the eighth type letter are not read.
constexpr int kMaxParams = 8;

union Param {
    int mInt;
    const void *mPointer;
};

// A letter missing from kArgTypes gives kArgNone. GetString then takes no argument for it, though
// it still uses up a number.
ArgKind KindOf(char type) {
    for (const ArgType &t : kArgTypes)
        if (t.type == type)
            return t.kind;
    return kArgNone;
}

// One 16-bit unit of a text that may lie unaligned in a file.
char16_t UnitAt(const char *text, int i) {
    char16_t c;
    std::memcpy(&c, text + 2 * i, 2);
    return c;
}

// Upper-case digits are refused. The terminating 0 also gives -1, which stops
// ConvertAsciiToUnicode from reading past the end.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void SetLocaleGetStrCallback(LocaleCallback callback) {
    gLocaleCallback = callback;
}

LocaleCallback GetLocaleGetStrCallback() {
    return gLocaleCallback;
}

int GetBufferIndex() {
    return gTrcMsgBufferIndex;
}

const char16_t *GetString(int strID, const char *parameterTypes, ...) {
    Param param[kMaxParams] = {};
    char types[kMaxParams] = {};
    int typeCount = 0;
    va_list args;
    va_start(args, parameterTypes);
    for (; parameterTypes && parameterTypes[typeCount] && typeCount < kMaxParams; ++typeCount) {
        types[typeCount] = parameterTypes[typeCount];
        switch (KindOf(types[typeCount])) {
        case kArgInt:
        case kArgChar:
            // A char passed through the ellipsis is promoted to int, so both kinds are read as
            // int.
            param[typeCount].mInt = va_arg(args, int);
            break;
        case kArgPointer:
            param[typeCount].mPointer = va_arg(args, const void *);
            break;
        case kArgNone:
            break;
        }
    }
    va_end(args);

    const char *t = gLocaleCallback ? gLocaleCallback(strID) : nullptr;
    // Returning here leaves the ring index alone, so a missing text uses up no buffer.
    if (!t)
        return nullptr;
    char16_t *out = gTrcMsgBuffer[gTrcMsgBufferIndex];
    int n = 0;
    const int room = kBufferChars - 1;
    auto put = [&](char16_t c) {
        if (n < room)
            out[n++] = c;
    };
    for (int i = 0; n < room; ++i) {
        const char16_t c = UnitAt(t, i);
        if (c == 0)
            break;
        // Quotes are dropped from the text itself, but not from an inserted 's' argument.
        if (c == u'"')
            continue;
        if (c != u'%') {
            put(c);
            continue;
        }
        const char16_t digit = UnitAt(t, i + 1);
        if (digit == 0)
            break; // a '%' at the very end: nothing after it is read
        ++i;
        // '%1' gives index 0. A mark with no matching argument vanishes whole: "%3" with two
        // arguments gives 2 >= 2 and prints nothing.
        const int arg = digit - u'1';
        if (arg < 0 || arg >= typeCount)
            continue;
        if (types[arg] == 'd') {
            char digits[16];
            // The wider type lets -2147483648 be negated without overflow.
            long long v = param[arg].mInt;
            const bool negative = v < 0;
            if (negative)
                v = -v;
            int d = 0;
            do {
                digits[d++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v);
            if (negative)
                put(u'-');
            // The digits were stored lowest first: 305 is held as 5, 0, 3 and written backwards.
            while (d)
                put(static_cast<char16_t>(digits[--d]));
        } else if (types[arg] == 's' && param[arg].mPointer) {
            const char *s = static_cast<const char *>(param[arg].mPointer);
            for (int k = 0; n < room; ++k) {
                const char16_t sc = UnitAt(s, k);
                if (!sc)
                    break;
                put(sc);
            }
        }
    }
    out[n] = 0;
    gTrcMsgBufferIndex = (gTrcMsgBufferIndex + 1) % kBufferCount;
    return out;
}

void ConvertAsciiToUnicode(const char *src, unsigned short *dst) {
    if (!dst)
        return;
    int n = 0;
    for (int i = 0; src && src[i];) {
        // "\x0041" takes six bytes and gives the one unit 0x0041. With fewer than four digits the
        // backslash is copied as an ordinary character.
        if (src[i] == '\\' && src[i + 1] == 'x') {
            int value = 0;
            int k = 0;
            for (; k < 4; ++k) {
                const int h = HexDigit(src[i + 2 + k]);
                if (h < 0)
                    break;
                value = value * 16 + h;
            }
            if (k == 4) {
                dst[n++] = static_cast<unsigned short>(value);
                i += 6;
                continue;
            }
        }
        // The cast keeps bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        dst[n++] = static_cast<unsigned char>(src[i++]);
    }
    dst[n] = 0;
}

int GetWstrLength(const char16_t *s) {
    int n = 0;
    while (s && s[n])
        ++n;
    return n;
}

} // namespace Locale
} // namespace Ovurmc
