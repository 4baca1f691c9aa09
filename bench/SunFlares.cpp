// The sun and its lens flare for one view on the software GS: the sun's
// three layers and a lens-flare set of five elements built as
// occlusion-tested flares, then each one's depth capture, palette load and
// mask packets built and run (goal: 0.3 ms with the GS work). The flares'
// own textured quads go through the frame's quad lists and are not in this
// figure.
#include "Camera/Camera.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eSunE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/LensFlare.hpp"
#include "Render/View.hpp"
#include "World/Sun/Sun.hpp"

#include "support/BenchGsChain.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;
// Both the screen size handed to BenchStartScreen and the extent of the depth fill in Start. The
// fill's buffer width of 8 counts units of 64 pixels, so 8 * 64 has to stay equal to this 512.
constexpr int kSize = 512;

// SunInfoTable and SunTextures are pointed at these arrays, so they need static lifetime rather
// than living inside Start.
SunChunkInfo gSuns[2];
TextureInfo gTextures[NUM_SUN_TEXTURES];
LensFlare gFlare(1, 5);

// The library may call the benchmark function several times while it settles on an iteration
// count. The static flag makes the setup run on the first call only.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    View *p1 = BenchStartScreen(kSize);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    Host::Gs::PowerOnReset();
    // A building's edge through the sun's block: half the samples hidden.
    const eRenderTarget &d = *p1->GetRenderTarget();
    // ZBufferAddress counts GS pages and the write takes a block address; a page holds 32 blocks,
    // hence the factor. Columns 0 to 199 get depth 0x3000 and the rest 0, so the edge stands at x
    // = 200, the same value as SunPosX below.
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            Host::Gs::Memory().Write(Host::Gs::LayoutOf(Host::Gs::PSMZ24),
                                     static_cast<uint32_t>(d.ZBufferAddress) * 32, 8, x, y,
                                     x < 200 ? 0x3000u : 0u);
    for (SunChunkInfo &s : gSuns) {
        // Clears the whole record first, so each field not set below is zero.
        std::memset(&s, 0, sizeof(s));
        s.Version = kSunInfoVersion;
        for (int i = 0; i < 3; ++i) {
            SunLayer &l = s.SunLayers[i];
            // The sizes come out as 40, 100 and 160, and layer i uses texture i.
            l.Texture = i, l.IntensityScale = 1.0f, l.Size = 40.0f + 60.0f * i, l.SweepAngleAmount = 0.5f;
            l.Colour[0] = l.Colour[1] = l.Colour[2] = 255;
        }
    }
    gSuns[0].NameHash = bStringHash("MIDDAY");
    gSuns[1].NameHash = bStringHash("SUNSET");
    SunInfoTable = gSuns, NumSunInfo = 2;
    for (int i = 0; i < NUM_SUN_TEXTURES; ++i)
        SunTextures[i] = &gTextures[i];
    // Spreads the five elements evenly: the size arguments run from 0.05 to 0.13 and the last two
    // floats from -1 to 1, with element 2 at 0.
    for (int e = 0; e < 5; ++e) {
        gFlare.InitElement(0, e, 0.05f + 0.02f * e, 0.05f + 0.02f * e, -1, -1.0f + 0.5f * e, -1.0f + 0.5f * e,
                           nullptr);
        // The modulo keeps the index inside gTextures whatever NUM_SUN_TEXTURES is.
        gFlare.elements[0][e].mTextureInfoP = &gTextures[e % NUM_SUN_TEXTURES];
        gFlare.elements[0][e].active = 1;
        const float stretch[6] = {0.2f, 2.0f, 0, 0, 0, 0}, fade[6] = {0.5f, 0.2f, 0, 0, 0, 0};
        const float shift[6] = {1, 0.5f, 1, 0.5f, 1, 0.5f}, rotate[6] = {30, 0, 0, 0, 0, 0};
        gFlare.ModifyElement(0, static_cast<unsigned>(e), LPROP_Stretch, stretch);
        gFlare.ModifyElement(0, static_cast<unsigned>(e), LPROP_Scale, stretch);
        gFlare.ModifyElement(0, static_cast<unsigned>(e), LPROP_Fade, fade);
        gFlare.ModifyElement(0, static_cast<unsigned>(e), LPROP_ColShift, shift);
        gFlare.ModifyElement(0, static_cast<unsigned>(e), LPROP_Rotate, rotate);
    }
    SunPosX = 200.0f, SunPosY = 150.0f;
}

void BM_SunLensFlareOcclusionOneView(benchmark::State &state) {
    Start();
    // Held for the whole run; being recursive, it can be taken again by this thread without
    // deadlock.
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    View *view = View::GetView(EVIEW_PLAYER1);
    eRenderTarget *target = view->GetRenderTarget();
    const bVector3 sun(0.0f, 0.0f, 0.0f);
    testCenter = 1; // the sun's flare line through the screen centre
    double total = 0;
    int flares = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        eSwapFrameMallocBuffers();
        eDmaChain *chain = BenchChain();
        chain->Init();
        StuffSun(view);
        gFlare.Update(0, &sun, view, 1.0f);
        gFlare.Render(0);
        // Read before DiscardAll empties the set; the counter reports the last iteration's value.
        flares = OccludedFlare::Count();
        eUploadFlareMaskImage(chain);
        for (OccludedFlare *f = sFlareList.GetHead(); f != sFlareList.EndOfList(); f = f->GetNext()) {
            // Order matters: the depth captured around the flare's centre is what the next call
            // loads into the palette, and the mask is built last.
            eCaptureDepth(target, chain, f->mCentreX, f->mCentreY);
            StuffFlareDepthIntoPalette(target, chain, f->mTex);
            eStuffFlareMask(target, chain, *f);
        }
        BenchRunChain(chain);
        // Inside the timed span, and needed so that flares do not pile up from one iteration to
        // the next.
        OccludedFlare::DiscardAll();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    testCenter = 0;
    // Mean per iteration: 0.5 s over 2000 iterations gives 0.25 ms.
    state.counters["ms"] = total / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["flares"] = flares;
}
BENCHMARK(BM_SunLensFlareOcclusionOneView)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
