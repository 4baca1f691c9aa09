// Racing lines from the track's table chunk and line files in a host
// directory, written by the racing-line writer: which file is read, what a
// bad chunk or file leaves, and the runs of the best line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Host/cdvd/HostFileIo.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bSharedString.hpp"
#include "Support/SystemTestSupport.hpp"
#include "World/TrackInfo.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "tools/lib/RaceLineWriter.hpp"

namespace {

// Builds racing lines in memory, writes them as a table chunk and as files, loads them through the
// race line manager and checks what the current line then holds. The table says which layout keys
// exist; a load finds the key there, reads that line's file and replaces the current line if the
// file is good. Lines made here run along the second coordinate in 3 m steps, with the left edge
// at height 1, the right at 2 and the best line at 3, so a mixed-up array shows in the values. The
// last test skips the files and sets a best line directly, to check how it is split into runs.
raceline::Line Line(uint32_t key, char kind, int points, int best, float x = 0.0f) {
    raceline::Line l;
    l.key = key;
    l.kind = kind;
    for (int i = 0; i < points; ++i) {
        const float z = 3.0f * static_cast<float>(i);
        l.left.push_back({x - 3.0f, z, 1.0f});
        l.right.push_back({x + 3.0f, z, 2.0f});
    }
    for (int i = 0; i < best; ++i)
        l.best.push_back({x, 3.0f * static_cast<float>(i), 3.0f});
    return l;
}

class RaceLineTest : public ::testing::Test {
protected:
    // Order matters: the string pool and the host root must be ready before the file system
    // starts, and the options are set before FILE_init reads them. The pool is made just once
    // because it outlasts a single test.
    void SetUp() override {
        TestSupport::StartSystem();
        // File names live in the shared string pool.
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        Host::HostFiles::SetRoot(mDir.path.c_str());
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        o.MaxOpenFiles = 32;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        std::filesystem::create_directories(mDir.path + "/AIRACELINES");
        std::memset(&mTrack, 0, sizeof(mTrack));
        // The region name becomes part of the line file's path, so it has to be the same name that
        // WriteFile passes to the writer.
        std::strcpy(mTrack.RegionName, "TESTR");
        TrackInfo::LoadedTrackInfo = &mTrack;
        WRaceLineManager::Init();
        WRaceLine::Init();
    }
    // The table is unloaded while mChunk still holds its bytes. The track pointer is cleared
    // because it points at a member of this fixture, and file work is serviced and flushed before
    // FILE_restore shuts the file system down.
    void TearDown() override {
        if (mLoaded)
            WRaceLineManager::mInstance->Unloader(Chunk());
        WRaceLine::Shutdown();
        TrackInfo::LoadedTrackInfo = nullptr;
        bServiceFileSystem();
        bFileFlushCachedFiles();
        FILE_restore();
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&o);
    }
    bChunk *Chunk() { return reinterpret_cast<bChunk *>(mChunk.data()); }
    // The table of the lines, loaded as the track bundle loads it.
    void Table(const std::vector<raceline::Line> &lines) {
        std::vector<uint8_t> records = raceline::RaceLineRecords(lines);
        LoadChunk(records);
    }
    // Lays out the chunk as two header words, identifier and payload size, followed by the
    // payload; the size leaves out the 8 header bytes. Storage is in 32-bit words to keep it
    // aligned, rounded up, so 17 payload bytes take (8 + 17 + 3) / 4 = 7 words. mLoaded is set
    // after the loader has accepted the chunk, so TearDown does not unload one that failed.
    void LoadChunk(const std::vector<uint8_t> &payload) {
        mChunk.assign((8 + payload.size() + 3) / 4, 0);
        const uint32_t header[2] = {RaceLineChunkID(), static_cast<uint32_t>(payload.size())};
        std::memcpy(mChunk.data(), header, 8);
        if (!payload.empty())
            std::memcpy(reinterpret_cast<uint8_t *>(mChunk.data()) + 8, payload.data(), payload.size());
        ASSERT_EQ(WRaceLineManager::mInstance->Loader(Chunk()), 1);
        mLoaded = true;
    }
    // Empty bytes mean the proper file for the line, so this cannot write an empty file. An
    // existing file is replaced, and the temporary stream closes at the end of the statement, so
    // the data is on disk before a load.
    void WriteFile(const raceline::Line &l, std::vector<uint8_t> bytes = {}) {
        if (bytes.empty())
            bytes = raceline::RaceLineFile(l);
        std::ofstream(mDir.path + "/" + raceline::RaceLinePath("TESTR", l), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    WRaceLine &Current() { return *WRaceLine::s_instance; }

    TestSupport::TempDir mDir{"tw_racelines"};
    TrackInfo mTrack;
    std::vector<uint32_t> mChunk;
    bool mLoaded = false;
};

TEST_F(RaceLineTest, TheAFileIsReadWhenThereIsNoRFile) {
    const raceline::Line a = Line(0xABC, 'A', 5, 4);
    Table({a});
    WriteFile(a);
    ASSERT_TRUE(WRaceLineManager::mInstance->LoadRaceLine(0xABC));
    EXPECT_EQ(Current().GetCurrentLayoutKey(), 0xABCu);
    EXPECT_EQ(Current().GetRaceLineStatus(), RACE_LINE_LOADED);
    ASSERT_EQ(Current().GetLeft().size(), 5u);
    // The fifth point, index 4, lies at 3 * 4 = 12 m.
    EXPECT_EQ(Current().GetRight()[4].y, 12.0f);
    EXPECT_EQ(Current().GetBest().size(), 4u);
    EXPECT_EQ(Current().m_height_right[2], 2.0f);
    EXPECT_EQ(Current().GetBestHeight()[3], 3.0f);
    EXPECT_EQ(WRaceLineManager::mInstance->mCurrLayoutKey, 0xABCu);
}

TEST_F(RaceLineTest, ALineWithoutABestLineShiftsNothing) {
    const raceline::Line l = Line(7, 'R', 3, 0);
    // The wanted key is in the second record, so the lookup has to go past the first.
    Table({Line(9, 'R', 1, 1), l});
    WriteFile(l);
    ASSERT_TRUE(WRaceLineManager::mInstance->LoadRaceLine(7));
    EXPECT_TRUE(Current().GetBest().empty());
    EXPECT_TRUE(Current().GetBestHeight().empty());
    EXPECT_TRUE(Current().GetCornerLineRanges().empty());
    // With no best line in the file, the edge heights must still be read from their own places: 1
    // for the left and 2 for the right.
    EXPECT_EQ(Current().m_height_left[2], 1.0f);
    EXPECT_EQ(Current().m_height_right[0], 2.0f);
}

TEST_F(RaceLineTest, TheCurrentKeyIsNotReadAgain) {
    const raceline::Line l = Line(7, 'R', 3, 3);
    Table({l});
    WriteFile(l);
    ASSERT_TRUE(WRaceLineManager::mInstance->LoadRaceLine(7));
    // The file is now five bytes of junk that could not load, so success below shows that the
    // current key returns early without reading.
    WriteFile(l, std::vector<uint8_t>(5, 0xFF));
    EXPECT_TRUE(WRaceLineManager::mInstance->LoadRaceLine(7));
    EXPECT_EQ(Current().GetLeft().size(), 3u);
}

TEST_F(RaceLineTest, BadKeysAndFilesLeaveTheLoadedLine) {
    const raceline::Line good = Line(1, 'R', 4, 4), bad = Line(2, 'R', 4, 4), missing = Line(3, 'R', 4, 4);
    Table({good, bad, missing});
    WriteFile(good);
    ASSERT_TRUE(WRaceLineManager::mInstance->LoadRaceLine(1));
    std::vector<uint8_t> bytes = raceline::RaceLineFile(bad);
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
    };
    // Off by 4 bytes one way and by 1 the other: the file's size has to match exactly, and extra
    // bytes are refused just as missing ones are.
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 4), longer = bytes;
    longer.push_back(0);
    for (const Case &c : {Case{"short", shorter}, Case{"long", longer}}) {
        WriteFile(bad, c.file);
        EXPECT_FALSE(WRaceLineManager::mInstance->LoadRaceLine(2)) << c.what;
        EXPECT_EQ(Current().GetCurrentLayoutKey(), 1u) << c.what;
        EXPECT_EQ(Current().GetLeft().size(), 4u) << c.what;
    }
    // Three different failures: key 3 is in the table but has no file, key 0 is refused as a key,
    // and 99 is not in the table.
    EXPECT_FALSE(WRaceLineManager::mInstance->LoadRaceLine(3));
    EXPECT_FALSE(WRaceLineManager::mInstance->LoadRaceLine(0));
    EXPECT_FALSE(WRaceLineManager::mInstance->LoadRaceLine(99));
    int index = -1;
    EXPECT_FALSE(WRaceLineManager::mInstance->FindRaceLine(0, index));
    EXPECT_TRUE(WRaceLineManager::mInstance->FindRaceLine(3, index));
    // The lookup uses the table alone, so key 3 is found as the third record although its file is
    // missing.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Current().GetCurrentLayoutKey(), 1u);
}

TEST_F(RaceLineTest, AChunkOfPartRecordsIsRefusedAndTheTableKept) {
    Table({Line(1, 'R', 4, 4), Line(5, 'R', 1, 1)});
    const WRaceLineInfo *table = WRaceLineManager::mInstance->mRaceLineInfoTable;
    std::vector<uint32_t> keep = mChunk;
    // 17 payload bytes do not make a whole number of records.
    std::vector<uint32_t> odd((8 + 17 + 3) / 4, 0);
    const uint32_t header[2] = {RaceLineChunkID(), 17};
    std::memcpy(odd.data(), header, 8);
    // The loader returns 1 because the chunk is its own kind, even though the contents are
    // refused; 0 is kept for chunks that belong to someone else. The old table pointer and count
    // of 2 must survive.
    EXPECT_EQ(WRaceLineManager::mInstance->Loader(reinterpret_cast<bChunk *>(odd.data())), 1);
    EXPECT_EQ(WRaceLineManager::mInstance->mRaceLineInfoTable, table);
    EXPECT_EQ(WRaceLineManager::mInstance->mInfoTableCount, 2);
    // Another chunk's identifier is not taken at all.
    const uint32_t other[2] = {0x12345, 0};
    EXPECT_EQ(WRaceLineManager::mInstance->Loader(reinterpret_cast<bChunk *>(const_cast<uint32_t *>(other))),
              0);
}

// The best line is treated as a closed loop, so the step from the last point back to the first can
// be a gap too. Runs are listed from the point after the first gap and are given as start and
// count.
TEST_F(RaceLineTest, TheBestLineSplitsIntoRunsAtGapsOverSixMetres) {
    struct Case {
        std::vector<float> z; // best-line points along z
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        // Closed with no gap: one run from point 0.
        {{0, 3, 6, 3}, {{0, 4}}},
        // A 10 m gap after point 2: the first run starts after it.
        {{0, 3, 6, 16, 19, 22}, {{3, 3}, {0, 3}}},
        // Exactly 6 m is no gap.
        {{0, 6, 12, 6}, {{0, 4}}},
        {{0, 20, 40, 20}, {{1, 1}, {2, 1}, {3, 1}, {0, 1}}},
    };
    for (const Case &c : cases) {
        WRaceLinePointVector best;
        for (float z : c.z)
            best.push_back(bVector2(0.0f, z));
        // Just the best line and its heights are given; the heights are sized to match the points,
        // and both edges stay empty.
        Current().SetLine(4, {}, {}, best, {}, {}, WRaceLineHeightVector(best.size(), 0.0f));
        std::vector<std::pair<int, int>> runs;
        for (const corner_line_range &r : Current().GetCornerLineRanges())
            runs.emplace_back(r.start, r.count);
        EXPECT_EQ(runs, c.runs) << c.z.size();
    }
    // The last case is still loaded. Its first run is point 1 alone, at 20 m, so the box ends
    // there.
    EXPECT_EQ(Current().GetCornerLineRanges()[0].boundbox.mMax.y, 20.0f);
    Current().ClearRaceLine();
    EXPECT_EQ(Current().GetRaceLineStatus(), RACE_LINE_EMPTY);
    // Clearing sets the key back to 0, a key that LoadRaceLine refuses, so no real line can be
    // mistaken for the current one.
    EXPECT_EQ(Current().GetCurrentLayoutKey(), 0u);
}

} // namespace
