// The screen treatment on the software GS, on a 512 x 448 frame: its update
// and drawing (three channel remaps, the pre-car bloom, the fade sprite and
// the radial-blur mask; goal: at most 3.5 times one channel remap of the
// whole target in the same run), beside that one remap and a memset of the
// frame; and the chain dumper's throughput (goal: 100 MB/s of chain).
#include "DmaChainDump.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gs.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "World/SunAndSky.hpp"

#include "support/BenchGsChain.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Builds display chains with the drawing code and runs them on the software GS, timing both
// together. Start prepares the screen and a patterned frame once, and Run calls it before handing
// a fresh chain to the callback of the treatment or remap benchmark on each pass. The memset of a
// frame stands alone as a yardstick. The dump benchmark writes its own chain by hand and times
// only its conversion to text.
constexpr int kWidth = 512, kHeight = 448;

// The first call does all the setup and later ones return the same view, so changes made to the
// screen by one benchmark carry over to the next.
View *Start() {
    static View *p1 = nullptr;
    if (p1)
        return p1;
    p1 = BenchStartScreen(kWidth);
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    Host::Gs::PowerOnReset();
    eRenderTarget *t = p1->GetRenderTarget();
    t->ScissorH = kHeight;
    const Host::Gs::PsmLayout &ct = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
    // Neighbouring pixels get different colours; pixel (1, 1) becomes 0x10305 ^ 0x30107 = 0x20202.
    // The factor 32 turns the frame address from 2048-word pages into 64-word blocks, and 8 is the
    // buffer width in units of 64 pixels.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            Host::Gs::Memory().Write(ct, static_cast<uint32_t>(MainDraw0Context->FrameAddress) * 32, 8, x, y,
                                     x * 0x10305u ^ y * 0x30107u);
    OpenVisualTreatment();
    SunAndSky::Get()->mBloomIntensity = 0.3f;
    SunAndSky::Get()->mBloomThreshold = 0.8f;
    return p1;
}

double Run(benchmark::State &state, void (*build)(View *, eDmaChain *)) {
    View *view = Start();
    // Held for the whole run so that no other thread taking this lock works the hardware in
    // between. Being recursive, it can be taken again by code called on this thread.
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        eSwapFrameMallocBuffers();
        eDmaChain *chain = BenchChain();
        // Each pass has to start from an empty chain, or it would also run earlier work.
        chain->Init();
        build(view, chain);
        BenchRunChain(chain);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The mean in milliseconds: 0.05 s over 10 passes gives 5.
    return total / static_cast<double>(state.iterations()) * 1000.0;
}

void BM_TreatmentFrame(benchmark::State &state) {
    state.counters["treatment_ms"] = Run(state, [](View *view, eDmaChain *chain) {
        IVisualTreatmentPlat *t = pVisualTreatmentPlat;
        t->Update(view);
        // Blur and fade are set after Update, so the drawing below uses these values whatever
        // Update stored.
        t->RadialBlur = 0.5f;
        t->vFadeColour = bVector4(0.0f, 0.0f, 0.0f, 0.5f);
        t->RenderVisualLookPreCar(view, chain, chain);
        t->Radialblur(view->GetRenderTarget(), chain);
        t->RenderVisualLook(view, chain, chain);
    });
}
BENCHMARK(BM_TreatmentFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneChannelRemap(benchmark::State &state) {
    state.counters["remap_ms"] = Run(state, [](View *view, eDmaChain *chain) {
        // The callback runs after Start has opened the treatment, so the palette is read from the
        // treatment only then.
        eAttachChannelModify(view->GetRenderTarget(), chain,
                             static_cast<unsigned int>(eVRAM.GetArea(VRAM_FOG_PALETTE_START, 3)), CHANNEL_RED,
                             CHANNEL_RED, pVisualTreatmentPlat->RPalette, 2, 2, 2, 0, 128);
    });
}
BENCHMARK(BM_OneChannelRemap)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MemsetFrame(benchmark::State &state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), value++, frame.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond);

int Discard(int, const char *) {
    return 1;
}

// A VIF1 chain of 1,000 CNT tags, each carrying a DIRECT of 250 quadwords.
void BM_DumpChain(benchmark::State &state) {
    // The 251 quadwords are one of VIF codes and 250 of data. With its tag each block takes 252,
    // and the extra quadword in the allocation is for the end tag.
    constexpr int kTags = 1000, kQuadwords = 251;
    auto *q =
        static_cast<uint32_t *>(bMalloc((kTags * (kQuadwords + 1) + 1) * 16, bMemoryAlignmentFlags(16)));
    uint32_t *p = q;
    for (int t = 0; t < kTags; ++t) {
        auto *tag = reinterpret_cast<sDmaSrcTag *>(p);
        // The data of a CNT tag follows it directly and the next tag comes right after that data,
        // so this count must agree with the step of p below.
        tag->Set(kQuadwords, eDMA_CNT, 0, VifCode(NOP), VifCode(NOP));
        p[4] = VifCode(FLUSHE);
        p[5] = VifCode(NOP);
        p[6] = VifCode(NOP);
        // DIRECT sits in the last word of its quadword, so its data begins on the next quadword
        // boundary. Its count leaves out the quadword of codes: 251 - 1 = 250.
        p[7] = VifCode(DIRECT, 0, kQuadwords - 1);
        std::memset(p + 8, 0, (kQuadwords - 1) * 16);
        // p counts 32-bit words, four to a quadword, so the step is 252 * 4 = 1008.
        p += (kQuadwords + 1) * 4;
    }
    reinterpret_cast<sDmaSrcTag *>(p)->Set(0, eDMA_END, 0, 0, 0);
    // With TTE set, the two VIF codes in the upper half of each tag belong to the transfer as
    // well.
    sceDmaGetChan(SCE_DMA_VIF1)->chcr.TTE = 1;
    const int printing = EnableReleasePrintf;
    // Printing is switched on so that the dumper's text is really produced, while Discard throws
    // it away. The earlier setting is put back after the loop.
    EnableReleasePrintf = 1;
    bSetUserPutStringFunction(Discard);
    for (auto _ : state)
        DumpDmaChain(1, q);
    bSetUserPutStringFunction(nullptr);
    EnableReleasePrintf = printing;
    // The end tag is not counted: 1000 * 252 * 16 = 4,032,000 bytes per pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTags * (kQuadwords + 1) * 16);
    bFree(q);
}
BENCHMARK(BM_DumpChain)->Unit(benchmark::kMillisecond);

} // namespace
