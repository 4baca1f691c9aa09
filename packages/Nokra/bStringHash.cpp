#include "Nokra/bStringHash.hpp"
#include "Nokra/bLookupHash.hpp"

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
    return bLookupHash::Lookup2Bytes(k, length, initval);
}

uint64_t hash64(const unsigned char *k, uint64_t length, uint64_t initval) {
    return bLookupHash::Lookup8([k](uint64_t i) { return k[i]; }, length, initval);
}
