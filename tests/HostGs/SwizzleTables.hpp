#pragma once
// The arrangement of 8-bit texels in the words of 32-bit pages, as tables:
// block numbers, their inverse, the word and byte of each 8-bit texel of a
// column. Used to place texels independently of the GS's own tables.

#include <cstdint>

namespace GsTest {

constexpr uint8_t kBlock8[32] = {
    0, 1, 4,  5,  16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
    8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31,
};
constexpr uint8_t kBlock32Inverse[32] = {
    0, 1, 8,  9,  2, 3, 10, 11, 16, 17, 24, 25, 18, 19, 26, 27,
    4, 5, 12, 13, 6, 7, 14, 15, 20, 21, 28, 29, 22, 23, 30, 31,
};
constexpr uint8_t kColumnWord32Inverse[16] = {
    0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
};
constexpr uint8_t kColumnWord8Even[64] = {
    0,  1,  4, 5, 8,  9,  12, 13, 0,  1,  4, 5, 8,  9,  12, 13, 2, 3, 6, 7, 10, 11,
    14, 15, 2, 3, 6,  7,  10, 11, 14, 15, 8, 9, 12, 13, 0,  1,  4, 5, 8, 9, 12, 13,
    0,  1,  4, 5, 10, 11, 14, 15, 2,  3,  6, 7, 10, 11, 14, 15, 2, 3, 6, 7,
};
constexpr uint8_t kColumnWord8Odd[64] = {
    8, 9, 12, 13, 0,  1,  4, 5, 8,  9,  12, 13, 0, 1, 4, 5, 10, 11, 14, 15, 2, 3,
    6, 7, 10, 11, 14, 15, 2, 3, 6,  7,  0,  1,  4, 5, 8, 9, 12, 13, 0,  1,  4, 5,
    8, 9, 12, 13, 2,  3,  6, 7, 10, 11, 14, 15, 2, 3, 6, 7, 10, 11, 14, 15,
};
constexpr uint8_t kColumnByte8[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3,
};

} // namespace GsTest
