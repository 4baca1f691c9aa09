/*
 * Ties the road network to the records in the world map's data and answers the basic queries on
 * them. Init hands the map group to InitFromGroup, which has CheckGroup test sizes, counts and
 * cross references, then points the static arrays straight at the group's memory. The records are
 * not copied, so they are usable only while that data stays loaded. A refused or absent group
 * leaves the network empty with fValid false. Shutdown lets go of the arrays without freeing them.
 */
#include "World/WRoadNetwork/WRoadNetwork.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Nokra/FastMem.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "Support/UGroup.hpp"
#include "World/common/WWorld.hpp"

WRoadNetwork *WRoadNetwork::fgRoadNetwork = nullptr;
// These arrays point into the map data and are not owned here. Their counts below are filled from
// the header, and Clear resets both together.
WRoadProfile *WRoadNetwork::fProfiles = nullptr;
WRoadNode *WRoadNetwork::fNodes = nullptr;
WRoadSegment *WRoadNetwork::fSegments = nullptr;
WRoad *WRoadNetwork::fRoads = nullptr;
void *WRoadNetwork::fIntersections = nullptr;
uint32_t WRoadNetwork::fNumProfiles = 0;
uint32_t WRoadNetwork::fNumNodes = 0;
uint32_t WRoadNetwork::fNumSegments = 0;
uint32_t WRoadNetwork::fNumIntersections = 0;
uint32_t WRoadNetwork::fNumRoads = 0;
// Zero-initialized, so it has no zones; it stands in wherever a profile is absent.
const WRoadProfile WRoadNetwork::fInvalidProfile = {};
bool WRoadNetwork::fValid = false;
bool WRoadNetwork::fValidRaceFilter = false;
bool WRoadNetwork::fValidTrafficRoads = false;
unsigned int WRoadNetwork::fSegmentStamp = 0;
uint32_t WRoadNetwork::nRoadMemoryUsage = 0;
uint32_t WRoadNetwork::nNodeMemoryUsage = 0;
uint32_t WRoadNetwork::nProfileMemoryUsage = 0;
uint32_t WRoadNetwork::nSegmentMemoryUsage = 0;
uint32_t WRoadNetwork::nIntersectionMemoryUsage = 0;
uint32_t WRoadNetwork::nTotalMemoryUsage = 0;

FASTMEM_CLASS_OPERATORS(WRoadNetwork)

namespace {

// Started and stopped with the simulation.
Sim::SubSystem gRoadNetworkSubSystem("WRoadNetwork", &WRoadNetwork::Init, &WRoadNetwork::Shutdown);

// What an index outside the network reads (and writes, harmlessly).
WRoadNode gZeroNode;
WRoadSegment gZeroSegment;
WRoad gZeroRoad;

void Say(char *error, std::size_t size, const char *format, ...) {
    // A caller that does not want the message can pass a null buffer or a size of 0. Longer
    // messages are cut to fit by vsnprintf.
    if (!error || !size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, size, format, args);
    va_end(args);
}

// A network item: its record size, count and alignment against the header.
template <class T>
bool CheckItem(const UGroup *roads, uint32_t tag, const char *name, uint32_t count, T **out, char *error,
               std::size_t size) {
    *out = nullptr;
    const UData *d = roads->DataFindTag(tag);
    if (!d) {
        // An absent item is fine when the header counts none; the output pointer then stays null.
        if (count == 0)
            return true;
        Say(error, size, "item \"%s\" is missing, the header counts %u record(s)", name, count);
        return false;
    }
    if (d->fCount != count) {
        Say(error, size, "item \"%s\" holds %u record(s), the header counts %u", name, d->fCount, count);
        return false;
    }
    if (count == 0)
        return true;
    // The records are used in place, so their stored size has to equal the struct's, or each index
    // past 0 would land in the wrong spot.
    if (d->GetSize() != sizeof(T)) {
        Say(error, size, "item \"%s\" has records of %u bytes, not %u", name, d->GetSize(),
            static_cast<unsigned>(sizeof(T)));
        return false;
    }
    void *data = d->GetData();
    // For the same reason the data must meet the type's alignment.
    if (!data || reinterpret_cast<uintptr_t>(data) % alignof(T) != 0) {
        Say(error, size, "item \"%s\" is not aligned to %u bytes", name, static_cast<unsigned>(alignof(T)));
        return false;
    }
    *out = static_cast<T *>(data);
    return true;
}

} // namespace

// Records.

void WRoadSegment::SetLength(float metres) {
    // Maps 0 to 1000 metres onto 16 bits, rounding to the nearest step of about 0.015 metres;
    // values outside are held at the ends. 250 metres gives 16384.25 after the added half, stored
    // as 16384.
    float v = metres * 65535.0f / 1000.0f + 0.5f;
    nLength = v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
}

UMath::Vector3 WRoadSegment::GetHandle(int end) const {
    const int8_t *d = end ? vEndHandle : vStartHandle;
    // The handle is kept as a direction in signed bytes and a separate 16-bit length covering 0 to
    // 500. Bytes (127, 0, 0) with a length of 13107 give (100, 0, 0).
    const float len = static_cast<float>(end ? fEndHandleLength : fStartHandleLength) * 500.0f / 65535.0f;
    return UMath::Vector3(static_cast<float>(d[0]) / 127.0f * len, static_cast<float>(d[1]) / 127.0f * len,
                          static_cast<float>(d[2]) / 127.0f * len);
}

void WRoad::SetScale(float scale) {
    // Stored in steps of 1/256, so 1.5 becomes 384. Anything of about 256 or more is held at
    // 65535, and negative values become 0.
    float v = scale * 256.0f + 0.5f;
    nScale = v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
}

// Counts lanes from the middle outwards: forward lanes go up from fMiddleZone, the others go down
// from the zone before it. An n beyond the last lane gives the outermost one. With 5 zones and
// fMiddleZone 2, forward n = 0 is 2 and n = 7 is 4; backward n = 0 is 1 and n = 3 is 0.
int WRoadProfile::GetNthLane(int n, bool forward) const {
    if (forward) {
        const int i = fMiddleZone + n;
        return i < fNumZones - 1 ? i : fNumZones - 1;
    }
    const int i = fMiddleZone - 1 - n;
    return i > 0 ? i : 0;
}

int WRoadProfile::GetNumTrafficLanes(bool forward) const {
    const int count = GetNumLanes(forward);
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += GetLane(forward ? i : fNumZones - 1 - i).GetType() == 1;
    return n;
}

namespace {

// The n-th traffic lane of a direction, walking its lanes from the middle of
// the road outwards, or from the kerb inwards.
int NthTrafficLane(const WRoadProfile &p, int n, bool forward, bool fromCurb) {
    const int count = p.GetNumLanes(forward);
    int seen = 0, last = -1;
    for (int k = 0; k < count; ++k) {
        const int lane = p.GetNthLane(fromCurb ? count - 1 - k : k, forward);
        if (p.GetLane(lane).GetType() != 1)
            continue;
        if (seen == n)
            return lane;
        ++seen;
        last = lane;
    }
    // Too large an n gives the last traffic lane met: the outermost when walking from the middle,
    // the innermost from the kerb. With three forward lanes 2, 3 and 4, of which 2 and 3 carry
    // traffic, n = 5 gives 3 from the middle and 2 from the kerb.
    if (last >= 0)
        return last;
    return forward ? p.fMiddleZone : p.fNumZones - p.fMiddleZone;
}

} // namespace

int WRoadProfile::GetNthTrafficLane(int n, bool forward) const {
    return NthTrafficLane(*this, n, forward, false);
}

int WRoadProfile::GetNthTrafficLaneFromCurb(int n, bool forward) const {
    return NthTrafficLane(*this, n, forward, true);
}

// Loading.

void WRoadNetwork::Clear() {
    // Only forgets the pointers; the memory belongs to the map data.
    fProfiles = nullptr;
    fNodes = nullptr;
    fSegments = nullptr;
    fRoads = nullptr;
    fIntersections = nullptr;
    fNumProfiles = fNumNodes = fNumSegments = fNumIntersections = fNumRoads = 0;
    nRoadMemoryUsage = nNodeMemoryUsage = nProfileMemoryUsage = nSegmentMemoryUsage = 0;
    nIntersectionMemoryUsage = nTotalMemoryUsage = 0;
    fValid = false;
    fValidRaceFilter = false;
}

// Tests everything the other code later uses as an index, and stops at the first problem with a
// message naming the item, record and field. Changes no state of the network, so a refusal leaves
// nothing half loaded.
bool WRoadNetwork::CheckGroup(const UGroup *roads, char *error, std::size_t size) {
    const UData *hd = roads ? roads->DataFindTag(kHeaderTag) : nullptr;
    if (!hd) {
        Say(error, size, "item \"RNhd\" is missing");
        return false;
    }
    // The size has to be settled before the copy below, which would otherwise read past the item.
    if (hd->GetBytes() < sizeof(WRoadNetworkInfo) || hd->GetSize() != sizeof(WRoadNetworkInfo) ||
        hd->fCount != 1 || !hd->GetData()) {
        Say(error, size, "item \"RNhd\" is not one header of %u bytes",
            static_cast<unsigned>(sizeof(WRoadNetworkInfo)));
        return false;
    }
    WRoadNetworkInfo info;
    std::memcpy(&info, hd->GetData(), sizeof(info));
    if (info.fNumSegments > kMaxSegments) {
        Say(error, size, "item \"RNhd\" field fNumSegments: %u segments, more than %u", info.fNumSegments,
            kMaxSegments);
        return false;
    }
    WRoadProfile *profiles;
    WRoadNode *nodes;
    WRoadSegment *segments;
    WRoad *roadRecords;
    // Stops at the first failing item, so its message is not overwritten. The record loops below
    // depend on these counts being right.
    if (!CheckItem(roads, kProfilesTag, "RNpf", info.fNumProfiles, &profiles, error, size) ||
        !CheckItem(roads, kNodesTag, "RNnd", info.fNumNodes, &nodes, error, size) ||
        !CheckItem(roads, kSegmentsTag, "RNsg", info.fNumSegments, &segments, error, size) ||
        !CheckItem(roads, kRoadsTag, "RNrd", info.fNumRoads, &roadRecords, error, size))
        return false;
    for (uint32_t i = 0; i < info.fNumProfiles; ++i) {
        const WRoadProfile &p = profiles[i];
        if (p.fNumZones > WRoadProfile::kMaxZones) {
            Say(error, size, "item \"RNpf\" record %u field fNumZones: %u, more than %d", i, p.fNumZones,
                WRoadProfile::kMaxZones);
            return false;
        }
        // Equal to the zone count is allowed: then no zone lies on the forward side.
        if (p.fMiddleZone > p.fNumZones) {
            Say(error, size, "item \"RNpf\" record %u field fMiddleZone: %u, beyond its %u zone(s)", i,
                p.fMiddleZone, p.fNumZones);
            return false;
        }
    }
    for (uint32_t i = 0; i < info.fNumNodes; ++i) {
        const WRoadNode &n = nodes[i];
        // Records are handed round by pointer and turned back into numbers through fIndex, so it
        // has to match the position in the array.
        if (n.fIndex != static_cast<int32_t>(i)) {
            Say(error, size, "item \"RNnd\" record %u field fIndex: %d, not its own index", i, n.fIndex);
            return false;
        }
        // A negative index passes, since it means the node has no profile; GetSegmentProfiles
        // deals with that case.
        if (n.fProfileIndex >= 0 && static_cast<uint32_t>(n.fProfileIndex) >= info.fNumProfiles) {
            Say(error, size, "item \"RNnd\" record %u field fProfileIndex: %d of %u profile(s)", i,
                n.fProfileIndex, info.fNumProfiles);
            return false;
        }
        // Guards the loop below and later walks over fSegmentIndex from running past the array.
        if (n.fNumSegments > WRoadNode::kMaxSegments) {
            Say(error, size, "item \"RNnd\" record %u field fNumSegments: %u, more than %d", i,
                n.fNumSegments, WRoadNode::kMaxSegments);
            return false;
        }
        for (int k = 0; k < n.fNumSegments; ++k) {
            if (n.fSegmentIndex[k] >= info.fNumSegments) {
                Say(error, size, "item \"RNnd\" record %u field fSegmentIndex[%d]: %u of %u segment(s)", i, k,
                    n.fSegmentIndex[k], info.fNumSegments);
                return false;
            }
        }
        // One NaN or infinite coordinate would spread through the directions and distances worked
        // out from the node.
        if (!std::isfinite(n.fPosition.x) || !std::isfinite(n.fPosition.y) || !std::isfinite(n.fPosition.z)) {
            Say(error, size, "item \"RNnd\" record %u field fPosition is not a number", i);
            return false;
        }
    }
    for (uint32_t i = 0; i < info.fNumSegments; ++i) {
        const WRoadSegment &s = segments[i];
        for (int k = 0; k < 2; ++k) {
            if (s.fNodeIndex[k] >= info.fNumNodes) {
                Say(error, size, "item \"RNsg\" record %u field fNodeIndex[%d]: %u of %u node(s)", i, k,
                    s.fNodeIndex[k], info.fNumNodes);
                return false;
            }
        }
        // -1 marks a segment without a road and is the only negative value accepted.
        if (s.fRoadID < -1 || (s.fRoadID >= 0 && static_cast<uint32_t>(s.fRoadID) >= info.fNumRoads)) {
            Say(error, size, "item \"RNsg\" record %u field fRoadID: %d of %u road(s)", i, s.fRoadID,
                info.fNumRoads);
            return false;
        }
        if (s.fIndex != static_cast<int32_t>(i)) {
            Say(error, size, "item \"RNsg\" record %u field fIndex: %d, not its own index", i, s.fIndex);
            return false;
        }
    }
    return true;
}

void WRoadNetwork::InitFromGroup(const UGroup *map) {
    // A second call changes nothing until Shutdown has removed the instance.
    if (fgRoadNetwork)
        return;
    fgRoadNetwork = new WRoadNetwork();
    Clear();
    fValidTrafficRoads = true;
    const UGroup *roads = map ? map->GroupFindTag(kGroupTag) : nullptr;
    char error[200] = {};
    if (roads && !CheckGroup(roads, error, sizeof(error))) {
        bReleasePrintf("WRoadNetwork: the world map data's road network is refused: %s\n", error);
        // A refused group is treated just like an absent one, so the game carries on without
        // roads.
        roads = nullptr;
    }
    if (roads) {
        WRoadNetworkInfo info;
        std::memcpy(&info, roads->DataFindTag(kHeaderTag)->GetData(), sizeof(info));
        fNumProfiles = info.fNumProfiles;
        fNumNodes = info.fNumNodes;
        fNumSegments = info.fNumSegments;
        fNumIntersections = info.fNumIntersections;
        fNumRoads = info.fNumRoads;
        nRoadMemoryUsage = fNumRoads * sizeof(WRoad);
        nNodeMemoryUsage = fNumNodes * sizeof(WRoadNode);
        nProfileMemoryUsage = fNumProfiles * sizeof(WRoadProfile);
        nSegmentMemoryUsage = fNumSegments * sizeof(WRoadSegment);
        nIntersectionMemoryUsage = fNumIntersections * 64u;
        nTotalMemoryUsage = nRoadMemoryUsage + nNodeMemoryUsage + nProfileMemoryUsage + nSegmentMemoryUsage +
                            nIntersectionMemoryUsage;
        // Without nodes there is nothing to navigate: the counts stay as read, but fValid remains
        // false and the steps at the end are skipped.
        if (fNumNodes == 0)
            return;
        auto find = [roads](uint32_t tag) {
            const UData *d = roads->DataFindTag(tag);
            // An item with no records gives null, which CheckGroup has already matched against a
            // count of 0.
            return d && d->fCount ? d->GetData() : nullptr;
        };
        fProfiles = static_cast<WRoadProfile *>(find(kProfilesTag));
        fNodes = static_cast<WRoadNode *>(find(kNodesTag));
        fSegments = static_cast<WRoadSegment *>(find(kSegmentsTag));
        fRoads = static_cast<WRoad *>(find(kRoadsTag));
        fValid = true;
        bPrintf("WRoadNetwork: %u profile(s), %u node(s), %u segment(s), %u road(s)\n", fNumProfiles,
                fNumNodes, fNumSegments, fNumRoads);
    }
    // These also run when no road data was accepted, on an empty network.
    ResolveBarriers();
    ResolveShortcuts();
    ResetRaceSegments();
}

void WRoadNetwork::Init() {
    // With no world loaded the network still comes up, but empty.
    InitFromGroup(WWorld::fgWorld ? WWorld::fgWorld->GetMapGroup() : nullptr);
}

void WRoadNetwork::Shutdown() {
    // Deletes just the instance; with the pointer null again, the next Init can load a new track.
    delete fgRoadNetwork;
    fgRoadNetwork = nullptr;
    // The arrays go with the track's data.
    Clear();
}

// Elements.

const WRoadNode *WRoadNetwork::OutsideNode() {
    bAssert(!"road node index outside the network");
    // The shared record is reset on each call, so nothing written through an earlier result shows
    // up in this one.
    return &(gZeroNode = WRoadNode{});
}

WRoadSegment *WRoadNetwork::OutsideSegment() {
    bAssert(!"road segment index outside the network");
    return &(gZeroSegment = WRoadSegment{});
}

const WRoadProfile *WRoadNetwork::OutsideProfile() {
    bAssert(!"road profile index outside the network");
    // Needs no reset, as callers only get a const pointer to it.
    return &fInvalidProfile;
}

WRoad *WRoadNetwork::OutsideRoad() {
    bAssert(!"road index outside the network");
    return &(gZeroRoad = WRoad{0, 0, 255, 0, 0});
}

// Null means the segment belongs to no road, so callers have to test the result.
const WRoad *WRoadNetwork::GetSegmentRoad(int segment) {
    const WRoadSegment *s = GetSegment(segment);
    return s->fRoadID >= 0 && static_cast<uint32_t>(s->fRoadID) < fNumRoads ? GetRoad(s->fRoadID) : nullptr;
}

void WRoadNetwork::GetSegmentNodes(const WRoadSegment &segment, const WRoadNode *nodes[2]) {
    nodes[0] = GetNode(segment.fNodeIndex[0]);
    nodes[1] = GetNode(segment.fNodeIndex[1]);
}

// Gives both profiles or neither: if one end lacks a profile, both outputs become the empty one
// and the result is false. The pointers can therefore be read either way, but mean something only
// on true.
bool WRoadNetwork::GetSegmentProfiles(const WRoadSegment &segment, const WRoadProfile *profiles[2]) {
    const WRoadNode *nodes[2];
    GetSegmentNodes(segment, nodes);
    if (nodes[0]->fProfileIndex < 0 || nodes[1]->fProfileIndex < 0) {
        profiles[0] = profiles[1] = &fInvalidProfile;
        return false;
    }
    profiles[0] = GetProfile(nodes[0]->fProfileIndex);
    profiles[1] = GetProfile(nodes[1]->fProfileIndex);
    return true;
}
