// The car renderer's per-view preparation: the level of detail from the
// car's size on screen, the visibility test and the frame matrices
// (PreRender), and the part culler.
#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"
#include "World/CarRenderInfo.hpp"

#include <benchmark/benchmark.h>

namespace {

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// Times one car's PreRender call against a single player view. The camera sits 8 units back on x
// and looks along +x, so the car at the origin lies ahead of it. The frame buffers are taken
// before the loop and given back after it, which keeps both costs out of the timing.
void BM_CarPreRender(benchmark::State &state) {
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    eAllocateFrameMallocBuffers(1024 * 1024, 0);
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(-8.0f, 0.5f, 1.5f);
    camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
    view->pCamera = &camera;
    view->H = 300.0f;
    view->PlatInfo->WorldClipGBMatrix = nullptr;
    CarRenderInfo info;
    info.mMaxLodLevel = CARPART_LOD_D;
    info.AABBMin = bVector3(-0.3f, -0.2f, -0.1f);
    info.AABBMax = bVector3(0.3f, 0.2f, 0.2f);
    const bVector3 at(0.0f, 0.0f, 0.0f);
    int drawn = 0;
    for (auto _ : state) {
        // Four frame blocks a call: start the buffer again before it fills.
        if (CurrentBufferEnd - CurrentBufferPos < 4096)
            CurrentBufferPos = CurrentBufferStart;
        // The returned values are summed, and the check after the loop expects exactly one per
        // call, so a call that returns 0 turns the run into an error instead of a fast time.
        drawn += info.PreRender(view, &at, &kIdentity, &kIdentity, 0);
    }
    benchmark::DoNotOptimize(drawn);
    if (drawn != static_cast<int>(state.iterations()))
        state.SkipWithError("the car was not drawn");
    state.SetItemsProcessed(state.iterations());
    // The view outlives this function but the camera is a local, so the pointer must be cleared
    // before returning.
    view->pCamera = nullptr;
    eFreeFrameMallocBuffers();
}
BENCHMARK(BM_CarPreRender);

// Places every cullable part at the same offset once, then times only CullParts from a fixed eye
// point.
void BM_CarPartCuller(benchmark::State &state) {
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    CarPartCuller culler;
    const bVector3 tyre(1.3f, 0.8f, 0.3f);
    for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p)
        culler.InitPart(static_cast<eCullableCarParts>(p), &tyre);
    const bVector3 eye(-6.0f, 2.0f, 1.5f);
    for (auto _ : state) {
        culler.CullParts(&eye, 0x0400, false);
        benchmark::DoNotOptimize(culler.CarPartInfoTable[0].IsVisible);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarPartCuller);

} // namespace
