#pragma once
// The music engine as the tests run it: an allocator that counts what it
// lends, the adapters installed, and writer-made projects copied into the
// arena, where the engine keeps them. Every test ends with the library shut
// down and nothing lent out.

#include "Nokra/bAllocator.hpp"
#include "Nokra/bMemory.hpp"
#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtosnd.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "tools/lib/MusicProjectWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace PathTest {

// Lends arena blocks and counts those not yet returned.
class CountingAllocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        if (failAfter == 0)
            return nullptr;
        if (failAfter > 0)
            --failAfter;
        void *p = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        live += p != nullptr;
        return p;
    }
    void Free(void *p, size_t) override {
        if (p) {
            --live;
            bFree(p);
        }
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int live = 0;
    int failAfter = -1; // this many more blocks, then none (-1: no limit)
};

// An image in the arena, as the caller of PATH_addmapfile keeps it.
struct ArenaImage {
    uint8_t *p = nullptr;
    size_t size = 0;
    explicit ArenaImage(const std::vector<uint8_t> &bytes) : size(bytes.size()) {
        p = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 4, bMemoryAlignmentFlags(16)));
        std::memcpy(p, bytes.data(), size);
    }
    ~ArenaImage() { bFree(p); }
    ArenaImage(const ArenaImage &) = delete;
    ArenaImage &operator=(const ArenaImage &) = delete;
};

inline std::vector<uint8_t> Build(const MusicProject::Project &p) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(MusicProject::Build(p, image, error)) << error;
    return image;
}

// A project of `nodes` playable nodes on track 1, node n playing sample n
// (1,000 ms, 10 units of 128 bytes apart), each branching to the next and
// the last back to the first.
inline MusicProject::Project Loop(int nodes = 3, int projectID = 0, int generateID = 1) {
    MusicProject::Project p;
    p.header.Set("projectID", projectID).Set("generateID", generateID);
    for (int n = 0; n < nodes; ++n) {
        MusicProject::Node node;
        node.fields.Set("index", n + 1).Set("trackID", 1).Set("bars", 1).Set("beats", 4).Set("notes", 4);
        node.branches.push_back({0, 127, (n + 1) % nodes});
        p.nodes.push_back(node);
        p.samples.push_back({static_cast<uint32_t>(10 * n), 1000});
    }
    p.tracks.resize(2);
    return p;
}

// A track implementation whose state the test sets and whose requests it reads.
class FakeTrack : public Path::PathTrackSnd {
public:
    struct Request {
        int node;
        unsigned int offset;
        int beat;
        unsigned int duration;
    };
    FakeTrack() : PathTrackSnd(6) { mStatus.readyforrequest = 1; }
    int Stop() override {
        ++stops;
        return 0;
    }
    void CheckStatus() override { mUpdateStatus = 0; }
    int ReadyForNewRequest() override { return ready; }
    int TimeRemaining(int k) override { return k <= 0 ? remaining : -1; }
    int TimeBuffered() override { return buffered; }
    int Play(int node, unsigned int offset, int beat, int, unsigned int duration) override {
        plays.push_back({node, offset, beat, duration});
        return result < 0 ? result : next++;
    }
    int SetChannelsVolume(short, int, int, int, int) override { return 0; }
    int SetChannelsPosition(short, int, int, int, int) override { return 0; }
    int Pause(int on) override {
        pauses.push_back(on);
        return PathTrackSnd::Pause(on);
    }
    std::vector<Request> plays;
    std::vector<int> pauses;
    int ready = 1;
    int remaining = 0;
    int buffered = 0;
    int result = 0;
    int next = 100;
    int stops = 0;
};

// The pass clock, in milliseconds (10 ms a pass).
inline void SetClock(uint64_t ms) {
    Path::PathToOvur6::sPasses = ms / 10;
}

// The lock held and a slot's project current, for the engine's inner routines.
struct Current {
    explicit Current(int slot = 0) {
        PATHI_lock("test", 0x7FFFFFFF);
        Path::rwstate = Path::rwstates[slot];
        Path::milliseconds = PATH_milliseconds();
    }
    ~Current() { PATHI_unlock(); }
};

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        PATH_setallocator(&alloc, nullptr);
        ASSERT_NE(PATH_vectortoovur6(), nullptr);
        ASSERT_NE(PATH_vectortosnd(), nullptr);
    }
    void TearDown() override {
        PATH_callbacks(nullptr, nullptr, nullptr);
        PATH_destroy(-1);
        EXPECT_EQ(PATH_shutdown(), 1);
        Path::mastergain = 1.0f;
        Path::paused = 0;
        EXPECT_EQ(alloc.live, 0) << "blocks the engine did not give back";
        images.clear();
    }
    // Adds a project image kept for the test's length; its project id or code.
    int Add(const std::vector<uint8_t> &bytes) {
        images.push_back(std::make_unique<ArenaImage>(bytes));
        return PATH_addmapfile(images.back()->p);
    }
    uint8_t *Image(size_t i) { return images[i]->p; }
    // A track of a loaded project on a fake implementation.
    FakeTrack *Fake(uint32_t handle, int latency = 1000) {
        EXPECT_EQ(PATH_createstreamtrack(static_cast<int>(handle), "MUSIC.MUS", latency), 0);
        PATHTRACK *t = PATHI_gettrackptr(handle);
        if (!t)
            return nullptr;
        auto *fake = new FakeTrack();
        t->trackimp = fake;
        return fake;
    }
    CountingAllocator alloc;
    std::vector<std::unique_ptr<ArenaImage>> images;
};

} // namespace PathTest
