// The music engine. Goals: a timer pass over 4 projects x 24 tracks with one
// stream track playing within 3 us on one core; PATH_status within 1 us; a
// task pass with 16 queued events of 20 actions within 10 us; a node seek
// through a router of 8 entries within 0.5 us; a timer pass with two
// playing tracks and two running fades within 4 us; none allocating
// ("allocations" counts the engine's allocator calls during the timed loop).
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

// Counts each Alloc and hands out bMalloc memory asked for with 16-byte alignment. Frees are not
// counted, so a loop that only gave memory back would still report zero allocations.
class CountingAllocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        ++calls;
        return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
    }
    void Free(void *p, size_t) override { bFree(p); }
    // No count is kept: the allocator is a member of Scene or Project and lives exactly as long as
    // its owner, whatever the engine adds or releases.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    long calls = 0;
};

// The initialiser of the static runs once per process and its result is kept, so later scenes
// share one sound system, and a failed start is reported again without a second try.
bool StartSound() {
    static bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS opts;
        // The options are read first and then changed, so fields not named here keep the values
        // SNDSYS_getopts gave them. They must be set before Snd::System::Init.
        SNDSYS_getopts(&opts);
        opts.set.outputrate = 48000;
        opts.set.voicesmaincpu = 12;
        opts.set.voicesspu = 48;
        opts.set.maxbanks = 8;
        opts.set.maxstreams = 4;
        opts.set.loadiopmodules = 0;
        opts.set.updateperiod = -1.0f;
        SNDSYS_setopts(&opts);
        // This block is not given back, because the sound system stays up after the scenes are
        // gone. The size here and the one passed to SetHeap must stay equal.
        static void *heap = bMalloc(0x29000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x29000);
        return Snd::System::Init(0x90A00) >= 0;
    }();
    return started;
}

// `projects` projects of `tracks` stream tracks each, every track with an
// implementation; track 1 of the first plays a long region from memory.
struct Scene {
    // Change these before Make. Track handles use one bit per track in the low 24 bits and one bit
    // per project from bit 24 up to bit 27, so 24 tracks and 4 projects are also the most the
    // scheme can hold.
    int projects = 4, tracks = 24;
    CountingAllocator alloc;
    std::vector<uint8_t *> images;
    std::vector<uint8_t> region;
    uint8_t *cache = nullptr;
    int stream = -1;
    void *streamMemory = nullptr;

    // Builds in the order the parts depend on each other: sound, allocator, projects, tracks, then
    // the stream and its region. It stops at the first failure and leaves what it has made to the
    // destructor.
    bool Make() {
        if (!StartSound())
            return false;
        // Set before the first project is added, so that the projects and tracks made below
        // already use the counting allocator.
        PATH_setallocator(&alloc, nullptr);
        PATH_vectortoovur6();
        PATH_vectortosnd();
        for (int id = 0; id < projects; ++id) {
            MusicProject::Project p;
            p.header.Set("projectID", id).Set("generateID", 1);
            MusicProject::Node node;
            node.fields.Set("index", 1).Set("trackID", 1).Set("bars", 4).Set("beats", 4);
            // One branch covers the whole control range 0 to 127 and names node 0, the project's
            // single node, so the music has somewhere to go on to at any control value.
            node.branches.push_back({0, 127, 0});
            p.nodes.push_back(node);
            p.samples.push_back({0, 8000});
            p.tracks.resize(static_cast<size_t>(tracks));
            std::vector<uint8_t> bytes;
            std::string error;
            if (!MusicProject::Build(p, bytes, error))
                return false;
            // The vector ends with this turn of the loop, so its bytes move to a block that lasts
            // until the destructor, which frees it after PATH_shutdown.
            auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), 0));
            std::memcpy(image, bytes.data(), bytes.size());
            images.push_back(image);
            // The handles below are built from id, so the project must have landed in the slot of
            // that number.
            if (PATH_addmapfile(image) != id)
                return false;
            for (int t = 0; t < tracks; ++t) {
                // Project 0 with track 1 gives 0x10000000 | 0x01000000 | 0x2 = 0x11000002, the
                // handle used for the playing track from here on. Project 3 with track 23 gives
                // 0x18800000.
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
        // The overhead must be asked for with the same 32 and 8 that SNDSTRM_create gets, or the
        // block would not match the stream laid out in it.
        const int size = SNDSTRM_overhead(32, 8) + 229376;
        streamMemory = bMalloc(size, bMemoryAlignmentFlags(64));
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        stream = SNDSTRM_create(&opts, 32, 8, streamMemory, size);
        auto *imp = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(0x11000002));
        if (stream < 0 || !imp || imp->AttachStreamInstance(stream, nullptr) != 0)
            return false;
        // The track is given a bare pointer into cache, so that block has to outlast the stream;
        // the destructor frees it after SNDSTRM_destroy.
        imp->StreamCache(reinterpret_cast<char *>(cache), static_cast<int>(region.size()));
        if (imp->Play(0, 0, 0, 0, 8000) < 0)
            return false;
        // Playing starts over several rounds of service and ticks, not within Play itself. The
        // status check after the loop then refuses a scene whose track does not report node 0 as
        // playing, so that no benchmark times a silent one.
        for (int i = 0; i < 20; ++i) {
            SNDSYS_service();
            Host::Audio::AdvanceTicks(1);
        }
        PATHSTATUS s{};
        return PATH_status(0x11000002, &s) == 1 && s.playingnode == 0;
    }
    // Goes from user to owner: the track lets go of the stream, the engine is shut down, the
    // stream is destroyed, and then the memory under them is freed. The alloc member outlives this
    // body, so the engine can still free through it during PATH_shutdown.
    ~Scene() {
        if (auto *imp = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(0x11000002))) {
            char *buffer = nullptr;
            imp->DetachStreamInstance(buffer);
        }
        PATH_destroy(-1);
        PATH_shutdown();
        // The stream number is still -1 when Make stopped before creating one.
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
    // Read after Make, so that the many allocations of the set-up stay out of the counter.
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
        // Both the return value and a field of the result are kept alive, or the compiler could
        // drop work whose outcome nobody reads.
        benchmark::DoNotOptimize(PATH_status(0x11000002, &s));
        benchmark::DoNotOptimize(s.timeleftinnode);
    }
    state.counters["allocations"] = static_cast<double>(scene.alloc.calls - before);
}
BENCHMARK(BM_MusicStatus);

// A track that takes every request at once.
class Taker : public Path::PathTrackSnd {
public:
    // Ready from the start: CheckStatus below leaves this flag alone, so the track goes on
    // reporting that it can take a request.
    Taker() : PathTrackSnd(6) { mStatus.readyforrequest = 1; }
    int Stop() override { return 0; }
    void CheckStatus() override { mUpdateStatus = 0; }
    // The current request (k of 0 or less) has 100000 left at every call, so it does not run out
    // during a benchmark; for later ones the answer is -1.
    int TimeRemaining(int k) override { return k <= 0 ? 100000 : -1; }
    int Play(int, unsigned int, int, int, unsigned int) override { return 1; }
    int SetChannelsVolume(short, int, int, int, int) override { return 0; }
    int SetChannelsPosition(short, int, int, int, int) override { return 0; }
};

// One project: track 0 on a Taker; events and nodes as the benchmark asks.
struct Project {
    // Unlike Scene this needs no sound system, since the Taker answers for the track. As there,
    // alloc must outlive the shutdown in the destructor.
    CountingAllocator alloc;
    uint8_t *image = nullptr;
    PATHTRACK *track = nullptr;
    bool Make(const MusicProject::Project &p) {
        PATH_setallocator(&alloc, nullptr);
        PATH_vectortoovur6();
        std::vector<uint8_t> bytes;
        std::string error;
        if (!MusicProject::Build(p, bytes, error))
            return false;
        // The engine works on this copy, which also lets a benchmark add the same image a second
        // time.
        image = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), 0));
        std::memcpy(image, bytes.data(), bytes.size());
        if (PATH_addmapfile(image) != 0 || PATH_createstreamtrack(0x11000001, "MUSIC.MUS", 100) != 0)
            return false;
        track = PATHI_gettrackptr(0x11000001);
        // Put straight on the track in place of a PATH_createstreamimp call, so the requests end
        // in the Taker's constant answers.
        track->trackimp = new Taker();
        return true;
    }
    ~Project() {
        PATH_destroy(-1);
        PATH_shutdown();
        bFree(image);
    }
};

void BM_MusicTaskPassWith16Events(benchmark::State &state) {
    MusicProject::Project p;
    p.header.Set("projectID", 0).Set("generateID", 1);
    MusicProject::Node node;
    node.fields.Set("index", 1).Set("trackID", 0).Set("bars", 1).Set("beats", 4);
    p.nodes.push_back(node);
    p.samples.push_back({0, 2000});
    p.tracks.resize(1);
    // 19 actions done at once, the 20th waits half a minute.
    MusicProject::Event e;
    e.fields.Set("eventID", 5);
    // Actions 0 to 18 are of type NONE and action 19 is the WAITTIME. The wait is written to all
    // of them, but it is meant for the last.
    for (int a = 0; a < 20; ++a) {
        MusicProject::Action action;
        action.fields.Set("track", 0x01000001).Set("type", a < 19 ? PATHACTION_NONE : PATHACTION_WAITTIME);
        action.fields.Set("rightvaluetype", PATH_VALUE_INTEGER).Set("waittime_millisecs", 30000);
        e.actions.push_back(action);
    }
    p.events.push_back(e);
    Project project;
    if (!project.Make(p)) {
        state.SkipWithError("the project could not be made");
        return;
    }
    // 20-action copies: eight fill half a heap, so two instances hold eight each.
    if (PATH_addmapfile(project.image) != 0 || PATH_createstreamtrack(0x21000001, "MUSIC.MUS", 100) != 0) {
        state.SkipWithError("the second instance could not be made");
        return;
    }
    // The same image added again is project 0 once more, and its instance is told apart by the top
    // digit of the handle: 0x21000001 against 0x11000001.
    PATHI_gettrackptr(0x21000001)->trackimp = new Taker();
    // Eight rounds of one event for each instance make the 16 that are checked below.
    for (int i = 0; i < 8; ++i) {
        PATH_event(0x11000000, 0x01000005);
        PATH_event(0x21000000, 0x01000005);
    }
    // Time is moved on by hand, then one untimed pass takes the events through their immediate
    // actions. The timed passes do not touch sPasses, so they find the events at their wait.
    Path::PathToOvur6::sPasses += 5;
    PATHI_servicetask();
    // Without this check an event that had finished or been turned away would make the pass look
    // faster than it is.
    if (Path::rwstates[0]->eventindex + Path::rwstates[1]->eventindex != 16) {
        state.SkipWithError("the events did not stay queued");
        return;
    }
    const long before = project.alloc.calls;
    for (auto _ : state)
        PATHI_servicetask();
    state.counters["allocations"] = static_cast<double>(project.alloc.calls - before);
}
BENCHMARK(BM_MusicTaskPassWith16Events);

void BM_MusicSeekThroughARouter(benchmark::State &state) {
    MusicProject::Project p;
    p.header.Set("projectID", 0).Set("generateID", 1);
    for (int n = 0; n < 10; ++n) {
        MusicProject::Node node;
        node.fields.Set("index", n + 1).Set("trackID", 0).Set("bars", 1).Set("beats", 4);
        // Node 0 alone has a router; the other nine carry 0 here.
        node.fields.Set("routerID", n == 0 ? 1 : 0);
        node.branches.push_back({0, 63, 1});
        node.branches.push_back({64, 127, 2});
        p.nodes.push_back(node);
        p.samples.push_back({static_cast<uint32_t>(n * 10), 2000});
    }
    // Eight entries; the last takes the walk on to node 9.
    p.routers = {
        {0x00030004, 0x00050006, 0x00070008, 0x00040005, 0x00060007, 0x00080001, 0x00010002, 0x00020009}};
    p.tracks.resize(1);
    Project project;
    if (!project.Make(p)) {
        state.SkipWithError("the project could not be made");
        return;
    }
    PATHI_lock("bench", 0x7FFFFFFF);
    // The PATHI calls work on the project in rwstate, so it is chosen by hand, and under the lock.
    Path::rwstate = Path::rwstates[0];
    PATHTRACK *t = project.track;
    // Control 100 lies in 64 to 127, so node 0 branches to node 2. Among the router's entries only
    // 0x00020009 has 2 in its upper half, and its lower half gives node 9. It stands last, so the
    // search passes all eight.
    t->control = 100;
    const long before = project.alloc.calls;
    for (auto _ : state) {
        // The seek moves the track on, so each pass must put it back at node 0 to time the same
        // walk.
        t->node = 0;
        benchmark::DoNotOptimize(PATHI_seeknextnode(t));
    }
    // Read before the lock is given up; the error is reported after the counter is set.
    const bool routed = t->node == 9;
    PATHI_unlock();
    state.counters["allocations"] = static_cast<double>(project.alloc.calls - before);
    if (!routed)
        state.SkipWithError("the router did not take the walk to node 9");
}
BENCHMARK(BM_MusicSeekThroughARouter);

void BM_MusicTimerPassWithTwoFades(benchmark::State &state) {
    Scene scene;
    // Both sizes must be set before Make reads them. Three tracks are enough, as tracks 1 and 2
    // are the ones that play.
    scene.projects = 1;
    scene.tracks = 3;
    if (!scene.Make()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    // A second playing track: track 2 of the first project on its own stream.
    const int size = SNDSTRM_overhead(32, 8) + 65536;
    void *memory = bMalloc(size, bMemoryAlignmentFlags(64));
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    const int stream = SNDSTRM_create(&opts, 32, 8, memory, size);
    // Track 2 is bit 2 of the handle, hence 0x11000004.
    auto *second = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(0x11000004));
    second->AttachStreamInstance(stream, nullptr);
    // Both streams read the region the scene owns, so this one has to be taken down before the
    // scene is.
    second->StreamCache(reinterpret_cast<char *>(scene.cache), static_cast<int>(scene.region.size()));
    second->Play(0, 0, 0, 0, 8000);
    for (int i = 0; i < 10; ++i) {
        SNDSYS_service();
        Host::Audio::AdvanceTicks(1);
    }
    // Both positioned, with a volume fade that runs for a minute.
    PATHI_lock("bench", 0x7FFFFFFF);
    Path::rwstate = Path::rwstates[0];
    for (uint32_t handle : {0x11000002u, 0x11000004u}) {
        PATHTRACK *t = PATHI_gettrackptr(handle);
        // Node and entry are set by hand, since both tracks were started through their
        // implementations and not by a walk of the engine.
        t->node = 0;
        t->entryinfo = PATHI_getnode(0);
        PATHI_startfade(t, PATH_FADE_VOLUME, -1, 0, 60000, PATH_FADE_LINEAR);
    }
    PATHI_unlock();
    // Taken after the fades have started, so that anything PATHI_startfade allocates is not
    // charged to the loop.
    const long before = scene.alloc.calls;
    for (auto _ : state) {
        // Each pass a little later, so that the fades move.
        Path::PathToOvur6::sPasses += 1;
        PATHI_servicetimer();
    }
    state.counters["allocations"] = static_cast<double>(scene.alloc.calls - before);
    // The scene knows nothing of this second stream, so it is detached, destroyed and freed here,
    // before the scene's destructor shuts the engine down.
    char *buffer = nullptr;
    second->DetachStreamInstance(buffer);
    SNDSTRM_destroy(stream);
    bFree(memory);
}
BENCHMARK(BM_MusicTimerPassWithTwoFades);

} // namespace
