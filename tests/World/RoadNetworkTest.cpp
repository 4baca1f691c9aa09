// The road network: loading in place from the world map data, refusal of
// damaged networks, segment geometry, the race marks and the closest-segment
// search, on writer-made networks loaded through the world's chunk loaders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "Support/RoadSupport.hpp"
#include "World/TrackPath.hpp"
#include "World/common/WWorld.hpp"

namespace {

// The tests that use this network count on its size: 6 nodes, 5 segments, 3 roads and 1 profile.
// Those numbers stand literally in the expected messages and in the indices just past the end.
const std::string kFork = ForkRoads();

// Four segments that join up in order, 0 to 3. Segments 1 and 3 are curved, and the curve test
// names them by index.
const char *const kOval = OvalRoads();

// A one-way street with both lanes one way.
const char *kOneWay = R"(rprofile 0  1 4 -2  1 4 2
rnode 0 0 0 0
rnode 0 0 50 0
rroad
rsegment 0 1 road 0 oneway
)";

// Two parallel roads and a segment of no road, for barriers across them.
const char *kParallel = R"(rprofile 1  1 4 2  1 4 2
rnode 0 0 0 0
rnode 0 0 100 0
rnode 20 0 0 0
rnode 20 0 100 0
rnode 40 0 0 0
rnode 40 0 100 0
rroad
rroad
rsegment 0 1 road 0
rsegment 2 3 road 1
rsegment 4 5
)";

// Copies bytes so that `at` need not be aligned for T. Nothing checks the range. T must be as wide
// as the stored field, which is why callers spell it out: a plain literal 6 would be an int and
// overwrite two bytes of the next field.
template <class T> void Poke(std::vector<uint8_t> &v, size_t at, T value) {
    std::memcpy(v.data() + at, &value, sizeof(T));
}

// What the game prints while `run` runs.
template <class F> std::string Printed(F run) {
    // The switch is saved and put back, so a test that asked for output doesn't leave it on for
    // the tests after it.
    const int was = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    // gtest allows one stdout capture at a time, so `run` must not call Printed itself.
    testing::internal::CaptureStdout();
    run();
    std::string out = testing::internal::GetCapturedStdout();
    EnableReleasePrintf = was;
    return out;
}

int Count(const std::string &text, const std::string &what) {
    // Matches don't overlap, since the search goes on behind the last one. `what` must not be
    // empty, or `at` would never advance.
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

struct D3 {
    double x, y, z;
};

// A segment's cubic Bezier from its stored bytes, evaluated in double.
D3 SeparateBezier(const RoadNetworkItems &items, uint32_t segment, double t) {
    // Reads the 22-byte record by offset instead of through WRoadSegment, so a mistake in the
    // game's own decoding can't cancel itself out. Node indices lie at 0 and 2, the end handle's
    // length at 12, the start handle's at 14, and their direction bytes at 16 and 19.
    const uint8_t *s = items.mSegments.data() + 22 * size_t(segment);
    uint16_t n[2], endLen, startLen;
    std::memcpy(n, s, 4);
    std::memcpy(&endLen, s + 12, 2);
    std::memcpy(&startLen, s + 14, 2);
    D3 p[2];
    for (int k = 0; k < 2; ++k) {
        float f[3];
        // A node record is 32 bytes and begins with its position as three floats.
        std::memcpy(f, items.mNodes.data() + 32 * size_t(n[k]), 12);
        p[k] = D3{f[0], f[1], f[2]};
    }
    auto handle = [&](int off, uint16_t len, const D3 &at) {
        // A full length of 65535 with a direction byte of 127 gives 500 m; length 65535 with byte
        // -127 gives -500 m. The result is an offset from the node the handle belongs to.
        const double k = len * 500.0 / 65535.0 / 127.0;
        return D3{at.x + static_cast<int8_t>(s[off]) * k, at.y + static_cast<int8_t>(s[off + 1]) * k,
                  at.z + static_cast<int8_t>(s[off + 2]) * k};
    };
    // The record stores the end handle before the start handle, so the start takes offset 19 and
    // the end 16. Swapping them would bend the curve the wrong way while both end points still
    // matched.
    const D3 c0 = handle(19, startLen, p[0]), c1 = handle(16, endLen, p[1]);
    // t is not clamped here. The tangent check relies on that when it samples slightly before 0
    // and slightly after 1.
    const double u = 1.0 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return D3{a * p[0].x + b * c0.x + c * c1.x + d * p[1].x, a * p[0].y + b * c0.y + c * c1.y + d * p[1].y,
              a * p[0].z + b * c0.z + c * c1.z + d * p[1].z};
}

double Distance(const D3 &a, const UMath::Vector3 &b) {
    // The floats are widened before subtracting, so the measured error is that of the tested point
    // and not of this calculation.
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Barriers are the manager's for the length of a test.
class Barriers {
public:
    explicit Barriers(std::vector<TrackPathBarrier> b) : mBarriers(std::move(b)) {
        // The pointer goes to the member's storage, not the moved-from parameter's, so it stays
        // valid for as long as this object lives.
        TheTrackPathManager.SetBarriers(mBarriers.data(), static_cast<int>(mBarriers.size()));
    }
    // The destructor body runs before mBarriers is freed, so the manager is detached while the
    // array still exists.
    ~Barriers() { TheTrackPathManager.SetBarriers(nullptr, 0); }
    std::vector<TrackPathBarrier> mBarriers;
};

// A barrier between two world points (x, z), stored in track coordinates (z, -x).
TrackPathBarrier Wall(float x0, float z0, float x1, float z1, int8_t enabled = 1, int8_t player = 0) {
    // For example, Wall(-10, 50, 50, 50) is stored as (50, 10) to (50, -50): the world z comes
    // first, then the negated x.
    return TrackPathBarrier{{bVector2(z0, -x0), bVector2(z1, -x1)}, enabled, 0, player, 0, 0};
}

} // namespace

TEST(RoadNetwork, WriterNetworksLoadInPlaceAndShutdownForgetsThem) {
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"fork", kFork}, {"oval", kOval}, {"one-way street", kOneWay}, {"parallel roads", kParallel}};
    for (const auto &c : cases) {
        // A fresh world for each network. mError is checked before Start, so a text that could not
        // be written fails there and is not mistaken for a load failure.
        RoadWorld w(c.text);
        ASSERT_EQ(w.mError, "") << c.name;
        bool valid = false;
        const std::string out = Printed([&] { valid = w.Start(); });
        ASSERT_TRUE(valid) << c.name;
        EXPECT_EQ(WRoadNetwork::GetNumNodes(), w.mWorld.mRoads.mNodes.size()) << c.name;
        EXPECT_EQ(WRoadNetwork::GetNumSegments(), w.mWorld.mRoads.mSegments.size()) << c.name;
        EXPECT_EQ(WRoadNetwork::GetNumRoads(), w.mWorld.mRoads.mRoads.size()) << c.name;
        EXPECT_EQ(WRoadNetwork::GetNumProfiles(), w.mWorld.mRoads.mProfiles.size()) << c.name;
        // A refusal prints one line with the same prefix, so the segment count is looked for as
        // well, to show that this line reports the load.
        EXPECT_EQ(Count(out, "WRoadNetwork: "), 1) << out;
        EXPECT_NE(out.find(std::to_string(WRoadNetwork::GetNumSegments()) + " segment(s)"), std::string::npos)
            << out;
        EXPECT_TRUE(WRoadNetwork::HasValidTrafficRoads());
        // Used where it was loaded: the records lie in the map data.
        const ArenaImage &map = w.mLoaded->Chunk(0);
        // An address inside the chunk's bytes shows that the record was not copied out of the map
        // data.
        const uint8_t *seg = reinterpret_cast<const uint8_t *>(WRoadNetwork::GetSegment(0));
        EXPECT_TRUE(seg >= map.Data() && seg < map.Data() + map.Size()) << c.name;
        for (uint32_t i = 0; i < WRoadNetwork::GetNumSegments(); ++i) {
            const WRoadSegment &s = *WRoadNetwork::GetSegment(static_cast<int>(i));
            EXPECT_EQ(s.fIndex, static_cast<int>(i));
            // Compares with the writer's description and not the stored bytes, so an error in
            // writing or in reading shows up.
            EXPECT_EQ(s.fNodeIndex[0], w.mWorld.mRoads.mSegments[i].mNode[0]);
            // Each end lists the segment.
            for (int end = 0; end < 2; ++end) {
                // A node lists segment numbers, and just the first fNumSegments entries count.
                // std::find returns the end of that range when the segment is not listed.
                const WRoadNode &n = *WRoadNetwork::GetNode(s.fNodeIndex[end]);
                EXPECT_NE(std::find(n.fSegmentIndex, n.fSegmentIndex + n.fNumSegments, i),
                          n.fSegmentIndex + n.fNumSegments)
                    << c.name << " segment " << i;
            }
        }
        // Called while `w` still holds the map data. The pointers checked next have to be null
        // before that data is released.
        WRoadNetwork::Shutdown();
        EXPECT_EQ(WRoadNetwork::Get(), nullptr);
        EXPECT_FALSE(WRoadNetwork::IsValid());
        EXPECT_EQ(WRoadNetwork::GetNumSegments(), 0u);
        EXPECT_EQ(WRoadNetwork::fSegments, nullptr) << "nothing points at data that goes with the track";
        EXPECT_EQ(WRoadNetwork::fNodes, nullptr);
    }
}

TEST(RoadNetwork, WithoutAGroupOrNodesItIsInvalidAndASecondInitKeepsTheFirst) {
    {
        RoadWorld none("");
        ASSERT_EQ(none.mError, "");
        EXPECT_FALSE(none.Start());
        // An object exists even though there is no group, so a non-null Get() doesn't mean that
        // the network can be used. IsValid() tells that.
        EXPECT_NE(WRoadNetwork::Get(), nullptr);
        // The counts are unsigned, so for these small values the sum is zero just when each one
        // is.
        EXPECT_EQ(WRoadNetwork::GetNumNodes() + WRoadNetwork::GetNumSegments() + WRoadNetwork::GetNumRoads(),
                  0u);
    }
    {
        // A header of profiles and a road but no node.
        RoadWorld empty("rprofile 0\nrroad\n", [](RoadNetworkItems &) {});
        ASSERT_EQ(empty.mError, "");
        EXPECT_FALSE(empty.Start());
        EXPECT_EQ(WRoadNetwork::GetNumNodes(), 0u);
        // Counted but not located: an accessor gives the zero record.
        EXPECT_EQ(WRoadNetwork::GetNumRoads(), 1u);
        // The zero road carries 255, not 0, because 0 is a real shortcut number and would mark the
        // road as the first shortcut.
        EXPECT_EQ(WRoadNetwork::GetRoad(0)->nShortcut, 255);
        EXPECT_EQ(WRoadNetwork::GetProfile(0)->fNumZones, 0);
    }
    RoadWorld fork(kFork);
    ASSERT_TRUE(fork.Start());
    const WRoadSegment *first = WRoadNetwork::GetSegment(0);
    // With a network already loaded, even a null group is ignored. Without the early return this
    // call would leave an empty network, and GetSegment(0) would no longer give the same record.
    WRoadNetwork::InitFromGroup(nullptr);
    EXPECT_TRUE(WRoadNetwork::IsValid());
    EXPECT_EQ(WRoadNetwork::GetSegment(0), first);
}

TEST(RoadNetwork, RecordsDecodeTheirFixedPointFields) {
    // The lowest 14-bit offset, just beyond -100 m.
    const WRoadLane low{0x2000u << 18};
    EXPECT_FLOAT_EQ(low.GetOffset(), static_cast<float>(-8192.0 * 100.0 / 8191.0));
    EXPECT_LT(low.GetOffset(), -100.0f);
    const struct {
        uint32_t bits;
        int type;
        double width, offset;
    } lanes[] = {
        {1u | (1311u << 4) | (655u << 18), 1, 1311.0, 655.0},
        {10u | (0x3FFFu << 4) | (0x3FFFu << 18), 10, -1.0, -1.0},
        {15u | (0x1FFFu << 4), 15, 8191.0, 0.0},
    };
    // The raw values are signed 14-bit numbers scaled by 100 / 8191. A width of 1311 gives about
    // 16.005 m, and 0x3FFF reads as -1, about -0.012 m, rather than as a large positive number.
    for (const auto &l : lanes) {
        const WRoadLane lane{l.bits};
        EXPECT_EQ(lane.GetType(), l.type);
        EXPECT_FLOAT_EQ(lane.GetWidth(), static_cast<float>(l.width * 100.0 / 8191.0));
        EXPECT_FLOAT_EQ(lane.GetOffset(), static_cast<float>(l.offset * 100.0 / 8191.0));
    }
    WRoadSegment s{};
    // The full 16-bit range stands for exactly 1000 m on a segment. On a road, further down, the
    // same raw value stands for 4000 m.
    s.nLength = 65535;
    EXPECT_EQ(s.GetLength(), 1000.0f);
    s.fStartHandleLength = 65535;
    s.vStartHandle[0] = 127;
    s.vStartHandle[2] = -127;
    EXPECT_EQ(s.GetHandle(0).x, 500.0f);
    EXPECT_EQ(s.GetHandle(0).z, -500.0f);
    // The end handle was left zero, so this would fail if GetHandle read the start handle's fields
    // for both ends.
    EXPECT_EQ(s.GetHandle(1).x, 0.0f);
    s.SetLength(250.0f);
    // Storing a length rounds it to a step of 1000 / 65535, about 1.5 cm, so the value comes back
    // to within one step and not exactly.
    EXPECT_NEAR(s.GetLength(), 250.0f, 1000.0f / 65535.0f);
    WRoad r{};
    r.SetScale(1.5f);
    // The scale is fixed point with 256 for 1.0, so 1.5 is stored as 384.
    EXPECT_EQ(r.nScale, 384);
    r.nLength = 65535;
    EXPECT_EQ(r.GetLength(), 4000.0f);
    // A lane past the profile reads as the zero lane.
    WRoadProfile p{};
    // With two zones the lanes are 0 and 1. Lane 2 is filled with ones, so that reading it by
    // mistake would not look like the zero lane.
    p.fNumZones = 2;
    p.mLanes[2].nBits = 0xFFFFFFFFu;
    EXPECT_EQ(p.GetLane(2).nBits, 0u);
    EXPECT_EQ(p.GetLane(-1).nBits, 0u);
    EXPECT_EQ(p.GetLane(15).nBits, 0u);
}

TEST(RoadNetwork, DamagedNetworksAreRefusedWholeWithOneMessageAndLeftUnchanged) {
    // Marks a load would clear, so that a write would show.
    auto preset = [](RoadNetworkItems &it) {
        // Byte 4 of road 0 gets a shortcut number, and segment 0's flags at offset 10 get two mark
        // bits. Without them a refused load that still cleared the marks could leave the bytes as
        // they were and go unnoticed.
        Poke<uint8_t>(it.mRoads, 4, 7);
        Poke<uint16_t>(it.mSegments, 10, 0x9000);
    };
    using Damage = RoadWorld::Damage;
    // The offsets are record times record size plus field: 2 * 22 + 2 is the second node index of
    // segment 2. The counts in the messages are those of the fork network.
    const struct {
        const char *name;
        Damage damage;
        const char *message;
    } cases[] = {
        {"an item one record short",
         [](RoadNetworkItems &it) {
             // Removes the last record and lowers the item's own count with it, so the item is
             // sound in itself and disagrees just with the header, which still says 5.
             it.mSegments.erase(it.mSegments.end() - 22, it.mSegments.end());
             --it.mNumSegments;
         },
         "item \"RNsg\" holds 4 record(s), the header counts 5"},
        {"a node index of fNumNodes",
         [](RoadNetworkItems &it) { Poke<uint16_t>(it.mSegments, 2 * 22 + 2, 6); },
         "item \"RNsg\" record 2 field fNodeIndex[1]: 6 of 6 node(s)"},
        {"fNumZones 16", [](RoadNetworkItems &it) { Poke<uint8_t>(it.mProfiles, 0, 16); },
         "item \"RNpf\" record 0 field fNumZones: 16"},
        {"a middle zone past the zones", [](RoadNetworkItems &it) { Poke<uint8_t>(it.mProfiles, 1, 3); },
         "item \"RNpf\" record 0 field fMiddleZone: 3"},
        {"40,000 segments",
         [](RoadNetworkItems &it) {
             // Segment 0 serves as the pattern, so its node and road indices stay within the
             // fork's counts in all the copies.
             std::vector<uint8_t> one(it.mSegments.begin(), it.mSegments.begin() + 22);
             it.mSegments.clear();
             for (int i = 0; i < 40000; ++i) {
                 // Each copy gets its own position as fIndex. The field has 16 signed bits, so it
                 // can number 0 to 32767, which is where the limit of 32768 segments comes from;
                 // beyond that the cast wraps.
                 Poke<int16_t>(one, 8, static_cast<int16_t>(i));
                 it.mSegments.insert(it.mSegments.end(), one.begin(), one.end());
             }
             it.mNumSegments = 40000;
             // The header and the item now agree on 40000, so the limit itself is what refuses
             // this network and not a mismatch of counts.
             Poke<uint16_t>(it.mHeader, 4, 40000);
         },
         "item \"RNhd\" field fNumSegments: 40000 segments, more than 32768"},
        {"a profile index past the profiles",
         [](RoadNetworkItems &it) { Poke<int16_t>(it.mNodes, 32 + 14, 1); },
         "item \"RNnd\" record 1 field fProfileIndex: 1 of 1 profile(s)"},
        {"eight segments at a node", [](RoadNetworkItems &it) { Poke<uint8_t>(it.mNodes, 16, 8); },
         "item \"RNnd\" record 0 field fNumSegments: 8"},
        {"a node's segment past the segments",
         [](RoadNetworkItems &it) { Poke<uint16_t>(it.mNodes, 32 + 18, 5); },
         "item \"RNnd\" record 1 field fSegmentIndex[0]: 5 of 5 segment(s)"},
        {"a node not at its own index", [](RoadNetworkItems &it) { Poke<int16_t>(it.mNodes, 64 + 12, 0); },
         "item \"RNnd\" record 2 field fIndex: 0"},
        {"a road past the roads", [](RoadNetworkItems &it) { Poke<int16_t>(it.mSegments, 22 + 6, 3); },
         "item \"RNsg\" record 1 field fRoadID: 3 of 3 road(s)"},
        {"a segment not at its own index", [](RoadNetworkItems &it) { Poke<int16_t>(it.mSegments, 8, 4); },
         "item \"RNsg\" record 0 field fIndex: 4"},
        {"a header of 12 bytes", [](RoadNetworkItems &it) { it.mHeader.resize(12); },
         "item \"RNhd\" is not one header of 14 bytes"},
        {"no road item for three roads", [](RoadNetworkItems &it) { it.mNumRoads = 0; },
         "item \"RNrd\" is missing, the header counts 3 record(s)"},
        {"node records of 36 bytes",
         [](RoadNetworkItems &it) { it.mNodes.resize(it.mNodes.size() + 4 * it.mNumNodes, 0); },
         "item \"RNnd\" has records of 36 bytes, not 32"},
    };
    // The undamaged network loads and clears the presets.
    {
        // The control case: it shows that the presets are harmless and that a load does write over
        // them. Without it the unchanged bytes of the refused networks would prove little.
        RoadWorld good(kFork, preset);
        ASSERT_EQ(good.mError, "");
        const std::vector<uint8_t> before = good.MapBytes();
        ASSERT_TRUE(good.Start());
        EXPECT_NE(good.MapBytes(), before) << "a load rewrites the race marks";
        EXPECT_EQ(WRoadNetwork::GetRoad(0)->nShortcut, 255);
        EXPECT_EQ(WRoadNetwork::GetSegment(0)->fFlags & 0x9000, 0);
    }
    for (const auto &c : cases) {
        // The presets go in before the damage, so the damage has the last word on a field, and
        // records it copies carry the presets too.
        RoadWorld w(kFork, [&](RoadNetworkItems &it) {
            preset(it);
            c.damage(it);
        });
        // The damaged bytes must get through writing and loading the chunk. Otherwise the refusal
        // would come from somewhere other than the road network.
        ASSERT_EQ(w.mError, "") << c.name;
        ASSERT_NE(w.mLoaded, nullptr);
        const std::vector<uint8_t> before = w.MapBytes();
        // Starts as true, so the check below passes just when Start really returned false.
        bool valid = true;
        const std::string out = Printed([&] { valid = w.Start(); });
        EXPECT_FALSE(valid) << c.name;
        EXPECT_EQ(WRoadNetwork::GetNumNodes() + WRoadNetwork::GetNumSegments() +
                      WRoadNetwork::GetNumProfiles() + WRoadNetwork::GetNumRoads(),
                  0u)
            << c.name;
        // One message means that the load stops at the first fault it finds and doesn't go on
        // through records it can't rely on.
        EXPECT_EQ(Count(out, "WRoadNetwork: "), 1) << c.name << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        // This holds just if all the checks come before the first write. A load that cleared marks
        // while still checking would leave the map data half changed.
        EXPECT_TRUE(w.MapBytes() == before) << c.name << ": changed";
        // A navigator finds no road on it.
        WRoadNav nav;
        nav.InitAtPoint(UMath::Vector3(0, 0, 50), UMath::Vector3(0, 0, 1), false, 1.0f);
        EXPECT_FALSE(nav.IsValid()) << c.name;
    }
}

TEST(RoadNetwork, AMisalignedItemIsRefused) {
    const struct {
        uint32_t tag;
        uint32_t shift;
        const char *message;
    } cases[] = {{WRoadNetwork::kNodesTag, 2, "item \"RNnd\" is not aligned to 4 bytes"},
                 {WRoadNetwork::kSegmentsTag, 1, "item \"RNsg\" is not aligned to 2 bytes"},
                 {WRoadNetwork::kProfilesTag, 2, "item \"RNpf\" is not aligned to 4 bytes"}};
    for (const auto &c : cases) {
        RoadWorld w(kFork);
        ASSERT_EQ(w.mError, "");
        // The map group can already be reached before Start, so the item can be moved between
        // loading the chunk and reading the network.
        const UGroup *roads = WWorld::fgWorld->GetMapGroup()->GroupFindTag(WRoadNetwork::kGroupTag);
        ASSERT_NE(roads, nullptr);
        UData *item = roads->DataFindTag(c.tag);
        ASSERT_NE(item, nullptr);
        // fPointer is an address just for data stored outside the item, so it may be shifted in
        // that case alone.
        ASSERT_FALSE(item->IsEmbedded());
        // A shift of 2 breaks 4-byte alignment and a shift of 1 breaks 2-byte alignment. The
        // item's record count and size stay as they were, and the world is built anew for the next
        // case.
        item->fPointer += c.shift;
        // Taken after the shift, so the comparison covers what Start writes and not the change
        // made here.
        const std::vector<uint8_t> before = w.MapBytes();
        bool valid = true;
        const std::string out = Printed([&] { valid = w.Start(); });
        EXPECT_FALSE(valid);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_TRUE(w.MapBytes() == before);
    }
}

TEST(RoadNetwork, AccessorsOutsideTheNetworkAssertAndGiveZeroRecords) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    const WRoadSegment *s = nullptr;
    const WRoadNode *n = nullptr;
    const WRoadProfile *p = nullptr;
    const WRoad *r = nullptr;
    const std::string out = Printed([&] {
        // The fork has segments 0 to 4, one profile and roads 0 to 2, so 5, 1 and 3 are the first
        // indices past the end, while -1 tests the lower side.
        s = WRoadNetwork::GetSegment(5);
        n = WRoadNetwork::GetNode(-1);
        p = WRoadNetwork::GetProfile(1);
        r = WRoadNetwork::GetRoad(3);
    });
    // Each call reports for itself and still returns a usable record, so callers may read the
    // result without a null check.
    EXPECT_EQ(Count(out, "Assert: "), 4) << out;
    EXPECT_EQ(s->fFlags, 0);
    EXPECT_EQ(n->fNumSegments, 0);
    EXPECT_EQ(p->fNumZones, 0);
    EXPECT_EQ(r->nShortcut, 255);
    // Placing on a segment outside the network leaves a navigator invalid.
    WRoadNav nav;
    // The navigator is first made valid on purpose: a failed placement has to reset it, not just
    // leave a new one invalid.
    nav.InitAtSegment(0, 0.5f, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), true);
    ASSERT_TRUE(nav.IsValid());
    nav.InitAtSegment(5, 0.5f, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), true);
    EXPECT_FALSE(nav.IsValid());
    nav.InitAtSegment(-1, 0, 0.5f);
    EXPECT_FALSE(nav.IsValid());
}

TEST(RoadNetwork, CurvePointsMatchASeparateBezierAndStraightSegmentsTheirChord) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    for (uint32_t seg : {1u, 3u}) {
        const WRoadSegment &s = *WRoadNetwork::GetSegment(static_cast<int>(seg));
        ASSERT_TRUE(s.IsCurved());
        // The 21 samples include both ends, where the curve has to meet its nodes.
        for (int k = 0; k <= 20; ++k) {
            const float t = static_cast<float>(k) / 20.0f;
            UMath::Vector3 p, q, dir;
            WRoadNetwork::GetPointOnSegment(s, t, p);
            EXPECT_LT(Distance(SeparateBezier(w.mItems, seg, t), p), 0.001) << seg << " at " << t;
            WRoadNetwork::GetPointAndVecOnSegment(s, t, q, dir);
            // Exact equality is meant: both functions have to work out the point in the same way,
            // not just nearly agree.
            EXPECT_EQ(q.x, p.x);
            // The direction is the unit tangent: along the curve's next step.
            const D3 a = SeparateBezier(w.mItems, seg, t - 1e-4), b = SeparateBezier(w.mItems, seg, t + 1e-4);
            // The length leaves out y, so comparing it with a unit direction suits a level curve.
            const double dx = b.x - a.x, dz = b.z - a.z, len = std::sqrt(dx * dx + dz * dz);
            EXPECT_NEAR(dir.x, dx / len, 1e-3);
            EXPECT_NEAR(dir.z, dz / len, 1e-3);
        }
        // Outside 0..1 the ends.
        UMath::Vector3 p;
        // Below 0 the start node's position is expected and above 1 the end node's; the curve is
        // not extended.
        WRoadNetwork::GetPointOnSegment(s, -0.5f, p);
        EXPECT_EQ(p.z, WRoadNetwork::GetNode(s.fNodeIndex[0])->fPosition.z);
        WRoadNetwork::GetPointOnSegment(s, 1.7f, p);
        EXPECT_EQ(p.x, WRoadNetwork::GetNode(s.fNodeIndex[1])->fPosition.x);
    }
    // A straight segment keeps to its chord, whatever its handles.
    WRoadSegment straight = *WRoadNetwork::GetSegment(1);
    straight.fFlags &= ~WRoadSegment::kCurved;
    UMath::Vector3 p;
    WRoadNetwork::GetPointOnSegment(straight, 0.25f, p);
    EXPECT_FLOAT_EQ(p.x, -25.0f);
    EXPECT_FLOAT_EQ(p.z, 50.0f);
    // Projection onto a line: clamped, or beyond its end.
    UMath::Vector3 at;
    const UMath::Vector3 a(0, 0, 0), b(0, 0, 10);
    // The point's foot lies at z = 15 on a line of length 10, so the parameter is 15 / 10 = 1.5.
    // Its sideways distance of 3 plays no part. With clamping the same point gives 1 and the
    // line's end.
    EXPECT_FLOAT_EQ(WRoadNetwork::GetLinePointIntersect(a, b, UMath::Vector3(3, 0, 15), at, false), 1.5f);
    EXPECT_FLOAT_EQ(at.z, 15.0f);
    EXPECT_EQ(WRoadNetwork::GetLinePointIntersect(a, b, UMath::Vector3(3, 0, 15), at, true), 1.0f);
    EXPECT_EQ(at.z, 10.0f);
    EXPECT_EQ(WRoadNetwork::GetLinePointIntersect(a, b, UMath::Vector3(3, 0, -2), at, true), 0.0f);
    // The far node, or the start for a node at neither end.
    const WRoadSegment &s0 = *WRoadNetwork::GetSegment(0);
    EXPECT_EQ(WRoadNetwork::GetSegmentOppNode(s0, WRoadNetwork::GetNode(0)), WRoadNetwork::GetNode(1));
    EXPECT_EQ(WRoadNetwork::GetSegmentOppNode(s0, WRoadNetwork::GetNode(1)), WRoadNetwork::GetNode(0));
    EXPECT_EQ(WRoadNetwork::GetSegmentOppNode(s0, WRoadNetwork::GetNode(2)), WRoadNetwork::GetNode(0));
    UMath::Vector3 f;
    WRoadNetwork::GetSegmentForwardVector(0, f);
    EXPECT_FLOAT_EQ(f.z, 1.0f);
}

TEST(RoadNetwork, ANodeWithoutAProfileReadsTheZeroProfile) {
    // The last number of an rnode line is its profile; -1 gives node 0 none, while node 1 uses
    // profile 0.
    RoadWorld w("rprofile 1  1 4 2  1 4 2\nrnode 0 0 0 -1\nrnode 0 0 50 0\nrroad\nrsegment 0 1 road 0\n");
    ASSERT_TRUE(w.Start());
    const WRoadSegment &s = *WRoadNetwork::GetSegment(0);
    EXPECT_EQ(WRoadNetwork::GetSegmentProfile(s, 0), &WRoadNetwork::fInvalidProfile);
    EXPECT_EQ(WRoadNetwork::GetSegmentProfile(s, 1), WRoadNetwork::GetProfile(0));
    const WRoadProfile *both[2] = {nullptr, nullptr};
    // One end without a profile is enough to fail, and then both slots get the zero profile,
    // although end 1 has a real one. The slots start as null so that the writes show.
    EXPECT_FALSE(WRoadNetwork::GetSegmentProfiles(s, both));
    EXPECT_EQ(both[0], &WRoadNetwork::fInvalidProfile);
    EXPECT_EQ(both[1], &WRoadNetwork::fInvalidProfile);
    // Against the zero profile's middle zone every lane is on the right.
    EXPECT_TRUE(WRoadNetwork::GetSegmentTrafficLaneRightSide(s, 0));
}

TEST(RoadNetwork, RaceRoutesMarkTheirSegmentsAndTheDirectionTheyRun) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    const struct {
        std::vector<unsigned short> path;
        std::vector<int> forward; // per segment 0..3: 1 forward, 0 backward, -1 not in the race
    } cases[] = {
        {{0, 1, 2}, {1, 1, 1, -1}},
        {{2, 1, 0}, {0, 0, 0, -1}},
        {{3}, {-1, -1, -1, 0}},
        {{3, 0, 1, 2}, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        // The cases run on one loaded network, so the marks of the case before have to go first.
        WRoadNetwork::ResetRaceSegments();
        WRoadNav nav;
        nav.SetPathSegments(c.path.data(), static_cast<int>(c.path.size()));
        nav.SetNavType(WRoadNav::kTypePath);
        // A segment's direction follows from its neighbour in the path. Path 0, 1, 2 runs forward
        // and 2, 1, 0 backward. The path {3} has no neighbour, so segment 3 is marked but not as
        // forward, while in 3, 0, 1, 2 it is.
        WRoadNetwork::AddRaceSegments(nav);
        for (int i = 0; i < 4; ++i) {
            const WRoadSegment &s = *WRoadNetwork::GetSegment(i);
            EXPECT_EQ(s.IsInRace(), c.forward[i] >= 0) << i;
            // The direction is compared just for segments in the race; for the others -1 says
            // nothing about it.
            if (c.forward[i] >= 0) {
                EXPECT_EQ(s.RaceRouteForward(), c.forward[i] == 1) << i << " of path starting " << c.path[0];
            }
        }
    }
    // Only a path navigator's path counts.
    WRoadNetwork::ResetRaceSegments();
    WRoadNav direction;
    const unsigned short one[] = {0};
    // The path is a real one, so the navigator's type alone is what keeps it from counting.
    direction.SetPathSegments(one, 1);
    direction.SetNavType(WRoadNav::kTypeDirection);
    WRoadNetwork::AddRaceSegments(direction);
    EXPECT_FALSE(WRoadNetwork::GetSegment(0)->IsInRace());
    EXPECT_EQ(direction.FirstShortcutInPath(), 255);
    // Two decision segments leaving one node: the first runs backwards, the second forwards.
    RoadWorld fork(kFork);
    ASSERT_TRUE(fork.Start());
    // The arguments are in driving order: along segment 1 back to the node both start from, then
    // away on segment 2.
    WRoadNetwork::FlagSegmentRaceDirection(1, 2);
    EXPECT_FALSE(WRoadNetwork::GetSegment(1)->RaceRouteForward());
    EXPECT_TRUE(WRoadNetwork::GetSegment(2)->RaceRouteForward());
    WRoadNetwork::SetRaceFilterValid(true);
    WRoadNetwork::ResetRaceSegments();
    EXPECT_FALSE(WRoadNetwork::IsRaceFilterValid());
    // A reset clears the direction set by FlagSegmentRaceDirection as well, not just the race
    // marks and the filter.
    EXPECT_FALSE(WRoadNetwork::GetSegment(2)->RaceRouteForward());
}

TEST(RoadNetwork, ShortcutMarkersNumberTheirRoads) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    MarkerRace race;
    MarkerRaceStatus status;
    // Shortcut 0 on nothing, 1 on the right branch's road; no race status, no marks.
    race.mShortcuts = {race.Marker(500, 500), race.Marker(40, 141, 1, 1), nullptr};
    // A marker's place in the list is the shortcut's number, so the second entry numbers its road
    // 1. The marker near no road and the null entry mark nothing, but they still use up numbers 0
    // and 2.
    status.mRaceParms = race.Build();
    ASSERT_NE(status.mRaceParms, nullptr);
    WRoadNetwork::ResolveShortcuts();
    EXPECT_EQ(WRoadNetwork::GetRoad(2)->nShortcut, 1);
    EXPECT_EQ(WRoadNetwork::GetRoad(1)->nShortcut, 255);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WRoadNetwork::GetSegment(i)->IsShortcut(), WRoadNetwork::GetSegment(i)->fRoadID == 2) << i;
    // Segment 2 is the segment of road 2 and not in the race yet. Once the path through it is
    // added below, the same search gives -1.
    EXPECT_EQ(WRoadNetwork::FindNonRaceShortcutSegment(), 2);
    WRoadNav nav;
    const unsigned short path[] = {0, 2, 4};
    nav.SetPathSegments(path, 3);
    nav.SetNavType(WRoadNav::kTypePath);
    // The result is the road's shortcut number and not a segment index: segment 2 on this path
    // belongs to the road numbered 1.
    EXPECT_EQ(nav.FirstShortcutInPath(), 1);
    WRoadNetwork::AddRaceSegments(nav);
    EXPECT_EQ(WRoadNetwork::FindNonRaceShortcutSegment(), -1) << "every shortcut segment is in the race";
    // A number that does not fit the road's byte is ignored with a message.
    race.mShortcuts.assign(256, nullptr);
    // 255 already means no shortcut in the road's byte, so it is the lowest number that can't be
    // stored. The other 255 entries are null, which leaves one message to count.
    race.mShortcuts[255] = race.Marker(40, 141, 1, 1);
    status.mRaceParms = race.Build();
    const std::string out = Printed([] { WRoadNetwork::ResolveShortcuts(); });
    // The road had number 1 from the first resolve, so this also shows that each resolve starts by
    // clearing the old numbers.
    EXPECT_EQ(WRoadNetwork::GetRoad(2)->nShortcut, 255);
    EXPECT_EQ(Count(out, "shortcut marker 255 of 256 ignored"), 1) << out;
    // Without race parameters nothing is marked.
    status.mRaceParms = nullptr;
    WRoadNetwork::ResolveShortcuts();
    EXPECT_EQ(WRoadNetwork::FindNonRaceShortcutSegment(), -1);
}

TEST(RoadNetwork, EnabledBarriersCloseTheSegmentsTheyCrossExceptOnExemptRoads) {
    RoadWorld w(kParallel);
    ASSERT_TRUE(w.Start());
    MarkerRace race;
    MarkerRaceStatus status;
    const struct {
        const char *name;
        TrackPathBarrier wall;
        bool exemptRoad1;
        // An enabled barrier sets 0x1000, and one with its player flag set 0x2000 instead.
        uint16_t marks[3]; // flags 0x3000 of segments 0, 1, 2
    } cases[] = {
        {"a barrier over two roads and a roadless segment",
         Wall(-10, 50, 50, 50),
         false,
         {0x1000, 0x1000, 0x1000}},
        {"one road exempt", Wall(-10, 50, 50, 50), true, {0x1000, 0, 0x1000}},
        {"disabled", Wall(-10, 50, 50, 50, 0), false, {0, 0, 0}},
        {"for the player only", Wall(-10, 50, 30, 50, 1, 1), false, {0x2000, 0x2000, 0}},
        {"along the roads", Wall(10, 0, 10, 100), false, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        // The race object is shared by the cases, so an exemption left over from the second would
        // change the later ones.
        race.mExemptions.clear();
        if (c.exemptRoad1)
            race.mExemptions = {race.Marker(500, 500), race.Marker(20, 30)};
        status.mRaceParms = race.Build();
        // Lives for one pass of the loop. That also leaves the manager without barriers for the
        // last resolve after it.
        Barriers barriers({c.wall});
        // Marks are worked out from nothing each time: the disabled wall comes right after a case
        // that set them and must leave zeros. The exemption belongs to a road, so the roadless
        // segment 2 at x = 40 stays closed when road 1 is exempt.
        WRoadNetwork::ResolveBarriers();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(WRoadNetwork::GetSegment(i)->fFlags & 0x3000, c.marks[i]) << c.name << " segment " << i;
    }
    // The next resolve without barriers clears every mark.
    WRoadNetwork::ResolveBarriers();
    EXPECT_EQ(WRoadNetwork::GetSegment(0)->fFlags & 0x3000, 0);
}

TEST(RoadNetwork, BarrierTestsSampleTheCurveOncePerTenMetresAndAtLeastFourTimes) {
    // Quarter circles of radius 16 and 60: about 25 m and 94 m long.
    RoadWorld w(R"(rprofile 1  1 4 2  1 4 2
rnode 0 0 0 0
rnode 16 0 16 0
rnode 100 0 0 0
rnode 160 0 60 0
rroad
rsegment 0 1 road 0 curve 0 0 8.837 -8.837 0 0
rsegment 2 3 road 0 curve 0 0 33.14 -33.14 0 0
)");
    ASSERT_TRUE(w.Start());
    // About 25 m would give fewer than four pieces at one per ten metres, so the minimum of 4
    // applies. About 94 m gives 10.
    const struct {
        uint32_t segment;
        int pieces;
    } cases[] = {{0, 4}, {1, 10}};
    for (const auto &c : cases) {
        const WRoadSegment &s = *WRoadNetwork::GetSegment(static_cast<int>(c.segment));
        // A tiny wall across the middle of the first piece of an n-piece
        // polyline meets that polyline only.
        for (int n = c.pieces - 1; n <= c.pieces + 1; ++n) {
            const D3 a = SeparateBezier(w.mItems, c.segment, 0.0),
                     b = SeparateBezier(w.mItems, c.segment, 1.0 / n);
            const double mx = (a.x + b.x) / 2, mz = (a.z + b.z) / 2;
            const double dx = b.x - a.x, dz = b.z - a.z, len = std::sqrt(dx * dx + dz * dz);
            // The wall reaches 2 mm to each side of the chord's middle, at right angles to it.
            // Even between 10 and 11 pieces the first chords are a few centimetres apart there, so
            // it can't touch the neighbouring polylines.
            const double px = -dz / len * 0.002, pz = dx / len * 0.002;
            const TrackPathBarrier wall = Wall(static_cast<float>(mx - px), static_cast<float>(mz - pz),
                                               static_cast<float>(mx + px), static_cast<float>(mz + pz));
            EXPECT_EQ(WRoadNetwork::SegmentCrossesBarrier(s, wall), n == c.pieces)
                << "segment " << c.segment << " of " << s.GetLength() << " m, wall of " << n << " pieces";
        }
    }
}

TEST(RoadNetwork, NodeQuestionsOnTheFork) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(WRoadNetwork::IsDecisionNode(WRoadNetwork::GetNode(1)));
    EXPECT_FALSE(WRoadNetwork::IsDecisionNode(WRoadNetwork::GetNode(0)));
    EXPECT_FALSE(WRoadNetwork::IsDecisionNode(nullptr));
    // Passing -1 excludes no segment and gives segment 0. Coming from segment 0, just the two
    // decision segments remain, and this call doesn't choose between those.
    EXPECT_EQ(WRoadNetwork::GetNextDriveSegment(WRoadNetwork::GetNode(1), -1), WRoadNetwork::GetSegment(0));
    EXPECT_EQ(WRoadNetwork::GetNextDriveSegment(WRoadNetwork::GetNode(1), 0), nullptr);
    EXPECT_EQ(WRoadNetwork::GetNextDriveSegment(WRoadNetwork::GetNode(2), 1), WRoadNetwork::GetSegment(3));
    // The joint at node 2 answers in one direction: from segment 1 it leads on to 3, but from 3
    // not back to 1.
    EXPECT_EQ(GetAttachedDirectionalSegment(WRoadNetwork::GetNode(2), 3), nullptr);
    EXPECT_EQ(GetAttachedDirectionalSegment(WRoadNetwork::GetNode(2), 1), WRoadNetwork::GetSegment(3));
    WRoadSegment &s = *WRoadNetwork::GetSegmentNonConst(0);
    s.SetInRace(true);
    s.SetRaceRouteForward(true);
    // The node is the one being driven towards. Segment 0 runs from node 0 to node 1, so forward
    // means node 1; with the mark turned round, the answer turns round as well.
    EXPECT_TRUE(WRoadNetwork::WithTheRace(s, WRoadNetwork::GetNode(1)));
    EXPECT_FALSE(WRoadNetwork::WithTheRace(s, WRoadNetwork::GetNode(0)));
    s.SetRaceRouteForward(false);
    EXPECT_TRUE(WRoadNetwork::WithTheRace(s, WRoadNetwork::GetNode(0)));
    EXPECT_EQ(WRoadNetwork::HasCrosscut(WRoadNetwork::GetNode(1)), nullptr) << "no side route";
}

TEST(RoadNetwork, TheClosestSegmentSearchWidensItsRadiusThreeTimes) {
    // One segment along x = 0 between z -10 and 10, in 20 m cells.
    RoadWorld w("rprofile 1  1 4 2  1 4 2\nrnode 0 0 -10 0\nrnode 0 0 10 0\nrroad\nrsegment 0 1 road 0\n");
    ASSERT_TRUE(w.Start());
    const struct {
        float x;
        bool found;
    } cases[] = {{20, true}, {60, true}, {150, true}, {250, false}};
    for (const auto &c : cases) {
        WRoadNav nav;
        UMath::Vector3 at;
        float t = -1;
        const short found =
            nav.FindClosestSegmentInd(UMath::Vector3(c.x, 0, 5), UMath::Vector3(0, 0, 1), 0, at, t);
        // A search without a hit returns -1. The point and the parameter are read just after a
        // hit.
        EXPECT_EQ(found, c.found ? 0 : -1) << c.x;
        if (c.found) {
            EXPECT_FLOAT_EQ(at.z, 5.0f);
            // The segment starts at z = -10 and is 20 m long, so z = 5 lies 15 / 20 = 0.75 along
            // it, however far away the point is in x.
            EXPECT_FLOAT_EQ(t, 0.75f);
        }
        // Placing a navigator by point has to reach just as far as the search itself.
        nav.InitAtPoint(UMath::Vector3(c.x, 0, 5), UMath::Vector3(0, 0, 1), false, 1.0f);
        EXPECT_EQ(nav.IsValid(), c.found) << c.x;
    }
}

TEST(RoadNetwork, TheSampleTrackHasALoopAForkAShortcutRoadAndAOneWayStreet) {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::string error;
    const WorldDescription track = SampleTrackWorld(dir ? dir : ".", error);
    ASSERT_EQ(error, "");
    // A network left from before has to go first, because Init keeps one that is already loaded.
    WRoadNetwork::Shutdown();
    // The network is used in place, so this object has to outlive it; that is why Shutdown is
    // called at the end of the test, before `world` is destroyed.
    LoadedWorld world(track);
    WRoadNetwork::Init();
    ASSERT_TRUE(WRoadNetwork::IsValid());
    int oneWay = 0, forks = 0;
    for (uint32_t i = 0; i < WRoadNetwork::GetNumSegments(); ++i)
        oneWay += WRoadNetwork::GetSegment(static_cast<int>(i))->IsOneWay();
    for (uint32_t i = 0; i < WRoadNetwork::GetNumNodes(); ++i) {
        const WRoadNode &n = *WRoadNetwork::GetNode(static_cast<int>(i));
        int decisions = 0;
        for (int k = 0; k < n.fNumSegments; ++k)
            decisions += WRoadNetwork::GetSegment(n.fSegmentIndex[k])->IsDecision();
        // A node counts as a fork when at least two decision segments meet there, since a single
        // one leaves nothing to choose.
        forks += decisions >= 2;
    }
    EXPECT_GE(oneWay, 1);
    EXPECT_GE(forks, 1);
    // The infield cut's road and the pit lane's, found by where they run
    // (halfway along each, the simulation point of the track's (140, -90)
    // and (346.2, 21.4)).
    auto roadAt = [](const UMath::Vector3 &p) {
        // Finds the road nearest to a point, or -1 where no segment is within reach.
        WRoadNav probe;
        probe.InitAtPoint(p, UMath::Vector3(0, 0, 1), false, 1.0f);
        return probe.IsValid() ? static_cast<int>(probe.GetSegment()->fRoadID) : -1;
    };
    // A track point (x, y) is the simulation point (-y, 0, x), so (140, -90) becomes x = 90 and z
    // = 140.
    const int cut = roadAt(UMath::Vector3(90, 0, 140)), pit = roadAt(UMath::Vector3(-21.4f, 0, 346.2f));
    ASSERT_GE(cut, 0);
    ASSERT_GE(pit, 0);
    // If both probes landed on one road, the checks for the cut and the pit lane below would
    // contradict each other or say nothing.
    ASSERT_NE(cut, pit);
    // From the start, once round and back: leaning right at the forks by
    // the infield cut (the short club loop); leaning nowhere, on the drive
    // segments round the whole circuit, past the cut and the pit lane.
    const struct {
        // `to` is the direction to lean in at forks; the zero vector prefers none. `within` limits
        // the steps, so a navigator that never gets back ends the loop and fails the test instead
        // of hanging.
        UMath::Vector3 to;
        bool byCut;
        int within;
    } cases[] = {{UMath::Vector3(1, 0, -1), true, 1000}, {UMath::Vector3(0, 0, 0), false, 4500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byCut ? "by the cut" : "round the circuit");
        WRoadNavWithCookies nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.InitAtPoint(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), false, 1.0f);
        ASSERT_TRUE(nav.IsValid());
        const short start = nav.GetSegmentInd();
        std::vector<int> roads;
        bool left = false, back = false;
        for (int step = 0; step < c.within && !back; ++step) {
            nav.IncNavPosition(1.0f, c.to, 0.0f, false);
            ASSERT_FALSE(nav.HitDeadEnd()) << "step " << step;
            const int road = nav.GetSegment()->fRoadID;
            // Keeps each road once, so the size at the end is the number of different roads
            // driven.
            if (std::find(roads.begin(), roads.end(), road) == roads.end())
                roads.push_back(road);
            // The first steps are still on the start segment. Coming back counts just after it has
            // been left, or the loop would end at once. `left` is updated first, and `back` builds
            // on it.
            left = left || nav.GetSegmentInd() != start;
            back = left && nav.GetSegmentInd() == start;
        }
        EXPECT_TRUE(back) << "round the loop";
        EXPECT_EQ(std::find(roads.begin(), roads.end(), cut) != roads.end(), c.byCut);
        EXPECT_EQ(std::find(roads.begin(), roads.end(), pit), roads.end()) << "the one-way pit lane is left alone";
        // The exact number also catches a detour over some other road, which the checks for the
        // cut and the pit lane would miss.
        EXPECT_EQ(roads.size(), c.byCut ? 2u : 4u) << "the start's road and the cut's; or the main line's four";
    }
    WRoadNetwork::Shutdown();
}
