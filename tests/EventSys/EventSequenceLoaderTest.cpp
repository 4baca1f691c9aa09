#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "eventsys/EventSequencer.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

void WriteImage(ChunkWriter &w, uint32_t flags) {
    w.BeginChunk(BCHUNK_EVENT_SEQUENCE);
    w.AlignData(16);
    w.WriteU32(64); // mCrpSize
    w.WriteU32(0);
    w.WriteU32(flags);
    w.WriteU32(0);
    w.WriteU32(0x524F4F54); // image: an empty root group
    w.WriteU32(0);
    w.WriteU32(0);
    w.WriteU32(0);
    w.EndChunk();
}

// The reader loads files on 16-byte boundaries.
struct Loaded {
    std::vector<uint8_t> storage;
    uint8_t *data;
    explicit Loaded(const std::vector<uint8_t> &bytes) : storage(bytes.size() + 16) {
        uintptr_t p = reinterpret_cast<uintptr_t>(storage.data());
        data = storage.data() + ((16 - p % 16) % 16);
        std::memcpy(data, bytes.data(), bytes.size());
    }
    bChunk *Chunk() { return reinterpret_cast<bChunk *>(data); }
};

uint32_t HeaderFlags(bChunk *c) {
    uint32_t flags;
    std::memcpy(&flags, c->GetAlignedData(16) + 8, 4);
    return flags;
}

TEST(EventSequenceLoader, LoadsAnImageOnceAndMarksItsHeader) {
    ChunkWriter w;
    WriteImage(w, 0);
    Loaded file(w.Bytes());
    int before = EventSequencer::GetRegisteredImageCount();
    EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(HeaderFlags(file.Chunk()) & 1u, 1u);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before + 1);
    EXPECT_EQ(UnloaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before);
    // A second load keeps the marked header as it is.
    EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(HeaderFlags(file.Chunk()), 1u);
    UnloaderEventSequence(file.Chunk());
}

TEST(EventSequenceLoader, ContainerHandsOverEveryChild) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    WriteImage(w, 0);
    WriteImage(w, 0);
    w.EndChunk();
    Loaded file(w.Bytes());
    int before = EventSequencer::GetRegisteredImageCount();
    EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before + 2);
    EXPECT_EQ(UnloaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before);
}

TEST(EventSequenceLoader, AChildOffItsBoundaryIsPassedOver) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    w.AddChunk(0, "x", 1); // the next child at an odd address
    WriteImage(w, 0);
    w.EndChunk();
    const std::vector<uint8_t> before = w.Bytes();
    Loaded file(before);
    int images = EventSequencer::GetRegisteredImageCount();
    EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), images);
    EXPECT_EQ(std::vector<uint8_t>(file.data, file.data + before.size()), before);
    EXPECT_EQ(UnloaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), images);
}

// A container among a list's images is not an image: resolving it in place
// would write over its children's headers, and the file would then fail its
// check at unload, leaving every image of it registered.
TEST(EventSequenceLoader, AContainerChildIsRefusedAndTheListStaysWhole) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    WriteImage(w, 0);
    w.BeginChunk(0x80000000u | BCHUNK_EVENT_SEQUENCE);
    w.AlignData(16);
    for (uint32_t word : {64u, 0u, 0u, 0u, 0x524F4F54u, 0u, 0u, 0u})
        w.WriteU32(word);
    w.EndChunk();
    w.EndChunk();
    const std::vector<uint8_t> bytes = w.Bytes();
    Loaded file(bytes);
    const std::vector<uint8_t> nested(file.data + 48, file.data + bytes.size());
    int before = EventSequencer::GetRegisteredImageCount();
    EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before + 1);
    EXPECT_EQ(std::vector<uint8_t>(file.data + 48, file.data + bytes.size()), nested);
    EXPECT_TRUE(bVerifyChunks(file.Chunk(), static_cast<int>(bytes.size()), "list"));
    EXPECT_EQ(UnloaderEventSequence(file.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before);
}

// A refused image leaves its chunk as it was, the header's mark included,
// so that loading it again is refused the same way.
TEST(EventSequenceLoader, ARefusedImageKeepsItsChunkUnchanged) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_EVENT_SEQUENCE);
    w.AlignData(16);
    for (uint32_t word : {64u, 0u, 0u, 0u})
        w.WriteU32(word);
    // A root group whose array lies far past the image.
    for (uint32_t word : {0x524F4F54u, 2u | (1000u << 5), 0u, 1u})
        w.WriteU32(word);
    w.EndChunk();
    const std::vector<uint8_t> bytes = w.Bytes();
    Loaded file(bytes);
    int before = EventSequencer::GetRegisteredImageCount();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(LoaderEventSequence(file.Chunk()), 1);
        EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before);
        EXPECT_EQ(HeaderFlags(file.Chunk()), 0u);
        EXPECT_EQ(std::vector<uint8_t>(file.data, file.data + bytes.size()), bytes);
    }
}

TEST(EventSequenceLoader, OtherChunksAndDamagedOnesAreNotRegistered) {
    ChunkWriter w;
    w.AddChunk(0x00034112, std::vector<uint8_t>(32, 0));
    Loaded other(w.Bytes());
    EXPECT_EQ(LoaderEventSequence(other.Chunk()), 0);
    EXPECT_EQ(UnloaderEventSequence(other.Chunk()), 0);

    int before = EventSequencer::GetRegisteredImageCount();
    ChunkWriter small;
    small.AddChunk(BCHUNK_EVENT_SEQUENCE, std::vector<uint8_t>(4, 0)); // no room for the header
    Loaded tiny(small.Bytes());
    EXPECT_EQ(LoaderEventSequence(tiny.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before);

    // A child that claims more bytes than its container holds ends the walk.
    ChunkWriter bad;
    bad.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    WriteImage(bad, 0);
    bad.WriteU32(BCHUNK_EVENT_SEQUENCE);
    bad.WriteU32(4096);
    bad.EndChunk();
    Loaded broken(bad.Bytes());
    EXPECT_EQ(LoaderEventSequence(broken.Chunk()), 1);
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before + 1);
    UnloaderEventSequence(broken.Chunk());
    EXPECT_EQ(LoaderEventSequence(nullptr), 0);
}

} // namespace

TEST(EventSequenceLoader, TheStartedEventSystemRegistersBothChunks) {
    EventTest::Start();
    // Bundles hand these chunks to whatever the registry holds for them.
    for (unsigned int id : {BCHUNK_EVENT_SEQUENCE, BCHUNK_EVENT_SEQUENCE_LIST}) {
        bChunkLoader *loader = bChunkLoader::FindLoader(id);
        ASSERT_NE(loader, nullptr) << std::hex << id;
        EXPECT_EQ(loader->GetLoaderFunction(), &LoaderEventSequence);
        EXPECT_EQ(loader->GetUnloaderFunction(), &UnloaderEventSequence);
    }
}
