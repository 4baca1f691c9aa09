// Visible sections through their registered loaders: boundaries, drivable
// and loading sections, elevation triangles, overlays and user infos; the
// position queries, section-number conversions and damaged chunks refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Sequencer/PrintCapture.hpp"
#include "Support/TrackChunks.hpp"
#include "Lumivex/eModel.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Scenery.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// Two drivable squares side by side (A1 west, A2 east), a bridge section
// B1 stacked over A2 at height 10, and the distant A11 without a boundary
// of its own; a non-drivable Y5 far away.
trackw::VisibleSections TwoSquares() {
    trackw::VisibleSections v;
    v.Boundaries.push_back(SquareBoundary(101, 0, 0, 10, 10));
    trackw::VisibleBoundary east = SquareBoundary(102, 10, 0, 20, 10);
    // Depth entry 0 ties the name 0xB0B to section 201. The elevation triangle below carries the
    // same name, and that is how a position above it leads to 201 and not to 102.
    east.DepthSections[0] = 201;
    east.DepthNames[0] = 0xB0B;
    v.Boundaries.push_back(east);
    v.Boundaries.push_back(SquareBoundary(2505, 100, 100, 110, 110));
    v.Drivables.push_back({101, {101, 102, 111}});
    // Three visible sections with a capacity of 4, which leaves exactly one free place for the
    // tests that add sections.
    v.Drivables.push_back({102, {102, 101, 2505}, 4});
    v.Drivables.push_back({201, {201, 102}});
    // The first list holds the drivable sections that select this loading section, the second the
    // extras. 103 has neither a boundary nor a drivable record here, and 2505 is also visible from
    // 102, which tests the handling of duplicates.
    v.Loading.push_back({"START", false, {101, 102}, {103, 2505}});
    trackw::ElevationTriangle t;
    t.DepthName = 0xB0B;
    // A level triangle at height 10 with its right angle at (10, 0). Its long side is the line x +
    // y = 20, so it covers only the lower left half of the east square.
    const float tri[3][3] = {{10, 0, 10}, {20, 0, 10}, {10, 10, 10}};
    std::memcpy(t.Vertex, tri, sizeof(tri));
    v.Elevations.push_back(t);
    return v;
}

ChunkWriter Written(const trackw::VisibleSections &v) {
    ChunkWriter w;
    trackw::WriteVisibleSections(w, v);
    return w;
}

// Copies the used entries only, so whatever the spare capacity holds does not enter the
// comparisons.
std::vector<int> Visible(const DrivableScenerySection *d) {
    return std::vector<int>(d->VisibleSections(), d->VisibleSections() + d->NumVisibleSections);
}

} // namespace

TEST(VisibleSections, TheRegionLoadsInPlaceSortedIntoItsListsAndUnloadsEmpty) {
    InitTrackLoaders();
    EXPECT_NE(bChunkLoader::FindLoader(BCHUNK_VISIBLE_SECTIONS), nullptr);
    EXPECT_NE(bChunkLoader::FindLoader(BCHUNK_VISIBLE_SECTION_OVERLAY), nullptr);
    VisibleSectionManager &m = TheVisibleSectionManager;
    {
        // The region stays loaded as long as this object lives. The closing brace unloads it, and
        // the checks after the brace rely on that.
        LoadedTrackChunks loaded(Written(TwoSquares()));
        ASSERT_NE(m.pInfo, nullptr);
        EXPECT_EQ(m.pInfo->TheDrivableSectionsInRegion.NumSections, 3);
        EXPECT_EQ(m.DrivableBoundaryList.CountElements(), 2);
        EXPECT_EQ(m.NonDrivableBoundaryList.CountElements(), 1);
        EXPECT_EQ(m.DrivableSectionList.CountElements(), 3);
        EXPECT_EQ(m.LoadingSectionList.CountElements(), 1);
        EXPECT_EQ(m.NumElevPolys, 1);
        EXPECT_EQ(m.FindBoundary(2505)->SectionNumber, 2505);
        // The stacked section is found through the boundary it sits over.
        EXPECT_EQ(m.FindBoundary(201)->SectionNumber, 102);
        // 103 is named only as an extra of the loading section, and that alone gives it no
        // boundary.
        EXPECT_EQ(m.FindBoundary(103), nullptr);
        DrivableScenerySection *a2 = m.FindDrivableSection(102);
        ASSERT_NE(a2, nullptr);
        EXPECT_EQ(a2->pBoundary.get(), m.FindBoundary(102));
        // 102 is the second of the three records in the file, yet it is at the head after being
        // looked up.
        EXPECT_EQ(m.DrivableSectionList.GetHead(), a2);
        EXPECT_EQ(a2->MaxVisibleSections, 4);
        EXPECT_EQ(Visible(a2), (std::vector<int>{102, 101, 2505}));
        EXPECT_STREQ(m.FindLoadingSection(102)->Name, "START");
        // The extras are loaded along with a loading section but do not select it.
        EXPECT_EQ(m.FindLoadingSection(103), nullptr);
    }
    EXPECT_EQ(m.pInfo, nullptr);
    EXPECT_TRUE(m.DrivableBoundaryList.IsEmpty());
    EXPECT_TRUE(m.NonDrivableBoundaryList.IsEmpty());
    EXPECT_TRUE(m.DrivableSectionList.IsEmpty());
    EXPECT_TRUE(m.LoadingSectionList.IsEmpty());
    EXPECT_EQ(m.NumElevPolys, 0);
}

// A loaded region makes the boundary outline's model once, however often
// regions load; the world's shutdown deletes it.
TEST(VisibleSections, ALoadedRegionMakesTheBoundaryModelOnce) {
    InitTrackLoaders();
    // Another test may have loaded a region and so made the model already. Closing first gives a
    // known start without one.
    CloseVisibleZones();
    ASSERT_EQ(pVisibleZoneBoundaryModel, nullptr);
    eModel *first = nullptr;
    // The pointer is kept in the first round and compared in the second. As the region is unloaded
    // between the rounds, this also shows that the model outlives the region that caused it to be
    // made.
    for (int i = 0; i < 2; ++i) {
        LoadedTrackChunks loaded(Written(TwoSquares()));
        ASSERT_NE(pVisibleZoneBoundaryModel, nullptr);
        EXPECT_EQ(pVisibleZoneBoundaryModel->GetNameHash(), bStringHash("MARKER_BOUNDARY"));
        if (i == 0)
            first = pVisibleZoneBoundaryModel;
        EXPECT_EQ(pVisibleZoneBoundaryModel, first);
    }
    CloseVisibleZones();
    EXPECT_EQ(pVisibleZoneBoundaryModel, nullptr);
}

TEST(VisibleSections, StreamedSectionsTakeTheBoundaryOfTheirBaseSection) {
    trackw::VisibleSections v = TwoSquares();
    // Differs from the usual 10, so the test fails if the loader or the streamer ignores the
    // offset stored in the region.
    v.LODOffset = 5;
    ChunkWriter w = Written(v);
    w.AlignChunk(16);
    std::vector<trackw::Section> sections(3);
    // One section with its own boundary, one that is 101 + 5 and so the distant version of 101,
    // and one for which no boundary exists.
    const int numbers[3] = {101, 106, 103};
    for (int i = 0; i < 3; ++i) {
        sections[i].Name = "S" + std::to_string(numbers[i]);
        sections[i].Number = numbers[i];
        sections[i].Size = 128;
    }
    trackw::WriteSections(w, sections);
    {
        LoadedTrackChunks loaded(w);
        EXPECT_EQ(ScenerySectionLODOffset, 5);
        // Called after the load, because the boundaries it gives to the streamed sections belong
        // to the loaded region.
        TheTrackStreamer.InitRegion("TRACKS\\STREAMTEST.BUN", false);
        VisibleSectionBoundary *a1 = TheVisibleSectionManager.FindBoundary(101);
        ASSERT_NE(a1, nullptr);
        EXPECT_EQ(TheTrackStreamer.FindSection(101)->pBoundary.get(), a1);
        // 106 is A1's distant version with an offset of 5.
        EXPECT_EQ(TheTrackStreamer.FindSection(106)->pBoundary.get(), a1);
        EXPECT_EQ(TheTrackStreamer.FindSection(103)->pBoundary.get(), nullptr);
        // The streamer lets go of its sections before the brace unloads the boundaries they point
        // to.
        TheTrackStreamer.CloseRegion();
    }
    // Unloading puts the offset back to 10. It is a global, and other tests here count on that
    // value.
    EXPECT_EQ(ScenerySectionLODOffset, 10);
}

TEST(VisibleSections, PositionsFindTheirBoundaryAndDrivableSection) {
    LoadedTrackChunks loaded(Written(TwoSquares()));
    VisibleSectionManager &m = TheVisibleSectionManager;
    // Starts at a value that is no distance, so the 0 expected for a position inside must have
    // been written by the query.
    float d = -1;
    const bVector2 inside(5, 5);
    EXPECT_EQ(m.FindClosestBoundary(&inside, &d)->SectionNumber, 101);
    EXPECT_EQ(d, 0.0f);
    // A hit moves its boundary to the front of the list. The lookup of the east square below moves
    // 102 there in the same way.
    EXPECT_EQ(m.DrivableBoundaryList.GetHead()->SectionNumber, 101);
    const bVector2 east(15, 5);
    EXPECT_EQ(m.FindBoundary(&east)->SectionNumber, 102);
    EXPECT_EQ(m.DrivableBoundaryList.GetHead()->SectionNumber, 102);
    // 0.125 is exact in binary: a little more than the 0.1 both queries allow.
    const bVector2 near(-0.0625f, 5), far(-0.125f, 5);
    EXPECT_EQ(m.FindBoundary(&near)->SectionNumber, 101);
    EXPECT_EQ(m.FindBoundary(&far), nullptr);
    // The closest-boundary query still answers where FindBoundary gives null, and reports how far
    // outside the position is. Callers have to look at the distance and cannot take a result to
    // mean inside.
    EXPECT_NEAR(m.FindClosestBoundary(&far, &d)->GetDistanceOutside(&far, 100.0f), 0.125f, 1e-6f);
    EXPECT_NEAR(d, 0.125f, 1e-6f);
    // FindDrivableSection gives null for a position 5 units outside, even though the nearest
    // square is drivable.
    const bVector3 ground(5, 5, 0), off(-5, 5, 0);
    EXPECT_EQ(m.FindDrivableSection(&ground)->SectionNumber, 101);
    EXPECT_EQ(m.FindDrivableSection(&off), nullptr);
    const bVector2 nowhere(1000, 1000);
    EXPECT_EQ(m.FindBoundary(&nowhere), nullptr);
}

// A lookup that lands inside a boundary moves it to the front and keeps
// the others in their order; one that only comes near moves nothing. The
// list stays whole both ways however the lookups alternate, the tail and
// the head themselves among them.
TEST(VisibleSections, LookupsMoveTheBoundaryTheyLandInToTheFrontAndKeepTheListWhole) {
    trackw::VisibleSections v;
    // Three squares in a row along x: 101 covers 0 to 10, 102 covers 10 to 20 and 103 covers 20 to
    // 30. The lookups avoid x = 10 and x = 20, where two squares share an edge.
    for (int i = 0; i < 3; ++i)
        v.Boundaries.push_back(SquareBoundary(101 + i, i * 10.0f, 0, i * 10.0f + 10, 10));
    const struct {
        const char *name;
        std::vector<float> xs; // looked up at (x, 5)
    } cases[] = {
        {"two in turn", {15, 5, 15, 5, 15, 5}},
        {"the tail, then the head", {25, 25, 5, 25}},
        {"the middle among the others", {15, 25, 15, 5, 15}},
        {"near the first and nowhere", {25, -0.05f, 1000, 15}},
    };
    for (const auto &c : cases) {
        // Loaded again for each row, so every row starts from the order 101, 102, 103.
        LoadedTrackChunks loaded(Written(v));
        bTList32<VisibleSectionBoundary> &list = TheVisibleSectionManager.DrivableBoundaryList;
        std::vector<int> order = {101, 102, 103};
        for (float x : c.xs) {
            const bVector2 p(x, 5);
            float d;
            TheVisibleSectionManager.FindClosestBoundary(&p, &d);
            // Keeps the expected order by hand. For x = 25 the hit is 101 + 2 = 103, which goes to
            // the front. The second row thus runs 103 101 102, the same again, 101 103 102 and 103
            // 101 102. Positions outside 0 to 30 change nothing.
            if (x > 0 && x < 30) {
                const int hit = 101 + static_cast<int>(x / 10);
                order.erase(std::find(order.begin(), order.end(), hit));
                order.insert(order.begin(), hit);
            }
            std::vector<int> forward, backward;
            // The walk stops after 8 entries, so a list whose links form a ring fails the
            // comparison and does not hang the test.
            for (VisibleSectionBoundary *b = list.GetHead(); b && forward.size() < 8; b = b->GetNext())
                forward.push_back(b->SectionNumber);
            // Walks from the tail but inserts at the front, so the result can be compared with the
            // same order. A wrong back link shows here even when the forward links are right.
            for (VisibleSectionBoundary *b = list.GetTail(); b && backward.size() < 8; b = b->GetPrev())
                backward.insert(backward.begin(), b->SectionNumber);
            EXPECT_EQ(forward, order) << c.name << ", after " << x;
            EXPECT_EQ(backward, order) << c.name << ", after " << x;
        }
    }
}

TEST(VisibleSections, AStackedSectionIsFoundOnlyAboveItsElevationTriangle) {
    LoadedTrackChunks loaded(Written(TwoSquares()));
    VisibleSectionManager &m = TheVisibleSectionManager;
    // The third row is outside the triangle because 18 + 8 = 26 is more than 20, while 12 + 2 = 14
    // is within it. Height decides between the first two rows, as the triangle lies at 10.
    const struct {
        float x, y, z;
        int section;
        uint32_t depth;
    } cases[] = {
        {12, 2, 11, 201, 0xB0B}, // on the bridge
        {12, 2, 5, 102, 0},      // under it
        {18, 8, 11, 102, 0},     // past the triangle's long side
        {5, 5, 11, 101, 0},      // the other square has no stack
    };
    for (const auto &c : cases) {
        const bVector3 p(c.x, c.y, c.z);
        EXPECT_EQ(m.GetDepthName(&p), c.depth) << c.x << "," << c.y << "," << c.z;
        DrivableScenerySection *d = m.FindDrivableSection(&p);
        // Guards the access below. Each of these positions has a drivable section, with or without
        // a stack above it.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->SectionNumber, c.section) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(VisibleSections, ALoadingSectionListsWhatItsSectionsSeeThenItsExtrasOnce) {
    LoadedTrackChunks loaded(Written(TwoSquares()));
    VisibleSectionManager &m = TheVisibleSectionManager;
    LoadingSection *start = m.FindLoadingSection(101);
    int out[16];
    // 101 contributes 101, 102 and 111, then 102 adds only 2505, since its other entries are
    // already listed. Of the extras, 2505 is a duplicate and is skipped, which leaves 103.
    const int n = m.GetSectionsToLoad(start, out, 16);
    // 103 is a drivable base section: its distant 113 comes with it.
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{101, 102, 111, 2505, 103, 113}));
    // With room for two, the list is cut to its first two entries and the return value is the
    // number written, not the number wanted.
    EXPECT_EQ(m.GetSectionsToLoad(start, out, 2), 2);
    EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{101, 102}));
    EXPECT_EQ(m.GetSectionsToLoad(nullptr, out, 16), 0);
}

TEST(VisibleSections, DrivableListsAddRemoveAndSortWithinTheirCapacity) {
    LoadedTrackChunks loaded(Written(TwoSquares()));
    DrivableScenerySection *a2 = TheVisibleSectionManager.FindDrivableSection(102);
    // The section starts with three of its four places in use. A duplicate is refused before it
    // can take the last one.
    EXPECT_FALSE(a2->AddVisibleSection(101)); // already there
    EXPECT_TRUE(a2->AddVisibleSection(300));
    // This is the highest count reached, not the current one. It is still 4 at the end, after a
    // removal has brought the list down to three.
    EXPECT_EQ(a2->MostVisibleSections, 4);
    EXPECT_FALSE(a2->AddVisibleSection(301)); // full
    a2->SortVisibleSections();
    EXPECT_EQ(Visible(a2), (std::vector<int>{101, 102, 300, 2505}));
    EXPECT_TRUE(a2->RemoveVisibleSection(102));
    EXPECT_FALSE(a2->RemoveVisibleSection(102));
    EXPECT_EQ(Visible(a2), (std::vector<int>{101, 300, 2505}));
    // Removal closes the gap by moving later entries forward and clears the place that becomes
    // free at the end.
    EXPECT_EQ(a2->VisibleSections()[3], 0);
    EXPECT_EQ(a2->MostVisibleSections, 4);
}

TEST(VisibleSections, OverlaysChangeTheListsAndTheirUndoRestoresThem) {
    ChunkWriter w = Written(TwoSquares());
    // True adds the second section to the first one's list and false removes it. Adding 102 to 101
    // changes nothing because it is already visible there, and 999 has no drivable record, so only
    // the first and third entries take effect.
    trackw::WriteOverlay(w, "Bridge",
                         {{true, 101, 201}, {true, 101, 102}, {false, 102, 2505}, {true, 999, 5}});
    trackw::WriteOverlay(w, "Other", {{false, 101, 111}});
    LoadedTrackChunks loaded(w);
    VisibleSectionManager &m = TheVisibleSectionManager;
    DrivableScenerySection *a1 = m.FindDrivableSection(101);
    DrivableScenerySection *a2 = m.FindDrivableSection(102);
    const std::vector<int> a1Before = Visible(a1);
    // The counter is a global that may already be raised, so the checks are relative to this
    // value.
    const int culler = DisablePrecullerCounter;
    // Cleared so that the check after activation shows the overlay itself asked for the refresh.
    TheTrackStreamer.CurrentZoneNeedsRefreshing = false;
    // The overlay was written as "Bridge", so finding it by this name shows that the case of
    // letters does not matter.
    m.ActivateOverlay("bridge");
    ASSERT_NE(m.pActiveOverlay, nullptr);
    EXPECT_EQ(DisablePrecullerCounter, culler + 1);
    EXPECT_TRUE(TheTrackStreamer.CurrentZoneNeedsRefreshing);
    EXPECT_EQ(Visible(a1), (std::vector<int>{101, 102, 111, 201}));
    EXPECT_EQ(Visible(a2), (std::vector<int>{101, 102}));
    // Only the two changes that changed something are undone.
    ASSERT_NE(m.pUndoOverlay, nullptr);
    EXPECT_STREQ(m.pUndoOverlay->Name, "Undo");
    EXPECT_EQ(m.pUndoOverlay->NumEntries, 2);
    VisibleSectionOverlay *active = m.pActiveOverlay;
    // Activating the active overlay again is a no-op. If it were applied twice, the counter would
    // rise once more and no longer match a single deactivation.
    m.ActivateOverlay("Bridge");
    EXPECT_EQ(m.pActiveOverlay, active);
    EXPECT_EQ(DisablePrecullerCounter, culler + 1);
    // Switching first undoes Bridge, which takes 201 from 101 and gives 2505 back to 102. Then
    // Other removes 111 from 101. The counter stays one above its start, since one overlay is
    // still active.
    m.ActivateOverlay("Other");
    EXPECT_EQ(Visible(a1), (std::vector<int>{101, 102}));
    // A list that changed stays sorted.
    EXPECT_EQ(Visible(a2), (std::vector<int>{101, 102, 2505}));
    EXPECT_EQ(DisablePrecullerCounter, culler + 1);
    // An unknown name leaves the current overlay in place and does not deactivate it.
    m.ActivateOverlay("missing");
    EXPECT_STREQ(m.pActiveOverlay->Name, "Other");
    m.UnactivateOverlay();
    EXPECT_EQ(m.pActiveOverlay, nullptr);
    EXPECT_EQ(m.pUndoOverlay, nullptr);
    EXPECT_EQ(DisablePrecullerCounter, culler);
    EXPECT_EQ(Visible(a1), a1Before);
    // With no overlay active the call must do nothing, or the counter would drop below its
    // starting value.
    m.UnactivateOverlay();
    EXPECT_EQ(DisablePrecullerCounter, culler);
}

TEST(VisibleSections, UnloadingTheActiveOverlayTakesItsChangesWithIt) {
    const int culler = DisablePrecullerCounter;
    ChunkWriter region = Written(TwoSquares());
    // The region is held by the outer scope and the overlay by the inner one, so the overlay is
    // unloaded while the lists it changed are still there.
    LoadedTrackChunks loaded(region);
    const std::vector<int> before = Visible(TheVisibleSectionManager.FindDrivableSection(101));
    {
        ChunkWriter w;
        trackw::WriteOverlay(w, "Bridge", {{true, 101, 201}});
        LoadedTrackChunks overlay(w);
        TheVisibleSectionManager.ActivateOverlay("Bridge");
        EXPECT_TRUE(TheVisibleSectionManager.FindDrivableSection(101)->IsSectionVisible(201));
    }
    // Unloading the overlay undoes its change first, then takes it off the list. No pointer to the
    // freed data may remain, and the counter has to come back down as with an ordinary
    // deactivation.
    EXPECT_EQ(TheVisibleSectionManager.pActiveOverlay, nullptr);
    EXPECT_TRUE(TheVisibleSectionManager.OverlayList.IsEmpty());
    EXPECT_EQ(DisablePrecullerCounter, culler);
    EXPECT_EQ(Visible(TheVisibleSectionManager.FindDrivableSection(101)), before);
}

TEST(VisibleSections, DamagedChunksAreRefusedWithOneMessage) {
    struct Case {
        const char *name;
        void (*damage)(trackw::VisibleSections &);
        const char *message;
    } cases[] = {
        {"17 boundary points", [](trackw::VisibleSections &v) { v.Boundaries[0].Points.resize(17); },
         "more than 16 points"},
        {"capacity 82", [](trackw::VisibleSections &v) { v.Drivables[1].Capacity = 82; }, "more than 80"},
        {"count past capacity", [](trackw::VisibleSections &v) { v.Drivables[1].Capacity = 2; },
         "count passes its capacity"},
        {"odd capacity", [](trackw::VisibleSections &v) { v.Drivables[0].Capacity = 3; }, "4-byte boundary"},
        {"17 drivable sections", [](trackw::VisibleSections &v) { v.Loading[0].Drivable.resize(17, 101); },
         "count passes its table"},
        {"9 extra sections", [](trackw::VisibleSections &v) { v.Loading[0].Extra.resize(9, 101); },
         "count passes its table"},
        {"offset 0", [](trackw::VisibleSections &v) { v.LODOffset = 0; }, "level-of-detail offset"},
        {"offset 60", [](trackw::VisibleSections &v) { v.LODOffset = 60; }, "level-of-detail offset"},
    };
    for (const Case &c : cases) {
        trackw::VisibleSections v = TwoSquares();
        c.damage(v);
        // Created before the load, so that it catches what the loader prints.
        PrintCapture print;
        LoadedTrackChunks loaded(Written(v));
        // One bad record refuses the whole region: the info pointer stays null and the records
        // that were fine are not left in the lists.
        EXPECT_EQ(TheVisibleSectionManager.pInfo, nullptr) << c.name;
        EXPECT_TRUE(TheVisibleSectionManager.DrivableSectionList.IsEmpty()) << c.name;
        EXPECT_NE(print.Get().find(c.message), std::string::npos) << c.name << ": " << print.Get();
        // The first and last occurrence are at the same position only if the word appears no more
        // than once, so one damaged field does not set off a run of messages.
        EXPECT_EQ(print.Get().find("ERROR"), print.Get().rfind("ERROR")) << c.name << ": " << print.Get();
    }
}

TEST(VisibleSections, RecordsRunningPastTheirChunkAreRefused) {
    // Each sub-chunk in turn loses its last 4 bytes (the container shrinks with it).
    const unsigned int subs[] = {BCHUNK_VISIBLE_SECTION_INFO, BCHUNK_VISIBLE_SECTION_BOUNDARIES,
                                 BCHUNK_VISIBLE_SECTION_DRIVABLES, BCHUNK_VISIBLE_SECTION_LOADING};
    for (unsigned int id : subs) {
        ChunkWriter w = Written(TwoSquares());
        std::vector<uint8_t> &b = w.MutableBytes();
        // Steps through the bytes one 4-byte word at a time and gives the position of the first
        // match, or the size of the data if there is none. The bound leaves room for the 8-byte
        // header of a match.
        auto find = [&](uint32_t want) {
            for (size_t at = 0; at + 8 <= b.size(); at += 4) {
                uint32_t word;
                std::memcpy(&word, &b[at], 4);
                if (word == want)
                    return at;
            }
            return b.size();
        };
        const size_t container = find(BCHUNK_VISIBLE_SECTIONS), at = find(id);
        ASSERT_LT(at, b.size()) << std::hex << id;
        // Both headers must shrink by 4, or the container would no longer match its contents and
        // could be refused for that reason. Only the second round erases bytes. They lie behind
        // both headers, so the two positions stay valid.
        for (size_t header : {container, at}) {
            int32_t size;
            std::memcpy(&size, &b[header + 4], 4);
            if (header == at)
                b.erase(b.begin() + static_cast<long>(at + 8 + size - 4),
                        b.begin() + static_cast<long>(at + 8 + size));
            size -= 4;
            std::memcpy(&b[header + 4], &size, 4);
        }
        PrintCapture print;
        LoadedTrackChunks loaded(w);
        // The record then ends 4 bytes beyond its chunk, and the loader has to notice this from
        // the sizes before it links anything into the lists.
        EXPECT_EQ(TheVisibleSectionManager.pInfo, nullptr) << std::hex << id;
        EXPECT_NE(print.Get().find("refused"), std::string::npos) << std::hex << id << ": " << print.Get();
    }
}

TEST(VisibleSections, ASubChunkOffItsBoundaryIsRefusedWhateverItsKind) {
    // Two sub-chunks of no kind the loader knows close the container, the
    // second one byte past a 4-byte boundary.
    ChunkWriter w = Written(TwoSquares());
    std::vector<uint8_t> &b = w.MutableBytes();
    size_t container = 0;
    for (; container + 8 <= b.size(); container += 4) {
        uint32_t word;
        std::memcpy(&word, &b[container], 4);
        if (word == BCHUNK_VISIBLE_SECTIONS)
            break;
    }
    int32_t size;
    std::memcpy(&size, &b[container + 4], 4);
    // The new sub-chunks are appended to the end of the data, so they belong to the container only
    // if it is the last thing there.
    ASSERT_EQ(container + 8 + static_cast<size_t>(size), b.size()) << "the container ends the file";
    // The first sub-chunk is an 8-byte header and one byte of data, 9 bytes in all, which puts the
    // header of the second, 0x00012346, one byte past a 4-byte boundary. The second has no data,
    // so 17 bytes are added.
    const uint8_t tail[] = {0x45, 0x23, 0x01, 0x00, 1, 0, 0, 0, 0xAB, 0x46, 0x23, 0x01, 0x00, 0, 0, 0, 0};
    b.insert(b.end(), std::begin(tail), std::end(tail));
    // The container has to grow by the same 17 bytes, or the loader would stop before reaching the
    // new sub-chunks.
    size += static_cast<int32_t>(sizeof(tail));
    std::memcpy(&b[container + 4], &size, 4);
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    EXPECT_EQ(TheVisibleSectionManager.pInfo, nullptr);
    EXPECT_TRUE(TheVisibleSectionManager.DrivableSectionList.IsEmpty());
    // The message names the second sub-chunk. The first one, though unknown as well, starts on a
    // boundary and is not what the region is refused for.
    EXPECT_NE(print.Get().find("sub-chunk 0x00012346 is not on a 4-byte boundary"), std::string::npos)
        << print.Get();
}

TEST(VisibleSections, OverlaysOfTooManyEntriesOrPastTheirChunkAreRefused) {
    // One entry more than the limit, so 4097 where the message speaks of 4096.
    std::vector<trackw::OverlayChange> many(VisibleSectionOverlay::kMaxEntries + 1);
    ChunkWriter w;
    trackw::WriteOverlay(w, "Many", many);
    trackw::WriteOverlay(w, "Cut", {{true, 101, 102}});
    std::vector<uint8_t> &b = w.MutableBytes();
    // The second overlay claims a second entry its chunk does not hold.
    const char cut[] = "Cut";
    // sizeof takes in the terminating zero, so the search matches the complete name and not the
    // beginning of a longer one.
    const auto name = std::search(b.begin(), b.end(), cut, cut + sizeof(cut));
    // The entry count is 40 bytes behind the start of the name, and its low byte is changed from 1
    // to 2. This has to happen before the next overlay is written, because growing the vector may
    // invalidate the iterator.
    ASSERT_NE(name, b.end());
    *(name + 40) = 2;
    trackw::WriteOverlay(w, "Good", {{true, 101, 102}});
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    // Each overlay is judged by itself: the two bad ones are dropped and the good one behind them
    // still loads.
    ASSERT_EQ(TheVisibleSectionManager.OverlayList.CountElements(), 1);
    EXPECT_STREQ(TheVisibleSectionManager.OverlayList.GetHead()->Name, "Good");
    EXPECT_NE(print.Get().find("more than 4096 entries"), std::string::npos) << print.Get();
    EXPECT_NE(print.Get().find("run past the chunk"), std::string::npos) << print.Get();
}

TEST(VisibleSections, UserInfosAreCountedPerSectionAndTheFreeRecordsRunOut) {
    VisibleSectionManager &m = TheVisibleSectionManager;
    // The manager is shared between tests, so the counts are compared with this value and not with
    // zero.
    const int before = m.NumAllocatedUserInfo;
    VisibleSectionUserInfo *a = m.AllocateUserInfo(101);
    ASSERT_NE(a, nullptr);
    // A second request for the same section returns the same record and raises its reference
    // count. The number of records in use goes up by one only.
    EXPECT_EQ(m.AllocateUserInfo(101), a);
    EXPECT_EQ(a->ReferenceCount, 2);
    EXPECT_EQ(m.NumAllocatedUserInfo, before + 1);
    // -1 and kNumSectionNumbers are the first values outside the valid section numbers on either
    // side.
    EXPECT_EQ(m.AllocateUserInfo(-1), nullptr);
    EXPECT_EQ(m.AllocateUserInfo(kNumSectionNumbers), nullptr);
    // Each release matches one allocation. The first lowers the count from 2 to 1 and the record
    // stays, and the second frees it.
    m.UnallocateUserInfo(101);
    EXPECT_EQ(m.GetUserInfo(101), a);
    m.UnallocateUserInfo(101);
    EXPECT_EQ(m.GetUserInfo(101), nullptr);
    EXPECT_EQ(m.NumAllocatedUserInfo, before);
    m.UnallocateUserInfo(101); // no record: nothing happens
    EXPECT_EQ(m.NumAllocatedUserInfo, before);
    {
        PrintCapture print;
        int taken = 0;
        // Takes one record for each section from 0 upwards until none is left. Every success must
        // use a new record, so the number taken is the maximum less those in use at the start.
        for (int s = 0; s < kNumSectionNumbers && m.AllocateUserInfo(s); ++s)
            ++taken;
        EXPECT_EQ(m.NumAllocatedUserInfo, VisibleSectionManager::kMaxUserInfos);
        EXPECT_EQ(taken, VisibleSectionManager::kMaxUserInfos - before);
        EXPECT_NE(print.Get().find("no user info left"), std::string::npos);
        // Releases exactly the sections taken above, so the free records are back for later tests.
        for (int s = 0; s < taken; ++s)
            m.UnallocateUserInfo(s);
    }
    EXPECT_EQ(m.NumAllocatedUserInfo, before);
}

TEST(VisibleSections, SectionNamesAndTheirTwoPlayerNumbers) {
    // The conversions below depend on this global, so a value left over from another region would
    // make them fail for the wrong reason.
    ASSERT_EQ(ScenerySectionLODOffset, 10);
    EXPECT_STREQ(GetScenerySectionName(0), "--");
    EXPECT_STREQ(GetScenerySectionName(-3), "--");
    // The hundreds give the letter and the rest the number: 1234 is the 12th letter, L, and 34,
    // while 101 is the first letter and 1.
    EXPECT_STREQ(GetScenerySectionName(1234), "L34");
    EXPECT_STREQ(GetScenerySectionName(101), "A1");
    const struct {
        int one, two;
    } pairs[] = {{2512, 2312}, {2412, 2112}, {339, 1339}, {313, 1313}, {520, 1520}, {512, 1512}, {620, 620}};
    for (const auto &p : pairs)
        EXPECT_EQ(Get2PlayerSectionNumber(p.one), p.two) << p.one;
    EXPECT_EQ(Get1PlayerSectionNumber(1313, "PSX2"), 313);
    EXPECT_EQ(Get1PlayerSectionNumber(1339, "PSX2"), 339);
    EXPECT_EQ(Get1PlayerSectionNumber(620, "PSX2"), 620);
    // Two steps: 1313 goes back to its one-player number 313, which is a distant section, and
    // taking off the offset of 10 gives 303. 111 needs only the second step, and 2505 neither.
    EXPECT_EQ(GetBoundarySectionNumber(1313, "PSX2"), 303);
    EXPECT_EQ(GetBoundarySectionNumber(111, "PSX2"), 101);
    EXPECT_EQ(GetBoundarySectionNumber(2505, "PSX2"), 2505);
}

TEST(VisibleSections, GroupPrefixesAndEnabledGroups) {
    VisibleSectionManager &m = TheVisibleSectionManager;
    ASSERT_NE(m.GetGroupInfo("scenery_group_door"), nullptr);
    EXPECT_TRUE(m.GetGroupInfo("scenery_group_door")->UsedForTopology);
    EXPECT_FALSE(m.GetGroupInfo("FREE_ROAM_2")->UsedForTopology);
    // Groups are found by prefix, whatever the case of the letters. The underscore belongs to the
    // prefix and keeps BARRIER_ and BARRIERS_ apart, and a name shorter than the prefix, such as
    // BARRIE, matches nothing.
    EXPECT_STREQ(m.GetGroupInfo("barrier_wall")->SelectionSetName, "BARRIER_");
    EXPECT_STREQ(m.GetGroupInfo("BARRIERS_X")->SelectionSetName, "BARRIERS_");
    EXPECT_EQ(m.GetGroupInfo("BARRIE"), nullptr);
    // The enabled groups belong to the shared manager, so they are saved here and copied back at
    // the end.
    uint32_t saved[VisibleSectionManager::kMaxEnabledGroups];
    std::memcpy(saved, m.EnabledGroups, sizeof(saved));
    std::memset(m.EnabledGroups, 0, sizeof(saved));
    // Enables one group more than there are places. The last place must still hold 1000 + 255 =
    // 1255, so group 1256 is dropped and neither replaces an entry nor writes past the array.
    for (int i = 0; i < VisibleSectionManager::kMaxEnabledGroups + 1; ++i)
        m.EnableGroup(1000 + i);
    EXPECT_EQ(m.EnabledGroups[0], 1000u);
    EXPECT_EQ(m.EnabledGroups[VisibleSectionManager::kMaxEnabledGroups - 1], 1255u);
    std::memcpy(m.EnabledGroups, saved, sizeof(saved));
}
