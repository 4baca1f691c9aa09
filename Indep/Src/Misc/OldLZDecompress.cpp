// "COMP": the older LZ77 blocks, read only. Sixteen items per 16-bit flag
// word; a match has a 12-bit distance and a length of 3 to 18.
#include "Misc/LZCompress.hpp"

#include <cstring>

namespace {

constexpr int COMP_MIN_MATCH = 3;

} // namespace

// Returns the number of bytes written, or LZ_DECODE_FAILED. The limit is destinationSize, not the
// header's uncompressed size, and a failure part way leaves the bytes already decoded in the
// destination.
int OldLZDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize) {
    if (!block || !destination || sourceSize < LZ_HEADER_SIZE || destinationSize < 0)
        return LZ_DECODE_FAILED;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_COMP)
        return LZ_DECODE_FAILED;
    // The compressed size counts the header too, so it can't be smaller than the header.
    if (header.CompressedSize < static_cast<uint32_t>(LZ_HEADER_SIZE) ||
        header.CompressedSize > static_cast<uint32_t>(sourceSize))
        return LZ_DECODE_FAILED;
    const int end = static_cast<int>(header.CompressedSize);

    if (header.Flags == LZ_COMP_FLAG_STORED) {
        int n = end - LZ_HEADER_SIZE;
        if (n > destinationSize)
            return LZ_DECODE_FAILED;
        std::memmove(destination, block + LZ_HEADER_SIZE, static_cast<size_t>(n));
        return n;
    }

    int in = LZ_HEADER_SIZE;
    int out = 0;
    int flags = 0;
    int flagsLeft = 0;
    while (in < end) {
        if (flagsLeft == 0) {
            // A lone byte where a flag word belongs is the end of the input.
            if (end - in < 2)
                break;
            // Flag words are little-endian and used from the lowest bit: bytes 02 00 mean a
            // literal, then a match, then literals.
            flags = block[in] | block[in + 1] << 8;
            in += 2;
            flagsLeft = 16;
            continue;
        }
        int isMatch = flags & 1;
        flags >>= 1;
        flagsLeft--;
        if (!isMatch) {
            if (out >= destinationSize)
                return LZ_DECODE_FAILED;
            destination[out++] = block[in++];
            continue;
        }
        if (end - in < 2)
            return LZ_DECODE_FAILED;
        int b0 = block[in];
        int b1 = block[in + 1];
        in += 2;
        // The high four bits of the first byte top the distance: bytes 12 34 (hex) give distance
        // 0x134 = 308 and length 2 + 3 = 5.
        int distance = (b0 & 0xF0) << 4 | b1;
        int length = (b0 & 0x0F) + COMP_MIN_MATCH;
        if (distance == 0 || distance > out || length > destinationSize - out)
            return LZ_DECODE_FAILED;
        const uint8_t *from = destination + out - distance;
        uint8_t *to = destination + out;
        // A match may overlap its own output, and then must be copied forward byte by byte:
        // distance 1 with length 5 repeats the last byte five times.
        if (distance >= length) {
            std::memcpy(to, from, static_cast<size_t>(length));
        } else {
            for (int i = 0; i < length; i++)
                to[i] = from[i];
        }
        out += length;
    }
    return out;
}

// Takes both sizes from the header, so the caller must supply that much input and output room.
// Failure returns 0, the same as an empty block.
int OldLZDecompress(const uint8_t *block, uint8_t *destination) {
    if (!block || !destination)
        return 0;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_COMP || header.CompressedSize > 0x7FFFFFFFu ||
        header.UncompressedSize > 0x7FFFFFFFu)
        return 0;
    int n = OldLZDecompressBounded(block, static_cast<int>(header.CompressedSize), destination,
                                   static_cast<int>(header.UncompressedSize));
    return n < 0 ? 0 : n;
}
