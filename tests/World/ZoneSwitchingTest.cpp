// Zone switching over writer-made regions: the zones from the players'
// positions, the wanted list (region list first, at most 256), loading
// priorities, the backlog and the loading bar's distance test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sequencer/PrintCapture.hpp"
#include "Support/TrackChunks.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "tools/lib/SceneryWriter.hpp"
#include "tools/lib/TrackWriter.hpp"
#include "World/WorldScenery.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

// The default size of 10240 bytes is the 10 KB the backlog checks count with, and the default
// priority of 0 leaves a section without an order of its own.
trackw::Section Sec(int number, int size = 10240, int priority = 0) {
    trackw::Section s;
    s.Name = "S" + std::to_string(number);
    s.Number = number;
    s.Size = size;
    s.Priority = priority;
    return s;
}

// A1 (0..100) and A2 (100..200) in a row along x; A9 far to the north.
ChunkWriter Region(const std::vector<trackw::Section> &extra = {}) {
    // Section numbers encode the zone name, a hundred for each letter: 101 is A1, 102 is A2 and
    // 109 is A9. Each drivable section lists itself first in what it sees.
    trackw::VisibleSections v;
    v.Boundaries = {SquareBoundary(101, 0, 0, 100, 100), SquareBoundary(102, 100, 0, 200, 100),
                    SquareBoundary(109, 0, 1000, 100, 1100)};
    v.Drivables = {{101, {101, 111, 102}}, {102, {102, 112, 101}}, {109, {109}}};
    // Ties 2501 to A2 through a loading section. No drivable section sees 2501, so it is wanted
    // only when that loading section applies.
    v.Loading = {{"EAST", false, {102}, {2501}}};
    ChunkWriter w;
    trackw::WriteVisibleSections(w, v);
    // 2500, 2400 and 2600 appear in no visible list, yet the tests expect them in front in every
    // zone and in this order: they are the region's own list.
    std::vector<trackw::Section> sections = {Sec(101, 10240, 3), Sec(102, 10240, 1), Sec(111),
                                             Sec(112),           Sec(109),           Sec(2500),
                                             Sec(2400),          Sec(2600),          Sec(2501, 2048)};
    sections.insert(sections.end(), extra.begin(), extra.end());
    w.AlignChunk(16);
    trackw::WriteSections(w, sections);
    trackw::Zone predict;
    predict.Type = TRACK_PATH_ZONE_STREAMER_PREDICTION;
    // Covers the eastern end of A1, x 60 to 100. A player at x 70 is inside it and one at x 50 is
    // not.
    predict.Points = {{60, 0}, {100, 0}, {100, 100}, {60, 100}};
    predict.Data[0] = 102;
    trackw::WriteZones(w, {predict});
    return w;
}

// Returns the numbers in list order, so the comparisons check the order as well as the contents.
std::vector<int> Wanted() {
    std::vector<int> out;
    for (int i = 0; i < TheTrackStreamer.NumCurrentStreamingSections; ++i)
        out.push_back(TheTrackStreamer.CurrentStreamingSections[i]->SectionNumber);
    return out;
}

// The streamer is one global object shared by the tests. The fixture therefore creates a memory
// pool only if none exists, and closes only a pool it created itself.
class ZoneSwitching : public ::testing::Test {
protected:
    void SetUp() override {
        mOwnPool = TheTrackStreamer.GetMemoryPool() == nullptr;
        if (mOwnPool)
            TheTrackStreamer.InitMemoryPool(1 << 20);
        // Zone switching is global state too; enabling it here keeps one test's
        // DisableZoneSwitching from reaching the next.
        TheTrackStreamer.EnableZoneSwitching();
    }
    void TearDown() override {
        // The region is closed before the pool, the reverse of the order in which they were set
        // up.
        TheTrackStreamer.CloseRegion();
        if (mOwnPool)
            TheTrackStreamer.CloseMemoryPool();
    }
    void Open() { TheTrackStreamer.InitRegion("TRACKS\\STREAMTEST.BUN", false); }
    bool mOwnPool = false;
};

} // namespace

TEST_F(ZoneSwitching, TheRegionListIsWantedWithoutPositionsAndAPlayerAtRestGetsHisSection) {
    // The chunks are loaded before the region is opened on them, and the object stays alive for
    // the whole test because the streamer works with that data.
    LoadedTrackChunks loaded(Region());
    Open();
    TrackStreamer &t = TheTrackStreamer;
    t.ServiceGameState();
    EXPECT_EQ(t.StreamingPositions[0].CurrentZone, -1);
    EXPECT_EQ(t.StreamingPositions[1].CurrentZone, -1);
    EXPECT_EQ(Wanted(), (std::vector<int>{2500, 2400, 2600}));
    EXPECT_TRUE(t.IsSectionWanted(2500));
    EXPECT_FALSE(t.IsSectionWanted(101));
    const bVector3 rest(50, 50, 0);
    t.SetStreamingPosition(0, &rest);
    PrintCapture print;
    // Printing is on for just these two calls, so the capture should hold a single zone line at
    // its very start; the search from position 1 would find a second one.
    PrintStreaming = 1;
    t.ServiceGameState();
    t.ServiceGameState(); // no change: no second switch
    PrintStreaming = 0;
    EXPECT_EQ(t.StreamingPositions[0].CurrentZone, 101);
    EXPECT_EQ(t.StreamingPositions[1].CurrentZone, -1);
    EXPECT_STREQ(t.CurrentZoneName, "A1");
    // The three region sections come first, then A1's visible list in its own order, which makes
    // the 6 sections of the message.
    EXPECT_EQ(Wanted(), (std::vector<int>{2500, 2400, 2600, 101, 111, 102}));
    EXPECT_EQ(print.Get().find("TrackStreamer: zone A1: 6 section(s) wanted"), 0u) << print.Get();
    EXPECT_EQ(print.Get().find("TrackStreamer: zone", 1), std::string::npos) << print.Get();
    // At rest every priority is 0: sections load in their own order.
    EXPECT_EQ(t.FindSection(101)->LoadingPriority, 3);
    EXPECT_EQ(t.FindSection(102)->LoadingPriority, 1);
    EXPECT_EQ(t.FindSection(101)->CurrentlyVisible, 1);
    EXPECT_EQ(t.StreamingPositions[0].NumSectionsToLoad, 6);
    // Six unloaded sections of 10 KB: 10 x 0.0004 + 0.2 each.
    EXPECT_NEAR(t.LoadingBacklog, 6 * (10 * 0.0004f + 0.2f), 1e-5f);
}

// A race-specific section streams, after the region's own, only while its
// scenery group is enabled.
TEST_F(ZoneSwitching, AnEnabledRaceSpecificGroupsSectionJoinsTheRegionList) {
    // Only RACE_Z is enabled, so its section 2650 joins the list; RACE_Y stays off and its 2651
    // has no section in this region.
    ChunkWriter w = Region({Sec(2650, 2048)});
    w.AlignChunk(16);
    WriteSceneryGroups(w, {{"RACE_Z", 4, {}, false, false, 2650}, {"RACE_Y", 5, {}, false, false, 2651}});
    LoadedTrackChunks loaded(w);
    ASSERT_EQ(NumSceneryGroups, 2);
    EnableSceneryGroup(bStringHash("RACE_Z"), false);
    Open();
    TrackStreamer &t = TheTrackStreamer;
    t.ServiceGameState();
    EXPECT_EQ(Wanted(), (std::vector<int>{2500, 2400, 2600, 2650}));
    DisableAllSceneryGroups(false);
    // The region is closed and opened again after the groups are disabled, so both halves set the
    // group state before InitRegion.
    t.CloseRegion();
    Open();
    t.ServiceGameState();
    EXPECT_EQ(Wanted(), (std::vector<int>{2500, 2400, 2600}));
}

TEST_F(ZoneSwitching, AZoneWithALoadingSectionWantsItsListAndAPredictionLooksAhead) {
    LoadedTrackChunks loaded(Region());
    Open();
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 east(150, 50, 0);
    t.SetStreamingPosition(0, &east);
    t.ServiceGameState();
    EXPECT_EQ(t.StreamingPositions[0].CurrentZone, 102);
    // The loading section's extra 2501 comes last, behind the region list and A2's own visible
    // list.
    EXPECT_EQ(Wanted(), (std::vector<int>{2500, 2400, 2600, 102, 112, 101, 2501}));
    // Inside the prediction zone at 30 units/s along x, 1.5 s ahead is in A2.
    const bVector3 at(70, 50, 0), fast(30, 0, 0), along(1, 0, 0), slow(5, 0, 0);
    t.PredictStreamingPosition(0, &at, &fast, &along, true);
    int16_t zones[2];
    // Fills in one zone for each position without switching to it, so predictions can be checked
    // without loading anything. The second position was never set and stays at -1.
    t.DetermineCurrentZones(zones);
    EXPECT_EQ(zones[0], 102);
    // At 5 units/s the same 1.5 s reach only x 77.5, still in A1, whereas 30 units/s reach x 115.
    t.PredictStreamingPosition(0, &at, &slow, &along, true);
    t.DetermineCurrentZones(zones);
    EXPECT_EQ(zones[0], 101);
    EXPECT_EQ(zones[1], -1);
}

TEST_F(ZoneSwitching, DisabledSwitchingFreezesTheZonesUntilEnabled) {
    LoadedTrackChunks loaded(Region());
    Open();
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 west(50, 50, 0), east(150, 50, 0);
    t.SetStreamingPosition(0, &west);
    t.ServiceGameState();
    t.DisableZoneSwitching("test");
    // The player crosses into A2 while switching is off. Neither the refresh nor the service may
    // move the zone; the first service after enabling catches up.
    t.SetStreamingPosition(0, &east);
    t.RefreshLoading();
    t.ServiceGameState();
    EXPECT_EQ(t.StreamingPositions[0].CurrentZone, 101);
    t.EnableZoneSwitching();
    t.ServiceGameState();
    EXPECT_EQ(t.StreamingPositions[0].CurrentZone, 102);
    // A1 and A2 touch: not a far switch. A9 is 900 units away: far.
    t.CurrentZoneFarLoad = false;
    const bVector3 back(50, 50, 0), north(50, 1050, 0);
    t.SetStreamingPosition(0, &back);
    t.ServiceGameState();
    EXPECT_FALSE(t.CurrentZoneFarLoad);
    t.SetStreamingPosition(0, &north);
    t.ServiceGameState();
    EXPECT_TRUE(t.CurrentZoneFarLoad);
}

TEST_F(ZoneSwitching, AWantedListFedMoreThan256SectionsKeeps256WithOneMessage) {
    // 16 drivable sections seeing 24 sections each: 384 numbers.
    trackw::VisibleSections v;
    std::vector<trackw::Section> sections;
    trackw::VisibleLoading big{"BIG", false, {}, {}};
    for (int d = 0; d < 16; ++d) {
        // d 8 gives 109 (A9), d 9 gives 201 (B1) and d 15 gives 207 (B7), so each letter holds
        // nine sections.
        const int number = 101 + (d / 9) * 100 + d % 9; // A1..A9, B1..B7
        v.Boundaries.push_back(SquareBoundary(number, d * 10.0f, 0, d * 10.0f + 10, 10));
        trackw::VisibleDrivable drivable{number, {}};
        for (int k = 0; k < 24; ++k) {
            // The numbers run from 1000 to 1383 without repeats, so no duplicate can shorten the
            // wanted list.
            drivable.Visible.push_back(1000 + d * 24 + k);
            sections.push_back(Sec(1000 + d * 24 + k, 1024));
        }
        v.Drivables.push_back(drivable);
        // All 16 drivable sections share one loading section, so a player in any of them wants all
        // 384 numbers.
        big.Drivable.push_back(number);
    }
    v.Loading = {big};
    ChunkWriter w;
    trackw::WriteVisibleSections(w, v);
    w.AlignChunk(16);
    trackw::WriteSections(w, sections);
    LoadedTrackChunks loaded(w);
    Open();
    TrackStreamer &t = TheTrackStreamer;
    // The strips are 10 units wide, so p lies in the first and q in the second; moving between
    // them forces a new list.
    const bVector3 p(5, 5, 0), q(15, 5, 0);
    PrintCapture print;
    t.SetStreamingPosition(0, &p);
    t.ServiceGameState();
    EXPECT_EQ(t.NumCurrentStreamingSections, TrackStreamer::kMaxWantedSections);
    // The list fills in order and the overflow is cut from its end: index 255 holds 1000 + 255,
    // and 384 - 256 leaves the 128 of the message.
    EXPECT_EQ(t.CurrentStreamingSections[255]->SectionNumber, 1255);
    const std::string once = print.Get();
    EXPECT_NE(once.find("more than 256 sections; 128 left out"), std::string::npos) << once;
    // The first and the last match are the same position, so the message was printed only once for
    // this switch.
    EXPECT_EQ(once.find("ERROR"), once.rfind("ERROR")) << once;
    t.SetStreamingPosition(0, &q);
    t.ServiceGameState();
    EXPECT_EQ(t.NumCurrentStreamingSections, TrackStreamer::kMaxWantedSections);
    // Searches only the text added after the first switch, which shows that the message is
    // repeated for each overfull list.
    EXPECT_NE(print.Get().find("ERROR", once.size()), std::string::npos) << print.Get();
}

TEST_F(ZoneSwitching, LoadingPrioritiesFromDistanceAndHeading) {
    LoadedTrackChunks loaded(Region());
    Open();
    TrackStreamer &t = TheTrackStreamer;
    const TrackStreamingSection *a2 = t.FindSection(102); // x 100..200
    ASSERT_NE(a2->pBoundary.get(), nullptr);
    struct Case {
        float x, vx;
        int priority;
    } cases[] = {
        {-110, 60, 0},   // 150 ahead after one second, straight towards it: 150 x 0.33 / 75
        {-50, 60, 0},    // 90 ahead
        {410, 60, 2},    // 270 behind: capped at 2
        {-110, 0.5f, 0}, // at rest
        {-200, 60, 1},   // 240 ahead: 240 x 0.33 / 75 = 1.06
    };
    // The result is cut off, not rounded: 150 ahead works out at 0.66 and 90 at about 0.4, both
    // giving 0, while 1.06 gives 1.
    for (const Case &c : cases) {
        StreamingPositionEntry e{};
        e.Position = bVector3(c.x, 50, 0);
        e.Velocity = bVector3(c.vx, 0, 0);
        e.Position2D = bVector2(c.x, 50);
        e.Velocity2D = bVector2(c.vx, 0);
        // The heading is east in every row, so only the player's place decides whether the section
        // lies ahead, as from x -110, or behind, as from x 410.
        e.Direction2D = bVector2(1, 0);
        EXPECT_EQ(t.GetLoadingPriority(a2, e, false), c.priority) << c.x << " " << c.vx;
    }
}

TEST_F(ZoneSwitching, TheBacklogWeighsByBasePriorityAndTheBarStaysDownWithoutLoading) {
    LoadedTrackChunks loaded(Region());
    Open();
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 p(50, 50, 0);
    t.SetStreamingPosition(0, &p);
    t.ServiceGameState();
    const float before = t.LoadingBacklog;
    t.FindSection(101)->BaseLoadingPriority = 1;
    t.FindSection(111)->BaseLoadingPriority = 2;
    t.FindSection(2500)->Status = TrackStreamingSection::LOADED;
    // Called directly so that the hand-set priorities and status are what gets weighed. The
    // backlog was 6 x 0.204 = 1.224; the loaded section drops out and the two others keep 0.4 and
    // 0.2 of their weight, leaving 3.6 x 0.204 = 0.7344.
    t.CalculateLoadingBacklog();
    const float each = 10 * 0.0004f + 0.2f;
    EXPECT_NEAR(t.LoadingBacklog, before - each - each * 0.6f - each * 0.8f, 1e-5f);
    EXPECT_FALSE(t.CheckLoadingBar());
    // The section was marked loaded by hand without any data behind it, so its status is put back
    // before TearDown closes the region.
    t.FindSection(2500)->Status = TrackStreamingSection::UNLOADED;
    t.FindSection(101)->BaseLoadingPriority = 0;
    t.FindSection(111)->BaseLoadingPriority = 0;
}
