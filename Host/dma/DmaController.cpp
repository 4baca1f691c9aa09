/*
 * Models the DMA controller's channels: their registers, the start and stop of transfers, and the
 * sceDma calls on top. A start sets up the channel's Walker and ResumeChannel runs it into the
 * receiver from SinkOf, until it finishes or has to wait; a waiting channel stays busy until it is
 * resumed. Channel 8 is copied directly instead. The channel functions take no lock themselves,
 * while sceDmaSend, sceDmaSync and sceDmaReset hold HardwareLock around their work.
 */
#include "Host/dma/DmaController.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/ChainWalker.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/Vif.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Host::Dma {

namespace {

constexpr uint32_t kBases[NUM_CHANNELS] = {0x10008000, 0x10009000, 0x1000A000, 0x1000B000, 0x1000B400,
                                           0x1000C000, 0x1000C400, 0x1000C800, 0x1000D000, 0x1000D400};

// The scratchpad as a channel's receiver (channel 9).
class ToScratchpad : public Sink {
public:
    sceDmaChan *Regs = nullptr;
    // Takes every word offered, so channel 9 never waits for its receiver. The address register
    // itself moves with each word and wraps at 16 KiB: after 0x3FFC comes 0.
    size_t Take(const uint32_t *words, size_t count, unsigned) override {
        uint8_t *spr = Scratchpad();
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(spr + (Regs->sadr & (SCRATCHPAD_SIZE - 4)), &words[i], 4);
            Regs->sadr = (Regs->sadr + 4) & (SCRATCHPAD_SIZE - 1);
        }
        return count;
    }
};

struct Channel {
    sceDmaChan Regs{};
    Walker W;
};

// ToSpr points into Channels, so the object must stay where it was built. The condition variable
// is the _any kind because it waits on a recursive mutex.
struct Controller {
    Channel Channels[NUM_CHANNELS];
    std::condition_variable_any Changed;
    ToScratchpad ToSpr;
    Controller() { ToSpr.Regs = &Channels[9].Regs; }
};

Controller &Dmac() {
    static Controller *c = new Controller();
    return *c;
}

// Null means that no receiver exists. Channel 8 is among these, and StartChannel deals with it
// before asking.
Sink *SinkOf(int channel) {
    switch (channel) {
    case 0:
    case 1:
        return &Host::Vu::VifSink(channel);
    case 2:
        return &Host::Gs::GifPath3Sink();
    case 9:
        return &Dmac().ToSpr;
    default:
        return nullptr;
    }
}

// The receiver hears of the end while the channel still counts as busy; the GIF is told only after
// the channel is free and waiting threads have been notified.
void Finish(int channel) {
    Channel &c = Dmac().Channels[channel];
    if (Sink *sink = SinkOf(channel))
        sink->TransferEnded();
    gChannelBusy[channel] = false;
    c.Regs.chcr.STR = 0;
    Dmac().Changed.notify_all();
    if (channel == 1) {
        Host::Gs::GifSourceEnded(Host::Gs::GIF_PATH2);
        Host::Gs::GifVif1TransferEnded();
    } else if (channel == 2) {
        Host::Gs::GifSourceEnded(Host::Gs::GIF_PATH3);
    }
}

// Scratchpad to memory: normal mode, or a destination chain whose tags sit in
// the scratchpad.
void FromScratchpad(Channel &c) {
    sceDmaChan &r = c.Regs;
    uint8_t *spr = Scratchpad();
    auto copy = [&](uint32_t to, uint32_t qwc) {
        // The whole range is checked before the first byte moves, so a block is copied completely
        // or not at all.
        uint8_t *dst = FromBus(to, size_t(qwc) * 16);
        if (!dst) {
            std::fprintf(stderr, "DMA: channel 8: destination 0x%08x (%u quadwords) lies outside the arena\n",
                         to, qwc);
            return false;
        }
        for (uint32_t i = 0; i < qwc; ++i) {
            std::memcpy(dst + i * 16, spr + (r.sadr & (SCRATCHPAD_SIZE - 16)), 16);
            r.sadr = (r.sadr + 16) & (SCRATCHPAD_SIZE - 1);
        }
        return true;
    };
    if (r.chcr.MOD == 0) {
        copy(r.madr, r.qwc);
        r.madr += r.qwc * 16;
        r.qwc = 0;
        return;
    }
    uint32_t limit = ChainTagLimit();
    for (uint32_t tags = 0; tags < limit; ++tags) {
        uint32_t w[4];
        // Tags and data are both read through sadr, so a tag's data follows it directly and the
        // next tag follows the data. With a tag at 0 and a qwc of 2, the data fills 16 to 47 and
        // the next tag is at 48.
        std::memcpy(w, spr + (r.sadr & (SCRATCHPAD_SIZE - 16)), 16);
        r.sadr = (r.sadr + 16) & (SCRATCHPAD_SIZE - 1);
        uint32_t qwc = w[0] & 0xFFFF, id = (w[0] >> 28) & 7;
        if (!copy(w[1] & 0x7FFFFFF0u, qwc))
            return;
        // Tested after the copy, so the last tag's data is still delivered.
        if (id == 7 || ((w[0] >> 31) && r.chcr.TIE))
            return;
    }
    std::fprintf(stderr, "DMA: channel 8: the destination chain passes %u tags; stopped\n", limit);
}

} // namespace

// Recursive, so a thread that already holds it can call sceDmaSend, which locks it again.
std::recursive_mutex &HardwareLock() {
    static std::recursive_mutex *lock = new std::recursive_mutex();
    return *lock;
}

uint32_t ChannelBase(int channel) {
    return channel >= 0 && channel < NUM_CHANNELS ? kBases[channel] : 0;
}

int ChannelOfAddress(uint32_t address) {
    for (int i = 0; i < NUM_CHANNELS; ++i)
        if (address >= kBases[i] && address < kBases[i] + 0x90)
            return i;
    return -1;
}

// The channel number must be valid, since it indexes the array unchecked. A channel that is idle
// or has no receiver is left alone.
void ResumeChannel(int channel) {
    Channel &c = Dmac().Channels[channel];
    Sink *sink = SinkOf(channel);
    if (!gChannelBusy[channel] || !sink)
        return;
    RunResult r = channel <= 1 ? Host::Vu::RunVifChannel(c.W, channel) : c.W.Run(channel, *sink);
    // The walker's position is written back so that the registers show how far the transfer got.
    // Bit 31 marks the scratchpad: offset 0x100 there reads as 0x80000100. The quadword count
    // rounds down, so 7 words left read as 1.
    c.Regs.madr = c.W.Data | (c.W.DataInScratchpad ? 0x80000000u : 0);
    c.Regs.qwc = c.W.Words / 4;
    c.Regs.tadr = c.W.NextTag;
    c.Regs.as0 = c.W.Stack[0];
    c.Regs.as1 = c.W.Stack[1];
    c.Regs.chcr.TAG = c.W.TagLow >> 16;
    if (r != RunResult::Waiting)
        Finish(channel);
}

void StartChannel(int channel) {
    Channel &c = Dmac().Channels[channel];
    if (gChannelBusy[channel])
        return;
    sceDmaChan &r = c.Regs;
    if (channel == 8) {
        // The copy is complete before the call returns, so channel 8 is never marked busy.
        FromScratchpad(c);
        r.chcr.STR = 0;
        return;
    }
    Sink *sink = SinkOf(channel);
    if (!sink) {
        std::fprintf(stderr, "DMA: channel %d is not available on this host; the transfer is dropped\n",
                     channel);
        r.chcr.STR = 0;
        return;
    }
    sink->TransferStarted();
    // Tag transfer applies to channels 0 to 2 only, and channel 2 gets the whole tag. Every mode
    // other than 1 runs as a single block.
    if (r.chcr.MOD == 1)
        c.W.StartChain(r.tadr, r.chcr.TTE && channel <= 2, channel == 2, r.chcr.TIE);
    else
        c.W.StartNormal(r.madr & 0x7FFFFFFFu, r.qwc, (r.madr & 0x80000000u) != 0);
    // This must come before ResumeChannel, which returns at once for a channel that is not busy.
    gChannelBusy[channel] = true;
    r.chcr.STR = 1;
    if (channel == 2) {
        // A masked path 3 waits for the VIF1 to let it through.
        if (Host::Gs::GifPath3Masked())
            return;
        Host::Gs::GifPath3OnePacket(false);
    }
    ResumeChannel(channel);
}

// The walker is made inactive, so the rest of the transfer is dropped and cannot be resumed.
// Threads in sceDmaSync are woken to see the channel idle.
void StopChannel(int channel) {
    Channel &c = Dmac().Channels[channel];
    c.W.Active = false;
    gChannelBusy[channel] = false;
    c.Regs.chcr.STR = 0;
    Dmac().Changed.notify_all();
}

uint32_t ReadChannelRegister(uint32_t address) {
    int channel = ChannelOfAddress(address);
    if (channel < 0)
        return 0;
    const sceDmaChan &r = Dmac().Channels[channel].Regs;
    uint32_t words[sizeof(sceDmaChan) / 4];
    std::memcpy(words, &r, sizeof(r));
    // An address inside a register reads the word containing it: 0x10009012 is channel 1, offset
    // 0x12, word 4.
    uint32_t offset = address - kBases[channel];
    return words[offset / 4];
}

void WriteChannelRegister(uint32_t address, uint32_t value) {
    int channel = ChannelOfAddress(address);
    if (channel < 0)
        return;
    Channel &c = Dmac().Channels[channel];
    uint32_t offset = (address - kBases[channel]) & ~3u;
    if (offset == 0) {
        // The write must not change STR by itself. The old value is put back, and StartChannel or
        // StopChannel then acts on the edge and sets the final state. A write that leaves STR as
        // it was only changes the other bits.
        bool was = c.Regs.chcr.STR;
        std::memcpy(&c.Regs.chcr, &value, 4);
        bool now = c.Regs.chcr.STR;
        c.Regs.chcr.STR = was;
        if (!was && now)
            StartChannel(channel);
        else if (was && !now)
            StopChannel(channel);
        return;
    }
    uint32_t words[sizeof(sceDmaChan) / 4];
    std::memcpy(words, &c.Regs, sizeof(c.Regs));
    words[offset / 4] = value;
    std::memcpy(&c.Regs, words, sizeof(c.Regs));
}

// Quiet means that neither VIF is stalled with its interrupt still pending; a stall without a
// pending interrupt does not count. The deadline is fixed once, so all passes share one time
// budget. With a timeout of 0 the state is still tested once.
bool WaitUntilQuiet(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int cause = -1;
        {
            // The lock covers only the test and is released before waiting, so other threads can
            // take it meanwhile.
            std::lock_guard<std::recursive_mutex> g(HardwareLock());
            if (Host::Vu::VifStalled(0) && KernelIntcPending(KERNEL_INTC_VIF0))
                cause = KERNEL_INTC_VIF0;
            else if (Host::Vu::VifStalled(1) && KernelIntcPending(KERNEL_INTC_VIF1))
                cause = KERNEL_INTC_VIF1;
        }
        if (cause < 0)
            return true;
        // Woken when the handlers have run, which may let the VIF stall again.
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now())
                .count();
        // Checked before the cast below, where a negative remainder would become a huge wait.
        if (left <= 0)
            return false;
        if (!KernelWaitIntcTaken(cause, static_cast<uint32_t>(left))) {
            // Inside an interrupt there is no point in trying again, so the wait is given up;
            // otherwise the loop tests the state once more.
            if (KernelInInterrupt())
                return false;
        } else if (KernelIntcPending(cause)) {
            // Masked: its handlers run once it is enabled again.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

} // namespace Host::Dma

sceDmaChan *sceDmaGetChan(int id) {
    if (id != 0 && id != 1 && id != 2 && id != 8 && id != 9)
        return nullptr;
    return &Host::Dma::Dmac().Channels[id].Regs;
}

namespace {

// Channels are recognised by address, so callers must pass the pointer from sceDmaGetChan; a copy
// of the structure gives -1.
int ChannelOf(const sceDmaChan *chan) {
    for (int i = 0; i < Host::Dma::NUM_CHANNELS; ++i)
        if (chan == &Host::Dma::Dmac().Channels[i].Regs)
            return i;
    return -1;
}

} // namespace

int sceDmaSend(sceDmaChan *chan, const void *tag) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    int channel = ChannelOf(chan);
    if (channel < 0)
        return -1;
    Host::Dma::Channel &c = Host::Dma::Dmac().Channels[channel];
    if (Host::Dma::gChannelBusy[channel]) {
        std::fprintf(stderr, "DMA: channel %d is still busy; the new transfer is refused\n", channel);
        return -1;
    }
    uint32_t address = Host::Dma::ToBus(tag);
    if (address == 0) {
        std::fprintf(stderr,
                     "DMA: channel %d: the first tag lies outside the arena; the transfer is refused\n",
                     channel);
        return -1;
    }
    // The other control bits, such as TTE and TIE, keep what the caller set. The transfer runs
    // inside this call as far as the receiver allows, and may be over on return.
    c.Regs.tadr = address;
    c.Regs.qwc = 0;
    c.Regs.chcr.MOD = 1;
    c.Regs.chcr.DIR = 1;
    Host::Dma::StartChannel(channel);
    return 0;
}

// A nonzero mode only polls, giving 1 for busy and 0 for idle. Otherwise the timeout is in
// microseconds, and zero or less waits without limit. The caller should not already hold
// HardwareLock, because the wait releases just one level of it.
int sceDmaSync(sceDmaChan *chan, int mode, int timeout) {
    std::unique_lock<std::recursive_mutex> g(Host::Dma::HardwareLock());
    int channel = ChannelOf(chan);
    if (channel < 0)
        return -1;
    const bool &busy = Host::Dma::gChannelBusy[channel];
    if (mode != 0)
        return busy ? 1 : 0;
    auto idle = [&] { return !busy; };
    if (timeout > 0) {
        if (!Host::Dma::Dmac().Changed.wait_for(g, std::chrono::microseconds(timeout), idle))
            return -1;
        return 0;
    }
    Host::Dma::Dmac().Changed.wait(g, idle);
    return 0;
}

// The argument is ignored. Only the transfers and STR are cleared; the other registers keep their
// values.
int sceDmaReset(int) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    for (int i = 0; i < Host::Dma::NUM_CHANNELS; ++i)
        Host::Dma::StopChannel(i);
    return 0;
}

// Nothing to do: the walker reads the same host memory that the program writes.
void FlushCache(int) {}
