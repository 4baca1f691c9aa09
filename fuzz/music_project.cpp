// Music project images over arbitrary bytes, as game audio hands them on: a
// file of at least the length its header gives. The check refuses what
// does not fit, PATH_addmapfile refuses the same, and an image it takes is
// walked through every lookup the engine makes, without anything read
// outside the image.
#include "fuzz/support/KeptInputs.hpp"
#include "Nokra/bAllocator.hpp"
#include "Nokra/bMemory.hpp"
#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "tools/lib/MusicProjectWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

class Allocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
    }
    void Free(void *p, size_t) override { bFree(p); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

Allocator gAllocator;

// A track that takes every request and always has a little music left.
class Track : public Path::PathTrackSnd {
public:
    Track() : PathTrackSnd(6) { mStatus.readyforrequest = 1; }
    int Stop() override { return 0; }
    void CheckStatus() override {
        mStatus.playingnode = node;
        mStatus.nodeduration = 2000;
        mStatus.timeleftinnode = left;
        left = left > 300 ? left - 300 : 1900;
        mUpdateStatus = 0;
    }
    int TimeRemaining(int k) override { return k <= 0 ? static_cast<int>(left) : -1; }
    int Play(int n, unsigned int, int, int, unsigned int) override {
        node = n;
        return ++requests;
    }
    int SetChannelsVolume(short, int, int, int, int) override { return 0; }
    int SetChannelsPosition(short, int, int, int, int) override { return 0; }
    int node = -1;
    unsigned int left = 1900;
    int requests = 0;
};

// Every event of the image sent, and passes run over it: what the actions
// read and write stays inside the image and the engine's records.
void Play(int project) {
    const uint32_t bits = 0x01000000u << project;
    for (int n = 0; n < 4; ++n) {
        const uint32_t handle = 0x10000000u | bits | (1u << n);
        Check(PATH_createstreamtrack(static_cast<int>(handle), "FUZZ.MUS", 500 * n) == 0);
        PATHTRACK *t = PATHI_gettrackptr(handle);
        t->trackimp = new Track();
        t->ramtrack = n == 3;
    }
    PATHI_lock("fuzz", 0x7FFFFFFF);
    Path::rwstate = Path::rwstates[0];
    const int events = PATHI_numevents();
    std::vector<uint32_t> ids;
    for (int e = 0; e < events; ++e)
        ids.push_back(static_cast<uint32_t>(PATHI_getevent(e)->Get(Path::kEvent_eventID)));
    PATHI_unlock();
    for (int pass = 0; pass < 24; ++pass) {
        if (pass < static_cast<int>(ids.size()))
            PATH_event(-1, bits | ids[static_cast<size_t>(pass)]);
        Path::PathToOvur6::sPasses += 5;
        PATHI_servicetask();
        PATHI_servicetimer();
        PATH_trackstatus(static_cast<int>(0x10000000u | bits | 2u));
    }
}

// Every record the engine can reach from the current project.
void Walk() {
    using namespace Path;
    for (int n = -1; n <= PATHI_numnodes(); ++n) {
        if (const ROUTEWEAVENODE *node = PATHI_getnode(n)) {
            for (int b = 0; b < node->Get(kNode_numbranches); ++b)
                (void)MapGet(node->Branch(b), kBranch_dstnode);
            (void)node->Get(kNode_partID);
        }
        (void)PATHI_sampleoffset(n);
        (void)PATHI_sampleduration(n);
    }
    for (int e = 0; e < PATHI_numevents(); ++e) {
        const PATHEVENT *event = PATHI_getevent(e);
        Check(event != nullptr);
        for (int a = 0; a < event->Get(kEvent_numactions); ++a)
            (void)MapGet(event->Action(a), kAction_act);
    }
    for (int t = 0; t < 24; ++t) {
        if (const PATHTRACKINFO *info = PATHI_gettrackinfo(t))
            for (int s = 0; s < info->Get(kTrackInfo_numsubbanks); ++s)
                (void)MapGet(info->SubBank(s), kSubBank_priority);
        (void)PATHI_bytesperms(t);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (64u << 10))
        return 0;
    PATH_setallocator(&gAllocator, nullptr);
    if (!Path::IPathToOvur::ovurimp)
        PATH_vectortoovur6();
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 4, bMemoryAlignmentFlags(16)));
    if (size != 0)
        std::memcpy(image, data, size);
    char problem[200];
    const int checked = PATHI_checkmapfile(image, static_cast<uint32_t>(size), problem, sizeof(problem));
    Check(checked == 0 || checked == -1);
    if (size >= static_cast<size_t>(Path::kSize_ROUTEWEAVEHEADER) &&
        Path::MapGetBits(image, Path::kHeader_mapfilelen) <= size) {
        const int project = PATH_addmapfile(image);
        Check(checked == 0 ? project >= 0 : project == -1);
        if (project >= 0) {
            PATHI_lock("fuzz", 0x7FFFFFFF);
            Path::rwstate = Path::rwstates[0];
            Walk();
            PATHI_unlock();
            PATH_setnamedvalue(-1, "trackid", 1);
            Play(project);
        }
        PATH_destroy(-1);
    }
    bFree(image);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    MusicProject::Project p;
    p.header.Set("projectID", 1).Set("generateID", 3);
    for (int n = 0; n < 4; ++n) {
        MusicProject::Node node;
        node.fields.Set("index", n - 1)
            .Set("trackID", n)
            .Set("bars", 1)
            .Set("beats", 4)
            .Set("routerID", n & 1);
        node.fields.Set("synch", n).Set("beat_playbeats", n & 1).Set("beat_forcesynch", n >> 1);
        node.branches = {{0, 63, (n + 1) % 4}, {64, 127, 0}};
        p.nodes.push_back(node);
        p.samples.push_back({static_cast<uint32_t>(n * 100), 2000});
    }
    p.routers = {{0x00010002}};
    // An event of each action type, its operands of each value type.
    for (int type = 0; type <= PATHACTION_STRETCHFADE; ++type) {
        MusicProject::Event e;
        e.fields.Set("eventID", 100 + type).Set("priority", type % 3 - 1).Set("expiry", type * 40);
        for (int v = 0; v < 4; ++v) {
            MusicProject::Action a;
            a.fields.Set("track", 0x0100000F)
                .Set("type", type)
                .Set("leftvaluetype", v)
                .Set("rightvaluetype", 3 - v);
            a.fields.Set("act", static_cast<int64_t>(0x00010002u * static_cast<uint32_t>(v + type)));
            a.fields.Set("assess", v).Set("comparison", type % 8);
            e.actions.push_back(a);
        }
        p.events.push_back(e);
    }
    p.named = {{"trackid", 0}};
    p.tracks.resize(2);
    p.tracks[1].subbanks.resize(2);
    std::vector<uint8_t> image;
    std::string error;
    if (MusicProject::Build(p, image, error))
        add(image.data(), image.size());
    TwAddKeptInputs("music_project", add);
}
