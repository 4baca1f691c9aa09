/*
 * Computes string and byte-block hashes: the multiply-by-33 name hashes run through
 * bStringHashBytes, the others through bLookupHash.
 */
#include "Nokra/bStringHash.hpp"
#include "Nokra/bLookupHash.hpp"

#include <cstring>

unsigned int bStringHash(const char *s) {
    return bStringHash(s, 0xFFFFFFFFu);
}

// Passing an earlier hash as seed continues it: "a" gives 64, and "b" seeded with 64 gives 64 * 33
// + 98 = 2210, the same as "ab" at once.
unsigned int bStringHash(const char *s, unsigned int seed) {
    if (!s)
        return seed;
    return bStringHashBytes(s, seed, [](unsigned char c) { return static_cast<uint32_t>(c); });
}

namespace {
// The byte upper-cased and taken as signed.
inline uint32_t UpperSigned(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c & ~0x20);
    // Sign extension matters above 0x7F: byte 0xE9 adds -23 here, but 233 in bStringHash.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}
} // namespace

unsigned int bStringHashUpper(const char *s) {
    if (!s)
        return 0xFFFFFFFFu;
    return bStringHashBytes(s, 0xFFFFFFFFu, UpperSigned);
}

unsigned int stringhash32(const char *s) {
    if (!s || !*s)
        return 0;
    return hash32(reinterpret_cast<const unsigned char *>(s), static_cast<unsigned int>(std::strlen(s)),
                  0xABCDEF00u);
}

unsigned int hash32(const unsigned char *k, unsigned int length, unsigned int initval) {
    return bLookupHash::Lookup2Bytes(k, length, initval);
}

uint64_t hash64(const unsigned char *k, uint64_t length, uint64_t initval) {
    return bLookupHash::Lookup8([k](uint64_t i) { return k[i]; }, length, initval);
}
