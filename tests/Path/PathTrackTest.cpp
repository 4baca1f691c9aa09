// Tracks and their names, the stream implementation the sound adapter
// makes, and the platform adapter: its clock, buffer sizes and file loads.

#include "PathTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesysopts.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"

#include <fstream>

namespace {

using PathTest::Build;
using PathTest::Loop;

// Runs the track calls on 32-bit handles built from bit masks: 0x11000004 has bit 28 for instance
// 0, bit 24 for project 0 and bit 2 for track 2. The track tests Add a built project, create a
// track under a handle and then read its record back through rwstates or PATHI_gettrackptr; a
// stream implementation can be made once that record exists. The adapters are reached through the
// static pointers sndimp and ovurimp. The alloc member makes allocations fail on demand and counts
// live blocks. PathFiles adds a file system over a temporary host directory to the same engine.
class PathTrack : public PathTest::Engine {};

TEST_F(PathTrack, AHandleMakesOneTrackOfItsProjectAndInstance) {
    ASSERT_EQ(Add(Build(Loop())), 0);
    struct Case {
        uint32_t handle;
        int result;
    };
    const Case cases[] = {
        {0x11000004, 0},   // track 2 of instance 0 of project 0
        {0x11000004, -13}, // again
        {0x01000001, -8},  // no instance bit
        {0x11000000, -8},  // no track bit
        {0x12000001, -8},  // project 1 is not loaded
        {0x21000001, -8},  // nor instance 1
    };
    // The rows run in order on one engine: the second gets -13 because the first has already made
    // the track. The -8 rows leave nothing behind, so the count below is still 1.
    for (const Case &c : cases)
        EXPECT_EQ(PATH_createstreamtrack(static_cast<int>(c.handle), "DATA\\MUSIC\\THEME.XYZ", 2500),
                  c.result)
            << std::hex << c.handle;
    PATHTRACK *t = Path::rwstates[0]->track[2];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PATH_numtracks(-1), 1);
    EXPECT_EQ(t->trackID, 2);
    EXPECT_EQ(t->latency, 2500);
    EXPECT_EQ(t->volume, 127);
    EXPECT_EQ(t->node, -1);
    EXPECT_EQ(t->nodebeat, -1);
    EXPECT_EQ(t->repeatnode, -1);
    EXPECT_EQ(t->loadingsubbank, -1);
    EXPECT_EQ(t->newestrequesthandle, -1);
    EXPECT_EQ(static_cast<uint32_t>(t->fileop), 0xBEDFACEDu);
    EXPECT_EQ(t->status, PATHTRACK_STOPPED);
    EXPECT_FALSE(t->ramtrack);
    EXPECT_EQ(t->fades[15].fadenum, -1);
    EXPECT_STREQ(t->musicfilename, "DATA\\MUSIC\\THEME.XYZ");
    // Without memory for the record.
    alloc.failAfter = 0;
    // Track bit 3 has not been used yet, so -108 comes from the failed allocation and not from a
    // duplicate.
    EXPECT_EQ(PATH_createstreamtrack(0x11000008, "A", 100), -108);
    alloc.failAfter = -1;
}

TEST_F(PathTrack, TheImplementationsNameIsElevenCharacters) {
    const std::vector<uint8_t> bytes = Build(Loop());
    ASSERT_EQ(Add(bytes), 0);
    // Adding the same bytes again gives a second instance of project 0, the one that handle
    // 0x21000001 names.
    ASSERT_EQ(Add(bytes), 0);
    struct Case {
        uint32_t handle;
        const char *file;
        const char *name;
    };
    // A name is the instance number counted from 1, then up to ten characters of the file name,
    // padded with blanks: "1" + "THEME" + five blanks is eleven. The directory or drive prefix is
    // dropped, and the name ends at a dot or an underscore, so x_y.mus gives x.
    const Case cases[] = {
        {0x11000001, "DATA\\MUSIC\\THEME.XYZ", "1THEME     "},
        {0x21000001, "DATA\\MUSIC\\THEME.XYZ", "2THEME     "},
        {0x11000002, "A:LONGTRACKNAME12.XYZ", "1LONGTRACKN"},
        {0x11000004, "dir/x_y.mus", "1x         "},
        {0x11000008, "", "1          "},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(PATH_createstreamtrack(static_cast<int>(c.handle), c.file, 100), 0) << c.file;
        EXPECT_STREQ(PATHI_gettrackptr(c.handle)->trackname, c.name) << c.file;
    }
    // A name longer than the record holds is cut, not run past it.
    const std::string longName(300, 'L');
    ASSERT_EQ(PATH_createstreamtrack(0x11000010, longName.c_str(), 100), 0);
    EXPECT_EQ(std::string(PATHI_gettrackptr(0x11000010)->musicfilename), longName.substr(0, 127));
    EXPECT_STREQ(PATHI_gettrackptr(0x11000010)->trackname, "1LLLLLLLLLL");
}

TEST_F(PathTrack, TheStreamImplementationTakesTheTracksNameLevelsAndInfo) {
    MusicProject::Project p = Loop();
    // Track 1 belongs to handle bit 1 (0x11000002); its purgemode is read back below through
    // mTrackInfo.
    p.tracks[1].fields.Set("numsubbanks", 0).Set("purgemode", 1);
    ASSERT_EQ(Add(Build(p)), 0);
    EXPECT_EQ(PATH_createstreamimp(0x11000002, 3, 0.0f), nullptr) << "no track";
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "SOUND\\RWDATA\\THEME.MUS", 2500), 0);
    Path::IPathTrack *imp = PATH_createstreamimp(0x11000002, 3, 0.0f);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(PATH_gettrackimp(0x11000002), imp);
    EXPECT_EQ(PATH_gettrackimp(0x11000004), nullptr);
    // The cast holds because the installed sound adapter makes PathTrackSndStream objects; with
    // another adapter in sndimp it would be invalid.
    auto *stream = static_cast<Path::PathTrackSndStream *>(imp);
    EXPECT_STREQ(stream->mName, "1THEME     ");
    EXPECT_STREQ(stream->mPath, "SOUND\\RWDATA\\THEME.MUS");
    EXPECT_EQ(stream->mMaxRequests, 3);
    EXPECT_EQ(stream->mHandle, -1) << "no stream until the caller attaches one";
    EXPECT_EQ(stream->GetGain(), 1.0f);
    EXPECT_EQ(stream->GetVolume(), 127);
    ASSERT_NE(stream->mTrackInfo, nullptr);
    EXPECT_EQ(stream->mTrackInfo->Get(Path::kTrackInfo_purgemode), 1);
    EXPECT_EQ(stream->mMaxChannelSets, 6);
    // Without the sound adapter none is made.
    ASSERT_EQ(PATH_createstreamtrack(0x11000004, "B.MUS", 2500), 0);
    // The pointer is static and outlives this test, so it is put back below. The check between is
    // an EXPECT, which carries on after a failure and still reaches that line.
    Path::IPathToSnd *snd = Path::IPathToSnd::sndimp;
    Path::IPathToSnd::sndimp = nullptr;
    EXPECT_EQ(PATH_createstreamimp(0x11000004, 3, 0.0f), nullptr);
    Path::IPathToSnd::sndimp = snd;
}

TEST_F(PathTrack, ThePlatformClockCountsTheSoundPassesInIntegers) {
    struct Case {
        uint64_t ticks;
        uint32_t hz;
        uint64_t ms;
    };
    // The result is ticks * 1000 / hz, rounded down: 7 * 1000 / 100 = 70 and 1 * 1000 / 3 = 333.
    // The 1 << 40 row needs 64 bits throughout, and a rate of 0 answers 0 instead of dividing.
    const Case cases[] = {{5000, 1000, 5000}, {500, 100, 5000},
                          {7, 100, 70},       {1ull << 40, 100, (1ull << 40) * 10},
                          {1, 3, 333},        {5, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Path::PathToOvur6::TicksToMilliseconds(c.ticks, c.hz), c.ms) << c.ticks << " at " << c.hz;
    // Passes may have been counted before, so the difference is compared: three passes of 10 ms
    // make 30.
    const unsigned int before = PATH_milliseconds();
    for (int i = 0; i < 3; ++i)
        Path::PathToOvur6::CountPass();
    EXPECT_EQ(PATH_milliseconds() - before, 30u);
    EXPECT_EQ(Path::IPathToOvur::ovurimp->GetMinStreamBufferSize(3), STREAM_overhead(3, 0, 0) + 6144);
}

TEST_F(PathTrack, ANewPlatformAdapterReplacesTheOldAndItsTask) {
    Path::IPathToOvur *first = Path::IPathToOvur::ovurimp;
    auto tasks = [] {
        int n = 0;
        for (const SYSTEMTASKSUB &t : systemtasksubs)
            n += t.function == Path::PathToOvur6::TaskService;
        return n;
    };
    EXPECT_EQ(tasks(), 1);
    // Taken while one adapter is live. The count stays equal after the second is made only if the
    // first one's memory went back.
    const int live = alloc.live;
    Path::IPathToOvur *second = PATH_vectortoovur6();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Path::IPathToOvur::ovurimp, second);
    EXPECT_EQ(tasks(), 1) << "the first adapter's task went with it";
    EXPECT_EQ(alloc.live, live) << "the first adapter was freed";
    EXPECT_EQ(second->pathprintf, reinterpret_cast<Path::IPathToOvur::PrintFunc>(std::printf));
    (void)first;
}

// File loads through the file system, from a directory of the host.
class PathFiles : public PathTest::Engine {
protected:
    // The base engine comes up first and the options are set ahead of FILE_init. If an ASSERT
    // fails here, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        PathTest::Engine::SetUp();
        TestSupport::StartSystem();
        dir = std::make_unique<TestSupport::TempDir>("tw_path");
        ASSERT_TRUE(Host::HostFiles::SetRoot(dir->path.c_str()));
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
    }
    // Undoes SetUp from the top: the file system stops before the directory it reads from goes
    // away, and the default options return for later tests.
    void TearDown() override {
        FILE_restore();
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&o);
        dir.reset();
        PathTest::Engine::TearDown();
    }
    std::unique_ptr<TestSupport::TempDir> dir;
};

TEST_F(PathFiles, LoadFileReadsAWholeFileOrAnswersNull) {
    dir->Write("EMPTY.MUS", "");
    dir->Write("TEN.MUS", "0123456789");
    Path::IPathToOvur *ovur = Path::IPathToOvur::ovurimp;
    const int live = alloc.live;
    // A marker value: LoadFile takes op by reference and would change it on starting a load.
    int op = 5;
    EXPECT_EQ(ovur->LoadFile("EMPTY.MUS", op, 0), nullptr);
    EXPECT_EQ(op, 5) << "an empty file starts no load";
    EXPECT_EQ(ovur->LoadFile("MISSING.MUS", op, 0), nullptr);
    char *data = ovur->LoadFile("TEN.MUS", op, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "0123456789", 10), 0);
    // The caller owns the returned buffer; left unfreed, it would upset the live count compared
    // below.
    PATHI_memfree(data);
    // A file shorter than asked for, and a file that does not open, are no loads.
    op = 0;
    // With a size given, op moves on even though the load fails: 0 to 1 here for 10 bytes out of
    // 16, then 1 to 2 for the missing file.
    EXPECT_EQ(ovur->LoadFile("TEN.MUS", op, 16), nullptr);
    EXPECT_EQ(op, 1);
    EXPECT_EQ(ovur->LoadFile("MISSING.MUS", op, 16), nullptr);
    EXPECT_EQ(op, 2);
    EXPECT_EQ(alloc.live, live) << "the memory of a failed load went back";
    EXPECT_EQ(ovur->FileExists("TEN.MUS"), 1);
    EXPECT_EQ(ovur->FileExists("MISSING.MUS"), 0);
    EXPECT_EQ(ovur->FileSize("TEN.MUS"), 10);
    char *sync = ovur->LoadFileSync("TEN.MUS", 4);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(std::memcmp(sync, "0123", 4), 0);
    // op is still 2, from the failed load above, and is reported as done.
    EXPECT_EQ(ovur->LoadFileDone(op, sync), 1);
    PATHI_memfree(sync);
}

} // namespace
