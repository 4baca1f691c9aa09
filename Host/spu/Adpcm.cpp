/*
 * Decodes one ADPCM block by adding each scaled four-bit step to a prediction from the two samples
 * before it.
 */
#include "Host/spu/Adpcm.hpp"

namespace Host::Spu {

uint8_t DecodeAdpcmBlock(const uint8_t *block, int16_t *out, int32_t *s1, int32_t *s2) {
    int shift = block[0] & 0x0F;
    // Shifts past 12 act as 9 on the sound processor.
    if (shift > 12)
        shift = 9;
    int filter = (block[0] >> 4) & 0x07;
    if (filter >= kAdpcmFilters)
        filter = 0;
    const int f0 = kAdpcmFilter[filter][0];
    const int f1 = kAdpcmFilter[filter][1];
    int32_t p1 = *s1;
    int32_t p2 = *s2;
    for (int i = 0; i < kAdpcmBlockSamples; ++i) {
        const int nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0x0F;
        // The nibble goes to the top of 16 bits so that the cast gives it a sign: 0xF at shift 12
        // becomes -4096 >> 12 = -1.
        const int32_t t = static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
        int32_t s = t + ((p1 * f0 + p2 * f1 + 32) >> 6);
        if (s > 32767)
            s = 32767;
        if (s < -32768)
            s = -32768;
        out[i] = static_cast<int16_t>(s);
        p2 = p1;
        p1 = s;
    }
    *s1 = p1;
    *s2 = p2;
    return block[1];
}

} // namespace Host::Spu
