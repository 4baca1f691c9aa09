#pragma once
// Chunk loaders that hand event-sequencer data images from loaded bundles to
// the sequencer.

#include <cstdint>

struct bChunk;

// Header in front of a sequencer data image, on a 16-byte boundary of the
// chunk's payload.
struct bChunkCarpHeader {
    uint32_t mCrpSize;
    uint32_t mSectionNumber;
    uint32_t mFlags; // bit 0: byte order already put right
    uint32_t mLastAddress;

    // The data is written in this platform's byte order.
    void PlatformEndianSwap() {}
};
static_assert(sizeof(bChunkCarpHeader) == 16);

constexpr unsigned int BCHUNK_EVENT_SEQUENCE = 0x0003B811;
constexpr unsigned int BCHUNK_EVENT_SEQUENCE_LIST = 0x8003B810;

// 1 for the two sequencer identifiers, 0 for any other chunk.
int LoaderEventSequence(bChunk *chunk);
int UnloaderEventSequence(bChunk *chunk);
