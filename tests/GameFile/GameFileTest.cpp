/*
 * Checks the game's file layer: hashed lookup in a disc archive, asynchronous reads and buffered
 * writes through bFile, and file images held in memory. A typical test fills a Disc, calls Mount
 * to start the file system and the archive device, opens files with bOpen and compares what
 * arrives with Pattern data. Reads finish later, so buffers and counters passed to them must
 * outlive the wait that hands back their callbacks. The archive driver, cached handles and
 * instance counts are global, so state left by one test would be visible to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GameFile/GameFileTestSupport.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "tools/lib/MemoryFileWriter.hpp"

using namespace GameFileTest;

namespace {

// Goes through the asynchronous path but waits before returning, because the callback writes to n
// and the read writes to buf, both local. Bytes the read doesn't reach keep the value 0xEE, and
// got receives -1 if the callback never ran, so a caller can tell a short read from a full one.
std::vector<uint8_t> ReadAt(bFile *f, int position, int count, int *got = nullptr) {
    std::vector<uint8_t> buf(static_cast<size_t>(count), 0xEE);
    int n = -1;
    bSeek(f, position, 0);
    bReadAsyncWithResult(
        f, buf.data(), count, [](void *p, int numRead) { *static_cast<int *>(p) = numRead; }, &n);
    bWaitUntilAsyncDone(f);
    if (got)
        *got = n;
    return buf;
}

// The range isn't checked: at + n must not exceed v.size(), or the iterators run past the end.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t at, size_t n) {
    return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(at),
                                v.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Archive lookup goes by hash, so spellings of a name that differ just in case or slash direction
// must give one value. The name is folded to upper case and backslashes before it is hashed.
TEST(FilenameHash, IsTheStringHashOfTheUpperCaseBackslashName) {
    EXPECT_EQ(bFileGetFilenameHash(""), 0xFFFFFFFFu);
    EXPECT_EQ(bFileGetFilenameHash("global/globala.bun"), bStringHash("GLOBAL\\GLOBALA.BUN"));
    EXPECT_EQ(bFileGetFilenameHash("Global\\GlobalA.bun"), bFileGetFilenameHash("GLOBAL/GLOBALA.BUN"));
    // Only 'a'-'z' change case.
    EXPECT_EQ(bFileGetFilenameHash("\xe9"), bStringHash("\xe9"));
    EXPECT_NE(bFileGetFilenameHash("A.BIN"), bFileGetFilenameHash("B.BIN"));
}

TEST(DiscArchive, FindsAFileByHashedNameAndReadsAcrossSectors) {
    Disc disc;
    const std::vector<uint8_t> first = Pattern(3000, 1);
    const std::vector<uint8_t> big = Pattern(9000, 2);
    disc.Archive.AddFile("GLOBAL\\FIRST.BIN", first);
    disc.Archive.AddFile("GLOBAL\\GLOBALA.BUN", big);
    ASSERT_EQ(disc.Mount(), 1);

    // Not on the disc itself: only the archive can answer.
    bFile *f = bOpen("global/globala.bun", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bFileSize(f), 9000);
    int got = 0;
    // Bytes 2000 to 6999 begin 48 bytes before the end of the file's first 2048-byte sector and
    // stop inside its fourth. The read has to join a partial sector at each end with the whole
    // ones between.
    EXPECT_EQ(ReadAt(f, 2000, 5000, &got), Slice(big, 2000, 5000));
    EXPECT_EQ(got, 5000);
    bClose(f);

    int size = 0;
    // The returned buffer belongs to the caller and goes back through bFree.
    void *whole = bGetFile("GLOBAL\\GLOBALA.BUN", &size, 0);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(size, 9000);
    EXPECT_EQ(std::memcmp(whole, big.data(), big.size()), 0);
    bFree(whole);
    // bFileExists answers with the size plus one, 3001 for 3000 bytes, while bFileSize gives the
    // plain size, or -1 for a missing file.
    EXPECT_EQ(bFileExists("GLOBAL/FIRST.BIN"), 3001);
    EXPECT_EQ(bFileSize("GLOBAL\\MISSING.BIN"), -1);
    // A failed bGetFile also resets size, which still holds 9000 from the successful call.
    EXPECT_EQ(bGetFile("GLOBAL\\MISSING.BIN", &size, 0), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(DiscArchive, PicksTheCopyNearestTheHead) {
    Disc disc;
    // Sector numbers run on from one archive to the next. FILLER takes sectors 0 to 99 and the
    // first copy 100 and 101, so archive 1 begins at 102 and its copy follows 700 filler sectors,
    // at 802.
    disc.Archive.AddFile("FILLER.BIN", Pattern(100 * 2048, 3), 0);
    disc.Archive.AddFile("A\\COPIED.BIN", Pattern(4000, 4), 0);
    disc.Archive.AddFile("FILLER2.BIN", Pattern(700 * 2048, 5), 1);
    disc.Archive.AddCopy("A\\COPIED.BIN", 1);
    ASSERT_EQ(disc.Mount(), 1);
    DisculatorDriver *d = DisculatorDriver::sDisculatorDriver;
    ASSERT_NE(d, nullptr);
    EXPECT_GT(bFileSize("FILLER.BIN"), 0); // starts the device, which puts the head at 0

    // Archive 0 is 102 sectors: the copies sit at sectors 100 and 802.
    d->CurrentSector = 780;
    // From 780 the copies are 680 and 22 sectors away, so the one in archive 1 is chosen. The
    // lower-case name with a slash must find the same entry.
    const bFileDirectoryEntry *e = d->FindDirectoryEntry("a/copied.bin");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FileNumber, 1);
    EXPECT_EQ(e->TotalSectorOffset, 802);
    // 451 - 100 and 802 - 451 are both 351.
    d->CurrentSector = 451; // equally near both: the first wins
    EXPECT_EQ(d->FindDirectoryEntry("A\\COPIED.BIN")->TotalSectorOffset, 100);
    d->CurrentSector = 0;
    EXPECT_EQ(d->FindDirectoryEntry("A\\COPIED.BIN")->FileNumber, 0);

    // The same choice has to hold for a whole read: from 900 the copy at 802 is 98 sectors away
    // and the one at 100 is 800.
    d->CurrentSector = 900;
    int size = 0;
    void *data = bGetFile("A\\COPIED.BIN", &size, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, Pattern(4000, 4).data(), 4000), 0);
    bFree(data);
    // 4000 bytes take two sectors, 802 and 803, and the head stays on the last one read, not the
    // one after it.
    EXPECT_EQ(d->CurrentSector, 802 + 1);
}

// One four-byte change to an otherwise good directory. Name becomes the suffix of the test name
// and also selects the target record, since "NotSorted" is compared by text in the test body;
// renaming that case would send its change to another record.
struct DamagedDirectory {
    const char *Name;
    size_t Field; // byte offset within the record
    uint32_t Value;
};

class BadDirectory : public ::testing::TestWithParam<DamagedDirectory> {};

// Builds a good directory, overwrites one field of a copy and expects the archive device to refuse
// all of it. Mount puts the copy on the disc in place of the writer's directory.
TEST_P(BadDirectory, IsRefused) {
    Disc disc;
    disc.Archive.AddFile("ONE.BIN", Pattern(100, 1));
    disc.Archive.AddFile("TWO.BIN", Pattern(5000, 2));
    // The archive has to be built before its directory can be copied and its record offsets asked
    // for.
    disc.Archive.Build();
    disc.DirectoryOverride = disc.Archive.Directory();
    disc.UseDirectoryOverride = true;
    // Field offsets apply to the record of TWO.BIN; the order check to the second record.
    size_t at = std::string(GetParam().Name) == "NotSorted" ? DiscArchiveWriter::kRecordSize
                                                            : disc.Archive.RecordOffset(1) + GetParam().Field;
    // Stores Value in little-endian order, lowest byte first, whatever the byte order of the
    // machine running the test.
    for (int i = 0; i < 4; ++i)
        disc.DirectoryOverride[at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(GetParam().Value >> (8 * i));
    // The 0 comes from the archive device alone; the file system has been started before it and
    // goes on running, which the size query below relies on.
    EXPECT_EQ(disc.Mount(), 0);
    EXPECT_EQ(DisculatorDriver::sDisculatorDriver, nullptr);
    // The game goes on with the disc device alone.
    EXPECT_EQ(bFileSize("JYX\\NAMES.HOO"), static_cast<int>(disc.Archive.Names().size()));
}

// Several values are negative once read as signed 32-bit numbers: ~0u is -1, 0x80000000 is the
// lowest possible value and 0xFFFFFFF0 is -16. The size 5000 + 2048 is 7048, beyond the 6144 bytes
// of the three sectors TWO.BIN fills, so padding can't hide the excess. NotSorted zeroes the first
// four bytes of the second record.
INSTANTIATE_TEST_SUITE_P(GameFile, BadDirectory,
                         ::testing::Values(DamagedDirectory{"FileNumberTooLarge", 4, 30},
                                           DamagedDirectory{"FileNumberNegative", 4, ~0u},
                                           DamagedDirectory{"NegativeSector", 8, 0x80000000u},
                                           DamagedDirectory{"NegativeSize", 16, 0xFFFFFFF0u},
                                           DamagedDirectory{"PastTheArchiveEnd", 16, 5000 + 2048},
                                           DamagedDirectory{"NotSorted", 0, 0}),
                         [](const ::testing::TestParamInfo<DamagedDirectory> &info) {
                             // GoogleTest accepts just letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return std::string(info.param.Name);
                         });

TEST(DiscArchive, ArchiveListNumbersFilesByLine) {
    Disc disc;
    disc.Archive.AddFile("IN0.BIN", Pattern(10, 1), 0);
    disc.Archive.AddFile("IN1.BIN", Pattern(20, 2), 1);
    // Line 0 is not an archive file: number 0 stays without one.
    disc.NamesOverride = "Something: x\noutfile: DISC1.ARC\n";
    ASSERT_EQ(disc.Mount(), 1);
    EXPECT_EQ(DisculatorDriver::sDisculatorDriver->GiantDataFileHandle[0], -1);
    EXPECT_EQ(bFileSize("IN0.BIN"), -1);
    EXPECT_EQ(bFileSize("IN1.BIN"), 20);
    EXPECT_EQ(bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\"), 0); // only one archive device
}

// A list that loses a part of itself to a refused include is refused whole:
// the game goes on as without the list, with the archive's files missing.
TEST(DiscArchive, ArchiveListThatIncludesItselfIsRefused) {
    // The first list includes itself without end. The second includes a file that isn't circular
    // but holds four includes of its own, so the limit must also catch a mere number of includes.
    const char *lists[] = {
        "outfile: DISC0.ARC\nINCLUDESCRIPT: JYX\\NAMES.HOO\n",
        "outfile: DISC0.ARC\nINCLUDESCRIPT: JYX\\MORE.HOO\n",
    };
    for (const char *list : lists) {
        Disc disc;
        disc.Archive.AddFile("IN0.BIN", Pattern(10, 1), 0);
        disc.NamesOverride = list;
        // Four includes (of missing files too) in an included list.
        disc.Iso.AddFile("JYX/MORE.HOO", "INCLUDESCRIPT: JYX\\A\nINCLUDESCRIPT: JYX\\GONE\n"
                                         "INCLUDESCRIPT: JYX\\B\nINCLUDESCRIPT: JYX\\C\n");
        for (const char *f : {"JYX/A", "JYX/B", "JYX/C"})
            disc.Iso.AddFile(f, "x: 1\n");
        // Has to exist before Mount, because the refusal is printed while the archive list is
        // being read.
        PrintCapture print;
        // Mount still reports success here: a refused list leaves the device in place with no
        // archive open, unlike a damaged directory, which stops the device from being added.
        ASSERT_EQ(disc.Mount(), 1) << list;
        EXPECT_EQ(DisculatorDriver::sDisculatorDriver->GiantDataFileHandle[0], -1) << list;
        EXPECT_EQ(bFileSize("IN0.BIN"), -1) << list;
        EXPECT_NE(
            print.Get().find("bFile: \"JYX\\NAMES.HOO\": refused: Too many nested INCLUDESCRIPT commands "
                             "at line "),
            std::string::npos)
            << print.Get();
    }
}

// A parent device that always delivers one byte too few.
class ShortDriver : public OvurFile::DeviceDriver {
public:
    ShortDriver() : DeviceDriver("short:") {}
    int Open(const char *, int, int *) override { return 0; }
    void Close(int) override {}
    // Reports one byte fewer than asked for and leaves the buffer alone; Reads counts the
    // attempts.
    int64_t Read(int, void *, int64_t size, OvurFile::DeviceDriver *, int) override {
        ++Reads;
        return size - 1;
    }
    int64_t Seek(int, int64_t position, int, OvurFile::DeviceDriver *, int) override { return position; }
    int64_t Getsize(int) override { return 0; }
    int Reads = 0;
};

// Calls the driver directly, so that ShortDriver can stand in for the device the archive is read
// from.
TEST(DiscArchive, ShortReadsAreRetriedAFewTimesThenFail) {
    Disc disc;
    disc.Archive.AddFile("SHORT.BIN", Pattern(4096, 1));
    ASSERT_EQ(disc.Mount(), 1);
    DisculatorDriver *d = DisculatorDriver::sDisculatorDriver;
    int parent = -1;
    // Open returns the driver's own handle and passes the handle of the archive holding the file
    // out through parent.
    int h = d->Open("discu:\\SHORT.BIN", OvurFile::OPEN_READONLY, &parent);
    ASSERT_GE(h, 0);
    EXPECT_EQ(parent, d->GiantDataFileHandle[0]);
    ShortDriver shortDriver;
    std::vector<uint8_t> buf(4096);
    // After the last attempt the short count is handed on as it is, and the position moves by that
    // count, to 4095, not by the 4096 asked for.
    EXPECT_EQ(d->Read(h, buf.data(), 4096, &shortDriver, 0), 4095);
    EXPECT_EQ(shortDriver.Reads, DISCULATOR_READ_ATTEMPTS);
    EXPECT_EQ(d->QueryLocation(h), 4095);
    // 5000 lies beyond the 4096 bytes of the file, so Seek answers with the position it already
    // had.
    EXPECT_EQ(d->Seek(h, 5000, 0, nullptr, 0), 4095); // past the end: not moved
    d->Close(h);
    EXPECT_EQ(d->Open("SHORT.BIN", 0, &parent), -1); // the archive is read only
}

TEST(GameFile, SeekAndReadsAreCutAtTheEnd) {
    Disc disc;
    disc.Iso.AddFile("HUNDRED.BIN", Pattern(100, 7).data(), 100);
    disc.WithArchive = false;
    ASSERT_EQ(disc.Mount(), 1);
    bFile *f = bOpen("HUNDRED.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    // Mode 1 with offset 0 puts the position at the end, 100; mode 2 with -10 then brings it to
    // 90.
    bSeek(f, 0, 1);
    EXPECT_EQ(f->Position, 100);
    bSeek(f, -10, 2);
    EXPECT_EQ(f->Position, 90);
    int got = 0;
    // Asks for 100 bytes where 10 are left. The read is cut to 10, the byte after them keeps its
    // 0xEE, and the position ends at 100 instead of 190.
    std::vector<uint8_t> buf = ReadAt(f, 90, 100, &got);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(Slice(buf, 0, 10), Slice(Pattern(100, 7), 90, 10));
    EXPECT_EQ(buf[10], 0xEE);
    bSeek(f, 5, 7); // unknown mode: nothing changes
    EXPECT_EQ(f->Position, 100);
    bClose(f);
    EXPECT_EQ(bOpen("NOPE.BIN", BOPEN_MODE_READONLY), nullptr);
}

// bClose may be called with reads outstanding. The bFile then lives on until they are handed back,
// which shows in bFileNumInstances staying one higher until the wait.
TEST(GameFile, CloseWaitsForPendingReadsAndTheirCallbacks) {
    Disc disc;
    disc.Iso.AddFile("TWO.BIN", Pattern(20000, 3).data(), 20000);
    disc.WithArchive = false;
    ASSERT_EQ(disc.Mount(), 1);
    int before = bFileNumInstances;
    bFile *f = bOpen("TWO.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> a(10000), b(10000);
    int calls = 0;
    auto count = [](void *p) { ++*static_cast<int *>(p); };
    bReadAsync(f, a.data(), 10000, count, &calls);
    // No seek in between: the first call has already moved the position, so this read covers bytes
    // 10000 to 19999.
    bReadAsync(f, b.data(), 10000, count, &calls);
    bClose(f);
    EXPECT_EQ(bFileNumInstances, before + 1);
    EXPECT_EQ(calls, 0); // callbacks only come through the service
    // f has been given to bClose and must not be used again, so the wait names no file and covers
    // all of them.
    bWaitUntilAsyncDone(nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bFileNumInstances, before);
    EXPECT_EQ(a, Slice(Pattern(20000, 3), 0, 10000));
    EXPECT_EQ(b, Slice(Pattern(20000, 3), 10000, 10000));
}

// Waiting for reads, one service hands back every read started before it,
// whenever the device gets to them.
TEST(GameFile, AServiceThatWaitsForReadsHandsBackEveryReadStartedBeforeIt) {
    Disc disc;
    const std::vector<uint8_t> data = Pattern(400000, 5);
    disc.Iso.AddFile("MANY.BIN", data.data(), static_cast<int>(data.size()));
    disc.WithArchive = false;
    ASSERT_EQ(disc.Mount(), 1);
    bFile *f = bOpen("MANY.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    // Eight pieces of 50000 bytes cover the 400000-byte file exactly, with no overlap.
    constexpr int kReads = 8, kPiece = 50000;
    std::vector<std::vector<uint8_t>> pieces(kReads, std::vector<uint8_t>(kPiece));
    struct Done {
        std::vector<int> *order;
        int index;
    };
    std::vector<int> order;
    std::vector<Done> done;
    // Filled completely before any address is taken: a push_back after that could move the
    // elements and leave the pending callbacks with dangling pointers.
    for (int i = 0; i < kReads; ++i)
        done.push_back({&order, i});
    for (int i = 0; i < kReads; ++i) {
        bSeek(f, i * kPiece, 0);
        bReadAsync(
            f, pieces[static_cast<size_t>(i)].data(), kPiece,
            [](void *p) {
                Done *d = static_cast<Done *>(p);
                d->order->push_back(d->index);
            },
            &done[static_cast<size_t>(i)]);
    }
    // A global switch, set for this one service call and cleared at once so that later calls don't
    // block as well.
    bFileServiceWaitsForReads = 1;
    bServiceFileSystem();
    bFileServiceWaitsForReads = 0;
    // The order in which reads complete isn't part of the rule under test, just that all eight
    // indices are there.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(bIsAsyncDone(f));
    for (int i = 0; i < kReads; ++i)
        EXPECT_EQ(pieces[static_cast<size_t>(i)], Slice(data, static_cast<size_t>(i) * kPiece, kPiece)) << i;
    bClose(f);
    bWaitUntilAsyncDone(nullptr);
}

// Closing a file opened for reading keeps its device handle in a cache, and the next open of that
// name takes it over. The reference count decides whether a flush may drop it: 1 while g is open
// keeps the handle, and after bClose(g) the flush by name removes it.
TEST(GameFile, ReadHandlesAreCachedAndReused) {
    Disc disc;
    disc.Iso.AddFile("CACHED.BIN", Pattern(3000, 4).data(), 3000);
    disc.WithArchive = false;
    ASSERT_EQ(disc.Mount(), 1);
    bFile *f = bOpen("CACHED.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> buf(100);
    bRead(f, buf.data(), 100);
    ASSERT_NE(f->pCachedOvurFileHandle, nullptr);
    int handle = f->FileHandle;
    bClose(f);
    bFile *g = bOpen("CACHED.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->FileHandle, handle);
    EXPECT_EQ(g->pCachedOvurFileHandle->NumReferences, 1);
    bFileFlushCachedFiles(); // in use: stays
    // Expects exactly one cached handle in the whole process, which holds because the teardown of
    // earlier discs flushes the cache.
    EXPECT_EQ(CachedOvurFileHandle::NumInstances, 1);
    bClose(g);
    bFileFlushCacheFile("CACHED.BIN");
    EXPECT_EQ(CachedOvurFileHandle::NumInstances, 0);
}

// The disc and memory versions of both files use different patterns, so the content of a read
// shows where it came from.
TEST(MemoryFiles, AnswerBeforeTheDevicesAndPartialOnesReadTheRestFromTheDevice) {
    Disc disc;
    const std::vector<uint8_t> onDisc = Pattern(1000, 10);
    const std::vector<uint8_t> inMemory = Pattern(1000, 11);
    disc.Archive.AddFile("GLOBAL\\WHOLE.BIN", onDisc);
    disc.Archive.AddFile("GLOBAL\\PART.BIN", onDisc);
    ASSERT_EQ(disc.Mount(), 1);

    MemoryFileWriter w;
    w.AddFile("global/whole.bin", inMemory);
    // Just the first 600 of the 1000 bytes are stored in the image; the rest must come from the
    // archive.
    w.AddFile("GLOBAL\\PART.BIN", inMemory, 600);
    std::vector<uint8_t> bytes = w.Build();
    void *image = bMalloc(static_cast<int>(bytes.size()), 0);
    std::memcpy(image, bytes.data(), bytes.size());
    ASSERT_TRUE(AddMemoryFile(image));
    ASSERT_NE(FindMemoryFileEntry("GLOBAL\\WHOLE.BIN"), nullptr);

    int size = 0;
    void *whole = bGetFile("GLOBAL\\WHOLE.BIN", &size, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole, inMemory.data(), 1000), 0);
    bFree(whole);

    bFile *f = bOpen("GLOBAL\\PART.BIN", BOPEN_MODE_READONLY);
    ASSERT_NE(f, nullptr);
    // The size is that of the whole file, not of the part held in memory.
    EXPECT_EQ(bFileSize(f), 1000);
    EXPECT_EQ(f->FileHandle, 0);
    int got = 0;
    // The read from 400 to 899 crosses the border at 600: 200 bytes come from memory and 300 from
    // the disc, joined in one buffer and reported as a single count of 500.
    std::vector<uint8_t> buf = ReadAt(f, 400, 500, &got);
    EXPECT_EQ(got, 500);
    EXPECT_EQ(Slice(buf, 0, 200), Slice(inMemory, 400, 200));
    EXPECT_EQ(Slice(buf, 200, 300), Slice(onDisc, 600, 300)); // not '!'
    EXPECT_EQ(ReadAt(f, 600, 100), Slice(onDisc, 600, 100));
    bClose(f);

    // Removing the image makes the archive's version visible again, but the memory still belongs
    // to the test, which frees it last.
    RemoveMemoryFile(image);
    EXPECT_EQ(FindMemoryFileEntry("GLOBAL\\WHOLE.BIN"), nullptr);
    whole = bGetFile("GLOBAL\\WHOLE.BIN", &size, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole, onDisc.data(), 1000), 0);
    bFree(whole);
    bFree(image);
}

// Each case changes one 32-bit field of a good image, and AddMemoryFile must refuse it. The byte
// count is passed in so that offsets and counts can be checked against it. No disc is needed, just
// the system start that bMalloc relies on.
TEST(MemoryFiles, DamagedImagesAreRefused) {
    StartSystem();
    MemoryFileWriter w;
    w.AddFile("A.BIN", Pattern(100, 1));
    w.AddFile("B.BIN", Pattern(100, 2));
    const std::vector<uint8_t> good = w.Build();
    struct Damage {
        size_t At;
        uint32_t Value;
    };
    const Damage damages[] = {
        {12, 8193},                                          // too many entries
        {12, 0x80000000u},                                   // negative count
        {12, 1000},                                          // entries past the end
        {MemoryFileWriter::EntryOffset(1) + 4, 0xFFFFFF00u}, // negative offset
        {MemoryFileWriter::EntryOffset(1) + 4, 1u << 20},    // data past the end
        {MemoryFileWriter::EntryOffset(1) + 12, 200},        // more present than the file has
    };
    for (const Damage &d : damages) {
        // A fresh copy each time, so that one damage can't cause the refusal meant for another.
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i)
            bad[d.At + static_cast<size_t>(i)] = static_cast<uint8_t>(d.Value >> (8 * i));
        void *image = bMalloc(static_cast<int>(bad.size()), 0);
        std::memcpy(image, bad.data(), bad.size());
        EXPECT_FALSE(AddMemoryFile(image, static_cast<int>(bad.size()), "bad.bin")) << d.At;
        // A.BIN's own entry is undamaged in the last three cases; finding it would mean that the
        // image had been registered in part.
        EXPECT_EQ(FindMemoryFileEntry("A.BIN"), nullptr);
        bFree(image);
    }
    // The content is the good image, so the address is all that can cause the refusal.
    static uint8_t outside[512]; // not game memory
    ASSERT_LE(good.size(), sizeof(outside));
    std::memcpy(outside, good.data(), good.size());
    EXPECT_FALSE(AddMemoryFile(outside, static_cast<int>(good.size()), "outside.bin"));
}

TEST(GameFile, WritesAreBufferedAndLargeOnesGoStraightThrough) {
    HostDirectory host;
    bFile *f = bOpen("OUT.BIN", BOPEN_MODE_WRITE);
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> small = Pattern(100, 1);
    const std::vector<uint8_t> large = Pattern(10000, 2);
    bWrite(f, small.data(), 100);
    EXPECT_EQ(f->WriteBufferNumBytes, 100);
    // The 100 buffered bytes have to reach the file before the large block that bypasses the
    // buffer, or the order would be wrong. The host file therefore holds 10100 bytes while f is
    // still open.
    bWrite(f, large.data(), 10000);
    EXPECT_EQ(f->WriteBufferNumBytes, 0);
    EXPECT_EQ(host.Read("OUT.BIN").size(), 10100u);
    bFPrintf(f, "%d-%s", 42, "end");
    // Counts the six characters of "42-end" too: 10100 + 6.
    EXPECT_EQ(bFileSize(f), 10106);
    bClose(f);
    std::string text = host.Read("OUT.BIN");
    ASSERT_EQ(text.size(), 10106u);
    EXPECT_EQ(text.substr(10100), "42-end");
    EXPECT_EQ(std::memcmp(text.data() + 100, large.data(), 10000), 0);

    // Appending keeps what is there, and the same call creates the file when it doesn't exist yet.
    bAppendToFile("OUT.BIN", "++", 2);
    EXPECT_EQ(host.Read("OUT.BIN").substr(10100), "42-end++");
    bAppendToFile("NEW.TXT", "new", 3);
    EXPECT_EQ(host.Read("NEW.TXT"), "new");
}

} // namespace
