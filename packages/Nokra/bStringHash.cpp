#include "Nokra/bStringHash.hpp"

#include <cstring>

namespace {

// Four bytes per step keep the multiply chain short: 33^2, 33^3, 33^4.
inline uint32_t HashBytes(const unsigned char *p, uint32_t h) {
    for (;;) {
        uint32_t c0 = p[0];
        if (!c0)
            return h;
        uint32_t c1 = p[1];
        if (!c1)
            return h * 33u + c0;
        uint32_t c2 = p[2];
        if (!c2)
            return (h * 33u + c0) * 33u + c1;
        uint32_t c3 = p[3];
        if (!c3)
            return ((h * 33u + c0) * 33u + c1) * 33u + c2;
        h = h * 1185921u + c0 * 35937u + c1 * 1089u + c2 * 33u + c3;
        p += 4;
    }
}

inline uint32_t Load32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t Load64(const unsigned char *p) {
    return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32;
}

inline void Mix(uint32_t &a, uint32_t &b, uint32_t &c) {
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
}

inline void Mix64(uint64_t &a, uint64_t &b, uint64_t &c) {
    a -= b;
    a -= c;
    a ^= (c >> 43);
    b -= c;
    b -= a;
    b ^= (a << 9);
    c -= a;
    c -= b;
    c ^= (b >> 8);
    a -= b;
    a -= c;
    a ^= (c >> 38);
    b -= c;
    b -= a;
    b ^= (a << 23);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 35);
    b -= c;
    b -= a;
    b ^= (a << 49);
    c -= a;
    c -= b;
    c ^= (b >> 11);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 18);
    c -= a;
    c -= b;
    c ^= (b >> 22);
}

} // namespace

unsigned int bStringHash(const char *s) {
    return bStringHash(s, 0xFFFFFFFFu);
}

unsigned int bStringHash(const char *s, unsigned int seed) {
    if (!s)
        return seed;
    return HashBytes(reinterpret_cast<const unsigned char *>(s), seed);
}

namespace {
// The byte upper-cased and taken as signed.
inline uint32_t UpperSigned(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c & ~0x20);
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}
} // namespace

unsigned int bStringHashUpper(const char *s) {
    uint32_t h = 0xFFFFFFFFu;
    if (!s)
        return h;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    for (;;) {
        if (!p[0])
            return h;
        uint32_t c0 = UpperSigned(p[0]);
        if (!p[1])
            return h * 33u + c0;
        uint32_t c1 = UpperSigned(p[1]);
        if (!p[2])
            return (h * 33u + c0) * 33u + c1;
        uint32_t c2 = UpperSigned(p[2]);
        if (!p[3])
            return ((h * 33u + c0) * 33u + c1) * 33u + c2;
        uint32_t c3 = UpperSigned(p[3]);
        h = h * 1185921u + c0 * 35937u + c1 * 1089u + c2 * 33u + c3;
        p += 4;
    }
}

unsigned int stringhash32(const char *s) {
    if (!s || !*s)
        return 0;
    return hash32(reinterpret_cast<const unsigned char *>(s), static_cast<unsigned int>(std::strlen(s)),
                  0xABCDEF00u);
}

unsigned int hash32(const unsigned char *k, unsigned int length, unsigned int initval) {
    uint32_t a = 0x9E3779B9u;
    uint32_t b = 0x9E3779B9u;
    uint32_t c = initval;
    uint32_t len = length;
    while (len >= 12) {
        a += Load32(k);
        b += Load32(k + 4);
        c += Load32(k + 8);
        Mix(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    // The last 0-11 bytes, zero-padded: the same sums as adding them one
    // by one, with the lowest byte of c left for the length.
    unsigned char tail[12] = {};
    std::memcpy(tail, k, len);
    a += Load32(tail);
    b += Load32(tail + 4);
    c += Load32(tail + 8) << 8;
    Mix(a, b, c);
    return c;
}

uint64_t hash64(const unsigned char *k, uint64_t length, uint64_t initval) {
    uint64_t a = initval;
    uint64_t b = initval;
    uint64_t c = 0x9E3779B97F4A7C13ull;
    uint64_t len = length;
    while (len >= 24) {
        a += Load64(k);
        b += Load64(k + 8);
        c += Load64(k + 16);
        Mix64(a, b, c);
        k += 24;
        len -= 24;
    }
    c += length;
    switch (len) {
    case 23:
        c += uint64_t(k[22]) << 56;
        [[fallthrough]];
    case 22:
        c += uint64_t(k[21]) << 48;
        [[fallthrough]];
    case 21:
        c += uint64_t(k[20]) << 40;
        [[fallthrough]];
    case 20:
        c += uint64_t(k[19]) << 32;
        [[fallthrough]];
    case 19:
        c += uint64_t(k[18]) << 24;
        [[fallthrough]];
    case 18:
        c += uint64_t(k[17]) << 16;
        [[fallthrough]];
    case 17:
        c += uint64_t(k[16]) << 8;
        [[fallthrough]];
    case 16:
        b += uint64_t(k[15]) << 56;
        [[fallthrough]];
    case 15:
        b += uint64_t(k[14]) << 48;
        [[fallthrough]];
    case 14:
        b += uint64_t(k[13]) << 40;
        [[fallthrough]];
    case 13:
        b += uint64_t(k[12]) << 32;
        [[fallthrough]];
    case 12:
        b += uint64_t(k[11]) << 24;
        [[fallthrough]];
    case 11:
        b += uint64_t(k[10]) << 16;
        [[fallthrough]];
    case 10:
        b += uint64_t(k[9]) << 8;
        [[fallthrough]];
    case 9:
        b += uint64_t(k[8]);
        [[fallthrough]];
    case 8:
        a += uint64_t(k[7]) << 56;
        [[fallthrough]];
    case 7:
        a += uint64_t(k[6]) << 48;
        [[fallthrough]];
    case 6:
        a += uint64_t(k[5]) << 40;
        [[fallthrough]];
    case 5:
        a += uint64_t(k[4]) << 32;
        [[fallthrough]];
    case 4:
        a += uint64_t(k[3]) << 24;
        [[fallthrough]];
    case 3:
        a += uint64_t(k[2]) << 16;
        [[fallthrough]];
    case 2:
        a += uint64_t(k[1]) << 8;
        [[fallthrough]];
    case 1:
        a += uint64_t(k[0]);
        break;
    default:
        break;
    }
    Mix64(a, b, c);
    return c;
}
