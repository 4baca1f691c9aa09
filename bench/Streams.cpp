// Streams and licensed music. Goals: memory requests of 4 KiB chunks read
// through one tap at 1 GB/s or more (reported beside a plain copy of the
// same bytes); a file of the same chunks streamed from the page cache at
// 300 MB/s or more (beside a plain read of the file); the stream manager's
// four channels serviced within 5 us; a choice of the next song over a
// playlist of 40 within 1 us.
#include "Database/FEUserProfile.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "Support/DALSupport.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/iop/snddrv.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kChunk = 4096;
constexpr int kChunks = 1024; // 4 MiB a request
constexpr int32_t kData = 0x41544144;
constexpr int32_t kEnd = 0x454E4421;

std::vector<uint8_t> MemoryRequest() {
    std::vector<uint8_t> bytes(static_cast<size_t>(kChunk) * kChunks + 8);
    for (int i = 0; i < kChunks; ++i) {
        const STREAMCHUNKHDR h{kData, kChunk};
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kChunk, &h, sizeof(h));
        std::memset(bytes.data() + static_cast<size_t>(i) * kChunk + 8, i & 0xFF, kChunk - 8);
    }
    const STREAMCHUNKHDR end{kEnd, 8};
    std::memcpy(bytes.data() + static_cast<size_t>(kChunk) * kChunks, &end, sizeof(end));
    return bytes;
}

// A stream of one tap with a ring of `ringBytes`, each pass one request
// (queued by `queue`) taken chunk by chunk to its end.
void StreamRequests(benchmark::State &state, int ringBytes, int64_t bytes, const std::function<int(int)> &queue) {
    const int size = STREAM_overhead(4, 1, 1) + ringBytes;
    auto *block = static_cast<char *>(bMalloc(size, bMemoryAlignmentFlags(64)));
    const int h = STREAM_create(4, 1, 1, block, size);
    if (!h) {
        state.SkipWithError("no stream");
        bFree(block);
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        if (!queue(h)) {
            state.SkipWithError("the request is refused");
            break;
        }
        int chunks = 0;
        for (;;) {
            STREAMCHUNKHDR *c = STREAM_get(h);
            if (!c) {
                STREAM_gettable(h);
                continue;
            }
            const bool end = c->type == kEnd;
            sum += reinterpret_cast<const uint8_t *>(c)[8];
            STREAM_release(h, c);
            STREAM_gettable(h);
            if (end)
                break;
            ++chunks;
        }
        if (chunks != kChunks) {
            state.SkipWithError("chunks lost");
            break;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    STREAM_destroy(h);
    bFree(block);
}

void BM_StreamMemoryRequestOf4KiBChunks(benchmark::State &state) {
    const std::vector<uint8_t> source = MemoryRequest();
    StreamRequests(state, 65536, static_cast<int64_t>(source.size()), [&](int h) {
        return STREAM_queuemem(h, const_cast<uint8_t *>(source.data()), static_cast<int>(source.size()), kEnd);
    });
}
BENCHMARK(BM_StreamMemoryRequestOf4KiBChunks)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes copied once, 64 KiB at a time through a ring.
void BM_CopyOfTheSameBytes(benchmark::State &state) {
    const std::vector<uint8_t> source = MemoryRequest();
    std::vector<uint8_t> ring(65536);
    for (auto _ : state) {
        for (size_t at = 0; at < source.size(); at += ring.size())
            std::memcpy(ring.data(), source.data() + at, std::min(ring.size(), source.size() - at));
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// The memory request's bytes as a file in a host folder, read once so that
// it sits in the page cache, and the file system on that folder.
struct StreamFile {
    std::string Dir, Path;
    size_t Size = 0;
    bool Ok = false;
    StreamFile() {
        std::string base = std::filesystem::temp_directory_path().string() + "/tw_bench_streams_XXXXXX";
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            return;
        Dir = buf.data();
        Path = Dir + "/STREAM.BIN";
        const std::vector<uint8_t> bytes = MemoryRequest();
        Size = bytes.size();
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        if (!Host::HostFiles::SetRoot(Dir.c_str()))
            return;
        FILESYSOPTS o = gFileSysOpts;
        o.DiscType = 0;
        FILE_setopts(&o);
        Ok = FILE_init(nullptr, 0) == 1;
    }
    ~StreamFile() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

StreamFile &TheStreamFile() {
    static StreamFile file;
    return file;
}

// The file streamed through one tap into a ring the size of the music
// channel's buffer; the device thread's reads land while the tap takes
// chunks. The CPU column is the whole process's.
void BM_StreamFileOf4KiBChunksFromThePageCache(benchmark::State &state) {
    StreamFile &f = TheStreamFile();
    if (!f.Ok) {
        state.SkipWithError("no file system on the folder");
        return;
    }
    StreamRequests(state, 229376, static_cast<int64_t>(f.Size),
                   [](int h) { return STREAM_queuefile(h, "STREAM.BIN", 0, kEnd); });
}
BENCHMARK(BM_StreamFileOf4KiBChunksFromThePageCache)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The floor: the file read with pread() in reads of the ring's size.
void BM_PlainReadOfTheSameFile(benchmark::State &state) {
    StreamFile &f = TheStreamFile();
    if (!f.Ok) {
        state.SkipWithError("no file");
        return;
    }
    std::vector<uint8_t> ring(229376);
    for (auto _ : state) {
        const int fd = open(f.Path.c_str(), O_RDONLY);
        size_t done = 0;
        while (fd >= 0 && done < f.Size) {
            const ssize_t n =
                pread(fd, ring.data(), std::min(ring.size(), f.Size - done), static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(ring.data());
        if (done != f.Size) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.Size));
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMicrosecond);

bool StartSound() {
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(GetRuriCoreAllocator());
    if (Ruri::System::Init() != 0 || Snd::System::VectorToRuriMutex() != 0)
        return false;
    Host::Iop::StartSoundDriverModule();
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    o.set.loadiopmodules = 0;
    o.set.voicesmaincpu = 12;
    o.set.voicesspu = 48;
    o.set.maxstreams = 8;
    SNDSYS_setopts(&o);
    Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
    static void *heap = bMalloc(0x80000, bMemoryAlignmentFlags(64));
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x80000);
    return Snd::System::Init(0x90A00) == 0;
}

// The manager's speech, music and cut-scene channels and an in-car speech
// channel, each playing a memory request of a 4 s tone.
void BM_StreamManagerServiceOfFourChannels(benchmark::State &state) {
    if (!gAudioMemoryManager.GetMemoryPoolStart())
        gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, 8 << 20);
    if (!StartSound()) {
        state.SkipWithError("no sound");
        return;
    }
    const std::vector<uint8_t> request = SoundStream::Request(
        SoundStream::Format{22050, 10, false}, {SoundSynth::Tone(440, 22050, 22050 * 4, 9000)}, 1400);
    auto *data = static_cast<uint8_t *>(bMalloc(static_cast<int>(request.size()), 64));
    std::memcpy(data, request.data(), request.size());
    {
        QivXS_StreamManager manager;
        manager.InitializeStreams(SNDGM_RACE);
        auto *car = new ("bench in-car speech channel") QivXS_StreamChannel();
        car->InitParams(&manager);
        if (car->InitChannel(16, 32, 65536, STYPE_UCAPSPEECH) < 0)
            delete car;
        int channels = 0;
        for (int t = 0; t < STYPE_MAX; ++t)
            if (QivXS_StreamChannel *c = manager.GetStreamChannel(t)) {
                c->AddToStream(0, data, 0, 0);
                ++channels;
            }
        if (channels != 4)
            state.SkipWithError("not four channels");
        for (int k = 0; k < 4; ++k)
            SNDSTRMI_service();
        for (auto _ : state)
            SNDSTRMI_service();
    }
    SNDSYS_restore();
    Ruri::System::Shutdown();
    bFree(data);
}
BENCHMARK(BM_StreamManagerServiceOfFourChannels)->Unit(benchmark::kMicrosecond);

void BM_NextSongOfAPlaylistOf40(benchmark::State &state) {
    if (!gAudioMemoryManager.GetMemoryPoolStart())
        gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, 8 << 20);
    UserProfile &profile = DALTest::EnsureOptions();
    const Jukebox saved = profile.mPlaylist;
    const int savedMax = g_MaxSongs;
    Jukebox &list = profile.mPlaylist;
    list.mCount = 40;
    for (int i = 0; i < 40; ++i)
        list[i] = JukeboxEntry{static_cast<uint32_t>(i), 0x1000u + static_cast<uint32_t>(i), ePLAY_ALL};
    g_MaxSongs = 40;
    InitializeQivTunq(true, 1);
    std::unique_ptr<SFXObj_Music> music(new ("bench music object") SFXObj_Music());
    music->m_QivTunqState = QIVTUNQ_FE;
    uint32_t keys = 0;
    for (auto _ : state)
        keys += music->GenNextMusicTrackID();
    benchmark::DoNotOptimize(keys);
    music.reset();
    profile.mPlaylist = saved;
    g_MaxSongs = savedMax;
}
BENCHMARK(BM_NextSongOfAPlaylistOf40);

} // namespace
