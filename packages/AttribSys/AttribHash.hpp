#pragma once
// Name keys of the attribute database. Every class, collection, attribute
// and type name is reduced to a 32-bit key; key 0 means "none".

#include <cstddef>
#include <cstdint>

namespace Attrib {

typedef uint32_t Key;
typedef uint32_t Type;

namespace HashDetail {

constexpr void Mix(uint32_t &a, uint32_t &b, uint32_t &c) {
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

constexpr uint8_t Identity(uint8_t c) {
    return c;
}
constexpr uint8_t Lower(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

// Bob Jenkins' lookup2 over bytes fetched through F, so that a transformed
// name (lower case) needs no copy.
template <class Byte, uint8_t (*F)(uint8_t)>
constexpr uint32_t Lookup2(const Byte *k, uint32_t length, uint32_t initval) {
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initval;
    uint32_t len = length;
    auto at = [&](uint32_t i) -> uint32_t { return F(static_cast<uint8_t>(k[i])); };
    while (len >= 12) {
        a += at(0) + (at(1) << 8) + (at(2) << 16) + (at(3) << 24);
        b += at(4) + (at(5) << 8) + (at(6) << 16) + (at(7) << 24);
        c += at(8) + (at(9) << 8) + (at(10) << 16) + (at(11) << 24);
        Mix(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    switch (len) {
    case 11:
        c += at(10) << 24;
        [[fallthrough]];
    case 10:
        c += at(9) << 16;
        [[fallthrough]];
    case 9:
        c += at(8) << 8;
        [[fallthrough]];
    case 8:
        b += at(7) << 24;
        [[fallthrough]];
    case 7:
        b += at(6) << 16;
        [[fallthrough]];
    case 6:
        b += at(5) << 8;
        [[fallthrough]];
    case 5:
        b += at(4);
        [[fallthrough]];
    case 4:
        a += at(3) << 24;
        [[fallthrough]];
    case 3:
        a += at(2) << 16;
        [[fallthrough]];
    case 2:
        a += at(1) << 8;
        [[fallthrough]];
    case 1:
        a += at(0);
        [[fallthrough]];
    default:
        break;
    }
    Mix(a, b, c);
    return c;
}

constexpr uint32_t Length(const char *s) {
    uint32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace HashDetail

constexpr uint32_t kKeyInitVal = 0xABCDEF00u;

// Compile-time form of StringToKey for generated code.
constexpr Key StringToKeyConst(const char *name) {
    if (!name || !*name)
        return 0;
    return HashDetail::Lookup2<char, HashDetail::Identity>(name, HashDetail::Length(name), kKeyInitVal);
}

uint32_t hash32(const uint8_t *bytes, uint32_t length, uint32_t initval);
uint64_t hash64(const uint8_t *bytes, uint32_t length, uint64_t initval);

Key StringHash32(const char *name);
Key StringToKey(const char *name);
Key StringToAssetID(const char *name);
Type StringToTypeID(const char *name);
Key StringToLowerCaseKey(const char *name);

constexpr Key kDefaultCollectionKey = 0xEEC2271Au; // "default"
static_assert(StringToKeyConst("default") == kDefaultCollectionKey);

} // namespace Attrib
