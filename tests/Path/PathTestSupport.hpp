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
    CountingAllocator alloc;
    std::vector<std::unique_ptr<ArenaImage>> images;
};

} // namespace PathTest
