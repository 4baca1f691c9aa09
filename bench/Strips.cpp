// The strip path: the VU1 strip program on one strip of 32 vertices (alone,
// and with its GIF packet to a GS whose scissor keeps drawing to one pixel), the
// translation of data lists into the VIF1 chain, and a 512 x 512 frame of
// textured strips built, translated, run and drawn, and a 512 x 512 frame
// filled with copies of the sample disc's model (the built disc's
// GLOBALA.BUN: TW_BUILD_DIR, or the working directory) through the game's
// passes, against a memset of the frame buffer.

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eSolidPlat.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace {

namespace Strip = Host::Vu::Strip;

void Quad(uint32_t address, const float (&v)[4]) {
    std::memcpy(Host::Vu::VuOf(1).Quadword(address), v, 16);
}

// GS context 1 with a frame and z buffer, scissor (0, 0)-(w-1, h-1), centred.
void SetUpGs(uint32_t w, uint32_t h) {
    Host::Gs::PowerOnReset();
    auto *p = static_cast<uint64_t *>(bMalloc(16 * 12, bMemoryAlignmentFlags(16)));
    uint64_t *q = p;
    *q++ = 10 | 7ull << 28, *q++ = uint64_t(0x50000009u) << 32;
    *q++ = 8 | 1ull << 15 | 1ull << 60, *q++ = 0xE;
    auto ad = [&](uint32_t reg, uint64_t v) { *q++ = v, *q++ = reg; };
    ad(0x4C, 0 | uint64_t(512 / 64) << 16);
    ad(0x4E, 256 | 1ull << 24);
    ad(0x40, uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48);
    ad(0x18, uint64_t(2048 - 256) * 16 | uint64_t(2048 - 256) * 16 << 32);
    ad(0x47, 0x50000);
    ad(0x1A, 1);
    ad(0x06, 0x2000 | 8ull << 14 | 3ull << 26 | 3ull << 30 | 1ull << 34); // TEX0_1: 8 x 8 CT32
    ad(0x08, 0);
    *q++ = 0, *q++ = 0;
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    vif1->chcr.TTE = 1;
    sceDmaSend(vif1, p);
    sceDmaSync(vif1, 0, 0);
    bFree(p);
}

void SetUpVu1() {
    Host::Vu::RegisterStripPrograms();
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    for (uint32_t e : {0x000u, 0x010u, 0x020u, 0x030u, 0x048u, 0x060u, 0x078u, 0x090u, 0x0A0u, 0x0B0u})
        vu.Micro[e / 8] = Strip::Signature(e);
    Host::Vu::MicroMemoryChanged(1);
    // Templates, an identity local-world, a pack mapping view space to the
    // 512 x 512 screen (H 256) with depths in [2, 4).
    for (uint32_t row = 0; row < 8; ++row) {
        uint64_t tag[2] = {1ull << 15 | 1ull << 46 | uint64_t(0x5C + (row & 1)) << 47 | 3ull << 60, 0x412};
        std::memcpy(vu.Quadword(Strip::kStripTemplates + row), tag, 16);
    }
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        Quad(Strip::kLocalWorld[0] + i, id[i]);
        Quad(Strip::kMatrixPack[0] + i, id[i]);
    }
    const float screen[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {8.0f, 8.0f, 3.0f, 1.0f / 256}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        Quad(Strip::kMatrixPack[0] + 4 + i, screen[i]);
    const float generic[4] = {1792, 1792, 0, 1};
    Quad(Strip::kMatrixPack[0] + 12, generic);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MATRICES_00 / 8);
}

// One immediate strip of n vertices at TOPS 200: a zigzag 0.5 wide and
// 0.2 deep at z = 0.9, inside the guard band.
void WriteStrip(int n) {
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    const uint32_t top = 200;
    const uint32_t header[4] = {0, 0, static_cast<uint32_t>(n), 0};
    std::memcpy(vu.Quadword(top), header, 16);
    std::memset(vu.Quadword(top + 1), 0, 16);
    const float mn[4] = {-0.5f, -0.5f, 0.8f, 0}, mx[4] = {0.5f, 0.5f, 1.0f, 0};
    Quad(top + 2, mn);
    Quad(top + 3, mx);
    for (int i = 0; i < n; ++i) {
        float *x = reinterpret_cast<float *>(vu.Quadword(top + 5 + 3 * (i / 4)));
        x[i % 4] = -0.5f + float(i / 2) / float(n);
        x[4 + i % 4] = (i & 1) ? 0.2f : -0.2f;
        x[8 + i % 4] = 0.9f;
        const uint32_t rgba[4] = {128, 128, 128, 128};
        std::memcpy(vu.Quadword(top + 45 + i), rgba, 16);
        float *uv = reinterpret_cast<float *>(vu.Quadword(top + 29 + i / 2));
        uv[(i & 1) ? 3 : 0] = float(i) / float(n);
        uv[(i & 1) ? 2 : 1] = float(i & 1);
    }
}

// The program alone (the goal): its packets go to a receiver that only
// reads their tags, not to the GIF.
uint64_t gKickedTags = 0;
void TakeTag(const uint8_t *data, uint32_t address, uint32_t memoryQw) {
    uint64_t tag;
    std::memcpy(&tag, data + size_t(address % memoryQw) * 16, 8);
    gKickedTags += tag & 0x7FFF;
}

void BM_StripProgram32Vertices(benchmark::State &state) {
    SetUpGs(1, 1);
    SetUpVu1();
    WriteStrip(32);
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    Host::Vu::SetKickReceiver(TakeTag);
    gKickedTags = 0;
    for (auto _ : state) {
        vu.Top = 200;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    if (gKickedTags != 32 * static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("the strip was not kicked as one packet of 32 vertices");
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_StripProgram32Vertices);

// The lit path on the same strip: four lights, the material, normals,
// diffuse, specular and environment colours per vertex, one pass.
void BM_LitStripProgram32Vertices(benchmark::State &state) {
    SetUpGs(1, 1);
    SetUpVu1();
    WriteStrip(32);
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    for (uint32_t e : {0x0C0u, 0x0D0u})
        vu.Micro[e / 8] = Strip::Signature(e);
    Host::Vu::MicroMemoryChanged(1);
    for (int i = 0; i < 32; ++i) {
        auto *n = reinterpret_cast<uint32_t *>(vu.Quadword(200 + Strip::kNormals + 3 * (i / 4)));
        n[i % 4] = static_cast<uint8_t>(i * 3), n[4 + i % 4] = 40, n[8 + i % 4] = 100;
    }
    float m[40] = {};
    m[4] = m[5] = m[6] = 128.0f, m[17] = 1.0f, m[18] = 1.0f, m[23] = 8.0f, m[27] = -7.0f * 1065353216.0f;
    m[31] = 1.0f, m[37] = 1.0f;
    std::memcpy(vu.Quadword(Strip::kLightMaterial), m, sizeof(m));
    const uint32_t base = Strip::kLightContext[0];
    for (int i = 0; i < 4; ++i) {
        const float colour[4] = {0.25f * float(i + 1), 0.5f, 0.75f, 0};
        Quad(base + i, colour);
        const float dir[4] = {0.5f, -0.5f, 0.3f, 0.6f};
        Quad(base + 4 + i, dir);
    }
    const float eye[4] = {0, 0, 4, 1};
    Quad(base + 8, eye);
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        Quad(base + 9 + i, id[i]);
    std::memset(vu.Quadword(base + 13), 0, 16);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_LIGHT_CONTEXT_0 / 8);
    Host::Vu::SetKickReceiver(TakeTag);
    gKickedTags = 0;
    for (auto _ : state) {
        vu.Top = 200;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    if (gKickedTags != 32 * static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("the lit strip was not kicked as one packet of 32 vertices");
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_LitStripProgram32Vertices);

// The same with its packets through the GIF into the GS, whose scissor
// keeps drawing to one pixel: the program and the GS's vertex path.
void BM_StripProgramAndGsKick32Vertices(benchmark::State &state) {
    SetUpGs(1, 1);
    SetUpVu1();
    WriteStrip(32);
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    for (auto _ : state) {
        vu.Top = 200;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_StripProgramAndGsKick32Vertices);

// The VU1 chain of a list of 1,000 strip nodes with matrix changes.
void BM_AttachDmaDataListMain(benchmark::State &state) {
    eAllocateFrameMallocBuffers(4 * 1024 * 1024, 0);
    std::vector<uint8_t> data(16 * 16);
    auto *matrices = static_cast<bMatrix4 *>(bMalloc(4 * sizeof(bMatrix4), bMemoryAlignmentFlags(16)));
    const int kNodes = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        eSwapFrameMallocBuffers();
        eDmaDataList list;
        list.Init();
        for (int i = 0; i < kNodes; ++i) {
            if (i % 50 == 0)
                list.SetLocalWorldMatrix(&matrices[(i / 50) % 4]);
            list.AddData(EDMA_STRIP, matrices, 10, 0);
        }
        eDmaChain chain;
        chain.Init();
        DMAState dma_state = {};
        state.ResumeTiming();
        AttachDmaDataListMain(&chain, &list, &dma_state);
        benchmark::DoNotOptimize(chain.CurrentDmaTag);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    bFree(matrices);
    eFreeFrameMallocBuffers();
}
BENCHMARK(BM_AttachDmaDataListMain);

// A 512 x 512 frame of 2,000 textured strips of 8 vertices: the strip
// packets built and queued, translated, sent through VIF1 to VU1 and drawn.
void BM_FrameOfTexturedStrips(benchmark::State &state) {
    SetUpGs(512, 512);
    SetUpVu1();
    eDmaInit();
    eAllocateFrameMallocBuffers(16 * 1024 * 1024, 0);
    const int kStrips = 2000;
    for (auto _ : state) {
        eSwapFrameMallocBuffers();
        // In the arena: the DMA starts at its first tag.
        auto owned = std::make_unique<eDmaChain>();
        eDmaChain &chain = *owned;
        chain.Init();
        // BASE / OFFSET for the double buffer, then every strip as a REF.
        auto *head = static_cast<uint64_t *>(FrameMalloc(16));
        head[0] = 0 | 1ull << 28;
        head[1] = 0x030000C8ull | 0x02000078ull << 32;
        chain.Add(head);
        for (int s = 0; s < kStrips; ++s) {
            const int n = 8;
            const int a = (n + 3) & ~3;
            const int qw = (6 * a + 18) / 4;
            auto *p = static_cast<uint32_t *>(FrameMalloc(static_cast<unsigned int>(qw) * 16));
            auto *tag = static_cast<uint64_t *>(FrameMalloc(32));
            if (!p || !tag)
                break;
            std::memset(p, 0, static_cast<size_t>(qw) * 16);
            p[0] = 0x6E018000u, p[1] = uint32_t(n) << 16 | 1u << 24, p[2] = 0x6001C001u, p[4] = 0x6802C002u;
            auto *box = reinterpret_cast<float *>(p + 5);
            const float cx = -0.9f + 1.8f * float(s % 50) / 50.0f, cy = -0.9f + 1.8f * float(s / 50) / 40.0f;
            box[0] = cx, box[1] = cy, box[2] = 0.9f, box[3] = cx + 0.04f, box[4] = cy + 0.04f, box[5] = 0.9f;
            p[11] = 0x6C008005u | uint32_t(3 * a / 4) << 16;
            auto *pos = reinterpret_cast<float *>(p + 12);
            for (int i = 0; i < n; ++i) {
                pos[12 * (i / 4) + i % 4] = cx + 0.01f * float(i / 2);
                pos[12 * (i / 4) + 4 + i % 4] = cy + 0.04f * float(i & 1);
                pos[12 * (i / 4) + 8 + i % 4] = 0.9f;
            }
            uint32_t *c = p + 12 + 3 * a;
            c[0] = 0x6E00802Du | uint32_t(a) << 16;
            for (int i = 0; i < a; ++i)
                c[1 + i] = 0x80808080u;
            uint32_t *uv = c + 1 + a;
            uv[0] = 0x6C00801Du | uint32_t(a / 2) << 16;
            uv[1 + 2 * a] = 0x14000000u;
            reinterpret_cast<sDmaSrcTag *>(tag)->Set(static_cast<unsigned int>(qw), eDMA_REF, 0, VifCode(NOP),
                                                     VifCode(NOP));
            tag[0] |= uint64_t(Host::Dma::ToBus(p)) << 32;
            tag[2] = 0 | 1ull << 28, tag[3] = 0;
            chain.Add(tag, tag + 2);
        }
        chain.Terminate(TERMINATE_DEFAULT);
        sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
        vif1->chcr.TTE = 1;
        sceDmaSend(vif1, &chain.BeginingDmaTag);
        sceDmaSync(vif1, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kStrips);
    eFreeFrameMallocBuffers();
}
BENCHMARK(BM_FrameOfTexturedStrips)->Unit(benchmark::kMillisecond);

// The sample model, 26 x 26 copies squeezed to 4 x 4 units each, tiling
// the ground seen from above at a slant so that they fill the frame: its
// strips recorded into their textures' lists, the passes translating them
// (AttachDmaDataListMain) into the VIF1 chain with the texture downloads,
// the strip programs and the GS drawing them into a 512 x 512 frame.
constexpr int kSide = 26;

eModel *SampleModel() {
    static eModel *model = nullptr;
    static bool tried = false;
    if (tried)
        return model;
    tried = true;
    std::string skipped, error;
    if (!ModelPicture::LoadGlobalBundle(&skipped, &error))
        return nullptr;
    static eModel m;
    m.Init(bStringHash("SAMPLE_MODEL"));
    if (m.GetSolid() && m.GetSolid()->GetPlatInfo())
        model = &m;
    return model;
}

void SampleModelPlaces(std::vector<bMatrix4> *places) {
    for (int i = 0; i < kSide * kSide; ++i) {
        const float x = 4.0f * static_cast<float>(i % kSide - kSide / 2) + 2.0f,
                    z = 4.0f * static_cast<float>(i / kSide - kSide / 2);
        places->push_back(bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 0.25f, 0),
                                   bVector4(x, 0, z, 1)});
    }
}

ModelPicture::Camera SampleModelCamera() {
    ModelPicture::Camera camera;
    camera.Eye = bVector3(0.0f, 90.0f, -12.0f);
    camera.Target = bVector3(0.0f, 0.0f, 2.0f);
    camera.FieldOfView = 0x2600;
    return camera;
}

void BM_FrameOfSampleModels(benchmark::State &state) {
    eModel *model = SampleModel();
    if (!model) {
        state.SkipWithError("the sample disc's GLOBALA.BUN did not load (set TW_BUILD_DIR)");
        return;
    }
    std::vector<bMatrix4> places;
    SampleModelPlaces(&places);
    const ModelPicture::Camera camera = SampleModelCamera();
    std::string error;
    // The GS's address tables are built at their first use: before the frames.
    Host::Gs::LayoutOf(Host::Gs::PSMCT32);
    for (auto _ : state)
        if (!ModelPicture::DrawModels(model, places.data(), static_cast<int>(places.size()), camera, 512, 512,
                                      nullptr, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    const int strips = model->GetSolid()->GetPlatInfo()->NumStrips * static_cast<int>(places.size());
    state.counters["strips"] = strips;
    state.SetItemsProcessed(state.iterations() * strips);
}
BENCHMARK(BM_FrameOfSampleModels)->Unit(benchmark::kMillisecond);

void BM_MemsetFrameBuffer512(benchmark::State &state) {
    uint8_t *frame = Host::Gs::Memory().Bytes();
    for (auto _ : state) {
        std::memset(frame, static_cast<int>(state.iterations() & 0xFF), 512 * 512 * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrameBuffer512)->Unit(benchmark::kMillisecond);

} // namespace
