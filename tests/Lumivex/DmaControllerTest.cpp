// The DMA dumper's stream controllers and the controller's walkers: the
// unpack rule, codes invalid on VIF0, data running on across calls, GIF
// tags announcing data, CALL and RET on the two-level stack, the VIF packet
// walk, and the channel syncs.
#include "DmaChainDump.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Recorder : VifController {
    std::vector<std::string> Invalid;
    std::vector<unsigned int> Follows;
    void HandleInvalidTag(const VifTag *, const char *message) override { Invalid.push_back(message); }
    void HandleVifCode(const VifTag *, unsigned int bytes) override { Follows.push_back(bytes); }
};

struct GifRecorder : GifController {
    int Tags = 0, Packed = 0, Image = 0;
    void HandleGifTag(const void *tag) override {
        ++Tags;
        GifController::HandleGifTag(tag);
    }
    void HandlePackedData(const void *) override { ++Packed; }
    void HandleImageData(const void *) override { ++Image; }
};

uint32_t Code(unsigned int cmd, unsigned int num = 0, unsigned int imm = 0) {
    return cmd << 24 | (num & 0xFF) << 16 | (imm & 0xFFFF);
}

TEST(VifStream, TheUnpackRuleWithTheCycleInForce) {
    Recorder v;
    v.Reset();
    v.ID = 1;
    // CL 1, WL 4; V4-32 (vn 3, vl 0), num 8: 1 x 2 + min(0, 1) = 2 elements of 128 bits.
    const uint32_t codes[] = {Code(1, 0, 0x0401), Code(0x6C, 8, 0)};
    v.ProcessData(codes, sizeof(codes));
    ASSERT_EQ(v.Follows.size(), 2u);
    EXPECT_EQ(v.Follows[1], 32u);
    EXPECT_EQ(v.DataDest, VDD_UNPACK);
    EXPECT_EQ(v.ExpectedBytes, 32u);
    EXPECT_EQ(v.DataProcessingBreak, 1u); // the call ended inside the data
    EXPECT_EQ(v.UnpackMode, 0xCu);
    // The data come in the next call, then a code again.
    uint32_t rest[9] = {};
    rest[8] = Code(5, 0, 2); // STMOD
    v.ProcessData(rest, sizeof(rest));
    EXPECT_EQ(v.DataDest, VDD_NONE);
    EXPECT_EQ(v.StMode, 2u);
}

TEST(VifStream, AnUnpackBeforeAnyCycleStopsTheStream) {
    Recorder v;
    v.Reset();
    const uint32_t codes[] = {Code(0x6C, 1, 0), Code(0x14)};
    v.ProcessData(codes, sizeof(codes));
    EXPECT_EQ(v.ErrorOccured, 1u);
    EXPECT_TRUE(v.Follows.empty());
    v.ProcessData(codes, 3); // ignored after an error
    Recorder odd;
    odd.Reset();
    odd.ProcessData(codes, 6);
    EXPECT_EQ(odd.ErrorOccured, 1u);
}

TEST(VifStream, CodesOfVif1OnVif0AreReportedAndStillDecoded) {
    Recorder v;
    v.Reset();
    v.ID = 0;
    const uint32_t codes[] = {Code(80, 0, 2), 0, 0, 0, 0, 0, 0, 0, 0, Code(0x55)};
    v.ProcessData(codes, sizeof(codes));
    ASSERT_EQ(v.Invalid.size(), 2u);
    EXPECT_EQ(v.Invalid[0], "DIRECT (Invalid on Vif0)\n");
    EXPECT_EQ(v.Invalid[1], "<Unknown Command>");
    EXPECT_EQ(v.Follows[0], 32u);
    // MPG of 0 counts 256 pairs of words.
    Recorder m;
    m.Reset();
    const uint32_t mpg = Code(74, 0, 0);
    m.ProcessData(&mpg, 4);
    EXPECT_EQ(m.ExpectedBytes, 2048u);
}

TEST(GifStream, TagsAnnounceTheirDataAcrossCalls) {
    GifRecorder g;
    const uint64_t q[] = {
        2 | 1ull << 60,
        0xE, // PACKED, 2 loops of 1 register
        1,
        2,
        3,
        4, // its data
        0 | 2ull << 58,
        0, // IMAGE of nloop 0: nothing follows
        1 | 2ull << 58,
        0,
        7,
        7, // IMAGE, one quadword
        1 | 1ull << 58 | 3ull << 60,
        0x123,
        5,
        5, // REGLIST of 3 registers: 24 bytes, rounded to 32
    };
    const uint8_t *b = reinterpret_cast<const uint8_t *>(q);
    g.ProcessData(b, 20);
    g.ProcessData(b + 20, sizeof(q) - 20);
    EXPECT_EQ(g.Tags, 4);
    EXPECT_EQ(g.Packed, 2);
    EXPECT_EQ(g.Image, 1);
    EXPECT_EQ(g.DataDest, GDD_REGLIST);
    EXPECT_EQ(g.ExpectedBytes, 16u); // one of its two quadwords has come
    EXPECT_EQ(g.LastGifTag.nreg(), 3u);
}

struct Arena {
    explicit Arena(size_t n)
        : P(static_cast<uint8_t *>(bMalloc(static_cast<int>(n), bMemoryAlignmentFlags(16)))) {
        std::memset(P, 0, n);
    }
    ~Arena() { bFree(P); }
    sDmaSrcTag *Tag(int quadword) { return reinterpret_cast<sDmaSrcTag *>(P + 16 * quadword); }
    uint32_t Bus(int quadword) { return Host::Dma::ToBus(P + 16 * quadword); }
    uint8_t *P;
};

TEST(DmacWalk, CallAndRetUseTheTwoLevelStack) {
    Arena a(16 * 16);
    DMAC::tagStackIndex = 0;
    a.Tag(0)->Set(1, eDMA_CALL, a.Bus(4), 0, 0); // returns to quadword 2
    a.Tag(2)->Set(0, eDMA_END, 0, 0, 0);
    a.Tag(4)->Set(0, eDMA_RET, 0, 0, 0);
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(0)), a.Tag(4));
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(4)), a.Tag(2));
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(2)), nullptr);
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(4)), nullptr); // RET with an empty stack
    // A third CALL in a row finds the stack full.
    EXPECT_NE(DMAC::getNextDmaTag(a.Tag(0)), nullptr);
    EXPECT_NE(DMAC::getNextDmaTag(a.Tag(0)), nullptr);
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(0)), nullptr);
    DMAC::tagStackIndex = 0;
    a.Tag(6)->Set(2, eDMA_CNT, 0, 0, 0);
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(6)), a.Tag(9));
    a.Tag(9)->Set(3, eDMA_REF, a.Bus(12), 0, 0);
    EXPECT_EQ(DMAC::getNextDmaTag(a.Tag(9)), a.Tag(10));
}

TEST(DmacWalk, TheDumpersWalkAndTransferAddresses) {
    Arena a(8 * 16);
    auto *tags = reinterpret_cast<DmaTag *>(a.P);
    a.Tag(0)->Set(0, eDMA_END, 0, 0, 0);
    EXPECT_EQ(GetDmaTransferAddress(&tags[0]), &tags[1]); // an END's data follow it
    EXPECT_EQ(GetNextDmaTag(&tags[0]), nullptr);
    a.Tag(1)->Set(1, eDMA_REF, a.Bus(5), 0, 0);
    EXPECT_EQ(GetDmaTransferAddress(&tags[1]), a.P + 5 * 16);
    EXPECT_EQ(GetNextDmaTag(&tags[1]), &tags[2]);
    a.Tag(2)->Set(0, eDMA_CALL, a.Bus(0), 0, 0);
    EXPECT_EQ(GetNextDmaTag(&tags[2]), nullptr); // the dumper stops at a CALL
    char text[32];
    EXPECT_EQ(std::string(GetDmaSourceAddressString(text, 3, &tags[1])), "IPU");
    EXPECT_NE(std::string(GetDmaSourceAddressString(text, 8, &tags[1])).find("(SPR)"), std::string::npos);
    EXPECT_NE(std::string(GetDmaSourceAddressString(text, 1, &tags[1])).find("(RAM)"), std::string::npos);
}

TEST(DmacWalk, VifPacketsEndingInADirect) {
    DMAC::mostRecentSTCYCL = 0xFFFF;
    const uint32_t packet[] = {
        Code(1, 0, 0x0101), Code(32), 0xFFFF, Code(0x6C, 1, 0), 1, 2, 3, 4, Code(80, 0, 1), 0, 0, 0, 0};
    EXPECT_EQ(DMAC::DumpVifPacket(sizeof(packet), const_cast<uint32_t *>(packet)), 1);
    EXPECT_EQ(DMAC::mostRecentSTCYCL, 0x0101);
    EXPECT_EQ(DMAC::DumpVifPacket(4 * 8, const_cast<uint32_t *>(packet)), 0);
    EXPECT_EQ(DMAC::DumpVifPacket(0, const_cast<uint32_t *>(packet)), 0);
    sVifTag t{{Code(74, 0, 0)}};
    EXPECT_EQ(reinterpret_cast<uint8_t *>(DMAC::getNextVifTag(&t)) - reinterpret_cast<uint8_t *>(&t),
              4 + 2048);
    EXPECT_STREQ(t.commandName(), "MPG");
    sVifTag u{{Code(0x75)}};
    EXPECT_STREQ(u.commandName(), "UNPACK");
    sVifTag q{{Code(0x55)}};
    EXPECT_STREQ(q.commandName(), "???");
}

TEST(DmacSync, AnIdleChannelReturnsAtOnce) {
    sceDmaChan *chan = sceDmaGetChan(SCE_DMA_VIF1);
    ASSERT_NE(chan, nullptr);
    EXPECT_EQ(chan->chcr.STR, 0u);
    DMAC::SyncVif1Dma();
    DMAC::SyncVif0Dma();
    EXPECT_EQ(chan->chcr.STR, 0u);
}

} // namespace
