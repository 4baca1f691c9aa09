// The texture downloader: batches into the halves of the download region,
// the packets on the texture chain, gates, dummy transfers, refusals.

#include "Host/dma/Bus.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace RenderData;

// One image transfer as decoded from a packet. The three registers are kept as raw 64-bit values
// so that tests compare them whole, and Data points at the pixels themselves, not at a copy.
struct Transfer {
    uint64_t BitBltBuf, TrxPos, TrxReg;
    unsigned int Qwc; // data quadwords
    const uint8_t *Data;
    bool Eop;
};

struct Walked {
    std::vector<Transfer> Transfers; // of textures
    std::vector<Transfer> Dummies;
    std::vector<const uint64_t *> Packets; // every CNT/NEXT tag with data
    int Gates = 0;
    int Closings = 0, ClosingsWithEop = 0;
};

// Follows a chain from its start to its current tag and decodes the image
// transfers on it.
Walked Walk(const eDmaChain &chain) {
    Walked w;
    const sDmaSrcTag *t = &chain.BeginingDmaTag;
    // The cap ends the walk on a chain that loops back on itself, which would otherwise hang the
    // test.
    for (int guard = 0; guard < 10000 && t; ++guard) {
        // A tag is two 64-bit words: q[0] is the DMA tag, q[1] holds its two VIF codes, and a
        // packet's data starts at q[2].
        const auto *q = reinterpret_cast<const uint64_t *>(t);
        unsigned int id = t->id(), qwc = t->qwc();
        const sDmaSrcTag *next = nullptr;
        // The head tag lives inside the chain object, not in a packet, so Packets[0] is the first
        // later tag that carries data.
        if (t != &chain.BeginingDmaTag && qwc)
            w.Packets.push_back(q);
        // The setup of an image transfer is six quadwords: a GIF tag for four register writes,
        // BITBLTBUF in q[4] with its number 0x50 in q[5], TRXPOS in q[6], TRXREG in q[8], TRXDIR
        // in q[10], and the GIF tag of the image data in q[12]. The 16-bit mask takes in EOP,
        // which has to be clear in the first GIF tag because the image data continues the same GIF
        // packet.
        if (qwc == 6 && (q[2] & 0xFFFF) == 4 && q[5 * 2] == 0 && q[3] == 0xE && q[5] == 0x50) {
            Transfer tr{q[4], q[6], q[8], 0, nullptr, false};
            // Two words of tag and twelve of data put the REF tag for the pixels at q + 14.
            const auto *ref = reinterpret_cast<const sDmaSrcTag *>(q + 14);
            tr.Qwc = ref->qwc();
            tr.Data = Host::Dma::FromBus(ref->addr(), 16);
            tr.Eop = (q[12] >> 15 & 1) != 0;
            // The dummy transfer waits for VIF1 (FLUSHE); texture transfers do not.
            ((q[1] & 0xFFFFFFFF) == 0x10000000u ? w.Dummies : w.Transfers).push_back(tr);
        }
        // The 15-bit mask leaves out EOP, so closing packets match with or without it and the bit
        // is counted separately.
        if (qwc == 2 && q[3] == 0xF && (q[2] & 0x7FFF) == 1) {
            w.Closings += 1;
            w.ClosingsWithEop += (q[2] >> 15 & 1) != 0;
        }
        if (qwc == 41 && id == eDMA_REF && Host::Dma::FromBus(t->addr(), 16) == Path3GateBuffer)
            w.Gates += 1;
        // The check comes after the decoding, so data on the current tag itself is counted too.
        if (t == chain.CurrentDmaTag)
            break;
        switch (id) {
        case eDMA_NEXT:
            next = reinterpret_cast<const sDmaSrcTag *>(Host::Dma::FromBus(t->addr(), 16));
            break;
        // The data of a CNT tag lies between it and its successor: with qwc 6 the next tag is t +
        // 7, the same place as q + 14 above. The data of a REF lies elsewhere, so its successor is
        // t + 1. Other ids leave next null and end the walk.
        case eDMA_CNT:
            next = t + 1 + qwc;
            break;
        case eDMA_REF:
            next = t + 1;
            break;
        default:
            break;
        }
        t = next;
    }
    return w;
}

// Gives each test a freshly loaded pack with its textures in tex[0] to tex[3], frame memory for
// the packets and two empty chains, dma for the VIF1 stream and texchain for path 3. VRAM is
// counted in blocks of 256 bytes: 64 x 32 pixels of 4 bytes are 8,192 bytes, or 32 blocks.
struct Downloader : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eInitTextureDownloader();
        // The counts are per frame and other tests leave theirs: closing twice
        // starts this frame's and the last one's at zero.
        TextureDownloader.Close();
        TextureDownloader.Close();
        TexturePackSource pack;
        pack.Name = "DLPACK";
        pack.Filename = "DLPACK.BIN";
        pack.Textures.push_back(Texture32("DL_A", 64, 32, 1)); // 32 blocks
        pack.Textures.push_back(Texture32("DL_B", 64, 32, 2));
        pack.Textures.push_back(Texture8("DL_P", 64, 32, 3));      // 8 + 4 blocks
        pack.Textures.push_back(Texture32("DL_BIG", 256, 128, 4)); // 512 blocks
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        for (const char *n : {"DL_A", "DL_B", "DL_P", "DL_BIG"})
            tex.push_back(GetTextureInfo(bStringHash(n), 0, 0));
        for (TextureInfo *t : tex)
            ASSERT_NE(t, nullptr);
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        dma.Init();
        texchain.Init();
        Path3TextureTransferEnabled = 1;
        // At 255 an 8,192-byte image goes as one transfer. The chunk test lowers the value to
        // force a split.
        dmaheight = 255;
    }
    // The active textures refer to TextureInfo records of the bundle, so the lists are emptied and
    // the addresses cleared before the bundle goes. The globals return to the values that the
    // other tests expect.
    void TearDown() override {
        TextureDownloader.DeleteDownloadedTextures(nullptr);
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        TextureDownloader.Close();
        for (TextureInfo *t : tex)
            t->GetPlatInfo()->ImageVramAddress = t->GetPlatInfo()->PaletteVramAddress = 0;
        bundle.reset();
        eFreeFrameMallocBuffers();
        Path3TextureTransferEnabled = 1;
        dmaheight = 255;
    }
    // Activates textures by index in the order given, which decides their place where
    // RenderingOrder ties. A failed assertion leaves only this helper, not the calling test.
    void Use(std::initializer_list<int> which) {
        for (int i : which)
            ASSERT_NE(eCreateActiveTexture(tex[static_cast<size_t>(i)]), nullptr);
        TextureDownloader.AddTexturesSorted(&SolidTextureList);
    }
    std::unique_ptr<Bundle> bundle;
    std::vector<TextureInfo *> tex;
    eDmaChain dma, texchain;
    // Raw storage lets a test build a VramFillInfo with placement new and pass its address within
    // a single call.
    alignas(VramFillInfo) unsigned char fillStorage[sizeof(VramFillInfo)];
};

TEST_F(Downloader, EmptyBatchIsTheClosingPacketOnly) {
    TextureDownloader.Init(1000, 2000);
    VramFillInfo fill{1000, 2000, 2000, -1};
    bNode *stop =
        TextureDownloader.FillVramWithTextures(&texchain, &dma, TextureDownloader.EndOfList(), &fill, false);
    EXPECT_EQ(stop, TextureDownloader.EndOfList());
    EXPECT_EQ(fill.FillAddress, 1000);
    Walked w = Walk(texchain);
    EXPECT_EQ(w.Transfers.size(), 0u);
    EXPECT_EQ(w.Closings, 1);
    // Nothing downloaded on path 3: the closing packet has no EOP and a dummy
    // transfer ends the GIF packet.
    EXPECT_EQ(w.ClosingsWithEop, 0);
    ASSERT_EQ(w.Dummies.size(), 1u);
    // 64 x 32 pixels of 32 bits are 8,192 bytes, or 512 quadwords.
    EXPECT_EQ(w.Dummies[0].TrxReg, 64u | 32ull << 32);
    EXPECT_EQ(w.Dummies[0].Qwc, 512u);
    EXPECT_TRUE(w.Dummies[0].Eop);
}

TEST_F(Downloader, SinglePlacesTexturesInOrderAndPalettesFirst) {
    TextureDownloader.Init(1000, 2000);
    Use({0, 2});
    bNode *stop = TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    EXPECT_EQ(stop, TextureDownloader.EndOfList());
    TextureInfoPlatInfo *a = tex[0]->GetPlatInfo(), *p = tex[2]->GetPlatInfo();
    // DL_A fills 32 blocks from 1000, so the palette of DL_P lands at 1032. Its 4 blocks put the
    // image at 1036, and 8 more blocks end the locked range at 1044.
    EXPECT_EQ(a->ImageVramAddress, 1000);
    EXPECT_EQ(p->PaletteVramAddress, 1000 + a->ImageVramBlocksRequired);
    EXPECT_EQ(p->ImageVramAddress, p->PaletteVramAddress + p->PaletteVramBlocksRequired);
    EXPECT_EQ(TextureDownloader.LockedVramBlockStart, 1000);
    EXPECT_EQ(TextureDownloader.LockedVramBlockEnd, p->ImageVramAddress + p->ImageVramBlocksRequired);
    Walked w = Walk(texchain);
    ASSERT_EQ(w.Transfers.size(), 3u);
    // BITBLTBUF holds the destination block from bit 32, the buffer width in units of 64 pixels
    // from bit 48 and the format from bit 56, where 0 is PSMCT32.
    EXPECT_EQ(w.Transfers[0].BitBltBuf, 1000ull << 32 | 1ull << 48);
    EXPECT_EQ(w.Transfers[0].Data, tex[0]->ImageData.get());
    EXPECT_EQ(w.Transfers[0].Qwc, 8192u / 16);
    EXPECT_EQ(w.Transfers[1].TrxReg, 16u | 16ull << 32); // the palette
    EXPECT_EQ(w.Transfers[1].Data, tex[2]->PaletteData.get());
    EXPECT_EQ(w.Transfers[2].Data, tex[2]->ImageData.get());
    // More than 8 KiB sent: the closing packet ends the GIF packet.
    EXPECT_EQ(w.ClosingsWithEop, 1);
    // Two gates on the data chain before the batch.
    EXPECT_EQ(Walk(dma).Gates, 2);
    EXPECT_EQ(TextureDownloader.NumBatches, 1);
    EXPECT_EQ(TextureDownloader.NumTextures, 2);
    EXPECT_EQ(TextureDownloader.NumPalettes, 1);

    // Resident again next batch: only the palette goes.
    TextureDownloader.AddTexturesUnsorted(&SolidTextureList);
    eDmaChain t2;
    t2.Init();
    // The locked range becomes empty at 2000, so a batch that fills from 1500 does not start
    // inside it.
    TextureDownloader.LockedVramBlockStart = TextureDownloader.LockedVramBlockEnd = 2000;
    TextureDownloader.FillVramWithTextures(&t2, &dma, TextureDownloader.DownloadingTextureList.GetHead(),
                                           new (&fillStorage) VramFillInfo{1500, 2000, 2000, 0}, false);
    Walked w2 = Walk(t2);
    ASSERT_EQ(w2.Transfers.size(), 1u);
    EXPECT_EQ(w2.Transfers[0].Data, tex[2]->PaletteData.get());
}

TEST_F(Downloader, DoubleBufferedAlternatesHalves) {
    TextureDownloader.Init(1000, 1064); // halves of 32 blocks: one texture each
    Use({0, 1});
    bNode *stop = TextureDownloader.DownloadDoubleBuffered(&dma, &texchain, false);
    // DL_A fills the first half, 1000 to 1032, so the batch stops at DL_B and returns its active
    // texture as the place to resume.
    EXPECT_EQ(stop, tex[1]->GetPlatInfo()->pActiveTexture.get());
    EXPECT_EQ(tex[0]->GetPlatInfo()->ImageVramAddress, 1000);
    EXPECT_EQ(TextureDownloader.DownloadingPhase, 1);
    EXPECT_EQ(TextureDownloader.VramBlockBoundary, 1032);
    TextureDownloader.DeleteDownloadedTextures(stop);
    EXPECT_EQ(tex[0]->GetPlatInfo()->ImageVramAddress, 0);
    stop = TextureDownloader.DownloadDoubleBuffered(&dma, &texchain, false);
    EXPECT_EQ(stop, TextureDownloader.EndOfList());
    EXPECT_EQ(tex[1]->GetPlatInfo()->ImageVramAddress, 1032);
    EXPECT_EQ(TextureDownloader.DownloadingPhase, 0);
    EXPECT_EQ(TextureDownloader.LockedVramBlockStart, 1032);
    EXPECT_EQ(TextureDownloader.LockedVramBlockEnd, 1064);
    EXPECT_EQ(TextureDownloader.NumBatches, 2);
    // The first batch locked 1000 to 1032 and the second starts at 1032. The end of the range is
    // exclusive, so no sync is needed.
    EXPECT_EQ(TextureDownloader.NumSyncs, 0);
}

// A batch that starts inside the range the last one wrote waits for the
// drawing that reads it: one more gate before its transfers.
TEST_F(Downloader, BatchOverTheLockedRangeSyncs) {
    TextureDownloader.Init(1000, 2000);
    Use({0});
    bNode *stop = TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    TextureDownloader.DeleteDownloadedTextures(stop);
    // The chain is not reset between the batches, so the later walk counts these gates again: 2
    // from the first batch, 2 from the second and 1 for the sync make 5.
    int gates = Walk(dma).Gates;
    Use({1});
    TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    EXPECT_EQ(TextureDownloader.NumSyncs, 1);
    EXPECT_EQ(TextureDownloader.SyncRequired, 0);
    EXPECT_EQ(Walk(dma).Gates, gates + 3);
    EXPECT_EQ(tex[1]->GetPlatInfo()->ImageVramAddress, 1000);
}

// A texture larger than the region is dropped with a message; the
// textures around it are still placed and their transfers linked.
TEST_F(Downloader, OversizedTextureIsDroppedAndTheBatchGoesOn) {
    // The region has 300 blocks: room for DL_A and DL_B at 32 each, but not for the 512 of DL_BIG
    // even when empty.
    TextureDownloader.Init(1000, 1300);
    Use({0, 3, 1});
    testing::internal::CaptureStderr();
    bNode *stop = TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"DL_BIG\""), std::string::npos) << err;
    EXPECT_EQ(stop, TextureDownloader.EndOfList());
    EXPECT_EQ(tex[3]->GetPlatInfo()->ImageVramAddress, 0);
    EXPECT_EQ(tex[3]->GetPlatInfo()->pActiveTexture.get(), nullptr);
    EXPECT_EQ(tex[0]->GetPlatInfo()->ImageVramAddress, 1000);
    EXPECT_EQ(tex[1]->GetPlatInfo()->ImageVramAddress, 1032);
    EXPECT_EQ(Walk(texchain).Transfers.size(), 2u);
    EXPECT_EQ(TextureDownloader.DownloadingTextureList.CountElements(), 2);
}

TEST_F(Downloader, LevelsGoInChunksOfDmaheightRows) {
    dmaheight = 1; // 2,048 bytes a chunk: 8 rows of the 64-pixel 32-bit image
    TextureDownloader.Init(1000, 2000);
    Use({0});
    TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    Walked w = Walk(texchain);
    ASSERT_EQ(w.Transfers.size(), 4u);
    // A row is 64 x 4 = 256 bytes, so a chunk is 8 rows and the 32 rows make four chunks. TRXPOS
    // carries the destination row from bit 48: chunk 3 goes to row 24 and reads from byte 6,144.
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Transfers[i].TrxPos, uint64_t(8 * i) << 48);
        EXPECT_EQ(w.Transfers[i].TrxReg, 64u | 8ull << 32);
        EXPECT_EQ(w.Transfers[i].Qwc, 128u);
        EXPECT_EQ(w.Transfers[i].Data, tex[0]->ImageData.get() + 2048 * i);
    }
}

TEST_F(Downloader, WithoutPath3ThePacketsTravelInTheVif1Stream) {
    Path3TextureTransferEnabled = 0;
    TextureDownloader.Init(1000, 2000);
    Use({0});
    TextureDownloader.DownloadSingleBuffered(&dma, &texchain);
    EXPECT_EQ(texchain.CurrentDmaTag, &texchain.BeginingDmaTag);
    Walked w = Walk(dma);
    EXPECT_EQ(w.Gates, 0);
    ASSERT_EQ(w.Transfers.size(), 1u);
    // DIRECT n passes the next n quadwords to the GIF. The setup packet needs 6, and the REF tag
    // at q + 14 has its own code for the 512 quadwords of pixels.
    const auto *q = reinterpret_cast<const uint64_t *>(w.Packets[0]);
    EXPECT_EQ(q[1] >> 32, 0x50000006u); // DIRECT 6
    EXPECT_EQ(q[15] >> 32, 0x50000000u | 512u);
    EXPECT_EQ(w.ClosingsWithEop, 1);
    EXPECT_EQ(AttachDummyTexture(&texchain, 1), 0);
    eDmaChain c;
    c.Init();
    // With path 3 off there is nothing to gate, so the call reports success and adds no tag.
    EXPECT_EQ(TextureDownloader.AddPath3GateDmaTag(&c, &texchain), 1);
    EXPECT_EQ(c.CurrentDmaTag, &c.BeginingDmaTag);
}

TEST_F(Downloader, FrameMemoryFailureGivesBackTheChains) {
    TextureDownloader.Init(1000, 2000);
    Use({0, 1});
    sDmaSrcTag *d = dma.CurrentDmaTag, *t = texchain.CurrentDmaTag;
    CurrentBufferEnd = CurrentBufferPos + 400; // the gates and dummies fit, the batch does not
    // Null means failure, unlike EndOfList, which means that the whole list was placed. Both
    // chains return to the tags they had before the call, so the gates already added are unlinked
    // as well.
    EXPECT_EQ(TextureDownloader.DownloadSingleBuffered(&dma, &texchain), nullptr);
    EXPECT_EQ(dma.CurrentDmaTag, d);
    EXPECT_EQ(texchain.CurrentDmaTag, t);
}

TEST_F(Downloader, GateAndRegionAndOrder) {
    eDmaChain c;
    c.Init();
    ASSERT_EQ(TextureDownloader.AddPath3GateDmaTag(&c, &texchain), 1);
    const auto *q = reinterpret_cast<const uint64_t *>(Host::Dma::FromBus(c.BeginingDmaTag.addr(), 96));
    ASSERT_NE(q, nullptr);
    // A CNT tag of 2 quadwords carries FLUSHE and DIRECT 2, then a GIF tag with one loop and EOP.
    // The next tag's code in q[7] is FLUSHA, which also waits for path 3, and q[8] is the REF to
    // the gate buffer.
    EXPECT_EQ(q[0], 2u | 1ull << 28);
    EXPECT_EQ(q[1], 0x10000000ull | 0x50000002ull << 32);
    EXPECT_EQ(q[2], 0x1000000000008001ull);
    EXPECT_EQ(q[5], 0x7Fu);
    EXPECT_EQ(q[7], 0x13000000u);
    EXPECT_EQ(q[8] & 0xFFFFFFFF, 41u | 3u << 28);
    uint32_t open, close;
    std::memcpy(&open, Path3GateBuffer, 4);
    std::memcpy(&close, Path3GateBuffer + 652, 4);
    // Both are MSKPATH3 codes, in which bit 15 masks path 3. The first word of the 41 quadwords
    // opens the path and the last, at 656 - 4 = 652, shuts it, so textures can pass while VIF1
    // reads the buffer.
    EXPECT_EQ(open, 0x06000000u);
    EXPECT_EQ(close, 0x06008000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Path3GateBuffer) % 128, 0u);

    TextureDownloader.Init(1000, 16384);
    TextureDownloader.setStartEnd(3000, 4000);
    EXPECT_EQ(TextureDownloader.VramBlockStart, 3000);
    // Two zeros bring back the range given to Init.
    TextureDownloader.setStartEnd(0, 0);
    EXPECT_EQ(TextureDownloader.VramBlockStart, 1000);
    EXPECT_EQ(TextureDownloader.VramBlockTop, 16384);
    EXPECT_EQ(TextureDownloader.VramBlockBoundary, 16384);

    // Lower orders go first, so DL_B (0) leads and DL_BIG (9) ends the list. DL_A and DL_P tie at
    // 3 and keep the order in which they were activated.
    int orders[] = {3, 0, 3, 9};
    for (int i = 0; i < 4; ++i)
        tex[static_cast<size_t>(i)]->RenderingOrder = static_cast<int8_t>(orders[i]);
    Use({0, 1, 2, 3});
    std::vector<TextureInfo *> got;
    for (eActiveTexture *at = TextureDownloader.DownloadingTextureList.GetHead();
         at != TextureDownloader.EndOfList(); at = at->GetNext())
        got.push_back(at->pTextureInfo);
    EXPECT_EQ(got, (std::vector<TextureInfo *>{tex[1], tex[0], tex[2], tex[3]}));
    for (TextureInfo *t : tex)
        t->RenderingOrder = 0;
}

TEST_F(Downloader, DummyUsesTheOverflowBuffersByFrameParity) {
    CurrentBufferPos = CurrentBufferEnd;
    eDmaChain c;
    c.Init();
    // With 0 as the second argument the call succeeds without adding a packet, even though frame
    // memory is used up.
    EXPECT_EQ(AttachDummyTexture(&c, 0), 1);
    EXPECT_EQ(c.CurrentDmaTag, &c.BeginingDmaTag);
    const uint8_t *used[2];
    for (int f = 0; f < 2; ++f) {
        // Frames 10 and 11 differ in their lowest bit and must get different buffers, so that
        // building one frame's dummy leaves the previous one intact.
        eFrameCounter = 10 + f;
        c.Init();
        ASSERT_EQ(AttachDummyTexture(&c, 1), 1);
        // 144 bytes are nine quadwords: a tag, six of setup, the REF tag and the tag after it.
        used[f] = Host::Dma::FromBus(c.BeginingDmaTag.addr(), 144);
        ASSERT_NE(used[f], nullptr);
    }
    EXPECT_NE(used[0], used[1]);
}

} // namespace
