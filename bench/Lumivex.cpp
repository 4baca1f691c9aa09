// Lookups of the renderer core: textures and solids by name hash, absent
// (rejected by the presence table) and present with the answering pack or
// list at the head, among several loaded packs and lists.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/display/Display.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/LoadedTable.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPacks = 8;
constexpr int kPerPack = 64;

// Eight texture packs and eight solid lists, loaded through the chunk loaders, with hashes that
// are in them and hashes that are not. The blocks stay allocated for as long as the program runs.
struct Loaded {
    std::vector<void *> Blocks;
    std::vector<unsigned int> Present;
    std::vector<unsigned int> Absent;

    Loaded() {
        // The shared strings, models, textures and solids are set up before the first LoadChunks,
        // which adds to them.
        bInitSharedStringPool(40960);
        eInitModels();
        eInitTextures();
        eInitSolids();
        elInit();
        for (int p = 0; p < kPacks; ++p) {
            TexturePackSource pack;
            pack.Name = "PACK" + std::to_string(p);
            pack.Filename = pack.Name + ".BIN";
            SolidListSource list;
            list.Filename = "LIST" + std::to_string(p) + ".BIN";
            for (int t = 0; t < kPerPack; ++t) {
                // A texture and a solid share each name, so one hash in Present serves both kinds
                // of lookup.
                const std::string name = "T" + std::to_string(p) + "_" + std::to_string(t);
                TextureSource texture;
                texture.Name = name;
                texture.Width = texture.Height = 2;
                texture.Image.assign(16, 1);
                pack.Textures.push_back(texture);
                SolidSource solid;
                solid.Name = name;
                list.Solids.push_back(solid);
                Present.push_back(bStringHash(name.c_str()));
            }
            ChunkWriter w;
            // The pack and the list go into one block and are loaded by a single call, under the
            // pack's file name.
            WriteTexturePack(w, pack);
            WriteSolidList(w, list);
            void *block = bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(128));
            std::memcpy(block, w.Bytes().data(), w.Bytes().size());
            LoadChunks(static_cast<bChunk *>(block), static_cast<int>(w.Bytes().size()),
                       pack.Filename.c_str());
            Blocks.push_back(block);
        }
        // Keeps a name only if both presence tables rule it out, so these lookups end at that
        // first test. This must follow the loading, when the tables are filled. Names that a table
        // cannot rule out are passed over until there are 1,024.
        for (unsigned int i = 0; Absent.size() < 1024; ++i) {
            const unsigned int h = bStringHash(("ABSENT" + std::to_string(i)).c_str());
            if (!TextureLoadedTable.MayBeLoaded(h) && !SolidLoadedTable.MayBeLoaded(h))
                Absent.push_back(h);
        }
    }
};

Loaded &Data() {
    // Built on first use and shared by the benchmarks, so the renderer is set up only once.
    static Loaded data;
    return data;
}

void BM_GetTextureInfoAbsent(benchmark::State &state) {
    const std::vector<unsigned int> &hashes = Data().Absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetTextureInfo(hashes[i], 0, 0));
        // The mask wraps the index: 1023 + 1 = 1024 becomes 0. It relies on Absent holding 1,024
        // hashes, a power of two.
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureInfoAbsent);

// One texture of the last pack loaded, asked for again and again: its pack
// answers at the head of the list after the first call.
void BM_GetTextureInfoPresentPackAtHead(benchmark::State &state) {
    // The index is 64 * 8 / 2 + 5 = 261, which is entry 5 of pack 4, the name "T4_5".
    const unsigned int h = Data().Present[kPerPack * kPacks / 2 + 5];
    // This call is not timed. It brings the answering pack to the head, so the loop measures only
    // the settled case.
    GetTextureInfo(h, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTextureInfo(h, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureInfoPresentPackAtHead);

void BM_eFindSolidAbsent(benchmark::State &state) {
    const std::vector<unsigned int> &hashes = Data().Absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eFindSolid(hashes[i]));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_eFindSolidAbsent);

void BM_eFindSolidPresentListAtHead(benchmark::State &state) {
    const unsigned int h = Data().Present[kPerPack * kPacks / 2 + 5];
    // Not timed either: it puts the answering list at the head before the loop starts.
    eFindSolid(h);
    for (auto _ : state)
        benchmark::DoNotOptimize(eFindSolid(h));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_eFindSolidPresentListAtHead);

// An empty frame headless: the wait for the last one, the chains built,
// run by the hardware (the clear), the completion interrupt and the field
// that shows it.
void BM_EmptyFrameHeadless(benchmark::State &state) {
    Host::Display::SetHeadless(true);
    // GS memory laid out, frame memory and the microcode, as at boot.
    InitVRAM();
    // The library may call this function several times, so the buffers are allocated only if there
    // are none yet.
    if (!FrameMemoryBuffer[0])
        eAllocateFrameMallocBuffers(256 * 1024, 0);
    Host::Vu::RegisterStripPrograms();
    DownloadVUCode();
    // One frame goes ahead of the count, so that the first timed frame also has an earlier one to
    // wait for.
    eDisplayFrame();
    const uint64_t drawn = Host::Gs::PrimitivesDrawn();
    for (auto _ : state)
        eDisplayFrame();
    // The last frame may still be drawing when the loop ends. Without this wait its clear could be
    // missing from the count, which has to grow by exactly one per iteration.
    eWaitUntilRenderingDone();
    // One clear of colour and depth per frame.
    if (Host::Gs::PrimitivesDrawn() - drawn != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame was not cleared");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrameHeadless)->Unit(benchmark::kMicrosecond);

// What clearing both frame buffers (512 x 512, 32-bit) in memory costs.
void BM_MemsetBothFrameBuffers(benchmark::State &state) {
    // Two buffers of 512 * 512 pixels at 4 bytes each, 2,097,152 bytes in all.
    std::vector<uint8_t> buffers(2 * 512 * 512 * 4);
    for (auto _ : state) {
        std::memset(buffers.data(), 0x80, buffers.size());
        benchmark::DoNotOptimize(buffers.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemsetBothFrameBuffers)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A sorted table of 4,096 streaming entries, searched for keys in it.
void BM_ScanHashTableKey32(benchmark::State &state) {
    std::vector<eStreamingEntry> table(4096);
    for (size_t i = 0; i < table.size(); ++i) {
        std::memset(&table[i], 0, sizeof(eStreamingEntry));
        // The product wraps at 32 bits and is then halved, which scatters the hashes: entry 1 gets
        // 1327217880 and entry 2 gets 506952113. They come out unordered, hence the sort below,
        // which the search depends on.
        table[i].NameHash = static_cast<uint32_t>(i) * 2654435761u >> 1;
    }
    std::sort(table.begin(), table.end(),
              [](const eStreamingEntry &a, const eStreamingEntry &b) { return a.NameHash < b.NameHash; });
    std::vector<unsigned int> keys;
    // Takes 1,366 keys from the table itself, so each search finds a match. The factor 997 spreads
    // them: i = 3 reads entry 2991 and i = 6 reads 5982 - 4096 = 1886.
    for (size_t i = 0; i < table.size(); i += 3)
        keys.push_back(table[(i * 997) % table.size()].NameHash);
    size_t k = 0;
    for (auto _ : state) {
        void *hit = ScanHashTableKey32(keys[k], table.data(), static_cast<int>(table.size()), 0,
                                       static_cast<int>(sizeof(eStreamingEntry)));
        benchmark::DoNotOptimize(hit);
        // The number of keys is not a power of two, so the index is reset by a comparison and not
        // by a mask.
        if (++k == keys.size())
            k = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ScanHashTableKey32);

// Four solids of 2,500 smooth vertices each, every seam vertex shared by
// all four; the platform vertices they smooth lie in 25 strips of 100.
struct SmoothSolids {
    void *Block = nullptr;
    eSolid *Solids[4] = {};

    SmoothSolids() {
        Data(); // the renderer, once
        SolidListSource list;
        for (int s = 0; s < 4; ++s) {
            SolidSource solid;
            solid.Name = "SMOOTH" + std::to_string(s);
            solid.Textures = {kDefaultTextureNameHash};
            for (int strip = 0; strip < 25; ++strip) {
                StripSource st;
                for (int v = 0; v < 100; ++v) {
                    StripVertex vertex;
                    // The vertices form a flat grid: vertex 40 of strip 3 lies at x = 40, y = 3.
                    vertex.x = static_cast<float>(v);
                    vertex.y = static_cast<float>(strip);
                    st.Vertices.push_back(vertex);
                }
                solid.Strips.push_back(st);
            }
            for (int i = 0; i < 2500; ++i) {
                // The hash depends on i alone, so vertex i has the same one in all four solids,
                // and that is what makes it a shared seam. The values rise in steps of 16 from 1:
                // i = 2 gives 33.
                const uint32_t hash = static_cast<uint32_t>(i) * 16u + 1u;
                // The normals differ from solid to solid, so there is something to smooth: solid 0
                // has (127, 0, 10) and solid 3 has (67, 60, 10).
                solid.SmoothVertices.push_back(eSmoothVertex{hash, static_cast<uint8_t>(i % 4),
                                                             static_cast<int8_t>(127 - s * 20),
                                                             static_cast<int8_t>(s * 20), 10});
                // Ties the smooth vertex to its platform vertex, with the strip in the low 16 bits
                // and the place in the strip in the high 16 bits. Vertex 1234 becomes strip 12,
                // place 34. The last one, 2499, is strip 24, place 99, which just fits the 25
                // strips of 100 built above.
                solid.SmoothVertexPlats.push_back(eSmoothVertexPlat{
                    hash, 0xFu, static_cast<uint32_t>(i / 100) | (static_cast<uint32_t>(i % 100) << 16)});
            }
            list.Solids.push_back(solid);
        }
        ChunkWriter w;
        WriteSolidList(w, list);
        Block = bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(128));
        std::memcpy(Block, w.Bytes().data(), w.Bytes().size());
        LoadChunks(static_cast<bChunk *>(Block), static_cast<int>(w.Bytes().size()), "SMOOTH.BUN");
        // The solids are found by name hash once loaded. A failed lookup leaves a null pointer,
        // which the benchmark tests before it passes the array on.
        for (int s = 0; s < 4; ++s)
            Solids[s] = eFindSolid(bStringHash(("SMOOTH" + std::to_string(s)).c_str()));
    }
};

void BM_eSmoothNormals(benchmark::State &state) {
    static SmoothSolids solids;
    for (eSolid *s : solids.Solids)
        if (!s) {
            state.SkipWithError("the solids did not load");
            return;
        }
    for (auto _ : state)
        benchmark::DoNotOptimize(eSmoothNormals(solids.Solids, 4));
    // 10,000 is 4 solids of 2,500 smooth vertices, so the rate is in vertices. It has to follow
    // the sizes in SmoothSolids.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_eSmoothNormals)->Unit(benchmark::kMillisecond);

} // namespace
