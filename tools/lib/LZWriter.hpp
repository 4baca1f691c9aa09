#pragma once
// Writers of compressed blocks for the disc builder and for test fixtures:
// the game's own encoders wrapped for byte vectors, the older "COMP" format
// (which the game only reads), in-place chains, and the pieces needed to
// put together a block or a "HUFF" bit stream by hand.

#include "Misc/LZCompress.hpp"

#include <cstdint>
#include <vector>

using LZBytes = std::vector<uint8_t>;

// The smallest block, as the game chooses it.
LZBytes LZWriteBlock(const uint8_t *data, int size);
LZBytes LZWriteBlock(const LZBytes &data);
// One codec each.
LZBytes LZWriteJDLZ(const LZBytes &data);
LZBytes LZWriteHUFF(const LZBytes &data);
LZBytes LZWriteRAWW(const LZBytes &data);
// "COMP": compressed, or with stored set the bytes as they are (Flags 1).
LZBytes LZWriteCOMP(const LZBytes &data, bool stored = false);

// A header and a payload as given; CompressedSize is filled in as the
// identifier counts it unless compressedSize is given.
LZBytes LZWriteRawPayload(uint32_t id, uint8_t version, uint16_t flags, uint32_t uncompressedSize,
                          const LZBytes &payload, int64_t compressedSize = -1);

// An in-place chain of the data in pieces of about pieceSize bytes, laid
// out so that DecompressInPlace never overwrites a record it still needs.
// The vector is the whole buffer: max(size, chain size) bytes.
LZBytes LZWriteInPlaceChain(const LZBytes &data, int pieceSize, int *chainSize = nullptr);

// Bits most significant first, as "HUFF" streams are read.
class LZBitWriter {
public:
    void Put(uint32_t value, int bits);
    // The number code: z zero bits, a one, z + 2 bits.
    void PutNumber(uint32_t value);
    // Zero bits up to the next byte.
    LZBytes Finish();

private:
    LZBytes mBytes;
    uint64_t mAcc = 0;
    int mCount = 0;
};
