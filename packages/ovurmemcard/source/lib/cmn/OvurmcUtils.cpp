/*
 * Builds and checks the framing header of data files and matches entry names against patterns.
 * Build records the sizes, signs the two user parts with Crc32 and signs the header last; after
 * Fetch, IsSound computes that last signature again and compares. Crc32 works on tables made at
 * compile time. Wildcard splits a pattern at its operators and leaves the comparison of each piece
 * to Match.
 */
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"

#include <array>
#include <cstring>

namespace OvurmcIface {

namespace {

// Entry i is what remains of byte i after eight shifts out of the top of the register. For i = 1
// the bit starts at position 24, reaches 31 after seven shifts, and the eighth drops it and xors
// the polynomial in, which is the value asserted below.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x04C11DB7u);

// kSliced[k][b] = b * x^(8k + 32) mod the polynomial (kSliced[0] is kTable):
// eight bytes step the register in one go, r * x^64 + w1 * x^32 + w2, with
// the lookups of w1 independent of r.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSliced() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    t[0] = MakeTable();
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b) {
            // Multiplies the previous table's value by x^8: the low 24 bits move up a byte, and
            // the byte that falls off the top is folded back through table 0.
            const uint32_t v = t[k - 1][b];
            t[k][b] = (v << 8) ^ t[0][v >> 24];
        }
    return t;
}
constexpr std::array<std::array<uint32_t, 256>, 8> kSliced = MakeSliced();

// Assembling the word byte by byte makes the result independent of the host's byte order and of
// alignment: 1C 00 00 00 reads as 28 everywhere.
uint32_t Load32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A star tries the rest of the pattern at each remaining position, the terminator included. For
// "AB12" against "*#" the rest "#" fails at A and B, fails at 1 because 2 is left over, and
// succeeds at 2.
bool Match(const char *n, const char *p) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            if (p[1] == 0)
                return true; // a trailing star takes whatever is left
            for (;; ++n) {
                if (Match(n, p + 1))
                    return true;
                if (!*n)
                    return false;
            }
        }
        if (!*n)
            return false;
        if (*p == '?')
            continue;
        if (*p == '#') {
            if (*n < '0' || *n > '9')
                return false;
            continue;
        }
        if (*p != *n)
            return false;
    }
    return *n == 0;
}

} // namespace

void FileHeader::Clear() {
    mFileHeaderVersion = mFileSize = mUserHeaderSize = mUserBodySize = 0;
    mUserHeaderSignature = mUserBodySignature = mFileHeaderSignature = 0;
}

// A null part gets signature 0, but its size still counts. With 100 and 1000 bytes mFileSize is
// 100 + 1000 + 28 = 1128. The header's own signature must come last, since it covers the other six
// words.
void FileHeader::Build(const void *header, uint32_t headerSize, const void *body, uint32_t bodySize) {
    mFileHeaderVersion = kVersion;
    mUserHeaderSignature = header ? OvurmcUtils::Crc32(header, static_cast<int>(headerSize)) : 0;
    mUserBodySignature = body ? OvurmcUtils::Crc32(body, static_cast<int>(bodySize)) : 0;
    mFileSize = headerSize + bodySize + kSize;
    mUserHeaderSize = headerSize;
    mUserBodySize = bodySize;
    mFileHeaderSignature = 0;
    mFileHeaderSignature = SelfSignature();
}

void FileHeader::Store(uint8_t (&out)[kSize]) const {
    const uint32_t w[7] = {mFileHeaderVersion,   mFileSize,          mUserHeaderSize,     mUserBodySize,
                           mUserHeaderSignature, mUserBodySignature, mFileHeaderSignature};
    for (int i = 0; i < 7; ++i)
        Store32(out + 4 * i, w[i]);
}

void FileHeader::Fetch(const uint8_t (&in)[kSize]) {
    mFileHeaderVersion = Load32(in);
    mFileSize = Load32(in + 4);
    mUserHeaderSize = Load32(in + 8);
    mUserBodySize = Load32(in + 12);
    mUserHeaderSignature = Load32(in + 16);
    mUserBodySignature = Load32(in + 20);
    mFileHeaderSignature = Load32(in + 24);
}

uint32_t FileHeader::SelfSignature() const {
    uint8_t bytes[kSize];
    Store(bytes);
    // 24 bytes are the first six words. The seventh is the signature itself, and leaving it out
    // lets Build and IsSound reach the same value whatever that field holds.
    return OvurmcUtils::Crc32(bytes, 24);
}

bool FileHeader::IsSound(uint32_t cardFileSize) const {
    // The two sizes must add up to the file: a header that claims more than
    // the card holds would have the read run past the caller's buffers.
    const uint64_t sum = uint64_t(mUserHeaderSize) + mUserBodySize + kSize;
    // The sum is 64 bits wide because 32 could wrap: a header size of 0xFFFFFFFF and a body size
    // of 1 would come out as 28 and pass for an empty file.
    return mFileHeaderVersion == kVersion && mFileSize == cardFileSize && sum == mFileSize &&
           SelfSignature() == mFileHeaderSignature;
}

namespace OvurmcUtils {

uint32_t Crc32(const void *data, int length) {
    if (!data || length < 4)
        return 0;
    const auto *p = static_cast<const uint8_t *>(data);
    const auto big = [](const uint8_t *q) {
        return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    };
    // The first four bytes, complemented, are the starting register, and no zero bytes are pushed
    // through at the end. The common CRC-32 routines therefore give other values and cannot
    // replace this one without breaking stored signatures.
    uint32_t r = ~big(p);
    int i = 4;
    // For the 24 signed header bytes, four seed the register, two rounds here take sixteen, and
    // the loop below takes the last four.
    for (; i + 8 <= length; i += 8) {
        const uint32_t w1 = big(p + i), w2 = big(p + i + 4);
        r = kSliced[7][r >> 24] ^ kSliced[6][(r >> 16) & 0xFF] ^ kSliced[5][(r >> 8) & 0xFF] ^
            kSliced[4][r & 0xFF] ^ kSliced[3][w1 >> 24] ^ kSliced[2][(w1 >> 16) & 0xFF] ^
            kSliced[1][(w1 >> 8) & 0xFF] ^ kSliced[0][w1 & 0xFF] ^ w2;
    }
    for (; i < length; ++i)
        r = ((r << 8) | p[i]) ^ kTable[r >> 24];
    return ~r;
}

char *strrstr(char *text, const char *characters) {
    char *found = nullptr;
    for (char *t = text; t && *t; ++t)
        if (std::strchr(characters, *t))
            found = t;
    return found;
}

// Splitting at the last operator gives left-to-right grouping: "A*&*1|B*" is (A* and *1) or B*, so
// "B7" matches through the right side. The piece after the operator holds no further operator and
// goes straight to Match.
bool Wildcard(const char *name, char *pattern) {
    if (!name || !pattern)
        return false;
    // One pass: the last operator, and whether ! or ~ appear at all (what
    // they would combine is not settled, so such a pattern is refused).
    char *op = nullptr;
    for (char *t = pattern; *t; ++t) {
        switch (*t) {
        case '!':
        case '~':
            return false;
        case '&':
        case '|':
        case '^':
            op = t;
            break;
        default:
            break;
        }
    }
    if (!op)
        return Match(name, pattern);
    // The operator is replaced by a terminator while both sides are evaluated and put back before
    // returning, so pattern must be writable and comes back unchanged.
    const char kind = *op;
    *op = 0;
    bool r;
    if (kind == '&')
        r = Wildcard(name, pattern) && Wildcard(name, op + 1);
    else if (kind == '|')
        r = Wildcard(name, pattern) || Wildcard(name, op + 1);
    else
        r = Wildcard(name, pattern) != Wildcard(name, op + 1);
    *op = kind;
    return r;
}

} // namespace OvurmcUtils
} // namespace OvurmcIface
