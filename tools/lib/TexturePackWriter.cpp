/*
 * Lays out textures and writes them as a pack: a header container with index, descriptions and
 * animations, and a data container with the pixels. PlaceTextures comes first, since it checks the
 * sources and fixes the offsets that the later steps rely on. WriteTexturePack uses the placed
 * list twice, once for the records and once to copy images and palettes to the same offsets. The
 * streaming writer shares the placement and the header, but asks for an empty entry table in place
 * of the descriptions. The page range and PCA weight writers stand apart from this path.
 */
#include "tools/lib/TexturePackWriter.hpp"

#include "Lumivex/Texture.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kVramHeaderChunk = 0x33320001;
constexpr uint32_t kVramPositionChunk = 0x33320003;
constexpr uint32_t kVramPixelChunk = 0x33320002;

// Gives the GS pixel format number for a compression type. Types without a case of their own count
// as 32-bit, as in BitsPerTexel, so the two must be changed together.
int PixelStorageMode(int compression) {
    switch (compression) {
    case TEXCOMP_4BIT:
        return 20; // PSMT4
    case TEXCOMP_8BIT:
        return 19; // PSMT8
    case TEXCOMP_16BIT:
        return 2; // PSMCT16
    case TEXCOMP_24BIT:
        return 1; // PSMCT24
    default:
        return 0; // PSMCT32
    }
}

// The smallest shift whose power of two covers the size: 128 gives 7, and so does 100. Sizes below
// 2 give 0.
int Shift(int size) {
    int s = 0;
    while ((1 << s) < size)
        ++s;
    return size < 2 ? 0 : s;
}

size_t AlignUp(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

int BitsPerTexel(int compression) {
    switch (compression) {
    case TEXCOMP_4BIT:
        return 4;
    case TEXCOMP_8BIT:
        return 8;
    case TEXCOMP_16BIT:
        return 16;
    case TEXCOMP_24BIT:
        return 24;
    default:
        return 32;
    }
}

// Halves once per level, rounding down but never below 1: 64 at level 3 is 8, while 4 at level 3
// is 1.
int LevelSize(int size, int level) {
    return std::max(1, size >> level);
}

int AllLevelsBytes(const TextureSource &t) {
    int bytes = 0;
    for (int l = 0; l < t.MipLevels; ++l)
        bytes += MipLevelBytes(t, l);
    return bytes;
}

} // namespace

// Level 0 is the base image; each further level halves both sides before the bytes are counted.
int MipLevelBytes(const TextureSource &t, int level) {
    return TextureImageBytes(t.Compression, LevelSize(t.Width, level), LevelSize(t.Height, level));
}

// Offsets are given out in source order and the list is sorted by hash afterwards, so the pixel
// order and the table order may differ. The placed entries point into pack.Textures, so the pack
// must outlive them and its list must not change meanwhile. On failure, placed may hold the
// textures accepted so far.
bool PlaceTextures(const TexturePackSource &pack, std::vector<PlacedTexture> &placed, size_t *pixelsOut,
                   std::string *error) {
    auto fail = [error](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    placed.clear();
    size_t pixels = 0;
    for (const TextureSource &t : pack.Textures) {
        // MakeTextureInfo copies the name without a length check of its own and relies on this
        // limit.
        if (t.Name.size() > 34)
            return fail("texture name \"" + t.Name + "\" is longer than 34 characters");
        if (t.MipLevels < 1 || t.MipLevels > 7)
            return fail("texture \"" + t.Name + "\" has " + std::to_string(t.MipLevels) +
                        " mip levels (1 to 7)");
        // The download sends each level as a quarter of the one before, in
        // whole quadwords.
        for (int l = 1; l < t.MipLevels; ++l)
            if (MipLevelBytes(t, l) != MipLevelBytes(t, 0) >> (2 * l) || MipLevelBytes(t, l) % 16 != 0)
                return fail("texture \"" + t.Name + "\" is too small for " + std::to_string(t.MipLevels) +
                            " mip levels");
        // The image must hold all its levels, base first, with exactly the expected number of
        // bytes.
        const int bytes = AllLevelsBytes(t);
        if (bytes <= 0 || static_cast<int>(t.Image.size()) != bytes)
            return fail("texture \"" + t.Name + "\" has " + std::to_string(t.Image.size()) +
                        " bytes of image for " + std::to_string(bytes));
        // A hash of 0 asks for the hash of the name. The palette placement starts at -1, which
        // later steps read as no palette.
        PlacedTexture p{&t, t.NameHash ? t.NameHash : bStringHash(t.Name.c_str()), 0, -1, 0};
        // Image and palette each start on a 128-byte boundary. A 64-byte image at 0 with a 64-byte
        // palette puts the palette at 128 and the end at 192, and the next texture starts at 256.
        pixels = AlignUp(pixels, 128);
        p.ImagePlacement = static_cast<int>(pixels);
        pixels += t.Image.size();
        if (!t.Palette.empty()) {
            pixels = AlignUp(pixels, 128);
            p.PalettePlacement = static_cast<int>(pixels);
            pixels += t.Palette.size();
        }
        p.End = static_cast<int>(pixels);
        placed.push_back(p);
    }
    // The frame count is stored in a signed byte, hence at most 127 frames.
    for (const TextureAnimSource &a : pack.Animations)
        if (a.Name.size() > 15 || a.Frames.size() > 127)
            return fail("texture animation \"" + a.Name +
                        "\" has a name over 15 characters or over 127 frames");
    // Sorted by hash for the index. Textures with equal hashes keep their source order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedTexture &a, const PlacedTexture &b) { return a.Hash < b.Hash; });
    if (pixelsOut)
        *pixelsOut = pixels;
    return true;
}

TextureInfo MakeTextureInfo(const PlacedTexture &p) {
    const TextureSource &t = *p.Source;
    TextureInfo info;
    // Clearing the whole record also clears any padding, so equal sources give equal bytes.
    std::memset(&info, 0, sizeof(info));
    info.NameHash = p.Hash;
    info.ClassNameHash = t.ClassNameHash;
    info.ImagePlacement = p.ImagePlacement;
    info.PalettePlacement = p.PalettePlacement;
    info.ImageSize = static_cast<int32_t>(t.Image.size());
    info.PaletteSize = static_cast<int32_t>(t.Palette.size());
    info.BaseImageSize = MipLevelBytes(t, 0);
    info.Width = static_cast<int16_t>(t.Width);
    info.Height = static_cast<int16_t>(t.Height);
    info.ShiftWidth = static_cast<int8_t>(Shift(t.Width));
    info.ShiftHeight = static_cast<int8_t>(Shift(t.Height));
    info.ImageCompressionType = static_cast<uint8_t>(t.Compression);
    info.PaletteCompressionType = t.Palette.empty() ? 0 : TEXCOMP_32BIT;
    // Palette colours are 32-bit, so 1024 bytes make 256 entries.
    info.NumPaletteEntries = static_cast<int16_t>(t.Palette.size() / 4);
    info.NumMipMapLevels = static_cast<int8_t>(t.MipLevels);
    info.ScrollType = static_cast<int8_t>(t.ScrollType);
    info.AlphaUsageType = static_cast<int8_t>(t.AlphaUsage);
    info.AlphaBlendType = static_cast<int8_t>(t.AlphaBlend);
    info.ApplyAlphaSorting = static_cast<int8_t>(t.AlphaSort);
    info.TilableUV = static_cast<int8_t>(t.Tilable);
    info.Flags = static_cast<int8_t>(t.Flags);
    info.ScaleS = info.ScaleT = 256;
    // Room for the name and at least one zero, always one less than a multiple of 4. Four
    // characters give (9 & ~3) - 1 = 7, and the longest name of 34 gives (39 & ~3) - 1 = 35. The
    // pack header stores just this many name bytes, so the value also sets the length of the
    // stored record.
    info.DebugNameSize = static_cast<uint8_t>(((static_cast<int>(t.Name.size()) + 5) & ~3) - 1);
    std::memcpy(info.DebugName, t.Name.data(), t.Name.size());
    return info;
}

TextureInfoPlatInfo MakeTexturePlatInfo(const TextureSource &t) {
    TextureInfoPlatInfo p;
    std::memset(&p, 0, sizeof(p));
    // GS memory is counted in blocks of 256 bytes, rounded up: 1024 bytes take 4 blocks and 100
    // bytes take 1. The steps below may replace this first figure for the image.
    p.ImageVramBlocksRequired = static_cast<int16_t>((t.Image.size() + 255) / 256);
    p.PaletteVramBlocksRequired = static_cast<int16_t>((t.Palette.size() + 255) / 256);
    p.PixelStorageMode = static_cast<int8_t>(PixelStorageMode(t.Compression));
    p.ClutPixelStorageMode = 0;
    p.MMag = static_cast<int8_t>(t.MMag);
    // A source value of 0 or more is used as it is. A negative one picks 5 for a texture with mip
    // levels and 1 for one without.
    p.MMin = static_cast<int8_t>(t.MMin >= 0 ? t.MMin : t.MipLevels > 1 ? 5 : 1);
    p.MipMapK = static_cast<int16_t>(t.MipMapK);
    p.MipMapL = static_cast<int8_t>(t.MipMapL);
    p.AlphaUsage = static_cast<int8_t>(t.AlphaUsage);
    // ALPHA of the texture environment: blended over the frame by the
    // texture's alpha, or added to it.
    if (t.AlphaBlend == TEXBLEND_BLEND || t.AlphaBlend == TEXBLEND_ADDATIVE) {
        p.AlphaBits = static_cast<int8_t>(t.AlphaBlend == TEXBLEND_BLEND ? 0x44 : 0x48);
        // In a signed byte, -128 is the bit pattern 0x80, which the GS takes as an alpha of 1.0.
        p.AlphaFix = static_cast<int8_t>(-128);
    }
    // Each level in GS memory after the one before, in blocks from the
    // image's base.
    int blocks = 0;
    // PlaceTextures admits no more than 7 levels; the bound holds here too for a source that has
    // not been through it.
    for (int l = 0; l < t.MipLevels && l < 7; ++l) {
        const int w = LevelSize(t.Width, l), h = LevelSize(t.Height, l);
        TexturePlatImageInfo &level = p.ImageInfos[l];
        level.Width = static_cast<int16_t>(w);
        level.Height = static_cast<int16_t>(h);
        // A base level wider than 64 texels that is no multiple of 64 needs
        // the wider buffer, or its rows would fold over one another.
        const bool ragged = l == 0 && t.Width > 64 && t.Width % 64 != 0;
        // The buffer width counts units of 64 texels and is at least 1. A base 128 wide gets 2 and
        // one 32 wide gets 1. A base 96 wide would get 96 / 64 = 1, too narrow for its rows, so
        // computeTBW decides there, as it does for every smaller level.
        level.TBW = static_cast<int8_t>(
            std::max(1, l == 0 && !ragged ? t.Width / 64 : computeTBW(w, BitsPerTexel(t.Compression))));
        // Stored before the level's own blocks are added, so the base level starts at 0 and each
        // later one where the previous ended.
        level.TBP = static_cast<int16_t>(blocks);
        level.IsSwizzled = static_cast<int8_t>(t.Swizzled ? 1 : 0);
        blocks += GetPS2VramSize(w, h, BitsPerTexel(t.Compression)) / 256;
        // The wider buffer can take more GS memory than the image has bytes, so the larger of the
        // two counts is kept.
        if (ragged && t.MipLevels == 1)
            p.ImageVramBlocksRequired =
                std::max<int16_t>(p.ImageVramBlocksRequired, static_cast<int16_t>(blocks));
    }
    // With several levels, the sum of their separate areas replaces the count made from the image
    // bytes.
    if (t.MipLevels > 1)
        p.ImageVramBlocksRequired = static_cast<int16_t>(blocks);
    return p;
}

namespace {

// Writes no container at all when there are no animations. Otherwise each animation becomes a
// chunk with one record and the list of its frame hashes.
void WriteAnimations(ChunkWriter &w, const std::vector<TextureAnimSource> &animations) {
    if (animations.empty())
        return;
    w.BeginChunk(BCHUNK_TEXTURE_ANIM_PACK);
    for (const TextureAnimSource &a : animations) {
        w.AlignPayload(4);
        w.BeginChunk(BCHUNK_TEXTURE_ANIM);
        TextureAnim record;
        std::memset(static_cast<void *>(&record), 0, sizeof(record));
        // The record was zeroed, so leaving out the last character keeps the name terminated.
        std::strncpy(record.Name, a.Name.c_str(), sizeof(record.Name) - 1);
        record.NameHash = bStringHash(a.Name.c_str());
        // A NumFrames of 0 or more overrides the real number of frames; a negative one means to
        // count them.
        record.NumFrames =
            static_cast<int8_t>(a.NumFrames >= 0 ? a.NumFrames : static_cast<int>(a.Frames.size()));
        record.FramesPerSecond = static_cast<int8_t>(a.FramesPerSecond);
        record.TimeBase = static_cast<int8_t>(a.TimeBase);
        w.AddChunk(0x33312005, &record, sizeof(record));
        std::vector<TextureAnimEntry> frames(a.Frames.size());
        for (size_t i = 0; i < a.Frames.size(); ++i) {
            std::memset(static_cast<void *>(&frames[i]), 0, sizeof(frames[i]));
            frames[i].NameHash = a.Frames[i];
        }
        w.AddChunk(0x33312006, frames.data(), frames.size() * sizeof(TextureAnimEntry));
        w.EndChunk();
    }
    w.EndChunk();
}

} // namespace

// The index follows the order of placed, and so do the descriptions and platform records, so entry
// i is the same texture in each. With streamEntries set, a zeroed table takes the place of both
// record lists, because each streamed entry carries its own. The layout is appended to, not reset,
// so the caller must pass an empty one.
void WriteTexturePackHeader(ChunkWriter &w, const TexturePackSource &pack,
                            const std::vector<PlacedTexture> &placed, bool streamEntries,
                            TexturePackLayout &l, size_t *streamTable) {
    const uint32_t filenameHash = pack.FilenameHash ? pack.FilenameHash : bStringHash(pack.Filename.c_str());
    w.BeginChunk(BCHUNK_TEXTURE_PACK_INFO);
    TexturePackHeader header{};
    header.Version = pack.Version;
    std::strncpy(header.Name, pack.Name.c_str(), sizeof(header.Name) - 1);
    std::strncpy(header.Filename, pack.Filename.c_str(), sizeof(header.Filename) - 1);
    header.FilenameHash = filenameHash;
    // A chunk header takes 8 bytes, so the payload of the next chunk starts 8 past the current
    // position.
    l.HeaderPayload = w.Position() + 8;
    w.AddChunk(BCHUNK_TEXTURE_PACK_INFO_HEADER, &header, sizeof(header));

    std::vector<TextureIndexEntry> index(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        index[i].NameHash = placed[i].Hash;
        index[i].pTextureInfo.Offset = 0;
    }
    l.IndexPayload = w.Position() + 8;
    w.AddChunk(BCHUNK_TEXTURE_PACK_INFO_INDEX, index.data(), index.size() * sizeof(TextureIndexEntry));

    if (streamEntries) {
        // Only the room is reserved here; WriteStreamingPack copies the records in once the
        // entries are placed.
        std::vector<uint8_t> table(placed.size() * sizeof(eStreamingEntry), 0);
        // The offset counts from the start of the writer. The streaming caller writes nothing
        // before this container, so there it is also the offset within the header chunk.
        if (streamTable)
            *streamTable = w.Position() + 8;
        w.AddChunk(BCHUNK_TEXTURE_PACK_INFO_STREAM_ENTRIES, table);
    } else {
        w.BeginChunk(BCHUNK_TEXTURE_PACK_INFO_TEXTURES);
        l.InfosPayload = w.Position();
        for (const PlacedTexture &p : placed) {
            const TextureInfo info = MakeTextureInfo(p);
            // The records vary in length with their names, so each start is noted rather than
            // worked out from an index.
            l.Infos.push_back(w.Position());
            l.Order.push_back(p.Source->Name);
            w.Write(&info, static_cast<size_t>(kStoredTextureInfoFixedBytes + info.DebugNameSize));
        }
        w.EndChunk();
        std::vector<TextureInfoPlatInfo> plats;
        for (const PlacedTexture &p : placed)
            plats.push_back(MakeTexturePlatInfo(*p.Source));
        l.PlatPayload = w.Position() + 8;
        w.AddChunk(BCHUNK_TEXTURE_PACK_INFO_PLATFORM, plats.data(),
                   plats.size() * sizeof(TextureInfoPlatInfo));
    }
    WriteAnimations(w, pack.Animations);
    w.EndChunk();
}

bool WriteTexturePack(ChunkWriter &w, const TexturePackSource &pack, TexturePackLayout *layout,
                      std::string *error) {
    std::vector<PlacedTexture> placed;
    size_t pixels = 0;
    // The checks run before anything is written, so a failed pack adds nothing to the writer.
    if (!PlaceTextures(pack, placed, &pixels, error))
        return false;
    // Found by the same rule as in WriteTexturePackHeader, so the pixel container and the header
    // carry the same hash.
    const uint32_t filenameHash = pack.FilenameHash ? pack.FilenameHash : bStringHash(pack.Filename.c_str());
    TexturePackLayout local;
    TexturePackLayout &l = layout ? *layout : local;
    l = TexturePackLayout();

    auto writePixels = [&]() {
        w.BeginChunk(BCHUNK_TEXTURE_PACK_DATA);
        TextureVRAMDataHeader vram;
        std::memset(&vram, 0, sizeof(vram));
        vram.Version = 1;
        vram.FilenameHash = filenameHash;
        l.VramHeaderPayload = w.Position() + 8;
        w.AddChunk(kVramHeaderChunk, &vram, sizeof(vram));
        // The second child places the pixel chunk's payload on a 128-byte
        // boundary.
        const size_t afterTwoHeaders = w.Position() + 16;
        // The 16 bytes are the headers of the filler chunk and of the pixel chunk after it. From
        // position 1000 they would end at 1016, so a filler of 8 moves the pixels to 1024. On an
        // exact boundary the filler chunk is still written, but empty.
        const size_t gap = AlignUp(afterTwoHeaders, 128) - afterTwoHeaders;
        std::vector<uint8_t> filler(gap, 0);
        w.AddChunk(kVramPositionChunk, filler.data(), filler.size());
        std::vector<uint8_t> data(AlignUp(pixels, 16), 0);
        // Images and palettes go to the offsets recorded in their TextureInfo; the alignment gaps
        // between them stay zero.
        for (const PlacedTexture &p : placed) {
            std::memcpy(data.data() + p.ImagePlacement, p.Source->Image.data(), p.Source->Image.size());
            if (p.PalettePlacement >= 0)
                std::memcpy(data.data() + p.PalettePlacement, p.Source->Palette.data(),
                            p.Source->Palette.size());
        }
        l.PixelChunk = w.Position();
        l.PixelStart = w.Position() + 8;
        w.AddChunk(kVramPixelChunk, data.data(), data.size());
        w.EndChunk();
    };

    w.BeginChunk(BCHUNK_TEXTURE_PACK);
    // Placements count from the start of the pixel data, not of the pack, so they hold in either
    // order.
    if (pack.PixelsFirst) {
        writePixels();
        WriteTexturePackHeader(w, pack, placed, false, l);
    } else {
        WriteTexturePackHeader(w, pack, placed, false, l);
        writePixels();
    }
    w.EndChunk();
    return true;
}

void WriteTexturePageRanges(ChunkWriter &w, const std::vector<PageRangeSource> &ranges) {
    w.BeginChunk(BCHUNK_TEXTURE_PAGE_RANGES);
    // The records start on a 16-byte boundary, so a reader must skip the same padding after the
    // chunk header.
    w.AlignData(16);
    for (const PageRangeSource &r : ranges) {
        TexturePageRange out{r.u0, r.u1, r.v0, r.v1, r.Flags, r.TextureNameHash, 0, 0};
        w.Write(&out, sizeof(out));
    }
    w.EndChunk();
}

void WritePcaWeights(ChunkWriter &w, const PcaWeightsSource &s) {
    // Puts the records in a container of their own; WritePcaWeightsRecords alone serves a caller
    // that has already opened one.
    w.BeginChunk(BCHUNK_PCA_WEIGHTS);
    WritePcaWeightsRecords(w, s);
    w.EndChunk();
}

// Writes three chunks in a fixed order: the counts, the mean values and the frame weights. The two
// float arrays take their length from the source vectors, not from the counts, so the caller must
// keep both in step.
void WritePcaWeightsRecords(ChunkWriter &w, const PcaWeightsSource &s) {
    ePcaWeights record;
    std::memset(&record, 0, sizeof(record));
    record.NameHash = s.TextureNameHash;
    // The counts are stored in 16 bits, so values above 65535 do not fit.
    record.NumFrames = static_cast<uint16_t>(s.NumFrames);
    record.NumWeightsPerFrame = static_cast<uint16_t>(s.NumWeightsPerFrame);
    record.NumSamples = static_cast<uint16_t>(s.NumSamples);
    record.NumChannels = static_cast<uint16_t>(s.NumChannels);
    w.BeginChunk(BCHUNK_PCA_WEIGHTS_RECORD);
    w.AlignData(16);
    w.Write(&record, sizeof(record));
    w.EndChunk();
    w.BeginChunk(BCHUNK_PCA_WEIGHTS_MEAN);
    w.AlignData(16);
    w.Write(s.Mean.data(), s.Mean.size() * sizeof(float));
    w.EndChunk();
    w.BeginChunk(BCHUNK_PCA_WEIGHTS_FRAMES);
    w.AlignData(16);
    w.Write(s.Frames.data(), s.Frames.size() * sizeof(float));
    w.EndChunk();
}
