#pragma once
// Writes texture packs (chunk 0xB3300000: the pack header container with
// its index, texture records and platform records, and the pixel data),
// page-range chunks and PCA-weight containers. The records are the game's
// own structures, filled and copied out.

#include "Lumivex/Texture.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextureSource {
    std::string Name;      // at most 34 characters
    uint32_t NameHash = 0; // 0: bStringHash(Name)
    uint32_t ClassNameHash = 0;
    int Width = 0;
    int Height = 0;
    int Compression = 32; // TEXCOMP_*: 4, 8 or 32 (palettised or 32-bit)
    // ImageBytes of it; with mip levels the levels one after another, each
    // half the width and height of the one before.
    std::vector<uint8_t> Image;
    int MipLevels = 1; // 1 to 7
    int MipMapK = 0;   // TEX1 K, 1/16 steps
    int MipMapL = 0;
    int MMag = 1;                 // TEX1 filters: 1 linear
    int MMin = -1;                // -1: linear, or linear between linear levels with mip levels
    std::vector<uint8_t> Palette; // 32-bit colours, empty for none
    int AlphaUsage = 0;
    int AlphaBlend = 0;
    int AlphaSort = 0; // drawn in the depth-sorted pass
    int Tilable = 0;   // 1: repeats along s, 2: along t (else clamped)
    int Flags = 0;     // bit 0: its opaque drawing writes depth
    int ScrollType = 0;
    // The image is held in GS memory's layout for its format and goes up
    // as a 32-bit image (the 8-bit skins the compositor writes so).
    bool Swizzled = false;
};

// A texture animation of the pack: the frames are textures of the pack.
struct TextureAnimSource {
    std::string Name; // at most 15 characters
    int FramesPerSecond = 10;
    int TimeBase = 0; // 0: world time, 1: wall-clock time
    std::vector<uint32_t> Frames;
    int NumFrames = -1; // -1: the number of frames listed
};

struct TexturePackSource {
    std::string Name = "TEXTURES";
    std::string Filename = "TEXTURES.BIN";
    uint32_t FilenameHash = 0; // 0: bStringHash(Filename)
    int Version = 5;
    std::vector<TextureSource> Textures;
    // Write the pixel data container before the header container (the
    // loader takes either order).
    bool PixelsFirst = false;
    std::vector<TextureAnimSource> Animations;
};

// Where things landed in the output, for tests that damage one field.
struct TexturePackLayout {
    size_t HeaderPayload = 0;  // TexturePackHeader
    size_t IndexPayload = 0;   // TextureIndexEntry table
    size_t InfosPayload = 0;   // first TextureInfo record
    std::vector<size_t> Infos; // each TextureInfo record, in index order
    size_t PlatPayload = 0;    // first TextureInfoPlatInfo record
    size_t VramHeaderPayload = 0;
    size_t PixelChunk = 0;          // header of the pixel chunk
    size_t PixelStart = 0;          // first texel byte (128-byte boundary)
    std::vector<std::string> Order; // texture names in index order
};

// A texture placed in the pack's pixel space.
struct PlacedTexture {
    const TextureSource *Source;
    uint32_t Hash;
    int ImagePlacement;
    int PalettePlacement; // -1 for none
    int End;              // first byte after it
};

// The pack's textures placed on 128-byte boundaries, sorted by hash; false
// (with the reason) for a texture the writer cannot hold.
bool PlaceTextures(const TexturePackSource &pack, std::vector<PlacedTexture> &placed, size_t *pixels,
                   std::string *error);
// The stored records of a placed texture: the whole 124-byte TextureInfo
// (its stored form is the first 89 + DebugNameSize bytes) and its platform
// record.
TextureInfo MakeTextureInfo(const PlacedTexture &p);
TextureInfoPlatInfo MakeTexturePlatInfo(const TextureSource &t);
// Bytes of level `level` of a texture (its width and height halved that
// many times, at least one texel).
int MipLevelBytes(const TextureSource &t, int level);

// The pack-header container (0xB3310000) alone. With streamEntries the
// container holds an entry table of one 24-byte record per texture (filled
// by the streaming-pack writer, its payload offset in *streamTable) and no
// texture records; otherwise the records and platform records.
void WriteTexturePackHeader(ChunkWriter &w, const TexturePackSource &pack,
                            const std::vector<PlacedTexture> &placed, bool streamEntries,
                            TexturePackLayout &layout, size_t *streamTable = nullptr);

// The pack as one 0xB3300000 chunk; textures go into the index sorted by
// name hash. False (with the reason) for a texture the writer cannot hold.
bool WriteTexturePack(ChunkWriter &w, const TexturePackSource &pack, TexturePackLayout *layout = nullptr,
                      std::string *error = nullptr);

struct PageRangeSource {
    float u0, u1, v0, v1;
    uint32_t Flags;
    uint32_t TextureNameHash;
};
void WriteTexturePageRanges(ChunkWriter &w, const std::vector<PageRangeSource> &ranges);

struct PcaWeightsSource {
    uint32_t TextureNameHash = 0;
    int NumFrames = 1;
    int NumWeightsPerFrame = 0;
    int NumSamples = 0;
    int NumChannels = 0;
    std::vector<float> Mean;
    std::vector<float> Frames;
};
void WritePcaWeights(ChunkWriter &w, const PcaWeightsSource &weights);
// The record, mean and frame chunks alone, as a solid's container holds them.
void WritePcaWeightsRecords(ChunkWriter &w, const PcaWeightsSource &weights);
