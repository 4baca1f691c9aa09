// Lookups of the renderer core: textures and solids by name hash, absent
// (rejected by the presence table) and present with the answering pack or
// list at the head, among several loaded packs and lists.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Host/display/Display.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/LoadedTable.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPacks = 8;
constexpr int kPerPack = 64;

struct Loaded {
    std::vector<void *> Blocks;
    std::vector<unsigned int> Present;
    std::vector<unsigned int> Absent;

    Loaded() {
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
            WriteTexturePack(w, pack);
            WriteSolidList(w, list);
            void *block = bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(128));
            std::memcpy(block, w.Bytes().data(), w.Bytes().size());
            LoadChunks(static_cast<bChunk *>(block), static_cast<int>(w.Bytes().size()),
                       pack.Filename.c_str());
            Blocks.push_back(block);
        }
        for (unsigned int i = 0; Absent.size() < 1024; ++i) {
            const unsigned int h = bStringHash(("ABSENT" + std::to_string(i)).c_str());
            if (!TextureLoadedTable.MayBeLoaded(h) && !SolidLoadedTable.MayBeLoaded(h))
                Absent.push_back(h);
        }
    }
};

Loaded &Data() {
    static Loaded data;
    return data;
}

void BM_GetTextureInfoAbsent(benchmark::State &state) {
    const std::vector<unsigned int> &hashes = Data().Absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetTextureInfo(hashes[i], 0, 0));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureInfoAbsent);

// One texture of the last pack loaded, asked for again and again: its pack
// answers at the head of the list after the first call.
void BM_GetTextureInfoPresentPackAtHead(benchmark::State &state) {
    const unsigned int h = Data().Present[kPerPack * kPacks / 2 + 5];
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
    eDisplayFrame();
    for (auto _ : state)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrameHeadless)->Unit(benchmark::kMicrosecond);

// What clearing both frame buffers (512 x 512, 32-bit) in memory costs.
void BM_MemsetBothFrameBuffers(benchmark::State &state) {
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
