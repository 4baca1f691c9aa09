// Drawing chains: terminators, chain links, data lists with their
// last-set values, and the translation of a list into VIF1 tags.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderTargetE.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/vu/Vif.hpp"
#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds drawing lists and DMA chains in arena memory and compares the tags they produce, field by
// field, with tables of expected quadwords. A test fills the list, Translate() turns it into tags
// at the current frame memory position and links them to the chain, and each tag is read back as
// one of these records. The fixture's state remembers what earlier translations uploaded, so a
// second translation in the same test depends on the first. One test also sends a finished chain
// through the emulated VIF1 channel.
struct Qw {
    unsigned int qwc, id;
    uint32_t addr, vif0, vif1;
    bool operator==(const Qw &o) const {
        return qwc == o.qwc && id == o.id && addr == o.addr && vif0 == o.vif0 && vif1 == o.vif1;
    }
};

std::ostream &operator<<(std::ostream &os, const Qw &q) {
    return os << std::hex << "{qwc " << q.qwc << " id " << q.id << " addr " << q.addr << " " << q.vif0 << " "
              << q.vif1 << "}";
}

// Keeps just the five compared fields. Other bits of the tag, such as irq, are dropped here, so a
// test that cares about them must compare Tag itself.
Qw Read(const sDmaSrcTag &t) {
    return {t.qwc(), t.id(), t.addr(), t.Vif[0], t.Vif[1]};
}

uint32_t Bus(const void *p) {
    return Host::Dma::ToBus(p);
}

// VIF codes with the command in the top byte and the immediate value in the low 16 bits.
constexpr uint32_t kNop = 0, kDoNothing = 0x14000004, kFlushE = 0x10000000;

struct DmaChains : ::testing::Test {
    uint8_t *Block = nullptr;
    // Zeroed for each test but kept between two Translate() calls of one test, as the check for
    // resident matrices needs.
    DMAState State{};
    eDmaChain Chain{};
    eDmaDataList *List = nullptr;

    void SetUp() override {
        eDmaInit();
        eAllocateFrameMallocBuffers(64 * 1024, 0);
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
        // Tags carry bus addresses, so the data they refer to is taken from the arena and not from
        // the stack or the normal heap.
        Block = static_cast<uint8_t *>(bMalloc(8192, bMemoryAlignmentFlags(64)));
        ASSERT_NE(Block, nullptr);
        std::memset(Block, 0, 8192);
        List = static_cast<eDmaDataList *>(FrameMalloc(sizeof(eDmaDataList)));
        ASSERT_NE(List, nullptr);
        List->Init();
        Chain.Init();
    }
    void TearDown() override {
        bFree(Block);
        eFreeFrameMallocBuffers();
        // Some tests use up frame memory on purpose; clearing the counters keeps that from
        // reaching later tests.
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
    }
    // Views zeroed bytes as a T without running a constructor. The caller must choose offsets that
    // are aligned and do not overlap.
    template <class T> T *At(size_t offset) { return reinterpret_cast<T *>(Block + offset); }

    // The quadwords the translation wrote, which must end in the closing
    // NEXT tag the chain now points past.
    std::vector<Qw> Translate() {
        // Must be computed before the call, which moves the position. Rounding up to 64 predicts
        // where the first tag goes: an address ending in 0x10 becomes one ending in 0x40.
        auto *start =
            reinterpret_cast<sDmaSrcTag *>((reinterpret_cast<uintptr_t>(CurrentBufferPos) + 63) & ~63ull);
        AttachDmaDataListMain(&Chain, List, &State);
        std::vector<Qw> out;
        // A chain still at its own first tag means that the translation linked nothing.
        if (Chain.CurrentDmaTag == &Chain.BeginingDmaTag)
            return out;
        EXPECT_EQ(Chain.BeginingDmaTag.addr(), Bus(start));
        for (sDmaSrcTag *t = start; t <= Chain.CurrentDmaTag; ++t)
            out.push_back(Read(*t));
        // The first VIF word is compared with itself, and so left open, because it is kDoNothing
        // after a microprogram start and kNop otherwise.
        EXPECT_EQ(out.back(), (Qw{0, eDMA_NEXT, 0, out.back().vif0, kNop}));
        return out;
    }
};

TEST_F(DmaChains, TerminatorsAreTheFiveFixedPairs) {
    ASSERT_NE(SentinelDmaTags, nullptr);
    EXPECT_TRUE(bArenaContains(SentinelDmaTags));
    // A row is two quadwords: the END tag with its two VIF words, then the data. The last two rows
    // have a count of 1, so their second quadword is transferred as well. These rows are equal, so
    // only the address tells which of the two kinds a chain ends in.
    const uint32_t words[5][8] = {
        {0x70000000, 0, 0x0700ABCD, 0, 0, 0, 0, 0},
        {0x70000000, 0, 0x0700ABCD, 0x80000000, 0, 0, 0, 0},
        {0x70000000, 0, 0x0700ABCD, 0x13000000, 0, 0, 0, 0},
        {0x70000001, 0, 0x0700ABCD, 0x13000000, 0, 0, 0, 0x80000000},
        {0x70000001, 0, 0x0700ABCD, 0x13000000, 0, 0, 0, 0x80000000},
    };
    for (int kind = 0; kind < 5; ++kind) {
        uint32_t got[8];
        std::memcpy(got, SentinelDmaTags + 2 * kind, sizeof got);
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(got[w], words[kind][w]) << "kind " << kind << " word " << w;
    }
}

TEST_F(DmaChains, InitAddAndTerminateLinkOnlyTypeAndAddress) {
    Chain.Terminate(TERMINATE_FLUSHA);
    // A kind takes two tags, so this one, the third, starts at tag 4. With nothing added, the
    // terminator is linked straight to the chain's first tag.
    EXPECT_EQ(Read(Chain.BeginingDmaTag),
              (Qw{0, eDMA_NEXT, Bus(SentinelDmaTags + 4), 0x01000101, 0x0700EEEE}));
    // Terminating closes the chain; Init() has to run before tags are added again.
    EXPECT_EQ(Chain.CurrentDmaTag, nullptr);

    Chain.Init();
    auto *a = At<sDmaSrcTag>(0);
    auto *b = At<sDmaSrcTag>(64);
    // The END id and the address are there to be overwritten by the link, while the count and both
    // VIF words must survive it.
    a->Set(3, eDMA_END, 0x1234, 0x11111111, 0x22222222);
    a->Tag |= 0xC3000000ull; // irq, pce and spare bits that the link clears
    b->Set(5, eDMA_CNT, 0, 0x33333333, 0x44444444);
    Chain.Add(a);
    Chain.Add(b, b);
    Chain.Terminate(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    EXPECT_EQ(Read(Chain.BeginingDmaTag), (Qw{0, eDMA_NEXT, Bus(a), 0x01000101, 0x0700EEEE}));
    // Id 2 (NEXT) in bits 28 to 30 and the count 3 give 0x20000003; the address fills the upper
    // half. Comparing the raw value shows that the bits set above are gone.
    EXPECT_EQ(a->Tag, 0x20000003ull | uint64_t(Bus(b)) << 32);
    EXPECT_EQ(Read(*a), (Qw{3, eDMA_NEXT, Bus(b), 0x11111111, 0x22222222}));
    EXPECT_EQ(Read(*b), (Qw{5, eDMA_NEXT, Bus(SentinelDmaTags + 8), 0x33333333, 0x44444444}));
}

TEST_F(DmaChains, SetOperationsAddANodeOnlyOnChange) {
    auto *m1 = At<bMatrix4>(0), *m2 = At<bMatrix4>(64);
    List->SetLocalWorldMatrix(m1);
    List->SetLocalWorldMatrix(m1);
    List->SetLocalWorldMatrix(m2);
    // Only the last value is remembered, so going back to m1 after m2 counts as a change.
    List->SetLocalWorldMatrix(m1);
    auto *pack = At<eRenderTargetMatrixPack>(256);
    List->SetMatrixPack(pack);
    List->SetMatrixPack(pack);
    struct Row {
        uint16_t type, parameter, qwsize;
        void *data;
    };
    // The pack was set last but comes first: its node goes in front of those already in the list.
    const Row want[] = {{EDMA_SET_MATRIX_PACK, 0, 0, pack},
                        {EDMA_SET_LOCAL_WORLD, 831, 4, m1},
                        {EDMA_SET_LOCAL_WORLD, 831, 4, m2},
                        {EDMA_SET_LOCAL_WORLD, 831, 4, m1}};
    eDmaData *node = List->Head;
    for (const Row &r : want) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Type, r.type);
        EXPECT_EQ(node->Parameter, r.parameter);
        EXPECT_EQ(node->QWordSize, r.qwsize);
        EXPECT_EQ(node->pData, r.data);
        node = node->Next;
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(*List->TailPtr, nullptr);
}

TEST_F(DmaChains, AValueWhoseNodeWasNotAddedIsSetAgain) {
    auto *m = At<bMatrix4>(0);
    uint8_t *pos = CurrentBufferPos;
    CurrentBufferPos = CurrentBufferEnd; // frame memory used up
    List->SetLocalWorldMatrix(m);
    EXPECT_EQ(List->Head, nullptr);
    // The value must not be remembered when its node could not be allocated, or the second call
    // would look like no change and the matrix would be lost.
    EXPECT_EQ(List->LocalWorldMatrix, nullptr);
    CurrentBufferPos = pos;
    List->SetLocalWorldMatrix(m);
    ASSERT_NE(List->Head, nullptr);
    EXPECT_EQ(List->Head->pData, m);
}

TEST_F(DmaChains, LocalWorldSlotsAlternateAndResidentMatricesAreNotSentAgain) {
    auto *a = At<bMatrix4>(0), *b = At<bMatrix4>(64), *c = At<bMatrix4>(128);
    for (bMatrix4 *m : {a, b, c, b})
        List->AddData(EDMA_SET_LOCAL_WORLD, m, 4, 831);
    // Uploads alternate between two slots, 0x33F (831) and 0x343, four quadwords apart, started by
    // entries 6 and 9. So a, b and c go to slots 0, 1 and 0, and the last b, still in slot 1,
    // needs its entry alone.
    std::vector<Qw> want = {
        {4, eDMA_REF, Bus(a), kNop, 0x6C04033F},       {0, eDMA_CNT, 0, kNop, 0x14000006},
        {4, eDMA_REF, Bus(b), kDoNothing, 0x6C040343}, {0, eDMA_CNT, 0, kNop, 0x14000009},
        {4, eDMA_REF, Bus(c), kDoNothing, 0x6C04033F}, {0, eDMA_CNT, 0, kNop, 0x14000006},
        {0, eDMA_CNT, 0, kDoNothing, 0x14000009},      {0, eDMA_NEXT, 0, kDoNothing, kNop},
    };
    EXPECT_EQ(Translate(), want);
    EXPECT_EQ(State.LocalWorldMatrix0, c);
    EXPECT_EQ(State.LocalWorldMatrix1, b);
    EXPECT_EQ(State.ToggleLocalWorld, 3u);

    // The same pass later, with matrix pack slot 1 current: no upload, and
    // the entry of pack 1.
    auto *p0 = At<eRenderTargetMatrixPack>(1024), *p1 = At<eRenderTargetMatrixPack>(2048);
    List->Init();
    for (auto *p : {p0, p1})
        List->AddData(EDMA_SET_MATRIX_PACK, p, 0, 0);
    List->AddData(EDMA_SET_LOCAL_WORLD, b, 4, 831);
    List->AddData(EDMA_SET_MATRIX_PACK, p0, 0, 0);
    List->AddData(EDMA_SET_LOCAL_WORLD, c, 4, 831);
    Chain.Init();
    // The packs go to slots 0 and 1. Matrix b in slot 1 under pack 1 starts entry 0xF. Going back
    // to p0 sends nothing, and c in slot 0 then starts entry 6.
    want = {
        {15, eDMA_REF, Bus(p0), kNop, 0x6C0F0305}, {15, eDMA_REF, Bus(p1), kNop, 0x6C0F0320},
        {0, eDMA_CNT, 0, kNop, 0x1400000F},        {0, eDMA_CNT, 0, kDoNothing, 0x14000006},
        {0, eDMA_NEXT, 0, kDoNothing, kNop},
    };
    EXPECT_EQ(Translate(), want);
    EXPECT_EQ(State.MatrixPackSlot, 0u);
}

TEST_F(DmaChains, RowsOfEachCommandKind) {
    auto *strip = At<uint8_t>(0);
    auto *context = At<eLightContext>(512);
    auto *particle = At<eLightContext>(1024);
    auto *multi = At<eMultiTextureData>(1536);
    auto *bones = At<bMatrix4>(2048);
    // The type decides how much of a context is sent: 13 quadwords for 0, 3 for 2.
    context->Type = 0;
    particle->Type = 2;
    // The target may live on the normal heap because its own bytes are not sent, just the block
    // that its pointer names.
    auto target = std::make_unique<eRenderTarget>();
    target->DrawContextData[3] = At<uint64_t>(4096);
    List->AddData(EDMA_STRIP, strip, 7, 0x55);
    List->AddData(EDMA_LIGHTCONTEXT, context, 0, 0);
    List->AddData(EDMA_SETTARGET, target.get(), 0, 3);
    List->AddData(EDMA_SETTARGET, target.get(), 0, 3); // cached: nothing
    List->AddData(EDMA_LIGHTCONTEXT, particle, 0, 0);
    List->AddData(EDMA_DIRECT, strip, 2, 0);
    List->AddData(EDMA_SET_MULTITEXTURE_DATA, multi, 0, 0);
    List->AddData(EDMA_FLUSH, nullptr, 0, 0);
    List->AddData(EDMA_VERTEXALPHA, strip, 0, 0); // skipped kinds
    List->AddData(EDMA_SET_TEXTURE_CONTEXT, strip, 0, 0);
    List->AddData(40, strip, 0, 0);
    List->AddData(EDMA_SET_BONE_MATRIX_PACK, bones, 0, 0);
    List->AddData(EDMA_POLY3D, strip, 3, 9);
    // A light context goes to 0x373 or 0x381, and its type word 13 further on, at 0x380 or 0x38E.
    // The tag that draws the target puts kFlushE in its first VIF word, so the kDoNothing still
    // due after entry 0x18 gets a tag of its own before it.
    const std::vector<Qw> want = {
        {7, eDMA_REF, Bus(strip), kNop, 0x04000055},
        {13, eDMA_REF, Bus(context) + 16, kNop, 0x6C0D0373},
        {0, eDMA_CNT, 0, 0x60010380, 0},
        {0, eDMA_CNT, 0, kNop, 0x14000018},
        {0, eDMA_CNT, 0, kDoNothing, kNop},
        {14, eDMA_REF, Bus(target->DrawContextData[3]), kFlushE, 0x5000000E},
        {3, eDMA_REF, Bus(particle) + 16, kNop, 0x6C030381},
        {0, eDMA_CNT, 0, 0x6001038E, 2},
        {0, eDMA_CNT, 0, kNop, 0x1400001E},
        {2, eDMA_REF, Bus(strip), kDoNothing, 0x50000002},
        {1, eDMA_REF, Bus(multi), kNop, 0x6C010302},
        {0, eDMA_CNT, 0, kNop, 0x14000014},
        {0, eDMA_CNT, 0, kDoNothing, kFlushE},
        {144, eDMA_REF, Bus(bones), kNop, 0x6C9001B8},
        {3, eDMA_REF, Bus(strip), kNop, 0x04000009},
        {0, eDMA_NEXT, 0, kNop, kNop},
    };
    EXPECT_EQ(Translate(), want);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CurrentBufferPos) % 64, 0u);
}

TEST_F(DmaChains, NothingIsEmittedForSkippedListsOrWithoutRoom) {
    uint8_t *pos = CurrentBufferPos;
    List->AddData(EDMA_VERTEXALPHA, Block, 0, 0);
    List->AddData(EDMA_SET_RENDER_TARGET, Block, 0, 0);
    List->AddData(EDMA_SET_LIGHT_CONTEXT, Block, 0, 0);
    // Taken after the nodes are added, since they use frame memory too; the translation itself
    // must then leave the position alone.
    pos = CurrentBufferPos;
    EXPECT_TRUE(Translate().empty());
    EXPECT_EQ(CurrentBufferPos, pos);

    List->Init();
    List->AddData(EDMA_FLUSH, nullptr, 0, 0);
    // With exactly 128 bytes left, one short of what the translation asks for, it must not begin.
    CurrentBufferPos = CurrentBufferEnd - 128;
    EXPECT_TRUE(Translate().empty());
    // The translation checks the room itself, so no failed allocation is counted.
    EXPECT_EQ(FrameMallocFailed, 0);
}

TEST_F(DmaChains, ATranslationStopsWhenFrameMemoryRunsShort) {
    for (int i = 0; i < 20; ++i)
        List->AddData(EDMA_FLUSH, nullptr, 0, 0);
    CurrentBufferPos =
        reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(CurrentBufferEnd - 256) & ~63ull);
    // Lies between 256 and 319 because of the rounding. For 256, (256 - 129) / 16 + 2 = 9: eight
    // flushes and the closing tag. Even 319 gives just 13, so the 20 nodes cannot all fit.
    const intptr_t room = CurrentBufferEnd - CurrentBufferPos;
    std::vector<Qw> out = Translate();
    // One flush a quadword while 129 bytes remain, then the closing tag.
    EXPECT_EQ(static_cast<intptr_t>(out.size()), (room - 129) / 16 + 2);
    EXPECT_LE(CurrentBufferPos, CurrentBufferEnd);
}

TEST_F(DmaChains, AChainRunsOnTheHardwareToItsTerminator) {
    // A DIRECT packet of one GIF tag with nothing to draw.
    auto *gif = At<uint64_t>(0);
    gif[0] = 1ull << 15; // EOP, no loops
    gif[1] = 0;
    List->AddData(EDMA_DIRECT, gif, 1, 0);
    Translate();
    Chain.Terminate(TERMINATE_DEFAULT);
    // Cleared first, so that a mark left by an earlier transfer cannot satisfy the last check.
    Host::Vu::VifRegistersOf(1).Mark = 0;
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    // Makes the channel pass on the VIF words held in the tags; the terminator's mark is one of
    // them and would otherwise not arrive.
    vif1->chcr.TTE = 1;
    ASSERT_EQ(sceDmaSend(vif1, &Chain.BeginingDmaTag), 0);
    EXPECT_EQ(sceDmaSync(vif1, 0, 0), 0);
    EXPECT_EQ(Host::Vu::VifRegistersOf(1).Mark, kSentinelMark);
}

} // namespace

namespace {

// A target that never set up its packs names the program's fallback pack,
// which lies outside the arena: the tag sends an arena copy of its bytes,
// and the pack stays the state's current one.
TEST_F(DmaChains, TheFallbackPackGoesFromTheArena) {
    ASSERT_FALSE(bArenaContains(&DefaultMatrixPack));
    // A value set just before the translation shows that the copy holds the pack's present bytes.
    DefaultMatrixPack.GenericData.x = 1792.0f;
    List->AddData(EDMA_SET_MATRIX_PACK, &DefaultMatrixPack, 0, 0);
    const std::vector<Qw> rows = Translate();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].qwc, 15u);
    EXPECT_EQ(rows[0].id, eDMA_REF);
    const void *sent = Host::Dma::FromBus(rows[0].addr, sizeof(eRenderTargetMatrixPack));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(std::memcmp(sent, &DefaultMatrixPack, sizeof(eRenderTargetMatrixPack)), 0);
    EXPECT_EQ(State.MatrixPack0, &DefaultMatrixPack);
    // The pack is a global shared with other tests, so the changed value is put back.
    DefaultMatrixPack = eRenderTargetMatrixPack();
}

} // namespace
