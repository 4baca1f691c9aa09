#pragma once
// Track path zones: polygons on the track plane, by type, as loaded from
// the track's path chunk.

#include <cstdint>

#include "Nokra/bVector.hpp"

enum eTrackPathZoneType {
    TRACK_PATH_ZONE_RESET = 0,
    TRACK_PATH_ZONE_RESET_TO_POINT = 1,
    TRACK_PATH_ZONE_GUIDED_RESET = 2,
    TRACK_PATH_ZONE_HIDDEN = 8, // hiding spots
    TRACK_PATH_ZONE_DYNAMIC = 10,
    TRACK_PATH_ZONE_NEIGHBOURHOOD = 11,
    TRACK_PATH_ZONE_JUMP_CAM = 12,
    TRACK_PATH_ZONE_HIGHWAY = 15,
    NUM_TRACK_PATH_ZONES = 50,
};

struct TrackPathZone {
    int32_t Type; // an eTrackPathZoneType
    bVector2 Position;
    bVector2 Direction;
    float Elevation;
    int8_t ZoneSource;
    int8_t CachedIndex;
    int16_t VisitInfo; // free for users
    uint32_t pUserData;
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

class TrackPathManager {
public:
    // Takes a run of zone records; a run whose records do not fit its size is refused whole.
    bool SetZones(TrackPathZone *zones, int sizeofZones);
    void Clear();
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
    TrackPathBarrier *pBarriers = nullptr;
    int NumBarriers = 0;

private:
    TrackPathZone *Next(TrackPathZone *zone) const;
};

extern TrackPathManager TheTrackPathManager;
