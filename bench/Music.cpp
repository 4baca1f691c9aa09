// The music engine. Goals: a timer pass over 4 projects x 24 tracks with one
// stream track playing within 3 us on one core; PATH_status within 1 us;
// neither allocating ("allocations" counts the engine's allocator calls
// during the timed loop).
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Nokra/bAllocator.hpp"
#include "Nokra/bMemory.hpp"
#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtosnd.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/MusicProjectWriter.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class CountingAllocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        ++calls;
        return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
    }
    void Free(void *p, size_t) override { bFree(p); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    long calls = 0;
};

bool StartSound() {
    static bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS opts;
        SNDSYS_getopts(&opts);
        opts.set.outputrate = 48000;
        opts.set.voicesmaincpu = 12;
        opts.set.voicesspu = 48;
        opts.set.maxbanks = 8;
        opts.set.maxstreams = 4;
        opts.set.loadiopmodules = 0;
        opts.set.updateperiod = -1.0f;
        SNDSYS_setopts(&opts);
        static void *heap = bMalloc(0x29000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x29000);
        return Snd::System::Init(0x90A00) >= 0;
    }();
    return started;
}

// Four projects of 24 stream tracks each, every track with an
// implementation; track 1 of the first plays a long region from memory.
struct Scene {
    CountingAllocator alloc;
    std::vector<uint8_t *> images;
    std::vector<uint8_t> region;
    uint8_t *cache = nullptr;
    int stream = -1;
    void *streamMemory = nullptr;

    bool Make() {
        if (!StartSound())
            return false;
        PATH_setallocator(&alloc, nullptr);
        PATH_vectortoovur6();
        PATH_vectortosnd();
        for (int id = 0; id < 4; ++id) {
            MusicProject::Project p;
            p.header.Set("projectID", id).Set("generateID", 1);
            MusicProject::Node node;
            node.fields.Set("index", 1).Set("trackID", 1).Set("bars", 4).Set("beats", 4);
            node.branches.push_back({0, 127, 0});
            p.nodes.push_back(node);
            p.samples.push_back({0, 8000});
            p.tracks.resize(24);
            std::vector<uint8_t> bytes;
            std::string error;
            if (!MusicProject::Build(p, bytes, error))
                return false;
            auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), 0));
            std::memcpy(image, bytes.data(), bytes.size());
            images.push_back(image);
            if (PATH_addmapfile(image) != id)
                return false;
            for (int t = 0; t < 24; ++t) {
                const int handle = static_cast<int>(0x10000000u | (0x01000000u << id) | (1u << t));
                if (PATH_createstreamtrack(handle, "MUSIC.MUS", 2500) != 0 ||
                    !PATH_createstreamimp(handle, 3, 0.0f))
                    return false;
            }
        }
        SoundStream::Format f;
        f.samplerep = 8;
        region = SoundStream::Request(f, {SoundSynth::Tone(440, 22050, 22050 * 8, 8000)}, 2205);
        cache = static_cast<uint8_t *>(bMalloc(static_cast<int>(region.size()), 0));
        std::memcpy(cache, region.data(), region.size());
        const int size = SNDSTRM_overhead(32, 8) + 229376;
        streamMemory = bMalloc(size, bMemoryAlignmentFlags(64));
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        stream = SNDSTRM_create(&opts, 32, 8, streamMemory, size);
        auto *imp = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(0x11000002));
        if (stream < 0 || !imp || imp->AttachStreamInstance(stream, nullptr) != 0)
            return false;
        imp->StreamCache(reinterpret_cast<char *>(cache), static_cast<int>(region.size()));
        if (imp->Play(0, 0, 0, 0, 8000) < 0)
            return false;
        for (int i = 0; i < 20; ++i) {
            SNDSYS_service();
            Host::Audio::AdvanceTicks(1);
        }
        PATHSTATUS s{};
        return PATH_status(0x11000002, &s) == 1 && s.playingnode == 0;
    }
    ~Scene() {
        if (auto *imp = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(0x11000002))) {
            char *buffer = nullptr;
            imp->DetachStreamInstance(buffer);
        }
        PATH_destroy(-1);
        PATH_shutdown();
        if (stream >= 0)
            SNDSTRM_destroy(stream);
        bFree(streamMemory);
        bFree(cache);
        for (uint8_t *i : images)
            bFree(i);
    }
};

void BM_MusicTimerPass(benchmark::State &state) {
    Scene scene;
    if (!scene.Make()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    const long before = scene.alloc.calls;
    for (auto _ : state)
        PATHI_servicetimer();
    state.counters["allocations"] = static_cast<double>(scene.alloc.calls - before);
}
BENCHMARK(BM_MusicTimerPass);

void BM_MusicStatus(benchmark::State &state) {
    Scene scene;
    if (!scene.Make()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    PATHSTATUS s{};
    const long before = scene.alloc.calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PATH_status(0x11000002, &s));
        benchmark::DoNotOptimize(s.timeleftinnode);
    }
    state.counters["allocations"] = static_cast<double>(scene.alloc.calls - before);
}
BENCHMARK(BM_MusicStatus);

} // namespace
