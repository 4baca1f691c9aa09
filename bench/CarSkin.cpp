// Skin builds of three sample vinyl layers into a 512 x 512 skin: a full
// build into an 8-bit skin, a rebuild while the top layer is edited (the
// 8-bit fast mode over the compressed cache), and, for the ratio, one vinyl
// drawn straight through the rasteriser at that size. A step of the vinyl
// move screen in fast vinyl mode (the part's transform step and preview,
// the preview ride with its edited layer open, the skin rebuild it asks
// for) goes against the edited layer's rebuild alone (goal: 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "World/SkinWorld.hpp"
#include "tools/lib/VinylPicture.hpp"

namespace {

constexpr int kSize = 512;

SkinWorld &World(bool eightBitCanvas) {
    static SkinWorld *world = [] {
        auto *w = new SkinWorld(kSize);
        if (!w->Ready() || !w->AddLayers({"STRIPE", "FLAME", "ORB"}))
            std::abort();
        return w;
    }();
    static int canvas = -1;
    if (canvas != static_cast<int>(eightBitCanvas)) {
        if (!world->LoadTextures(eightBitCanvas))
            std::abort();
        canvas = eightBitCanvas;
    }
    return *world;
}

int Finish(CarSkinManager &m) {
    int r = 1;
    for (int n = 0; r == 1 && n < 1000000; ++n)
        r = m.DoTask();
    return r;
}

void BM_FullSkinBuild8Bit(benchmark::State &state) {
    SkinWorld &w = World(false);
    w.mRide.CloseVinylLayer();
    w.mRide.SetFastVinyl(0);
    w.mRide.mCompositeSkinHash = bStringHash("DUMMY_SKIN2");
    CarSkinManager m;
    for (auto _ : state) {
        m.m_DummySkinAllocMan.Reset();
        if (!m.Initialize(&w.mRide) || Finish(m) != 2)
            state.SkipWithError("the build failed");
    }
}
BENCHMARK(BM_FullSkinBuild8Bit)->Unit(benchmark::kMillisecond);

void BM_EditedTopLayerRebuild8Bit(benchmark::State &state) {
    SkinWorld &w = World(true);
    w.mRide.OpenVinylLayer(2);
    w.mRide.SetFastVinyl(1);
    w.mRide.mCompositeSkinHash = bStringHash("DUMMY_SKIN2");
    CarSkinManager m;
    m.m_EditBudgetMs = 1e9f; // one call builds it
    if (!m.Initialize(&w.mRide) || Finish(m) != 2)
        state.SkipWithError("the first build failed");
    uint8_t turn = 0;
    for (auto _ : state) {
        VinylSystem::VinylTransformPacked t;
        t.rotation = ++turn;
        w.mRide.SetVinylTransform(2, t);
        if (!m.Initialize(&w.mRide) || Finish(m) != 2 || !m.m_CopyLowerLayers)
            state.SkipWithError("the rebuild failed or drew the lower layers");
    }
    w.mRide.CloseVinylLayer();
    w.mRide.SetFastVinyl(0);
}
BENCHMARK(BM_EditedTopLayerRebuild8Bit)->Unit(benchmark::kMillisecond);

void BM_VinylTransformStepFastVinyl(benchmark::State &state) {
    SkinWorld &w = World(true);
    DBCarPart *orb = w.VinylPart("ORB");
    if (!orb) {
        state.SkipWithError("no vinyl part");
        return;
    }
    auto *part = new VinylSelectablePart(2, orb);
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    gCarCustomizeManager.PushPart(part, PLAYER_1);
    w.mRide.OpenVinylLayer(2);
    w.mRide.SetFastVinyl(1);
    w.mRide.mCompositeSkinHash = bStringHash("DUMMY_SKIN2");
    CarSkinManager m;
    m.m_EditBudgetMs = 1e9f;
    if (!m.Initialize(&w.mRide) || Finish(m) != 2)
        state.SkipWithError("the first build failed");
    RideInfo preview;
    int step = 1;
    for (auto _ : state) {
        // Up and down in turn, so the vinyl stays in the skin.
        step = -step;
        part->SetTransformData(VINYL_TRANSLATEY, step);
        preview = w.mRide;
        preview.SetVinylTransform(2, part->GetTransform());
        preview.OpenVinylLayer(2);
        preview.SetFastVinyl(1);
        if (!m.Initialize(&preview) || Finish(m) != 2 || !m.m_CopyLowerLayers)
            state.SkipWithError("the rebuild failed or drew the lower layers");
    }
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    w.mRide.CloseVinylLayer();
    w.mRide.SetFastVinyl(0);
}
BENCHMARK(BM_VinylTransformStepFastVinyl)->Unit(benchmark::kMillisecond);

void BM_OneVinylRasterization(benchmark::State &state) {
    World(false);
    VinylSystem::Vinyl *orb = VinylSystem::gVinylManager.GetVinyl(bStringHash("ORB"));
    VinylCanvas canvas(kSize, kSize);
    for (auto _ : state)
        canvas.Draw(orb);
}
BENCHMARK(BM_OneVinylRasterization)->Unit(benchmark::kMillisecond);

} // namespace
