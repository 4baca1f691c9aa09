// The chain walker: every tag kind, tag transfer, and chains it refuses.

#include "DmaTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace DmaTest;

// One row of the table: Build fills an empty chain, which goes out on channel 1 with TTE set so
// that VIF1 also gets the two codes in each tag. Reset clears VU memory beforehand, so a 0 in
// Expected proves that nothing was written there.
struct ChainCase {
    const char *Name;
    std::function<void(Chain &)> Build;
    // Expected first words of VU1 quadwords 0 to 7 (0 = untouched).
    uint32_t Expected[8];
};

// UNPACK S-32 of one word to `qw` (the word is written to all four lanes).
void Put(Chain &c, uint32_t qw, uint32_t value) {
    // The UNPACK is the tag's first code and its data word takes the place of the second, so the
    // tag needs no quadwords after it (QWC 0).
    c.Tag(CNT, 0, 0, Unpack(0, 1, qw), value);
}

const ChainCase kCases[] = {
    {"CNT carries the data after the tag",
     [](Chain &c) {
         // Unpack(12, 1, 2) is 0x6C010002, one V4-32 quadword to VU quadword 2. Being the tag's
         // last code, it finds its data in the quadword that follows.
         c.Tag(CNT, 1, 0, 0, Unpack(12, 1, 2));
         c.Quadword(11, 11, 11, 11);
         c.Tag(END, 0, 0);
     },
     {0, 0, 11, 0, 0, 0, 0, 0}},
    {"NEXT jumps, REF reads elsewhere and goes on after the tag",
     [](Chain &c) {
         // The target is not known yet, so the address stays 0 until Link sets it. The data
         // quadword lies between this tag and the target, and a walker that did not jump would
         // take it for a tag.
         size_t next = c.Tag(NEXT, 0, 0, 0, 0);
         size_t data = c.At;
         c.Quadword(22, 22, 22, 22);
         c.Link(next, c.Here());
         c.Tag(REF, 1, c.Bus(data), 0, Unpack(12, 1, 3));
         c.Tag(REFS, 1, c.Bus(data), 0, Unpack(12, 1, 4));
         c.Tag(END, 0, 0);
     },
     {0, 0, 0, 22, 22, 0, 0, 0}},
    {"REF and REFS with bit 31 read the scratchpad, the tags go on in main memory",
     [](Chain &c) {
         // Two different quadwords, so that 0x80000310 has to pick the second one: 56, not 55,
         // must reach quadword 5.
         const uint32_t spr[8] = {55, 55, 55, 55, 56, 56, 56, 56};
         std::memcpy(Host::Dma::Scratchpad() + 0x300, spr, sizeof(spr));
         c.Tag(REF, 1, 0x80000300u, 0, Unpack(12, 1, 2));
         c.Tag(REFS, 1, 0x80000310u, 0, Unpack(12, 1, 5));
         c.Tag(END, 0, 0);
     },
     {0, 0, 55, 0, 0, 56, 0, 0}},
    {"REFE reads elsewhere and ends",
     [](Chain &c) {
         // The chain is still empty, so this is word 8: past the REFE tag in words 0 to 3 and the
         // Put tag in words 4 to 7.
         size_t data = c.At + 8;
         c.Tag(REFE, 1, c.Bus(data), 0, Unpack(12, 1, 1));
         Put(c, 5, 99); // never read
         c.Quadword(33, 33, 33, 33);
     },
     {0, 33, 0, 0, 0, 0, 0, 0}},
    {"END carries its data and ends",
     [](Chain &c) {
         c.Tag(END, 1, 0, 0, Unpack(12, 1, 6));
         c.Quadword(44, 44, 44, 44);
         Put(c, 7, 99);
     },
     {0, 0, 0, 0, 0, 0, 44, 0}},
    {"CALL and RET two deep come back in order",
     [](Chain &c) {
         // The order of the walk: 1 to quadword 0, then the call; 2 to quadword 1, then the inner
         // call; 5 to quadword 5 and back; 3 to quadword 2 and back; 4 to quadword 3, then END.
         size_t call = c.Tag(CALL, 0, 0, Unpack(0, 1, 0), 1); // the data word of the UNPACK
         Put(c, 3, 4);
         c.Tag(END, 0, 0);
         c.Link(call, c.Here());
         size_t inner = c.Tag(CALL, 0, 0, Unpack(0, 1, 1), 2);
         c.Tag(RET, 0, 0, Unpack(0, 1, 2), 3);
         c.Link(inner, c.Here());
         c.Tag(RET, 0, 0, Unpack(0, 1, 5), 5);
     },
     {1, 2, 3, 4, 0, 5, 0, 0}},
    {"RET with nothing called ends the transfer",
     [](Chain &c) {
         // QWC is 1, so the RET must still deliver its own quadword before it ends the transfer.
         c.Tag(RET, 1, 0, 0, Unpack(12, 1, 0));
         c.Quadword(66, 66, 66, 66);
         Put(c, 1, 99);
     },
     {66, 0, 0, 0, 0, 0, 0, 0}},
    {"A tag's two VIF codes come before its data",
     [](Chain &c) {
         // CL 2 with WL 1 writes one quadword and skips the next, so the data lands in 0 and 2.
         // Were the STCYCL late or lost, the 8s would land in quadword 1.
         c.Tag(CNT, 2, 0, Code(1, 0x0102), Unpack(12, 2, 0)); // STCYCL: CL 2, WL 1
         c.Quadword(7, 7, 7, 7);
         c.Quadword(8, 8, 8, 8);
         c.Tag(END, 0, 0);
     },
     {7, 0, 8, 0, 0, 0, 0, 0}},
};

TEST(DmaChain, EveryTagKindReachesVuMemory) {
    for (const ChainCase &k : kCases) {
        Reset();
        Chain c(256);
        k.Build(c);
        Send(1, c);
        ASSERT_TRUE(Sync(1));
        for (uint32_t q = 0; q < 8; ++q)
            EXPECT_EQ(Vu1Word(q)[0], k.Expected[q]) << k.Name << ": quadword " << q;
        // Mode 1 asks without waiting: 0 means the channel is idle, 1 that it is still busy.
        EXPECT_EQ(sceDmaSync(sceDmaGetChan(1), 1, 0), 0) << k.Name;
    }
}

TEST(DmaChain, InterruptingTagEndsTheTransferWhenTieIsSet) {
    Reset();
    Chain c(64);
    // The last argument sets bit 31 of the tag itself, not of a VIF code. The tag's own UNPACK
    // still runs, but the Put after it must not.
    c.Tag(CNT, 0, 0, Unpack(0, 1, 0), 5, true);
    Put(c, 1, 6);
    c.Tag(END, 0, 0);
    sceDmaChan *vif1 = sceDmaGetChan(1);
    vif1->chcr.TIE = 1;
    Send(1, c);
    ASSERT_TRUE(Sync(1));
    vif1->chcr.TIE = 0;
    EXPECT_EQ(Vu1Word(0)[0], 5u);
    EXPECT_EQ(Vu1Word(1)[0], 0u);
}

// The search restarts one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(DmaChain, BadChainsAreStoppedOnceWithTheirReason) {
    struct Bad {
        const char *Reason;
        std::function<void(Chain &)> Build;
    } cases[] = {
        {"does not lie on a quadword of the arena", [](Chain &c) { c.Tag(NEXT, 0, 0x7FFFFFF0u); }},
        {"the data lies outside the arena",
         [](Chain &c) { c.Tag(REF, 4, 0x7FFF0000u, 0, Unpack(12, 4, 0)); }},
        {"CALL nested deeper than two",
         [](Chain &c) {
             // A CALL to itself: the third one finds two return addresses already held.
             uint32_t self = c.Here();
             c.Tag(CALL, 0, self);
         }},
        {"passes 1048576 tags",
         [](Chain &c) {
             // A NEXT to itself has no end of its own, so only the limit on tags can stop it.
             uint32_t self = c.Here();
             c.Tag(NEXT, 0, self);
         }},
        {"the receiver refused the data", [](Chain &c) { c.Tag(END, 0, 0, Code(0x08), 0); }},
        {"the receiver refused the data", [](Chain &c) { c.Tag(END, 0, 0, Code(0x6B, 0, 1), 0); }},
    };
    for (const Bad &b : cases) {
        Reset();
        Chain c(64);
        b.Build(c);
        testing::internal::CaptureStderr();
        Send(1, c);
        // A stopped chain must still finish the transfer; a channel left busy would make Sync time
        // out here.
        ASSERT_TRUE(Sync(1));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(err, "DMA: channel 1: transfer stopped"), 1) << b.Reason << "\n" << err;
        EXPECT_NE(err.find(b.Reason), std::string::npos) << err;
        EXPECT_EQ(sceDmaSync(sceDmaGetChan(1), 1, 0), 0);
        // The channel takes the next chain.
        Chain good(16);
        good.Tag(END, 0, 0, Unpack(0, 1, 9), 123);
        Send(1, good);
        ASSERT_TRUE(Sync(1));
        EXPECT_EQ(Vu1Word(9)[0], 123u) << b.Reason;
    }
}

TEST(DmaChain, AFirstTagOutsideTheArenaOrABusyChannelIsRefused) {
    Reset();
    // Aligned to a quadword, so only its place outside the arena can be the reason for the
    // refusal.
    alignas(16) static uint32_t outside[8] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(sceDmaSend(sceDmaGetChan(1), outside), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside the arena"), std::string::npos);
    EXPECT_EQ(sceDmaGetChan(3), nullptr);
    EXPECT_EQ(sceDmaSend(nullptr, outside), -1);
}

TEST(DmaChain, ChannelRegistersAtTheirAddresses) {
    Reset();
    Chain c(64);
    // The interrupt bit is on the UNPACK, so VIF1 stalls only after taking its quadword. The tag
    // fills bytes 0 to 15 and the data 16 to 31, which is why MADR and TADR both end at the END
    // tag, 32 bytes in, with QWC at 0.
    c.Tag(CNT, 1, 0, 0, Unpack(12, 1, 0) | IRQ);
    c.Quadword(1, 2, 3, 4);
    size_t last = c.Tag(END, 0, 0);
    // TTE through CHCR (bit 6), then a start through sceDmaSend.
    Host::Hw::Write32(0x10009000, 0x40);
    EXPECT_EQ(sceDmaGetChan(1)->chcr.TTE, 1u);
    KernelDisableIntc(KERNEL_INTC_VIF1);
    // Called directly because the Send helper sets TTE itself and would hide a register write that
    // had no effect.
    sceDmaSend(sceDmaGetChan(1), c.W);
    // Stalled by the interrupt bit with no handler taking it.
    EXPECT_EQ(sceDmaSync(sceDmaGetChan(1), 1, 0), 1);
    EXPECT_EQ(Host::Hw::Read32(0x10009030), c.Bus(last)); // TADR: the next tag
    EXPECT_EQ(Host::Hw::Read32(0x10009020), 0u);          // QWC
    EXPECT_EQ(Host::Hw::Read32(0x10009010), c.Bus(last)); // MADR: past the data
    EXPECT_NE(Host::Hw::Read32(Host::Hw::VIF1_STAT) & Host::Vu::VIF_STAT_INT, 0u);
    // Writing 8 releases the stalled VIF1; without it the Sync below would run into its time
    // limit.
    Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
    ASSERT_TRUE(Sync(1));
    EXPECT_EQ(Host::Hw::Read32(0x10009000) & 0x100, 0u); // STR clear
    EXPECT_EQ(Vu1Word(0)[3], 4u);
    while (KernelIntcPending(KERNEL_INTC_VIF1)) {
        // The stale cause goes when the cause is enabled without handlers.
        KernelEnableIntc(KERNEL_INTC_VIF1);
        KernelDelayThreadUs(100);
    }
    KernelDisableIntc(KERNEL_INTC_VIF1);
}

// Where the interrupt bit of a tag's own codes leaves the channel: the tag
// taken, its data (if any) and the next tag not.
TEST(DmaChain, AnInterruptInATagsCodesLeavesTheNextTagUnread) {
    struct Case {
        const char *name;
        uint32_t qwc;
        uint32_t first, second;
    };
    const Case cases[] = {
        {"the last code, no data", 0, 0, IRQ},
        {"the last code, data after it", 1, 0, IRQ},
        {"the first code, no data", 0, IRQ, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        Chain c(64);
        const size_t first = c.Tag(CNT, k.qwc, 0, k.first, k.second);
        // Zero words are NOPs to VIF1, so this data changes QWC and MADR but has no effect of its
        // own.
        if (k.qwc)
            c.Quadword(0, 0, 0, 0);
        // A MARK code as a tracer: VIF1_MARK stays 0 until this tag is read and shows 0x77
        // afterwards.
        const size_t next = c.Tag(CNT, 0, 0, 0, Code(0x07, 0x77));
        c.Tag(END, 0, 0);
        Host::Hw::Write32(0x10009000, 0x40);
        KernelDisableIntc(KERNEL_INTC_VIF1);
        sceDmaSend(sceDmaGetChan(1), c.W);
        EXPECT_EQ(sceDmaSync(sceDmaGetChan(1), 1, 0), 1);
        EXPECT_EQ(Host::Hw::Read32(0x10009030), c.Bus(next));       // TADR
        EXPECT_EQ(Host::Hw::Read32(0x10009020), k.qwc);             // QWC
        EXPECT_EQ(Host::Hw::Read32(0x10009010), c.Bus(first) + 16); // MADR: the tag's data
        // CHCR.TAG is the upper half of the tag's first word. The id sits at bit 28 there, so CNT
        // shows up as 0x1000, and QWC, in the lower half, plays no part.
        EXPECT_EQ(Host::Hw::Read32(0x10009000) >> 16, CNT << 12);   // CHCR.TAG: this tag's
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_MARK), 0u);
        Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
        ASSERT_TRUE(Sync(1));
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_MARK), 0x77u);
        // A cause left pending would carry over into the next case.
        while (KernelIntcPending(KERNEL_INTC_VIF1)) {
            KernelEnableIntc(KERNEL_INTC_VIF1);
            KernelDelayThreadUs(100);
        }
        KernelDisableIntc(KERNEL_INTC_VIF1);
    }
}

// Bit 31 of a tag address names the scratchpad: tags read there carry
// the data that follows them there too.
TEST(DmaChain, TagsAndTheirDataInTheScratchpad) {
    Reset();
    Chain c(64);
    c.Tag(NEXT, 0, 0x80000200u);
    size_t back = c.At;
    c.Tag(END, 0, 0, Unpack(0, 1, 2), 88);
    // Laid out from 0x200: the CNT tag, its data at 0x210, and the NEXT at 0x220. The NEXT's
    // address has bit 31 clear, which takes the walk back to main memory.
    uint32_t spr[12] = {
        1u << 28 | 1, 0,           0,  Unpack(12, 1, 1), // CNT: one quadword after it
        77,           77,          77, 77,               //
        2u << 28,     c.Bus(back), 0,  0,                // NEXT: back to main memory
    };
    std::memcpy(Host::Dma::Scratchpad() + 0x200, spr, sizeof(spr));
    Send(1, c);
    ASSERT_TRUE(Sync(1));
    EXPECT_EQ(Vu1Word(1)[0], 77u);
    EXPECT_EQ(Vu1Word(2)[0], 88u);
    // A tag past the scratchpad's end is refused.
    Reset();
    Chain bad(16);
    bad.Tag(NEXT, 0, 0x80000000u | Host::Dma::SCRATCHPAD_SIZE);
    testing::internal::CaptureStderr();
    Send(1, bad);
    ASSERT_TRUE(Sync(1));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the tag does not lie on a quadword of the scratchpad"), std::string::npos) << err;
}

TEST(DmaChain, ScratchpadChannelsCopyBothWays) {
    Reset();
    Chain c(64);
    c.Tag(CNT, 2, 0);
    c.Quadword(1, 2, 3, 4);
    c.Quadword(5, 6, 7, 8);
    c.Tag(END, 0, 0);
    sceDmaChan *to = sceDmaGetChan(9);
    to->sadr = 0x100;
    // TTE is off, so only the quadwords after the tags are copied. Nothing waits here: the copy is
    // expected to be done when Send returns.
    Send(9, c, 0, false);
    const uint8_t *spr = Host::Dma::Scratchpad();
    uint32_t w[8];
    std::memcpy(w, spr + 0x100, 32);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(w[i], i + 1);
    Chain out(16);
    sceDmaChan *from = sceDmaGetChan(8);
    from->sadr = 0x100;
    from->madr = out.Bus(0);
    from->qwc = 2;
    // Mode 0 walks no tags: madr, qwc and sadr describe the whole transfer.
    from->chcr.MOD = 0;
    // Started through the register because sceDmaSend takes a first tag, and this transfer has
    // none.
    Host::Hw::Write32(0x1000D000, 0x100); // STR
    // The Chain constructor cleared this memory, so the values 1 to 8 can only have come from the
    // scratchpad.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(out.W[i], i + 1);
}

} // namespace
