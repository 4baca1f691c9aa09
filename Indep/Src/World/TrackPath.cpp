#include "World/TrackPath.hpp"

#include <cstdio>

TrackPathManager TheTrackPathManager;

bool TrackPathZone::IsPointInside(const bVector2 *point) const {
    return bIsPointInPoly(point, GetPoints(), NumPoints);
}

bool TrackPathManager::SetZones(TrackPathZone *zones, int sizeofZones) {
    Clear();
    if (!zones || sizeofZones <= 0)
        return true;
    int offset = 0, count = 0;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(zones);
    while (offset < sizeofZones) {
        if (sizeofZones - offset < static_cast<int>(sizeof(TrackPathZone))) {
            std::printf("TrackPath: zone %d runs past the end of the zone data\n", count);
            return false;
        }
        const TrackPathZone *z = reinterpret_cast<const TrackPathZone *>(base + offset);
        int size = z->MemoryImageSize;
        if (z->NumPoints < 0 || z->NumPoints > 64 ||
            size != static_cast<int>(sizeof(TrackPathZone)) + 8 * z->NumPoints ||
            size > sizeofZones - offset) {
            std::printf("TrackPath: zone %d has a bad size (%d points, %d bytes)\n", count, z->NumPoints,
                        size);
            return false;
        }
        offset += size;
        ++count;
    }
    pZones = zones;
    SizeofZones = sizeofZones;
    NumZones = count;
    return true;
}

void TrackPathManager::Clear() {
    pZones = nullptr;
    SizeofZones = 0;
    NumZones = 0;
}

TrackPathZone *TrackPathManager::Next(TrackPathZone *zone) const {
    uint8_t *next = reinterpret_cast<uint8_t *>(zone) + zone->MemoryImageSize;
    return next < reinterpret_cast<uint8_t *>(pZones) + SizeofZones ? reinterpret_cast<TrackPathZone *>(next)
                                                                    : nullptr;
}

TrackPathZone *TrackPathManager::FindZone(const bVector2 *point, eTrackPathZoneType type,
                                          TrackPathZone *previous) {
    if (!pZones)
        return nullptr;
    for (TrackPathZone *z = previous ? Next(previous) : pZones; z; z = Next(z)) {
        if (z->Type != type)
            continue;
        if (!point)
            return z;
        if (point->x < z->BBoxMin.x || point->x > z->BBoxMax.x || point->y < z->BBoxMin.y ||
            point->y > z->BBoxMax.y)
            continue;
        if (z->IsPointInside(point))
            return z;
    }
    return nullptr;
}

void TrackPathManager::ResetZoneVisitInfos() {
    for (TrackPathZone *z = pZones; z; z = Next(z))
        z->VisitInfo = 0;
}
