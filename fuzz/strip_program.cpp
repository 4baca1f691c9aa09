// Arbitrary strip data through the VIF1 and the VU1 strip program: the
// first two bytes are the strip parameter, the rest the strip's VIF stream
// as a solid or an immediate strip carries it. The program must stay inside
// VU1 memory and hand the GS only whole packets.
#include "Host/dma/DmaController.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "fuzz/support/KeptInputs.hpp"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

namespace Strip = Host::Vu::Strip;

void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    Host::Gs::PowerOnReset();
    Host::Vu::RegisterStripPrograms();
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    for (uint32_t e : {0x000u, 0x010u, 0x020u, 0x030u, 0x048u, 0x060u, 0x078u, 0x090u, 0x0A0u, 0x0B0u})
        vu.Micro[e / 8] = Strip::Signature(e);
    Host::Vu::MicroMemoryChanged(1);
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float screen[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {8.0f, 8.0f, 3.0f, 1.0f / 256}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(vu.Quadword(Strip::kLocalWorld[0] + i), id[i], 16);
        std::memcpy(vu.Quadword(Strip::kMatrixPack[0] + i), id[i], 16);
        std::memcpy(vu.Quadword(Strip::kMatrixPack[0] + 4 + i), screen[i], 16);
    }
    for (uint32_t row = 0; row < 8; ++row) {
        uint64_t tag[2] = {1ull << 15 | 1ull << 46 | uint64_t(0x5C + (row & 1)) << 47 | 3ull << 60, 0x412};
        std::memcpy(vu.Quadword(Strip::kStripTemplates + row), tag, 16);
    }
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MATRICES_00 / 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    Start();
    const uint32_t param = data[0] | uint32_t(data[1]) << 8;
    const size_t words = (size - 2 + 3) / 4;
    const size_t qw = 1 + (words + 4 + 3) / 4;
    auto *p = static_cast<uint32_t *>(bMalloc(static_cast<int>(qw * 16 + 16), bMemoryAlignmentFlags(16)));
    if (!p)
        return 0;
    std::memset(p, 0, qw * 16 + 16);
    // END tag with BASE 200 and OFFSET 120; STCYCL 1,1, ITOP, then the data.
    p[0] = static_cast<uint32_t>(qw - 1) | 7u << 28;
    p[2] = 0x030000C8u;
    p[3] = 0x02000078u;
    p[4] = 0x01000101u;
    p[5] = 0x04000000u | (param & 0x3FF);
    std::memcpy(p + 6, data + 2, size - 2);
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    vif1->chcr.TTE = 1;
    sceDmaSend(vif1, p);
    // Interrupt stalls are cancelled as a handler would; a refused stream
    // leaves the VIF stopped until it is reset.
    for (int i = 0; i < 64 && sceDmaSync(vif1, 1, 0); ++i)
        Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
    {
        std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
        sceDmaReset(1);
        Host::Vu::VifReset(1);
        Host::Gs::GifResetPaths();
        Host::Gs::ResetDrawing();
    }
    bFree(p);
    // Whatever the stream did, the strip program runs once more on what
    // lies in the buffer it left.
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    vu.Top = 200 + (data[1] & 1) * 120;
    vu.Itop = param & 0x3FF;
    Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Strips as the solid-list writer packs them: 16-bit and float streams.
    for (int kind = 0; kind < 2; ++kind) {
        SolidListSource list;
        SolidSource solid;
        solid.Name = "FUZZSTRIP";
        solid.Textures = {1};
        StripSource strip;
        strip.XYZ16 = strip.ST16 = kind == 0;
        strip.Colours = kind == 1;
        for (int i = 0; i < 7; ++i) {
            StripVertex v;
            v.x = 0.1f * float(i / 2), v.y = 0.2f * float(i & 1), v.z = 0.9f;
            v.s = float(i) / 7.0f, v.t = float(i & 1);
            strip.Vertices.push_back(v);
        }
        solid.Strips.push_back(strip);
        list.Solids.push_back(solid);
        ChunkWriter w;
        SolidListLayout layout;
        if (!WriteSolidList(w, list, &layout))
            continue;
        const std::vector<uint8_t> &bytes = w.Bytes();
        if (layout.Solids.empty() || layout.Solids[0].StripData == 0)
            continue;
        std::vector<uint8_t> seed = {0, 0};
        const size_t at = layout.Solids[0].StripData;
        const size_t n = std::min<size_t>(bytes.size() - at, 16 * 12);
        seed.insert(seed.end(), bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + n));
        add(seed.data(), seed.size());
    }
    TwAddKeptInputs("strip_program", add);
}
