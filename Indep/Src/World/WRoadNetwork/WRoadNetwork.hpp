/*
 * Lays out the road records as fixed-size packed structs and gives static access to one set of
 * them. The records refer to each other by 16-bit index: a segment names its two nodes and its
 * road, a node names its profile and the segments attached to it. The accessors turn such an index
 * into a pointer, and one out of range still gives a record to read, so lookups can be chained
 * without null tests. Race code writes route, shortcut and barrier marks into these same records,
 * so each kind of mark has a reset to run before new ones are set.
 */
#pragma once
// The road network of the loaded track: profiles (lanes across a road),
// nodes, segments (curved pieces of road between two nodes) and roads, read
// in place from the world map data's "RNgp" group. Only the segment flags
// and the roads' shortcut numbers and scales change, for each race.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/UGroup.hpp"
#include "UMath/UMath.hpp"
#include "World/common/WGrid.hpp"

class USpline;
class WRoadNav;
struct TrackPathBarrier;

struct WRoadNetworkInfo {
    uint16_t fNumProfiles;
    uint16_t fNumNodes;
    uint16_t fNumSegments;
    uint16_t fNumIntersections; // counted, never loaded
    uint16_t fNumRoads;
    uint16_t fNumJunctions;
    uint8_t fPad[2];
};
// The structs are laid over the map data, so a field that is added or widened would shift what is
// read after it. This and the later size checks stop the build when that happens.
static_assert(sizeof(WRoadNetworkInfo) == 14);

// One lane: type (4 bits), width and offset (signed 14 bits each, 100/8191 m).
struct WRoadLane {
    // Type fills bits 0 to 3, width bits 4 to 17 and offset bits 18 to 31, so the three use up the
    // word.
    uint32_t nBits;

    // `count` must stay below 32, because shifting a 32-bit 1 by 32 places is undefined.
    uint32_t GetBits(int start, int count) const { return (nBits >> start) & ((1u << count) - 1u); }
    // The field is moved up until its top bit is the sign bit, then moved back down, which copies
    // the sign. The width (start 4, count 14) goes 14 left and 18 right, so raw 0x3FFF reads as -1
    // and not as 16383.
    int GetBitsSigned(int start, int count) const {
        return static_cast<int32_t>(nBits << (32 - start - count)) >> (32 - count);
    }
    int GetType() const { return static_cast<int>(GetBits(0, 4)); }
    // 8191 is the largest signed 14-bit value and stands for 100 m, so one step is about 1.2 cm;
    // raw 410 reads as about 5.0 m.
    float GetWidth() const { return static_cast<float>(GetBitsSigned(4, 14)) * 100.0f / 8191.0f; }
    float GetOffset() const { return static_cast<float>(GetBitsSigned(18, 14)) * 100.0f / 8191.0f; }
};
static_assert(sizeof(WRoadLane) == 4);

struct WRoadProfile {
    // Four leading bytes and 15 lanes of 4 bytes make up the 64 bytes of the record.
    static constexpr int kMaxZones = 15;

    uint8_t fNumZones;
    uint8_t fMiddleZone; // divides the lanes of the two directions
    uint8_t nPadding[2];
    WRoadLane mLanes[kMaxZones];

    // A lane outside the profile reads as the zero lane.
    const WRoadLane &GetLane(int i) const {
        static constexpr WRoadLane kZeroLane = {0};
        // Both upper bounds are needed: the first hides unused entries, the second keeps a zone
        // count above 15 from reading past the array. The zero lane is static, so the reference
        // stays valid after the return.
        return i >= 0 && i < fNumZones && i < kMaxZones ? mLanes[i] : kZeroLane;
    }
    // Lanes below fMiddleZone belong to the backward direction, the rest to the forward one. With
    // 6 zones and a middle of 2, forward gives 4 and backward gives 2.
    int GetNumLanes(bool forward) const { return forward ? fNumZones - fMiddleZone : fMiddleZone; }
    // Counted from the middle of the road outwards.
    int GetNthLane(int n, bool forward) const;
    int GetNumTrafficLanes(bool forward) const;
    int GetNthTrafficLane(int n, bool forward) const;
    int GetNthTrafficLaneFromCurb(int n, bool forward) const;
};
static_assert(sizeof(WRoadProfile) == 64);

struct WRoadNode {
    // Seven 2-byte indices bring the node to exactly 32 bytes, so raising this changes the record
    // layout.
    static constexpr int kMaxSegments = 7;

    UMath::Vector3 fPosition;
    int16_t fIndex;
    int16_t fProfileIndex; // negative: no profile
    // Number of entries in use in fSegmentIndex. Loops over the attached segments stop here, not
    // at kMaxSegments.
    uint8_t fNumSegments;
    uint8_t fPad;
    uint16_t fSegmentIndex[kMaxSegments];
};
static_assert(sizeof(WRoadNode) == 32);
static_assert(alignof(WRoadNode) == 4);

// fNodeIndex holds the start node first, but the handle fields are stored with the end first. Use
// GetHandle and IsProfileInverted, which take the end as a number, instead of relying on field
// order.
struct WRoadSegment {
    // Bits 0x0008 and 0x4000 have no name here. Change flags through Set, which leaves the bits it
    // was not given as they were, rather than assigning fFlags whole.
    enum : uint16_t {
        kDecision = 0x0001,
        kNoTraffic = 0x0002,
        kRaceRouteForward = 0x0004,
        kEntrance = 0x0010,
        kCopsXorTraffic = 0x0020,
        kOneWay = 0x0040,
        kShortcut = 0x0080,
        kCurved = 0x0100,
        kEndInverted = 0x0200,
        kStartInverted = 0x0400,
        kSideRoute = 0x0800,
        kCrossesBarrier = 0x1000,
        kCrossesDriveThroughBarrier = 0x2000,
        kInRace = 0x8000,
    };

    uint16_t fNodeIndex[2];
    // A short covers 0 to 1000 m in steps of about 1.5 cm, so a raw 6554 reads as about 100 m.
    uint16_t nLength; // 1000/65535 m
    int16_t fRoadID;  // -1: no road
    int16_t fIndex;
    uint16_t fFlags;
    uint16_t fEndHandleLength;   // 500/65535 m
    uint16_t fStartHandleLength; // 500/65535 m
    int8_t vEndHandle[3];        // 127 = 1.0
    int8_t vStartHandle[3];

    float GetLength() const { return static_cast<float>(nLength) * 1000.0f / 65535.0f; }
    void SetLength(float metres);
    // With a mask of several bits this is true as soon as one of them is set.
    bool Is(uint16_t flag) const { return (fFlags & flag) != 0; }
    void Set(uint16_t flag, bool on) { fFlags = on ? (fFlags | flag) : (fFlags & ~flag); }

    bool IsDecision() const { return Is(kDecision); }
    bool IsTrafficAllowed() const { return !Is(kNoTraffic); }
    bool CopsXorTraffic() const { return Is(kCopsXorTraffic); }
    // The xor flag turns the traffic answer round. Traffic allowed and flag clear gives true,
    // allowed and set gives false, no traffic and set gives true, no traffic and clear gives
    // false.
    bool ShouldCopsConsider() const { return IsTrafficAllowed() != CopsXorTraffic(); }
    bool RaceRouteForward() const { return Is(kRaceRouteForward); }
    void SetRaceRouteForward(bool on) { Set(kRaceRouteForward, on); }
    bool IsEntrance() const { return Is(kEntrance); }
    bool IsOneWay() const { return Is(kOneWay); }
    void SetOneWay(bool on) { Set(kOneWay, on); }
    bool IsShortcut() const { return Is(kShortcut); }
    void SetShortcut(bool on) { Set(kShortcut, on); }
    bool IsCurved() const { return Is(kCurved); }
    bool IsEndInverted() const { return Is(kEndInverted); }
    void SetEndInverted(bool on) { Set(kEndInverted, on); }
    bool IsStartInverted() const { return Is(kStartInverted); }
    void SetStartInverted(bool on) { Set(kStartInverted, on); }
    // Any nonzero `end` means the end node.
    bool IsProfileInverted(int end) const { return end ? IsEndInverted() : IsStartInverted(); }
    bool IsSideRoute() const { return Is(kSideRoute); }
    bool CrossesBarrier() const { return Is(kCrossesBarrier); }
    void SetCrossesBarrier(bool on) { Set(kCrossesBarrier, on); }
    bool CrossesDriveThroughBarrier() const { return Is(kCrossesDriveThroughBarrier); }
    void SetCrossesDriveThroughBarrier(bool on) { Set(kCrossesDriveThroughBarrier, on); }
    bool IsInRace() const { return Is(kInRace); }
    void SetInRace(bool on) { Set(kInRace, on); }
    // The handle at a node end (0: start, 1: end) in metres.
    UMath::Vector3 GetHandle(int end) const;
};
static_assert(sizeof(WRoadSegment) == 22);
static_assert(alignof(WRoadSegment) == 2);

struct WRoad {
    // 256 is a scale of 1.0 and 384 is 1.5; the largest value is just under 256.0.
    uint16_t nScale;   // 8.8 fixed point
    uint16_t nLength;  // 4000/65535 m
    // The number belongs to the road, and MarkShortcuts passes it on as a flag to the road's
    // segments. Zero is a valid shortcut number, so test against 255.
    uint8_t nShortcut; // 255: none
    uint8_t nMinWidth;
    uint16_t nSpeechId;

    float GetScale() const { return static_cast<float>(nScale) / 256.0f; }
    void SetScale(float scale);
    float GetLength() const { return static_cast<float>(nLength) * 4000.0f / 65535.0f; }
    int GetMinimumWidth() const { return nMinWidth; }
};
static_assert(sizeof(WRoad) == 8);

class WRoadNetwork {
public:
    static constexpr uint32_t kGroupTag = UTag('R', 'N', 'g', 'p');
    static constexpr uint32_t kHeaderTag = UTag('R', 'N', 'h', 'd');
    static constexpr uint32_t kProfilesTag = UTag('R', 'N', 'p', 'f');
    static constexpr uint32_t kNodesTag = UTag('R', 'N', 'n', 'd');
    static constexpr uint32_t kSegmentsTag = UTag('R', 'N', 's', 'g');
    static constexpr uint32_t kRoadsTag = UTag('R', 'N', 'r', 'd');
    // Segment indices are shorts, and a cookie keeps 15 bits of one.
    static constexpr uint32_t kMaxSegments = 32768;
    // Size of the exemption list in ResolveBarriers; markers past this count are not looked at.
    static constexpr int kMaxExemptions = 4;

    // Because this is noexcept, a null result makes the `new` expression yield null without
    // running the constructor, so whoever creates the object has to test for it.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Loads the network from the world's map group; a second call without
    // Shutdown does nothing.
    static void Init();
    static void Shutdown();
    // Init from a given map group (the world's one for Init).
    static void InitFromGroup(const UGroup *map);
    // Checks a network group against its header; false (with `error`
    // naming item, record and field) when it cannot be used. Writes nothing.
    static bool CheckGroup(const UGroup *roads, char *error, std::size_t errorSize);

    static WRoadNetwork *Get() { return fgRoadNetwork; }
    static bool IsValid() { return fValid; }
    // ResetRaceSegments lowers this flag together with the marks. AddRaceSegments does not raise
    // it again, so adding a route is not enough to make the filter valid.
    static bool IsRaceFilterValid() { return fValidRaceFilter; }
    static void SetRaceFilterValid(bool valid) { fValidRaceFilter = valid; }
    static bool HasValidTrafficRoads() { return fValidTrafficRoads; }
    static unsigned int GetSegmentStamp() { return fSegmentStamp; }
    static void IncSegmentStamp() { ++fSegmentStamp; }

    static unsigned int GetNumRoads() { return fNumRoads; }
    static unsigned int GetNumNodes() { return fNumNodes; }
    static unsigned int GetNumSegments() { return fNumSegments; }
    static unsigned int GetNumProfiles() { return fNumProfiles; }

    // Elements by index; an index outside the network asserts and gives an
    // all-zero record.
    static const WRoadNode *GetNode(int index) {
        // The null test covers calls made while no nodes are loaded. The sign is tested as a
        // signed value before the cast, and index fNumNodes itself is already outside.
        return fNodes && index >= 0 && static_cast<uint32_t>(index) < fNumNodes ? fNodes + index
                                                                                : OutsideNode();
    }
    static const WRoadSegment *GetSegment(int index) { return GetSegmentNonConst(index); }
    // Writing through this pointer changes the record every other user of the segment sees. Test
    // the index first, as the race code does, so that a write does not land in the record for
    // outside indices.
    static WRoadSegment *GetSegmentNonConst(int index) {
        return fSegments && index >= 0 && static_cast<uint32_t>(index) < fNumSegments ? fSegments + index
                                                                                      : OutsideSegment();
    }
    static const WRoadProfile *GetProfile(int index) {
        return fProfiles && index >= 0 && static_cast<uint32_t>(index) < fNumProfiles ? fProfiles + index
                                                                                      : OutsideProfile();
    }
    static const WRoad *GetRoad(int index) { return GetRoadNonConst(index); }
    static WRoad *GetRoadNonConst(int index) {
        return fRoads && index >= 0 && static_cast<uint32_t>(index) < fNumRoads ? fRoads + index
                                                                                : OutsideRoad();
    }
    // The road of a segment, null when it has none.
    static const WRoad *GetSegmentRoad(int segment);
    static void GetSegmentNodes(const WRoadSegment &segment, const WRoadNode *nodes[2]);
    // Any nonzero `end` picks the end node. The profile is stored per node, so segments that meet
    // at a node share it, and the inverted flags tell how each one reads it.
    static const WRoadProfile *GetSegmentProfile(const WRoadSegment &segment, int end) {
        return GetNodeProfile(*GetNode(segment.fNodeIndex[end ? 1 : 0]));
    }
    static bool GetSegmentProfiles(const WRoadSegment &segment, const WRoadProfile *profiles[2]);
    static const WRoadProfile *GetNodeProfile(const WRoadNode &node) {
        // A negative index is a normal value here and gives the shared invalid profile without an
        // assert; only an index past the last profile goes on to the outside record.
        return node.fProfileIndex < 0 ? &fInvalidProfile : GetProfile(node.fProfileIndex);
    }

    // Geometry of single segments.
    static void GetSegmentEndPoints(const WRoadSegment &segment, UMath::Vector3 &start, UMath::Vector3 &end);
    static void GetSegmentForwardVector(const WRoadSegment &segment, UMath::Vector3 &out);
    static void GetSegmentForwardVector(int segment, UMath::Vector3 &out);
    static const WRoadNode *GetSegmentOppNode(const WRoadSegment &segment, const WRoadNode *node);
    static const WRoadNode *GetSegmentOppNode(int segment, const WRoadNode *node);
    static void GetPointOnSegment(const WRoadSegment &segment, float t, UMath::Vector3 &out);
    static void GetPointOnSegment(const UMath::Vector3 &start, const UMath::Vector3 &end,
                                  const WRoadSegment &segment, float t, UMath::Vector3 &out);
    static void GetSegmentCurveStep(const UMath::Vector3 &start, const UMath::Vector3 &end,
                                    const WRoadSegment &segment, float t, UMath::Vector3 &out);
    static void GetPointAndVecOnSegment(const WRoadSegment &segment, float t, UMath::Vector3 &point,
                                        UMath::Vector3 &dir);
    static void BuildSegmentSpline(const WRoadSegment &segment, USpline &spline);
    static float GetSegmentPointIntersect(const WRoadSegment &segment, const UMath::Vector3 &point,
                                          UMath::Vector3 &closest, bool clamp);
    static float GetLinePointIntersect(const UMath::Vector3 &a, const UMath::Vector3 &b,
                                       const UMath::Vector3 &point, UMath::Vector3 &closest, bool clamp);
    static bool GetSegmentTrafficLaneRightSide(const WRoadSegment &segment, int lane);

    // The road segments the grid's cells list, ascending and each once.
    static void GetGridSegments(const WGridNodeIndList &cells, std::vector<uint32_t> &out);

    // Lanes at junctions.
    static int GetRightMostTrafficEntrance(int node_number, int onto_segment);

    // Race marks.
    static void ResetRaceSegments();
    static void FlagSegmentRaceDirection(int first, int second);
    // Marks add up from call to call, so several routes can be laid after one ResetRaceSegments.
    static void AddRaceSegments(const WRoadNav &nav);
    static void ResetShortcuts();
    static void ResolveShortcuts();
    // Reads the shortcut numbers of the roads, so those must be set before it runs;
    // ResolveShortcuts takes care of that order.
    static void MarkShortcuts();
    static int FindNonRaceShortcutSegment();
    static void ResetBarriers();
    static void ResolveBarriers();
    static bool SegmentCrossesBarrier(const WRoadSegment &segment, const TrackPathBarrier &barrier);
    static bool IsDecisionNode(const WRoadNode *node);
    static const WRoadSegment *GetNextDriveSegment(const WRoadNode *node, int skip);
    static bool WithTheRace(const WRoadSegment &segment, const WRoadNode *node);
    static const WRoadNode *HasCrosscut(const WRoadNode *node);
    static unsigned char GetSegmentShortcutNumber(const WRoadSegment *segment);
    static int GetSideRouteShortcutNumber(const WRoadSegment *segment);

    static WRoadNetwork *fgRoadNetwork;
    static WRoadProfile *fProfiles;
    static WRoadNode *fNodes;
    // Not const, because the race marks are written straight into these records and stay there
    // until a reset clears them.
    static WRoadSegment *fSegments;
    static WRoad *fRoads;
    static void *fIntersections;
    static uint32_t fNumProfiles;
    static uint32_t fNumNodes;
    static uint32_t fNumSegments;
    static uint32_t fNumIntersections;
    static uint32_t fNumRoads;
    static const WRoadProfile fInvalidProfile;
    static bool fValid;
    static bool fValidRaceFilter;
    static bool fValidTrafficRoads;
    static unsigned int fSegmentStamp;
    static uint32_t nRoadMemoryUsage;
    static uint32_t nNodeMemoryUsage;
    static uint32_t nProfileMemoryUsage;
    static uint32_t nSegmentMemoryUsage;
    static uint32_t nIntersectionMemoryUsage;
    static uint32_t nTotalMemoryUsage;

private:
    // Only the class itself can create the object, and its data is static, so there is one network
    // at a time.
    WRoadNetwork() = default;
    static void Clear();
    // An index outside the network: asserts, and gives an all-zero record.
    static const WRoadNode *OutsideNode();
    static WRoadSegment *OutsideSegment();
    static const WRoadProfile *OutsideProfile();
    static WRoad *OutsideRoad();
};

// The first attached segment other than `segment` that is no decision segment.
const WRoadSegment *GetAttachedDirectionalSegment(const WRoadNode *node, short segment);
