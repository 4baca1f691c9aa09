#pragma once
// Name hashes of the event runtime. Events, messages, ports, sequencer
// engines, stimuli and tags are all named by these; both are constexpr so
// that classes can carry their ids as compile-time constants.

#include <cstddef>
#include <cstdint>

// Bob Jenkins' lookup2 (1996 hash()).
constexpr uint32_t makehash32(const char *bytes, size_t length, uint32_t initial) {
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initial;
    auto byte = [&](size_t i) -> uint32_t { return static_cast<uint8_t>(bytes[i]); };
    // clang-format off
    auto mix = [&]() {
        a -= b; a -= c; a ^= (c >> 13);
        b -= c; b -= a; b ^= (a << 8);
        c -= a; c -= b; c ^= (b >> 13);
        a -= b; a -= c; a ^= (c >> 12);
        b -= c; b -= a; b ^= (a << 16);
        c -= a; c -= b; c ^= (b >> 5);
        a -= b; a -= c; a ^= (c >> 3);
        b -= c; b -= a; b ^= (a << 10);
        c -= a; c -= b; c ^= (b >> 15);
    };
    // clang-format on
    size_t k = 0, len = length;
    while (len >= 12) {
        a += byte(k) + (byte(k + 1) << 8) + (byte(k + 2) << 16) + (byte(k + 3) << 24);
        b += byte(k + 4) + (byte(k + 5) << 8) + (byte(k + 6) << 16) + (byte(k + 7) << 24);
        c += byte(k + 8) + (byte(k + 9) << 8) + (byte(k + 10) << 16) + (byte(k + 11) << 24);
        mix();
        k += 12;
        len -= 12;
    }
    c += static_cast<uint32_t>(length);
    // The low byte of c is taken by the length.
    if (len >= 11)
        c += byte(k + 10) << 24;
    if (len >= 10)
        c += byte(k + 9) << 16;
    if (len >= 9)
        c += byte(k + 8) << 8;
    if (len >= 8)
        b += byte(k + 7) << 24;
    if (len >= 7)
        b += byte(k + 6) << 16;
    if (len >= 6)
        b += byte(k + 5) << 8;
    if (len >= 5)
        b += byte(k + 4);
    if (len >= 4)
        a += byte(k + 3) << 24;
    if (len >= 3)
        a += byte(k + 2) << 16;
    if (len >= 2)
        a += byte(k + 1) << 8;
    if (len >= 1)
        a += byte(k);
    mix();
    return c;
}

// Bob Jenkins' lookup8, the 64-bit member of the same family.
constexpr uint64_t makehash64(const char *bytes, size_t length, uint64_t level) {
    uint64_t a = level, b = level, c = 0x9E3779B97F4A7C13ull;
    auto byte = [&](size_t i) -> uint64_t { return static_cast<uint8_t>(bytes[i]); };
    auto word = [&](size_t i) -> uint64_t {
        uint64_t v = 0;
        for (int j = 7; j >= 0; --j)
            v = (v << 8) | byte(i + static_cast<size_t>(j));
        return v;
    };
    // clang-format off
    auto mix = [&]() {
        a -= b; a -= c; a ^= (c >> 43);
        b -= c; b -= a; b ^= (a << 9);
        c -= a; c -= b; c ^= (b >> 8);
        a -= b; a -= c; a ^= (c >> 38);
        b -= c; b -= a; b ^= (a << 23);
        c -= a; c -= b; c ^= (b >> 5);
        a -= b; a -= c; a ^= (c >> 35);
        b -= c; b -= a; b ^= (a << 49);
        c -= a; c -= b; c ^= (b >> 11);
        a -= b; a -= c; a ^= (c >> 12);
        b -= c; b -= a; b ^= (a << 18);
        c -= a; c -= b; c ^= (b >> 22);
    };
    // clang-format on
    size_t k = 0, len = length;
    while (len >= 24) {
        a += word(k);
        b += word(k + 8);
        c += word(k + 16);
        mix();
        k += 24;
        len -= 24;
    }
    c += static_cast<uint64_t>(length);
    // Tail: bytes 16..22 go to the upper seven bytes of c, 8..15 to b, 0..7 to a.
    for (size_t i = len; i-- > 0;) {
        if (i >= 16)
            c += byte(k + i) << (8 * (i - 15));
        else if (i >= 8)
            b += byte(k + i) << (8 * (i - 8));
        else
            a += byte(k + i) << (8 * i);
    }
    mix();
    return c;
}

constexpr size_t EventSysStrLen(const char *s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

namespace EventSys {

struct Hash32 {
    uint32_t Value = 0;

    constexpr Hash32() = default;
    constexpr explicit Hash32(uint32_t value) : Value(value) {}
    // A null or empty name is "no name".
    constexpr Hash32(const char *name)
        : Value((name && name[0]) ? makehash32(name, EventSysStrLen(name), 0xABCDEF00u) : 0u) {}

    constexpr bool operator==(const Hash32 &o) const { return Value == o.Value; }
    constexpr bool operator!=(const Hash32 &o) const { return Value != o.Value; }
    constexpr bool operator<(const Hash32 &o) const { return Value < o.Value; }
};

struct Hash64 {
    uint64_t Value = 0;

    constexpr Hash64() = default;
    constexpr explicit Hash64(uint64_t value) : Value(value) {}
    constexpr Hash64(const char *name)
        : Value((name && name[0]) ? makehash64(name, EventSysStrLen(name), 0xABCDEF0011223344ull) : 0ull) {}

    constexpr bool operator==(const Hash64 &o) const { return Value == o.Value; }
    constexpr bool operator!=(const Hash64 &o) const { return Value != o.Value; }
};

static_assert(sizeof(Hash32) == 4);
static_assert(sizeof(Hash64) == 8);

} // namespace EventSys

// Bytes to embed behind an event record for a text field (0 for none).
constexpr size_t GetEmbeddedObjectSize(const char *text) {
    return text ? EventSysStrLen(text) + 1 : 0;
}
