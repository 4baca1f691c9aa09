/*
 * Checks the debug and platform helpers: what bAssert prints, ticker arithmetic across the 32-bit
 * wrap, nested interrupt masks, pointer checks and a recursive mutex under three threads. The
 * assert test swaps in a put-string hook that collects text in gOut, and its fixture puts the old
 * hook and print flag back afterwards. The tests that use threads call THREAD_init first.
 */
#include "Host/kernel/Kernel.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bMutex.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bTicker.hpp"
#include "ovurcore/system/Thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::string gOut;
int Capture(int, const char *text) {
    gOut += text;
    return 1;
}

class NokraAssert : public ::testing::Test {
protected:
    void SetUp() override {
        gOut.clear();
        savedEnable = EnableReleasePrintf;
        savedHook = bGetUserPutStringFunction();
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(Capture);
    }
    void TearDown() override {
        bSetUserPutStringFunction(savedHook);
        EnableReleasePrintf = savedEnable;
    }
    int savedEnable = 0;
    bUserPutStringFunction savedHook = nullptr;
};

TEST_F(NokraAssert, HoldsQuietlyAndReportsABrokenAssumption) {
    int size = 3;
    EXPECT_EQ(bAssert(size == 3), 1);
    EXPECT_EQ(gOut, "");
    // Must stay directly above the assertion it counts to, as the expected text names that line.
    int line = __LINE__ + 1;
    EXPECT_EQ(bAssert(size > 4), 0);
    EXPECT_EQ(gOut, "Assert: " __FILE__ ":" + std::to_string(line) + " (size > 4)\n");
}

TEST(NokraTicker, KnownDifferences) {
    EXPECT_NEAR(bGetTickerDifference(0, 300000), 1.0167f, 1e-4f);
    // From 0xFFFFFF00 to 0x100 is 512 ticks, since the unsigned subtraction wraps.
    EXPECT_NEAR(bGetTickerDifference(0xFFFFFF00u, 0x100u), 512 * 3.3333333e-6f * 1.0167f, 1e-7f);
    EXPECT_EQ(bGetFixTickerDifference(0, 293), 64u);
    EXPECT_EQ(bGetFixTickerDifference(1000, 1000 + 2930), 640u);
    EXPECT_EQ(bGetFixTickerDifference(0xFFFFFFFFu, 292), 64u); // wraps
    unsigned int start = bGetTicker();
    KernelDelayThreadUs(10000);
    float ms = bGetTickerDifference(start);
    EXPECT_GE(ms, 9.5f);
}

TEST(NokraPlatform, InitFindsARetailConsole) {
    // A value other than the expected one, so the 0 below proves that NokraInit wrote it.
    bSonyToolConnected = 7;
    NokraInit();
    EXPECT_EQ(bSonyToolConnected, 0);
}

TEST(NokraPlatform, InterruptMaskNests) {
    // bDisableInterrupts returns the earlier state, 1 for enabled and 0 for already masked. The
    // values must be handed back from the inside out: inner's 0 keeps the mask on, outer's 1 lifts
    // it.
    int outer = bDisableInterrupts();
    EXPECT_EQ(outer, 1);
    int inner = bDisableInterrupts();
    EXPECT_EQ(inner, 0);
    bRestoreInterrupts(inner); // still masked
    EXPECT_EQ(bDisableInterrupts(), 0);
    bRestoreInterrupts(outer);
    int again = bDisableInterrupts();
    EXPECT_EQ(again, 1);
    bRestoreInterrupts(again);
}

TEST(NokraPlatform, ValidPointers) {
    int local = 0;
    alignas(16) static char buffer[64];
    EXPECT_TRUE(bIsValidPointer(&local, 4));
    EXPECT_TRUE(bIsValidPointer(buffer, 16));
    EXPECT_FALSE(bIsValidPointer(buffer + 1, 4));
    EXPECT_TRUE(bIsValidPointer(buffer + 1, 1));
    EXPECT_TRUE(bIsValidPointer(buffer + 1, 0));
    EXPECT_FALSE(bIsValidPointer(nullptr, 1));
    EXPECT_FALSE(bIsValidPointer(reinterpret_cast<void *>(0x100), 1));
    long page = sysconf(_SC_PAGESIZE);
    void *gone = mmap(nullptr, size_t(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    EXPECT_TRUE(bIsValidPointer(gone, 8));
    munmap(gone, size_t(page));
    // The address is unchanged and still aligned, so the refusal shows that the check depends on
    // whether the page is mapped.
    EXPECT_FALSE(bIsValidPointer(gone, 8));
}

TEST(NokraPlatform, MainThreadAndYield) {
    THREAD_init();
    EXPECT_TRUE(bIsMainThread());
    unsigned int start = bGetTicker();
    bThreadYield(5);
    EXPECT_GE(bGetTickerDifference(start), 4.5f);
}

struct Shared {
    bMutex mutex;
    long counter = 0;
    std::atomic<int> finished{0};
};

void Hammer(void *p) {
    Shared *s = static_cast<Shared *>(p);
    for (int i = 0; i < 20000; ++i) {
        s->mutex.Lock();
        s->mutex.Lock();
        // The value is read, the thread yields in every 256th round, and the sum is then written
        // back. If another thread got in between, its additions would be lost and the total would
        // fall short of 60000.
        long value = s->counter;
        if ((i & 255) == 0)
            KernelRotateThreadReadyQueue(100);
        s->counter = value + 1;
        s->mutex.Unlock();
        s->mutex.Unlock();
    }
    s->finished++;
}

TEST(NokraMutex, RecursiveAndExclusive) {
    THREAD_init();
    Shared s;
    s.mutex.Create();
    THREAD threads[3];
    for (THREAD &t : threads)
        ASSERT_EQ(THREAD_create(&t, Hammer, &s, nullptr, 0x4000, 0), 1);
    // Polls for about 20 seconds, so a deadlock ends in the failed assertion below and not in an
    // endless wait.
    for (int i = 0; i < 20000 && s.finished < 3; ++i)
        KernelDelayThreadUs(1000);
    ASSERT_EQ(s.finished, 3);
    s.mutex.Lock();
    EXPECT_EQ(s.counter, 3 * 20000);
    s.mutex.Unlock();
    s.mutex.Destroy();
}

} // namespace
