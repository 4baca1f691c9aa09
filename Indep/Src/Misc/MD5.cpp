/*
 * Computes an MD5 digest over data that arrives in pieces. Update hashes whole 64-byte blocks at
 * once and keeps the rest in strData, where uCount % 64 is the fill position. The first GetRaw
 * after that runs _Final, which pads the rest, hashes it and stores the digest as bytes and as hex
 * text. The computed flag makes later calls return the same digest and makes the next Update begin
 * a new message.
 */
#include "Misc/MD5.hpp"

#include <cstring>

namespace {

constexpr uint32_t MD5_INIT[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t MD5_T[64] = {
    0xD76AA478u, 0xE8C7B756u, 0x242070DBu, 0xC1BDCEEEu, 0xF57C0FAFu, 0x4787C62Au, 0xA8304613u, 0xFD469501u,
    0x698098D8u, 0x8B44F7AFu, 0xFFFF5BB1u, 0x895CD7BEu, 0x6B901122u, 0xFD987193u, 0xA679438Eu, 0x49B40821u,
    0xF61E2562u, 0xC040B340u, 0x265E5A51u, 0xE9B6C7AAu, 0xD62F105Du, 0x02441453u, 0xD8A1E681u, 0xE7D3FBC8u,
    0x21E1CDE6u, 0xC33707D6u, 0xF4D50D87u, 0x455A14EDu, 0xA9E3E905u, 0xFCEFA3F8u, 0x676F02D9u, 0x8D2A4C8Au,
    0xFFFA3942u, 0x8771F681u, 0x6D9D6122u, 0xFDE5380Cu, 0xA4BEEA44u, 0x4BDECFA9u, 0xF6BB4B60u, 0xBEBFBC70u,
    0x289B7EC6u, 0xEAA127FAu, 0xD4EF3085u, 0x04881D05u, 0xD9D4D039u, 0xE6DB99E5u, 0x1FA27CF8u, 0xC4AC5665u,
    0xF4292244u, 0x432AFF97u, 0xAB9423A7u, 0xFC93A039u, 0x655B59C3u, 0x8F0CCC92u, 0xFFEFF47Du, 0x85845DD1u,
    0x6FA87E4Fu, 0xFE2CE6E0u, 0xA3014314u, 0x4E0811A1u, 0xF7537E82u, 0xBD3AF235u, 0x2AD7D2BBu, 0xEB86D391u,
};

// n must lie between 1 and 31, as a shift by 32 would be undefined; the steps use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) {
    return x << n | x >> (32 - n);
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 01 02 03 04 gives
// 0x04030201.
inline uint32_t Load32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One step of each round; i, k and s are constants after unrolling.
#define MD5_STEP(F, a, b, c, d, k, s, i) a = b + Rotl(a + x[k] + MD5_T[i] + F(b, c, d), s)
// Takes the bit of c where b is 1 and that of d where b is 0: with b = 1 it is d ^ (c ^ d) = c,
// with b = 0 just d.
#define MD5_F(b, c, d) (d ^ (b & (c ^ d)))
// Disjoint halves, so the sum lets c & ~d be ready before b is.
#define MD5_G(b, c, d) ((c & ~d) + (d & b))
#define MD5_H(b, c, d) (b ^ c ^ d)
#define MD5_I(b, c, d) (c ^ (b | ~d))

// The compression function over one 64-byte block.
void MD5Compress(uint32_t regs[4], const uint8_t *block) {
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = Load32(block + 4 * i);
    uint32_t a = regs[0], b = regs[1], c = regs[2], d = regs[3];

    // Each step overwrites only its first argument, so the names rotate from line to line instead
    // of the values being moved. This round reads the words in order.
    MD5_STEP(MD5_F, a, b, c, d, 0, 7, 0);
    MD5_STEP(MD5_F, d, a, b, c, 1, 12, 1);
    MD5_STEP(MD5_F, c, d, a, b, 2, 17, 2);
    MD5_STEP(MD5_F, b, c, d, a, 3, 22, 3);
    MD5_STEP(MD5_F, a, b, c, d, 4, 7, 4);
    MD5_STEP(MD5_F, d, a, b, c, 5, 12, 5);
    MD5_STEP(MD5_F, c, d, a, b, 6, 17, 6);
    MD5_STEP(MD5_F, b, c, d, a, 7, 22, 7);
    MD5_STEP(MD5_F, a, b, c, d, 8, 7, 8);
    MD5_STEP(MD5_F, d, a, b, c, 9, 12, 9);
    MD5_STEP(MD5_F, c, d, a, b, 10, 17, 10);
    MD5_STEP(MD5_F, b, c, d, a, 11, 22, 11);
    MD5_STEP(MD5_F, a, b, c, d, 12, 7, 12);
    MD5_STEP(MD5_F, d, a, b, c, 13, 12, 13);
    MD5_STEP(MD5_F, c, d, a, b, 14, 17, 14);
    MD5_STEP(MD5_F, b, c, d, a, 15, 22, 15);

    // From here word (5 * i + 1) % 16 is read: step 17 gives 86 % 16 = 6.
    MD5_STEP(MD5_G, a, b, c, d, 1, 5, 16);
    MD5_STEP(MD5_G, d, a, b, c, 6, 9, 17);
    MD5_STEP(MD5_G, c, d, a, b, 11, 14, 18);
    MD5_STEP(MD5_G, b, c, d, a, 0, 20, 19);
    MD5_STEP(MD5_G, a, b, c, d, 5, 5, 20);
    MD5_STEP(MD5_G, d, a, b, c, 10, 9, 21);
    MD5_STEP(MD5_G, c, d, a, b, 15, 14, 22);
    MD5_STEP(MD5_G, b, c, d, a, 4, 20, 23);
    MD5_STEP(MD5_G, a, b, c, d, 9, 5, 24);
    MD5_STEP(MD5_G, d, a, b, c, 14, 9, 25);
    MD5_STEP(MD5_G, c, d, a, b, 3, 14, 26);
    MD5_STEP(MD5_G, b, c, d, a, 8, 20, 27);
    MD5_STEP(MD5_G, a, b, c, d, 13, 5, 28);
    MD5_STEP(MD5_G, d, a, b, c, 2, 9, 29);
    MD5_STEP(MD5_G, c, d, a, b, 7, 14, 30);
    MD5_STEP(MD5_G, b, c, d, a, 12, 20, 31);

    // Word (3 * i + 5) % 16: step 33 gives 104 % 16 = 8.
    MD5_STEP(MD5_H, a, b, c, d, 5, 4, 32);
    MD5_STEP(MD5_H, d, a, b, c, 8, 11, 33);
    MD5_STEP(MD5_H, c, d, a, b, 11, 16, 34);
    MD5_STEP(MD5_H, b, c, d, a, 14, 23, 35);
    MD5_STEP(MD5_H, a, b, c, d, 1, 4, 36);
    MD5_STEP(MD5_H, d, a, b, c, 4, 11, 37);
    MD5_STEP(MD5_H, c, d, a, b, 7, 16, 38);
    MD5_STEP(MD5_H, b, c, d, a, 10, 23, 39);
    MD5_STEP(MD5_H, a, b, c, d, 13, 4, 40);
    MD5_STEP(MD5_H, d, a, b, c, 0, 11, 41);
    MD5_STEP(MD5_H, c, d, a, b, 3, 16, 42);
    MD5_STEP(MD5_H, b, c, d, a, 6, 23, 43);
    MD5_STEP(MD5_H, a, b, c, d, 9, 4, 44);
    MD5_STEP(MD5_H, d, a, b, c, 12, 11, 45);
    MD5_STEP(MD5_H, c, d, a, b, 15, 16, 46);
    MD5_STEP(MD5_H, b, c, d, a, 2, 23, 47);

    // Word 7 * i % 16: step 49 gives 343 % 16 = 7.
    MD5_STEP(MD5_I, a, b, c, d, 0, 6, 48);
    MD5_STEP(MD5_I, d, a, b, c, 7, 10, 49);
    MD5_STEP(MD5_I, c, d, a, b, 14, 15, 50);
    MD5_STEP(MD5_I, b, c, d, a, 5, 21, 51);
    MD5_STEP(MD5_I, a, b, c, d, 12, 6, 52);
    MD5_STEP(MD5_I, d, a, b, c, 3, 10, 53);
    MD5_STEP(MD5_I, c, d, a, b, 10, 15, 54);
    MD5_STEP(MD5_I, b, c, d, a, 1, 21, 55);
    MD5_STEP(MD5_I, a, b, c, d, 8, 6, 56);
    MD5_STEP(MD5_I, d, a, b, c, 15, 10, 57);
    MD5_STEP(MD5_I, c, d, a, b, 6, 15, 58);
    MD5_STEP(MD5_I, b, c, d, a, 13, 21, 59);
    MD5_STEP(MD5_I, a, b, c, d, 4, 6, 60);
    MD5_STEP(MD5_I, d, a, b, c, 11, 10, 61);
    MD5_STEP(MD5_I, c, d, a, b, 2, 15, 62);
    MD5_STEP(MD5_I, b, c, d, a, 9, 21, 63);

    // The state from before the block is added back; without this the steps could be run in
    // reverse.
    regs[0] += a;
    regs[1] += b;
    regs[2] += c;
    regs[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

} // namespace

void MD5::Reset() {
    std::memcpy(uRegs, MD5_INIT, sizeof(uRegs));
    uCount = 0;
    computed = false;
}

void MD5::Update(const void *data, int length) {
    // This comes before the null check, so even a call without data drops a finished digest.
    if (computed)
        Reset();
    if (!data)
        return;
    // A negative length means a C string, hashed without its terminator: "abc" counts 3 bytes.
    if (length < 0)
        length = static_cast<int>(std::strlen(static_cast<const char *>(data)));
    const uint8_t *p = static_cast<const uint8_t *>(data);
    int at = static_cast<int>(uCount % 64);
    uCount += static_cast<uint32_t>(length);
    if (at > 0) {
        // Fills up a partly filled block first: with 60 bytes held and 10 arriving, 4 complete the
        // block and 6 are left for the code below.
        int n = 64 - at < length ? 64 - at : length;
        std::memcpy(strData + at, p, static_cast<size_t>(n));
        p += n;
        length -= n;
        if (at + n < 64)
            return;
        _Transform();
    }
    // Whole blocks straight from the caller's bytes.
    for (; length >= 64; p += 64, length -= 64)
        MD5Compress(uRegs, p);
    // strData is empty at this point, so the rest, 63 bytes at most, goes to its start.
    if (length > 0)
        std::memcpy(strData, p, static_cast<size_t>(length));
}

const uint8_t *MD5::GetRaw() {
    // With nothing hashed there is no digest to return, so callers must expect null.
    if (!computed && uCount == 0)
        return nullptr;
    if (!computed)
        _Final();
    return rawMD5;
}

void MD5::_Transform() {
    MD5Compress(uRegs, strData);
}

void MD5::_Final() {
    // The bit count is taken before the padding is counted in.
    uint32_t count = uCount;
    uint64_t bits = static_cast<uint64_t>(count) * 8;
    // There is always room for this byte, because Update never leaves a full block behind.
    strData[uCount % 64] = 0x80;
    uCount++;
    if (uCount % 64 == 0)
        _Transform();
    // The length needs the last 8 bytes of a block. With 60 bytes held, the marker makes 61, so
    // this block is filled with zeros and hashed, and the length goes into another one. With 55
    // held, the marker ends exactly at 56 and no zeros are needed.
    if (uCount % 64 > 56) {
        while (uCount % 64 != 0) {
            strData[uCount % 64] = 0;
            uCount++;
        }
        _Transform();
    }
    while (uCount % 64 != 56) {
        strData[uCount % 64] = 0;
        uCount++;
    }
    // Lowest byte first: a 3-byte message stores 24, so 0x18 and seven zeros.
    for (int i = 0; i < 8; i++)
        strData[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
    _Transform();
    // Takes the padding out of the count again, leaving the message length.
    uCount = count;

    static const char digits[] = "0123456789abcdef";
    // Each register goes out lowest byte first, so 0x67452301 would become 01 23 45 67.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            rawMD5[4 * i + j] = static_cast<uint8_t>(uRegs[i] >> (8 * j));
    for (int i = 0; i < 16; i++) {
        strMD5[2 * i] = digits[rawMD5[i] >> 4];
        strMD5[2 * i + 1] = digits[rawMD5[i] & 15];
    }
    strMD5[32] = 0;
    computed = true;
}
