#include "Lumivex/eMicroCodeE.hpp"

#include "DmaChainDump.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bTicker.hpp"

#include <cstring>

uint64_t *eVu0MicroCodePacket = nullptr;
uint64_t *eVu1MicroCodePacket = nullptr;

namespace {

// A pair of no-operations: upper NOP (high word), lower NOP (low word).
constexpr uint64_t kVuNop = 0x000002FFull << 32 | 0x8000033Cull;
constexpr uint32_t kBlock = 256; // instructions one MPG can carry

constexpr uint32_t VU1_MICRO = 0x11008000, VU1_DATA = 0x1100C000;
constexpr uint32_t kVuMemoryWords = 4096;

// Entries in byte addresses; the matrix entries are 24 bytes long, the
// others 16: each stands at the first instruction of its entry.
constexpr uint32_t kVu1Entries[] = {
    vuStripProgram_MainEntry,
    vuInitMicroCode,
    vuDoNothing,
    vuLoadMatricies00,
    vuLoadMatricies01,
    vuLoadMatricies10,
    vuLoadMatricies11,
    vuSetTextureEnv,
    vuLoadMultiTextureData0,
    vuLoadMultiTextureData1,
    vuLoadDynamicLightContext0,
    vuLoadDynamicLightContext1,
    vuLoadParticleLightContext0,
    vuLoadParticleLightContext1,
};
constexpr uint32_t kVu0Entries[] = {vu0InitMicroCode, vu0VectorizedCull};

template <size_t N> uint64_t ImageInstruction(const uint32_t (&entries)[N], uint32_t index) {
    for (uint32_t e : entries)
        if (e / 8 == index)
            return Host::Vu::Strip::Signature(e);
    return kVuNop;
}

// Writes the packet's words: the tag, STMASK 0 and NOP, then the image in
// MPG blocks, each MPG on an odd word so that its instructions start on a
// 64-bit boundary; VIF NOPs (zero words) fill the rest.
uint64_t *BuildPacket(uint32_t qwc, uint32_t instructions, uint64_t (*image)(uint32_t)) {
    const size_t bytes = size_t(qwc + 1) * 16;
    auto *p = static_cast<uint64_t *>(bMalloc(static_cast<int>(bytes), bMemoryAlignmentFlags(16)));
    if (!p)
        return nullptr;
    std::memset(p, 0, bytes);
    reinterpret_cast<sDmaSrcTag *>(p)->Set(qwc, eDMA_END, 0, VifCode(STCYCL, 0, 0x0101), VifCode(STMOD));
    auto *w = reinterpret_cast<uint32_t *>(p);
    size_t at = 4;
    w[at++] = VifCode(STMASK);
    w[at++] = 0;
    w[at++] = VifCode(NOP);
    for (uint32_t first = 0; first < instructions; first += kBlock) {
        const uint32_t n = instructions - first < kBlock ? instructions - first : kBlock;
        if ((at & 1) == 0)
            w[at++] = VifCode(NOP);
        w[at++] = VifCode(MPG, n == kBlock ? 0 : n, first);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t instruction = image(first + i);
            std::memcpy(w + at, &instruction, 8);
            at += 2;
        }
    }
    if (at * 4 > bytes) {
        bFree(p);
        return nullptr;
    }
    return p;
}

// The main thread stands for this long before and after the upload.
void SpinFor20ms() {
    const unsigned int start = bGetTicker();
    while (bGetTickerDifference(start) < 20.0f) {
    }
}

} // namespace

uint64_t eVu1MicroCodeInstruction(uint32_t index) {
    return ImageInstruction(kVu1Entries, index);
}

uint64_t eVu0MicroCodeInstruction(uint32_t index) {
    return ImageInstruction(kVu0Entries, index);
}

bool eBuildMicroCode() {
    if (!eVu1MicroCodePacket)
        eVu1MicroCodePacket =
            BuildPacket(kVu1MicroCodeQuadwords, kVu1MicroCodeInstructions, eVu1MicroCodeInstruction);
    if (!eVu0MicroCodePacket)
        eVu0MicroCodePacket =
            BuildPacket(kVu0MicroCodeQuadwords, kVu0MicroCodeInstructions, eVu0MicroCodeInstruction);
    return eVu0MicroCodePacket && eVu1MicroCodePacket;
}

void DownloadVUCode() {
    if (!eBuildMicroCode()) {
        bReleasePrintf("Lumivex: no room for the microcode packets; the vector units are not loaded\n");
        return;
    }
    eWaitUntilRenderingDone();
    while (KernelDisableInterrupts()) {
    }
    DMAC::SyncVif1Dma();
    sceDevVu1Pause();
    sceDevVu1Reset();
    SpinFor20ms();
    for (uint32_t i = 0; i < kVuMemoryWords; ++i) {
        Host::Hw::Write32(VU1_MICRO + 4 * i, 0);
        Host::Hw::Write32(VU1_DATA + 4 * i, 0xdeadbeef);
    }
    // The frames link the VU1 packet into their chains; alone it ends here.
    reinterpret_cast<sDmaSrcTag *>(eVu1MicroCodePacket)
        ->Set(kVu1MicroCodeQuadwords, eDMA_END, 0, VifCode(STCYCL, 0, 0x0101), VifCode(STMOD));
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1), *vif0 = sceDmaGetChan(SCE_DMA_VIF0);
    vif1->chcr.TTE = 1;
    vif0->chcr.TTE = 1;
    sceDmaSend(vif1, eVu1MicroCodePacket);
    DMAC::SyncVif1Dma();
    sceDmaSend(vif0, eVu0MicroCodePacket);
    DMAC::SyncVif0Dma();
    SpinFor20ms();
    KernelEnableInterrupts();
}
