// Where a quick game starts, the quantizers' bit counts and the hot-position
// file written and read back through the game's file layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "World/Quantizers.hpp"
#include "World/TrackInfo.hpp"
#include "World/WorldDebug.hpp"
#include "World/common/WWorld.hpp"

namespace {

// Gives the start code a track and a marker owned by the fixture. Both are reached through
// globals, so TearDown has to detach them before the fixture is destroyed, and it puts back the
// two SkipFE settings the tests overwrite.
class WorldStart : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&mTrack, 0, sizeof(mTrack));
        TrackInfo::LoadedTrackInfo = &mTrack;
        std::memset(&mMarker, 0, sizeof(mMarker));
        // The marker is looked up by the hash of its name, so this string has to match the one the
        // start code searches for.
        mMarker.NameHash = bStringHash("SkipFEStartPosition");
        mSkipFE = SkipFE;
        std::memcpy(mOverride, SkipFEOverrideStartPosition, sizeof(mOverride));
    }
    void TearDown() override {
        // Only the marker test links the marker, so the removal is guarded for tests that never
        // added it.
        if (TrackPositionMarkerList.IsInList(&mMarker))
            TrackPositionMarkerList.Remove(&mMarker);
        TrackInfo::LoadedTrackInfo = nullptr;
        SkipFE = mSkipFE;
        std::memcpy(SkipFEOverrideStartPosition, mOverride, sizeof(mOverride));
    }
    TrackInfo mTrack;
    TrackPositionMarker mMarker;
    int mSkipFE = 0;
    float mOverride[3] = {};
};

// The label is printed on failure, since the reported position would otherwise be the same helper
// line for each caller.
void ExpectNear(const UMath::Vector3 &v, float x, float y, float z, const char *what) {
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// Built-in starts by region (any case), the turn about the vertical axis,
// and an unknown region keeping the caller's position.
TEST_F(WorldStart, RegionRowsGivePositionAndTurn) {
    // The turn is a fraction of a full circle: 0.15 x 6.2831853 is 0.942 radians, which gives a
    // direction of about (0.809, 0, 0.588). A turn of 0 gives (0, 0, 1).
    struct Case {
        const char *region;
        float x, y, z, turn;
    } cases[] = {{"L2RA", -2510, 151, 1767, 0.15f},
                 {"l2rc", 0, 21, 0, 0},
                 {"L2RD", 16, 457, 43, 0.63f},
                 {"L2RG", 2036, 70, -2010, 0},
                 {"L5RD", -20, 2, 100, 0},
                 {"L2RX", -2510, 151, 1773, 0.63f},
                 {"NOPE", 5, 6, 7, 0}};
    SkipFE = 0;
    for (const Case &c : cases) {
        std::strcpy(mTrack.RegionName, c.region);
        // The position is preset to the values the NOPE row expects back, and the direction to a
        // vector that is not of unit length, so a direction left unwritten would fail even for the
        // unknown region.
        UMath::Vector3 pos(5.0f, 6.0f, 7.0f), dir(9.0f, 9.0f, 9.0f);
        World_DEBUGStartLocation(pos, dir);
        ExpectNear(pos, c.x, c.y, c.z, c.region);
        const float a = c.turn * 6.2831853f;
        // The turn's sine and cosine come from the vector unit's series.
        EXPECT_NEAR(dir.x, std::sin(a), 1e-3f) << c.region;
        EXPECT_EQ(dir.y, 0.0f) << c.region;
        EXPECT_NEAR(dir.z, std::cos(a), 1e-3f) << c.region;
    }
}

// The marker counts only with SkipFE; the override beats it, converted
// from track axes, and a zero override changes nothing.
TEST_F(WorldStart, MarkerAndOverrideConvertFromTrackAxes) {
    std::strcpy(mTrack.RegionName, "NOPE");
    // Track axes map to world axes as x = -track y, y = track z, z = track x, so (10, 20, 3)
    // becomes (-20, 3, 10). The quarter turn, 0x4000 of 0x10000, becomes the direction (-1, 0, 0).
    mMarker.Position = bVector3(10.0f, 20.0f, 3.0f);
    mMarker.Angle = 0x4000; // a quarter turn
    TrackPositionMarkerList.AddTail(&mMarker);
    SkipFEOverrideStartPosition[0] = SkipFEOverrideStartPosition[1] = SkipFEOverrideStartPosition[2] = 0.0f;

    UMath::Vector3 pos(1.0f, 2.0f, 3.0f), dir;
    // The marker is already linked here, so this call shows that it is ignored while SkipFE is 0.
    SkipFE = 0;
    World_DEBUGStartLocation(pos, dir);
    ExpectNear(pos, 1.0f, 2.0f, 3.0f, "no SkipFE");
    ExpectNear(dir, 0.0f, 0.0f, 1.0f, "no SkipFE");

    SkipFE = 1;
    World_DEBUGStartLocation(pos, dir);
    ExpectNear(pos, -20.0f, 3.0f, 10.0f, "marker");
    ExpectNear(dir, -1.0f, 0.0f, 0.0f, "marker");

    // The same axis change turns (4, 5, 6) into (-5, 6, 4). The marker stays in the list and still
    // supplies the direction, as the override holds a position only.
    SkipFEOverrideStartPosition[0] = 4.0f;
    SkipFEOverrideStartPosition[1] = 5.0f;
    SkipFEOverrideStartPosition[2] = 6.0f;
    World_DEBUGStartLocation(pos, dir);
    ExpectNear(pos, -5.0f, 6.0f, 4.0f, "override");
    ExpectNear(dir, -1.0f, 0.0f, 0.0f, "override keeps the marker's direction");
}

// A negative bit count means that no fixed number is expected; the integer check then derives the
// smallest fitting count from the range.
struct ExpectedBits {
    const char *name;
    int bits;
};
const ExpectedBits kExpectedBits[] = {
#include "tests/World/QuantizerBits.inc"
};

// Every quantizer's bits, its increment fitting the bits, and the running
// extremes empty.
TEST(Quantizers, BitsFollowRangeAndPrecision) {
    OnlineQuantizers q;
    const FloatQuantizer *floats[] = {
        &q.QuantFloatTime,        &q.QuantFloatSimTime,    &q.PositionQuantizerX, &q.PositionQuantizerY,
        &q.PositionQuantizerZ,    &q.VelocityQuantizer,    &q.MatrixQuantizer,    &q.AngleQuantizer,
        &q.AccelerationQuantizer, &q.CompressionQuantizer, &q.AVelocityQuantizer, &q.ControlQuantizer};
    const IntQuantizer *ints[] = {&q.QuantCarSlotID, &q.QuantCarType, &q.QuantCarPartIndex,
                                  &q.QuantInt2Bit,   &q.QuantInt3Bit, &q.QuantInt4Bit};
    // Counts the matches between table and quantizers: 12 floats and 6 integers make 18. Without
    // it, a name missing from the table would simply go unchecked.
    int checked = 0;
    for (const ExpectedBits &e : kExpectedBits) {
        for (const FloatQuantizer *f : floats) {
            if (std::strcmp(f->m_name, e.name) != 0)
                continue;
            ++checked;
            EXPECT_EQ(f->m_numBits, e.bits) << e.name;
            EXPECT_TRUE(f->m_isInitialized);
            // A field of n bits has 2^n - 1 steps between its lowest and highest code, so 2 bits
            // split the range into 3 steps.
            const float levels = static_cast<float>((1u << f->m_numBits) - 1u);
            EXPECT_FLOAT_EQ(f->m_increment * levels, f->m_maxValue - f->m_minValue) << e.name;
            EXPECT_FLOAT_EQ(f->m_maxError, f->m_increment / 2.0f) << e.name;
            EXPECT_GT(f->m_minValuePacked, f->m_maxValuePacked) << e.name;
        }
        for (const IntQuantizer *i : ints) {
            if (std::strcmp(i->m_name, e.name) != 0)
                continue;
            ++checked;
            // Both ends of the range count: 0 to 4 is 5 values, which need 3 bits because 8 holds
            // them and 4 does not.
            const int span = i->m_maxValue - i->m_minValue + 1;
            if (e.bits >= 0) {
                EXPECT_EQ(i->m_numBits, e.bits) << e.name;
            } else {
                EXPECT_GE(1 << i->m_numBits, span) << e.name;
                // At one bit the lower bound is skipped: half of its capacity is 1, which is not
                // below the span of a single-value range.
                if (i->m_numBits > 1) {
                    EXPECT_LT(1 << (i->m_numBits - 1), span) << e.name;
                }
            }
            // An empty range starts one past each end, so the first packed value within the limits
            // lowers the minimum and raises the maximum.
            EXPECT_EQ(i->m_minValuePacked, i->m_maxValue + 1);
            EXPECT_EQ(i->m_maxValuePacked, i->m_minValue - 1);
        }
    }
    EXPECT_EQ(checked, 18);
    EXPECT_NEAR(q.ControlQuantizer.m_increment, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(q.ControlQuantizer.m_maxError, 1.0f / 6.0f, 1e-6f);
}

// Hot positions in a host directory, as the region's tools keep them.
class HotPositions : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mHost.Path + "/TRACKS");
        std::memset(&mTrack, 0, sizeof(mTrack));
        // The region name becomes part of the file name, which is why HostText looks for
        // HotPositionHOTR.HOT.
        std::strcpy(mTrack.RegionName, "HOTR");
        TrackInfo::LoadedTrackInfo = &mTrack;
    }
    void TearDown() override { TrackInfo::LoadedTrackInfo = nullptr; }
    std::string HostText() const {
        // Opened in binary so that the carriage returns arrive unchanged. A file that cannot be
        // opened yields an empty string, which the caller checks for.
        std::ifstream in(mHost.Path + "/TRACKS/HotPositionHOTR.HOT", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    GameFileTest::HostDirectory mHost;
    TrackInfo mTrack;
};

// Written in the tool's text form, read back to the same entries, and the
// same bytes written again.
TEST_F(HotPositions, FileWrittenAndReadBackByteForByte) {
    char file[64];
    ASSERT_TRUE(DebugWorld::GetHotPositionFilename(file, sizeof(file)));
    EXPECT_STREQ(file, "TRACKS\\HotPositionHOTR.HOT");
    // Entries 1 and 2 stay zero and must be saved all the same, since four entries are expected
    // back.
    SavedHotPosition in[4] = {};
    // The values survive two decimals exactly, so the text form loses nothing and the second save
    // can match the first byte for byte.
    in[0] = {bVector3(12.5f, -300.25f, 4.0f), 0x1234, 33.5f};
    in[3] = {bVector3(-1.0f, 2.0f, -3.75f), 0xC000, 0.0f};
    SaveHotPositionScript(file, in, 4);
    // The save goes through the game's file layer, so its cached files are flushed before the host
    // file is read directly.
    bFileFlushCachedFiles();
    const std::string first = HostText();
    ASSERT_FALSE(first.empty());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(first.rfind("//\r\n// HotPosition - TRACKS\\HotPositionHOTR.HOT\r\n//\r\n\r\n", 0), 0u);
    EXPECT_NE(first.find("HOTPOSITION:    12.50, -300.25,    4.00  Angle = 0x1234  Speed = 33.50\r\n"),
              std::string::npos);

    SavedHotPosition out[5];
    // There is room for five but the file holds four; the spare entry must come back cleared, as
    // its angle shows below.
    ASSERT_EQ(ReadHotPositionScript(file, out, 5), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].Position.x, in[i].Position.x) << i;
        EXPECT_FLOAT_EQ(out[i].Position.y, in[i].Position.y) << i;
        EXPECT_FLOAT_EQ(out[i].Position.z, in[i].Position.z) << i;
        EXPECT_EQ(out[i].Angle, in[i].Angle) << i;
        EXPECT_FLOAT_EQ(out[i].Speed, in[i].Speed) << i;
    }
    EXPECT_EQ(out[4].Angle, 0);
    SaveHotPositionScript(file, out, 4);
    bFileFlushCachedFiles();
    EXPECT_EQ(HostText(), first);

    // At most max entries are read.
    SavedHotPosition two[2];
    EXPECT_EQ(ReadHotPositionScript(file, two, 2), 2);
}

// A missing file reads as no entries, all zero.
TEST_F(HotPositions, MissingFileReadsAsNone) {
    SavedHotPosition out[5];
    // Filled with a non-zero pattern first, so the zeros checked below can only come from the
    // read.
    std::memset(static_cast<void *>(out), 0x7F, sizeof(out));
    EXPECT_EQ(ReadHotPositionScript("TRACKS\\HotPositionNONE.HOT", out, 5), 0);
    for (const SavedHotPosition &e : out) {
        EXPECT_EQ(e.Angle, 0);
        EXPECT_EQ(e.Speed, 0.0f);
    }
}

} // namespace
