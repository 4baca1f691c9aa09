/*
 * Builds the CRC lookup tables at compile time, then checksums a buffer eight bytes at a time, the
 * leftover bytes singly and the length last. Slice 0 alone serves the single-byte steps and is
 * also exported as bCrcTable. No state is kept between calls.
 */
#include "Nokra/bCrc32.hpp"

#include <array>
#include <cstdint>

namespace {

// Slice k gives the effect of a byte followed by k zero bytes, so eight
// bytes are folded in with eight independent lookups.
constexpr int kSlices = 8;
using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        t[0][i] = c;
    }
    // Pushes each entry of the previous slice through one more zero byte, so slice k - 1 must be
    // complete before slice k.
    for (int k = 1; k < kSlices; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}

constexpr CrcTables kTables = MakeTables();
static_assert(kTables[0][1] == 0x04C11DB7u);

inline uint32_t Byte(uint32_t crc, uint8_t b) {
    return (crc << 8) ^ kTables[0][((crc >> 24) ^ b) & 0xFF];
}

} // namespace

extern const unsigned int bCrcTable[256];
const unsigned int bCrcTable[256] = {
#define ROW(i) kTables[0][i], kTables[0][i + 1], kTables[0][i + 2], kTables[0][i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),  ROW16(96),  ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW
};

unsigned int bCalculateCrc32(const void *data, int length, unsigned int seed) {
    uint32_t crc = seed;
    // Empty or null input returns the inverted seed, with no length folded in.
    if (length < 1 || !data)
        return ~crc;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    int n = length;
    while (n >= 8) {
        // Only the first four bytes meet the running CRC. p[0] has seven bytes after it and so
        // uses slice 7; p[7] has none and uses slice 0.
        uint32_t hi = crc ^ (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        crc = kTables[7][hi >> 24] ^ kTables[6][(hi >> 16) & 0xFF] ^ kTables[5][(hi >> 8) & 0xFF] ^
              kTables[4][hi & 0xFF] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
              kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = Byte(crc, *p++);
    // The length goes in low byte first, without leading zero bytes: 256 adds 0x00, then 0x01.
    for (uint32_t len = static_cast<uint32_t>(length); len > 0; len >>= 8)
        crc = Byte(crc, static_cast<uint8_t>(len));
    return ~crc;
}
