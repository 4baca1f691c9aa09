#pragma once
// Compressed blocks: a 16-byte LZHeader followed by the payload of one of
// four codecs. Every decoder has a bounded form that is told how many bytes
// the source holds and how many the destination can take; the unbounded
// entry points take both from the header and call it, so a damaged stream
// is refused instead of writing outside the buffers.

#include <cstdint>

struct LZHeader {
    uint32_t ID;
    uint8_t Version;
    uint8_t HeaderSize;
    uint16_t Flags;
    uint32_t UncompressedSize;
    // "JDLZ" and "COMP": the whole block, header included; "HUFF" and
    // "RAWW": the payload only.
    uint32_t CompressedSize;
};
static_assert(sizeof(LZHeader) == 16);

constexpr uint32_t LZMakeID(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t LZ_ID_JDLZ = LZMakeID('J', 'D', 'L', 'Z');
constexpr uint32_t LZ_ID_HUFF = LZMakeID('H', 'U', 'F', 'F');
constexpr uint32_t LZ_ID_COMP = LZMakeID('C', 'O', 'M', 'P');
constexpr uint32_t LZ_ID_RAWW = LZMakeID('R', 'A', 'W', 'W');

constexpr uint8_t LZ_VERSION_JDLZ = 2;
constexpr uint8_t LZ_VERSION_OTHER = 1;
constexpr int LZ_HEADER_SIZE = 16;
// "COMP" blocks with this flag hold their bytes uncompressed.
constexpr uint16_t LZ_COMP_FLAG_STORED = 1;

// What the bounded decoders return for a stream they refuse.
constexpr int LZ_DECODE_FAILED = -1;

// Largest input the compressors take (their bound must stay an int).
constexpr int LZ_MAX_INPUT_SIZE = (0x7FFFFFFF - 24) / 2;

// The largest block LZCompress can write for size input bytes.
inline int LZGetMaxCompressedSize(int size) {
    return 2 * size + 24;
}

// Reads the header at the start of a block (it need not be aligned).
LZHeader LZReadHeader(const void *block);
bool LZValidHeader(const LZHeader *header);
// The block's whole size (header included) and the unpacked size its header
// claims; false when either does not fit an int.
bool LZClaimedSizes(const LZHeader &h, int &sourceSize, int &destinationSize);
// Data is little-endian on disc and on this machine.
inline void LZByteSwapHeader(LZHeader *) {}

// Writes the smallest of the "HUFF", "JDLZ" and "RAWW" blocks for the data;
// destination must hold LZGetMaxCompressedSize(size) bytes. Returns the
// block's total size.
int LZCompress(const void *source, int size, void *destination);

// Decodes by the header's identifier into a destination of UncompressedSize
// bytes. 0 for null pointers, an unknown identifier or a damaged stream.
int LZDecompress(const void *block, void *destination);
// Bytes written, or LZ_DECODE_FAILED when the block is unknown, damaged,
// larger than sourceSize or would not fit in destinationSize bytes.
int LZDecompressBounded(const void *block, int sourceSize, void *destination, int destinationSize);

// The single codecs. Compressors write the header and return the block's
// total size (0 when no block could be written); the destination must hold
// LZGetMaxCompressedSize(size) bytes.
int JLZCompress(const uint8_t *source, int size, uint8_t *destination);
int JLZDecompress(const uint8_t *block, uint8_t *destination);
int JLZDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize);

int HUFFCompress(const uint8_t *source, int size, uint8_t *destination);
int HUFFDecompress(const uint8_t *block, uint8_t *destination);
int HUFFDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize);
// The "HUFF" payload alone: HUFF_encode returns its size, 0 when the working
// memory could not be had or the payload would exceed destinationSize;
// HUFF_decode returns the bytes produced or LZ_DECODE_FAILED.
int HUFF_encode(uint8_t *destination, int destinationSize, const uint8_t *source, int size);
int HUFF_decode(uint8_t *destination, int destinationSize, const uint8_t *payload, int payloadSize);

int RAWCompress(const uint8_t *source, int size, uint8_t *destination);
int RAWDecompress(const uint8_t *block, uint8_t *destination);
int RAWDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize);

// "COMP" is only read. Returns the number of bytes produced.
int OldLZDecompress(const uint8_t *block, uint8_t *destination);
int OldLZDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize);

// In-place chains: a buffer that starts with 24-byte records, each followed
// by its block, decoded inside that buffer (see LZInPlaceRecord).
struct LZInPlaceRecord {
    uint32_t Word0;
    // This block's share of the uncompressed size.
    uint32_t UncompressedShare;
    // The record's length, record and block included.
    uint32_t RecordSize;
    // Where the block decodes to in the buffer; 0 ends the chain.
    uint32_t OutputOffset;
    uint32_t Word4;
    // Scratch: the decoder links each record to the one before it.
    uint32_t PrevRecord;
};
static_assert(sizeof(LZInPlaceRecord) == 24);

// The buffer must hold max(uncompressedSize, compressedSize) bytes. False
// when the chain or one of its blocks is damaged.
bool DecompressInPlace(void *buffer, int uncompressedSize, int compressedSize, bool swap);
bool DecompressInPlaceBounded(void *buffer, int bufferSize, int uncompressedSize, bool swap);
