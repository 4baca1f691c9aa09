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

constexpr int MD5_SHIFT[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, int n) {
    return x << n | x >> (32 - n);
}

} // namespace

void MD5::Reset() {
    std::memcpy(uRegs, MD5_INIT, sizeof(uRegs));
    uCount = 0;
    computed = false;
}

void MD5::Update(const void *data, int length) {
    if (computed)
        Reset();
    if (!data)
        return;
    if (length < 0)
        length = static_cast<int>(std::strlen(static_cast<const char *>(data)));
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (length > 0) {
        int at = static_cast<int>(uCount % 64);
        int n = 64 - at < length ? 64 - at : length;
        std::memcpy(strData + at, p, static_cast<size_t>(n));
        uCount += static_cast<uint32_t>(n);
        p += n;
        length -= n;
        if (uCount % 64 == 0)
            _Transform();
    }
}

const uint8_t *MD5::GetRaw() {
    if (!computed && uCount == 0)
        return nullptr;
    if (!computed)
        _Final();
    return rawMD5;
}

void MD5::_Transform() {
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = static_cast<uint32_t>(strData[4 * i]) | static_cast<uint32_t>(strData[4 * i + 1]) << 8 |
               static_cast<uint32_t>(strData[4 * i + 2]) << 16 |
               static_cast<uint32_t>(strData[4 * i + 3]) << 24;
    uint32_t a = uRegs[0], b = uRegs[1], c = uRegs[2], d = uRegs[3];
    for (int i = 0; i < 64; i++) {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + MD5_T[i] + x[k], MD5_SHIFT[round][i % 4]);
        a = t;
    }
    uRegs[0] += a;
    uRegs[1] += b;
    uRegs[2] += c;
    uRegs[3] += d;
}

void MD5::_Final() {
    // The bit count is taken before the padding is counted in.
    uint32_t count = uCount;
    uint64_t bits = static_cast<uint64_t>(count) * 8;
    strData[uCount % 64] = 0x80;
    uCount++;
    if (uCount % 64 == 0)
        _Transform();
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
    for (int i = 0; i < 8; i++)
        strData[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
    _Transform();
    uCount = count;

    static const char digits[] = "0123456789abcdef";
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
