#pragma once
// A name carried in attribute data: its key and its text.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

namespace Attrib {

class StringKey {
public:
    uint32_t mHash32;
    bPtr32<const char> mString;

    uint32_t GetHash32() const { return mHash32; }
    const char *GetString() const { return mString.get(); }
    bool operator==(const StringKey &o) const { return mHash32 == o.mHash32; }
};
static_assert(sizeof(StringKey) == 8);

} // namespace Attrib
