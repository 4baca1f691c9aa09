// Pictures through the whole drawing path: data lists translated into the
// VIF1 chain, the strip programs on VU1, the GS; pixels read from GS
// memory and checked against positions computed from the view matrices.

#include "Camera/Camera.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolidPlat.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace RenderData;
namespace Strip = Host::Vu::Strip;

constexpr int kSize = 64;        // the frame: 64 x 64 CT32 at page 0
constexpr uint32_t kZPage = 100; // Z24 buffer
constexpr uint32_t kTexBlock = 0x2000;
const uint32_t kQuadrant[4] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u, 0x80FFFFFFu};

struct Writer {
    uint64_t *p;
    void Q(uint64_t lo, uint64_t hi) {
        *p++ = lo;
        *p++ = hi;
    }
    void Ad(uint32_t reg, uint64_t v) { Q(v, reg); }
};

struct StripPicture : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eDmaInit();
        Host::Gs::PowerOnReset();
        Host::Vu::RegisterStripPrograms();
        // What the VU1 packet leaves in micro memory.
        Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
        for (uint32_t e : {0x000u, 0x010u, 0x020u, 0x030u, 0x048u, 0x060u, 0x078u, 0x090u, 0x0A0u, 0x0B0u})
            vu.Micro[e / 8] = Strip::Signature(e);
        Host::Vu::MicroMemoryChanged(1);

        TexturePackSource pack;
        pack.Name = "PICPACK";
        pack.Filename = "PICPACK.BIN";
        pack.Textures.push_back(Texture32("PIC_QUADRANTS", 16, 16, 1));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        tex = GetTextureInfo(bStringHash("PIC_QUADRANTS"), 0, 0);
        ASSERT_NE(tex, nullptr);
        auto *pixels = reinterpret_cast<uint32_t *>(tex->ImageData.get());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = kQuadrant[(y / 8) * 2 + x / 8];
        tex->GetPlatInfo()->ImageVramAddress = kTexBlock;
        tex->GetPlatInfo()->AlphaBits = 0;
        eAllocateFrameMallocBuffers(512 * 1024, 0);
        Path3TextureTransferEnabled = 0;

        target = eGetRenderTarget(TARGET_PLAYER1);
        saved = *target;
        target->ID = TARGET_PLAYER1;
        target->ScissorW = target->ScissorH = kSize;
        target->AspectRatioX = target->AspectRatioY = 1.0f;
        target->ZBufferMode = PSMZ24;
        eSetCurrentRenderTarget(target);
        view.SetRenderTarget(target);
        view.pCamera = &camera;
        CameraParams &key = camera.GetCurrentKey();
        key.NearZ = 1.0f, key.FarZ = 1001.0f, key.FieldOfView = 0x4000;
        key.Matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        CreateViewMatricies(&view, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], 0, 0, 0);
        mp = eRenderTargetMatrixPack{};
        mp.WorldClipGB = m[1];
        std::memcpy(&mp.ClipGBScreen0, &m[2], sizeof(bMatrix4));
        mp.GenericData = bVector4(1792.0f, 1792.0f, 0.0f, 1.0f);
        identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }
    void TearDown() override {
        *target = saved;
        // Both lists: a sorted draw leaves its texture in the alpha one, and
        // the texture goes with the bundle below.
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        tex->GetPlatInfo()->ImageVramAddress = 0;
        bundle.reset();
        eFreeFrameMallocBuffers();
        Path3TextureTransferEnabled = 1;
    }

    // The frame's set-up: VIF double buffers, the strip templates, the GS
    // context (frame, z, scissor, centred offset), a clear; the texture.
    void Begin() {
        chain.Init();
        // The frame's VU1 constant block: double buffers and strip templates.
        AttachMicroCode(&chain);
        auto *q = static_cast<uint64_t *>(FrameMalloc(16 * 24));
        Writer w{q};
        const unsigned int qwc = 1 + 12;
        w.Q(qwc | 1ull << 28, 0);
        w.Q(0, uint64_t(0x50000000u | 12u) << 32); // NOP NOP NOP DIRECT 12
        w.Q(11 | 1ull << 15 | 1ull << 60, 0xE);
        w.Ad(0x4C, 0 | 1ull << 16);                                        // FRAME_1
        w.Ad(0x4E, kZPage | 1ull << 24);                                   // ZBUF_1, Z24
        w.Ad(0x40, uint64_t(kSize - 1) << 16 | uint64_t(kSize - 1) << 48); // SCISSOR_1
        w.Ad(0x18, uint64_t(2048 - kSize / 2) * 16 | uint64_t(2048 - kSize / 2) * 16 << 32);
        w.Ad(0x47, 0x50000);     // TEST_1: z GEQUAL
        w.Ad(0x1A, 1);           // PRMODECONT
        w.Ad(0x00, 6);           // sprite
        w.Ad(0x01, 0x80000000u); // black
        w.Ad(0x05, uint64_t(2048 - kSize / 2) * 16 | uint64_t(2048 - kSize / 2) * 16 << 16);
        w.Ad(0x05, uint64_t(2048 + kSize / 2) * 16 | uint64_t(2048 + kSize / 2) * 16 << 16);
        w.Ad(0x3F, 0); // TEXFLUSH
        chain.Add(q);
        // Clear the z buffer through a frame view of it.
        auto *z = static_cast<uint64_t *>(FrameMalloc(16 * 8));
        Writer zw{z};
        zw.Q(7 | 1ull << 28, uint64_t(0x50000006u) << 32);
        zw.Q(5 | 1ull << 15 | 1ull << 60, 0xE);
        zw.Ad(0x4C, kZPage | 1ull << 16);
        zw.Ad(0x00, 6);
        zw.Ad(0x05, uint64_t(2048 - kSize / 2) * 16 | uint64_t(2048 - kSize / 2) * 16 << 16);
        zw.Ad(0x05, uint64_t(2048 + kSize / 2) * 16 | uint64_t(2048 + kSize / 2) * 16 << 16);
        zw.Ad(0x4C, 0 | 1ull << 16);
        zw.Q(0, 0);
        chain.Add(z);
        rAttachTextureDownloadPacket(&chain, tex, kTexBlock, 0);
    }
    // The texture's list on the target, as the passes send it.
    void Draw(TextureInfo *drawn = nullptr) {
        if (!drawn)
            drawn = tex;
        eDmaDataList *list = drawn->GetPlatInfo()->pActiveTexture.get()->pDmaDataList[TARGET_PLAYER1];
        ASSERT_NE(list, nullptr);
        list->SetMatrixPack(&mp);
        ASSERT_EQ(AttachTextureEnvDirect(&chain, drawn, 1), 1);
        DMAState state = {};
        AttachDmaDataListMain(&chain, list, &state);
        chain.Terminate(TERMINATE_DEFAULT);
        sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
        vif1->chcr.TTE = 1;
        ASSERT_EQ(sceDmaSend(vif1, &chain.BeginingDmaTag), 0);
        sceDmaSync(vif1, 0, 0);
    }
    static uint32_t Pixel(int x, int y) {
        return Host::Gs::Memory().Read(Host::Gs::LayoutOf(Host::Gs::PSMCT32), 0, 1, x, y);
    }
    // Pixel of a view-space point through the view-to-screen matrix.
    std::pair<float, float> ScreenOf(float x, float y, float z) const {
        bVector4 p(x, y, z, 1.0f), r;
        eMulVector(&r, &m[0], &p);
        return {r.x / r.w - (2048.0f - kSize / 2), r.y / r.w - (2048.0f - kSize / 2)};
    }
    int CountNotBlack() const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += (Pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    }

    std::unique_ptr<Bundle> bundle;
    TextureInfo *tex = nullptr;
    eRenderTarget *target = nullptr, saved{};
    eView view;
    Camera camera;
    bMatrix4 m[6], identity;
    eRenderTargetMatrixPack mp;
    eDmaChain chain;
};

// A world quad facing the camera: its texture's four quadrants where the
// matrices put them, black around it.
TEST_F(StripPicture, TexturedQuadLandsWhereTheMatricesPutIt) {
    Begin();
    ePoly poly;
    const float c[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (int i = 0; i < 4; ++i) {
        poly.Vertices[i] = bVector3(c[i][0], c[i][1], 10.0f);
        for (int k = 0; k < 4; ++k)
            poly.Colours[i][k] = 128;
    }
    view.Render(&poly, tex, &identity, 0, 0.0f);
    Draw();
    auto [x0, y0] = ScreenOf(-5, -5, 10);
    auto [x1, y1] = ScreenOf(5, 5, 10);
    EXPECT_NEAR(x0, 16.0f, 0.01f);
    EXPECT_NEAR(x1, 48.0f, 0.01f);
    for (int q = 0; q < 4; ++q) {
        // The middle of each quadrant of the quad.
        int px = int(x0 + (x1 - x0) * (q % 2 ? 0.75f : 0.25f));
        int py = int(y0 + (y1 - y0) * (q / 2 ? 0.75f : 0.25f));
        EXPECT_EQ(Pixel(px, py), kQuadrant[q]) << q << " at " << px << "," << py;
    }
    EXPECT_EQ(Pixel(int(x0) - 2, int(y0) - 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(int(x1) + 2, int(y1) + 2) & 0xFFFFFF, 0u);
    EXPECT_NEAR(CountNotBlack(), 32 * 32, 64);
    // Depth: the GS z of z = 10 from the screen matrix.
    bVector4 p(0, 0, 10, 1), r;
    eMulVector(&r, &m[0], &p);
    uint32_t want = Strip::GsDepth(r.z / r.w, 0);
    uint32_t got = Host::Gs::Memory().Read(Host::Gs::LayoutOf(Host::Gs::PSMZ24), kZPage * 32, 1, 32, 32);
    EXPECT_NEAR(double(got), double(want), 64.0);
}

// A strip crossing the near plane is clipped: the part in front is drawn,
// nothing wraps around from behind the camera.
TEST_F(StripPicture, StripAcrossTheNearPlaneIsClipped) {
    Begin();
    ASSERT_EQ(eBeginStrip(tex, 4, &identity), 1);
    const float v[4][3] = {{-4, 2, -6}, {4, 2, -6}, {-4, 2, 20}, {4, 2, 20}};
    for (int i = 0; i < 4; ++i) {
        eAddVertex(v[i][0], v[i][1], v[i][2]);
        std::memset(es_data_colour, 128, 4);
        es_data_colour += 4;
        const float s = float(i % 2) * 0.99f, t = float(i / 2) * 0.99f;
        es_data_uv[0] = es_uv_flip ? t : s;
        es_data_uv[1] = es_uv_flip ? s : t;
        es_data_uv += 2;
        es_uv_flip ^= 1;
    }
    ASSERT_EQ(eEndStrip(&view), 1);
    Draw();
    // The floor below the eye: drawn at the bottom of the frame, up to the
    // far edge's row.
    auto [fx, fy] = ScreenOf(0, 2, 20);
    int drawn = CountNotBlack();
    EXPECT_GT(drawn, 200);
    EXPECT_EQ(Pixel(32, int(fy) - 3) & 0xFFFFFF, 0u);
    EXPECT_NE(Pixel(32, int(fy) + 3) & 0xFFFFFF, 0u);
    EXPECT_NE(Pixel(32, kSize - 1) & 0xFFFFFF, 0u);
    // Nothing above the horizon (what a wrapped triangle would paint).
    for (int y = 0; y < int(fy) - 2; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST_F(StripPicture, StripWhollyOutsideDrawsNothing) {
    Begin();
    ePoly poly;
    const float c[4][2] = {{100, -5}, {110, -5}, {110, 5}, {100, 5}};
    for (int i = 0; i < 4; ++i) {
        poly.Vertices[i] = bVector3(c[i][0], c[i][1], 10.0f);
        for (int k = 0; k < 4; ++k)
            poly.Colours[i][k] = 128;
    }
    view.Render(&poly, tex, &identity, 0, 0.0f);
    uint64_t before = Host::Gs::PrimitivesDrawn();
    Draw();
    EXPECT_EQ(CountNotBlack(), 0);
    // The clears only: the strip never reached the GS.
    EXPECT_EQ(Host::Gs::PrimitivesDrawn(), before + 2);
}

// A solid with 16-bit and float strips (one longer than a strip entry
// holds) drawn through the model path: the same picture as the quad.
TEST_F(StripPicture, TexturedStripModelFromASolidList) {
    SolidListSource list;
    SolidSource solid = Solid("PICMODEL", {tex->NameHash});
    solid.Strips.clear();
    // Two strips side by side at z = 10, each 5 wide and 10 high; the right
    // one has 40 vertices (a zigzag down the strip), split by the writer.
    for (int side = 0; side < 2; ++side) {
        StripSource strip;
        strip.TextureNumber = 0;
        strip.XYZ16 = side == 0;
        strip.ST16 = side == 0;
        const int rows = side == 0 ? 2 : 20;
        for (int k = 0; k < rows; ++k)
            for (int c = 0; c < 2; ++c) {
                StripVertex v;
                v.x = -5.0f + 5.0f * float(side) + 5.0f * float(c);
                v.y = -5.0f + 10.0f * float(k) / float(rows - 1);
                v.z = 10.0f;
                v.s = 0.5f * float(side) + 0.5f * float(c);
                v.t = float(k) / float(rows - 1);
                strip.Vertices.push_back(v);
            }
        solid.Strips.push_back(strip);
    }
    list.Solids.push_back(solid);
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    auto model = std::make_unique<eModel>();
    model->Init(bStringHash("PICMODEL"));
    ASSERT_NE(model->GetSolid(), nullptr);
    ASSERT_EQ(model->GetSolid()->GetPlatInfo()->NumStrips, 3);
    Begin();
    view.Render(model.get(), &identity, nullptr, 0, nullptr, nullptr, nullptr);
    Draw();
    auto [x0, y0] = ScreenOf(-5, -5, 10);
    auto [x1, y1] = ScreenOf(5, 5, 10);
    for (int q = 0; q < 4; ++q) {
        int px = int(x0 + (x1 - x0) * (q % 2 ? 0.75f : 0.25f));
        int py = int(y0 + (y1 - y0) * (q / 2 ? 0.75f : 0.25f));
        EXPECT_EQ(Pixel(px, py), kQuadrant[q]) << q << " at " << px << "," << py;
    }
    EXPECT_NEAR(CountNotBlack(), 32 * 32, 96);
    model.reset();
}

// A texture written with three mip levels lands in GS memory level by
// level; a solid strip's K picks the level the GS draws it with.
TEST_F(StripPicture, MipLevelsOfThePackAndTheStripsK) {
    constexpr uint32_t kMipBlock = 0x2400;
    const uint32_t level_colour[3] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u};
    TexturePackSource pack;
    pack.Name = "MIPPACK";
    pack.Filename = "MIPPACK.BIN";
    TextureSource t;
    t.Name = "PIC_MIPPED";
    t.Width = t.Height = 32;
    t.Compression = TEXCOMP_32BIT;
    t.MipLevels = 3;
    t.MMin = 2; // the nearest level, nearest texel
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < (32 >> l) * (32 >> l); ++i)
            for (int k = 0; k < 4; ++k)
                t.Image.push_back(static_cast<uint8_t>(level_colour[l] >> (8 * k)));
    pack.Textures.push_back(t);
    Bundle textures(PackBytes(pack));
    ASSERT_TRUE(textures.Load());
    TextureInfo *mipped = GetTextureInfo(bStringHash("PIC_MIPPED"), 0, 0);
    ASSERT_NE(mipped, nullptr);
    ASSERT_EQ(mipped->NumMipMapLevels, 3);
    ASSERT_EQ(mipped->BaseImageSize, 32 * 32 * 4);
    const TextureInfoPlatInfo &plat = *mipped->GetPlatInfo();
    // 32 x 32 takes 16 blocks, 16 x 16 four, each level after the last.
    EXPECT_EQ(plat.ImageInfos[1].TBP, 16);
    EXPECT_EQ(plat.ImageInfos[2].TBP, 20);
    EXPECT_EQ(plat.ImageInfos[2].Width, 8);
    EXPECT_EQ(plat.ImageVramBlocksRequired, 21);
    mipped->GetPlatInfo()->ImageVramAddress = kMipBlock;

    SolidListSource list;
    SolidSource solid = Solid("PICMIPPED", {mipped->NameHash});
    solid.Strips[0] = Quad(0, 5.0f);
    for (StripVertex &v : solid.Strips[0].Vertices)
        v.z = 10.0f;
    list.Solids.push_back(solid);
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    auto model = std::make_unique<eModel>();
    model->Init(bStringHash("PICMIPPED"));
    ASSERT_NE(model->GetSolid(), nullptr);
    eSolidPlatInfo *info = model->GetSolid()->GetPlatInfo();
    // At z = 10 with H = 32, log2(1 / q) = log2(10 / 32): K 2.5 gives a level
    // of detail of 0.82, level 1; K 3.5 level 2; K 0 magnifies, level 0.
    struct Case {
        int k16;
        int level;
    } cases[] = {{40, 1}, {56, 2}, {0, 0}};
    for (const Case &c : cases) {
        eDeleteActiveTextures(&SolidTextureList);
        eStripData strip(info->GetStripData(info->GetStrip(0)));
        strip.SetMipMapK(static_cast<unsigned char>(c.k16));
        Begin();
        rAttachTextureDownloadPacket(&chain, mipped, kMipBlock, 0);
        view.Render(model.get(), &identity, nullptr, 0, nullptr, nullptr, nullptr);
        Draw(mipped);
        EXPECT_EQ(Pixel(32, 32), level_colour[c.level]) << "K " << c.k16;
        // Each level where its TBP puts it.
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(Host::Gs::Memory().Read(Host::Gs::LayoutOf(Host::Gs::PSMCT32),
                                              kMipBlock + static_cast<uint32_t>(plat.ImageInfos[l].TBP), 1, 1,
                                              1),
                      level_colour[l])
                << l;
    }
    model.reset();
    mipped->GetPlatInfo()->ImageVramAddress = 0;
    eDeleteActiveTextures(&SolidTextureList);
}

TEST_F(StripPicture, ModelGroupsSortedKeysAndSkips) {
    SolidListSource list;
    SolidSource solid = Solid("PICGROUPS", {tex->NameHash, 0x66994F4Au});
    solid.Strips.push_back(Quad(0));
    list.Solids.push_back(solid); // strips: texture 0, default texture, texture 0
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    auto model = std::make_unique<eModel>();
    model->Init(bStringHash("PICGROUPS"));
    ASSERT_NE(model->GetSolid(), nullptr);
    struct Case {
        int sort;
        unsigned int flags;
        int nodes, keys;
    } cases[] = {{0, 0, 2, 0}, {0, 0x40, 2, 0}, {0, 0x20, 0, 0},
                 {1, 0, 0, 2}, {1, 0x40, 0, 0}, {1, 0x60, 0, 0}};
    for (const Case &c : cases) {
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        tex->ApplyAlphaSorting = static_cast<int8_t>(c.sort);
        view.Render(model.get(), &identity, nullptr, c.flags, nullptr, nullptr, nullptr);
        int nodes = 0;
        eActiveTexture *at = tex->GetPlatInfo()->pActiveTexture.get();
        if (at && at->pDmaDataList[TARGET_PLAYER1])
            for (eDmaData *d = at->pDmaDataList[TARGET_PLAYER1]->Head; d; d = d->Next)
                nodes += d->Type == EDMA_STRIP;
        EXPECT_EQ(nodes, c.nodes) << c.sort << " " << c.flags;
        EXPECT_EQ(RenderTargetAlphaLists[TARGET_PLAYER1].NumKeys, c.keys) << c.sort << " " << c.flags;
        if (c.keys) {
            eAlphaSortKey *k = RenderTargetAlphaLists[TARGET_PLAYER1].Head;
            EXPECT_EQ(k->DmaDataList->Head->Type, EDMA_SET_LOCAL_WORLD);
            EXPECT_EQ(k->Next->DmaDataList->Head->Type, EDMA_SET_LOCAL_WORLD);
        }
    }
    tex->ApplyAlphaSorting = 0;
    eInitAlphaLists();
    model.reset();
}

// A strip longer than the strip program takes is a group of entries: drawn
// as one node over all of their data, or sorted as a key per entry with that
// entry's own data and the depth of its own box.
TEST_F(StripPicture, LongStripGroupsOneNodeOrAKeyPerEntry) {
    SolidListSource list;
    SolidSource solid = Solid("PICLONG", {tex->NameHash});
    StripSource ribbon;
    ribbon.TextureNumber = 0;
    for (int i = 0; i < 70; ++i) {
        StripVertex v;
        v.x = (i & 1) ? 1.0f : -1.0f;
        v.y = -1.0f + 0.05f * static_cast<float>(i);
        v.z = 2.0f + 0.5f * static_cast<float>(i);
        v.s = (i & 1) ? 1.0f : 0.0f;
        v.t = static_cast<float>(i) / 69.0f;
        ribbon.Vertices.push_back(v);
    }
    solid.Strips[0] = ribbon;
    list.Solids.push_back(solid);
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    auto model = std::make_unique<eModel>();
    model->Init(bStringHash("PICLONG"));
    ASSERT_NE(model->GetSolid(), nullptr);
    eSolidPlatInfo *plat = model->GetSolid()->GetPlatInfo();
    ASSERT_NE(plat, nullptr);
    const int n = plat->NumStrips;
    ASSERT_GE(n, 3);
    for (int k = 1; k < n; ++k)
        ASSERT_EQ(plat->GetStrip(k)->PolyGroupNumber, plat->GetStrip(0)->PolyGroupNumber);
    for (int sort : {0, 1}) {
        SCOPED_TRACE(sort);
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        tex->ApplyAlphaSorting = static_cast<int8_t>(sort);
        view.Render(model.get(), &identity, nullptr, 0, nullptr, nullptr, nullptr);
        eActiveTexture *at = tex->GetPlatInfo()->pActiveTexture.get();
        ASSERT_NE(at, nullptr);
        std::vector<const eDmaData *> nodes;
        if (!sort) {
            ASSERT_NE(at->pDmaDataList[TARGET_PLAYER1], nullptr);
            for (eDmaData *d = at->pDmaDataList[TARGET_PLAYER1]->Head; d; d = d->Next)
                if (d->Type == EDMA_STRIP)
                    nodes.push_back(d);
            ASSERT_EQ(nodes.size(), 1u);
            const eStripEntry *last = plat->GetStrip(n - 1);
            EXPECT_EQ(nodes[0]->pData, plat->GetStripData(plat->GetStrip(0)));
            EXPECT_EQ(nodes[0]->QWordSize,
                      last->DataQWordOffset - plat->GetStrip(0)->DataQWordOffset + last->DataQWordSize);
            EXPECT_EQ(RenderTargetAlphaLists[TARGET_PLAYER1].NumKeys, 0);
            continue;
        }
        ASSERT_EQ(RenderTargetAlphaLists[TARGET_PLAYER1].NumKeys, n);
        int k = 0;
        for (eAlphaSortKey *key = RenderTargetAlphaLists[TARGET_PLAYER1].Head; key; key = key->Next, ++k) {
            SCOPED_TRACE(k);
            ASSERT_LT(k, n);
            EXPECT_EQ(key->ActiveTexture, at);
            const eStripEntry *entry = plat->GetStrip(k);
            uint8_t *data = plat->GetStripData(entry);
            const eDmaData *strip = nullptr;
            for (eDmaData *d = key->DmaDataList->Head; d; d = d->Next)
                if (d->Type == EDMA_STRIP)
                    strip = d;
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->pData, data);
            EXPECT_EQ(strip->QWordSize, entry->DataQWordSize);
            bVector4 mn, mx, z;
            eStripData(data).GetAABB(&mn, &mx);
            // The view has no matrices of its own here: the identity stands in.
            bMatrix4 *world_view = view.PlatInfo && view.PlatInfo->WorldViewMatrix
                                       ? view.PlatInfo->WorldViewMatrix
                                       : eGetIdentityMatrix();
            GetAABBZDepth(&z, &mn, &mx, &identity, world_view);
            EXPECT_EQ(key->Z, z.x);
            if (key->Next) {
                EXPECT_NE(key->Z, key->Next->Z);
            }
        }
        EXPECT_EQ(k, n);
    }
    tex->ApplyAlphaSorting = 0;
    eInitAlphaLists();
    model.reset();
}

TEST_F(StripPicture, TargetCopyGrid) {
    eRenderTarget &src = *target, &dest = *eGetRenderTarget(TARGET_PLAYER2);
    const eRenderTarget saved_dest = dest;
    dest.DrawContextData[1] = static_cast<uint64_t *>(FrameMalloc(14 * 16));
    // 448 lines give 14 rows, 100 give 25; a source narrower than a column
    // is one column of its own width, 7 lines rows of one.
    struct Case {
        int width, lines, columns, rows;
    } cases[] = {{512, 448, 16, 14}, {512, 100, 16, 25}, {20, 7, 1, 7}};
    for (const Case &k : cases) {
        const int lines = k.lines;
        src.ScissorW = k.width, src.ScissorH = lines, src.ScissorY = 0, src.RelativeToFrameBuffer = 0;
        dest.ScissorW = 512, dest.ScissorH = lines, dest.ScissorY = 0;
        eDmaChain c;
        c.Init();
        eAttachTargetMoveSprites(&c, &dest, &src, 0, 0, 0, 0, 100, 64, 1, 128, 128, 128, 128, 0, 0x30000);
        ASSERT_NE(src.GetTextureInfo(0), nullptr);
        const auto *q = reinterpret_cast<const uint64_t *>(
            Host::Dma::FromBus(static_cast<uint32_t>(c.BeginingDmaTag.Tag >> 32) & 0x7FFFFFFF, 16));
        ASSERT_NE(q, nullptr);
        // The texture environment goes first unless it is the one already set;
        // the sprite packet opens with its reference to the draw context.
        const uint64_t context_ref =
            14 | 3ull << 28 | uint64_t(Host::Dma::ToBus(dest.DrawContextData[1])) << 32;
        int skipped = 0;
        while (skipped < 8 && q[0] != context_ref)
            q += 2, ++skipped;
        ASSERT_EQ(q[0], context_ref) << lines;
        const uint64_t n = uint64_t(k.columns) * uint64_t(k.rows);
        EXPECT_EQ(q[2] & 0xFFFF, 4 * n + 7) << lines;
        EXPECT_EQ(q[4] & 0x7FFF, 4 * n + 6);
        EXPECT_EQ(q[7], 0x42u);
        EXPECT_EQ(q[6], 100u | 64ull << 32);
        EXPECT_EQ(q[10], 0x15Eu);
        // The first sprite's far corner: a column across, a sprite height down;
        // the second sprite's source row starts one sprite height down.
        const int column_w = k.width < 32 ? k.width : 32;
        EXPECT_EQ(q[22] & 0x3FFF, uint64_t(16 * column_w)) << k.width;
        EXPECT_EQ(q[22] >> 16 & 0x3FFF, uint64_t(16 * (lines / k.rows))) << lines;
        const uint64_t *sprite1 = q + 18 + 8;
        EXPECT_EQ(sprite1[0] >> 16 & 0x3FFF, uint64_t(16 * (lines / k.rows)));
    }
    dest = saved_dest;
}

// The constant block as VU1 holds it after the VIF has run it.
TEST_F(StripPicture, ConstantBlockReachesVu1Memory) {
    auto quad = [](uint32_t address) {
        std::vector<uint32_t> v(4);
        std::memcpy(v.data(), Host::Vu::VuOf(1).Quadword(address), 16);
        return v;
    };
    for (int wire : {0, 1}) {
        DrawWireframe = wire;
        std::memset(Host::Vu::VuOf(1).Data, 0xEE, 16 * 1024);
        chain.Init();
        AttachMicroCode(&chain);
        chain.Terminate(TERMINATE_DEFAULT);
        sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
        vif1->chcr.TTE = 1;
        ASSERT_EQ(sceDmaSend(vif1, &chain.BeginingDmaTag), 0);
        sceDmaSync(vif1, 0, 0);
        for (uint32_t row = 0; row < 8; ++row) {
            std::vector<uint32_t> t = quad(584 + row);
            const uint64_t lo = t[0] | uint64_t(t[1]) << 32;
            const uint32_t prim = uint32_t(lo >> 47) & 0x7FF;
            EXPECT_EQ(prim & 7, wire ? 2u : (row % 2 ? 5u : 4u)) << row;
            EXPECT_EQ(prim >> 4 & 1, row < 4 ? 1u : 0u) << row;               // textured
            EXPECT_EQ(prim >> 9 & 1, (row >= 2 && row < 6) ? 1u : 0u) << row; // context 2
            EXPECT_EQ(t[2], 0x412u);
            EXPECT_EQ(lo >> 60, 3u);
        }
    }
    DrawWireframe = 0;
    EXPECT_EQ(quad(917), (std::vector<uint32_t>{84, 84, 84, 128}));
    EXPECT_EQ(quad(654)[0], 0x5010Bu);
    EXPECT_EQ(quad(654)[2], 0x47u);
    EXPECT_EQ(quad(660)[0], 0x51001u);
    EXPECT_EQ(quad(662)[0], 0x50000u);
    EXPECT_EQ(quad(701)[0], 0x8006u);
    EXPECT_EQ(quad(706)[2], 0x08u);
    EXPECT_EQ(quad(923)[0], 88u);
    EXPECT_EQ(quad(923)[1], 16u);
    float rs[4];
    std::memcpy(rs, Host::Vu::VuOf(1).Quadword(596), 16);
    EXPECT_EQ(rs[0], -0.5f);
    EXPECT_EQ(rs[1], 1065353216.0f * 1.5f);
    // Too little frame memory: nothing is written; only the program (when
    // built) is linked.
    chain.Init();
    CurrentBufferEnd = CurrentBufferPos + 256;
    FrameMallocFailed = 0;
    uint8_t *pos = CurrentBufferPos;
    AttachMicroCode(&chain);
    EXPECT_EQ(chain.CurrentDmaTag, eVu1MicroCodePacket ? reinterpret_cast<sDmaSrcTag *>(eVu1MicroCodePacket)
                                                       : &chain.BeginingDmaTag);
    EXPECT_EQ(CurrentBufferPos, pos);
    EXPECT_EQ(FrameMallocFailed, 1);
}

} // namespace
