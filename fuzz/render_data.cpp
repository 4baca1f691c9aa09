// Loads arbitrary bytes as a bundle of render data (texture packs, pixel
// data, page ranges, PCA weights, solid lists), touches everything the
// loaders handed out, then unloads: every pointer the renderer keeps must
// lie inside the bundle, and unloading must leave no pack, solid, header or
// pixel-data record behind.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Bounds of the bundle under test, set for each input before anything is loaded; Inside measures
// against them.
const uint8_t *gBegin;
const uint8_t *gEnd;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Compares the length with the room left instead of computing p + n, which could overflow for a
// huge length. In a block of 100 bytes, 4 bytes at offset 96 pass and 5 do not.
bool Inside(const void *p, size_t n) {
    const uint8_t *q = static_cast<const uint8_t *>(p);
    return q >= gBegin && q <= gEnd && n <= static_cast<size_t>(gEnd - q);
}

// The engine's pools and lists are set up once per process and shared by all inputs, so each run
// has to leave them empty for the next.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    bInitSharedStringPool(40960);
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
}

void TouchTextures() {
    for (TexturePack *pack = TexturePackList.GetHead(); pack != TexturePackList.EndOfList();
         pack = pack->GetNext()) {
        TexturePackHeader *header = pack->GetTexturePackHeader();
        TextureIndexEntry *index = header->TextureIndexEntryTable.get();
        // An empty pack has no entries to read, so its table pointer is not judged.
        Check(pack->GetNumTextures() == 0 ||
              Inside(index, sizeof(TextureIndexEntry) * pack->GetNumTextures()));
        for (int i = 0; i < pack->GetNumTextures(); ++i) {
            TextureInfo *info = GetTextureInfo(index[i].NameHash, 1, 1);
            if (!info)
                continue;
            // The lookup goes by hash and not by pack, so it may return an info owned by another
            // pack. Only this pack's own infos are held to the layout checks.
            if (info->GetTexturePack() == pack) {
                // The record's length depends on its debug name, so the range is proved first; the
                // search for the terminator below then reads only bytes known to be in the bundle.
                Check(Inside(info, kStoredTextureInfoFixedBytes + info->DebugNameSize));
                Check(std::memchr(info->DebugName, 0, info->DebugNameSize) != nullptr);
                Check(Inside(info->GetPlatInfo(), sizeof(TextureInfoPlatInfo)));
            }
            if (uint8_t *image = info->ImageData.get())
                Check(Inside(image, static_cast<size_t>(info->ImageSize)));
            if (uint8_t *palette = info->PaletteData.get())
                Check(Inside(palette, info->PaletteSize > 0 ? static_cast<size_t>(info->PaletteSize) : 1));
        }
    }
}

void TouchSolids() {
    for (eSolid *solid : SolidList) {
        Check(Inside(solid, sizeof(eSolid)));
        Check(std::memchr(solid->Name, 0, sizeof(solid->Name)) != nullptr);
        if (eTextureEntry *t = solid->GetTextureTable())
            Check(Inside(t, sizeof(eTextureEntry) * static_cast<size_t>(solid->NumTextureTableEntries)));
        // Passing null asks for the first marker and passing a marker asks for the one after it,
        // until null ends the walk.
        for (ePositionMarker *m = solid->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); m;
             m = solid->GetPostionMarker(m))
            Check(Inside(m, sizeof(*m)));
        eSolidPlatInfo *info = solid->GetPlatInfo();
        if (!info)
            continue;
        for (int i = 0; i < info->NumStrips; ++i) {
            eStripEntry *e = info->GetStrip(i);
            Check(Inside(e, sizeof(*e)));
            // The number indexes the solid's texture table, so a strip in a solid with no table
            // entries fails here.
            Check(e->TextureNumber >= 0 && e->TextureNumber < solid->NumTextureTableEntries);
            uint8_t *data = info->GetStripData(e);
            // The size is stored in units of 16 bytes, so 3 means 48 bytes.
            Check(Inside(data, 16u * e->DataQWordSize));
            eStripDataE strip(data);
            const int n = strip.GetNumVerts();
            // The vertex count and compression come from the strip's own data. The layout they
            // imply must end within the size the strip entry states.
            Check(eStripData::Layout(strip.GetCompression(), n).End <= 16 * e->DataQWordSize);
            // Rewriting every vertex stays inside the strip, for the strips
            // the game rewrites (the others may share their bytes).
            if (!(e->Flags & STRIP_FLAG_REWRITABLE))
                continue;
            for (int v = 0; v < e->NumVerts; ++v) {
                // The id packs the strip number into the low 16 bits and the vertex number above
                // it: strip 1, vertex 2 is 0x20001.
                solid->SetSmoothVertex(static_cast<unsigned int>(i) | static_cast<unsigned int>(v) << 16, 0,
                                       0, 1);
                strip.SetXYZ(v, 0.5f, 0.5f, 0.5f);
                strip.SetST0(v, 0.5f, 0.5f);
            }
        }
        eSolidPlatInfo::CalcAutoK(solid);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20) || size < 8)
        return 0;
    Start();
    // The fuzzer's input is const and must not be changed, so the loaders get a private, aligned
    // copy that they may modify.
    void *block = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(128));
    if (!block)
        return 0;
    std::memcpy(block, data, size);
    gBegin = static_cast<uint8_t *>(block);
    gEnd = gBegin + size;
    auto *chunks = static_cast<bChunk *>(block);
    // Only bundles whose chunk structure verifies reach the loaders; the others are just freed.
    if (bVerifyChunks(chunks, static_cast<int>(size), nullptr, nullptr, nullptr)) {
        // The model is made before the load and bears the name of a solid in the seeds, so loading
        // can attach that solid to it. Unloading must detach it again, since the block it lies in
        // is freed below.
        eModel *model = new eModel;
        model->Init(bStringHash("SAMPLE_BOX"));
        LoadChunks(chunks, static_cast<int>(size), "FUZZ.BUN");
        TouchTextures();
        TouchSolids();
        UnloadChunks(chunks, static_cast<int>(size), "FUZZ.BUN");
        Check(model->GetSolid() == nullptr);
        delete model;
        // These lists and globals outlive the call, so an entry left behind would point into freed
        // memory when the next input runs.
        Check(TexturePackList.IsEmpty());
        Check(TextureVRAMDataHeaderList.IsEmpty());
        Check(SolidList.IsEmpty() && InvalidSolidList.IsEmpty() && SolidListHeaderList.IsEmpty());
        Check(DefaultTextureInfo == nullptr);
        Check(g_numGlobTpages == 0);
    }
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    TexturePackSource pack;
    TextureSource paletted;
    paletted.Name = "PALETTED";
    paletted.Width = paletted.Height = 8;
    paletted.Compression = TEXCOMP_8BIT;
    // One byte per pixel for 8 by 8, all choosing entry 3; the palette's 1024 bytes are 256
    // entries of 4 bytes.
    paletted.Image.assign(64, 3);
    paletted.Palette.assign(1024, 7);
    pack.Textures.push_back(paletted);
    TextureSource grey;
    grey.Name = "SOLIDGREY";
    grey.Width = grey.Height = 4;
    grey.Image.assign(64, 0x80);
    pack.Textures.push_back(grey);
    // The list holds copies, so the same source can be renamed and added again without changing
    // the earlier entry.
    grey.Name = "DEFAULT_TEXTURE";
    grey.NameHash = kDefaultTextureNameHash;
    pack.Textures.push_back(grey);
    // Mip levels: the loader checks they lie inside the image.
    TextureSource mipped;
    mipped.Name = "MIPPED";
    mipped.Width = mipped.Height = 8;
    mipped.MipLevels = 2;
    // Two levels at 4 bytes per pixel: 256 bytes for 8 by 8, then 64 for 4 by 4.
    mipped.Image.assign(8 * 8 * 4 + 4 * 4 * 4, 0x40);
    pack.Textures.push_back(mipped);
    ChunkWriter w;
    WriteTexturePack(w, pack);
    WriteTexturePageRanges(w, {PageRangeSource{0, 1, 0, 1, 0, 0x1234}});
    PcaWeightsSource pca;
    pca.TextureNameHash = bStringHash("SOLIDGREY");
    pca.Mean = {1, 2, 3};
    pca.Frames = {4, 5, 6};
    WritePcaWeights(w, pca);
    SolidListSource list;
    SolidSource box;
    box.Name = "SAMPLE_BOX";
    // Both hashes name textures from the pack above, and each strip's number picks one of the two.
    box.Textures = {bStringHash("PALETTED"), bStringHash("SOLIDGREY")};
    for (int s = 0; s < 2; ++s) {
        StripSource strip;
        strip.TextureNumber = s;
        // The two strips differ in their packing, so more than one compression goes through the
        // layout check.
        strip.XYZ16 = s == 0;
        strip.ST16 = s == 1;
        strip.Colours = s == 1;
        for (int v = 0; v < 6; ++v) {
            StripVertex vertex;
            // Six vertices form two columns and three rows; vertex 5 lands at (1, 2).
            vertex.x = static_cast<float>(v % 2);
            vertex.y = static_cast<float>(v / 2);
            strip.Vertices.push_back(vertex);
        }
        box.Strips.push_back(strip);
    }
    box.Markers.resize(2);
    list.Solids.push_back(box);
    SolidSource twin = box;
    twin.Name = "TWIN";
    list.Solids.push_back(twin);
    WriteSolidList(w, list);
    add(w.Bytes().data(), w.Bytes().size());
    // The same solids without any textures, so their texture hashes have nothing in the bundle to
    // match.
    ChunkWriter solids;
    WriteSolidList(solids, list);
    add(solids.Bytes().data(), solids.Bytes().size());
    // A pack refused for its index order whose header holds a stale pack
    // offset, which the unload must leave alone.
    ChunkWriter refused;
    TexturePackLayout layout;
    WriteTexturePack(refused, pack, &layout);
    std::vector<uint8_t> bytes = refused.Bytes();
    const uint32_t stale = 0x1230, big = 0xFFFFFFFFu;
    std::memcpy(bytes.data() + layout.HeaderPayload + offsetof(TexturePackHeader, pTexturePack), &stale, 4);
    // The largest 32-bit value in the first index entry cannot be followed by a greater one, which
    // breaks the sorted order.
    std::memcpy(bytes.data() + layout.IndexPayload, &big, 4);
    add(bytes.data(), bytes.size());
    TwAddKeptInputs("render_data", add);
}
