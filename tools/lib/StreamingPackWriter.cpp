/*
 * Builds a streaming pack in memory: a leading pad, a header chunk made by the texture or solid
 * writer, then the stored entries on 128-byte boundaries. The two pack functions first write a
 * header with an empty entry table and note where that table lies. They then turn each texture or
 * solid into an entry of its own and hand everything to WriteStreamingPack. That function sorts
 * and packs the entries, and fills the table last, once offsets and sizes are known.
 */
#include "tools/lib/StreamingPackWriter.hpp"

#include "Lumivex/eStreamingPack.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/LZWriter.hpp"

#include <algorithm>
#include <cstring>

namespace {

void Put32(std::vector<uint8_t> &bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof(v));
}

// Works for any a above zero, not just powers of two; 130 aligned to 128 gives 256.
size_t AlignUp(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

StreamEntryPacking PackingOf(const std::vector<StreamEntryPacking> &packing, size_t i) {
    return i < packing.size() ? packing[i] : StreamEntryPacking::Plain;
}

} // namespace

std::vector<uint8_t> WriteStreamingPack(const std::vector<uint8_t> &header, size_t tableOffset,
                                        std::vector<StreamEntrySource> entries, StreamingPackLayout *layout,
                                        size_t headerStart) {
    // The table is in ascending hash order. Entries with equal hashes keep the order in which they
    // were passed.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const StreamEntrySource &a, const StreamEntrySource &b) { return a.NameHash < b.NameHash; });
    // The two chunk headers written below take 8 bytes each, so the header chunk cannot start
    // before byte 16.
    headerStart = std::max<size_t>(headerStart, 16);
    std::vector<uint8_t> file(headerStart, 0);
    // A chunk header, then one whose payload runs up to the header chunk.
    Put32(file, 0, 0);
    // Both sizes end at headerStart. With 128, the first header says 120 (8 + 120 = 128) and the
    // second, at byte 8, says 112 (16 + 112 = 128).
    Put32(file, 4, static_cast<uint32_t>(headerStart - 8));
    Put32(file, 8, 0);
    Put32(file, 12, static_cast<uint32_t>(headerStart - 16));
    StreamingPackLayout local;
    StreamingPackLayout &l = layout ? *layout : local;
    // A layout used before is emptied, or its lists would grow with each pack written.
    l = StreamingPackLayout();
    l.HeaderChunk = file.size();
    l.EntryTable = l.HeaderChunk + tableOffset;
    file.insert(file.end(), header.begin(), header.end());
    file.resize(file.size() + 16, 0);
    std::vector<eStreamingEntry> records;
    for (const StreamEntrySource &e : entries) {
        std::vector<uint8_t> stored = e.Data;
        uint8_t flags = 0;
        if (e.Packing == StreamEntryPacking::Compressed) {
            stored = LZWriteBlock(e.Data);
            flags = ESTREAMENTRY_COMPRESSED;
        } else if (e.Packing == StreamEntryPacking::InPlace) {
            int chain = 0;
            stored = LZWriteInPlaceChain(e.Data, 1024, &chain);
            // The stored size is the chain length the packer reports, not the size of the buffer
            // it returns.
            stored.resize(static_cast<size_t>(chain));
            flags = ESTREAMENTRY_COMPRESSED_IN_PLACE;
        }
        // The padding belongs to no entry and is not counted in ChunkByteSize. A 200-byte header
        // chunk at 128 ends at 328, the 16 bytes after it at 344, so the first entry starts at
        // 384.
        file.resize(AlignUp(file.size(), 128), 0);
        eStreamingEntry r;
        std::memset(static_cast<void *>(&r), 0, sizeof(r));
        r.NameHash = e.NameHash;
        r.ChunkByteOffset = static_cast<uint32_t>(file.size());
        r.ChunkByteSize = static_cast<int32_t>(stored.size());
        // This is the size before packing; for a plain entry it equals ChunkByteSize.
        r.UncompressedSize = static_cast<int32_t>(e.Data.size());
        r.UserFlags = e.UserFlags;
        r.Flags = flags;
        records.push_back(r);
        l.Hashes.push_back(e.NameHash);
        l.EntryData.push_back(file.size());
        l.StoredBytes.push_back(stored.size());
        file.insert(file.end(), stored.begin(), stored.end());
    }
    if (!records.empty()) // an empty pack has no table to copy (and a null data())
        std::memcpy(file.data() + l.EntryTable, records.data(), records.size() * sizeof(eStreamingEntry));
    return file;
}

std::vector<uint8_t> MakeStreamedTextureEntry(const PlacedTexture &p) {
    // The pixel part is padded to 4 bytes, so the two records behind it start on a 4-byte boundary
    // of the entry.
    const size_t pixels = AlignUp(static_cast<size_t>(p.End - p.ImagePlacement), 4);
    std::vector<uint8_t> data(pixels + kStreamedTextureRecordBytes, 0);
    std::memcpy(data.data(), p.Source->Image.data(), p.Source->Image.size());
    // Placements count from the start of the whole pack's pixels. Subtracting the image's own
    // placement makes the palette relative to this entry: image at 256 and palette at 384 put the
    // palette at byte 128. A negative placement means there is no palette.
    if (p.PalettePlacement >= 0)
        std::memcpy(data.data() + (p.PalettePlacement - p.ImagePlacement), p.Source->Palette.data(),
                    p.Source->Palette.size());
    const TextureInfo info = MakeTextureInfo(p);
    const TextureInfoPlatInfo plat = MakeTexturePlatInfo(*p.Source);
    std::memcpy(data.data() + pixels, &info, sizeof(info));
    std::memcpy(data.data() + pixels + sizeof(info), &plat, sizeof(plat));
    return data;
}

bool WriteStreamingTexturePack(const TexturePackSource &pack, const std::vector<StreamEntryPacking> &packing,
                               std::vector<uint8_t> &out, StreamingPackLayout *layout, std::string *error) {
    std::vector<PlacedTexture> placed;
    // A pack that fails the checks leaves out and layout untouched.
    if (!PlaceTextures(pack, placed, nullptr, error))
        return false;
    ChunkWriter w;
    TexturePackLayout headerLayout;
    size_t table = 0;
    WriteTexturePackHeader(w, pack, placed, true, headerLayout, &table);
    std::vector<StreamEntrySource> entries;
    for (const PlacedTexture &p : placed) {
        StreamEntrySource e;
        e.NameHash = p.Hash;
        e.Data = MakeStreamedTextureEntry(p);
        // The placed textures are sorted by hash while packing follows source order, so the source
        // index is recovered from the pointer into pack.Textures.
        e.Packing = PackingOf(packing, static_cast<size_t>(p.Source - pack.Textures.data()));
        entries.push_back(std::move(e));
    }
    out = WriteStreamingPack(w.Bytes(), table, std::move(entries), layout);
    return true;
}

bool WriteStreamingSolidPack(const SolidListSource &list, const std::vector<StreamEntryPacking> &packing,
                             std::vector<uint8_t> &out, StreamingPackLayout *layout, std::string *error) {
    const std::string fault = CheckSolidList(list);
    if (!fault.empty()) {
        if (error)
            *error = fault;
        return false;
    }
    ChunkWriter w;
    SolidListLayout headerLayout;
    size_t table = 0;
    WriteSolidListHeader(w, list, headerLayout, true, &table);
    std::vector<StreamEntrySource> entries;
    for (size_t i = 0; i < list.Solids.size(); ++i) {
        const SolidSource &s = list.Solids[i];
        // Each solid gets a writer of its own, so its bytes form a separate entry that can be
        // packed and moved alone.
        ChunkWriter solid;
        SolidListLayout::Solid at;
        WriteSolid(solid, s, at);
        StreamEntrySource e;
        e.NameHash = s.NameHash ? s.NameHash : bStringHash(s.Name.c_str());
        e.Data = solid.Bytes();
        e.Packing = PackingOf(packing, i);
        entries.push_back(std::move(e));
    }
    out = WriteStreamingPack(w.Bytes(), table, std::move(entries), layout);
    return true;
}
