#include "AttribSys/AttribHash.hpp"

#include <cstring>

namespace Attrib {

uint32_t hash32(const uint8_t *bytes, uint32_t length, uint32_t initval) {
    return HashDetail::Lookup2<uint8_t, HashDetail::Identity>(bytes, length, initval);
}

namespace {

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

inline uint64_t Load64(const uint8_t *k) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | k[i];
    return v;
}

} // namespace

uint64_t hash64(const uint8_t *k, uint32_t length, uint64_t initval) {
    uint64_t a = initval, b = initval, c = 0x9E3779B97F4A7C13ull;
    uint32_t len = length;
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
        c += static_cast<uint64_t>(k[22]) << 56;
        [[fallthrough]];
    case 22:
        c += static_cast<uint64_t>(k[21]) << 48;
        [[fallthrough]];
    case 21:
        c += static_cast<uint64_t>(k[20]) << 40;
        [[fallthrough]];
    case 20:
        c += static_cast<uint64_t>(k[19]) << 32;
        [[fallthrough]];
    case 19:
        c += static_cast<uint64_t>(k[18]) << 24;
        [[fallthrough]];
    case 18:
        c += static_cast<uint64_t>(k[17]) << 16;
        [[fallthrough]];
    case 17:
        c += static_cast<uint64_t>(k[16]) << 8;
        [[fallthrough]];
    case 16:
        b += static_cast<uint64_t>(k[15]) << 56;
        [[fallthrough]];
    case 15:
        b += static_cast<uint64_t>(k[14]) << 48;
        [[fallthrough]];
    case 14:
        b += static_cast<uint64_t>(k[13]) << 40;
        [[fallthrough]];
    case 13:
        b += static_cast<uint64_t>(k[12]) << 32;
        [[fallthrough]];
    case 12:
        b += static_cast<uint64_t>(k[11]) << 24;
        [[fallthrough]];
    case 11:
        b += static_cast<uint64_t>(k[10]) << 16;
        [[fallthrough]];
    case 10:
        b += static_cast<uint64_t>(k[9]) << 8;
        [[fallthrough]];
    case 9:
        b += static_cast<uint64_t>(k[8]);
        [[fallthrough]];
    case 8:
        a += static_cast<uint64_t>(k[7]) << 56;
        [[fallthrough]];
    case 7:
        a += static_cast<uint64_t>(k[6]) << 48;
        [[fallthrough]];
    case 6:
        a += static_cast<uint64_t>(k[5]) << 40;
        [[fallthrough]];
    case 5:
        a += static_cast<uint64_t>(k[4]) << 32;
        [[fallthrough]];
    case 4:
        a += static_cast<uint64_t>(k[3]) << 24;
        [[fallthrough]];
    case 3:
        a += static_cast<uint64_t>(k[2]) << 16;
        [[fallthrough]];
    case 2:
        a += static_cast<uint64_t>(k[1]) << 8;
        [[fallthrough]];
    case 1:
        a += static_cast<uint64_t>(k[0]);
        [[fallthrough]];
    default:
        break;
    }
    Mix64(a, b, c);
    return c;
}

Key StringHash32(const char *name) {
    if (!name || !*name)
        return 0;
    return hash32(reinterpret_cast<const uint8_t *>(name), static_cast<uint32_t>(std::strlen(name)),
                  kKeyInitVal);
}

Key StringToKey(const char *name) {
    return StringHash32(name);
}
Key StringToAssetID(const char *name) {
    return StringHash32(name);
}
Type StringToTypeID(const char *name) {
    return StringHash32(name);
}

// Lower-cases while hashing, so a name of any length is keyed without a
// fixed buffer.
Key StringToLowerCaseKey(const char *name) {
    if (!name || !*name)
        return 0;
    return HashDetail::Lookup2<char, HashDetail::Lower>(name, static_cast<uint32_t>(std::strlen(name)),
                                                        kKeyInitVal);
}

} // namespace Attrib
