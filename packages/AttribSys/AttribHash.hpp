#pragma once
// Name keys of the attribute database. Every class, collection, attribute
// and type name is reduced to a 32-bit key; key 0 means "none".

#include "Nokra/bLookupHash.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstddef>
#include <cstdint>

namespace Attrib {

typedef uint32_t Key;
typedef uint32_t Type;

namespace HashDetail {

constexpr uint8_t Identity(uint8_t c) {
    return c;
}
constexpr uint8_t Lower(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

// lookup2 over bytes fetched through F, so that a transformed name (lower
// case) needs no copy.
template <class Byte, uint8_t (*F)(uint8_t)>
constexpr uint32_t Lookup2(const Byte *k, uint32_t length, uint32_t initval) {
    return bLookupHash::Lookup2([k](uint32_t i) { return F(static_cast<uint8_t>(k[i])); }, length, initval);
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

// The base library's lookup2/lookup8 over raw bytes.
using ::hash32;
using ::hash64;

Key StringHash32(const char *name);
Key StringToKey(const char *name);
Key StringToAssetID(const char *name);
Type StringToTypeID(const char *name);
Key StringToLowerCaseKey(const char *name);

constexpr Key kDefaultCollectionKey = 0xEEC2271Au; // "default"
static_assert(StringToKeyConst("default") == kDefaultCollectionKey);

} // namespace Attrib
