// The screen effects on the software GS, on a 512 x 512 frame with a depth
// in every pixel: depth into alpha, distance fog, depth of field and the
// speed smear, packets built and run (goal: 6 ms on one core), beside a
// memset of the frame buffer; and a channel copy of a whole 512 x 512
// target (goal: 1 ms).
#include "Camera/Camera.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/View.hpp"

#include "support/BenchGsChain.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 512;

// The targets laid out for a 512 x 512 screen with this frame's packets;
// player view 1 active on its target, a depth in every pixel.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    View *p1 = BenchStartScreen(kSize);
    p1->NearZ = 0.5f, p1->FarZ = 1000.0f;
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    CameraParams &key = Player1Camera.GetCurrentKey();
    key.FocalDistance = 20.0f, key.DepthOfField = 10.0f, key.FieldOfView = 0x4000;
    key.Direction = bVector3(0.0f, 0.0f, 1.0f);
    Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, 30.0f);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    Host::Gs::PowerOnReset();
    const Host::Gs::PsmLayout &ct = Host::Gs::LayoutOf(Host::Gs::PSMCT32),
                              &z = Host::Gs::LayoutOf(Host::Gs::PSMZ24);
    const eRenderTarget &d = *MainDraw0Context;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            Host::Gs::Memory().Write(ct, static_cast<uint32_t>(d.FrameAddress) * 32, 8, x, y,
                                     x * 0x10305u ^ y * 0x30107u);
            Host::Gs::Memory().Write(z, static_cast<uint32_t>(d.ZBufferAddress) * 32, 8, x, y, (x + y) * 97u);
        }
    unsigned int *fog = GetFogPalette(p1, 0);
    CreateFogPalette(p1, fog, 0, 0x00C08040u, 1.0f, 0.0f, 255.0f);
}

void BM_DepthFogFocusSmear(benchmark::State &state) {
    Start();
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    const unsigned int fog = static_cast<unsigned int>(eVRAM.GetArea(VRAM_FOG_PALETTE_START, 0));
    const unsigned int sample = 400u * 8192u, focus = 450u * 8192u;
    double total = 0;
    int queued = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        eSwapFrameMallocBuffers();
        eDmaChain *chain = BenchChain();
        chain->Init();
        const int64_t passes = state.range(0);
        queued = 0;
        if (passes & 1)
            queued += eAttachDepthIntoAlpha(chain);
        if (passes & 2)
            queued += eAttachFog(chain, fog, DISTANT_FOG);
        if (passes & 4)
            queued += eAttachSmear2(chain, fog, 1.0f);
        if (passes & 8)
            queued += eAttachDepthIntoAlpha(chain) + eAttachDepthOfField(chain, sample, focus);
        BenchRunChain(chain);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["effects_ms"] = total / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["queued"] = queued; // 5 when every pass ran
}
// All four, then each alone: depth into alpha, fog, smear, depth of field.
BENCHMARK(BM_DepthFogFocusSmear)
    ->Arg(15)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MemsetFrameBuffer(benchmark::State &state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kSize) * kSize * 4);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), value++, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrameBuffer)->Unit(benchmark::kMillisecond);

void BM_ChannelModifyWholeTarget(benchmark::State &state) {
    Start();
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    eRenderTarget target = *MainDraw0Context;
    target.ScissorX = target.ScissorY = 0;
    target.ScissorW = target.ScissorH = kSize;
    target.RelativeToFrameBuffer = 0;
    unsigned int linear[256];
    for (unsigned int i = 0; i < 256; ++i)
        linear[i] = i * 0x01010101u;
    RemapLinearIntoClut8(RampPalette, linear);
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        eSwapFrameMallocBuffers();
        eDmaChain *chain = BenchChain();
        chain->Init();
        eAttachChannelModify(&target, chain, 460u * 8192u, CHANNEL_RED, CHANNEL_ALPHA, nullptr, 0, 2, 2, 2,
                             128);
        BenchRunChain(chain);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["modify_ms"] = total / static_cast<double>(state.iterations()) * 1000.0;
}
BENCHMARK(BM_ChannelModifyWholeTarget)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
