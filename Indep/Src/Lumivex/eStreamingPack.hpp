#pragma once
// Streaming packs: files of a permanent header and many separately loadable
// entries. Here the entry record, the sorted-table searches and the
// module's start-up; reading packs comes with the streamed textures.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

enum eStreamingEntryFlags {
    ESTREAMENTRY_COMPRESSED = 1,
    ESTREAMENTRY_COMPRESSED_IN_PLACE = 2,
    ESTREAMENTRY_LOADING = 16,
    ESTREAMENTRY_QUEUED_UNLOAD = 32,
};

struct eStreamingEntry {
    uint32_t NameHash;
    uint32_t ChunkByteOffset;
    int32_t ChunkByteSize;
    int32_t UncompressedSize;
    uint8_t UserFlags;
    uint8_t Flags;
    uint16_t RefCount;
    bPtr32<uint8_t> ChunkData;
};
static_assert(sizeof(eStreamingEntry) == 24);

struct SlotPool;
extern SlotPool *eStreamingPackSlotPool;

void InitStreamingPacks();

// Binary searches of a table sorted by an unsigned key at entry_key_offset;
// the first entry with the key, or null.
void *ScanHashTableKey32(unsigned int key_value, void *table_start, int table_length, int entry_key_offset,
                         int entry_size);
void *ScanHashTableKey8(unsigned char key_value, void *table_start, int table_length, int entry_key_offset,
                        int entry_size);
