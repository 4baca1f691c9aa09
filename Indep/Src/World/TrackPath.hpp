#pragma once
// Track path zones: polygons on the track plane, by type, as loaded from
// the track's path chunk.

#include <cstdint>

#include "Nokra/bVector.hpp"

enum eTrackPathZoneType {
    TRACK_PATH_ZONE_RESET = 0,
    TRACK_PATH_ZONE_RESET_TO_POINT = 1,
    TRACK_PATH_ZONE_GUIDED_RESET = 2,
    TRACK_PATH_ZONE_DYNAMIC = 10,
    TRACK_PATH_ZONE_NEIGHBOURHOOD = 11,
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

class TrackPathManager {
public:
    // Takes a run of zone records; a run whose records do not fit its size is refused whole.
    bool SetZones(TrackPathZone *zones, int sizeofZones);
    void Clear();
    // The next zone of the type containing the point after previous (null
    // starts), or null; without a point the zones of the type in order.
    TrackPathZone *FindZone(const bVector2 *point, eTrackPathZoneType type, TrackPathZone *previous);
    void ResetZoneVisitInfos();

    TrackPathZone *pZones = nullptr;
    int SizeofZones = 0;
    int NumZones = 0;

private:
    TrackPathZone *Next(TrackPathZone *zone) const;
};

extern TrackPathManager TheTrackPathManager;
