#include "Host/display/FrameCapture.hpp"

#include "Host/display/Display.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gs.hpp"

#include <png.h>

#include <cerrno>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host::Display {

namespace {

// The writers allocate nothing through the program's new and delete: what
// those take from depends on the main thread's state of the moment. Their
// buffers come from the C library, and they are started as plain threads.
struct Buffer {
    uint8_t *Data = nullptr;
    size_t Size = 0, Capacity = 0;

    bool Reserve(size_t n) {
        if (n <= Capacity)
            return true;
        size_t grown = Capacity ? Capacity : 4096;
        while (grown < n)
            grown *= 2;
        void *p = std::realloc(Data, grown);
        if (!p)
            return false;
        Data = static_cast<uint8_t *>(p);
        Capacity = grown;
        return true;
    }
    void Release() {
        std::free(Data);
        *this = Buffer();
    }
};

void Append(png_structp png, png_bytep data, png_size_t n) {
    auto *out = static_cast<Buffer *>(png_get_io_ptr(png));
    if (!out->Reserve(out->Size + n))
        png_error(png, "out of memory");
    std::memcpy(out->Data + out->Size, data, n);
    out->Size += n;
}

void NoFlush(png_structp) {}

// The PNG file of RGBA pixels into `out`, using `row` for the RGB rows;
// false when libpng fails.
bool EncodePng(uint32_t width, uint32_t height, const uint32_t *pixels, Buffer *out, Buffer *row) {
    out->Size = 0;
    if (!row->Reserve(size_t(width) * 3))
        return false;
    uint8_t *rgb = row->Data;
    // Nothing with a destructor may live between setjmp and libpng's longjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, out, Append, NoFlush);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Fast rather than small: a frame every few milliseconds must keep up.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t *line = pixels + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                rgb[x * 3] = static_cast<uint8_t>(line[x] & 0xFF);
                rgb[x * 3 + 1] = static_cast<uint8_t>((line[x] >> 8) & 0xFF);
                rgb[x * 3 + 2] = static_cast<uint8_t>((line[x] >> 16) & 0xFF);
            }
            png_write_row(png, rgb);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// The encoded file as `path`, written in full before it takes the name.
bool WriteEncoded(const char *path, bool encoded, const Buffer &bytes) {
    char temporary[4096 + 8];
    bool ok =
        encoded && std::snprintf(temporary, sizeof(temporary), "%s.part", path) < int(sizeof(temporary));
    FILE *f = ok ? std::fopen(temporary, "wb") : nullptr;
    if (ok && !f) {
        std::fprintf(stderr, "Display: cannot write \"%s\": %s\n", path, std::strerror(errno));
        return false;
    }
    if (f) {
        ok = std::fwrite(bytes.Data, 1, bytes.Size, f) == bytes.Size;
        if (std::fclose(f) != 0)
            ok = false;
        if (ok && std::rename(temporary, path) != 0)
            ok = false;
        if (!ok)
            std::remove(temporary);
    }
    if (!ok)
        std::fprintf(stderr, "Display: could not write the picture \"%s\"\n", path);
    return ok;
}

// Frames handed over and not yet written, at most: about 1 MiB each.
constexpr int kSlots = 8;
// Writers at work together: encoding a busy frame takes longer than a frame
// of a fast headless run.
constexpr int kMaxWriters = 3;

// A shown frame as the display circuits would read it: their settings and
// the GS memory pages they show. The image is mapped and unmapped by the
// main thread only.
struct Slot {
    Host::Gs::DisplaySettings Settings{};
    uint8_t *Image = nullptr;
};
constexpr size_t kImageBytes = Host::Gs::LOCAL_MEMORY_SIZE + 4096;

// Frame n (from 1) lies in slot (n - 1) % kSlots from its hand-over until
// its file is written; the files are written in frame order. The main loop
// and the writers meet through atomics only, so that a writer the machine
// puts aside never holds the main loop up while a slot is free.
struct Capture {
    std::atomic<bool> On{false};
    std::atomic<bool> Stopping{false};
    std::atomic<bool> Failed{false};
    char Directory[4096] = "";
    int Limit = 0;
    int Every = 1;
    int Shown = 0;             // frames shown since the capture started
    std::atomic<int> Taken{0}; // frames handed over (by the main loop alone)
    std::atomic<int> NextToEncode{1};
    std::atomic<int> NextToWrite{1}; // the frame whose file is written next
    std::atomic<int> Written{0};
    // Changes when a frame is handed over or the writers are to stop.
    std::atomic<unsigned> Signal{0};
    Slot Slots[kSlots];
    pthread_t Writers[kMaxWriters] = {};
    int NumWriters = 0;
};

Capture &TheCapture() {
    static Capture *c = new Capture();
    return *c;
}

void Wake(Capture &c) {
    c.Signal.fetch_add(1);
    c.Signal.notify_all();
}

// The next frame to encode, claimed; 0 once stopping with none left.
int ClaimFrame(Capture &c) {
    for (;;) {
        const unsigned signal = c.Signal.load();
        int n = c.NextToEncode.load();
        if (n <= c.Taken.load()) {
            if (c.NextToEncode.compare_exchange_weak(n, n + 1))
                return n;
            continue;
        }
        if (c.Stopping.load())
            return 0;
        c.Signal.wait(signal);
    }
}

void *WriteFrames(void *) {
    Capture &c = TheCapture();
    Buffer bytes, row, pixels;
    while (const int number = ClaimFrame(c)) {
        // The slot is this writer's until its file is written.
        const Slot &slot = c.Slots[(number - 1) % kSlots];
        bool encoded = false;
        uint32_t width = 0, height = 0;
        PictureSize(slot.Settings, &width, &height);
        if (!c.Failed.load() && pixels.Reserve(size_t(width) * height * 4)) {
            auto *rgba = reinterpret_cast<uint32_t *>(pixels.Data);
            ReadOutImage(slot.Settings, slot.Image, rgba);
            encoded = EncodePng(width, height, rgba, &bytes, &row);
        }
        for (int turn = c.NextToWrite.load(); turn != number; turn = c.NextToWrite.load())
            c.NextToWrite.wait(turn);
        if (!c.Failed.load()) {
            char path[4096 + 32];
            std::snprintf(path, sizeof(path), "%s/frame-%05d.png", c.Directory, number * c.Every);
            if (WriteEncoded(path, encoded, bytes)) {
                c.Written.fetch_add(1);
            } else {
                // A full disc or a removed directory: stop rather than fail every frame.
                c.Failed.store(true);
                c.On.store(false);
            }
        }
        c.NextToWrite.store(number + 1);
        c.NextToWrite.notify_all();
    }
    bytes.Release();
    row.Release();
    pixels.Release();
    return nullptr;
}

// Every frame handed over is written (or refused) and the writers are gone.
void JoinWriters(Capture &c) {
    c.Stopping.store(true);
    Wake(c);
    for (int i = 0; i < c.NumWriters; ++i)
        pthread_join(c.Writers[i], nullptr);
    c.NumWriters = 0;
    c.Stopping.store(false);
    for (Slot &s : c.Slots) {
        if (s.Image)
            munmap(s.Image, kImageBytes);
        s = Slot();
    }
}

int gEvery = 1;

// With a stride, pixels are drawn only for the two frames before a written one.
void DrawPixelsFor(const Capture &c) {
    if (c.Every > 1 && IsHeadless())
        Host::Gs::SetDrawPixels((c.Shown + 1) % c.Every == 0 || (c.Shown + 2) % c.Every == 0);
}

int WriterCount() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > kMaxWriters + 1 ? kMaxWriters : cores > 1 ? static_cast<int>(cores - 1) : 1;
}

} // namespace

bool WritePng(const char *path, const Picture &picture) {
    Buffer bytes, row;
    const bool encoded = EncodePng(picture.Width, picture.Height, picture.Pixels.data(), &bytes, &row);
    const bool ok = WriteEncoded(path, encoded, bytes);
    bytes.Release();
    row.Release();
    return ok;
}

bool StartCapture(const char *directory, int limit) {
    Capture &c = TheCapture();
    JoinWriters(c);
    if (std::strlen(directory) >= sizeof(c.Directory)) {
        std::fprintf(stderr, "Display: the capture directory \"%s\" has too long a name\n", directory);
        return false;
    }
    struct stat st;
    if (stat(directory, &st) != 0) {
        // Its parents too, as a folder named on a fresh machine may need them.
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) {
            std::fprintf(stderr, "Display: cannot make the capture directory \"%s\": %s\n", directory,
                         error.message().c_str());
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "Display: the capture directory \"%s\" is not a directory\n", directory);
        return false;
    }
    std::snprintf(c.Directory, sizeof(c.Directory), "%s", directory);
    c.Failed.store(false);
    c.Limit = limit < 0 ? 0 : limit;
    c.Every = gEvery;
    c.Shown = 0;
    c.Taken.store(0);
    c.Written.store(0);
    c.NextToEncode.store(1);
    c.NextToWrite.store(1);
    for (int i = WriterCount(); i > 0; --i)
        if (pthread_create(&c.Writers[c.NumWriters], nullptr, WriteFrames, nullptr) == 0)
            c.NumWriters += 1;
    if (c.NumWriters == 0) {
        std::fprintf(stderr, "Display: no thread can write the captured frames\n");
        return false;
    }
    c.On.store(true);
    DrawPixelsFor(c);
    return true;
}

void SetCaptureEvery(int every) {
    gEvery = every < 1 ? 1 : every;
}

void StopCapture() {
    Capture &c = TheCapture();
    c.On.store(false);
    JoinWriters(c);
}

bool IsCapturing() {
    return TheCapture().On.load();
}

void CaptureFrame() {
    Capture &c = TheCapture();
    if (!c.On.load())
        return;
    c.Shown += 1;
    DrawPixelsFor(c);
    if (c.Shown % c.Every != 0)
        return;
    const int number = c.Taken.load() + 1;
    if (c.Limit > 0 && number > c.Limit) {
        c.On.store(false);
        return;
    }
    // None is dropped: wait for the slot's earlier frame to be written.
    for (int written = c.NextToWrite.load(); number >= written + kSlots && !c.Failed.load();
         written = c.NextToWrite.load())
        c.NextToWrite.wait(written);
    if (c.Failed.load())
        return;
    // No writer looks at the slot until the frame is counted as taken.
    Slot &slot = c.Slots[(number - 1) % kSlots];
    if (!slot.Image) {
        void *p = mmap(nullptr, kImageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::fprintf(stderr, "Display: no memory for a captured frame; the capture stops\n");
            c.On.store(false);
            return;
        }
        slot.Image = static_cast<uint8_t *>(p);
    }
    {
        // The pages, not the picture: the writers read the picture out.
        std::lock_guard<std::recursive_mutex> hardware(Host::Dma::HardwareLock());
        slot.Settings = Host::Gs::GetDisplaySettings();
        CopyShownPages(slot.Settings, Host::Gs::DrawnMemory(), slot.Image);
    }
    c.Taken.store(number);
    Wake(c);
}

int CapturedFrames() {
    Capture &c = TheCapture();
    for (int written = c.NextToWrite.load(); written <= c.Taken.load() && c.NumWriters > 0;
         written = c.NextToWrite.load())
        c.NextToWrite.wait(written);
    return c.Written.load();
}

} // namespace Host::Display
