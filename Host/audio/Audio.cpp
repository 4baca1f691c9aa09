/*
 * Keeps a clock of sound ticks driven by display fields and explicit grants, runs each due tick
 * once, and sends the resulting frames to a WAV capture, an SDL audio device, both or neither.
 * OnField and AdvanceTicks raise the number of ticks due; a detached thread, or the field's own
 * thread when headless, works it off through TickLocked. The tick function passes its frames to
 * Write, which converts them for each output. Clock state is guarded by one mutex and the outputs
 * by a second, and no function here holds both. Functions ending in Locked expect the caller to
 * hold the clock mutex.
 */
#include "Host/audio/Audio.hpp"

#include "Host/display/Display.hpp"
#include "Host/sdl/SdlLibrary.hpp"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Host::Audio {

namespace {

// Field lengths in 1/30000 of the time of one tick at 93.75 ticks a second:
// a 50 Hz field is 56250 of them, a 60 Hz field 46875.
constexpr uint64_t kTickUnits = 30000;
// Bounds each wait for ticks, so a tick function that hangs delays its caller instead of stopping
// it for good.
constexpr auto kTickWait = std::chrono::seconds(5);
// Ticks of silence queued ahead of the sound on the device (32 ms).
constexpr int kDeviceCushionTicks = 3;

struct Capture {
    FILE *file = nullptr;
    std::string path;
    // The first frames with a layout fix this for the whole capture; later frames are converted to
    // it, since a WAV header can state only one channel count.
    int channels = 0; // 0 until the first frames with a layout
    uint64_t frames = 0;
    // Silent frames that came before the layout was known. They are only counted, because their
    // size in bytes depends on the channel count.
    uint64_t pendingSilence = 0;
    uint64_t sinceHeader = 0;
    // Set on the first write error so that the message is printed once per capture.
    bool failed = false;
};

struct AudioState {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable done;
    std::thread thread;
    // Set once and never cleared, as the tick thread runs until the process ends.
    bool running = false;
    bool ticking = false; // a tick runs, on the tick thread or the field's
    // Field time since the last reset, in units of 1/30000 tick. The whole sum is kept so that
    // fractions of a tick carry over between fields.
    uint64_t fieldUnits = 0;
    uint64_t fieldTicks = 0;
    // Ticks granted by AdvanceTicks. ResetClock also uses it to make the due count equal to the
    // count already done.
    uint64_t extraTicks = 0;
    uint64_t ticksDone = 0;
    TickFunction tick = nullptr;
    void *tickContext = nullptr;
    bool warnedSlow = false;
    std::mutex outputLock; // capture and device, written from the tick thread
    Capture capture;
    SDL_AudioDeviceID device = 0;
    bool deviceFed = false;
    uint64_t underruns = 0;
};

// The state is allocated once and never destroyed, because the detached tick thread may still be
// using its mutexes while the process runs its static destructors.
AudioState &State() {
    static AudioState *s = new AudioState();
    return *s;
}

uint64_t DueLocked(const AudioState &s) {
    return s.fieldTicks + s.extraTicks;
}

// Runs one due tick, the lock let go meanwhile; ticks never overlap.
void TickLocked(AudioState &s, std::unique_lock<std::mutex> &g) {
    s.ticking = true;
    // Function and context are copied as a pair under the lock, so a SetTickFunction call during
    // the tick takes effect from the next one. The old context must stay valid until the running
    // tick ends.
    TickFunction tick = s.tick;
    void *context = s.tickContext;
    // The tick runs unlocked so that TicksDue, OnField and the like can be called meanwhile; the
    // ticking flag keeps a second tick from starting.
    g.unlock();
    if (tick) {
        tick(context);
    } else {
        static const int16_t silence[kTickFrames] = {};
        Write(silence, kTickFrames, 0);
    }
    g.lock();
    s.ticking = false;
    s.ticksDone += 1;
    s.done.notify_all();
}

void Run() {
    AudioState &s = State();
    std::unique_lock<std::mutex> g(s.lock);
    for (;;) {
        // Testing the ticking flag as well keeps this thread asleep while a headless field runs a
        // tick itself.
        s.work.wait(g, [&] { return !s.ticking && s.ticksDone < DueLocked(s); });
        TickLocked(s, g);
    }
}

void StartLocked(AudioState &s) {
    if (s.running)
        return;
    s.running = true;
    s.thread = std::thread(Run);
    s.thread.detach();
}

// Waits until every due tick is done; false after the bound.
bool WaitDoneLocked(AudioState &s, std::unique_lock<std::mutex> &g) {
    // The target is fixed on entry, so ticks granted later by another thread do not lengthen this
    // wait.
    const uint64_t due = DueLocked(s);
    return s.done.wait_for(g, kTickWait, [&] { return s.ticksDone >= due; });
}

// Stores the low byte first, as WAV fields need whatever the host's byte order: 0xBB80 becomes 80
// BB. Bits above the sixteenth are dropped.
void Put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t *p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Rewrites the 44-byte header from the current frame count, then returns to the end of the samples
// so that writing can go on. One second of stereo gives 48000 x 2 x 2 = 192000 data bytes and a
// RIFF size of 192036.
void WriteHeader(Capture &c) {
    const int channels = c.channels ? c.channels : 2;
    const uint64_t bytes = c.frames * uint64_t(channels) * 2;
    // The size fields have 32 bits. The cap leaves room for the 36 header bytes added below:
    // 0xFFFFFFDB + 36 is exactly 0xFFFFFFFF, so the RIFF size cannot wrap.
    const uint32_t data = bytes > 0xFFFFFFDBu ? 0xFFFFFFDBu : static_cast<uint32_t>(bytes);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint32_t>(channels));
    Put32(h + 24, kRate);
    Put32(h + 28, kRate * channels * 2);
    Put16(h + 32, static_cast<uint32_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    const long at = std::ftell(c.file);
    std::fseek(c.file, 0, SEEK_SET);
    bool ok = std::fwrite(h, 1, sizeof(h), c.file) == sizeof(h);
    // On the first call the file is empty and the position is 0; the samples must still start
    // after the header, at byte 44.
    std::fseek(c.file, at > 44 ? at : 44, SEEK_SET);
    ok = std::fflush(c.file) == 0 && ok;
    if (!ok && !c.failed) {
        c.failed = true;
        std::fprintf(stderr, "Audio: \"%s\" cannot be written\n", c.path.c_str());
    }
}

// Frames in `channels` as `to` channels.
void Convert(const int16_t *in, int count, int channels, int to, std::vector<int16_t> &out) {
    out.resize(static_cast<size_t>(count) * static_cast<size_t>(to));
    for (int i = 0; i < count; ++i) {
        // With 0 channels the input is never read, so it may be null.
        if (channels == 0) {
            for (int k = 0; k < to; ++k)
                out[static_cast<size_t>(i * to + k)] = 0;
        } else if (to == channels) {
            for (int k = 0; k < to; ++k)
                out[static_cast<size_t>(i * to + k)] = in[i * channels + k];
        } else if (to == 1) {
            // Mixing to mono averages the channels. The sum needs 32 bits: 30000 + 20000 = 50000
            // does not fit a sample, while the result 25000 does.
            int32_t sum = 0;
            for (int k = 0; k < channels; ++k)
                sum += in[i * channels + k];
            out[static_cast<size_t>(i)] = static_cast<int16_t>(sum / channels);
        } else {
            // A channel the input lacks is filled from its first one, so mono is heard on both
            // sides.
            for (int k = 0; k < to; ++k)
                out[static_cast<size_t>(i * to + k)] = in[i * channels + (k < channels ? k : 0)];
        }
    }
}

// Appends frames in the capture's own layout, which must be set before the call. Null frames with
// 0 channels write silence.
void WriteFrames(Capture &c, const int16_t *frames, uint64_t count, int channels) {
    std::vector<int16_t> samples;
    while (count > 0) {
        // Working in blocks of at most 4096 frames keeps the buffer small even when a long pending
        // silence is written at once.
        const int n = count > 4096 ? 4096 : static_cast<int>(count);
        Convert(frames, n, channels, c.channels, samples);
        if (std::fwrite(samples.data(), 2, samples.size(), c.file) != samples.size() && !c.failed) {
            c.failed = true;
            std::fprintf(stderr, "Audio: \"%s\" cannot be written\n", c.path.c_str());
        }
        c.frames += static_cast<uint64_t>(n);
        c.sinceHeader += static_cast<uint64_t>(n);
        if (frames && channels)
            frames += n * channels;
        count -= static_cast<uint64_t>(n);
    }
    // The header is kept up to date about once a second of sound.
    if (c.sinceHeader >= kRate) {
        c.sinceHeader = 0;
        WriteHeader(c);
    }
}

} // namespace

// A null function does not stop the clock or the thread; ticks that fall due then write silence.
void SetTickFunction(TickFunction tick, void *context) {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.tick = tick;
    s.tickContext = context;
    // The tick thread starts with the driver, so that its state is made
    // while start-up runs and not later in a pool that a load closes again.
    if (tick)
        StartLocked(s);
}

void OnField() {
    AudioState &s = State();
    std::unique_lock<std::mutex> g(s.lock);
    const int rate = Host::Display::GetFieldRate() == 50 ? 50 : 60;
    // Ticks come from the running total rather than from a rounded length per field. At 50 Hz a
    // field is 1.875 ticks, so the total goes 1, 3, 5, 7 and reaches exactly 15 after 8 fields.
    s.fieldUnits += 9375ull * 300 / unsigned(rate);
    s.fieldTicks = s.fieldUnits / kTickUnits;
    // Headless the field waits for its ticks: they run here rather than be
    // handed to the tick thread and waited for.
    if (Host::Display::IsHeadless())
        while (!s.ticking && s.ticksDone < DueLocked(s))
            TickLocked(s, g);
    if (s.ticksDone >= DueLocked(s))
        return;
    // In a window this is the usual path. Headless it is reached only when another thread is in
    // the middle of a tick, and the field then waits for the rest.
    StartLocked(s);
    s.work.notify_all();
    if (!Host::Display::IsHeadless())
        return;
    if (!WaitDoneLocked(s, g) && !s.warnedSlow) {
        s.warnedSlow = true;
        std::fprintf(stderr, "Audio: the sound ticks of a field were not done in 5 s; the field goes on\n");
    }
}

// The granted ticks run on the tick thread, not the caller's. A call from inside a tick waits for
// that same tick, so it gives up after the bound and returns false.
bool AdvanceTicks(int ticks) {
    AudioState &s = State();
    std::unique_lock<std::mutex> g(s.lock);
    if (ticks > 0) {
        s.extraTicks += static_cast<uint64_t>(ticks);
        StartLocked(s);
        s.work.notify_all();
    }
    return WaitDoneLocked(s, g);
}

uint64_t TicksDue() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return DueLocked(s);
}

uint64_t TicksDone() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.ticksDone;
}

void ResetClock() {
    AudioState &s = State();
    std::unique_lock<std::mutex> g(s.lock);
    WaitDoneLocked(s, g);
    s.fieldUnits = 0;
    s.fieldTicks = 0;
    // Due ticks restart from the number already done, so nothing is pending and TicksDone never
    // steps back.
    s.extraTicks = s.ticksDone;
}

void Write(const int16_t *frames, int count, int channels) {
    if (count <= 0)
        return;
    // Any other channel count is read as stereo, so the caller's buffer must then hold two samples
    // per frame.
    if (channels < 0 || channels > 2)
        channels = 2;
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    Capture &c = s.capture;
    if (c.file) {
        if (channels == 0 && c.channels == 0) {
            c.pendingSilence += static_cast<uint64_t>(count);
        } else {
            if (c.channels == 0) {
                // The layout must be set before the silence is written, since WriteFrames converts
                // to it. Three silent ticks followed by mono sound put 1536 zero samples, 3072
                // bytes, in front.
                c.channels = channels;
                WriteFrames(c, nullptr, c.pendingSilence, 0);
                c.pendingSilence = 0;
            }
            WriteFrames(c, frames, static_cast<uint64_t>(count), channels);
        }
    }
    if (s.device) {
        const Host::Sdl::Library *sdl = Host::Sdl::Loaded();
        if (sdl) {
            std::vector<int16_t> stereo;
            Convert(frames, count, channels, 2, stereo);
            if (sdl->GetQueuedAudioSize(s.device) == 0) {
                // Run dry (it played silence meanwhile), or not fed yet: a
                // few ticks of silence ahead give the ticks room to come.
                if (s.deviceFed)
                    s.underruns += 1;
                // Three ticks are 1536 frames, or 3072 stereo samples and 6144 bytes; SDL takes
                // the length in bytes.
                const std::vector<int16_t> cushion(2 * kTickFrames * kDeviceCushionTicks, 0);
                sdl->QueueAudio(s.device, cushion.data(), static_cast<Uint32>(cushion.size() * 2));
            }
            sdl->QueueAudio(s.device, stereo.data(), static_cast<Uint32>(stereo.size() * 2));
            s.deviceFed = true;
        }
    }
}

bool StartCapture(const char *path, char *problem, int problemSize) {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    Capture &c = s.capture;
    if (c.file) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "a capture is already running");
        return false;
    }
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "\"%s\" cannot be created: %s", path,
                      std::strerror(errno));
        return false;
    }
    // The old counts are cleared only once the new file is open, so a failed start leaves the last
    // capture's figures readable.
    c = Capture();
    c.file = f;
    c.path = path;
    WriteHeader(c);
    return true;
}

void StopCapture() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    Capture &c = s.capture;
    if (!c.file)
        return;
    // A capture that saw nothing but silence has no layout yet; it is written out as stereo so
    // that its length is kept.
    if (c.channels == 0) {
        c.channels = 2;
        WriteFrames(c, nullptr, c.pendingSilence, 0);
        c.pendingSilence = 0;
    }
    WriteHeader(c);
    if (std::fclose(c.file) != 0 && !c.failed)
        std::fprintf(stderr, "Audio: \"%s\" cannot be written\n", c.path.c_str());
    // Only the file is cleared; frame and channel counts stay readable until the next capture
    // starts.
    c.file = nullptr;
}

bool IsCapturing() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    return s.capture.file != nullptr;
}

uint64_t CapturedFrames() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    // Silence still waiting for a layout is counted too, so the figure grows with every tick.
    return s.capture.frames + s.capture.pendingSilence;
}

int CapturedChannels() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    return s.capture.channels;
}

bool OpenDevice(char *problem, int problemSize) {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    if (s.device)
        return true;
    const Host::Sdl::Library *sdl = Host::Sdl::Load();
    if (!sdl) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "%s", Host::Sdl::LoadProblem());
        return false;
    }
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "%s", sdl->GetError());
        return false;
    }
    SDL_AudioSpec want;
    // Zeroing leaves the callback null, which is what puts the SDL device in queue mode and lets
    // Write use QueueAudio.
    std::memset(&want, 0, sizeof(want));
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have;
    // The final 0 permits no changes to the format: SDL converts if the hardware differs, so the
    // obtained spec need not be looked at.
    SDL_AudioDeviceID id = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        std::snprintf(problem, static_cast<size_t>(problemSize), "%s", sdl->GetError());
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; without this the queue would never drain.
    sdl->PauseAudioDevice(id, 0);
    s.device = id;
    // The first write to a new device finds an empty queue, which must not count as an underrun.
    s.deviceFed = false;
    return true;
}

void CloseDevice() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    if (!s.device)
        return;
    if (const Host::Sdl::Library *sdl = Host::Sdl::Loaded()) {
        sdl->CloseAudioDevice(s.device);
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.device = 0;
}

bool IsDeviceOpen() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    return s.device != 0;
}

uint64_t Underruns() {
    AudioState &s = State();
    std::lock_guard<std::mutex> g(s.outputLock);
    // The count runs on across devices, as opening or closing one does not reset it.
    return s.underruns;
}

} // namespace Host::Audio
