/*
 * Reads files from ISO disc images built in memory, through a simulated drive that counts its
 * reads and can be told to refuse or fail them. Some tests call the disc driver directly after
 * InitDriver, others go through the whole file system with a ScopedFileSystem. In both cases the
 * image has to be inserted first, because starting up builds the directory from it. The drive, the
 * driver and the options are global, so a test must put them back for the next one. File contents
 * come from Pattern with a size and a seed, which lets a check make the expected bytes again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "FileSys/FileSysTestSupport.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "ovurcore/filesys/cddvd_device.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/hlsfile.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace FileSysTest;

namespace {

// Used where the whole file system is started; the tests of the driver alone run with the plain
// defaults.
FILESYSOPTS DiscOptions() {
    FILESYSOPTS o = DefaultOptions();
    o.DiscType = 2;
    return o;
}

// Resets the drive after the change of disc and clears faults an earlier test may have left
// behind. The ASSERT leaves only this helper, so a caller goes on even if the image was not
// accepted.
void Insert(const std::vector<uint8_t> &image) {
    ASSERT_TRUE(Host::Cdvd::InsertImageMemory(image.data(), image.size()));
    sceCdInit(CDVD_INIT_INIT);
    Host::Cdvd::InjectFaults(0, 0, 0);
    Host::Cdvd::SetBadSector(-1);
}

// Builds the driver's directory straight from an image, without the rest
// of the file system.
int InitDriver(const std::vector<uint8_t> &image, const FILESYSOPTS &opts = DefaultOptions()) {
    // The order matters: Init takes its limits from the options and its directory from the
    // inserted image. The result is 1 for a usable disc and 0 for a refused one.
    StartSystem();
    SetOptions(opts);
    Insert(image);
    return Ps2Dvd_fdd.Init();
}

// Puts the driver and the options back when a test ends, including when an ASSERT leaves it early.
// It is also used after an Init that returned 0.
struct DriverScope {
    ~DriverScope() {
        Ps2Dvd_fdd.Restore();
        SetOptions(DefaultOptions());
    }
};

// Closes the file at once so that a probe takes no handle away from the test. Driver handles start
// at 0 and a failure is negative, unlike FILESYS_opensync, where 0 is the failure.
bool DriverOpens(const char *name) {
    int h = Ps2Dvd_fdd.Open(name, OvurFile::OPEN_READONLY, nullptr);
    if (h < 0)
        return false;
    Ps2Dvd_fdd.Close(h);
    return true;
}

// Covers a name without extension, a file two directories deep and sizes that do not fill their
// last sector: 20000 bytes are nine sectors of 2048 and 1568 bytes more.
IsoImage::Builder SampleDisc() {
    IsoImage::Builder b;
    b.AddFile("GLOBAL/GLOBALA.BUN", Pattern(70000, 1).data(), 70000);
    b.AddFile("README", "plain name");
    b.AddFile("DATA.BIN", Pattern(20000, 2).data(), 20000);
    b.AddFile("SOUND/SFX/HIT.ABK", "hit");
    return b;
}

// Each step is hash * 33 + character, starting from the seed, so an empty name gives the seed
// back. For "/A" that is 5381 * 33 + 65 = 177638, then 177638 * 33 + 47 = 5862101. The byte 0xE9
// counts as -23, not 233, and wraps to 4294967273.
TEST(DiscDevice, HashKnownAnswers) {
    EXPECT_EQ(CDVD_hashname("", 5381), 5381u);
    // From the last character to the first: ('A' then '/').
    EXPECT_EQ(CDVD_hashname("/A", 5381), (5381u * 33u + 'A') * 33u + '/');
    // Signed characters.
    EXPECT_EQ(CDVD_hashname("\xE9", 0), static_cast<uint32_t>(-23));
}

TEST(DiscDevice, OpensEveryNameForm) {
    IsoImage::Builder b = SampleDisc();
    // The disc goes in before the file system starts, since the driver reads the directory during
    // start-up.
    Insert(b.Build());
    ScopedFileSystem fs(DiscOptions());
    ASSERT_EQ(fs.ok, 1);
    // With or without the device, with either separator and in either case, each spelling must
    // reach the same entry.
    for (const char *name : {"cdrom0:\\global\\globala.bun", "cdrom0:/GLOBAL/GLOBALA.BUN",
                             "\\GLOBAL\\GLOBALA.BUN", "GLOBAL\\GLOBALA.BUN", "global/globala.bun"}) {
        SCOPED_TRACE(name);
        int h = FILESYS_opensync(name, OvurFile::OPEN_READONLY, 10);
        ASSERT_NE(h, 0);
        EXPECT_EQ(FILESYS_sizesync(h, 10), 70000);
        FILESYS_closesync(h, 10);
    }
    // A name without extension is entered under its base name.
    EXPECT_TRUE(FILE_exists("cdrom0:\\README"));
    EXPECT_FALSE(FILE_exists("cdrom0:\\README."));
    EXPECT_TRUE(FILE_exists("SOUND\\SFX\\HIT.ABK"));
    // The directory is part of the looked-up name, so the bare file name under the wrong directory
    // is not found.
    EXPECT_FALSE(FILE_exists("SOUND\\HIT.ABK"));
    // The disc opens read-only.
    EXPECT_EQ(FILESYS_opensync("cdrom0:\\DATA.BIN", 0, 10), 0);
    EXPECT_EQ(FILE_size("cdrom0:\\DATA.BIN"), 20000);
    // A missing file has size 0, so a size alone does not tell it from an empty one.
    EXPECT_EQ(FILE_size("cdrom0:\\NOPE.BIN"), 0);

    int64_t location = 0, size = 0;
    EXPECT_TRUE(OvurFile::GetInfoFastByName("cdrom0:\\DATA.BIN", 0, location, size));
    // The location is a byte position on the disc, the file's first sector times 2048.
    EXPECT_EQ(location, static_cast<int64_t>(b.FileSector("DATA.BIN")) * 2048);
    EXPECT_EQ(size, 20000);

    int h = FILESYS_opensync("GLOBAL\\GLOBALA.BUN", OvurFile::OPEN_READONLY, 10);
    std::vector<uint8_t> buf(70000);
    EXPECT_EQ(FILESYS_readsync(h, 0, buf.data(), 70000, 10), 70000);
    EXPECT_EQ(buf, Pattern(70000, 1));
    FILESYS_closesync(h, 10);
}

TEST(DiscDevice, PiecesAndTheSectorBuffer) {
    IsoImage::Builder b = SampleDisc();
    ASSERT_EQ(InitDriver(b.Build()), 1);
    DriverScope scope;
    const std::vector<uint8_t> want = Pattern(20000, 2);
    int h = Ps2Dvd_fdd.Open("cdrom0:/DATA.BIN", OvurFile::OPEN_READONLY, nullptr);
    ASSERT_GE(h, 0);
    // The alignment lets whole sectors be read straight into the buffer, which the second case
    // below depends on.
    alignas(64) static uint8_t buf[8192];

    // Offset 100: 1948 bytes, then the destination is unaligned, so 2048 and
    // 1004 more, every piece through the sector buffer.
    Host::Cdvd::ResetStats();
    Ps2Dvd_fdd.Seek(h, 100, OvurFile::SEEK_FROM_START, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 5000, nullptr, 0), 5000);
    EXPECT_EQ(0, memcmp(buf, want.data() + 100, 5000));
    // One accepted read of one sector for each of the three pieces.
    EXPECT_EQ(Host::Cdvd::GetStats().ReadsAccepted, 3u);
    EXPECT_EQ(Host::Cdvd::GetStats().SectorsRead, 3u);

    // Aligned whole sectors: one direct read of two sectors.
    Host::Cdvd::ResetStats();
    Ps2Dvd_fdd.Seek(h, 0, OvurFile::SEEK_FROM_START, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 4096, nullptr, 0), 4096);
    EXPECT_EQ(0, memcmp(buf, want.data(), 4096));
    EXPECT_EQ(Host::Cdvd::GetStats().ReadsAccepted, 1u);
    EXPECT_EQ(Host::Cdvd::GetStats().SectorsRead, 2u);

    // Two small reads of one sector read the disc once.
    Host::Cdvd::ResetStats();
    Ps2Dvd_fdd.Seek(h, 8192, OvurFile::SEEK_FROM_START, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 16, nullptr, 0), 16);
    // Bytes 16 to 31 lie in the sector the first read left in the buffer, so the drive stays idle.
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf + 16, 16, nullptr, 0), 16);
    EXPECT_EQ(0, memcmp(buf, want.data() + 8192, 32));
    EXPECT_EQ(Host::Cdvd::GetStats().ReadsAccepted, 1u);

    // At the end of the file: nothing, without the drive.
    Host::Cdvd::ResetStats();
    Ps2Dvd_fdd.Seek(h, 0, OvurFile::SEEK_FROM_END, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 100, nullptr, 0), 0);
    // Ten bytes are left from here to the end at 20000, and the read is cut to them.
    Ps2Dvd_fdd.Seek(h, 19990, OvurFile::SEEK_FROM_START, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 100, nullptr, 0), 10);
    // A seek before the start reads nothing.
    Ps2Dvd_fdd.Seek(h, -5000, OvurFile::SEEK_FROM_CURRENT, nullptr, 0);
    Ps2Dvd_fdd.Seek(h, -5000, OvurFile::SEEK_FROM_CURRENT, nullptr, 0);
    // The position has gone from 20000 to 15000 and 10000, and this seek takes it below zero.
    Ps2Dvd_fdd.Seek(h, -20000, OvurFile::SEEK_FROM_CURRENT, nullptr, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 100, nullptr, 0), 0);
    // The one accepted read is the ten-byte one; the reads at the end and before the start never
    // reached the drive.
    EXPECT_EQ(Host::Cdvd::GetStats().ReadsAccepted, 1u);
    Ps2Dvd_fdd.Close(h);
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 100, nullptr, 0), 0); // closed handle
}

TEST(DiscDevice, HandlesRunOut) {
    FILESYSOPTS o = DefaultOptions();
    o.MaxOpenFiles = 2;
    ASSERT_EQ(InitDriver(SampleDisc().Build(), o), 1);
    DriverScope scope;
    int a = Ps2Dvd_fdd.Open("/README", 1, nullptr);
    int b = Ps2Dvd_fdd.Open("/README", 1, nullptr);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_EQ(Ps2Dvd_fdd.Open("/README", 1, nullptr), -1);
    // Closing gives the slot back, so the next open succeeds where the third one was refused.
    Ps2Dvd_fdd.Close(a);
    EXPECT_GE(Ps2Dvd_fdd.Open("/README", 1, nullptr), 0);
}

// The two paths differ in length, 7 and 8 characters, so the seed is multiplied by 33 a different
// number of times in each. That is why a new seed can separate them.
TEST(DiscDevice, CollidingHashesGetANewSeed) {
    // These two paths have the same hash under 5381 but not under 5381 * 101 + 7.
    ASSERT_EQ(CDVD_hashname("/CFY3GE", 5381), CDVD_hashname("/4FEFUAF", 5381));
    IsoImage::Builder b;
    b.AddFile("CFY3GE", "first");
    b.AddFile("4FEFUAF", "second file");
    ASSERT_EQ(InitDriver(b.Build()), 1);
    DriverScope scope;
    // 5381 * 101 + 7 = 543488, a single step of reseeding.
    EXPECT_EQ(Cdinfo.hashseed, 5381u * 101u + 7u);
    int h1 = Ps2Dvd_fdd.Open("/CFY3GE", 1, nullptr);
    int h2 = Ps2Dvd_fdd.Open("/4FEFUAF", 1, nullptr);
    // The lengths 5 and 11 show that each name leads to its own file and not to the one it
    // collided with.
    EXPECT_EQ(Ps2Dvd_fdd.Getsize(h1), 5);
    EXPECT_EQ(Ps2Dvd_fdd.Getsize(h2), 11);
}

// With equal lengths the seed adds the same amount to both hashes, so only the characters count:
// 'A' * 33 + 'T' = 2229 and 'B' * 33 + '3' = 2229.
TEST(DiscDevice, EqualLengthCollisionRefusesTheDisc) {
    // Equal lengths collide under every seed: the build must stop, not spin.
    ASSERT_EQ(CDVD_hashname("/TA", 1), CDVD_hashname("/3B", 1));
    IsoImage::Builder b;
    b.AddFile("TA", "x");
    b.AddFile("3B", "y");
    EXPECT_EQ(InitDriver(b.Build()), 0);
    DriverScope scope;
    // After a refusal no name opens, not even one that was entered before the collision was met.
    EXPECT_FALSE(DriverOpens("/TA"));
}

// One way to break a good image. The function edits the finished bytes and gets the builder to
// look up where a record lies; init is the result expected from the driver, and the two lists name
// paths that must still open and paths that must not.
struct Damage {
    const char *what;
    std::function<void(IsoImage::Builder &, std::vector<uint8_t> &)> apply;
    int init;
    std::vector<const char *> opens;
    std::vector<const char *> fails;
};

TEST(DiscDevice, DamagedImages) {
    // The records stand in the order A, B, C, SUB, which matters where damage to one of them hides
    // those after it.
    auto build = [] {
        IsoImage::Builder b;
        b.AddFile("A.TXT", "a");
        b.AddFile("B.TXT", "bb");
        b.AddFile("C.TXT", "ccc");
        b.AddFile("SUB/D.TXT", "dddd");
        return b;
    };
    // Sector 16 holds the volume descriptor, and damage there refuses the whole disc. Damage to a
    // directory record still gives a usable disc and costs only the entries it affects.
    const std::vector<Damage> cases = {
        {"intact",
         [](IsoImage::Builder &, std::vector<uint8_t> &) {},
         1,
         {"/A.TXT", "/C.TXT", "/SUB/D.TXT"},
         {}},
        {"not CD001",
         [](IsoImage::Builder &, std::vector<uint8_t> &img) { img[16 * 2048 + 5] = '2'; },
         0,
         {},
         {}},
        {"root outside the volume",
         [](IsoImage::Builder &, std::vector<uint8_t> &img) {
             // The root directory's record starts at 156 in the descriptor, and its first sector
             // is stored 2 bytes in.
             IsoImage::Put32Both(img, 16 * 2048 + 158, 0x10000);
         },
         0,
         {},
         {}},
        {"record length too small",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) { img[b.RecordOffset("", "B.TXT;1")] = 20; },
         1,
         {"/A.TXT"},
         {"/B.TXT", "/C.TXT"}},
        {"name longer than its record",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) {
             // Byte 32 of a record is the length of its name; 200 runs far past the record's end.
             img[b.RecordOffset("", "B.TXT;1") + 32] = 200;
         },
         1,
         {"/A.TXT"},
         {"/B.TXT"}},
        {"file outside the volume",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) {
             // A sector number this large also overflows 32 bits when it is multiplied by 2048, so
             // a check made after such a product could miss it.
             IsoImage::Put32Both(img, b.RecordOffset("", "C.TXT;1") + 2, 0xFFFFFF00u);
         },
         1,
         {"/A.TXT", "/B.TXT"},
         {"/C.TXT"}},
        {"file size beyond the volume",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) {
             // The size is positive as a signed 32-bit number, so a test for negative sizes does
             // not catch it, and rounding it up to whole sectors in that type would overflow.
             IsoImage::Put32Both(img, b.RecordOffset("", "C.TXT;1") + 10, 0x7FFFFFF0u);
         },
         1,
         {"/B.TXT"},
         {"/C.TXT"}},
        {"directory loops back to the root",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) {
             // SUB now names the root's own sector. Following it would enter the root again under
             // SUB without end, so neither the old file nor a copy of A.TXT may appear there.
             IsoImage::Put32Both(img, b.RecordOffset("", "SUB") + 2, b.DirectorySector(""));
         },
         1,
         {"/A.TXT"},
         {"/SUB/D.TXT", "/SUB/A.TXT"}},
        {"directory outside the directory area",
         [](IsoImage::Builder &b, std::vector<uint8_t> &img) {
             // Sector 5 lies before the volume descriptor, where no directory can be.
             IsoImage::Put32Both(img, b.RecordOffset("", "SUB") + 2, 5);
         },
         1,
         {"/C.TXT"},
         {"/SUB/D.TXT"}},
        {"image shorter than the volume",
         [](IsoImage::Builder &, std::vector<uint8_t> &img) {
             // The descriptor now claims 2000 sectors, about 4 MB, which the image does not hold.
             IsoImage::Put32Both(img, 16 * 2048 + 80, 2000);
         },
         0,
         {},
         {}},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        IsoImage::Builder b = build();
        std::vector<uint8_t> image = b.Build();
        d.apply(b, image);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(InitDriver(image), d.init);
        // The time limit catches a directory walk that ends with the right result but only after
        // going round a damaged structure for long.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        for (const char *name : d.opens)
            EXPECT_TRUE(DriverOpens(name)) << name;
        for (const char *name : d.fails)
            EXPECT_FALSE(DriverOpens(name)) << name;
        // Each case needs a driver that is not yet initialised. The options do not change between
        // cases and are put back once, after the loop.
        Ps2Dvd_fdd.Restore();
    }
    SetOptions(DefaultOptions());
}

TEST(DiscDevice, TooManyFiles) {
    IsoImage::Builder b;
    for (int i = 0; i < 5; ++i)
        b.AddFile("F" + std::to_string(i) + ".BIN", "x");
    FILESYSOPTS o = DefaultOptions();
    // Exactly as many entries as files is enough; one fewer refuses the disc as a whole and does
    // not keep the first four.
    o.MaxNumDiscFiles = 5;
    EXPECT_EQ(InitDriver(b.Build(), o), 1);
    Ps2Dvd_fdd.Restore();
    o.MaxNumDiscFiles = 4;
    EXPECT_EQ(InitDriver(b.Build(), o), 0);
    DriverScope scope;
    EXPECT_FALSE(DriverOpens("/F0.BIN"));
}

TEST(DiscDevice, DemoRootAndPrebuiltTable) {
    IsoImage::Builder b;
    b.AddFile("JYX/ZDIR.BIN", "zdir");
    b.AddFile("OUTSIDE.BIN", "out");
    std::vector<uint8_t> image = b.Build();
    FILESYSOPTS o = DefaultOptions();
    o.DemoCdRoot = "JYX";
    ASSERT_EQ(InitDriver(image, o), 1);
    // Only the tree under the demo root is entered, but names still carry the root's directory.
    EXPECT_TRUE(DriverOpens("cdrom0:\\JYX\\ZDIR.BIN"));
    EXPECT_FALSE(DriverOpens("/OUTSIDE.BIN"));
    Ps2Dvd_fdd.Restore();
    o.DemoCdRoot = "NOPE";
    EXPECT_EQ(InitDriver(image, o), 0);
    Ps2Dvd_fdd.Restore();

    // The table gives the sector of OUTSIDE.BIN another name, so reading "out" under that name
    // shows that the table was used and not the disc's own directory.
    const int sector = static_cast<int>(b.FileSector("OUTSIDE.BIN"));
    const DISCFILE table[] = {{"MOVED.BIN;1", sector, 3, "cdrom0:\\DIR\\"}, {"", 0, 0, ""}};
    o = DefaultOptions();
    o.dfTable = table;
    ASSERT_EQ(InitDriver(image, o), 1);
    DriverScope scope;
    // The lookup ignores case and the version suffix ";1" that the table entry carries.
    int h = Ps2Dvd_fdd.Open("cdrom0:\\dir\\moved.bin", 1, nullptr);
    ASSERT_GE(h, 0);
    // Zeroed and one byte longer than the read, so that the three bytes form a string.
    char buf[4] = {};
    EXPECT_EQ(Ps2Dvd_fdd.Read(h, buf, 3, nullptr, 0), 3);
    EXPECT_STREQ(buf, "out");
    EXPECT_FALSE(DriverOpens("/JYX/ZDIR.BIN"));
}

class DiscFaults : public ::testing::Test {
protected:
    void SetUp() override {
        IsoImage::Builder b = SampleDisc();
        Insert(b.Build());
        fs = std::make_unique<ScopedFileSystem>(DiscOptions());
        ASSERT_EQ(fs->ok, 1);
        handle = FILESYS_opensync("cdrom0:\\DATA.BIN", OvurFile::OPEN_READONLY, 10);
        ASSERT_NE(handle, 0);
        sector = b.FileSector("DATA.BIN");
    }
    // Faults are cleared first so that closing and shutting down meet a working drive. The handle
    // goes before the file system it belongs to.
    void TearDown() override {
        Host::Cdvd::InjectFaults(0, 0, 0);
        Host::Cdvd::SetBadSector(-1);
        if (handle)
            FILESYS_closesync(handle, 10);
        fs.reset();
    }
    // Reads into a fresh, aligned buffer and checks the data that came.
    int64_t ReadAndCheck(int64_t offset, int64_t size) {
        alignas(64) static uint8_t buf[20000];
        memset(buf, 0, sizeof(buf));
        int64_t n = FILESYS_readsync(handle, offset, buf, size, 10);
        std::vector<uint8_t> want = Pattern(20000, 2);
        // Only the bytes that arrived are compared. A read that returns 0 passes here, so the
        // caller has to check the count.
        EXPECT_EQ(0, memcmp(buf, want.data() + offset, static_cast<size_t>(n)));
        return n;
    }
    std::unique_ptr<ScopedFileSystem> fs;
    int handle = 0;
    uint32_t sector = 0;
};

TEST_F(DiscFaults, RefusedAndFailedReadsAreRetried) {
    Host::Cdvd::ResetStats();
    // The first number is how many reads the drive refuses, the second how many it accepts but
    // ends with an error. Two of either leave the third attempt of a piece to succeed.
    Host::Cdvd::InjectFaults(2, 0);
    EXPECT_EQ(ReadAndCheck(0, 8192), 8192);
    Host::Cdvd::InjectFaults(0, 2);
    EXPECT_EQ(ReadAndCheck(100, 3000), 3000);
    EXPECT_EQ(Host::Cdvd::GetStats().Inits, 0u); // no drive reset was needed
    EXPECT_FALSE(CDVD_ResetNeeded());
}

TEST_F(DiscFaults, DriveResetRecoversAPiece) {
    Host::Cdvd::ResetStats();
    Host::Cdvd::InjectFaults(3, 0); // every attempt of the first piece refused
    EXPECT_EQ(ReadAndCheck(0, 8192), 8192);
    // With all three attempts used up, the drive is initialised again and the piece is then read
    // in full, unseen by the caller.
    EXPECT_GE(Host::Cdvd::GetStats().Inits, 1u);
    Host::Cdvd::InjectFaults(3, 0);
    EXPECT_EQ(ReadAndCheck(10, 100), 100); // a buffered piece
    Host::Cdvd::InjectFaults(0, 3);        // data that came with errors is read again
    EXPECT_EQ(ReadAndCheck(4096, 4096), 4096);
    EXPECT_FALSE(CDVD_ResetNeeded());
}

TEST_F(DiscFaults, UnreadableSectorEndsTheReadShort) {
    // Bytes 4096 to 6143 of the file are now unreadable.
    Host::Cdvd::SetBadSector(sector + 2);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadAndCheck(0, 2048), 2048);
    EXPECT_EQ(ReadAndCheck(0, 20000), 0); // the direct piece of sectors 0-8 fails as a whole
    // Sectors 3 and 4 lie behind the bad one; the failed read before must not have left the drive
    // or the handle unusable.
    EXPECT_EQ(ReadAndCheck(2048 * 3, 4096), 4096);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(CDVD_ResetNeeded());
}

} // namespace
