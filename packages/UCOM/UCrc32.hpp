/*
 * Wraps a 32-bit hash as a small value type that compares by that number alone. Two names with the
 * same hash are therefore the same key.
 */
#pragma once
// The game's 32-bit name key: the stringhash32 value of a name.

#include "eventsys/EventHash.hpp"

#include <cstdint>

namespace Attrib {
class StringKey;
}

class UCrc32 {
public:
    uint32_t mCRC;

    static const UCrc32 kNull;

    // A default key holds 0 and so equals kNull.
    constexpr UCrc32() : mCRC(0) {}
    constexpr explicit UCrc32(uint32_t value) : mCRC(value) {}
    constexpr UCrc32(const UCrc32 &from) = default;
    // Not explicit, so an event hash converts silently, while a raw integer or a name must be
    // converted by hand.
    constexpr UCrc32(const EventSys::Hash32 &from) : mCRC(from.Value) {}
    explicit UCrc32(const char *name);
    UCrc32(const void *bytes, int length);
    explicit UCrc32(const Attrib::StringKey &key);

    constexpr UCrc32 &operator=(const UCrc32 &from) = default;
    constexpr uint32_t GetValue() const { return mCRC; }

    constexpr bool operator==(const UCrc32 &o) const { return mCRC == o.mCRC; }
    constexpr bool operator!=(const UCrc32 &o) const { return mCRC != o.mCRC; }
    // Orders by unsigned hash value, not alphabetically.
    constexpr bool operator<(const UCrc32 &o) const { return mCRC < o.mCRC; }
    constexpr bool operator>(const UCrc32 &o) const { return mCRC > o.mCRC; }
    constexpr bool operator<=(const UCrc32 &o) const { return mCRC <= o.mCRC; }
    constexpr bool operator>=(const UCrc32 &o) const { return mCRC >= o.mCRC; }
};

static_assert(sizeof(UCrc32) == 4);
