// The solid and alpha passes: what each texture's lists start with, which
// draw context they get, and the alpha keys drawn batch by batch.

#include "Host/dma/Bus.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace RenderData;

// Gives each test a loaded pack of four 64x32 textures and two chains of its own. The player 1
// target is shared by the whole process, so its three matrix pack pointers are turned to members
// of the fixture, which lets a test tell by address which pack a list was given.
struct Passes : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eInitAlphaLists();
        eInitTextureDownloader();
        // The counts are per frame and other tests leave theirs: closing twice
        // starts this frame's and the last one's at zero.
        TextureDownloader.Close();
        TextureDownloader.Close();
        TexturePackSource pack;
        pack.Name = "PASSPACK";
        pack.Filename = "PASSPACK.BIN";
        for (int i = 0; i < 4; ++i)
            pack.Textures.push_back(Texture32("PASS_" + std::to_string(i), 64, 32, static_cast<uint32_t>(i)));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        for (int i = 0; i < 4; ++i) {
            tex.push_back(GetTextureInfo(bStringHash(("PASS_" + std::to_string(i)).c_str()), 0, 0));
            ASSERT_NE(tex.back(), nullptr);
        }
        eAllocateFrameMallocBuffers(512 * 1024, 0);
        dma.Init();
        texchain.Init();
        target = &RenderTargets[TARGET_PLAYER1];
        saved[0] = target->MatrixPack0, saved[1] = target->MatrixPack1, saved[2] = target->MatrixPack2;
        target->MatrixPack0 = &packs[0], target->MatrixPack1 = &packs[1], target->MatrixPack2 = &packs[2];
        // A 64x32 texture of 32 bits is 8192 bytes, or 32 blocks of 256 bytes, so the four need
        // 128 blocks and this range holds them together.
        TextureDownloader.Init(1000, 16384);
    }
    // The order matters. The target must stop pointing at packs before the fixture dies, and the
    // textures are reset through pointers taken from the loaded pack, so that comes before the
    // bundle is unloaded and freed. The frame buffers go last because the lists and packets lie in
    // them.
    void TearDown() override {
        target->MatrixPack0 = saved[0], target->MatrixPack1 = saved[1], target->MatrixPack2 = saved[2];
        TextureDownloader.DeleteDownloadedTextures(nullptr);
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        TextureDownloader.Close();
        for (TextureInfo *t : tex) {
            t->GetPlatInfo()->ImageVramAddress = 0;
            t->BiasLevel = 0;
            t->ApplyAlphaSorting = 0;
        }
        bundle.reset();
        eFreeFrameMallocBuffers();
        eSetZWriteState(1);
    }
    // Makes the texture active and hangs an empty list on its player 1 slot by hand. The list lies
    // in frame memory, so nobody frees it singly and it is gone after TearDown.
    eDmaDataList *ListOf(TextureInfo *t) {
        eActiveTexture *at = eCreateActiveTexture(t);
        auto *list = static_cast<eDmaDataList *>(FrameMalloc(sizeof(eDmaDataList)));
        list->Init();
        at->pDmaDataList[TARGET_PLAYER1] = list;
        return list;
    }
    // Appends without sorting: a caller adds its keys in the order in which they should be drawn.
    // The packet is one quadword at an address of its own, by which a test can find the tag that
    // sends it.
    eAlphaSortKey *Key(TextureInfo *t, float z) {
        eAlphaSortKey *k = eNewAlphaSortKey();
        k->ActiveTexture = eCreateActiveTexture(t);
        k->Z = z;
        k->DmaDataList->AddData(EDMA_DIRECT, FrameMalloc(16), 1, 0);
        RenderTargetAlphaLists[TARGET_PLAYER1].Append(k);
        return k;
    }
    std::unique_ptr<Bundle> bundle;
    std::vector<TextureInfo *> tex;
    eDmaChain dma, texchain;
    eRenderTarget *target = nullptr;
    // The target takes the first three. The fourth serves as plain data for a list, an address
    // that cannot be mistaken for one of the target's packs.
    eRenderTargetMatrixPack packs[4] = {};
    eRenderTargetMatrixPack *saved[3] = {};
};

// The DIRECT data go in before the pass runs, yet the target and the pack must come out ahead of
// them, so the pass has to put its two entries at the front. Bias level 0 gives packs[0] and bias
// level 2 gives packs[2]; the context travels as the parameter of the target entry.
TEST_F(Passes, ListsStartWithTheTargetThenTheBiasLevelsPack) {
    tex[0]->BiasLevel = 0;
    tex[1]->BiasLevel = 2;
    tex[1]->Flags = 1;
    tex[0]->AlphaUsageType = 1;
    eDmaDataList *a = ListOf(tex[0]), *b = ListOf(tex[1]);
    a->AddData(EDMA_DIRECT, &packs[3], 1, 0);
    b->AddData(EDMA_DIRECT, &packs[3], 1, 0);
    sDmaSrcTag *before = dma.CurrentDmaTag;
    AttachSolidPolys(&dma, &texchain);
    for (auto [list, pack, context] : {std::tuple{a, &packs[0], 0}, std::tuple{b, &packs[2], 3}}) {
        ASSERT_NE(list->Head, nullptr);
        EXPECT_EQ(list->Head->Type, EDMA_SETTARGET);
        EXPECT_EQ(list->Head->pData, target);
        EXPECT_EQ(list->Head->Parameter, context);
        ASSERT_NE(list->Head->Next, nullptr);
        EXPECT_EQ(list->Head->Next->Type, EDMA_SET_MATRIX_PACK);
        EXPECT_EQ(list->Head->Next->pData, pack);
    }
    EXPECT_NE(dma.CurrentDmaTag, before);
    // The pass uses up its input: a texture left active here would carry a list in frame memory
    // into the next frame.
    EXPECT_TRUE(SolidTextureList.IsEmpty());
    EXPECT_TRUE(TextureDownloader.DownloadingTextureList.IsEmpty());
    EXPECT_EQ(tex[0]->GetPlatInfo()->pActiveTexture.get(), nullptr);
}

TEST_F(Passes, DrawContextFollowsAlphaUsageFlagsAndZWrites) {
    tex[0]->AlphaUsageType = 2;
    tex[0]->Flags = 1;
    EXPECT_EQ(eGetDrawContext(tex[0], true), DRAW_CONTEXT_ALPHA_Z);
    eSetZWriteState(0);
    EXPECT_EQ(eGetDrawContext(tex[0], true), DRAW_CONTEXT_ALPHA_NOZ);
    // Special outranks the alpha contexts, but it counts just when the second argument is true;
    // with false the same texture falls back to the context without Z writes.
    tex[0]->GetPlatInfo()->Special = 15;
    EXPECT_EQ(eGetDrawContext(tex[0], true), DRAW_CONTEXT_SPECIAL);
    EXPECT_EQ(eGetDrawContext(tex[0], false), DRAW_CONTEXT_ALPHA_NOZ);
    tex[0]->GetPlatInfo()->Special = 0;
    // The setter returns the state it replaces, here the 0 set above, and any nonzero value such
    // as 5 reads back as 1.
    EXPECT_EQ(eSetZWriteState(5), 0);
    EXPECT_EQ(eGetZWriteState(), 1);
}

// With no active alpha texture the pass must return before it touches a chain or a key. The key is
// zeroed and has neither texture nor data list, so it could not be drawn.
TEST_F(Passes, NoAlphaTexturesLeaveTheAlphaListsAlone) {
    eAlphaSortKey k{};
    RenderTargetAlphaLists[TARGET_PLAYER1].Append(&k);
    sDmaSrcTag *d = dma.CurrentDmaTag, *t = texchain.CurrentDmaTag;
    AttachAlphaPolys(&dma, &texchain);
    EXPECT_EQ(dma.CurrentDmaTag, d);
    EXPECT_EQ(texchain.CurrentDmaTag, t);
    EXPECT_EQ(RenderTargetAlphaLists[TARGET_PLAYER1].Head, &k);
    // The key lives on this test's stack and has to leave the global list before the function
    // returns.
    eInitAlphaLists();
}

// Alpha textures that need two batches are all drawn: each key in the
// batch of its texture, in sort order within it.
TEST_F(Passes, AlphaKeysOfTexturesBeyondOneBatchAreDrawnInTheNext) {
    TextureDownloader.Init(1000, 1040); // one 32-block texture a batch
    for (TextureInfo *t : {tex[0], tex[1]})
        t->ApplyAlphaSorting = 1;
    // Depths 5, 3 and 1 alternate between the textures, so the order by batch differs from the
    // order by depth: the first batch draws k0 and k2, the second k1.
    eAlphaSortKey *k0 = Key(tex[0], 5.0f);
    eAlphaSortKey *k1 = Key(tex[1], 3.0f);
    eAlphaSortKey *k2 = Key(tex[0], 1.0f);
    eDmaDataList *l0 = k0->DmaDataList, *l1 = k1->DmaDataList, *l2 = k2->DmaDataList;
    const int saved_warning = last_warning;
    const auto saved_frame = eFrameCounter;
    // Zero stands for no warning yet: frame 500 is less than 10000 frames after 0, and still the
    // message is expected.
    last_warning = 0;
    eFrameCounter = 500;
    Printed printed;
    AttachAlphaPolys(&dma, &texchain);
    // Said once, naming the texture the first batch could not hold.
    EXPECT_EQ(printed.Count("Lumivex: "), 1) << printed.Text();
    EXPECT_EQ(printed.Count("do not fit one download: \"PASS_1\" and 0 more went in 1 later batches"), 1)
        << printed.Text();
    EXPECT_EQ(last_warning, eFrameCounter);
    // The first key of each batch sets the target; every key is sent, in
    // the order of its batch.
    EXPECT_EQ(l0->Head->Type, EDMA_SETTARGET);
    EXPECT_EQ(l1->Head->Type, EDMA_SETTARGET);
    std::vector<int> sent;
    eDmaDataList *in_order[3] = {l0, l2, l1};
    // Reads each quadword of the frame buffer as if it were a tag, packet data included, so a
    // match needs a REF of one quadword whose address is one of the three packets. The order found
    // is the order in memory, taken as the order of sending.
    for (auto *q = reinterpret_cast<const sDmaSrcTag *>(CurrentBufferStart);
         reinterpret_cast<const uint8_t *>(q) < CurrentBufferPos; ++q) {
        if (q->id() != eDMA_REF || q->qwc() != 1)
            continue;
        for (int i = 0; i < 3; ++i) {
            eDmaDataList *l = in_order[i];
            // The pass has put its own entries in front, so the packet is the first DIRECT of the
            // list and not its head.
            eDmaData *n = l->Head;
            while (n && n->Type != EDMA_DIRECT)
                n = n->Next;
            if (n && Host::Dma::FromBus(q->addr(), 16) == n->pData)
                sent.push_back(i);
        }
    }
    // The numbers index in_order. Drawing purely by depth would send l0, l1, l2 and give 0, 2, 1.
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2}));
    // The sum holds whether or not the pass has closed the frame's count and moved it to the
    // previous one.
    EXPECT_EQ(TextureDownloader.PrevNumBatches + TextureDownloader.NumBatches, 2);
    EXPECT_TRUE(AlphaTextureList.IsEmpty());
    EXPECT_TRUE(TextureDownloader.DownloadingTextureList.IsEmpty());
    EXPECT_EQ(RenderTargetAlphaLists[TARGET_PLAYER1].Head, nullptr);
    EXPECT_EQ(tex[1]->GetPlatInfo()->ImageVramAddress, 0);
    // Again within 10000 frames: drawn as before, nothing said.
    Key(tex[0], 5.0f);
    Key(tex[1], 3.0f);
    AttachAlphaPolys(&dma, &texchain);
    EXPECT_EQ(printed.Count("Lumivex: "), 1) << printed.Text();
    last_warning = saved_warning;
    eFrameCounter = saved_frame;
}

// The box from (-1, -1, -1) to (1, 3, 5) has its centre at (0, 1, 2). The fourth row of the first
// matrix adds 10 to z and the second matrix doubles it: (2 + 10) * 2 = 24. The depth comes back in
// x.
TEST_F(Passes, BoxDepthIsTheCentresThroughBothMatrices) {
    bMatrix4 world_view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
    bMatrix4 second = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    bVector4 mn(-1, -1, -1, 0), mx(1, 3, 5, 0), z;
    GetAABBZDepth(&z, &mn, &mx, &world_view, &second);
    EXPECT_FLOAT_EQ(z.x, (2.0f + 10.0f) * 2.0f);
    EXPECT_EQ(z.y, 0.0f);
}

} // namespace
