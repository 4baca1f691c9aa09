// The road network's loading over an arbitrary world map data chunk (which
// carries the "RNgp" group), in arena memory that ends at an inaccessible
// page, over a grid whose cells list the road segments of a valid network.
// A network that is taken is then driven every way the game drives it:
// placed on every segment and near points, advanced by each kind of
// navigator with and without a trail, its lanes snapped and its race marks
// laid, before it is shut down and the chunk unloaded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/BoundsSupport.hpp"
#include "Support/RoadSupport.hpp"
#include "World/TrackPath.hpp"

namespace {

const char *kBase = R"(rprofile 1  1 4 2  1 4 2
rprofile 0  1 4 -2  10 4 2
rnode 0 0 -80 0
rnode 0 0 80 0
rnode -100 0 80 1
rnode -100 0 -80 0
rnode 0 0 100 0
rnode -5 0 108 -1
rnode 5 0 108 0
rroad speech 3
rroad scale 1.5
rsegment 0 1 road 0
rsegment 1 2 road 1 oneway curve 0 0 60 0 0 60
rsegment 2 3 road 1 notraffic
rsegment 3 0 road 0 curve 0 0 -60 0 0 -60 sideroute
rsegment 1 4 decision
rsegment 4 5 road 0 decision startinverted
rsegment 4 6 road 1 decision endinverted copsxor
)";

void Drive() {
    const unsigned int n = WRoadNetwork::GetNumSegments() < 64 ? WRoadNetwork::GetNumSegments() : 64;
    const UMath::Vector3 targets[3] = {UMath::Vector3(0, 0, 0), UMath::Vector3(1, 0, 0.5f),
                                       UMath::Vector3(-0.3f, 0, -1)};
    for (unsigned int s = 0; s < n; ++s) {
        WRoadNavWithCookies nav;
        nav.SetNavType(static_cast<WRoadNav::ENavType>(s % 4));
        nav.SetPathType(static_cast<WRoadNav::EPathType>(s % 8));
        nav.SetLaneType(static_cast<WRoadNav::ELaneType>(s % 8));
        nav.SetBoundPosWidth(static_cast<char>(s % 3));
        nav.SetRaceFilter(s % 5 == 1);
        nav.InitAtSegment(static_cast<short>(s), 0.3f, UMath::Vector3(1, 0, 1), UMath::Vector3(0, 0, 1),
                          s % 2);
        nav.InitAtSegment(static_cast<short>(s), static_cast<char>(s % 16), 0.6f);
        const unsigned short path[3] = {static_cast<unsigned short>(s),
                                        static_cast<unsigned short>((s + 1) % n),
                                        static_cast<unsigned short>(s * 7 % n)};
        nav.SetPathSegments(path, 3);
        for (int k = 0; k < 4; ++k) {
            nav.IncNavPosition(37.0f, targets[k % 3], 0.0f, k == 2);
            nav.ChangeLanes(static_cast<float>(k) - 1.5f, k % 2 ? 8.0f : 0.0f);
        }
        nav.SnapToSelectableLane();
        nav.Reverse();
        nav.GetPathDistanceRemaining(true);
        nav.OnPath();
        nav.GetRoadSpeechId();
        nav.IsPointInCookieTrail(UMath::Vector3(0, 0, 0), 1.0f);
        WRoadNetwork::AddRaceSegments(nav);
        WRoadNav plain;
        plain.InitFromOtherNav(&nav, true);
        plain.SetNavType(WRoadNav::kTypeTraffic);
        plain.IncNavPosition(55.0f, targets[1], 0.0f, false);
        WRoadNetwork::HasCrosscut(
            WRoadNetwork::GetNode(WRoadNetwork::GetSegment(static_cast<int>(s))->fNodeIndex[0]));
        WRoadNetwork::GetRightMostTrafficEntrance(
            WRoadNetwork::GetSegment(static_cast<int>(s))->fNodeIndex[1], static_cast<int>(s));
    }
    for (float x = -150.0f; x <= 150.0f; x += 50.0f) {
        WRoadNav nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.InitAtPoint(UMath::Vector3(x, 0, x * 0.5f), UMath::Vector3(0, 0, 1), false, 1.0f);
        nav.IncNavPosition(20.0f, UMath::Vector3(0, 0, 0), 0.0f, false);
    }
    TrackPathBarrier walls[2] = {{{bVector2(0, 150), bVector2(0, -150)}, 1, 0, 0, 0, 0},
                                 {{bVector2(50, 10), bVector2(-50, 10)}, 1, 0, 1, 0, 0}};
    TheTrackPathManager.SetBarriers(walls, 2);
    WRoadNetwork::ResolveBarriers();
    TheTrackPathManager.SetBarriers(nullptr, 0);
    WRoadNetwork::FindNonRaceShortcutSegment();
}

} // namespace

namespace {

// Items of the network taken one after another from `data`: the header, then
// as many whole records of each item as its count and the bytes allow.
RoadNetworkItems ItemsFrom(const uint8_t *data, size_t size) {
    RoadNetworkItems items;
    size_t at = 0;
    auto take = [&](std::vector<uint8_t> &out, size_t record, size_t count) {
        const size_t n = std::min(count, (size - at) / record);
        out.assign(data + at, data + at + n * record);
        at += n * record;
        return static_cast<uint32_t>(n);
    };
    if (take(items.mHeader, 14, 1) == 0)
        return items;
    uint16_t counts[5];
    std::memcpy(counts, items.mHeader.data(), sizeof(counts));
    items.mNumProfiles = take(items.mProfiles, 64, counts[0]);
    items.mNumNodes = take(items.mNodes, 32, counts[1]);
    items.mNumSegments = take(items.mSegments, 22, counts[2]);
    items.mNumRoads = take(items.mRoads, 8, counts[4]);
    return items;
}

} // namespace

// The first byte: 0, the input is the whole map data chunk's payload;
// otherwise the road network's items (written into the base's map data).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    RoadWorld base(kBase, nullptr, 200.0f, 20.0f);
    if (!base.mError.empty() || !base.mLoaded)
        std::abort();
    // The base's map data makes way for the input.
    LoadedWorld::Unload(base.mLoaded->Chunk(0));
    std::vector<uint8_t> chunk;
    if (data[0] == 0) {
        chunk.assign(16 + (size - 1 + 3) / 4 * 4, 0);
        const uint32_t id = 0x0003B800;
        const int32_t payload = static_cast<int32_t>(chunk.size() - 8);
        std::memcpy(chunk.data(), &id, 4);
        std::memcpy(chunk.data() + 4, &payload, 4);
        if (size > 1)
            std::memcpy(chunk.data() + 16, data + 1, size - 1);
    } else {
        const RoadNetworkItems items = ItemsFrom(data + 1, size - 1);
        chunk = WorldMapChunk(base.mWorld, &items);
    }
    GuardedBytes memory(chunk, 0);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    if (LoaderCarpWGrid(loaded) != 1)
        std::abort();
    WRoadNetwork::Init();
    if (WRoadNetwork::IsValid())
        Drive();
    WRoadNetwork::Shutdown();
    if (WRoadNetwork::IsValid() || WRoadNetwork::GetNumSegments() != 0)
        std::abort();
    UnloaderCarpWGrid(loaded);
    LoadedWorld::Load(base.mLoaded->Chunk(0));
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    RoadWorld base(kBase, nullptr, 200.0f, 20.0f);
    const std::vector<uint8_t> map = WorldMapChunk(base.mWorld, &base.mItems);
    std::vector<uint8_t> seed = {0};
    seed.insert(seed.end(), map.begin() + 16, map.end());
    add(seed.data(), seed.size());
    const RoadNetworkItems &it = base.mItems;
    seed = {1};
    for (const std::vector<uint8_t> *v : {&it.mHeader, &it.mProfiles, &it.mNodes, &it.mSegments, &it.mRoads})
        seed.insert(seed.end(), v->begin(), v->end());
    add(seed.data(), seed.size());
}
