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

void TrackPathManager::SetBarriers(TrackPathBarrier *barriers, int count) {
    pBarriers = count > 0 ? barriers : nullptr;
    NumBarriers = pBarriers ? count : 0;
}

bool TrackPathManager::CrossesBarrier(const bVector2 &from, const bVector2 &to) const {
    for (int i = 0; i < NumBarriers; ++i) {
        const TrackPathBarrier &b = pBarriers[i];
        if (b.Enabled && DoLinesIntersect(from, to, b.Points[0], b.Points[1]))
            return true;
    }
    return false;
}

bool DoLinesIntersect(const bVector2 &a1, const bVector2 &a2, const bVector2 &b1, const bVector2 &b2) {
    const float dx = a2.x - a1.x, dy = a2.y - a1.y;
    const float ex = b2.x - b1.x, ey = b2.y - b1.y;
    const float den = dx * ey - dy * ex;
    if (den == 0.0f)
        return false;
    const float t = ((a1.y - b1.y) * ex - (a1.x - b1.x) * ey) / den;
    const float u = ((a1.y - b1.y) * dx - (a1.x - b1.x) * dy) / den;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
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
