#pragma once
// Track path zones: polygons on the track plane, by type, as loaded from
// the track's path chunk.

#include <cstdint>

#include "Nokra/bVector.hpp"

#include "Nokra/bPtr32.hpp"
#include "World/TrackPathZoneTypes.inc"

struct bChunk;

struct TrackPathZone {
    int32_t Type; // an eTrackPathZoneType
    bVector2 Position;
    bVector2 Direction;
    float Elevation;
    int8_t ZoneSource;
    int8_t CachedIndex;
    int16_t VisitInfo;      // free for users
    bPtr32<void> pUserData; // free for users
    bVector2 BBoxMin;
    bVector2 BBoxMax;
    int32_t Data[4];
    int16_t NumPoints; // at most 64
    int16_t MemoryImageSize;
    // NumPoints corners (bVector2) follow.

    const bVector2 *GetPoints() const { return reinterpret_cast<const bVector2 *>(this + 1); }
    bool IsPointInside(const bVector2 *point) const;
};
static_assert(sizeof(TrackPathZone) == 68);

// A wall on the track plane the car reset must not see through.
struct TrackPathBarrier {
    bVector2 Points[2];
    int8_t Enabled;
    int8_t Pad;
    int8_t PlayerBarrier;
    int8_t LeftHanded;
    uint32_t GroupHash; // the scenery group that owns it
};
static_assert(sizeof(TrackPathBarrier) == 24);

// True when the two segments meet, end points included; parallel ones never.
bool DoLinesIntersect(const bVector2 &a1, const bVector2 &a2, const bVector2 &b1, const bVector2 &b2);

constexpr unsigned int BCHUNK_TRACK_PATH = 0x80034147;
constexpr unsigned int BCHUNK_TRACK_PATH_ZONES = 0x3414A;
constexpr unsigned int BCHUNK_TRACK_PATH_BARRIERS = 0x3414D;

class TrackPathManager {
public:
    static constexpr int kMaxCachedZones = 8;
    static constexpr int kMaxZonePoints = 64;
    // The zones of one type (stored together) and the cache of those that
    // overlap the box round the last query point.
    struct ZoneInfo {
        int NumZones;
        TrackPathZone *pFirstZone;
        TrackPathZone *pLastZone; // just past the last zone of the type
        bVector2 CachedBBoxMin;
        bVector2 CachedBBoxMax;
        int NumCachedZones;
        int NumCacheHits;
        int NumCacheRebuilds;
        int NumFullRebuilds;
        TrackPathZone *CachedZones[kMaxCachedZones];
    };

    // Takes a run of zone records; a run whose records do not fit its size
    // (or with a record of no size or too many corners) is refused whole.
    bool SetZones(TrackPathZone *zones, int sizeofZones);
    void Clear();
    void BuildZoneInfoTable();
    int Loader(bChunk *chunk);
    int Unloader(bChunk *chunk);
    void DisableAllBarriers();
    // Enables the barriers of the scenery group with that name.
    void EnableBarriers(const char *group_name);
    const ZoneInfo &GetZoneInfo(int type) const { return ZoneInfoTable[type]; }
    // The next zone of the type containing the point after previous (null
    // starts), or null; without a point the zones of the type in order.
    TrackPathZone *FindZone(const bVector2 *point, eTrackPathZoneType type, TrackPathZone *previous);
    void ResetZoneVisitInfos();
    // The track's barriers; they stay the caller's. No track of the sample disc has any.
    void SetBarriers(TrackPathBarrier *barriers, int count);
    // True when the segment crosses an enabled barrier.
    bool CrossesBarrier(const bVector2 &from, const bVector2 &to) const;

    TrackPathZone *pZones = nullptr;
    int SizeofZones = 0;
    int NumZones = 0;
    ZoneInfo ZoneInfoTable[NUM_TRACK_PATH_ZONES] = {};
    int MostCachedZones = 0;
    int NumBarriers = 0;
    TrackPathBarrier *pBarriers = nullptr;

private:
    TrackPathZone *Next(TrackPathZone *zone) const;
    void ClearZones();
    static bool Contains(const TrackPathZone *z, const bVector2 *point);
};

int LoaderTrackPath(bChunk *chunk);
int UnloaderTrackPath(bChunk *chunk);

extern TrackPathManager TheTrackPathManager;
