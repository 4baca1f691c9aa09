/*
 * Builds the 64-byte block as a chain, each 16-byte quarter after the first being the MD5 of the
 * one before it, and lets the RSA step write over its own input.
 */
#include "Misc/DigitalSig.hpp"

#include "Misc/MD5.hpp"
#include "Misc/RSA.hpp"

#include <cstring>

void DigitalSig::Calculate(const unsigned char *data, int length) {
    uint8_t block[64];
    MD5 md5;
    md5.Update(data, length < 0 ? 0 : length);
    // GetRaw gives nothing for empty data, whose digest is still defined.
    if (!md5.GetRaw())
        md5._Final();
    std::memcpy(block, md5.rawMD5, 16);
    for (int i = 1; i < 4; i++) {
        md5.Reset();
        md5.Update(block + 16 * (i - 1), 16);
        std::memcpy(block + 16 * i, md5.GetRaw(), 16);
    }
    RSA<512>::Transform(block, SIGKEY_MOD, SIGKEY_EXP, block);
    std::memcpy(mBytes, block, sizeof(mBytes));
}
