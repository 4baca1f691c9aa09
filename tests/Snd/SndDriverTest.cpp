// The console driver: the tag buffer, voice end detection and the transfer
// queue.

#include "SndTestSupport.hpp"

#include "Host/iop/sif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Nokra/bPtr32.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

class SndDriver : public ::testing::Test {
protected:
    void TearDown() override {
        Snd::gRunsRepeat = 0;
        while (sndgs.incritical > 0)
            SNDSYS_leavecritical();
        SndTest::Stop();
        // The host's driver takes the transfers again.
        Host::Iop::StartSoundDriverModule();
    }
};

TEST_F(SndDriver, TheTagBufferHoldsTheCommandsAndTheMixersPcm) {
    const struct {
        Snd::OutputMode mode;
        int rate, size, frames, mixblocks;
    } cases[] = {
        {Snd::OUTPUTMODE_STEREO, 48000, 2800, 512, 2},
        {Snd::OUTPUTMODE_MONO, 36000, 2288, 384, 2}, // mono carries a copy of its channel
        {Snd::OUTPUTMODE_STEREO, 24000, 1776, 256, 2},
    };
    for (const auto &c : cases) {
        SndTest::Options o;
        o.mode = c.mode;
        o.rate = c.rate;
        o.iopRate = c.rate;
        ASSERT_EQ(SndTest::Start(o), 0);
        EXPECT_EQ(snddrv.tagindex, c.size) << c.rate;
        EXPECT_EQ(snddrv.psith->tagbufsize, static_cast<uint32_t>(c.size));
        EXPECT_EQ(snddrv.framestomix, c.frames);
        uint32_t tag;
        std::memcpy(&tag, sndtagbuf + 16, 4);
        EXPECT_EQ(tag, 3u);
        std::memcpy(&tag, sndtagbuf + 704, 4);
        EXPECT_EQ(tag, 1u);
        EXPECT_EQ(reinterpret_cast<uint8_t *>(snddrv.pmixbuf[0]), sndtagbuf + 720);
        EXPECT_EQ(reinterpret_cast<uint8_t *>(snddrv.pmixbuf[c.mixblocks - 1]),
                  sndtagbuf + 720 + (c.mixblocks - 1) * 2 * c.frames);
        std::memcpy(&tag, sndtagbuf + c.size - 16, 4);
        EXPECT_EQ(tag, 6u);
        // Every tick's buffer reaches the driver and plays.
        SndTest::Ticks(4);
        EXPECT_EQ(snddrv.psith->audiotick, sndgs.servertick);
        SndTest::Stop();
    }
}

TEST_F(SndDriver, AVoiceEndsOnlyOnceItsStartWasTakenOverAndWithItsSet) {
    ASSERT_EQ(SndTest::Start(), 0);
    SNDSYS_entercritical();
    int handle = 0;
    const int m = SNDVOICEI_alloc(2, 10, &handle, 0, 48);
    ASSERT_GE(m, 0);
    const int s = sndgs.chan[m].voices[1];
    for (int v : {m, s}) {
        sndgs.chan[v].rendermode = 0x28;
        sndgs.chan[v].numchan = 2;
        snddrv.peetoiop->sv[v].startaddr = 0x800000 | 0x5040;
    }
    SNDDRVIOPTOEE &status = snddrv.ioptoee;
    // Not yet taken over: a status address of 0 does not end it.
    status.sv[m] = {0x1000000 | 0x5040, 0};
    SNDDRV_updatevoices();
    EXPECT_EQ(SNDVOICEI_get(handle), m);
    EXPECT_EQ(status.sv[m].curaddr, 0x5040u);
    // Taken over and playing; the sibling's end alone changes nothing.
    status.sv[m] = {0x800000 | 0x5040, 0x5100};
    status.sv[s] = {0x800000 | 0x5040, 0};
    SNDDRV_updatevoices();
    EXPECT_EQ(SNDVOICEI_get(handle), m);
    EXPECT_EQ(sndgs.chan[s].status, 1);
    // The master's end ends the set: both voices, both commands.
    status.sv[m].curaddr = 0;
    SNDDRV_updatevoices();
    EXPECT_EQ(SNDVOICEI_get(handle), -8);
    EXPECT_EQ(sndgs.chan[s].status, 0);
    EXPECT_EQ(snddrv.peetoiop->sv[m].startaddr, 0u);
    EXPECT_EQ(snddrv.peetoiop->sv[s].startaddr, 0u);
}

// Records the transfers the I/O processor is asked for and answers each,
// holding back the first until told.
struct Recorder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, int>> pieces; // handle, length
    bool hold = false;
    bool released = false;
    static void Receive(const void *packet, int, void *context) {
        Recorder &r = *static_cast<Recorder *>(context);
        Snd::DMAMSG m;
        std::memcpy(&m, packet, sizeof(m));
        std::unique_lock<std::mutex> g(r.lock);
        r.pieces.push_back({static_cast<uint32_t>(m.handle), m.length});
        r.changed.notify_all();
        if (r.hold && r.pieces.size() == 1)
            r.changed.wait_for(g, std::chrono::seconds(5), [&] { return r.released; });
        g.unlock();
        uint8_t reply[32] = {};
        reply[0] = 32;
        const uint32_t handle = static_cast<uint32_t>(m.handle);
        const uint32_t command = m.cmd == 4 ? 5 : 2;
        std::memcpy(reply + 12, &handle, 4);
        std::memcpy(reply + 16, &command, 4);
        Host::Iop::SendCommandToEE(1, reply, sizeof(reply));
    }
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(5), [&] { return pieces.size() >= n; });
    }
};

TEST_F(SndDriver, TransfersGoInPiecesOfWholeUnits) {
    ASSERT_EQ(SndTest::Start(), 0);
    Recorder r;
    Host::Iop::SetCommandReceiver(0, Recorder::Receive, &r);
    uint8_t *source = static_cast<uint8_t *>(bMalloc(10000, 0));
    const CmnRequestHandle big = SNDPLATFORM_downloadNew(SNDMEMLOC_SPU, source, 0x6000, 10000, 0, 1);
    ASSERT_TRUE(r.WaitFor(3));
    const CmnRequestHandle small = SNDPLATFORM_downloadNew(SNDMEMLOC_SPU, source, 0x9000, 100, 0, 1);
    ASSERT_TRUE(r.WaitFor(4));
    std::vector<int> lengths;
    for (const auto &p : r.pieces)
        lengths.push_back(p.second);
    EXPECT_EQ(lengths, (std::vector<int>{4096, 4096, 1856, 128}));
    // The handle names the last piece; it is complete once that one is.
    EXPECT_EQ(big.handle, r.pieces[2].first);
    for (int i = 0; i < 1000 && !SNDPLATFORM_downloadcompleteNew(small); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(small), 1);
    EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(CmnRequestHandle{123, nullptr}), 1);
    bFree(source);
}

TEST_F(SndDriver, AHighPriorityPieceOvertakesALongLowOne) {
    ASSERT_EQ(SndTest::Start(), 0);
    Recorder r;
    r.hold = true;
    Host::Iop::SetCommandReceiver(0, Recorder::Receive, &r);
    uint8_t *source = static_cast<uint8_t *>(bMalloc(5 * 4096, 0));
    Snd::Dma::sHandleSeqNum = 0xFFFFFF;
    Snd::Dma::QueueRequest(SNDMEMLOC_SPU, bArenaOffset(source), 0x6000, 5 * 4096, Snd::LOW, Snd::ASYNC);
    ASSERT_TRUE(r.WaitFor(1)); // the first low piece is on its way, held
    Snd::Dma::QueueRequest(SNDMEMLOC_SPU, bArenaOffset(source), 0x20000, 4096, Snd::HIGH, Snd::ASYNC);
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.released = true;
        r.changed.notify_all();
    }
    ASSERT_TRUE(r.WaitFor(6));
    std::vector<uint32_t> priorities, serials;
    for (const auto &p : r.pieces) {
        priorities.push_back(p.first >> 24);
        serials.push_back(p.first & 0xFFFFFF);
    }
    EXPECT_EQ(priorities, (std::vector<uint32_t>{0, 2, 0, 0, 0, 0}));
    // The serial runs to 0xFFFFFF and starts again at 1.
    EXPECT_EQ(serials[0], 0xFFFFFFu);
    EXPECT_EQ(serials[2], 1u);
    bFree(source);
}

TEST_F(SndDriver, ARequestWithNoFreeRecordIsRefusedInTime) {
    ASSERT_EQ(SndTest::Start(), 0);
    Recorder r;
    r.hold = true;
    Host::Iop::SetCommandReceiver(0, Recorder::Receive, &r);
    uint8_t *source = static_cast<uint8_t *>(bMalloc(4096, 0));
    // One piece held on the link, every other record queued behind it.
    for (int i = 0; i < Snd::Dma::MAX_DMA_REQUESTS; ++i) {
        const auto h =
            Snd::Dma::QueueRequest(SNDMEMLOC_SPU, bArenaOffset(source), 0x6000, 64, Snd::LOW, Snd::ASYNC);
        EXPECT_NE(h.pRequest, nullptr) << i;
    }
    const auto before = std::chrono::steady_clock::now();
    const auto refused =
        Snd::Dma::QueueRequest(SNDMEMLOC_SPU, bArenaOffset(source), 0x6000, 64, Snd::LOW, Snd::ASYNC);
    EXPECT_EQ(static_cast<int32_t>(refused.handle), -9);
    EXPECT_EQ(refused.pRequest, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.released = true;
        r.changed.notify_all();
    }
    EXPECT_TRUE(r.WaitFor(Snd::Dma::MAX_DMA_REQUESTS));
    bFree(source);
}

// Where runs must repeat, a transfer still on its way when it is asked about
// is waited for, so that the tick it is seen done in does not depend on how
// the transfer thread is scheduled. One that is never answered is given up
// on in time, and none is waited for with interrupts masked: its answer
// needs them.
TEST_F(SndDriver, WhereRunsRepeatATransferAskedAboutIsWaitedForInBounds) {
    ASSERT_EQ(SndTest::Start(), 0);
    Snd::gRunsRepeat = 1;
    uint8_t *source = static_cast<uint8_t *>(bMalloc(4096, 0));
    auto release = [](Recorder &r) {
        std::lock_guard<std::mutex> g(r.lock);
        r.released = true;
        r.changed.notify_all();
    };
    {
        Recorder r;
        r.hold = true;
        Host::Iop::SetCommandReceiver(0, Recorder::Receive, &r);
        const CmnRequestHandle h = SNDPLATFORM_downloadNew(SNDMEMLOC_SPU, source, 0x6000, 100, 0, 0);
        ASSERT_TRUE(r.WaitFor(1)); // on the link, unanswered
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release(r);
        });
        EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(h), 1) << "the late answer was not waited for";
        late.join();
    }
    Recorder r;
    r.hold = true;
    Host::Iop::SetCommandReceiver(0, Recorder::Receive, &r);
    const CmnRequestHandle h = SNDPLATFORM_downloadNew(SNDMEMLOC_SPU, source, 0x6000, 100, 0, 0);
    ASSERT_TRUE(r.WaitFor(1));
    auto before = std::chrono::steady_clock::now();
    const int was = KernelDisableInterrupts();
    EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(h), 0);
    if (was)
        KernelEnableInterrupts();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    before = std::chrono::steady_clock::now();
    EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(h), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    release(r);
    EXPECT_EQ(SNDPLATFORM_downloadcompleteNew(h), 1);
    bFree(source);
}

} // namespace
