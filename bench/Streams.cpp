// Streams and licensed music. Goals: memory requests of 4 KiB chunks read
// through one tap at 1 GB/s or more (reported beside a plain copy of the
// same bytes); a choice of the next song over a playlist of 40 within 1 us.
#include "Database/FEUserProfile.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "Support/DALSupport.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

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

void BM_StreamMemoryRequestOf4KiBChunks(benchmark::State &state) {
    const std::vector<uint8_t> source = MemoryRequest();
    const int size = STREAM_overhead(4, 1, 1) + 65536;
    auto *block = static_cast<char *>(bMalloc(size, bMemoryAlignmentFlags(64)));
    const int h = STREAM_create(4, 1, 1, block, size);
    if (!h) {
        state.SkipWithError("no stream");
        bFree(block);
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        if (!STREAM_queuemem(h, const_cast<uint8_t *>(source.data()), static_cast<int>(source.size()),
                             kEnd)) {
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    STREAM_destroy(h);
    bFree(block);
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
