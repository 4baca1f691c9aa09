#pragma once
// Name hashes used as keys all over the program.

#include <cstdint>

// The name-hash step h = h * 33 + c over a text from h, each byte passed
// through map first. Four bytes per step keep the multiply chain short:
// 33^2, 33^3, 33^4.
template <class Map> inline uint32_t bStringHashBytes(const char *s, uint32_t h, Map map) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    for (;;) {
        if (!p[0])
            return h;
        uint32_t c0 = map(p[0]);
        if (!p[1])
            return h * 33u + c0;
        uint32_t c1 = map(p[1]);
        if (!p[2])
            return (h * 33u + c0) * 33u + c1;
        uint32_t c2 = map(p[2]);
        if (!p[3])
            return ((h * 33u + c0) * 33u + c1) * 33u + c2;
        uint32_t c3 = map(p[3]);
        h = h * 1185921u + c0 * 35937u + c1 * 1089u + c2 * 33u + c3;
        p += 4;
    }
}

// h = h * 33 + c from 0xFFFFFFFF, bytes unsigned.
unsigned int bStringHash(const char *s);
unsigned int bStringHash(const char *s, unsigned int seed);
// Upper-cased, bytes signed.
unsigned int bStringHashUpper(const char *s);

// Bob Jenkins' lookup2 over the string with initial value 0xABCDEF00;
// 0 for a null or empty string.
unsigned int stringhash32(const char *s);
unsigned int hash32(const unsigned char *data, unsigned int length, unsigned int initval);
uint64_t hash64(const unsigned char *data, uint64_t length, uint64_t initval);
