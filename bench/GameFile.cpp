// Reading a 64 MiB file from a disc image through the game file layer
// (archive-free: bOpen, bRead on the disc device) beside a plain read() of
// the same bytes from the image file.
#include "Host/cdvd/sceCd.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/IsoImage.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 64 MiB is 67,108,864 bytes, which still fits the int that bRead takes, and it is a multiple of
// 64, as aligned_alloc needs for its 64-byte alignment.
constexpr size_t kFileSize = 64u << 20;

// Shared by both benchmarks. Ok turns true only in the constructor's last step, so an early return
// leaves it false and Buffer null, which free accepts.
struct Disc {
    std::string Dir;
    std::string Image;
    uint64_t FileOffset = 0;
    uint8_t *Buffer = nullptr;
    bool Ok = false;

    Disc() {
        std::string base = std::filesystem::temp_directory_path().string() + "/tw_bench_gamefile_XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            return;
        Dir = buf.data();
        Image = Dir + "/bench.iso";
        std::vector<uint8_t> data(kFileSize);
        uint32_t x = 12345;
        for (size_t i = 0; i < data.size(); ++i) {
            x = x * 1103515245u + 12345u;
            // The top byte is taken because the low bits of this generator repeat after short
            // periods. The first x is 0xD3DC167E, so the first byte is 0xD3.
            data[i] = static_cast<uint8_t>(x >> 24);
        }
        IsoImage::Builder b;
        b.AddFile("GLOBAL/BIG.BIN", data.data(), data.size());
        std::vector<uint8_t> iso = b.Build();
        FileOffset = static_cast<uint64_t>(b.FileSector("GLOBAL/BIG.BIN")) * IsoImage::kSectorSize;
        // The temporary stream closes at the end of this statement, so the image is flushed before
        // InsertImageFile gets its path.
        std::ofstream(Image, std::ios::binary)
            .write(reinterpret_cast<const char *>(iso.data()), static_cast<std::streamsize>(iso.size()));
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        bInitSharedStringPool(64 * 1024);
        if (!Host::Cdvd::InsertImageFile(Image.c_str()))
            return;
        sceCdInit(CDVD_INIT_INIT);
        FILESYSOPTS o = gFileSysOpts;
        o.DiscType = 2;
        FILE_setopts(&o);
        Buffer = static_cast<uint8_t *>(std::aligned_alloc(64, kFileSize));
        Ok = FILE_init(nullptr, 0) == 1 && Buffer;
    }
    ~Disc() {
        std::free(Buffer);
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so making the image
// is not measured.
Disc &TheDisc() {
    static Disc disc;
    return disc;
}

void BM_GameFileRead(benchmark::State &state) {
    Disc &d = TheDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    for (auto _ : state) {
        // Opening and closing are inside the timed loop here and in the plain read, so both sides
        // pay for them.
        bFile *f = bOpen("GLOBAL\\BIG.BIN", BOPEN_MODE_READONLY);
        if (!f) {
            state.SkipWithError("open failed");
            return;
        }
        bRead(f, d.Buffer, static_cast<int>(kFileSize));
        bClose(f);
        benchmark::DoNotOptimize(d.Buffer[kFileSize - 1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
// The CPU column is the whole process's: the device thread's too.
BENCHMARK(BM_GameFileRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_PlainRead(benchmark::State &state) {
    Disc &d = TheDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    for (auto _ : state) {
        int fd = open(d.Image.c_str(), O_RDONLY);
        size_t done = 0;
        // pread may return less than asked: after a first 1 MiB, the next call asks for 63 MiB at
        // FileOffset + 1 MiB. A failed open skips the loop.
        while (fd >= 0 && done < kFileSize) {
            ssize_t n = pread(fd, d.Buffer + done, kFileSize - done, static_cast<off_t>(d.FileOffset + done));
            // Zero (end of file) or an error ends the loop, which would otherwise never advance.
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(d.Buffer[kFileSize - 1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
// Same unit and clocks as BM_GameFileRead, so the two rows compare directly.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
