// The project image: read in place through its offset tables, and refused
// whole when a table or record lies outside it.

#include "PathTestSupport.hpp"

#include <functional>

namespace {

using PathTest::Build;
using PathTest::Loop;
using namespace Path;

class PathImage : public PathTest::Engine {};

// Every kind of record: nodes (with a router), an event with actions, named
// values, two tracks (one with sub-banks) and their samples.
MusicProject::Project Full() {
    MusicProject::Project p = Loop(6);
    p.nodes[0].fields.Set("routerID", 1);
    p.routers = {{0x00070009, 0x00090002}, {}};
    MusicProject::Event e;
    e.fields.Set("eventID", 42);
    // Empty actions are enough, since the image tests need the records to be there but do not run
    // them.
    e.actions.resize(2);
    p.events.push_back(e);
    p.named = {{"trackid", 3}};
    // The starting samples divide the shared sample table: track 0 has entries 0 to 3, track 1 has
    // the rest.
    p.tracks[0].fields.Set("startingsample", 0);
    p.tracks[1].fields.Set("startingsample", 4);
    p.tracks[1].subbanks.resize(2);
    return p;
}

uint32_t HeaderField(const std::vector<uint8_t> &b, MapField f) {
    return MapGetBits(b.data(), f);
}

TEST_F(PathImage, RecordsAreFoundThroughTheirTablesAndNothingIsChanged) {
    const std::vector<uint8_t> bytes = Build(Full());
    ASSERT_EQ(Add(bytes), 0);
    // Loading must leave the image byte for byte as it was built, as the records are read in
    // place.
    ASSERT_EQ(std::memcmp(Image(0), bytes.data(), bytes.size()), 0);
    // The record lookups below work on the current state, so it is set by hand and cleared again
    // at the end for the code that follows.
    Path::rwstate = Path::rwstates[0];
    // Node 4 plays sample entry 4 (its index is 5).
    EXPECT_EQ(PATHI_getnode(4)->Get(kNode_index), 5);
    // A node's index counts samples from 1 and the table from 0, so index 5 is entry 4. Entries
    // lie 10 units apart, which puts it at 40.
    EXPECT_EQ(PATHI_sampleoffset(4), 40u);
    EXPECT_EQ(PATHI_sampleduration(4), 1000u);
    // With six nodes, 6 is the first number past the end. Lookups of records answer a bad number
    // with null, and the sample offset answers with 0.
    EXPECT_EQ(PATHI_getnode(6), nullptr);
    EXPECT_EQ(PATHI_getnode(-1), nullptr);
    EXPECT_EQ(PATHI_sampleoffset(6), 0u);
    EXPECT_EQ(PATHI_getevent(0)->Get(kEvent_eventID), 42);
    EXPECT_EQ(PATHI_getevent(1), nullptr);
    EXPECT_EQ(PATHI_gettrackinfo(1)->Get(kTrackInfo_numsubbanks), 2);
    EXPECT_EQ(PATHI_gettrackinfo(2), nullptr);
    EXPECT_EQ(PATHI_numsamples(Path::rwstates[0]), 6);
    Path::rwstate = nullptr;
}

TEST_F(PathImage, TheLastTracksSamplesRunToTheEndOfTheImage) {
    MusicProject::Project p = Full();
    // Track 0: samples 0-3, 10 units apart per 1,000 ms: 1.28 bytes/ms.
    // Track 1: samples 4-5 and a last one 200 units on over 500 ms: 51.2.
    p.samples.push_back({250, 1000});
    // Sample 5 runs from unit 50 to the added entry at 250: 200 units of 128 bytes are 25600
    // bytes, and over 500 ms that is 51.2 per ms. Adding a half and truncating gives 51; for track
    // 0, 1.28 gives 1.
    p.samples[5].duration = 500;
    ASSERT_EQ(Add(Build(p)), 0);
    Path::rwstate = Path::rwstates[0];
    EXPECT_EQ(PATHI_bytesperms(0), 1) << "the largest rate plus a half, truncated";
    EXPECT_EQ(PATHI_bytesperms(1), 51);
    // There is no track 2, and the answer is 0.
    EXPECT_EQ(PATHI_bytesperms(2), 0);
    Path::rwstate = nullptr;
}

TEST_F(PathImage, TheCheckRefusesEveryTableOrRecordOutsideTheImage) {
    // Each case spoils the project before it is built or the bytes after; a null function skips
    // that step. Counts and ids can be set in the project, while the offsets that the build works
    // out are changed in the bytes.
    struct Case {
        const char *name;
        std::function<void(MusicProject::Project &)> project;
        std::function<void(std::vector<uint8_t> &)> bytes;
    };
    auto set = [](std::vector<uint8_t> &b, MapField f, uint32_t v) {
        MapSet(b.data(), f, static_cast<int32_t>(v));
    };
    const Case cases[] = {
        {"project id 4", [](auto &p) { p.header.Set("projectID", 4); }, nullptr},
        {"length below the header", [](auto &p) { p.header.Set("mapfilelen", 71); }, nullptr},
        {"node table", nullptr,
         [&](auto &b) { set(b, kHeader_nodeoffsets, HeaderField(b, kHeader_mapfilelen) - 6); }},
        {"node past the end", nullptr,
         [&](auto &b) {
             // Node table entries are 16 bits wide and count units of 4 bytes. 0xFFFF therefore
             // points to byte 262140, far past the end of this image.
             const uint32_t at = HeaderField(b, kHeader_nodeoffsets);
             b[at] = 0xFF;
             b[at + 1] = 0xFF;
         }},
        {"branches past the end",
         [](auto &p) {
             // Swaps the full project for one with a single node, so that less data lies within
             // reach of the 31 branches it claims.
             p = Loop(1);
             p.nodes[0].fields.Set("numbranches", 31);
         },
         nullptr},
        {"sample of a node", [](auto &p) { p.nodes[2].fields.Set("index", 7); }, nullptr},
        {"router index", [](auto &p) { p.nodes[1].fields.Set("routerID", 4000); }, nullptr},
        {"router entries", nullptr,
         [&](auto &b) {
             const uint32_t at = HeaderField(b, kHeader_noderouters);
             b[at + 4] = 0xFF;
             b[at + 5] = 0xFF;
         }},
        {"event table", [](auto &p) { p.header.Set("numevents", 200); }, nullptr},
        {"actions past the end", [](auto &p) { p.events[0].fields.Set("numactions", 255); }, nullptr},
        {"named values", [](auto &p) { p.header.Set("numnamedvars", 250); }, nullptr},
        {"track table", [](auto &p) { p.header.Set("numtracks", 250); }, nullptr},
        {"track info", nullptr, [&](auto &b) { b[HeaderField(b, kHeader_trackoffsets) + 3] = 0x40; }},
        {"sub-banks past the end", [](auto &p) { p.tracks[1].fields.Set("numsubbanks", 900); }, nullptr},
        {"starting sample", [](auto &p) { p.tracks[1].fields.Set("startingsample", 7); }, nullptr},
        {"sample table", nullptr,
         [&](auto &b) { set(b, kHeader_sampleoffsets, HeaderField(b, kHeader_mapfilelen) + 8); }},
    };
    for (const Case &c : cases) {
        // A fresh project for each case, so that a refusal can only come from that case's own
        // change.
        MusicProject::Project p = Full();
        if (c.project)
            c.project(p);
        std::vector<uint8_t> bytes = Build(p);
        if (c.bytes)
            c.bytes(bytes);
        char problem[200] = "";
        EXPECT_EQ(
            PATHI_checkmapfile(bytes.data(), static_cast<uint32_t>(bytes.size()), problem, sizeof(problem)),
            -1)
            << c.name;
        // The refusal must also leave a text that says what was wrong.
        EXPECT_NE(problem[0], 0) << c.name;
        // Loading has to refuse the same bytes the check refused, and the test after the loop
        // makes sure that no state was left in slot 0.
        EXPECT_EQ(Add(bytes), -1) << c.name << ": " << problem;
    }
    EXPECT_EQ(Path::rwstates[0], nullptr);
    const std::vector<uint8_t> whole = Build(Full());
    // A caller that wants no text may pass a null buffer of size 0.
    EXPECT_EQ(PATHI_checkmapfile(whole.data(), static_cast<uint32_t>(whole.size()), nullptr, 0), 0);
    // The caller's bytes bound the length the image gives.
    char problem[200] = "";
    // The image still gives its full length, but the caller vouches for one byte less; the smaller
    // figure decides, and the text has to name the length.
    EXPECT_EQ(
        PATHI_checkmapfile(whole.data(), static_cast<uint32_t>(whole.size() - 1), problem, sizeof(problem)),
        -1);
    EXPECT_NE(std::string(problem).find("length"), std::string::npos) << problem;
    EXPECT_EQ(Add(whole), 0);
}

// Named values are written where the image holds them: a table of them laid
// over any other record would let a value set change what the check passed
// (a router's entries, say, sending the walk outside the image).
TEST_F(PathImage, NamedValuesThatShareAnotherRecordsBytesAreRefused) {
    const std::vector<uint8_t> whole = Build(Full());
    auto at = [&](MapField f) { return HeaderField(whole, f); };
    // The first entry of a table of 16-bit offsets, turned from units of 4 bytes into a byte
    // position. The track table has 32-bit entries, so the case for a track reads it separately.
    auto firstAt = [&](MapField table) { return 4u * MapU16(whole.data() + at(table)); };
    // The offset is where the table of named values is moved to. Some start a few bytes before
    // another table: one named value takes at least 20 bytes, 16 before its value and 4 for it, so
    // it still reaches into that table.
    const struct {
        const char *name;
        uint32_t named;
    } cases[] = {
        {"the header", 40},
        {"the node table", at(kHeader_nodeoffsets) - 2},
        {"a node", firstAt(kHeader_nodeoffsets) + 4},
        {"an event", firstAt(kHeader_eventoffsets)},
        {"the router table", at(kHeader_noderouters) - 6},
        {"the track table", at(kHeader_trackoffsets)},
        {"a track", 4u * MapU32(whole.data() + at(kHeader_trackoffsets) + 4)},
        {"the sample table", at(kHeader_sampleoffsets) - 4},
    };
    for (const auto &c : cases) {
        // Only the one offset differs from an image that passes, so no other rule is broken on
        // purpose.
        std::vector<uint8_t> bytes = whole;
        MapSet(bytes.data(), kHeader_namedvars, static_cast<int32_t>(c.named));
        char problem[200] = "";
        EXPECT_EQ(
            PATHI_checkmapfile(bytes.data(), static_cast<uint32_t>(bytes.size()), problem, sizeof(problem)),
            -1)
            << c.name;
        // The text is compared as well, because a refusal for some other reason would not prove
        // that the overlap was noticed.
        EXPECT_NE(std::string(problem).find("named values share"), std::string::npos)
            << c.name << ": " << problem;
        EXPECT_EQ(Add(bytes), -1) << c.name;
    }
    // Apart from every other record, the values are set and nothing else changes.
    ASSERT_EQ(Add(whole), 0);
    PATH_setnamedvalue(-1, "trackid", 0x7FFFFFFF);
    // The refused images count too: every case above added one, so the accepted image comes right
    // after them.
    const uint8_t *image = Image(std::size(cases));
    const uint32_t value = at(kHeader_namedvars) + 16;
    EXPECT_EQ(MapU32(image + value), 0x7FFFFFFFu);
    // The two comparisons cover everything before and after the four bytes of the value.
    EXPECT_EQ(std::memcmp(image, whole.data(), value), 0);
    EXPECT_EQ(std::memcmp(image + value + 4, whole.data() + value + 4, whole.size() - value - 4), 0);
}

TEST_F(PathImage, TheWriterNamesTheFieldsOfTheFormat) {
    MusicProject::Project p = Loop();
    // A misspelt field must fail the build and be named in the error, not be dropped silently.
    p.nodes[0].fields.Set("no_such_field", 1);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(MusicProject::Build(p, image, error));
    EXPECT_NE(error.find("no_such_field"), std::string::npos) << error;
    // A description names its records, fields and regions.
    std::vector<uint8_t> stream;
    // A node can name a region in place of a sample number. Regions count from 1 in the order they
    // are given, so "high" becomes 2.
    const std::vector<std::string> lines = {
        "project projectID=2 generateID=9",
        "stream rate=22050 rep=8 chunk=1400",
        "region low seconds=0.5 tones=220",
        "region high seconds=0.5 tones=880",
        "track startingsample=0",
        "node 0 index=0 trackID=1 partID=0 branch=0..127:1",
        "node 1 index=high trackID=1 partID=0 bars=1 beats=4 branch=0..127:1",
        "named trackid 0",
        "event eventID=77 priority=-2",
        "action type=PATHACTION_BRANCHTO track=0x04000002 branch_node=1 branch_ofsection=-1",
    };
    ASSERT_TRUE(MusicProject::CompileDescription(lines, image, stream, error)) << error;
    ASSERT_EQ(PATHI_checkmapfile(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0), 0);
    EXPECT_EQ(HeaderField(image, kHeader_projectID), 2u);
    EXPECT_EQ(HeaderField(image, kHeader_numnodes), 2u);
    EXPECT_EQ(HeaderField(image, kHeader_mapfilelen), image.size());
    // The second 16-bit entry of the node table, two bytes in, times 4 gives the position of node
    // 1.
    const uint8_t *node1 =
        image.data() + 4 * MapU16(image.data() + HeaderField(image, kHeader_nodeoffsets) + 2);
    EXPECT_EQ(MapGet(node1, kNode_index), 2) << "the second region is sample 2";
    const uint8_t *event = image.data() + 4 * MapU16(image.data() + HeaderField(image, kHeader_eventoffsets));
    EXPECT_EQ(MapGet(event, kEvent_priority), -2);
    // An event's actions follow directly after its fixed part, so the first one is found by adding
    // that size.
    EXPECT_EQ(MapGet(event + kSize_PATHEVENT, kAction_type), PATHACTION_BRANCHTO);
    EXPECT_EQ(MapGet(event + kSize_PATHEVENT, kAct_branch_ofsection), -1);
    // Each region starts at a 128-byte boundary with its own stream header.
    const uint8_t *samples = image.data() + HeaderField(image, kHeader_sampleoffsets);
    // Sample entries are 8 bytes long, so this is the second one. Its offset counts units of 128
    // bytes.
    const uint32_t second = MapGetBits(samples + 8, kSample_offset);
    // Fatal on failure, since the comparison below reads the stream at that position.
    ASSERT_LT(second * 128, stream.size());
    EXPECT_EQ(std::memcmp(stream.data(), "SCHl", 4), 0);
    EXPECT_EQ(std::memcmp(stream.data() + second * 128, "SCHl", 4), 0);
    // Half a second is stored as 500 ms.
    EXPECT_EQ(MapGetBits(samples, kSample_duration), 500u);
    const std::vector<std::string> bad[] = {
        {"node 1 index=1"}, {"region a seconds=0"}, {"action type=1"}, {"node 0 index=nowhere"}, {"flute"}};
    for (const std::vector<std::string> &b : bad) {
        // Cleared so that the text checked below cannot be left over from the previous
        // description.
        error.clear();
        EXPECT_FALSE(MusicProject::CompileDescription(b, image, stream, error)) << b[0];
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

} // namespace
