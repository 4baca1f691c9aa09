#pragma once
// The sound processor's sample format (representation 5): 16-byte blocks of
// 28 four-bit samples. Byte 0 holds the shift (bits 0-3) and the prediction
// filter (bits 4-6), byte 1 the loop flags, bytes 2-15 the samples, low
// nibble first.

#include <cstdint>

namespace Host::Spu {

constexpr int kAdpcmBlockBytes = 16;
constexpr int kAdpcmBlockSamples = 28;
constexpr int kAdpcmFilters = 5;

// Loop flags of a block.
constexpr uint8_t kAdpcmEnd = 0x01;    // the last block: the voice ends, or loops when
constexpr uint8_t kAdpcmRepeat = 0x02; // this is set too
constexpr uint8_t kAdpcmStart = 0x04;  // the block a loop goes back to

// Prediction filters: sample += (s1 * first + s2 * second + 32) >> 6.
constexpr int kAdpcmFilter[kAdpcmFilters][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

// The number of bytes that hold `frames` samples.
inline uint32_t AdpcmBytes(uint32_t frames) {
    return (frames + kAdpcmBlockSamples - 1) / kAdpcmBlockSamples * kAdpcmBlockBytes;
}

// Decodes one block; s1 and s2 are the previous two samples, carried from
// block to block. Returns the block's loop flags.
uint8_t DecodeAdpcmBlock(const uint8_t *block, int16_t *out, int32_t *s1, int32_t *s2);

} // namespace Host::Spu
