/*
 * Copies, compares, searches, case-folds and parses zero-terminated strings, some of them also in
 * 16-bit characters, and keeps no state between calls. The comparisons share NullOrder for null
 * arguments and SignedDiff for the first differing character, and the substring searches are built
 * on the length-limited comparisons. Integer parsing and the exponent of a float both go through
 * ParseLong.
 */
#include "Nokra/bString.hpp"

#include <cstdint>

namespace {
char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
int SignedDiff(char a, char b) {
    // Whether plain char is signed depends on the platform, so the casts fix the order: byte 0xE9
    // counts as -23 and sorts before 'a'.
    return static_cast<signed char>(a) - static_cast<signed char>(b);
}
int NullOrder(const char *a, const char *b) {
    // Called only when at least one argument is null, so a non-null a means that b is null. Null
    // sorts before any string, and two nulls are equal.
    return a ? 1 : (b ? -1 : 0);
}
} // namespace

int bStrLen(const char *s) {
    if (!s)
        return 0;
    return static_cast<int>(std::strlen(s));
}

int bStrLen(const unsigned short *s) {
    if (!s)
        return 0;
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

char *bStrCpy(char *dest, const char *src) {
    char *d = dest;
    while ((*d++ = *src++) != 0) {
    }
    return dest;
}

unsigned short *bStrCpy(unsigned short *dest, const unsigned short *src) {
    unsigned short *d = dest;
    while ((*d++ = *src++) != 0) {
    }
    return dest;
}

unsigned short *bStrCpy(unsigned short *dest, const char *src) {
    unsigned short *d = dest;
    // Bytes are sign-extended, not zero-extended: 0xE9 becomes 0xFFE9. The terminator is copied
    // before the loop tests it.
    do {
        *d++ = static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(*src)));
    } while (*src++);
    return dest;
}

// The terminator is copied only if it falls within the first n characters, so "abc" with n = 3
// leaves dest without one. Unlike strncpy, the rest of dest isn't filled with zeros.
char *bStrNCpy(char *dest, const char *src, int n) {
    for (int i = 0; i < n; ++i) {
        dest[i] = src[i];
        if (!src[i])
            break;
    }
    return dest;
}

unsigned short *bStrNCpy(unsigned short *dest, const unsigned short *src, int n) {
    for (int i = 0; i < n; ++i) {
        dest[i] = src[i];
        if (!src[i])
            break;
    }
    return dest;
}

// size counts the terminator: "hello" into 4 bytes gives "hel". A null src gives an empty string.
char *bSafeStrCpy(char *dest, const char *src, int size) {
    if (!dest || size < 1)
        return dest;
    int n = 0;
    if (src && size >= 2) {
        while (n < size - 1 && src[n]) {
            dest[n] = src[n];
            ++n;
        }
    }
    dest[n] = '\0';
    return dest;
}

char *bStrCat(char *dest, const char *a, const char *b) {
    // Both lengths are taken before anything is written, since the copies may overwrite a
    // terminator. Null counts as empty, and dest needs room for la + lb + 1 bytes.
    int la = bStrLen(a);
    int lb = bStrLen(b);
    // a may be dest itself, so move it first.
    if (la)
        std::memmove(dest, a, static_cast<size_t>(la));
    if (lb)
        std::memmove(dest + la, b, static_cast<size_t>(lb));
    dest[la + lb] = '\0';
    return dest;
}

int bStrCmp(const char *a, const char *b) {
    if (!a || !b)
        return NullOrder(a, b);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return SignedDiff(*a, *b);
}

int bStrICmp(const char *a, const char *b) {
    if (!a || !b)
        return NullOrder(a, b);
    // Folding to upper case also decides the order: '_' lies above 'Z' in ASCII, so it sorts after
    // the letters.
    while (*a && bUpperChar(*a) == bUpperChar(*b)) {
        ++a;
        ++b;
    }
    return SignedDiff(bUpperChar(*a), bUpperChar(*b));
}

int bStrNCmp(const char *a, const char *b, int n) {
    if (!a || !b)
        return NullOrder(a, b);
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return SignedDiff(a[i], b[i]);
        // Both strings end here, so stopping keeps the loop from reading past their terminators
        // when n is larger.
        if (!a[i])
            return 0;
    }
    return 0;
}

int bStrNICmp(const char *a, const char *b, int n) {
    if (!a || !b)
        return NullOrder(a, b);
    for (int i = 0; i < n; ++i) {
        char ca = bUpperChar(a[i]);
        char cb = bUpperChar(b[i]);
        if (ca != cb)
            return SignedDiff(ca, cb);
        if (!ca)
            return 0;
    }
    return 0;
}

const char *bStrChr(const char *s, int c) {
    if (!s)
        return nullptr;
    char ch = static_cast<char>(c);
    for (;; ++s) {
        // Testing for a match before the end lets a search for 0 return the terminator's address.
        if (*s == ch)
            return s;
        if (!*s)
            return nullptr;
    }
}

char *bStrChr(char *s, int c) {
    return const_cast<char *>(bStrChr(static_cast<const char *>(s), c));
}

const char *bStrStr(const char *s, const char *t) {
    if (!s || !t)
        return nullptr;
    int n = bStrLen(t);
    // The comparison stops at the terminator of s, so a long t near the end reads nothing beyond
    // it. An empty t matches at the first character, but an empty s gives null for any t.
    for (; *s; ++s)
        if (bStrNCmp(s, t, n) == 0)
            return s;
    return nullptr;
}

const char *bStrIStr(const char *s, const char *t) {
    if (!s || !t)
        return nullptr;
    int n = bStrLen(t);
    for (; *s; ++s)
        if (bStrNICmp(s, t, n) == 0)
            return s;
    return nullptr;
}

char *bToUpper(char *s) {
    for (char *p = s; p && *p; ++p)
        *p = bUpperChar(*p);
    return s;
}

char *bToLower(char *s) {
    for (char *p = s; p && *p; ++p)
        *p = LowerChar(*p);
    return s;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value and the position after the last character taken.
int ParseLong(const char *s, const char **end) {
    // Unsigned arithmetic makes too many digits wrap instead of overflowing a signed int. It also
    // lets "-2147483648" through, whose digits alone don't fit an int.
    uint32_t v = 0;
    // Only a lower-case "0x" with no sign before it selects hexadecimal; "-0x10" stops at the x
    // and gives 0.
    if (s[0] == '0' && s[1] == 'x') {
        s += 2;
        for (int d; (d = HexValue(*s)) >= 0; ++s)
            v = v * 16 + static_cast<uint32_t>(d);
    } else {
        bool negative = false;
        if (*s == '-' || *s == '+')
            negative = (*s++ == '-');
        for (; *s >= '0' && *s <= '9'; ++s)
            v = v * 10 + static_cast<uint32_t>(*s - '0');
        if (negative)
            v = 0 - v;
    }
    if (end)
        *end = s;
    return static_cast<int>(v);
}
} // namespace

int bStrToLong(const char *s) {
    if (!s)
        return 0;
    return ParseLong(s, nullptr);
}

float bStrToFloat(const char *s, const char **end) {
    if (!s) {
        if (end)
            *end = s;
        return 0.0f;
    }
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = (*s++ == '-');
    float value = 0.0f;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10.0f + static_cast<float>(*s - '0');
    if (*s == '.') {
        ++s;
        float fraction = 0.0f;
        float scale = 1.0f;
        for (; *s >= '0' && *s <= '9'; ++s) {
            scale *= 0.1f;
            fraction += static_cast<float>(*s - '0') * scale;
        }
        if (fraction != 0.0f) {
            // One unit in the last place up, against the scale's rounding down.
            uint32_t bits;
            std::memcpy(&bits, &fraction, sizeof(bits));
            ++bits;
            std::memcpy(&fraction, &bits, sizeof(bits));
            value += fraction;
        }
    }
    if (*s == 'e' || *s == 'E') {
        // ParseLong also moves s past the exponent, so end is right afterwards. For "1e3" it
        // returns 3, and the loop multiplies by 10 three times.
        int exponent = ParseLong(s + 1, &s);
        // Beyond 100 steps a float is already infinite or zero.
        int steps = exponent < 0 ? (exponent < -100 ? 100 : -exponent) : (exponent > 100 ? 100 : exponent);
        float factor = exponent < 0 ? 0.1f : 10.0f;
        for (int i = 0; i < steps; ++i)
            value *= factor;
    }
    if (end)
        *end = s;
    return negative ? -value : value;
}

// Matches the whole name without regard to case, '*' standing for any run of characters, even
// none, and '?' for exactly one.
bool bMatchNameWithWildcard(const char *pattern, const char *name) {
    if (!pattern || !name)
        return false;
    const char *starPattern = nullptr;
    const char *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && bUpperChar(*pattern) == bUpperChar(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // On a mismatch the latest '*' takes one more character and matching resumes after it.
            // For "a*c" and "abcc" the star first takes nothing, then "b", then "bc", which lets
            // the last c match. Earlier stars never need another try.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Bytes compare as unsigned here, unlike in the string comparisons, so 0xE9 sorts after 'a'.
int bMemCmp(const void *a, const void *b, int n) {
    const unsigned char *pa = static_cast<const unsigned char *>(a);
    const unsigned char *pb = static_cast<const unsigned char *>(b);
    for (int i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] - pb[i];
    return 0;
}
