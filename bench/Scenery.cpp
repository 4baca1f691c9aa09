// Scenery culling for the player view over one section of placed instances
// (instances tested per second), and filling dynamic light contexts from
// the scenery rig and a light pack (contexts per second).

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"
#include "Render/View.hpp"
#include "World/Scenery.hpp"
#include "World/VectorizedCulling.hpp"
#include "World/WorldRender.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "tools/lib/LightWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies the bytes to a 16-byte aligned address inside a new block and returns that address. The
// 16 spare bytes leave room for rounding up: a block at 0x1008 gives 0x1017, masked to 0x1010. The
// result is not the start of the allocation, so only the block may free it, and the block must
// outlive every use of the chunk.
bChunk *InArena(const std::vector<uint8_t> &bytes, std::unique_ptr<uint8_t[]> &block) {
    block.reset(new uint8_t[bytes.size() + 16]);
    auto *at = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(block.get()) + 15) & ~uintptr_t(15));
    std::memcpy(at, bytes.data(), bytes.size());
    return reinterpret_cast<bChunk *>(at);
}

void BM_DoCulling(benchmark::State &state) {
    eAllocateFrameMallocBuffers(4u << 20, 0);
    ScenerySectionSource s;
    SceneryInfoSource post;
    post.Name = "post";
    post.Models[0] = post.Models[2] = bStringHash("POST");
    s.Infos = {post};
    // A 10 x 10 grid inside the view's unit clip cube (the identity).
    for (int i = 0; i < 100; ++i) {
        SceneryInstanceSource in;
        // i = 37 is column 7, row 3, at x = 0.36 and y = -0.36. The last column is at 0.72, so
        // with the half size of 0.05 every post stays between -1 and 1.
        in.Position[0] = -0.9f + 0.18f * (i % 10);
        in.Position[1] = -0.9f + 0.18f * (i / 10);
        in.HalfSize[0] = in.HalfSize[1] = in.HalfSize[2] = 0.05f;
        s.Instances.push_back(in);
    }
    ChunkWriter w;
    WriteScenerySection(w, s);
    std::unique_ptr<uint8_t[]> block;
    bChunk *chunk = InArena(w.Bytes(), block);
    LoaderScenery(chunk);
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(-2, 0, 0);
    camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
    // The camera is a local object, so the view's own pointer is kept and put back before this
    // function returns.
    Camera *saved = view->pCamera;
    view->pCamera = &camera;
    view->H = 4000.0f;
    view->PlatInfo->WorldClipGBMatrix = nullptr;
    int64_t tested = 0;
    for (auto _ : state) {
        // One pass is one frame, so the buffer swap and the cull setup are timed together with the
        // culling.
        eSwapFrameMallocBuffers();
        GrandSceneryCullInfo cull;
        cull.Init();
        cull.SetupSceneryCullInfo(view, 0);
        cull.DoCulling();
        tested += cull.SceneryCullInfos[0].DebugObjectsInView;
        benchmark::DoNotOptimize(cull.pCurrentDrawInfo);
    }
    state.counters["instances/s"] =
        benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
    view->pCamera = saved;
    UnloaderScenery(chunk);
    eFreeFrameMallocBuffers();
}
BENCHMARK(BM_DoCulling);

// The same frames culled from the sections' flat per-view lists on VU0
// (list entries read per second), beside the tree walk over the same
// sections: ten sections of 100 instances in the player view.
void CullFrames(benchmark::State &state, bool vectorised) {
    // Loaded in both modes, so that the two runs differ only in the culling switch and in what
    // they count.
    Host::Vu::Cull::LoadCullPrograms();
    eAllocateFrameMallocBuffers(8u << 20, 0);
    std::vector<std::unique_ptr<uint8_t[]>> blocks(10);
    std::vector<bChunk *> chunks;
    for (int section = 0; section < 10; ++section) {
        ScenerySectionSource s;
        s.Section = 101 + section;
        SceneryInfoSource post;
        post.Name = "post";
        post.Models[0] = post.Models[1] = post.Models[2] = bStringHash("POST");
        s.Infos = {post};
        for (int i = 0; i < 100; ++i) {
            SceneryInstanceSource in;
            in.Position[0] = -0.9f + 0.18f * (i % 10);
            in.Position[1] = -0.9f + 0.18f * (i / 10);
            // Each section is one layer of the cube, from z = -0.9 for the first to 0.72 for the
            // tenth, so no two posts share a place.
            in.Position[2] = -0.9f + 0.18f * section;
            in.HalfSize[0] = in.HalfSize[1] = in.HalfSize[2] = 0.05f;
            s.Instances.push_back(in);
        }
        ChunkWriter w;
        WriteScenerySection(w, s);
        chunks.push_back(InArena(w.Bytes(), blocks[static_cast<size_t>(section)]));
        LoaderScenery(chunks.back());
    }
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(-2, 0, 0);
    camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
    Camera *saved = view->pCamera;
    const eViewPlatInfo saved_plat = *view->PlatInfo;
    view->pCamera = &camera;
    view->H = 4000.0f;
    view->PlatInfo->WorldClipGBMatrix = nullptr;
    // The six faces of the unit cube as x, y, z factors and a constant; the sum is positive
    // inside. For {-1, 0, 0, 1}, x = 0.72 gives 0.28, while x = 1.2 gives -0.2.
    const float planes[6][4] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i)
        view->PlatInfo->ClippingPlanes[i] = bVector4(planes[i][0], planes[i][1], planes[i][2], planes[i][3]);
    VectorizeCullingOn = vectorised ? 1 : 0;
    // The player view's list entries read a frame, padding included.
    int64_t per_frame = 0;
    // The loaded sections do not change during the run, so this sum is taken once, outside the
    // timed loop.
    for (int section = 0; section < 10; ++section)
        per_frame += GetScenerySectionHeader(101 + section)
                         ->pVectorizedInfo.get()
                         ->mViewCullInfo[EVIEW_PLAYER1]
                         .EntriesRead();
    int64_t entries = 0, drawn = 0;
    for (auto _ : state) {
        eSwapFrameMallocBuffers();
        GrandSceneryCullInfo cull;
        cull.Init();
        cull.SetupSceneryCullInfo(view, 0);
        cull.DoCulling();
        // Draw records written this frame, as a pointer difference. The sum shows whether anything
        // survived culling at all.
        drawn += cull.pCurrentDrawInfo - cull.pFirstDrawInfo;
        // The list size is fixed per frame, while the tree's count is read after each cull. The
        // two rates count different things, so compare the modes by time per frame.
        entries += vectorised ? per_frame : cull.SceneryCullInfos[0].DebugObjectsInView;
        benchmark::DoNotOptimize(cull.pCurrentDrawInfo);
    }
    // The switch is global, so it goes back to 0 for benchmarks that run later.
    VectorizeCullingOn = 0;
    // This marks the run as failed but does not return, so the restoring and unloading below still
    // happen.
    if (drawn == 0)
        state.SkipWithError("nothing was drawn");
    state.counters[vectorised ? "entries/s" : "instances/s"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
    view->pCamera = saved;
    *view->PlatInfo = saved_plat;
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        UnloaderScenery(*it);
    eFreeFrameMallocBuffers();
}

void BM_VectorizedCulling(benchmark::State &state) {
    CullFrames(state, true);
}
BENCHMARK(BM_VectorizedCulling);

void BM_TreeCullingSameFrames(benchmark::State &state) {
    CullFrames(state, false);
}
BENCHMARK(BM_TreeCullingSameFrames);

// Times one context setup for an object at (3, 1, 0), among eight lamps one unit apart at x = 0 to
// 7. The setup call takes no pack argument: the lamps reach it through the loader, so the pack
// must stay loaded until the loop ends.
void BM_SetupLightContext(benchmark::State &state) {
    LightPackSource pack;
    for (int i = 0; i < 8; ++i) {
        LightSource l;
        l.Name = "LAMP";
        l.Position[0] = static_cast<float>(i);
        l.Size = 30.0f;
        pack.Lights.push_back(l);
    }
    ChunkWriter w;
    WriteLightPack(w, pack);
    std::unique_ptr<uint8_t[]> block;
    bChunk *chunk = InArena(w.Bytes(), block);
    LoaderLights(chunk);
    alignas(16) eDynamicLightContext ctx;
    bMatrix4 object{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(3, 1, 0, 1)};
    bMatrix4 view{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    bVector4 eye(0, 0, 5, 1);
    for (auto _ : state) {
        elSetupLightContext(&ctx, &ShaperLightsScenery, &object, &view, &eye, nullptr, 0);
        benchmark::DoNotOptimize(ctx.LocalColourMatrix.v0.x);
    }
    state.counters["contexts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    UnloaderLights(chunk);
}
BENCHMARK(BM_SetupLightContext);

} // namespace
