#pragma once
// Name hashes of the event runtime. Events, messages, ports, sequencer
// engines, stimuli and tags are all named by these; both are constexpr so
// that classes can carry their ids as compile-time constants.

#include "Nokra/bLookupHash.hpp"

#include <cstddef>
#include <cstdint>

constexpr uint32_t makehash32(const char *bytes, size_t length, uint32_t initial) {
    return bLookupHash::Lookup2([bytes](uint32_t i) { return static_cast<uint8_t>(bytes[i]); },
                                static_cast<uint32_t>(length), initial);
}

constexpr uint64_t makehash64(const char *bytes, size_t length, uint64_t level) {
    return bLookupHash::Lookup8([bytes](uint64_t i) { return static_cast<uint8_t>(bytes[i]); }, length, level);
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
