// The track's data chunks through their registered loaders: the region's
// section table with its disc bundles, path zones and their lookup cache,
// path barriers, position markers and track boxes; damaged chunks refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/TrackChunks.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldScenery.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// Only these four fields are set; the others keep the writer's defaults, so a test that needs a
// damaged or unusual section changes one field afterwards.
trackw::Section Sec(int number, int32_t offset, int32_t size) {
    trackw::Section s;
    s.Name = "S" + std::to_string(number);
    s.Number = number;
    s.FileOffset = offset;
    s.Size = size;
    return s;
}

// Lists the four corners in order round the square, starting at (x0, y0). No bounding box is set
// here, although a loaded zone has one: the nine-zone test reads BBoxMin.x back as 40.
trackw::Zone Square(int type, float x0, float y0, float x1, float y1) {
    trackw::Zone z;
    z.Type = type;
    z.Points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return z;
}

} // namespace

TEST(TrackData, EveryTrackChunkHasItsLoaderAndTheBoxChunkIsNamedByItsHash) {
    // Registers the loaders, which has to come before the FindLoader lookups below.
    InitTrackLoaders();
    // The id is the hash of the chunk's own name with the top bit cleared, so changing the
    // spelling of the name would change the id.
    EXPECT_EQ(BCHUNK_TRACK_OBB, bStringHash("BCHUNK_TRACK_OBB") & 0x7FFFFFFFu);
    for (unsigned int id :
         {BCHUNK_TRACK_OBB, BCHUNK_TRACK_POSITION_MARKERS, BCHUNK_TRACKINFO, BCHUNK_TRACK_PATH,
          BCHUNK_TRACK_PATH_BARRIERS, BCHUNK_TRACKSTREAMER_SECTIONS, BCHUNK_TRACKSTREAMER_DISC_BUNDLES,
          BCHUNK_TRACKSTREAMER_INFO, BCHUNK_TRACKSTREAMER_BARRIERS})
        EXPECT_NE(bChunkLoader::FindLoader(id), nullptr) << std::hex << id;
    // A chunk id that none of the four loaders called below accepts. Each must answer 0 to show
    // that it did not take the chunk. The size is 0, so there is no payload to read.
    bChunk other{0x34114, 0};
    EXPECT_EQ(LoaderTrackStreamer(&other), 0);
    EXPECT_EQ(LoaderTrackPath(&other), 0);
    EXPECT_EQ(LoaderTrackPositionMarkers(&other), 0);
    EXPECT_EQ(LoaderTrackOBB(&other), 0);
}

TEST(TrackData, TheSectionTableIsUsedInPlaceWithItsRunTimeFieldsClearedAndAnOddTailIgnored) {
    ChunkWriter w;
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_SECTIONS);
    // Zeroed first, so only the fields set below carry values and the name needs no padding of its
    // own; the three bytes copied into it include the terminator.
    TrackStreamingSection t{};
    std::memcpy(t.SectionName, "A3", 3);
    t.SectionNumber = 103;
    t.FileType = TRACK_STREAMING_FILE_REGION;
    t.Size = t.CompressedSize = 4096;
    t.Status = TrackStreamingSection::ACTIVATED; // damaged run-time words
    t.pMemory.Offset = 0x1234;
    w.Write(&t, sizeof(t));
    // A section record is 92 bytes, so 93 bytes hold one whole record and one byte over. The
    // loader has to round down rather than refuse the chunk.
    w.WriteU8(7); // 93 bytes: one section
    w.EndChunk();
    {
        // The chunks stay loaded only as long as this object lives. The inner block ends its life
        // early, so that the checks after it see the streamer with its table taken away.
        LoadedTrackChunks loaded(w);
        ASSERT_EQ(TheTrackStreamer.NumTrackStreamingSections, 1);
        TrackStreamingSection *s = TheTrackStreamer.FindSection(103);
        ASSERT_NE(s, nullptr);
        // The payload was aligned to 16 and the chunk header takes 8 bytes, so the record starts
        // at byte 16 of the loaded buffer. An equal address proves that the table was not copied.
        EXPECT_EQ(reinterpret_cast<char *>(s), loaded.Bytes() + 16);
        EXPECT_EQ(s->Status, TrackStreamingSection::UNLOADED);
        EXPECT_EQ(s->pMemory.Offset, 0u);
        EXPECT_STREQ(s->SectionName, "A3");
        EXPECT_EQ(TheTrackStreamer.FindSection(104), nullptr);
    }
    EXPECT_EQ(TheTrackStreamer.NumTrackStreamingSections, 0);
    EXPECT_EQ(TheTrackStreamer.pTrackStreamingSections, nullptr);
}

TEST(TrackData, ASectionWhoseBytesCannotExistRefusesTheTableWithAMessage) {
    struct Case {
        const char *what;
        void (*damage)(trackw::Section &);
        const char *message;
    };
    // Each case spoils one rule and leaves the other section whole. In the range case, 0x7FFFFF00
    // + 2048 = 0x80000700, which is above the largest signed 32-bit value, 0x7FFFFFFF, although
    // offset and size are each valid alone.
    const Case cases[] = {
        {"file type", [](trackw::Section &s) { s.FileType = 2; }, "an unknown file type"},
        {"offset", [](trackw::Section &s) { s.FileOffset = -128; }, "a negative offset or size"},
        {"size", [](trackw::Section &s) { s.Size = -1; }, "a negative offset or size"},
        {"stored", [](trackw::Section &s) { s.CompressedSize = s.Size + 1; }, "more stored bytes"},
        {"permanent", [](trackw::Section &s) { s.PermSize = s.Size + 1; }, "a permanent size above"},
        {"range", [](trackw::Section &s) { s.FileOffset = 0x7FFFFF00; }, "a range past the largest file"},
    };
    for (const Case &c : cases) {
        // The damaged section comes second, behind a good one, so a count of 0 shows that one bad
        // record refuses the whole table and not only itself.
        std::vector<trackw::Section> sections = {Sec(101, 0, 2048), Sec(102, 2048, 2048)};
        c.damage(sections[1]);
        ChunkWriter w;
        trackw::WriteSections(w, sections);
        // Has to exist before the chunks load, because the message is printed during loading.
        PrintCapture print;
        LoadedTrackChunks loaded(w);
        EXPECT_EQ(TheTrackStreamer.NumTrackStreamingSections, 0) << c.what;
        EXPECT_NE(print.Get().find("section 102 has " + std::string(c.message)), std::string::npos)
            << c.what << ": " << print.Get();
    }
    // Sizes each possible but adding up past what the amounts to load can count.
    ChunkWriter w;
    // 0x40000000 + 0x40000000 + 0x100 = 2147483904, which no longer fits a signed 32-bit count.
    // All three start at offset 0, so no single range is too long and only the sum can be at
    // fault.
    trackw::WriteSections(w, {Sec(101, 0, 0x40000000), Sec(102, 0, 0x40000000), Sec(103, 0, 0x100)});
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    EXPECT_EQ(TheTrackStreamer.NumTrackStreamingSections, 0);
    EXPECT_NE(print.Get().find("sizes add up to 2147483904 bytes, past 2 GB"), std::string::npos)
        << print.Get();
}

TEST(TrackData, DiscBundlesResolveTheirMembersAndOnesThatDoNotFitLoseThem) {
    // Three sections of 256 bytes lie end to end in the file, at 0, 256 and 512. The bundle ranges
    // below are built on these places.
    std::vector<trackw::Section> sections = {Sec(101, 0, 256), Sec(102, 256, 256), Sec(103, 512, 256)};
    std::vector<trackw::DiscBundle> bundles(6);
    bundles[0] = {"EMPTY", 0, 0, {}};
    // A member is a section number and its place in the bundle in units of 128 bytes: 102 at 2
    // starts at byte 256 and ends at 512, exactly the bundle's size. Section 999 is not in the
    // table; it stays unresolved without costing the bundle its other members.
    bundles[1] = {"GOOD", 0, 512, {{101, 0}, {102, 2}, {999, 0}}};
    bundles[2] = {"SHORT", 256, 256, {{102, 0}, {103, 1}}}; // 103 ends at 384 > 256
    // The range ends at 512 + 1024 = 1536.
    bundles[3] = {"FAR", 512, 1024, {{103, 0}}};            // past the 1024-byte stream
    // The range of 768 bytes fits the stream and section 101 at place 0 fits the range, but there
    // are 33 members where 32 are allowed.
    bundles[4] = {"MANY", 0, 768, {}};
    for (int i = 0; i < 33; ++i)
        bundles[4].Members.push_back({101, 0});
    // Every member fits, the last ending at 4 * 128 + 256 = 768, but 101 appears twice. The
    // control byte and the quote in the name must come out escaped, as \x01 and \x22, in the
    // message checked below.
    bundles[5] = {"TW\x01\"CE", 0, 768, {{101, 0}, {102, 2}, {101, 4}}}; // a damaged name
    ChunkWriter w;
    trackw::WriteSections(w, sections);
    trackw::WriteDiscBundles(w, bundles);
    // Written last, so the length of the stream is not yet known when the bundles load. The range
    // check on FAR therefore depends on the bundles being resolved again when this chunk arrives.
    trackw::WriteStreamInfo(w, 0, 1024);
    // What the file holds in the run-time words of the refused bundle's
    // members, past the 32 it may have too.
    std::vector<uint8_t> &bytes = w.MutableBytes();
    // The name comes after two 4-byte words, so stepping back 8 bytes from it gives the start of
    // the bundle's record.
    const size_t many = std::string(bytes.begin(), bytes.end()).find("MANY") - 8;
    // After the 20-byte head each member takes 8 bytes, the pointer word being the second half:
    // member 0 has it at byte 24 and member 32 at 20 + 256 + 4 = 280. The loop fills all 33, so a
    // clearing pass that stopped at the limit of 32 would leave one behind.
    for (int m = 0; m < 33; ++m)
        std::memset(bytes.data() + many + 20 + 8 * m + 4, 0x11, 4);
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    // A bundle without members is 20 bytes and the next follows at once.
    DiscBundleSection *b = TheTrackStreamer.pDiscBundleSections;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetMemoryImageSize(), 20);
    b = b->GetMemoryImageNext();
    EXPECT_STREQ(b->SectionName, "GOOD");
    EXPECT_EQ(b->Members[0].pSection.get(), TheTrackStreamer.FindSection(101));
    EXPECT_EQ(b->Members[1].pSection.get(), TheTrackStreamer.FindSection(102));
    EXPECT_EQ(b->Members[2].pSection.get(), nullptr);
    // EMPTY and GOOD have already been passed, so the count starts at two. The walk steps by each
    // bundle's own size, and pLastDiscBundleSection is the end of the run, not its last bundle.
    int seen = 2;
    for (b = b->GetMemoryImageNext(); b < TheTrackStreamer.pLastDiscBundleSection;
         b = b->GetMemoryImageNext()) {
        ++seen;
        // A refused bundle stays in the run with its member count, so code that walks it still
        // meets the members. Their pointers must be null, including those filled with 0x11 above.
        for (int m = 0; m < b->NumMembers; ++m)
            EXPECT_EQ(b->Members[m].pSection.Offset, 0u) << b->SectionName;
    }
    EXPECT_EQ(seen, 6);
    for (const char *text :
         {"\"SHORT\" has a member past the end", "\"FAR\" has a range past the end of the stream",
          "\"MANY\" has more than 32 members", "\"TW\\x01\\x22CE\" has a section named twice"}) {
        // Told once, though each of the three chunks resolves the bundles.
        const size_t at = print.Get().find(text);
        EXPECT_NE(at, std::string::npos) << text << "\n" << print.Get();
        EXPECT_EQ(print.Get().find(text, at + 1), std::string::npos) << text << "\n" << print.Get();
    }
}

TEST(TrackData, ABundleRunningPastItsChunkEndsTheRunThere) {
    ChunkWriter w;
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_DISC_BUNDLES);
    // Writes two heads of 4 + 4 + 11 + 1 = 20 bytes. The first bundle is complete with no members;
    // the second claims two.
    for (int8_t members : {0, 2}) {
        w.WriteI32(0);
        w.WriteI32(128);
        // Eleven bytes: six letters, the four zeros written out and the terminator the literal
        // adds.
        w.Write("BUNDLE\0\0\0\0", 11);
        w.WriteU8(static_cast<uint8_t>(members));
    }
    // The second bundle starts at byte 20 and claims 20 + 2 * 8 = 36 bytes, so it would end at 56,
    // but the chunk stops at 48.
    w.WriteU32(0x00650065); // one member of the two
    w.WriteU32(0);
    w.EndChunk();
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    ASSERT_NE(TheTrackStreamer.pDiscBundleSections, nullptr);
    // The end of the run is set right behind the first bundle, so the good one before the break is
    // kept and the broken one is never reached by a walk.
    EXPECT_EQ(TheTrackStreamer.pDiscBundleSections->GetMemoryImageNext(),
              TheTrackStreamer.pLastDiscBundleSection);
    EXPECT_NE(print.Get().find("disc bundle at byte 20 runs past its chunk"), std::string::npos)
        << print.Get();
}

TEST(TrackData, CombinedNumbersFollowTheLoadedTable) {
    struct Case {
        std::vector<int> present;
        int asked, expected;
    };
    // When 303 is missing and 313 is present, 313 is the answer. A number that is present is
    // returned as it is, and so is one where neither exists. The last case shows that the step of
    // ten is not taken for 2503, even with 2513 in the table.
    const Case cases[] = {
        {{313}, 303, 313}, {{303, 313}, 303, 303}, {{}, 303, 303}, {{315}, 315, 315}, {{2513}, 2503, 2503},
    };
    for (const Case &c : cases) {
        std::vector<trackw::Section> sections;
        for (int n : c.present)
            sections.push_back(Sec(n, 0, 128));
        // Keeps the table from being empty in the case that lists no sections of its own.
        sections.push_back(Sec(2500, 0, 128));
        ChunkWriter w;
        trackw::WriteSections(w, sections);
        LoadedTrackChunks loaded(w);
        EXPECT_EQ(TheTrackStreamer.GetCombinedSectionNumber(c.asked), c.expected) << c.asked;
    }
}

TEST(TrackData, ClosingTheRegionUnActivatesItsSectionsAndClearsTheirBoundaries) {
    ChunkWriter w;
    trackw::WriteSections(w, {Sec(101, 0, 128), Sec(102, 128, 128)});
    LoadedTrackChunks loaded(w);
    // Static so that the lambda can reach it without a capture. It is set to 0 separately because
    // a static keeps its value if the test runs again in the same process.
    static int calls;
    calls = 0;
    // Adds 1 only when section 102 is reported as no longer active; a report of activation or of
    // another section adds 0.
    auto callback = [](int section, bool activated) { calls += section == 102 && !activated; };
    TheTrackStreamer.AddSectionActivateCallback(callback);
    // The state is set by hand, without any streaming, so that closing the region finds one active
    // section.
    TheTrackStreamer.FindSection(102)->Status = TrackStreamingSection::ACTIVATED;
    TheTrackStreamer.FindSection(101)->pBoundary.Offset = 64;
    TheTrackStreamer.InitRegion("TRACKS\\STREAMTEST.BUN", true);
    // Checked before CloseRegion, so the stale boundary of 64 is already gone once InitRegion has
    // returned.
    EXPECT_EQ(TheTrackStreamer.FindSection(101)->pBoundary.Offset, 0u);
    EXPECT_TRUE(TheTrackStreamer.SplitScreen);
    EXPECT_STREQ(TheTrackStreamer.GetRegionFilename(), "TRACKS\\STREAMTEST.BUN");
    TheTrackStreamer.CloseRegion();
    // Removed only after the region is closed, since the callback has to be in place to hear of
    // the section, and before the test ends, so later tests do not call it.
    TheTrackStreamer.RemoveSectionActivateCallback(callback);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TheTrackStreamer.FindSection(102)->Status, TrackStreamingSection::UNLOADED);
    EXPECT_EQ(TheTrackStreamer.GetRegionFilename(), nullptr);
}

TEST(TrackData, StreamInformationAndBarriersAreStoredAndAShortInformationChunkIsRefused) {
    ChunkWriter w;
    trackw::WriteStreamInfo(w, 0, 65536);
    // Each barrier is a pair of end points. The second runs from (10, 0) to (10, 10), which gives
    // the 10 read from its second point below.
    trackw::WriteStreamBarriers(w, {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}});
    {
        LoadedTrackChunks loaded(w);
        ASSERT_NE(TheTrackStreamer.pInfo, nullptr);
        EXPECT_EQ(TheTrackStreamer.pInfo->FileSize[TRACK_STREAMING_FILE_REGION], 65536);
        EXPECT_EQ(TheTrackStreamer.NumBarriers, 2);
        EXPECT_EQ(TheTrackStreamer.pBarriers[1].Points[1].y, 10.0f);
    }
    EXPECT_EQ(TheTrackStreamer.pInfo, nullptr);
    EXPECT_EQ(TheTrackStreamer.NumBarriers, 0);
    ChunkWriter shortInfo;
    shortInfo.AlignPayload(16);
    shortInfo.AddChunk(BCHUNK_TRACKSTREAMER_INFO, "abcd", 4);
    PrintCapture print;
    LoadedTrackChunks loaded(shortInfo);
    EXPECT_EQ(TheTrackStreamer.pInfo, nullptr);
    EXPECT_NE(print.Get().find("stream information of 4 bytes is too short"), std::string::npos);
}

TEST(TrackData, ZonesAreFoundByTypeThroughTheCacheRoundTheLastQuery) {
    // The point (7, 7) used below lies in the first and the last overpass and in the reset zone.
    // The reset zone must not be returned, and the overpass at 200 is too far off to be cached
    // with the others.
    std::vector<trackw::Zone> zones = {
        Square(TRACK_PATH_ZONE_OVERPASS, 0, 0, 10, 10), Square(TRACK_PATH_ZONE_RESET, 0, 0, 10, 10),
        Square(TRACK_PATH_ZONE_OVERPASS, 200, 200, 210, 210), Square(TRACK_PATH_ZONE_OVERPASS, 5, 5, 20, 20)};
    ChunkWriter w;
    trackw::WriteZones(w, zones);
    LoadedTrackChunks loaded(w);
    TrackPathManager &m = TheTrackPathManager;
    ASSERT_EQ(m.NumZones, 4);
    EXPECT_EQ(m.GetZoneInfo(TRACK_PATH_ZONE_OVERPASS).NumZones, 3);
    EXPECT_EQ(m.GetZoneInfo(TRACK_PATH_ZONE_RESET).NumZones, 1);
    // Stored sorted by type: the reset zone first.
    EXPECT_EQ(m.pZones->Type, TRACK_PATH_ZONE_RESET);
    bVector2 p(7, 7);
    // The third argument is the zone to continue after. Null starts the search; passing the last
    // result back gives the next match, and null comes back when there are no more.
    TrackPathZone *a = m.FindZone(&p, TRACK_PATH_ZONE_OVERPASS, nullptr);
    ASSERT_NE(a, nullptr);
    TrackPathZone *b = m.FindZone(&p, TRACK_PATH_ZONE_OVERPASS, a);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(m.FindZone(&p, TRACK_PATH_ZONE_OVERPASS, b), nullptr);
    const TrackPathManager::ZoneInfo &info = m.GetZoneInfo(TRACK_PATH_ZONE_OVERPASS);
    // Three queries from the same point have cost one rebuild, as the first one filled the cache
    // for the other two.
    EXPECT_EQ(info.NumCacheRebuilds, 1);
    EXPECT_EQ(info.NumCachedZones, 2);
    // 60 units on stays inside the box; 65 units on rebuilds it.
    bVector2 near(67, 7), far(72, 7);
    EXPECT_EQ(m.FindZone(&near, TRACK_PATH_ZONE_OVERPASS, nullptr), nullptr);
    EXPECT_EQ(info.NumCacheRebuilds, 1);
    EXPECT_EQ(m.FindZone(&far, TRACK_PATH_ZONE_OVERPASS, nullptr), nullptr);
    EXPECT_EQ(info.NumCacheRebuilds, 2);
    bVector2 there(205, 205);
    // The inner calls pass no point and step to the second overpass in stored order. That is the
    // square from 200 to 210, the same zone the point finds.
    EXPECT_EQ(m.FindZone(&there, TRACK_PATH_ZONE_OVERPASS, nullptr),
              m.FindZone(nullptr, TRACK_PATH_ZONE_OVERPASS,
                         m.FindZone(nullptr, TRACK_PATH_ZONE_OVERPASS, nullptr)));
    // Without a point the zones of the type come in order, then none.
    int n = 0;
    for (TrackPathZone *z = m.FindZone(nullptr, TRACK_PATH_ZONE_OVERPASS, nullptr); z;
         z = m.FindZone(nullptr, TRACK_PATH_ZONE_OVERPASS, z))
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m.FindZone(&p, TRACK_PATH_ZONE_TUNNEL, nullptr), nullptr);
}

TEST(TrackData, NineZonesOverTheCacheBoxAreScannedInFullUntilTheBoxMoves) {
    std::vector<trackw::Zone> zones;
    // Nine squares 8 units wide start every 10 units, from 0 to 8 up to 80 to 88. The point (44,
    // 4) lies in the fifth, which starts at x = 40, and all nine touch the cache box round it.
    for (int i = 0; i < 9; ++i)
        zones.push_back(Square(TRACK_PATH_ZONE_TUNNEL, i * 10.0f, 0, i * 10.0f + 8, 8));
    zones.push_back(Square(TRACK_PATH_ZONE_TUNNEL, 500, 500, 510, 510));
    ChunkWriter w;
    trackw::WriteZones(w, zones);
    LoadedTrackChunks loaded(w);
    TrackPathManager &m = TheTrackPathManager;
    const TrackPathManager::ZoneInfo &info = m.GetZoneInfo(TRACK_PATH_ZONE_TUNNEL);
    bVector2 p(44, 4);
    TrackPathZone *z = m.FindZone(&p, TRACK_PATH_ZONE_TUNNEL, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->BBoxMin.x, 40.0f);
    // The number found is reported in full, although nine are too many for the cache and the
    // search goes through all zones of the type instead.
    EXPECT_EQ(info.NumCachedZones, 9);
    EXPECT_EQ(m.MostCachedZones, 9);
    EXPECT_EQ(info.NumFullRebuilds, 1);
    EXPECT_EQ(m.FindZone(&p, TRACK_PATH_ZONE_TUNNEL, z), nullptr);
    // The point has not moved, yet the count rises again: while the box holds too many zones,
    // every query pays for a full scan.
    EXPECT_EQ(info.NumFullRebuilds, 2);
    // Far enough away to move the box, which now holds the tenth zone alone. The cache serves
    // again, so the full scans stay at 2 and the first hit is counted.
    bVector2 there(505, 505);
    EXPECT_NE(m.FindZone(&there, TRACK_PATH_ZONE_TUNNEL, nullptr), nullptr);
    EXPECT_EQ(info.NumCachedZones, 1);
    EXPECT_EQ(info.NumFullRebuilds, 2);
    EXPECT_EQ(info.NumCacheHits, 1);
}

TEST(TrackData, AZoneRunWithARecordOfNoSizeOrTooManyCornersIsRefused) {
    struct Case {
        const char *what;
        int16_t points, size;
    };
    // A record is 68 bytes plus 8 for each corner, so -1 corners gives 68 - 8 = 60, a size that
    // agrees with its impossible count. A size of 0 would keep a walk by size on the same record
    // for ever.
    const Case cases[] = {{"no size", 4, 0}, {"65 corners", 65, 68 + 8 * 65}, {"negative", -1, 60}};
    for (const Case &c : cases) {
        std::vector<uint8_t> run = trackw::ZoneRecord(Square(TRACK_PATH_ZONE_RESET, 0, 0, 1, 1));
        std::vector<uint8_t> bad = run;
        // The corner count sits at byte 64 of the record and the record's size at byte 66, each 16
        // bits wide.
        std::memcpy(&bad[64], &c.points, 2);
        std::memcpy(&bad[66], &c.size, 2);
        // The bad record follows a good one. The message counts from 0 and so names zone 1, and
        // the good zone is dropped with it.
        run.insert(run.end(), bad.begin(), bad.end());
        run.resize(std::max<size_t>(run.size(), 2 * 68 + 8 * 65), 0);
        ChunkWriter w;
        w.AlignPayload(16);
        w.BeginChunk(BCHUNK_TRACK_PATH);
        // The zones are a chunk nested inside the path chunk, so the path loader has to look for
        // them within its payload.
        w.AddChunk(BCHUNK_TRACK_PATH_ZONES, run);
        w.EndChunk();
        PrintCapture print;
        LoadedTrackChunks loaded(w);
        EXPECT_EQ(TheTrackPathManager.NumZones, 0) << c.what;
        EXPECT_EQ(TheTrackPathManager.pZones, nullptr) << c.what;
        EXPECT_NE(print.Get().find("zone 1 has a bad size"), std::string::npos) << c.what;
    }
}

TEST(TrackData, BarriersAreEnabledByTheirGroupAndAllDisabledAtOnce) {
    std::vector<trackw::PathBarrier> barriers(3);
    barriers[0].GroupHash = bStringHash("GATE_A");
    barriers[0].Enabled = false;
    barriers[1].GroupHash = bStringHash("GATE_B");
    barriers[2].GroupHash = bStringHash("GATE_A");
    barriers[2].Enabled = false;
    // Written as set, so the 0 read after EnableBarriers cannot simply be the value from the file.
    barriers[2].PlayerBarrier = true;
    // Barrier 0 now reaches to (10, 0), so the step from (5, -1) to (5, 1) crosses it once it is
    // enabled.
    barriers[0].B = {10, 0};
    ChunkWriter w;
    trackw::WritePathBarriers(w, barriers);
    LoadedTrackChunks loaded(w);
    TrackPathManager &m = TheTrackPathManager;
    ASSERT_EQ(m.NumBarriers, 3);
    m.EnableBarriers("GATE_A");
    EXPECT_EQ(m.pBarriers[0].Enabled, 1);
    EXPECT_EQ(m.pBarriers[2].Enabled, 1);
    EXPECT_EQ(m.pBarriers[2].PlayerBarrier, 0); // no scenery group of that name
    EXPECT_TRUE(m.CrossesBarrier(bVector2(5, -1), bVector2(5, 1)));
    m.DisableAllBarriers();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.pBarriers[i].Enabled, 0);
    // The same step as before is now free, because a disabled barrier does not block.
    EXPECT_FALSE(m.CrossesBarrier(bVector2(5, -1), bVector2(5, 1)));
}

TEST(TrackData, MarkersAreCountedPerTrackAndFoundOnTheirTrackOrEvery) {
    // After the name come the parameter, three position values, the track number and the angle.
    // The parameters differ, so the lookups below can tell the three markers named Pit apart.
    std::vector<trackw::Marker> markers = {{"Pit", 1, 0, 0, 0, 0, 0, {}},
                                           {"Pit", 2, 1, 0, 0, 5, 0, {}},
                                           {"Pit", 3, 2, 0, 0, 6, 0, {}},
                                           {"Start", 4, 3, 0, 0, 0, 16384, {}}};
    ChunkWriter w;
    trackw::WriteMarkers(w, markers);
    {
        LoadedTrackChunks loaded(w);
        ASSERT_EQ(TrackPositionMarkerList.CountElements(), 4);
        const unsigned int pit = bStringHash("Pit");
        // Counting and finding treat track 0 differently. The count for track 5 leaves out the
        // marker stored with track 0, while the lookup for track 5 returns that one too, at index
        // 0. A loop bounded by this count would miss a marker.
        EXPECT_EQ(GetNumTrackPositionMarkers(5, pit), 1);
        EXPECT_EQ(GetNumTrackPositionMarkers(0, pit), 3);
        EXPECT_EQ(GetTrackPositionMarker(5, pit, 0)->Param, 1);
        EXPECT_EQ(GetTrackPositionMarker(5, pit, 1)->Param, 2);
        EXPECT_EQ(GetTrackPositionMarker(5, pit, 2), nullptr);
        TrackPositionMarker *start = GetTrackPositionMarker("Start", 0);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->Angle, 16384);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(TrackPositionMarkerList.GetHead()) % 16, 0u);
    }
    EXPECT_TRUE(TrackPositionMarkerList.IsEmpty());
}

TEST(TrackData, AMarkerPayloadOffItsBoundaryLosesTheBytesBeforeIt) {
    // Skipping to the next 16-byte boundary costs 8 bytes. With 48-byte markers, 96 - 8 = 88 bytes
    // hold one marker, while 104 - 8 = 96 hold two.
    for (int pad : {0, 8}) {
        ChunkWriter w;
        w.AlignChunk(16); // the payload starts 8 bytes past a boundary
        w.BeginChunk(BCHUNK_TRACK_POSITION_MARKERS);
        for (int i = 0; i < pad + 96; ++i)
            w.WriteU8(0);
        w.EndChunk();
        LoadedTrackChunks loaded(w);
        EXPECT_EQ(TrackPositionMarkerList.CountElements(), pad ? 2 : 1) << pad;
    }
}

TEST(TrackData, TrackBoxesAreReadFromTheirBoundaryAndOutsideTheTableThereIsNone) {
    trackw::Box box;
    box.TypeNameHash = 0xABCD;
    // Element 12 of the flat matrix is the first value of its fourth row, 3 * 4 + 0, read back
    // below as v3.x.
    box.Matrix[12] = 5;
    box.Dims[0] = 2;
    ChunkWriter w;
    // Two equal boxes: reading the right values at index 1 shows that the loader steps by the
    // correct record size.
    trackw::WriteBoxes(w, {box, box});
    {
        LoadedTrackChunks loaded(w);
        ASSERT_EQ(GetNumTrackOBBs(), 2);
        EXPECT_EQ(GetTrackOBB(1)->TypeNameHash, 0xABCDu);
        EXPECT_EQ(GetTrackOBB(1)->Dims.x, 2.0f);
        EXPECT_EQ(GetTrackOBB(0)->Matrix.v3.x, 5.0f);
        EXPECT_EQ(GetTrackOBB(2), nullptr);
        EXPECT_EQ(GetTrackOBB(-1), nullptr);
    }
    EXPECT_EQ(GetNumTrackOBBs(), 0);
}

TEST(TrackData, ATrackDescriptionIsReadOrRefusedNamingItsLine) {
    trackw::TrackDescription track;
    std::string error;
    // The number after the lines is the one given to the first of them, for use in error messages.
    // The zonedata line fills the zone named before it.
    ASSERT_TRUE(trackw::ReadTrackDescription({"# the track", "world W.world", "zone OVERPASS 0 0 10 0 10 10",
                                              "zonedata 101 102", "marker Start 1 2 3 90 track 6000 param 4",
                                              "box Wall 5 6 7 1 2 3 90"},
                                             1, track, error))
        << error;
    EXPECT_EQ(track.World, "W.world");
    ASSERT_EQ(track.Zones.size(), 1u);
    EXPECT_EQ(track.Zones[0].Type, TRACK_PATH_ZONE_OVERPASS);
    EXPECT_EQ(track.Zones[0].Data[1], 102);
    ASSERT_EQ(track.Markers.size(), 1u);
    // A full turn is 65536, so 90 degrees become 90 * 65536 / 360 = 16384.
    EXPECT_EQ(track.Markers[0].Angle, 16384);
    EXPECT_EQ(track.Markers[0].TrackNumber, 6000);
    ASSERT_EQ(track.Boxes.size(), 1u);
    EXPECT_NEAR(track.Boxes[0].Matrix[1], 1.0f, 1e-6f); // the x axis turned a quarter
    ChunkWriter w;
    trackw::WriteTrackChunks(w, track);
    {
        LoadedTrackChunks loaded(w);
        // Inside the triangle (0, 0), (10, 0), (10, 10), whose slanted edge is y = x, because 2 is
        // less than 8.
        bVector2 inside(8, 2);
        TrackPathZone *z = TheTrackPathManager.FindZone(&inside, TRACK_PATH_ZONE_OVERPASS, nullptr);
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->Data[0], 101);
        EXPECT_EQ(GetTrackPositionMarker(6000, bStringHash("Start"), 0)->Param, 4);
        EXPECT_EQ(GetTrackOBB(0)->TypeNameHash, bStringHash("Wall"));
    }
    // Among these, the RESET zone has only two corners and the box has a dimension of 0.
    const char *bad[] = {"zone NOWHERE 0 0 1 0 1 1", "zone RESET 0 0 1 0",     "zonedata 1",
                         "marker Start 1 2",         "box Wall 0 0 0 1 0 1 0", "wobble"};
    for (const char *line : bad) {
        // The empty line is number 10 and the bad one 11, so blank lines have to be counted as
        // well. The rfind from position 0 checks that the message starts with the line number.
        EXPECT_FALSE(trackw::ReadTrackDescription({"", line}, 10, track, error)) << line;
        EXPECT_EQ(error.rfind("line 11: ", 0), 0u) << line << ": " << error;
    }
}
