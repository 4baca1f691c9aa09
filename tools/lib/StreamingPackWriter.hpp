#pragma once
// Writes streaming packs: two chunk headers, the permanent header chunk
// (a texture-pack header container or a solid-list header container whose
// entry table this writer fills), 16 bytes after it, and the entries, each
// stored as it is, as an LZ block or as an in-place chain.

#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class StreamEntryPacking {
    Plain,
    Compressed,
    InPlace,
};

struct StreamEntrySource {
    uint32_t NameHash = 0;
    std::vector<uint8_t> Data; // the entry as its client receives it
    StreamEntryPacking Packing = StreamEntryPacking::Plain;
    uint8_t UserFlags = 0;
};

// Where things landed in the file, for tests that damage one field.
struct StreamingPackLayout {
    size_t HeaderChunk = 0;          // the permanent header chunk
    size_t EntryTable = 0;           // the first eStreamingEntry
    std::vector<uint32_t> Hashes;    // entry hashes in table order
    std::vector<size_t> EntryData;   // file offset of each entry's bytes, in table order
    std::vector<size_t> StoredBytes; // bytes stored for each entry
};

// A pack whose header chunk is `header` (a whole chunk) with room for one
// entry record per entry at tableOffset within it. Entries are sorted by
// hash. The header chunk starts at headerStart (at least 16).
std::vector<uint8_t> WriteStreamingPack(const std::vector<uint8_t> &header, size_t tableOffset,
                                        std::vector<StreamEntrySource> entries,
                                        StreamingPackLayout *layout = nullptr, size_t headerStart = 128);

// A streamed texture's entry: its pixels from its image placement on, then
// its 124-byte TextureInfo and 84-byte platform record.
std::vector<uint8_t> MakeStreamedTextureEntry(const PlacedTexture &p);

// One packing per texture or solid in source order (missing ones plain).
bool WriteStreamingTexturePack(const TexturePackSource &pack, const std::vector<StreamEntryPacking> &packing,
                               std::vector<uint8_t> &out, StreamingPackLayout *layout = nullptr,
                               std::string *error = nullptr);
bool WriteStreamingSolidPack(const SolidListSource &list, const std::vector<StreamEntryPacking> &packing,
                             std::vector<uint8_t> &out, StreamingPackLayout *layout = nullptr,
                             std::string *error = nullptr);
