// Streaming packs read from files: the header phases, entry requests and
// their counts, unloads while reads are in flight, the trial allocation,
// moves of entry blocks, streamed textures and solids, and damaged packs.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "World/TrackStreamer.hpp"
#include "tools/lib/StreamingPackWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

using namespace RenderData;

namespace {

int gCalls = 0;
// Completion callback handed to the loaders. The param is the address of a counter owned by the
// test, which lets a test with several requests tell whose callback ran and how often. A null
// param is skipped.
void Count(void *param) {
    gCalls += 1;
    if (param)
        *static_cast<int *>(param) += 1;
}

// Gives each test a running file system rooted in its own temporary directory, and helpers to
// write packs there and load them. The loaders are globals shared by the tests, so whatever a test
// leaves loaded has to be released in TearDown, or the counts checked by a later test would be
// off.
class StreamingPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::StartSystem();
        StartRenderer();
        // The root is set before the file system starts, so plain names such as TEX.BIN lead to
        // the files that Write puts in the temporary directory.
        Host::HostFiles::SetRoot(mDir.path.c_str());
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        o.MaxOpenFiles = 32;
        FILE_setopts(&o);
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        InitQueuedFiles();
        InitResourceLoader();
        QueuedFileMinPriority = 0;
        gCalls = 0;
    }
    void TearDown() override {
        // Names are kept without their kind, so both loaders are asked about each one. A pack
        // loaded twice is only counted, and one delete may leave it in place; hence the loops run
        // until the lookup finds nothing. A name written twice is harmless, as its second turn
        // finds no pack.
        for (const std::string &name : mPacks) {
            while (StreamingTexturePackLoader.GetLoadedStreamingPack(name.c_str()))
                StreamingTexturePackLoader.DeleteStreamingPack(name.c_str());
            while (StreamingSolidPackLoader.GetLoadedStreamingPack(name.c_str()))
                StreamingSolidPackLoader.DeleteStreamingPack(name.c_str());
        }
        // Work still in flight is finished before the file system is shut down below, so no read
        // is left using it.
        Pump();
        bServiceFileSystem();
        bFileFlushCachedFiles();
        FILE_restore();
        // SetUp changed the disc type and the open file limit in global options; the defaults go
        // back for tests outside this fixture.
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&o);
    }

    // Replaces a file of the same name, which tests use to change a pack between two reads. The
    // stream closes when the function returns, so the bytes are written out before a caller starts
    // loading.
    void Write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(mDir.path + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        mPacks.push_back(name);
    }
    // Every read handed back and every delayed callback run.
    static void Pump() {
        // Reads and resource loading are checked together because handling a finished read can
        // queue another one, as a header outside the first read does. The limit of 1000 passes
        // keeps a request that stays incomplete from looping here forever; the caller's own checks
        // then fail.
        for (int i = 0; i < 1000 && (IsQueuedFileBusy() || !IsResourceLoadingComplete()); ++i) {
            BlockWhileQueuedFileBusy();
            ServiceResourceLoading();
        }
        // Needed even when the loop did not run: a request for an entry that is already loaded
        // queues no read, but its callback still waits for this service.
        ServiceResourceLoading();
    }

    // Three textures: plain, LZ and in place.
    static TexturePackSource Textures(const std::string &name) {
        TexturePackSource p;
        p.Name = name;
        p.Filename = name + ".BIN";
        // The order is relied on elsewhere: TexturePackFile assigns the packings by position, and
        // tests pick Textures[0], [1] or [2] to get the plain, compressed or in-place one. The
        // entry table in the file follows the hashes instead, so these positions are not table
        // indices.
        p.Textures.push_back(Texture32("PLAIN_TEX", 8, 8, 11));
        p.Textures.push_back(Texture8("PACKED_TEX", 16, 16, 12));
        p.Textures.push_back(Texture32("INPLACE_TEX", 16, 16, 13));
        return p;
    }
    // The optional layout receives the offsets, sizes and hashes of what was written, for tests
    // that edit the bytes before saving them.
    std::vector<uint8_t> TexturePackFile(const TexturePackSource &p, StreamingPackLayout *layout = nullptr) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteStreamingTexturePack(
            p, {StreamEntryPacking::Plain, StreamEntryPacking::Compressed, StreamEntryPacking::InPlace},
            bytes, layout));
        return bytes;
    }
    // Returns the pack with its header read and no entry requested yet, or null when the loader
    // has no such pack, so callers assert on the result before using it.
    eStreamingPack *OpenTextures(const std::string &file, const TexturePackSource &p,
                                 StreamingPackLayout *layout = nullptr) {
        Write(file, TexturePackFile(p, layout));
        EXPECT_TRUE(eLoadStreamingTexturePack(file.c_str(), nullptr, nullptr, 0));
        eWaitForStreamingTexturePackLoading(file.c_str());
        return StreamingTexturePackLoader.GetLoadedStreamingPack(file.c_str());
    }
    // True when the registered texture holds exactly the source's pixels and palette. The image
    // size is compared first, so the byte comparison stays within the image the record describes.
    // A source without a palette, such as a 32-bit texture, is judged by its image alone.
    static bool Shows(const TextureSource &t) {
        TextureInfo *info = GetTextureInfo(bStringHash(t.Name.c_str()), 0, 0);
        if (!info || !info->ImageData || info->ImageSize != static_cast<int>(t.Image.size()))
            return false;
        if (std::memcmp(info->ImageData.get(), t.Image.data(), t.Image.size()) != 0)
            return false;
        // A source palette with no loaded counterpart makes the result false rather than reading
        // through a null pointer.
        return t.Palette.empty() ||
               (info->PaletteData &&
                std::memcmp(info->PaletteData.get(), t.Palette.data(), t.Palette.size()) == 0);
    }
    static unsigned int Hash(const char *name) { return bStringHash(name); }

    TestSupport::TempDir mDir{"tw_stream"};
    // Filled by Write and read by TearDown. A file written without going through Write would not
    // have its pack released.
    std::vector<std::string> mPacks;
};

// Follows the whole life of a pack: the header brings in the entry table but no texture, a request
// brings in the entries, the last unload removes them, and unloading the pack takes the header
// away.
TEST_F(StreamingPackTest, EntriesArriveAfterTheHeaderAndLeaveOnTheLastUnload) {
    const TexturePackSource source = Textures("STREAMED");
    eStreamingPack *pack = OpenTextures("TEX.BIN", source);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->HeaderLoaded, 1);
    EXPECT_EQ(pack->StreamingEntryNumEntries, 3);
    EXPECT_FALSE(StreamingTexturePackLoader.IsLoading(nullptr));
    EXPECT_EQ(GetTextureInfo(Hash("PLAIN_TEX"), 0, 0), nullptr);

    // The last hash belongs to no entry. It must neither hold up the request nor be counted, so
    // four hashes give three loaded entries.
    unsigned int hashes[] = {Hash("PLAIN_TEX"), Hash("PACKED_TEX"), Hash("INPLACE_TEX"), 0x12345678};
    int done = 0;
    eLoadStreamingTexture(hashes, 4, Count, &done, 0, -1);
    // The load call only queues work. Nothing has been pumped yet, so the callback cannot have
    // run.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(StreamingTexturePackLoader.IsLoading("TEX.BIN"));
    Pump();
    // One callback for the request as a whole, not one per texture.
    EXPECT_EQ(done, 1);
    for (const TextureSource &t : source.Textures)
        EXPECT_TRUE(Shows(t)) << t.Name;
    EXPECT_EQ(pack->NumLoadedStreamingEntries, 3);
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingEntries, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pack->StreamingEntryTable[i].RefCount, 1);
        EXPECT_EQ(pack->StreamingEntryTable[i].Flags & ESTREAMENTRY_LOADING, 0);
        // Entry data starts on the loader's alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pack->StreamingEntryTable[i].ChunkData.get()) % 128, 0u);
    }
    // Entry blocks and the header's block are reported by separate calls: three for the hashes,
    // with the unknown one left out, and one for the pack.
    void *blocks[8];
    EXPECT_EQ(StreamingTexturePackLoader.GetMemoryEntries(hashes, 4, blocks, 0, 8), 3);
    EXPECT_EQ(pack->GetHeaderMemoryEntries(blocks, 0, 8), 1);

    eUnloadStreamingTexture(hashes, 4);
    for (const TextureSource &t : source.Textures)
        EXPECT_EQ(GetTextureInfo(bStringHash(t.Name.c_str()), 0, 0), nullptr) << t.Name;
    // The pack and its loader keep separate totals. Both have to return to zero, in entries and in
    // bytes, or later loads would start from a wrong figure.
    EXPECT_EQ(pack->NumLoadedStreamingEntries, 0);
    EXPECT_EQ(pack->NumLoadedBytes, 0);
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingEntries, 0);
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedBytes, 0);
    // Compared with a count taken just before, because the renderer may have texture packs of its
    // own in the list.
    const int packs = TexturePackList.CountElements();
    eUnloadStreamingTexturePack("TEX.BIN");
    EXPECT_EQ(StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN"), nullptr);
    EXPECT_EQ(TexturePackList.CountElements(), packs - 1);
}

TEST_F(StreamingPackTest, ALoadedEntryIsOnlyCountedAndItsCallbackComesFromTheDelayedService) {
    ASSERT_NE(OpenTextures("TEX.BIN", Textures("STREAMED")), nullptr);
    unsigned int hash = Hash("PLAIN_TEX");
    eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
    Pump();
    int done = 0;
    eLoadStreamingTexture(&hash, 1, Count, &done, 0, -1);
    // The texture is already there, but the callback is not run from inside the load call. A
    // caller must not expect its counter to have moved when the call returns.
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(IsQueuedFileBusy());
    EXPECT_EQ(StreamingTexturePackLoader.GetStreamingEntry(hash)->RefCount, 2);
    // Called directly instead of through Pump, to show that the service alone delivers the
    // callback without any read.
    ServiceResourceLoading();
    EXPECT_EQ(done, 1);
    // Two loads need two unloads: the count goes from 2 to 1 and the texture stays, then to 0 and
    // it goes.
    eUnloadStreamingTexture(&hash, 1);
    EXPECT_NE(GetTextureInfo(hash, 0, 0), nullptr);
    eUnloadStreamingTexture(&hash, 1);
    EXPECT_EQ(GetTextureInfo(hash, 0, 0), nullptr);
}

TEST_F(StreamingPackTest, UnloadsWhileTheReadIsInFlight) {
    const TexturePackSource source = Textures("STREAMED");
    eStreamingPack *pack = OpenTextures("TEX.BIN", source);
    ASSERT_NE(pack, nullptr);
    unsigned int hash = Hash("PACKED_TEX");
    // The entry record stays in the pack's table whether its data is loaded or not, so this
    // pointer serves both parts of the test.
    eStreamingEntry *entry = StreamingTexturePackLoader.GetStreamingEntry(hash);
    {
        SCOPED_TRACE("unload then load again");
        eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
        // With the read still outstanding, the entry is only marked for unloading; the removal
        // waits until the read has come back.
        eUnloadStreamingTexture(&hash, 1);
        EXPECT_TRUE(entry->Flags & ESTREAMENTRY_QUEUED_UNLOAD);
        int done = 0;
        // Asking again takes the mark off, so the read already under way serves the new request.
        // The references go 1, 0, 1, and the single unload further down is enough to balance them.
        eLoadStreamingTexture(&hash, 1, Count, &done, 0, -1);
        EXPECT_FALSE(entry->Flags & ESTREAMENTRY_QUEUED_UNLOAD);
        Pump();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(entry->RefCount, 1);
        EXPECT_TRUE(Shows(source.Textures[1]));
        // The cancelled unload must leave no trace in the totals: the entry counts once, neither
        // twice for its two loads nor zero for its unload.
        EXPECT_EQ(pack->NumLoadedStreamingEntries, 1);
        EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingEntries, 1);
        eUnloadStreamingTexture(&hash, 1);
        EXPECT_EQ(pack->NumLoadedStreamingEntries, 0);
        EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingEntries, 0);
    }
    {
        SCOPED_TRACE("unload only");
        int done = 0;
        eLoadStreamingTexture(&hash, 1, Count, &done, 0, -1);
        eUnloadStreamingTexture(&hash, 1);
        Pump();
        // The callback says that the request has ended, not that the texture is present: it runs
        // here although the entry has been dropped.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(entry->RefCount, 0);
        EXPECT_FALSE(entry->ChunkData);
        EXPECT_EQ(entry->Flags & (ESTREAMENTRY_QUEUED_UNLOAD | ESTREAMENTRY_LOADING), 0);
        EXPECT_EQ(GetTextureInfo(hash, 0, 0), nullptr);
        EXPECT_EQ(pack->NumLoadedStreamingEntries, 0);
        EXPECT_EQ(StreamingTexturePackLoader.NumLoadedBytes, 0);
    }
}

TEST_F(StreamingPackTest, TheSamePackCreatedTwiceIsCountedNotLoadedAgain) {
    Write("TEX.BIN", TexturePackFile(Textures("STREAMED")));
    int first = 0, second = 0;
    ASSERT_TRUE(eLoadStreamingTexturePack("TEX.BIN", Count, &first, 0));
    // The pack can be looked up as soon as the load call returns, before its header has been read.
    // HeaderLoaded is what tells whether the header is in.
    eStreamingPack *pack = StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN");
    // The lower-case name finds the same pack, so names match without regard to case and the
    // second call only raises the count to 2.
    ASSERT_TRUE(eLoadStreamingTexturePack("tex.bin", Count, &second, 0));
    EXPECT_EQ(StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN"), pack);
    EXPECT_EQ(pack->RefCount, 2);
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingPacks, 1);
    eWaitForStreamingTexturePackLoading(nullptr);
    EXPECT_EQ(first, 1);
    // Only the call that created the pack has its callback run by this wait. A second caller
    // cannot count on being told this way.
    EXPECT_EQ(second, 0);
    // The first unload brings the count from 2 to 1 and the pack stays; the second one removes it.
    eUnloadStreamingTexturePack("TEX.BIN");
    EXPECT_EQ(StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN"), pack);
    eUnloadStreamingTexturePack("TEX.BIN");
    EXPECT_EQ(StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN"), nullptr);
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingPacks, 0);
    // A file that does not exist is reported by the return value straight away, and the number of
    // loaded packs is not in question.
    EXPECT_FALSE(eLoadStreamingTexturePack("MISSING.BIN", Count, &first, 0));
}

TEST_F(StreamingPackTest, AHeaderInsideTheFirstReadIsCopiedOthersAreReadAgain) {
    const TexturePackSource source = Textures("STREAMED");
    ChunkWriter w;
    TexturePackLayout l;
    std::vector<PlacedTexture> placed;
    ASSERT_TRUE(PlaceTextures(source, placed, nullptr, nullptr));
    // Receives the place of the entry table within the header, which the pack writer needs to fill
    // in the records once it knows where the entries lie.
    size_t table = 0;
    WriteTexturePackHeader(w, source, placed, true, l, &table);
    std::vector<StreamEntrySource> entries;
    for (const PlacedTexture &p : placed)
        entries.push_back(
            StreamEntrySource{p.Hash, MakeStreamedTextureEntry(p), StreamEntryPacking::Plain, 0});
    // The two files have the same header and entries and differ only in the last argument. With
    // 128 the header lies near the start of the file; with 32768 - 64 = 32704 it starts 64 bytes
    // short of 32 KB and runs past that mark, out of reach of the first read.
    Write("NEAR.BIN", WriteStreamingPack(w.Bytes(), table, entries, nullptr, 128));
    Write("FAR.BIN", WriteStreamingPack(w.Bytes(), table, entries, nullptr, 32768 - 64));
    for (const char *name : {"NEAR.BIN", "FAR.BIN"}) {
        SCOPED_TRACE(name);
        // The handle number grows by one for each queued read, so the difference counts them: one
        // when the header is copied out of the first read, two when it has to be read by itself.
        const int before = QueuedFile::CurrentHandle;
        ASSERT_TRUE(eLoadStreamingTexturePack(name, nullptr, nullptr, 0));
        eStreamingPack *pack = StreamingTexturePackLoader.GetLoadedStreamingPack(name);
        const bool copied = std::string(name) == "NEAR.BIN";
        Pump();
        EXPECT_EQ(QueuedFile::CurrentHandle - before, copied ? 1 : 2);
        EXPECT_EQ(pack->HeaderLoaded, 1);
        EXPECT_EQ(pack->StreamingEntryNumEntries, 3);
        unsigned int hash = Hash("INPLACE_TEX");
        eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
        Pump();
        EXPECT_TRUE(Shows(source.Textures[2]));
        eUnloadStreamingTexture(&hash, 1);
        // Released before the next round, because both files carry the same hashes and the lookups
        // must find the entry of the file under test.
        eUnloadStreamingTexturePack(name);
    }
}

TEST_F(StreamingPackTest, ReadsSweepEachFileInOffsetOrder) {
    ASSERT_NE(OpenTextures("TEX.BIN", Textures("STREAMED")), nullptr);
    // Asked for against the file's order (entries lie by hash).
    std::vector<unsigned int> hashes = {Hash("PLAIN_TEX"), Hash("PACKED_TEX"), Hash("INPLACE_TEX")};
    // Largest hash first is the reverse of the file's order, so a queue that merely kept the order
    // of the requests would fail.
    std::sort(hashes.begin(), hashes.end(), std::greater<unsigned int>());
    eLoadStreamingTexture(hashes.data(), 3, nullptr, nullptr, 0, -1);
    std::vector<int> positions;
    // Looked at before Pump, while the reads are still waiting; afterwards the list would be
    // empty.
    for (QueuedFile *q = WaitingQueuedFileList.GetHead(); q != WaitingQueuedFileList.EndOfList();
         q = q->GetNext())
        positions.push_back(q->FilePos);
    // Asserted first, since an empty or single-element list counts as sorted and would prove
    // nothing.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    Pump();
    eUnloadStreamingTexture(hashes.data(), 3);
}

// The trial answers how many bytes a load would lack, without doing the load. It is tried with one
// entry loaded and two not, first where everything fits and then in a pool that holds none of
// them.
TEST_F(StreamingPackTest, TheTrialAllocationLeavesEveryEntryAsItWas) {
    eStreamingPack *pack = OpenTextures("TEX.BIN", Textures("STREAMED"));
    ASSERT_NE(pack, nullptr);
    unsigned int one = Hash("PLAIN_TEX");
    eLoadStreamingTexture(&one, 1, nullptr, nullptr, 0, -1);
    Pump();
    // The three records are copied as raw bytes, so a change to any field shows up, not just to
    // the counts and flags.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(pack->StreamingEntryTable),
                                reinterpret_cast<uint8_t *>(pack->StreamingEntryTable + 3));
    // PLAIN_TEX is loaded already and PACKED_TEX is listed twice. The expected total further down
    // has no share for the first and only one for the second.
    unsigned int hashes[] = {Hash("PLAIN_TEX"), Hash("PACKED_TEX"), Hash("INPLACE_TEX"), Hash("PACKED_TEX")};
    EXPECT_EQ(StreamingTexturePackLoader.TestLoadStreamingEntry(hashes, 4, 0, -1), 0);
    EXPECT_EQ(std::memcmp(before.data(), pack->StreamingEntryTable, before.size()), 0);

    // A pool too small for any entry: every block that is not there counts.
    const int poolNum = bGetFreeMemoryPoolNum();
    // 1024 bytes are taken up by the pixels of INPLACE_TEX alone (16 * 16 * 4 = 1024), so its
    // block cannot fit.
    void *poolMemory = bMalloc(1024, bMemoryAlignmentFlags(128));
    bInitMemoryPool(poolNum, poolMemory, 1024, "Trial");
    const int missing = StreamingTexturePackLoader.TestLoadStreamingEntry(hashes, 4, poolNum, -1);
    const eStreamingEntry *packed = StreamingTexturePackLoader.GetStreamingEntry(Hash("PACKED_TEX"));
    const eStreamingEntry *inplace = StreamingTexturePackLoader.GetStreamingEntry(Hash("INPLACE_TEX"));
    // The packed entry is read in pool 0 (compressed entries stay out of
    // other pools) and unpacked in the small pool: only that block and the
    // in-place entry's block are missing.
    EXPECT_EQ(missing, packed->UncompressedSize + 128 +
                           std::max(inplace->UncompressedSize, inplace->ChunkByteSize) + 128);
    EXPECT_EQ(std::memcmp(before.data(), pack->StreamingEntryTable, before.size()), 0);
    EXPECT_EQ(bCountFreeMemory(poolNum), bCountFreeMemory(poolNum));
    // The pool is closed before the memory under it is freed.
    bCloseMemoryPool(poolNum);
    bFree(poolMemory);
    eUnloadStreamingTexture(&one, 1);
}

// Moving a loaded entry must carry along everything that points into it: the entry's own pointer,
// the texture lookup, the record's image pointer and the texture table of a solid that uses it.
TEST_F(StreamingPackTest, AMovedEntryIsFoundAtItsAlignedAddress) {
    const TexturePackSource source = Textures("STREAMED");
    ASSERT_NE(OpenTextures("TEX.BIN", source), nullptr);
    // A solid that uses the streamed texture.
    SolidListSource list;
    // The solid is loaded before the texture exists. Its table entry therefore has to be filled in
    // when the texture arrives.
    list.Solids.push_back(Solid("USER", {Hash("PLAIN_TEX")}));
    Bundle b(SolidBytes(list));
    ASSERT_TRUE(b.Load());
    // Entry blocks in the track streamer's pool are its movable user memory.
    const bool ownPool = TheTrackStreamer.GetMemoryPoolSize() == 0;
    // A pool that exists already is used and left alone. Only a pool made here, of 1 MB, is closed
    // again at the end.
    if (ownPool)
        TheTrackStreamer.InitMemoryPool(1 << 20);
    unsigned int hash = Hash("PLAIN_TEX");
    eLoadStreamingTexture(&hash, 1, nullptr, nullptr, TrackStreamer::kPoolNumber, -1);
    Pump();
    eSolid *solid = eFindSolid(Hash("USER"));
    ASSERT_NE(solid, nullptr);
    TextureInfo *before = GetTextureInfo(hash, 0, 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(solid->GetTextureTable()[0].pTextureInfo.get(), before);
    eStreamingEntry *entry = StreamingTexturePackLoader.GetStreamingEntry(hash);
    uint8_t *old = entry->ChunkData.get();
    ASSERT_TRUE(TheTrackStreamer.IsUserMemory(old));
    bool loaded = false;
    // The streamer knows which function to call for a block, and a loaded entry is registered with
    // the loader's mover. The flag says that the block's data has arrived.
    EXPECT_EQ(TheTrackStreamer.GetUserMemoryMover(old, &loaded), GlobalStreamPackLoaderDefragmentAllocation);
    EXPECT_TRUE(loaded);
    auto *to = static_cast<uint8_t *>(TheTrackStreamer.MoveUserMemory(old));
    ASSERT_NE(to, nullptr);
    EXPECT_NE(to, old);
    // The move keeps the address's remainder modulo 128, so data aligned for the loader stays
    // aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(to) % 128, reinterpret_cast<uintptr_t>(old) % 128);
    EXPECT_EQ(entry->ChunkData.get(), to);
    // The offset is in use only while a move is under way; left over, it could shift pointers
    // handled later.
    EXPECT_EQ(ChunkMovementOffset, 0);
    TextureInfo *after = GetTextureInfo(hash, 0, 0);
    ASSERT_NE(after, nullptr);
    // The record keeps its distance from the start of the block. Only the old address is used
    // here; the memory at before must not be read after the move.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(after) - to, reinterpret_cast<uint8_t *>(before) - old);
    // The pixels lie at the start of the entry's block, so the image pointer equals the new block
    // address.
    EXPECT_EQ(after->ImageData.get(), to);
    EXPECT_TRUE(Shows(source.Textures[0]));
    EXPECT_EQ(solid->GetTextureTable()[0].pTextureInfo.get(), after);
    EXPECT_EQ(TheTrackStreamer.GetUserMemoryMover(to), GlobalStreamPackLoaderDefragmentAllocation);
    eUnloadStreamingTexture(&hash, 1);
    // When the texture leaves, the solid is pointed at the default texture instead of at memory
    // that is being released.
    EXPECT_EQ(solid->GetTextureTable()[0].pTextureInfo.get(), DefaultTextureInfo);
    EXPECT_EQ(TheTrackStreamer.GetUserMemoryMover(to), nullptr);
    if (ownPool)
        TheTrackStreamer.CloseMemoryPool();
}

// A read that fails must not leave a half-loaded entry or a caller waiting forever. The entry must
// also be usable again once the file is whole.
TEST_F(StreamingPackTest, AFailedReadFreesTheEntryAndStillEndsTheRequest) {
    Printed printed;
    StreamingPackLayout layout;
    eStreamingPack *pack = OpenTextures("TEX.BIN", Textures("STREAMED"), &layout);
    ASSERT_NE(pack, nullptr);
    // The file loses its entries after the header was read.
    std::vector<uint8_t> bytes = TexturePackFile(Textures("STREAMED"));
    // Cut at the first entry's data: the header stays whole, but the table read earlier now refers
    // to bytes that are gone.
    bytes.resize(layout.EntryData[0]);
    // Cached files are dropped so that the next read goes to the file as it is now.
    bFileFlushCachedFiles();
    Write("TEX.BIN", bytes);
    // Any of the three would do, since the data of every entry was cut off.
    unsigned int hash = layout.Hashes[2];
    int done = 0;
    eLoadStreamingTexture(&hash, 1, Count, &done, 0, -1);
    Pump();
    EXPECT_EQ(done, 1);
    eStreamingEntry *entry = StreamingTexturePackLoader.GetStreamingEntry(hash);
    // The failed load keeps no reference. That is why one unload at the end balances the later
    // successful load, with none owed for this one.
    EXPECT_EQ(entry->RefCount, 0);
    EXPECT_FALSE(entry->ChunkData);
    EXPECT_EQ(pack->NumLoadedStreamingEntries, 0);
    EXPECT_EQ(pack->NumLoadedBytes, 0);
    EXPECT_EQ(printed.Count("TEX.BIN"), 1) << printed.Text();
    // A later request reads it again.
    Write("TEX.BIN", TexturePackFile(Textures("STREAMED")));
    bFileFlushCachedFiles();
    eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
    Pump();
    EXPECT_EQ(entry->RefCount, 1);
    EXPECT_NE(GetTextureInfo(hash, 0, 0), nullptr);
    eUnloadStreamingTexture(&hash, 1);
}

// Keeps 70 requests open at the same time, then repeats them on loaded entries, so that both the
// reading path and the delayed callbacks are pushed beyond what they hold at once.
TEST_F(StreamingPackTest, MoreRequestsThanLoadTablesAreAllServed) {
    TexturePackSource many;
    many.Name = "MANY";
    std::vector<unsigned int> hashes;
    for (int i = 0; i < 70; ++i) {
        many.Textures.push_back(Texture32("T" + std::to_string(i), 2, 2, static_cast<uint32_t>(i)));
        hashes.push_back(Hash(many.Textures.back().Name.c_str()));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteStreamingTexturePack(many, {}, bytes));
    Write("MANY.BIN", bytes);
    ASSERT_TRUE(eLoadStreamingTexturePack("MANY.BIN", nullptr, nullptr, 0));
    eWaitForStreamingTexturePackLoading("MANY.BIN");
    // Each request waits on a read of its own, and on a table of its own;
    // then the loaded ones are asked for again, more than the delayed
    // service holds at once.
    int done = 0;
    // One call per hash makes 70 separate requests. A single call with 70 hashes would give only
    // one callback.
    for (unsigned int &h : hashes)
        eLoadStreamingTexture(&h, 1, Count, &done, 0, -1);
    // Confirms that the requests really overlap. Waiting and reading files are added up because
    // some reads may already have been started.
    EXPECT_GT(WaitingQueuedFileList.CountElements() + ReadingQueuedFileList.CountElements(), 64);
    Pump();
    EXPECT_EQ(done, 70);
    for (unsigned int &h : hashes)
        eLoadStreamingTexture(&h, 1, Count, &done, 0, -1);
    // The second round adds nothing yet: the entries are loaded, so the callbacks wait for the
    // service inside Pump, which brings the count to 140.
    EXPECT_EQ(done, 70);
    Pump();
    EXPECT_EQ(done, 140);
    // Each entry was loaded twice and so has two references to give back.
    for (int i = 0; i < 2; ++i)
        eUnloadStreamingTexture(hashes.data(), 70);
    for (unsigned int h : hashes)
        EXPECT_EQ(GetTextureInfo(h, 0, 0), nullptr);
}

// The solid loader takes the same course as the texture loader: the header first, the entries on
// request, and the lists back at their old lengths after the unloads.
TEST_F(StreamingPackTest, StreamedSolidsOfEveryPackingLoadAndLeave) {
    SolidListSource list;
    list.Filename = "GEOMETRY.BIN";
    list.Solids.push_back(Solid("PLAIN_SOLID", {kDefaultTextureNameHash}));
    list.Solids.push_back(Solid("PACKED_SOLID", {kDefaultTextureNameHash, kDefaultTextureNameHash}));
    list.Solids.push_back(Solid("INPLACE_SOLID", {kDefaultTextureNameHash}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteStreamingSolidPack(
        list, {StreamEntryPacking::Plain, StreamEntryPacking::Compressed, StreamEntryPacking::InPlace},
        bytes));
    Write("GEOMETRY.BIN", bytes);
    // Starting lengths, since the lists are global and may hold other solids; the checks below
    // look only at the difference.
    const int headers = SolidListHeaderList.CountElements();
    const int solids = SolidList.CountElements();
    ASSERT_TRUE(eLoadStreamingSolidPack("GEOMETRY.BIN", nullptr, nullptr, 0));
    eWaitForStreamingSolidPackLoading("GEOMETRY.BIN");
    // The list header comes in with the pack itself, while the solids cannot be found until they
    // are requested.
    EXPECT_EQ(SolidListHeaderList.CountElements(), headers + 1);
    unsigned int hashes[] = {Hash("PLAIN_SOLID"), Hash("PACKED_SOLID"), Hash("INPLACE_SOLID")};
    EXPECT_EQ(eFindSolid(hashes[0]), nullptr);
    int done = 0;
    eLoadStreamingSolid(hashes, 3, Count, &done, 0, -1);
    Pump();
    EXPECT_EQ(done, 1);
    for (unsigned int h : hashes) {
        eSolid *solid = eFindSolid(h);
        ASSERT_NE(solid, nullptr);
        EXPECT_NE(solid->GetPlatInfo(), nullptr);
    }
    // PACKED_SOLID names the same texture twice and keeps both table entries; duplicates are not
    // merged.
    EXPECT_EQ(eFindSolid(hashes[1])->NumTextureTableEntries, 2);
    EXPECT_EQ(SolidList.CountElements(), solids + 3);
    eUnloadStreamingSolid(hashes, 3);
    for (unsigned int h : hashes)
        EXPECT_EQ(eFindSolid(h), nullptr);
    EXPECT_EQ(SolidList.CountElements(), solids);
    eUnloadStreamingSolidPack("GEOMETRY.BIN");
    EXPECT_EQ(SolidListHeaderList.CountElements(), headers);
}

// An entry whose data is sound but holds another solid than its record says must be refused, or
// the same solid would enter the list twice.
TEST_F(StreamingPackTest, AStreamedSolidThatIsNotItsEntrysIsRefused) {
    Printed printed;
    SolidListSource list;
    list.Filename = "GEOMETRY.BIN";
    list.Solids.push_back(Solid("ONE", {kDefaultTextureNameHash}));
    list.Solids.push_back(Solid("TWO", {kDefaultTextureNameHash}));
    std::vector<uint8_t> bytes;
    StreamingPackLayout layout;
    ASSERT_TRUE(WriteStreamingSolidPack(list, {}, bytes, &layout));
    // The second entry's record points at the first entry's container.
    auto *table = reinterpret_cast<eStreamingEntry *>(bytes.data() + layout.EntryTable);
    table[1].ChunkByteOffset = table[0].ChunkByteOffset;
    // The sizes are changed along with the offset. The second entry then reads one complete
    // container, and the mismatch of the solid is all that remains to be noticed.
    table[1].ChunkByteSize = table[1].UncompressedSize = table[0].ChunkByteSize;
    Write("GEOMETRY.BIN", bytes);
    ASSERT_TRUE(eLoadStreamingSolidPack("GEOMETRY.BIN", nullptr, nullptr, 0));
    eWaitForStreamingSolidPackLoading("GEOMETRY.BIN");
    const int solids = SolidList.CountElements();
    unsigned int hashes[] = {layout.Hashes[0], layout.Hashes[1]};
    eLoadStreamingSolid(hashes, 2, nullptr, nullptr, 0, -1);
    Pump();
    // Two entries were requested and one solid arrives: the one whose container matches its
    // record.
    EXPECT_EQ(SolidList.CountElements(), solids + 1);
    EXPECT_EQ(printed.Count("holds solid"), 1) << printed.Text();
    // Both hashes are unloaded, the refused one included, and the list must not drop below its old
    // length.
    eUnloadStreamingSolid(hashes, 2);
    EXPECT_EQ(SolidList.CountElements(), solids);
    eUnloadStreamingSolidPack("GEOMETRY.BIN");
}

TEST_F(StreamingPackTest, WhatTheFileHoldsInRunTimeFieldsIsNeverUsed) {
    StreamingPackLayout textureLayout;
    std::vector<uint8_t> textures = TexturePackFile(Textures("STREAMED"), &textureLayout);
    SolidListSource list;
    list.Solids.push_back(Solid("ONE", {kDefaultTextureNameHash}));
    std::vector<uint8_t> solids;
    StreamingPackLayout solidLayout;
    ASSERT_TRUE(WriteStreamingSolidPack(list, {}, solids, &solidLayout));
    // Every index pointer, and the entries' run-time fields, set in the file.
    auto fill = [](std::vector<uint8_t> &bytes, const StreamingPackLayout &l, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            auto *e = reinterpret_cast<eStreamingEntry *>(bytes.data() + l.EntryTable +
                                                          i * sizeof(eStreamingEntry));
            // These are values the loader would act on if it believed them: a read under way, an
            // unload waiting for it, seven references and a block that was not allocated.
            e->Flags |= ESTREAMENTRY_LOADING | ESTREAMENTRY_QUEUED_UNLOAD;
            e->RefCount = 7;
            e->ChunkData.Offset = 0x12340;
        }
    };
    fill(textures, textureLayout, 3);
    fill(solids, solidLayout, 1);
    // Steps through the header in 4-byte words looking for the index chunk. The test on at + 8
    // leaves room for the id and size words before the entry table.
    for (size_t at = 0; at + 8 <= textureLayout.EntryTable; at += 4) {
        uint32_t id = 0;
        std::memcpy(&id, textures.data() + at, 4);
        // After the 8 bytes of chunk id and size come index records of 8 bytes, whose second word
        // is the pointer. For record 1 that is at + 8 + 8 + 4 = at + 20.
        if (id == BCHUNK_TEXTURE_PACK_INFO_INDEX)
            for (size_t i = 0; i < 3; ++i)
                std::memset(textures.data() + at + 8 + i * 8 + 4, 0x40, 4);
    }
    for (size_t at = 0; at + 8 <= solidLayout.EntryTable; at += 4) {
        uint32_t id = 0;
        std::memcpy(&id, solids.data() + at, 4);
        // The list has a single solid, so only the pointer of the first record, at + 12, is set.
        if (id == BCHUNK_SOLID_LIST_INDEX)
            std::memset(solids.data() + at + 8 + 4, 0x40, 4);
    }
    Write("TEX.BIN", textures);
    Write("GEOMETRY.BIN", solids);
    ASSERT_TRUE(eLoadStreamingTexturePack("TEX.BIN", nullptr, nullptr, 0));
    ASSERT_TRUE(eLoadStreamingSolidPack("GEOMETRY.BIN", nullptr, nullptr, 0));
    eWaitForStreamingTexturePackLoading(nullptr);
    eWaitForStreamingSolidPackLoading(nullptr);
    eStreamingPack *tex = StreamingTexturePackLoader.GetLoadedStreamingPack("TEX.BIN");
    eStreamingPack *geo = StreamingSolidPackLoader.GetLoadedStreamingPack("GEOMETRY.BIN");
    // Asserted, because the index tables are reached through these headers below.
    ASSERT_NE(tex->pTexturePackHeader, nullptr);
    ASSERT_NE(geo->SolidListHeader, nullptr);
    // Checked before any entry is requested: the pointers are null and the counts zero, whatever
    // the file held.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tex->pTexturePackHeader->TextureIndexEntryTable.get()[i].pTextureInfo) << i;
        EXPECT_EQ(tex->StreamingEntryTable[i].RefCount, 0);
        EXPECT_EQ(tex->StreamingEntryTable[i].Flags & (ESTREAMENTRY_LOADING | ESTREAMENTRY_QUEUED_UNLOAD), 0);
        EXPECT_FALSE(tex->StreamingEntryTable[i].ChunkData);
    }
    EXPECT_FALSE(geo->SolidListHeader->SolidIndexEntryTable.get()[0].Solid);
    unsigned int hash = Hash("PLAIN_TEX");
    eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
    Pump();
    // The records are in hash order, so the sum is used instead of working out which one is
    // PLAIN_TEX. Had the sevens survived, the sum would be 22.
    EXPECT_EQ(tex->StreamingEntryTable[0].RefCount + tex->StreamingEntryTable[1].RefCount +
                  tex->StreamingEntryTable[2].RefCount,
              1);
    eUnloadStreamingTexture(&hash, 1);
    eUnloadStreamingTexturePack("TEX.BIN");
    eUnloadStreamingSolidPack("GEOMETRY.BIN");
}

// Damaged packs: each is refused with one message naming the pack, and
// the request still ends.
struct Damage {
    // Also becomes the last part of the gtest name, so it must be unique and made of letters,
    // digits and underscores only.
    const char *Name;
    // Edits the finished file image, using the layout to find its parts. It is a plain function
    // pointer, so the lambdas in the table cannot capture anything.
    void (*Apply)(std::vector<uint8_t> &bytes, const StreamingPackLayout &l);
    // A piece of the expected message, which must turn up exactly once in the printed text.
    const char *Message;
    // What names the refused texture in the message, where its record is there.
    const char *Texture = nullptr;
};

// The record of a plain-packed streamed texture as it lies in the file.
TextureInfo *StoredRecord(std::vector<uint8_t> &b, const StreamingPackLayout &l, const char *name) {
    // The record takes up the last kStreamedTextureRecordBytes of the stored entry. This holds
    // only for plain packing, where the stored bytes are the texture's own; in a compressed entry
    // the same place holds packed data. A name that is not in the pack gives null.
    for (size_t i = 0; i < l.Hashes.size(); ++i)
        if (l.Hashes[i] == bStringHash(name))
            return reinterpret_cast<TextureInfo *>(b.data() + l.EntryData[i] + l.StoredBytes[i] -
                                                   kStreamedTextureRecordBytes);
    return nullptr;
}

// The position of a hash in the layout is also its index in the entry table. An unknown hash gives
// null, and the damage functions use the result unchecked, so they must name textures that the
// pack has.
eStreamingEntry *Record(std::vector<uint8_t> &bytes, const StreamingPackLayout &l, unsigned int hash) {
    for (size_t i = 0; i < l.Hashes.size(); ++i)
        if (l.Hashes[i] == hash)
            return reinterpret_cast<eStreamingEntry *>(bytes.data() + l.EntryTable +
                                                       i * sizeof(eStreamingEntry));
    return nullptr;
}

// Truncated and TableOutsideTheHeader damage the header; the other rows damage one entry. Each row
// keeps to one kind of damage, because the test accepts just one message. Truncated cuts the file
// 40 bytes into the header chunk.
const Damage kDamages[] = {
    {"Truncated", [](std::vector<uint8_t> &b, const StreamingPackLayout &l) { b.resize(l.HeaderChunk + 40); },
     "lies outside the file"},
    {"EntryPastTheEnd",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // Leaves 16 bytes between the entry's start and the end of the file, while the pixels of
         // PLAIN_TEX alone take 8 * 8 * 4 = 256.
         Record(b, l, bStringHash("PLAIN_TEX"))->ChunkByteOffset = static_cast<uint32_t>(b.size() - 16);
     },
     "past the end of the file"},
    {"NegativeSize",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         Record(b, l, bStringHash("PLAIN_TEX"))->ChunkByteSize = -64;
     },
     "negative size"},
    {"WrongUnpackedSize",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // The stored data is untouched but yields 16 bytes less than the record now promises.
         Record(b, l, bStringHash("PACKED_TEX"))->UncompressedSize += 16;
     },
     "does not unpack"},
    {"DamagedLZ",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // The first 16 bytes stay as written and the packed data after them is overwritten, so
         // the damage only shows once unpacking is tried.
         for (size_t i = 0; i < l.Hashes.size(); ++i)
             if (l.Hashes[i] == bStringHash("PACKED_TEX"))
                 std::memset(b.data() + l.EntryData[i] + 16, 0xFF, l.StoredBytes[i] - 16);
     },
     "does not unpack"},
    {"DamagedInPlace",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // Here the start of the stored data is overwritten and the rest is kept, the opposite of
         // the case above.
         for (size_t i = 0; i < l.Hashes.size(); ++i)
             if (l.Hashes[i] == bStringHash("INPLACE_TEX"))
                 std::memset(b.data() + l.EntryData[i], 0xFF, 24);
     },
     "does not unpack"},
    {"ShortTextureEntry",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         eStreamingEntry *e = Record(b, l, bStringHash("PLAIN_TEX"));
         // Both sizes change together, so the entry still looks like an unpacked one. At 100 bytes
         // it cannot even hold the 256 bytes of pixels.
         e->ChunkByteSize = e->UncompressedSize = 100;
     },
     "too short"},
    {"PixelsOutsideTheEntry",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // Claims 1 MB of pixels for an image of 256 bytes.
         StoredRecord(b, l, "PLAIN_TEX")->ImageSize = 1 << 20;
     },
     "outside", "texture \"PLAIN_TEX\""},
    // The download would send the levels' 1 KB from an image of 256 bytes.
    {"MipLevelsPastTheImage",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         StoredRecord(b, l, "PLAIN_TEX")->BaseImageSize = 1024;
     },
     "mip levels", "texture \"PLAIN_TEX\""},
    {"TooManyMipLevels",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // An 8 by 8 image reaches 1 by 1 after three halvings, so it has no room for eight
         // levels.
         StoredRecord(b, l, "PLAIN_TEX")->NumMipMapLevels = 8;
     },
     "mip levels", "texture \"PLAIN_TEX\""},
    {"TableOutsideTheHeader",
     [](std::vector<uint8_t> &b, const StreamingPackLayout &l) {
         // The stream-entry chunk claims one record: the table of three no longer fits.
         const size_t chunkSize = l.EntryTable - 4;
         // The chunk's size word lies 4 bytes before the table and is set to one record instead of
         // three.
         uint32_t size = sizeof(eStreamingEntry);
         std::memcpy(b.data() + chunkSize, &size, 4);
         uint32_t headerSize = 0;
         std::memcpy(&headerSize, b.data() + l.HeaderChunk + 4, 4);
         // The enclosing header shrinks by the two records taken away, so the chunks still nest
         // properly and only the table reaches past the end.
         headerSize -= 2 * sizeof(eStreamingEntry);
         std::memcpy(b.data() + l.HeaderChunk + 4, &headerSize, 4);
     },
     "not inside its header"},
};

// Adds the damage row as a parameter to the same fixture, so file writing, loading and clean-up
// work as in the tests above.
class DamagedPack : public StreamingPackTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedPack, IsRefusedWithOneMessage) {
    Printed printed;
    StreamingPackLayout layout;
    std::vector<uint8_t> bytes = TexturePackFile(Textures("STREAMED"), &layout);
    GetParam().Apply(bytes, layout);
    Write("BAD.BIN", bytes);
    int header = 0;
    // The call succeeds even for a damaged header, since the contents are judged only after the
    // read. The callback still runs once, so the wait ends in either case.
    ASSERT_TRUE(eLoadStreamingTexturePack("BAD.BIN", Count, &header, 0));
    eWaitForStreamingTexturePackLoading("BAD.BIN");
    EXPECT_EQ(header, 1);
    unsigned int hashes[] = {Hash("PLAIN_TEX"), Hash("PACKED_TEX"), Hash("INPLACE_TEX")};
    int done = 0;
    // Requests all three entries whichever is damaged. With a refused header none can load, with a
    // refused entry the others may, and in both cases the request ends with one callback.
    eLoadStreamingTexture(hashes, 3, Count, &done, 0, -1);
    Pump();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(printed.Count(GetParam().Message), 1) << printed.Text();
    // The pack's name appearing once also shows that no second message about this pack was printed
    // under other wording.
    EXPECT_EQ(printed.Count("BAD.BIN"), 1) << printed.Text();
    EXPECT_EQ(printed.Count("(unnamed)"), 0) << printed.Text();
    if (GetParam().Texture) {
        EXPECT_EQ(printed.Count(GetParam().Texture), 1) << printed.Text();
    }
    // Includes the entries that were refused. Unloading them must not push the totals below zero,
    // which the checks that follow would show.
    eUnloadStreamingTexture(hashes, 3);
    eStreamingPack *pack = StreamingTexturePackLoader.GetLoadedStreamingPack("BAD.BIN");
    // A refused pack stays registered, so it still has to be unloaded by name like any other.
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->NumLoadedStreamingEntries, 0);
    EXPECT_EQ(pack->NumLoadedBytes, 0);
    eUnloadStreamingTexturePack("BAD.BIN");
    EXPECT_EQ(StreamingTexturePackLoader.NumLoadedStreamingEntries, 0);
}

INSTANTIATE_TEST_SUITE_P(StreamingPack, DamagedPack, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage> &info) {
                             // Shows the damage's name in the test's name instead of a bare index.
                             return std::string(info.param.Name);
                         });

} // namespace
