/*
 * Builds chunk files in memory with ChunkWriter and checks that walking, verifying, loading and
 * unloading agree with the bytes written. The bytes go into an AlignedCopy, and the tests run
 * bChunkWalker, bVerifyChunks, LoadChunks or UnloadChunks over it. Loader callbacks, registered
 * through bChunkLoader objects, append chunk IDs to global vectors, which show what ran and in
 * which order. Those vectors and the loader registry are shared by the whole process, so a test
 * clears the vectors it compares and picks loader IDs that do not clash.
 */
#include "Math/QuickSpline.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Chunk data is loaded on aligned addresses; test copies keep that.
struct AlignedCopy {
    explicit AlignedCopy(const std::vector<uint8_t> &bytes) : Size(static_cast<int>(bytes.size())) {
        // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
        // rounded up: 80 bytes allocate 128. With the base on a 128-byte boundary, a file offset
        // and its address have the same alignment up to 128, which the alignment tests count on.
        Data = static_cast<uint8_t *>(std::aligned_alloc(128, (bytes.size() + 127) & ~size_t(127)));
        std::memcpy(Data, bytes.data(), bytes.size());
    }
    ~AlignedCopy() { std::free(Data); }
    bChunk *Chunks() const { return reinterpret_cast<bChunk *>(Data); }
    uint8_t *Data;
    int Size;
};

// A header takes 8 bytes, ID then size, and the size leaves the header out. The first five chunks
// land at offsets 0, 12, 20, 32 and 40; 0x3001 has no data, so both containers end at 48. Other
// tests hard-code these offsets, so a change here must be carried into them.
std::vector<uint8_t> NestedFile() {
    ChunkWriter w;
    w.AddChunk(0x00001001, "abcd", 4);
    w.BeginChunk(0x80002000);
    w.AddChunk(0x00002001, "wxyz", 4);
    w.BeginChunk(0x80003000);
    w.AddChunk(0x00003001, nullptr, 0);
    w.EndChunk();
    w.EndChunk();
    // Right after offset 48 the next payload would start at 56, off a 16-byte boundary. A filler
    // chunk with ID 0 and size 0 takes bytes 48 to 55, so chunk 0x4001 starts at 56, its payload
    // at 64, and the file is 80 bytes long.
    w.AlignPayload(16);
    w.AddChunk(0x00004001, "0123456789ABCDEF", 16);
    return w.Bytes();
}

TEST(Chunk, HeaderOperations) {
    AlignedCopy file(NestedFile());
    bChunk *first = file.Chunks();
    EXPECT_EQ(first->GetID(), 0x1001u);
    EXPECT_EQ(first->GetSize(), 4);
    EXPECT_TRUE(first->IsDataChunk());
    EXPECT_EQ(std::memcmp(first->GetData(), "abcd", 4), 0);
    bChunk *container = first->GetNext();
    EXPECT_TRUE(container->IsNestedChunk());
    EXPECT_EQ(container->CountChildren(), 2);
    EXPECT_EQ(container->GetFirstChunk()->GetID(), 0x2001u);
    // GetLastChunk gives the end of the container's data, one past the last child, which is where
    // the next top-level chunk starts.
    EXPECT_EQ(reinterpret_cast<char *>(container->GetLastChunk()),
              reinterpret_cast<char *>(container->GetNext()));
    // A chunk of size 0 is followed directly by the next header.
    bChunk *inner = container->GetFirstChunk()->GetNext();
    bChunk *empty = inner->GetFirstChunk();
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(reinterpret_cast<char *>(empty->GetNext()), reinterpret_cast<char *>(empty) + 8);
    EXPECT_TRUE(empty->MatchID(0x3001));
}

TEST(Chunk, AlignedData) {
    AlignedCopy file(NestedFile());
    bChunkWalker walker(file.Chunks(), file.Size);
    bChunk *last = nullptr;
    while (bChunk *c = walker.Next())
        last = c;
    // Failed is read after Next has returned null. The loop also ends on a damaged chunk, so null
    // alone does not prove that the whole file was walked.
    ASSERT_FALSE(walker.Failed());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetID(), 0x4001u);
    // Payload already on a 16-byte boundary.
    EXPECT_TRUE(last->VerifyAlignment(16));
    EXPECT_EQ(last->GetAlignedData(16), last->GetData());
    EXPECT_EQ(last->GetAlignedSize(16), 16);

    ChunkWriter w;
    // The filler takes 8 + 112 bytes, so the chunk header sits at 120 and its data at 128. The 7
    // fills bytes 128 to 131, padding of 0x11 runs up to 256, and 0xCAFEF00D lands there, 128
    // bytes into the data.
    w.AlignPayload(128);
    w.BeginChunk(0x5000);
    w.WriteU32(7);
    w.AlignData(128, 0x11);
    w.WriteU32(0xCAFEF00D);
    w.EndChunk();
    AlignedCopy tex(w.Bytes());
    bChunkWalker texWalker(tex.Chunks(), tex.Size);
    bChunk *filler = texWalker.Next();
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(filler->GetID(), 0u);
    bChunk *chunk = texWalker.Next();
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(chunk->VerifyAlignment(128));
    // Taken at (chunk + 8 + 127) & ~127: the 4 bytes before it are filler.
    char *data = chunk->GetAlignedData(128);
    EXPECT_EQ(data, chunk->GetData());
    uint32_t v;
    std::memcpy(&v, chunk->GetData() + 128, 4);
    EXPECT_EQ(v, 0xCAFEF00Du);
    EXPECT_EQ(chunk->GetAlignedSize(64), chunk->GetSize());
}

TEST(Chunk, WalkVisitsChunksInOrder) {
    AlignedCopy file(NestedFile());
    std::vector<uint32_t> ids;
    bChunkWalker walker(file.Chunks(), file.Size);
    while (bChunk *c = walker.Next()) {
        ids.push_back(c->GetID());
        if (c->IsNestedChunk()) {
            // Next stays on one level and steps over a container's contents, while Children opens
            // a second walker limited to one container. So 0x3001, two levels down, is absent from
            // the expected list, and the filler's 0 is in it.
            bChunkWalker children = walker.Children(c);
            while (bChunk *child = children.Next())
                ids.push_back(child->GetID());
            EXPECT_FALSE(children.Failed());
        }
    }
    EXPECT_FALSE(walker.Failed());
    EXPECT_TRUE(walker.Done());
    const std::vector<uint32_t> expected = {0x1001, 0x80002000, 0x2001, 0x80003000, 0, 0x4001};
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(bVerifyChunks(file.Chunks(), file.Size, "nested.bun"));
}

struct DamageCase {
    const char *What;
    size_t SizeOffset; // where the damaged size goes
    uint32_t NewSize;
    uint32_t FaultID;
    int FaultOffset;
};

// The expected faults follow from the layout. A child size of 16 ends 0x2001 at 20 + 8 + 16 = 44,
// which leaves 4 bytes before the container's end at 48, too few for a header, so the fault is at
// 44 with ID 0. A grandchild size of 1 ends at 49, one past 48. The size near 2^31 would overflow
// a signed 32-bit sum of offset, header and size.
TEST(Chunk, DamagedSizesAreRefused) {
    // Offsets in NestedFile: 0 chunk 0x1001, 12 container 0x80002000 (size 28),
    // 20 child 0x2001, 32 container 0x80003000, 40 child 0x3001.
    const DamageCase cases[] = {
        {"top-level size past the end", 4, 1000, 0x1001, 0},
        {"negative size", 4, 0xFFFFFFF0u, 0x1001, 0},
        {"child past its container", 24, 100, 0x2001, 20},
        {"child leaves too few bytes for a header", 24, 16, 0, 44},
        {"grandchild past its container", 44, 1, 0x3001, 40},
        {"size near 2^31", 16, 0x7FFFFFF8u, 0x80002000, 12},
    };
    for (const DamageCase &c : cases) {
        std::vector<uint8_t> bytes = NestedFile();
        std::memcpy(&bytes[c.SizeOffset], &c.NewSize, 4);
        AlignedCopy file(bytes);
        unsigned int id = 0;
        int offset = -1;
        const char *text = nullptr;
        EXPECT_FALSE(bVerifyChunks(file.Chunks(), file.Size, &id, &offset, &text)) << c.What;
        EXPECT_EQ(id, c.FaultID) << c.What;
        EXPECT_EQ(offset, c.FaultOffset) << c.What;
        EXPECT_NE(text, nullptr) << c.What;
        EXPECT_FALSE(LoadChunks(file.Chunks(), file.Size, "damaged.bun")) << c.What;
    }
}

TEST(Chunk, TrailingBytesAndTruncation) {
    std::vector<uint8_t> bytes = NestedFile();
    bytes.resize(bytes.size() + 5, 0);
    AlignedCopy padded(bytes);
    unsigned int id = 1;
    int offset = 0;
    EXPECT_FALSE(bVerifyChunks(padded.Chunks(), padded.Size, &id, &offset, nullptr));
    EXPECT_EQ(offset, padded.Size - 5);

    // The walker never returns a chunk that is cut off by the buffer's end.
    std::vector<uint8_t> whole = NestedFile();
    // Cuts at 12, 48 and 56 fall between top-level chunks and must pass. A cut leaves the sizes
    // inside a complete container intact, so the walker, which sees the top level, and
    // bVerifyChunks, which also goes into containers, must give the same answer.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        AlignedCopy file(part);
        bChunkWalker walker(file.Chunks(), file.Size);
        while (bChunk *c = walker.Next())
            EXPECT_LE(reinterpret_cast<uint8_t *>(c) + 8 + c->GetSize(), file.Data + file.Size);
        // Cut at a chunk boundary everything is whole; anywhere else the cut chunk is refused.
        EXPECT_EQ(!walker.Failed(), bVerifyChunks(file.Chunks(), file.Size, nullptr, nullptr, nullptr))
            << cut;
    }
}

TEST(Chunk, DeepNestingIsRefused) {
    ChunkWriter w;
    // The ID carries the nesting index, so the reported ID tells at which level the verifier
    // stopped: index kMaxChunkDepth - 1, two levels above the innermost container.
    for (int i = 0; i < kMaxChunkDepth + 2; ++i)
        w.BeginChunk(0x80000100u + static_cast<uint32_t>(i));
    while (w.Depth() > 0)
        w.EndChunk();
    AlignedCopy file(w.Bytes());
    unsigned int id = 0;
    int offset = 0;
    EXPECT_FALSE(bVerifyChunks(file.Chunks(), file.Size, &id, &offset, nullptr));
    EXPECT_EQ(id, 0x80000100u + kMaxChunkDepth - 1);
}

// Loaders record what they saw.
std::vector<uint32_t> gLoaded;
std::vector<uint32_t> gUnloaded;
int LoadA(bChunk *c) {
    gLoaded.push_back(c->GetID());
    return 1;
}
int UnloadA(bChunk *c) {
    gUnloaded.push_back(c->GetID());
    return 1;
}
int Refuse(bChunk *) {
    return 0;
}

bChunkLoader gLoaderA(0x00A11001u, LoadA, UnloadA);
bChunkLoader gLoaderB(0x00A11002u, LoadA, UnloadA);

TEST(ChunkLoader, BucketsAndLookup) {
    EXPECT_EQ(bChunkLoader::GetHash(0x00034110u), 8u);
    EXPECT_EQ(bChunkLoader::GetHash(0x80034110u & 0x7FFFFFFFu), 8u);
    EXPECT_EQ(bChunkLoader::FindLoader(0x00A11001u), &gLoaderA);
    // Bit 31 marks a container and takes no part in the lookup, so both forms of an ID reach the
    // same loader.
    EXPECT_EQ(bChunkLoader::FindLoader(0x80A11001u), &gLoaderA);
    EXPECT_EQ(bChunkLoader::FindLoader(0x00A11003u), nullptr);
    // The static null loader handles identifier 0.
    bChunkLoader *null = bChunkLoader::FindLoader(0);
    ASSERT_NE(null, nullptr);
    bChunk filler = {0, 0};
    bChunk other = {5, 0};
    EXPECT_EQ(null->GetLoaderFunction()(&filler), 1);
    EXPECT_EQ(bChunkLoaderFunctionNull(&other), 0);
}

TEST(ChunkLoader, LaterRegistrationWinsAndNamesClearBit31) {
    // Static, because FindLoader returns the address of the registered object itself, and a later
    // lookup may still meet it.
    static bChunkLoader first(0x00B22001u, LoadA, UnloadA);
    static bChunkLoader second(0x80B22001u, Refuse, Refuse);
    EXPECT_EQ(bChunkLoader::FindLoader(0x00B22001u), &second);
    EXPECT_EQ(second.ID, 0x00B22001u);
    int count = bChunkLoader::sNumLoaders[bChunkLoader::GetHash(0x00B22001u)];
    EXPECT_GE(count, 2);

    static bChunkLoader named("TestChunkKind", LoadA, UnloadA);
    EXPECT_EQ(named.ID, bStringHash("TestChunkKind") & 0x7FFFFFFFu);
    EXPECT_EQ(bChunkLoader::FindLoader(bStringHash("TestChunkKind") | 0x80000000u), &named);
}

TEST(ChunkLoader, LoadAndUnloadChunks) {
    // Every chunk has an identifier of its own, so that any other order of
    // the batches, or of the chunks inside one, shows.
    constexpr int kChunks = 150;
    constexpr uint32_t kFirstID = 0x00A12000u;
    // Registers the 150 loaders once per process, so a repeated run of the test adds no second
    // set.
    static bool registered = false;
    if (!registered) {
        for (int i = 0; i < kChunks; ++i)
            new bChunkLoader(kFirstID + static_cast<uint32_t>(i), LoadA, UnloadA);
        registered = true;
    }
    ChunkWriter w;
    for (int i = 0; i < kChunks; ++i) {
        w.AddChunk(kFirstID + static_cast<uint32_t>(i), &i, sizeof(i));
        // Aligning after every seventh chunk can put filler into the file. Filler belongs to the
        // null loader and must not show up in gLoaded, whose size is checked to be exactly 150.
        if (i % 7 == 0)
            w.AlignChunk(16);
    }
    AlignedCopy file(w.Bytes());
    gLoaded.clear();
    gUnloaded.clear();
    EXPECT_TRUE(LoadChunks(file.Chunks(), file.Size, "test.bun"));
    ASSERT_EQ(gLoaded.size(), static_cast<size_t>(kChunks));
    for (int i = 0; i < kChunks; ++i)
        EXPECT_EQ(gLoaded[static_cast<size_t>(i)], kFirstID + static_cast<uint32_t>(i));
    EXPECT_TRUE(UnloadChunks(file.Chunks(), file.Size, "test.bun"));
    ASSERT_EQ(gUnloaded.size(), static_cast<size_t>(kChunks));
    // Unloading runs in exact reverse order, across batches of 64.
    std::vector<uint32_t> reversed(gLoaded.rbegin(), gLoaded.rend());
    EXPECT_EQ(gUnloaded, reversed);

    ChunkWriter unknown;
    unknown.AddChunk(0x00A11001u, "abcd", 4);
    unknown.AddChunk(0x00C33001u, "efgh", 4);
    AlignedCopy bad(unknown.Bytes());
    gLoaded.clear();
    // The chunk without a loader makes the result false, but the known chunk before it is still
    // loaded, so false does not mean that nothing ran.
    EXPECT_FALSE(LoadChunks(bad.Chunks(), bad.Size, "unknown.bun"));
    EXPECT_EQ(gLoaded.size(), 1u);
}

// Reads nothing in place, so any address will do.
std::vector<uint32_t> gCopied;
int LoadCopying(bChunk *c) {
    uint32_t id;
    // memcpy, because the chunk may sit on an odd address, where a direct 32-bit read is undefined
    // behaviour.
    std::memcpy(&id, c, sizeof(id));
    gCopied.push_back(id);
    return 1;
}
bChunkLoader gLoaderAny(0x00A11004u, LoadCopying, LoadCopying, kChunkAnyAlignment);

TEST(ChunkLoader, AChunkOffItsBoundaryReachesOnlyALoaderThatTakesAnyAddress) {
    ChunkWriter w;
    w.AddChunk(0x00A11001u, "abc", 3); // the next chunk at offset 11
    w.AddChunk(0x00A11001u, "def", 3);
    w.AddChunk(0x00A11004u, "g", 1);              // offset 22
    w.AddChunk(QUICKSPLINE_CHUNK_ID, nullptr, 0); // offset 31: the fixed table's
    w.AddChunk(0x00A11004u, "h", 1);
    AlignedCopy file(w.Bytes());
    gLoaded.clear();
    gUnloaded.clear();
    gCopied.clear();
    PrintCapture print;
    // The chunks start at offsets 0, 11, 22, 31 and 39. A refused chunk makes the result false but
    // does not stop the load: the one at 39 still reaches gLoaderAny.
    EXPECT_FALSE(LoadChunks(file.Chunks(), file.Size, "odd.bun"));
    EXPECT_EQ(gLoaded, (std::vector<uint32_t>{0x00A11001u}));
    EXPECT_EQ(gCopied, (std::vector<uint32_t>{0x00A11004u, 0x00A11004u}));
    EXPECT_NE(print.Get().find("ERROR: odd.bun: chunk 0x00A11001 at offset 0xB is not on a 4-byte boundary; "
                               "refused\n"),
              std::string::npos)
        << print.Get();
    char spline[128];
    std::snprintf(spline, sizeof(spline), "chunk 0x%08X at offset 0x1F is not on a 4-byte boundary",
                  QUICKSPLINE_CHUNK_ID);
    EXPECT_NE(print.Get().find(spline), std::string::npos) << print.Get();
    // What was refused was never loaded: unloading passes over it quietly.
    EXPECT_TRUE(UnloadChunks(file.Chunks(), file.Size, "odd.bun"));
    EXPECT_EQ(gUnloaded, (std::vector<uint32_t>{0x00A11001u}));
    EXPECT_EQ(gCopied.size(), 4u);
    EXPECT_EQ(print.Get().find("no unloader"), std::string::npos) << print.Get();
}

// Resolves its container in place: the nested container's first child gets
// a size no walk accepts, as a loader's offsets written over a header would.
std::vector<uint32_t> gResolvedUnloaded;
int LoadResolving(bChunk *c) {
    const int32_t bad = 0x7FFFFFF0;
    // The outer container's data begins with the nested container's 8-byte header; the child's
    // header follows, with its size 4 bytes in. In the test's file this overwrites offset 20.
    std::memcpy(reinterpret_cast<uint8_t *>(c->GetData()) + 8 + 4, &bad, sizeof(bad));
    return 1;
}
int UnloadResolving(bChunk *c) {
    uint32_t id;
    std::memcpy(&id, c, sizeof(id));
    gResolvedUnloaded.push_back(id);
    return 1;
}
bChunkLoader gLoaderResolving(0x80A15000u, LoadResolving, UnloadResolving);
int LoadInPlace(bChunk *) {
    return 1;
}
bChunkLoader gLoaderAfterResolving(0x00A15002u, LoadInPlace, UnloadResolving);

TEST(ChunkLoader, AContainerItsLoaderRewroteStillUnloadsWithTheChunksAfterIt) {
    ChunkWriter w;
    w.BeginChunk(0x80A15000u);
    w.BeginChunk(0x80A15001u);
    w.AddChunk(0x00A15003u, "abcd", 4);
    w.EndChunk();
    w.EndChunk();
    w.AddChunk(0x00A15002u, "0123456789ABCDEF", 16);
    AlignedCopy file(w.Bytes());
    ASSERT_TRUE(LoadChunks(file.Chunks(), file.Size, "resolved.bun"));
    ASSERT_FALSE(bVerifyChunks(file.Data, file.Size, nullptr, nullptr, nullptr))
        << "the loader left a sub-chunk no walk accepts";
    gResolvedUnloaded.clear();
    EXPECT_TRUE(UnloadChunks(file.Chunks(), file.Size, "resolved.bun"));
    // Unloading gets by with the top-level sizes, which the loader left alone: the container's 20
    // bytes still lead to the chunk at 28. The later chunk goes first.
    EXPECT_EQ(gResolvedUnloaded, (std::vector<uint32_t>{0x00A15002u, 0x80A15000u}));
}

TEST(ChunkLoader, DamagedFileLoadsNothing) {
    ChunkWriter w;
    w.AddChunk(0x00A11001u, "abc", 3);
    w.AddChunk(0x00A11001u, "abc", 3);
    std::vector<uint8_t> bytes = w.Bytes();
    // The low byte of the little-endian size at offset 15: the chunk at 11 would then end at 11 +
    // 8 + 64 = 83 in a 22-byte file. The first chunk is sound, yet it must not load either, so the
    // sizes have to be verified before a loader runs.
    bytes[11 + 4] = 0x40; // second chunk claims 64 bytes
    AlignedCopy file(bytes);
    gLoaded.clear();
    EXPECT_FALSE(LoadChunks(file.Chunks(), file.Size, "damaged.bun"));
    EXPECT_TRUE(gLoaded.empty());
    EXPECT_FALSE(UnloadChunks(file.Chunks(), file.Size, "damaged.bun"));
}

TEST(Chunk, EndianSwap) {
    bChunk c = {0x11223344u, 0x01020304};
    c.EndianSwap();
    EXPECT_EQ(c.ID, 0x44332211u);
    EXPECT_EQ(c.Size, 0x04030201);
    unsigned char two[2] = {1, 2};
    bEndianSwap16(two);
    EXPECT_EQ(two[0], 2);
    EXPECT_EQ(two[1], 1);
}

} // namespace
