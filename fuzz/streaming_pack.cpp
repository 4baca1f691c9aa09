// Reads arbitrary bytes as a streaming pack, once as textures and once as
// solids: the header phases, then every entry of its table requested,
// delivered, touched and unloaded, then the pack deleted. Every texture and
// solid the pack gave must lie in a block of the pack's, and afterwards no
// pack, entry count or streamed texture or solid may remain.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StreamingPackWriter.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A macro rather than a function, so that __LINE__ gives the line of the check that failed.
#define Check(ok) TwFuzzCheckAt((ok), "streaming_pack", __LINE__)

int Swallow(int, const char *) {
    return 1;
}

// The lists and pools set up here last for the whole process while the fuzz entry runs once per
// input. That is why Run compares list counts with those it took at its start and not with zero.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    bInitSharedStringPool(40960);
    InitQueuedFiles();
    InitResourceLoader();
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
}

// True when all n bytes at p lie inside one entry's block. The limit is the block's allocated
// size, not a size the table claims: in a block of 256 bytes, 64 bytes at offset 192 pass and at
// offset 193 fail. Entries without a block are skipped, so this only tells something between
// loading and unloading.
bool InBlock(const void *p, size_t n, const eStreamingPack *pack) {
    const uint8_t *q = static_cast<const uint8_t *>(p);
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i) {
        const uint8_t *b = pack->StreamingEntryTable[i].ChunkData.get();
        if (b && q >= b && q + n <= b + bGetMallocSize(b))
            return true;
    }
    return false;
}

// Waits for the loader, then services whatever is still pending. Eight rounds at most, so this
// loop ends even if loading never reports itself complete.
void Drain(eStreamPackLoader &loader, const char *name) {
    loader.WaitForLoadingToFinish(name);
    for (int i = 0; i < 8 && !IsResourceLoadingComplete(); ++i)
        ServiceResourceLoading();
}

void Run(eStreamPackLoader &loader, const char *name, bool textures) {
    const int packs = TexturePackList.CountElements();
    const int headers = SolidListHeaderList.CountElements();
    // Both solid lists are summed, so a solid counts the same whichever of the two it sits in.
    const int solids = SolidList.CountElements() + InvalidSolidList.CountElements();
    // A refused pack is a valid outcome for arbitrary bytes; there is then nothing to request or
    // delete.
    if (!loader.CreateStreamingPack(name, nullptr, nullptr, 0))
        return;
    Drain(loader, name);
    eStreamingPack *pack = loader.GetLoadedStreamingPack(name);
    Check(pack && pack->HeaderLoaded);
    std::vector<unsigned int> hashes;
    // The hashes come from the input, so one may appear twice and is then requested and unloaded
    // twice. At most 64 entries are taken.
    for (int i = 0; i < pack->StreamingEntryNumEntries && i < 64; ++i)
        hashes.push_back(pack->StreamingEntryTable[i].NameHash);
    loader.TestLoadStreamingEntry(hashes.data(), static_cast<int>(hashes.size()), 0, -1);
    loader.LoadStreamingEntry(hashes.data(), static_cast<int>(hashes.size()), nullptr, nullptr, 0, -1);
    Drain(loader, name);
    for (unsigned int h : hashes) {
        if (textures) {
            // The lookup is by hash alone and may give a texture that is not from this pack, so
            // its pack header is compared before its address is judged.
            TextureInfo *info = GetTextureInfo(h, 0, 0);
            if (info && info->GetTexturePack() &&
                info->GetTexturePack()->GetTexturePackHeader() == pack->pTexturePackHeader) {
                Check(InBlock(info, sizeof(TextureInfo), pack));
                // The record and its image are checked apart, since the image has its own pointer
                // and size; a texture without an image passes.
                Check(!info->ImageData ||
                      InBlock(info->ImageData.get(), static_cast<size_t>(info->ImageSize), pack));
            }
        } else if (eSolid *solid = eFindSolid(h, pack->SolidListHeader)) {
            Check(InBlock(solid, sizeof(eSolid), pack));
        }
    }
    loader.UnloadStreamingEntry(hashes.data(), static_cast<int>(hashes.size()));
    // Read before the deletion below, after which pack must not be used.
    Check(pack->NumLoadedStreamingEntries == 0 && pack->NumLoadedBytes == 0);
    loader.DeleteStreamingPack(name);
    Check(!loader.GetLoadedStreamingPack(name));
    Check(loader.NumLoadedStreamingEntries == 0 && loader.NumLoadedBytes == 0);
    Check(TexturePackList.CountElements() == packs);
    Check(SolidListHeaderList.CountElements() == headers);
    Check(SolidList.CountElements() + InvalidSolidList.CountElements() == solids);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bSetUserPutStringFunction(Swallow);
    Start();
    if (size > (1u << 18))
        return 0;
    MemoryFileWriter m;
    std::vector<uint8_t> bytes(size);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(bytes.data(), data, size);
    // One input goes under two names, so that both loaders read the same bytes.
    m.AddFile("FUZZTEX.BIN", bytes);
    m.AddFile("FUZZSOL.BIN", bytes);
    std::vector<uint8_t> image = m.Build();
    void *block = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(128));
    std::memcpy(block, image.data(), image.size());
    if (AddMemoryFile(block, static_cast<int>(image.size()), "fuzz streaming packs")) {
        Run(StreamingTexturePackLoader, "FUZZTEX.BIN", true);
        Run(StreamingSolidPackLoader, "FUZZSOL.BIN", false);
        // The files lie in the block, so they are withdrawn before it is freed.
        RemoveMemoryFile(block);
    }
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    TexturePackSource p;
    p.Name = "SEED";
    TextureSource t;
    t.Name = "SEED_TEX";
    t.Width = t.Height = 4;
    t.Compression = 32;
    t.Image.assign(64, 0x5A);
    // Three copies under different names, hence different hashes, each stored with the packing at
    // the same position in the list below.
    p.Textures = {t, t, t};
    p.Textures[1].Name = "SEED_LZ";
    p.Textures[2].Name = "SEED_INPLACE";
    std::vector<uint8_t> bytes;
    StreamingPackLayout layout;
    WriteStreamingTexturePack(
        p, {StreamEntryPacking::Plain, StreamEntryPacking::Compressed, StreamEntryPacking::InPlace}, bytes,
        &layout);
    add(bytes.data(), bytes.size());
    // A plain entry whose mip levels claim more than its image holds.
    for (size_t i = 0; i < layout.Hashes.size(); ++i)
        if (layout.Hashes[i] == bStringHash("SEED_TEX")) {
            // The texture record is the last part of the entry's stored bytes, so its place is
            // counted back from their end. The entry is found by hash, which does not rely on the
            // table keeping the order of the source list.
            const size_t at = layout.EntryData[i] + layout.StoredBytes[i] - kStreamedTextureRecordBytes;
            reinterpret_cast<TextureInfo *>(bytes.data() + at)->BaseImageSize = 1024;
        }
    add(bytes.data(), bytes.size());
    SolidListSource list;
    SolidSource s;
    s.Name = "SEED_SOLID";
    s.Textures = {0x66994F4A};
    StripSource strip;
    for (int i = 0; i < 4; ++i) {
        StripVertex v;
        // The low bit gives x and the next one y: 0 to 3 become (0,0), (1,0), (0,1) and (1,1), the
        // corners of a unit square.
        v.x = static_cast<float>(i & 1);
        v.y = static_cast<float>(i >> 1);
        strip.Vertices.push_back(v);
    }
    s.Strips.push_back(strip);
    list.Solids = {s, s};
    list.Solids[1].Name = "SEED_SOLID_LZ";
    WriteStreamingSolidPack(list, {StreamEntryPacking::Plain, StreamEntryPacking::Compressed}, bytes);
    add(bytes.data(), bytes.size());
    TwAddKeptInputs("streaming_pack", add);
}
