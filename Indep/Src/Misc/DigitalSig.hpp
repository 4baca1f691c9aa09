#pragma once
// The signature that saved game data carries: the MD5 digest of the data,
// widened to 64 bytes by three further digests, transformed under the
// signature key; its low 16 bytes are the signature.

#include <cstdint>

// The signature key (SignatureKey.cpp), 512-bit numbers, byte 0 least
// significant. Data signed under one key does not check under another.
extern const uint8_t SIGKEY_MOD[64];
extern const uint8_t SIGKEY_EXP[64];

struct DigitalSig {
    uint8_t mBytes[16];

    // Fills mBytes with the signature of length bytes at data.
    void Calculate(const unsigned char *data, int length);
};
static_assert(sizeof(DigitalSig) == 16);
