#pragma once
// Name hashes used as keys all over the program.

#include <cstdint>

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
