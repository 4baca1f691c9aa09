// The main heap's first fit, its records and high water, the memory maps,
// and sound RAM's blocks and limits.

#include "SndTestSupport.hpp"

#include <cstring>

namespace {

// A heap of its own: the manager's state lives at the heap's start.
class SndHeap : public ::testing::Test {
protected:
    static constexpr int kSize = 4096;
    void SetUp() override {
        SndTest::Stop();
        saved = sndgs.mm;
        block = static_cast<uint8_t *>(bMalloc(kSize, bMemoryAlignmentFlags(64)));
        std::memset(block, 0, kSize);
        SNDMEMI_init(block, kSize);
    }
    void TearDown() override {
        sndgs.mm = saved;
        bFree(block);
    }
    int Offset(void *p) const { return static_cast<int>(static_cast<uint8_t *>(p) - (block + 32)); }
    SNDMEMSTATE *saved = nullptr;
    uint8_t *block = nullptr;
};

TEST_F(SndHeap, BlocksAreRoundedAndPlacedFirstFit) {
    const SNDMEMSTATE *st = sndgs.mm;
    EXPECT_EQ(st->heapsize, kSize);
    EXPECT_EQ(st->endaddr, static_cast<uint32_t>(kSize - 47));
    EXPECT_EQ(st->lowmark, kSize - 15);
    // High water of a heap that never held a block.
    EXPECT_EQ(SNDMEM_gethighwater(), (kSize - (kSize - 15)) * 100 / kSize);

    void *a = SNDMEMI_allocz(1);
    void *b = SNDMEMI_allocz(100);
    void *c = SNDMEMI_allocz(32);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Offset(a), 0);
    EXPECT_EQ(Offset(b), 16);  // one byte takes 16
    EXPECT_EQ(Offset(c), 128); // a hundred take 112
    EXPECT_EQ(st->nummallocs, -3);
    EXPECT_EQ(st->endaddr, static_cast<uint32_t>(kSize - 47 - 3 * 8));
    // The middle block's gap is used again by a block of its size.
    SNDMEMI_free(b);
    EXPECT_EQ(st->nummallocs, -2);
    void *d = SNDMEMI_allocz(112);
    EXPECT_EQ(d, b);
    // A zero-byte request takes no bytes but a record.
    void *z = SNDMEMI_allocz(0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(st->nummallocs, -4);
    SNDMEMI_free(z);
    // Unknown and null pointers change nothing.
    SNDMEMI_free(nullptr);
    SNDMEMI_free(static_cast<uint8_t *>(c) + 4);
    EXPECT_EQ(st->nummallocs, -3);
    EXPECT_EQ(SNDMEMI_allocz(-5), nullptr);
}

TEST_F(SndHeap, TheLargestBlockLeavesRoomForTheRecords) {
    for (int n = 0; n < 4; ++n) {
        SNDMEMI_init(block, kSize);
        int used = 0;
        for (int k = 0; k < n; ++k) {
            ASSERT_NE(SNDMEMI_allocz(48), nullptr);
            used += 48;
        }
        // What is left for blocks, in whole 16-byte units.
        const int largest = (kSize - 47 - 8 * n - used) & ~15;
        // Records and blocks never meet: one unit more does not fit.
        EXPECT_EQ(SNDMEMI_allocz(largest + 1), nullptr) << n;
        void *p = SNDMEMI_allocz(largest);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_LE(static_cast<uint8_t *>(p) + largest, block + kSize - 8 * (n + 1)) << n;
        // Nearly all of the heap was in use once.
        EXPECT_GE(SNDMEM_gethighwater(), 99) << n;
    }
}

TEST_F(SndHeap, AGrowingArrayKeepsItsElementsOrItsOldArray) {
    int *array = nullptr;
    int count = 0;
    ASSERT_EQ(Snd::Util::ReallocBuf(reinterpret_cast<void **>(&array), &count, 3, 4), 0);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i)
        array[i] = 100 + i;
    ASSERT_EQ(Snd::Util::ReallocBuf(reinterpret_cast<void **>(&array), &count, 10, 4), 0);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(array[2], 102);
    int *before = array;
    // Too big for the heap: the old array and count stay.
    EXPECT_EQ(Snd::Util::ReallocBuf(reinterpret_cast<void **>(&array), &count, 5000, 4), -6);
    EXPECT_EQ(array, before);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(array[1], 101);
    // Enough already: nothing happens.
    EXPECT_EQ(Snd::Util::ReallocBuf(reinterpret_cast<void **>(&array), &count, 12, 4), 0);
    EXPECT_EQ(array, before);
}

class SndRam : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SndTest::Start(), 0); }
    void TearDown() override { SndTest::Stop(); }
};

TEST_F(SndRam, LimitsAreUnitsOfSoundRam) {
    const struct {
        int low, high, result, start, end;
    } cases[] = {
        {0, -1, -8, 321, 32768},          // below the sound processor's own area
        {20544, 2097152, 0, 321, 32768},  //
        {64000, 1000000, 0, 1000, 15625}, //
        {-1, -1, 0, 321, 32768},          // the defaults again
        {20544, 2097153, -8, 321, 32768}, // the low limit is stored before the high one is refused
        {40000, 2097153, -8, 625, 32768}, //
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SNDmemlimits(c.low, c.high), c.result) << c.low << " " << c.high;
        EXPECT_EQ(snddrv.mm.startaddr, c.start) << c.low << " " << c.high;
        EXPECT_EQ(snddrv.mm.endaddr, c.end) << c.low << " " << c.high;
    }
    EXPECT_EQ(SNDmemlimits(-1, -1), 0);
}

TEST_F(SndRam, BlocksAreWholeUnitsAndNoMoreThanTheBanks) {
    const uint32_t a = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 65);
    const uint32_t b = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 64);
    EXPECT_EQ(a, 321u * 64);
    EXPECT_EQ(b, 323u * 64); // 65 bytes take two units
    int at = 0;
    // The largest gap runs from the second block to the reverb area.
    EXPECT_EQ(SNDmemlargestunused(&at), (32767 - 324) * 64);
    EXPECT_EQ(at, 324 * 64);
    EXPECT_EQ(SNDPLATFORM_memfree(SNDMEMLOC_SPU, a), 0);
    EXPECT_EQ(SNDPLATFORM_memfree(SNDMEMLOC_SPU, a), -8);
    EXPECT_EQ(SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 128), a);
    std::vector<uint32_t> blocks{a, b};
    for (int k = 2; k < 16; ++k) {
        blocks.push_back(SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 1000));
        EXPECT_NE(blocks.back(), 0u) << k;
    }
    // The seventeenth with sixteen bank slots.
    EXPECT_EQ(SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 64), 0u);
    for (uint32_t block : blocks)
        EXPECT_EQ(SNDPLATFORM_memfree(SNDMEMLOC_SPU, block), 0);
    // Nothing fits past the reverb area, nor a negative size.
    EXPECT_EQ(SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 2 * 1024 * 1024), 0u);
    EXPECT_EQ(SNDPLATFORM_memalloc(SNDMEMLOC_SPU, -1), 0u);
    // A reverb type's work area moves the top.
    SNDDRV_setspufxmem(3);
    EXPECT_EQ(snddrv.mm.reverbaddr, (0x200000 - 149568) / 64);
    SNDDRV_setspufxmem(0);
    EXPECT_EQ(snddrv.mm.reverbaddr, 32767);
}

TEST_F(SndRam, TheReportFitsItsBufferOrIsRefused) {
    const uint32_t a = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 6400);
    const uint32_t b = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, 640);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(SNDPLATFORM_memfree(SNDMEMLOC_SPU, a), 0);
    std::vector<char> text(4096, 'x');
    ASSERT_EQ(SNDMEM_report(text.data(), static_cast<int>(text.size())), 0);
    const std::string report(text.data());
    for (const char *line : {"SND library main RAM heap map.\n", "   Total main RAM in use: ",
                             "*** SPU RAM heap map ***\n", "SNDmemlimits(20544, 2097152).\n",
                             "\n FREE   20544     6400    [FREE SPACE]", "[PATCH DATA]", "[REVERB BUFFER]"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // Every size from none to the whole: refused or complete, never past the end.
    for (int size = 0; size < static_cast<int>(report.size()) + 8; size += 7) {
        std::vector<char> small(static_cast<size_t>(size) + 16, 'x');
        const int r = SNDMEM_report(small.data(), size);
        for (size_t i = static_cast<size_t>(size); i < small.size(); ++i)
            ASSERT_EQ(small[i], 'x') << size;
        if (r == 0)
            EXPECT_EQ(std::string(small.data()), report) << size;
        else
            EXPECT_EQ(r, -6) << size;
    }
    SNDPLATFORM_memfree(SNDMEMLOC_SPU, b);
}

} // namespace
