/*
 * Plays the game's sound by a request and an answer for each audio tick. StartSoundDriverModule
 * allocates two IOP buffers, watches them for DMA and installs the remote-call server, the
 * sample-transfer receiver and the tick function; call 0 of the server then starts the driver.
 * From then on Tick publishes the voice status, names one buffer to the main processor, waits for
 * Arrived to report its filling, and has ParseTagBuffer check it before Play mixes it and Output
 * hands it on. The state is shared under one mutex, which Tick releases while it sends its
 * command, since the answer may come back on the same thread.
 */
#include "Host/iop/snddrv.hpp"

#include "Host/audio/Audio.hpp"
#include "Host/display/Display.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/iop/sif.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Host::Iop {

namespace {

// The exchange's layouts, in bytes.
constexpr int kStartRecordBytes = 20;
constexpr uint32_t kStartVersion = 0x00090A00;
constexpr int kStatusBytes = 576;
// The offsets fit together: (444 - 60) / 8 leaves room for 48 voices, 444 + 16 * 8 is 572, and the
// closing word ends the block at 576.
constexpr int kStatusVoices = 60;
constexpr int kStatusIopVoices = 444;
constexpr int kStatusBottom = 572;
constexpr int kCommandBytes = 672;
// Likewise 32 + 48 * 8 is 416, and 16 I/O-processor voices of 16 bytes end at 672.
constexpr int kCommandVoices = 32;
constexpr int kCommandIopVoices = 416;
constexpr int kIopVoices = 16;
constexpr int kElementBytes = 16;
constexpr int kEncodedBytes = 2048;
constexpr int kTransferBytes = 48;
// The effect-off description of call 2.
constexpr uint8_t kEffectOff[4] = {0x46, 0x58, 0x0A, 0x00};

// Copied byte by byte, as the fields of a packet need not be aligned.
uint32_t Get32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Get16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Put32(uint8_t *p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// One instance serves the whole run. The said flags are not cleared by a new start, so their
// messages appear once a run.
struct Driver {
    std::mutex lock; // the state below and the sound processor
    std::condition_variable arrival;
    Host::Spu::SoundProcessor spu;
    bool installed = false;
    bool started = false;
    uint32_t statusAddress = 0;
    int outputChannels = 2;
    TagBufferLayout layout{512, 2};
    // IOP addresses, 0 when not allocated. Ticks take turns with the two.
    uint32_t buffers[2] = {0, 0};
    int nextBuffer = 0;
    // It is 0 while no answer is awaited, which makes Arrived ignore what comes.
    uint32_t expected = 0; // the buffer named by the last tick command
    // -1 until the awaited buffer arrives; 0 would be an arrival of no bytes.
    int arrivedBytes = -1;
    uint32_t sequence = 0;
    uint32_t iopStarts[kIopVoices] = {};
    // The last mixer sample of each side, from which the next tick's interpolation goes on.
    int16_t lastMix[2] = {0, 0};
    // Set by a tick that got no answer; the following ones wait just 5 ms until an answer comes in
    // time.
    bool late = false;
    bool refusedThisStart = false;
    bool saidIopVoices = false;
    bool saidEffect = false;
    bool saidTransfer = false;
    bool saidLate = false;
};

Driver &State() {
    static Driver *d = new Driver();
    return *d;
}

void Say(bool *once, const char *text) {
    if (*once)
        return;
    *once = true;
    std::printf("snddrv: %s\n", text);
    std::fflush(stdout);
}

// The library's start record; false with the problem.
bool CheckStart(const uint8_t *r, int size, char *problem, int problemSize, TagBufferLayout *layout,
                int *channels) {
    if (size != kStartRecordBytes) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "start record of %d bytes, not %d", size,
                      kStartRecordBytes);
        return false;
    }
    const uint32_t version = Get32(r);
    const uint32_t status = Get32(r + 4);
    const int rate = Get16(r + 12);
    const int iopRate = Get16(r + 14);
    const int outputs = r[16];
    const int lfe = r[17];
    const int iopVoices = r[18];
    if (version != kStartVersion) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "start record of version 0x%08X", version);
        return false;
    }
    // The address comes from the game, so the whole block of 576 bytes must map to main memory
    // before a start is accepted.
    if (!Host::Dma::FromBus(status, kStatusBytes)) {
        std::snprintf(problem, static_cast<size_t>(problemSize),
                      "status block address 0x%08X is not in main memory", status);
        return false;
    }
    auto goodRate = [](int hz) { return hz == 24000 || hz == 36000 || hz == 48000; };
    if (!goodRate(rate) || !goodRate(iopRate)) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "output rates %d and %d Hz", rate, iopRate);
        return false;
    }
    if (outputs < 1 || outputs > 5 || lfe > 1 || iopVoices > kIopVoices) {
        std::snprintf(problem, static_cast<size_t>(problemSize),
                      "%d output channels, %d low-frequency, %d voices", outputs, lfe, iopVoices);
        return false;
    }
    // Mixer frames in a tick at the chosen rate: 256 at 24000 Hz, 384 at 36000 and 512 at 48000.
    // The results are written after the last check, so a refused record leaves them alone.
    layout->mixFrames = rate * 512 / 48000;
    layout->mixChannels = outputs + lfe;
    *channels = outputs == 1 ? 1 : 2;
    return true;
}

int Server(int function, const void *data, int size, void *) {
    Driver &d = State();
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard<std::mutex> g(d.lock);
    switch (function) {
    case 0: {
        char problem[128];
        TagBufferLayout layout;
        int channels = 2;
        // A refused record returns before the state is touched, so a driver that was already
        // running goes on as before.
        if (!bytes || !CheckStart(bytes, size, problem, sizeof(problem), &layout, &channels)) {
            std::printf("snddrv: start refused: %s\n", bytes ? problem : "no start record");
            std::fflush(stdout);
            return -1;
        }
        d.layout = layout;
        d.outputChannels = channels;
        d.statusAddress = Get32(bytes + 4);
        d.spu.Reset();
        std::memset(d.iopStarts, 0, sizeof(d.iopStarts));
        d.lastMix[0] = d.lastMix[1] = 0;
        d.refusedThisStart = false;
        d.late = false;
        d.started = true;
        return 0;
    }
    case 1:
        d.started = false;
        d.spu.Reset();
        return 0;
    case 2:
        if (!bytes || size < 4)
            return -1;
        // Effects other than off are still answered with 0, so the game carries on without them.
        if (std::memcmp(bytes, kEffectOff, 4) != 0)
            Say(&d.saidEffect, "I/O-processor effects are accepted; this host does not play them");
        return 0;
    default:
        return -1;
    }
}

// Builds a command for handler 1 of the main processor: the size in byte 0, the command id at 8,
// the argument in the option word at 12 and the reply's number after the 16-byte header. The
// caller must not hold the driver's lock, as the handler may call back into the driver.
void Reply(int command, uint32_t argument) {
    uint8_t packet[32] = {};
    packet[0] = sizeof(packet);
    Put32(packet + 8, 1);
    Put32(packet + 12, argument);
    Put32(packet + 16, static_cast<uint32_t>(command));
    SendCommandToEE(1, packet, sizeof(packet));
}

// A sample transfer from the main processor.
void Transfer(const void *data, int size, void *) {
    Driver &d = State();
    // Too short to hold the fields read below, so it gets no reply either.
    if (size < kTransferBytes)
        return;
    const uint8_t *m = static_cast<const uint8_t *>(data);
    const int command = static_cast<int>(Get32(m + 16));
    const uint32_t handle = Get32(m + 20);
    if (command == 1) {
        const uint32_t source = Get32(m + 24);
        const uint32_t destination = Get32(m + 28);
        const uint32_t length = Get16(m + 32);
        const uint8_t *from = Memory(source, length);
        std::lock_guard<std::mutex> g(d.lock);
        // Added in 64 bits, so a destination near the top of the 32-bit range cannot wrap round
        // and pass. Memory has already given null if the source is not inside one allocated block.
        if (from && uint64_t(destination) + length <= Host::Spu::kRamBytes)
            std::memcpy(d.spu.Ram() + destination, from, length);
        else
            Say(&d.saidTransfer, "a sample transfer outside IOP or sound memory was refused");
        // Answered all the same: the main processor's queue must go on.
    }
    // The lock is released by now. Command 1 is answered with 2 and command 4 with 5, each with
    // the handle that was sent.
    if (command == 1 || command == 4)
        Reply(command == 1 ? 2 : 5, handle);
}

// Runs on the thread that called sceSifSetDma. Just a transfer to the start of the awaited buffer
// counts, so an answer that comes after its tick gave up is ignored.
void Arrived(uint32_t address, int size, void *) {
    Driver &d = State();
    std::lock_guard<std::mutex> g(d.lock);
    if (address == d.expected && d.expected != 0) {
        d.arrivedBytes = size;
        d.arrival.notify_all();
    }
}

void WriteStatus(Driver &d) {
    uint8_t *status = Host::Dma::FromBus(d.statusAddress, kStatusBytes);
    if (!status)
        return;
    // The sequence number goes in first at the top and last at the bottom, so the two differ while
    // the block is half written. Keep that order.
    d.sequence += 1;
    Put32(status, d.sequence);
    Put32(status + 4, 0);
    for (int v = 0; v < Host::Spu::kVoices; ++v) {
        const Host::Spu::VoiceStatus s = d.spu.Status(v);
        Put32(status + kStatusVoices + 8 * v, s.start);
        Put32(status + kStatusVoices + 8 * v + 4, s.address);
    }
    // I/O-processor voices are not played, so each gets back the start value of the last command,
    // with 0xFFFFFFFF in place of an address.
    for (int i = 0; i < kIopVoices; ++i) {
        Put32(status + kStatusIopVoices + 8 * i, d.iopStarts[i]);
        Put32(status + kStatusIopVoices + 8 * i + 4, 0xFFFFFFFFu);
    }
    Put32(status + kStatusBottom, d.sequence);
}

// The mixer's PCM of a tick as 512 stereo frames (left, right).
void MixerFrames(Driver &d, const uint8_t *mix, int16_t *out) {
    const int frames = d.layout.mixFrames;
    const int channels = d.layout.mixChannels;
    // Channel 0 is the right speaker's, 1 the left one's.
    const uint8_t *source[2] = {mix + (channels > 1 ? 2 * frames : 0), mix};
    for (int ch = 0; ch < 2; ++ch) {
        // Index -1 is the last sample of the tick before.
        auto at = [&](int i) {
            return i < 0 ? int32_t(d.lastMix[ch]) : int32_t(static_cast<int16_t>(Get16(source[ch] + 2 * i)));
        };
        if (frames == Host::Spu::kTickFrames) {
            for (int i = 0; i < Host::Spu::kTickFrames; ++i)
                out[2 * i + ch] = static_cast<int16_t>(at(i));
        } else {
            // The position in the source is 16.16 fixed point. At 256 frames the step is 32768:
            // output 3 is at 98304, index 1 and a half, so it lies midway between samples 0 and 1.
            // Output 0 repeats the sample kept from the tick before, which joins the ticks without
            // a jump.
            const uint32_t step = static_cast<uint32_t>(frames) * 65536u / Host::Spu::kTickFrames;
            for (int i = 0; i < Host::Spu::kTickFrames; ++i) {
                const uint32_t position = uint32_t(i) * step;
                const int index = static_cast<int>(position >> 16);
                const int32_t fraction = static_cast<int32_t>(position & 0xFFFF);
                const int32_t a = at(index - 1);
                const int32_t b = at(index);
                out[2 * i + ch] = static_cast<int16_t>(a + (((b - a) * fraction) >> 16));
            }
        }
        // Kept after the loop, which still needs the old value for index -1.
        d.lastMix[ch] = static_cast<int16_t>(at(frames - 1));
    }
}

// Turns the command block into a TickCommand and runs the sound processor with the resampled mixer
// output. The caller holds the lock and has a view that ParseTagBuffer accepted, so both pointers
// are set.
void Play(Driver &d, const TagBufferView &view, int16_t *out) {
    const uint8_t *c = view.command;
    Host::Spu::TickCommand command;
    uint64_t wet, dry;
    std::memcpy(&wet, c, 8);
    std::memcpy(&dry, c + 8, 8);
    command.wetMask = wet;
    command.dryMask = dry;
    command.reverbType = static_cast<int8_t>(c[16]);
    command.reverbVolLeft = static_cast<int16_t>(Get16(c + 20));
    command.reverbVolRight = static_cast<int16_t>(Get16(c + 22));
    for (int v = 0; v < Host::Spu::kVoices; ++v) {
        const uint8_t *sv = c + kCommandVoices + 8 * v;
        command.voice[v].start = Get32(sv);
        command.voice[v].pitch = Get16(sv + 4);
        command.voice[v].volLeft = static_cast<int8_t>(sv[6]);
        command.voice[v].volRight = static_cast<int8_t>(sv[7]);
    }
    for (int i = 0; i < kIopVoices; ++i) {
        const uint32_t start = Get32(c + kCommandIopVoices + 16 * i);
        if (start != 0 && start != d.iopStarts[i])
            Say(&d.saidIopVoices, "I/O-processor voices are not played on this host; they end at once");
        // Remembered for the next status block.
        d.iopStarts[i] = start;
    }
    int16_t mixer[2 * Host::Spu::kTickFrames];
    MixerFrames(d, view.mix, mixer);
    d.spu.Tick(command, mixer, out);
}

void Output(const Driver &d, int16_t *stereo) {
    if (d.outputChannels == 1) {
        int16_t mono[Host::Spu::kTickFrames];
        // The sum is taken in 32 bits, so two samples of 32767 average to 32767 without overflow.
        for (int i = 0; i < Host::Spu::kTickFrames; ++i)
            mono[i] = static_cast<int16_t>((int32_t(stereo[2 * i]) + stereo[2 * i + 1]) >> 1);
        Host::Audio::Write(mono, Host::Spu::kTickFrames, 1);
    } else {
        Host::Audio::Write(stereo, Host::Spu::kTickFrames, 2);
    }
}

void Tick(void *) {
    Driver &d = State();
    int16_t out[2 * Host::Spu::kTickFrames] = {};
    std::unique_lock<std::mutex> g(d.lock);
    if (!d.started) {
        g.unlock();
        Host::Audio::Write(out, Host::Spu::kTickFrames, 0);
        return;
    }
    // Written before the command goes out, so the main processor finds this tick's status when it
    // answers.
    WriteStatus(d);
    const uint32_t buffer = d.buffers[d.nextBuffer];
    d.nextBuffer ^= 1;
    // Set before the command is sent: the handler may start the DMA at once, and an arrival not
    // yet expected would be lost.
    d.expected = buffer;
    d.arrivedBytes = -1;
    // Arrived takes this lock, possibly on this thread from inside the send, so holding it here
    // would deadlock.
    g.unlock();
    uint8_t packet[32] = {};
    packet[0] = sizeof(packet);
    Put32(packet + 8, 1);
    Put32(packet + 12, buffer);
    Put32(packet + 16, 0);
    const bool sent = SendCommandToEE(1, packet, sizeof(packet));
    g.lock();
    // Headless the main processor answers every tick (runs repeat exactly);
    // in a window a late answer must not hold up the sound.
    const bool headless = Host::Display::IsHeadless();
    const auto wait = d.late     ? std::chrono::milliseconds(5)
                      : headless ? std::chrono::milliseconds(2000)
                                 : std::chrono::milliseconds(100);
    // Returns at once if the answer came during the send. A stopped driver ends the wait too,
    // which is why started is tested again below.
    const bool arrived =
        sent && d.arrival.wait_for(g, wait, [&] { return d.arrivedBytes >= 0 || !d.started; });
    d.expected = 0;
    if (!d.started) {
        g.unlock();
        Host::Audio::Write(out, Host::Spu::kTickFrames, 0);
        return;
    }
    if (arrived && d.arrivedBytes >= 0) {
        d.late = false;
        TagBufferView view;
        char problem[160] = "the buffer is gone";
        // Looked up afresh, since the lock was released meanwhile and the buffer may have been
        // freed.
        const uint8_t *bytes = Memory(buffer, kTagBufferBytes);
        if (bytes && ParseTagBuffer(bytes, static_cast<uint32_t>(d.arrivedBytes), d.layout, &view, problem,
                                    sizeof(problem))) {
            Play(d, view, out);
        } else if (!d.refusedThisStart) {
            // Reported once for each start. The output stays zero, so the tick is silent but still
            // written.
            d.refusedThisStart = true;
            std::printf("snddrv: tag buffer refused (the tick is silent): %s\n", problem);
            std::fflush(stdout);
        }
    } else {
        d.late = true;
        if (headless)
            Say(&d.saidLate, "the main processor did not answer a tick in time");
    }
    const Driver &state = d;
    Output(state, out);
}

} // namespace

bool ParseTagBuffer(const uint8_t *buffer, uint32_t size, const TagBufferLayout &layout, TagBufferView *view,
                    char *problem, int problemSize) {
    // Writes the problem and gives false. The view may be partly filled by then and must not be
    // used.
    auto refuse = [&](const char *what, uint32_t at) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "%s at offset %u", what, at);
        return false;
    };
    if (size < kElementBytes || size > static_cast<uint32_t>(kTagBufferBytes))
        return refuse("a buffer of the wrong size", 0);
    if (Get32(buffer) != 0)
        return refuse("no header", 0);
    // The length that the header claims bounds the walk below, and it may be less than what
    // arrived.
    const uint32_t end = Get32(buffer + 8);
    if (end < kElementBytes || end > size)
        return refuse("a size beyond the buffer", 4);
    view->audiotick = Get32(buffer + 4);
    view->command = nullptr;
    view->mix = nullptr;
    const uint64_t mixFrames = static_cast<uint64_t>(layout.mixFrames);
    // A single channel takes twice its samples' space: 512 frames make 1 * 1024 + 1024 = 2048
    // bytes, as many as two channels; six channels make 6144.
    const uint64_t mixBytes =
        uint64_t(layout.mixChannels) * 2 * mixFrames + (layout.mixChannels == 1 ? 2 * mixFrames : 0);
    // Bit 0 stands for the header's tag. With a bit for each tag seen, none may come twice, so the
    // loop ends after six elements at most.
    uint32_t seen = 1;
    uint32_t at = kElementBytes;
    for (;;) {
        if (uint64_t(at) + 8 > end)
            return refuse("no end tag", at);
        const uint32_t tag = Get32(buffer + at);
        // The range is tested first, which keeps the shift within 32 bits.
        if (tag > 6 || tag == 0 || (seen >> tag & 1))
            return refuse("an unknown or repeated tag", at);
        seen |= 1u << tag;
        uint64_t length = kElementBytes;
        switch (tag) {
        case 3: {
            const uint32_t data = Get32(buffer + at + 4);
            if (data < kCommandBytes)
                return refuse("a short voice command block", at);
            // This element has a header of 8 bytes, not 16: 672 bytes of data make 680.
            length = 8 + uint64_t(data);
            // The pointer is set only if the element fits; the check after the switch refuses it
            // otherwise.
            if (uint64_t(at) + length <= end)
                view->command = buffer + at + 8;
            break;
        }
        case 2:
            length += 4 * mixFrames;
            break;
        case 1:
            if (Get16(buffer + at + 4) != mixBytes)
                return refuse("a mixer buffer of the wrong size", at);
            length += mixBytes;
            if (uint64_t(at) + length <= end)
                view->mix = buffer + at + kElementBytes;
            break;
        case 4:
            length += kEncodedBytes;
            break;
        default:
            break;
        }
        if (uint64_t(at) + length > end)
            return refuse("an element past the end", at);
        at += static_cast<uint32_t>(length);
        if (tag == 6)
            break;
    }
    // The end tag must close exactly at the claimed length.
    if (at != end)
        return refuse("bytes after the end tag", at);
    if (!view->command || !view->mix)
        return refuse("no voice commands or mixer buffer", 0);
    return true;
}

void StartSoundDriverModule() {
    Driver &d = State();
    {
        std::lock_guard<std::mutex> g(d.lock);
        // Loading the module again keeps the buffers and their watches. Allocation takes the
        // link's lock, which the loader has released before it calls this.
        if (!d.installed) {
            d.installed = true;
            for (uint32_t &b : d.buffers) {
                b = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(kTagBufferBytes)));
                if (b)
                    WatchArrivals(b, kTagBufferBytes, Arrived, nullptr);
            }
        }
    }
    // Loading the module again puts its server and handlers back.
    RegisterServer(kSoundDriverServer, Server, nullptr);
    SetCommandReceiver(0, Transfer, nullptr);
    // Comes last, so the buffers and handlers are in place before the first tick.
    Host::Audio::SetTickFunction(Tick, nullptr);
}

void StopSoundDriverModule() {
    Driver &d = State();
    // Ticks, calls and transfers are cut off first, then the state they use is taken down.
    Host::Audio::SetTickFunction(nullptr, nullptr);
    UnregisterServer(kSoundDriverServer);
    SetCommandReceiver(0, nullptr, nullptr);
    std::lock_guard<std::mutex> g(d.lock);
    // A reboot calls this once for each time the module was loaded; the later calls end here.
    if (!d.installed)
        return;
    d.installed = false;
    // Cleared before the buffers are freed, as a waiting Tick tests it before it looks at its
    // buffer.
    d.started = false;
    d.spu.Reset();
    for (uint32_t &b : d.buffers) {
        if (b) {
            StopWatching(b);
            sceSifFreeIopHeap(reinterpret_cast<void *>(uintptr_t(b)));
        }
        b = 0;
    }
    // Wakes a Tick that still waits for its buffer, which then writes silence and returns.
    d.arrival.notify_all();
}

bool IsSoundDriverStarted() {
    Driver &d = State();
    std::lock_guard<std::mutex> g(d.lock);
    return d.started;
}

bool SoundDriverTick() {
    return Host::Audio::AdvanceTicks(1);
}

Host::Spu::SoundProcessor &SoundDriverProcessor() {
    return State().spu;
}

} // namespace Host::Iop
