#pragma once
// Bob Jenkins' lookup2 (32-bit) and lookup8 (64-bit) hashes, the one copy
// that the base library, the attribute database and the event runtime all
// key their names with. Bytes come through a fetch function so that a
// transformed name (lower case, say) is hashed without a copy, and both
// are constexpr so that classes can carry their keys as constants.

#include <bit>
#include <cstdint>
#include <cstring>

namespace bLookupHash {

constexpr void Mix32(uint32_t &a, uint32_t &b, uint32_t &c) {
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

constexpr void Mix64(uint64_t &a, uint64_t &b, uint64_t &c) {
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

// at(i) gives byte i of the key as an unsigned value 0-255.
template <class Fetch> constexpr uint32_t Lookup2(Fetch at, uint32_t length, uint32_t initval) {
    auto word = [&](uint32_t i) -> uint32_t {
        return uint32_t(at(i)) | uint32_t(at(i + 1)) << 8 | uint32_t(at(i + 2)) << 16 |
               uint32_t(at(i + 3)) << 24;
    };
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initval;
    uint32_t k = 0, len = length;
    while (len >= 12) {
        a += word(k);
        b += word(k + 4);
        c += word(k + 8);
        Mix32(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    // The last 0-11 bytes; the low byte of c is taken by the length.
    switch (len) {
    case 11:
        c += uint32_t(at(k + 10)) << 24;
        [[fallthrough]];
    case 10:
        c += uint32_t(at(k + 9)) << 16;
        [[fallthrough]];
    case 9:
        c += uint32_t(at(k + 8)) << 8;
        [[fallthrough]];
    case 8:
        b += uint32_t(at(k + 7)) << 24;
        [[fallthrough]];
    case 7:
        b += uint32_t(at(k + 6)) << 16;
        [[fallthrough]];
    case 6:
        b += uint32_t(at(k + 5)) << 8;
        [[fallthrough]];
    case 5:
        b += uint32_t(at(k + 4));
        [[fallthrough]];
    case 4:
        a += uint32_t(at(k + 3)) << 24;
        [[fallthrough]];
    case 3:
        a += uint32_t(at(k + 2)) << 16;
        [[fallthrough]];
    case 2:
        a += uint32_t(at(k + 1)) << 8;
        [[fallthrough]];
    case 1:
        a += uint32_t(at(k));
        break;
    default:
        break;
    }
    Mix32(a, b, c);
    return c;
}

// lookup2 over plain bytes. At run time the key is read a word at a time
// (the host is little-endian, as the hash's byte order is).
constexpr uint32_t Lookup2Bytes(const unsigned char *key, uint32_t length, uint32_t initval) {
    if (std::is_constant_evaluated())
        return Lookup2([key](uint32_t i) { return key[i]; }, length, initval);
    static_assert(std::endian::native == std::endian::little);
    auto load = [](const unsigned char *p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initval;
    uint32_t len = length;
    while (len >= 12) {
        a += load(key);
        b += load(key + 4);
        c += load(key + 8);
        Mix32(a, b, c);
        key += 12;
        len -= 12;
    }
    c += length;
    unsigned char tail[12] = {};
    std::memcpy(tail, key, len);
    a += load(tail);
    b += load(tail + 4);
    c += load(tail + 8) << 8;
    Mix32(a, b, c);
    return c;
}

template <class Fetch> constexpr uint64_t Lookup8(Fetch at, uint64_t length, uint64_t level) {
    auto word = [&](uint64_t i) -> uint64_t {
        uint64_t v = 0;
        for (int j = 7; j >= 0; --j)
            v = (v << 8) | uint64_t(at(i + static_cast<uint64_t>(j)));
        return v;
    };
    uint64_t a = level, b = level, c = 0x9E3779B97F4A7C13ull;
    uint64_t k = 0, len = length;
    while (len >= 24) {
        a += word(k);
        b += word(k + 8);
        c += word(k + 16);
        Mix64(a, b, c);
        k += 24;
        len -= 24;
    }
    c += length;
    // Bytes 16-22 go to the upper seven bytes of c, 8-15 to b, 0-7 to a.
    for (uint64_t i = 0; i < len; ++i) {
        uint64_t v = uint64_t(at(k + i));
        if (i < 8)
            a += v << (8 * i);
        else if (i < 16)
            b += v << (8 * (i - 8));
        else
            c += v << (8 * (i - 15));
    }
    Mix64(a, b, c);
    return c;
}

} // namespace bLookupHash
