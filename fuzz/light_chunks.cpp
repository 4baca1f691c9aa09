// Arbitrary bytes as light packs, light materials and light-flare packs
// through their loaders. Every light a query can reach is then read at points of the
// loaded packs' trees and a context is filled; nothing may be read outside
// the input, and after unloading no pack may remain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/Flares.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/LightWriter.hpp"

namespace {

// Passes the line of the call, so a failure names the exact check in this harness.
#define Check(ok) TwFuzzCheckAt((ok), "light_chunks", __LINE__)

// Values read from the packs are stored here. A volatile store can't be dropped, so the reads
// behind it really happen.
volatile float gSink;

// Must run while the packs are still loaded and before the block is freed, because it follows the
// global list into that block.
void Drive(const char *block, int size) {
    const char *end = block + size;
    for (int k = 0; k < NumLightPacks; ++k) {
        const eLightPack *pack = LightPackList[k];
        // The header has to fit before its fields are used. Its counts then bound the arrays,
        // whose ends are checked the same way before any element is read.
        Check(reinterpret_cast<const char *>(pack + 1) <= end);
        if (const eLight *lights = pack->LightArray.get())
            Check(reinterpret_cast<const char *>(lights + pack->NumLights) <= end);
        const vAABBTree *tree = pack->LightTree.get();
        if (!tree)
            continue;
        Check(reinterpret_cast<const char *>(tree->NodeArray.get() + tree->TotalNodes) <= end);
        // At most 64 nodes per tree are queried, so an input with a huge node count can't stall
        // the run.
        for (int i = 0; i < tree->TotalNodes && i < 64; ++i) {
            const vAABB &n = tree->NodeArray.get()[i];
            eLightQuery q;
            const bVector3 p(n.PositionX, n.PositionY, n.PositionZ);
            Check(elQueryLightDatabase(&q, &p) <= eLightQuery::kMaxLights);
            gSink = q.AmbientR;
            alignas(16) eDynamicLightContext ctx;
            // Identity rotation, with the node's position in the last row: the object stands where
            // the query was made.
            bMatrix4 object{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(p.x, p.y, p.z, 1)};
            elSetupLightContext(&ctx, &ShaperLightsScenery, &object, nullptr, nullptr, nullptr, 0);
            gSink = ctx.LocalColourMatrix.v0.x;
        }
    }
    // An input may leave no default material, so null is accepted here.
    gSink = elGetDefaultLightMaterial() ? elGetDefaultLightMaterial()->feData.DiffusePower : 0.0f;
}

} // namespace

// The order matters: copy, load, read, unload, check the lists, free.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // 1 << 18 is 262144 bytes, which also keeps the later cast to int exact.
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    static bool started = false;
    if (!started) {
        started = true;
        elInit();
    }
    const int n = static_cast<int>(size);
    // An empty input still gets a one-byte block. With a base aligned to 64, a chunk's alignment
    // depends only on its offset in the input.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    std::vector<bChunk *> loaded, flarePacks;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        // The id and alignment are tested first, so the loader never sees other chunks. Only
        // chunks it accepts are remembered for unloading.
        if ((id == BCHUNK_LIGHT_PACK || id == BCHUNK_LIGHT_MATERIAL) && bChunkIsAligned(c, 16) &&
            LoaderLights(c))
            loaded.push_back(c);
    }
    Drive(static_cast<const char *>(block), n);
    for (int k = 0; k < NumLightFlarePacks; ++k) {
        const eLightFlarePackHeader *pack = LightFlarePackList[k];
        Check(reinterpret_cast<const char *>(pack + 1) <= static_cast<const char *>(block) + n);
        if (const eLightFlare *flares = pack->Flares.get()) {
            Check(reinterpret_cast<const char *>(flares + pack->NumUsable) <=
                  static_cast<const char *>(block) + n);
            for (int i = 0; i < pack->NumUsable; ++i)
                Check(flares[i].Type < ELF_NUM_TYPES);
        }
    }
    // Unloads in the reverse of loading order.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        UnloaderLights(*it);
    for (auto it = flarePacks.rbegin(); it != flarePacks.rend(); ++it)
        UnloaderLightFlares(*it);
    // Checked before the free: a pack left in a list would point into released memory when the
    // next input runs.
    Check(NumLightPacks == 0 && NumLightFlarePacks == 0);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    LightPackSource pack;
    pack.Section = 101;
    for (int i = 0; i < 14; ++i) {
        LightSource l;
        l.Name = "LAMP";
        // Type repeats every three lights and attenuation every two, so six lights cover each
        // pairing: light 0 is a spot without attenuation, light 3 a spot with far attenuation.
        l.Type = i % 3 == 0 ? ELIGHT_FREE_SPOT : i % 3 == 1 ? ELIGHT_OMNI : ELIGHT_AMBIENT;
        l.Attenuation = i % 2 ? ELIGHT_ATTENUATION_FAR : ELIGHT_ATTENUATION_NONE;
        l.Position[0] = static_cast<float>(i * 4);
        l.FarStart = 2.0f;
        l.FarEnd = 0.8f;
        pack.Lights.push_back(l);
    }
    WriteLightPack(w, pack);
    eLightMaterialData d{};
    d.DiffusePower = 1.0f;
    WriteLightMaterial(w, "DEFAULT", d);
    w.AlignChunk(16);
    WriteLightFlarePack(w, 101, {{ELF_LAMPPOST, 0, 12, 6}, {ELF_CATSEYE_ORANGE, 10, 0, 0}, {40, 1, 1, 1}});
    add(w.Bytes().data(), w.Bytes().size());
    TwAddKeptInputs("light_chunks", add);
}
