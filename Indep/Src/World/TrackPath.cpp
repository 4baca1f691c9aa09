/*
 * Keeps the loaded track's path zones and barriers and answers which zones hold a point and
 * whether a segment crosses a barrier. The loader hands over pointers into chunk memory, so
 * nothing is copied and the chunk has to stay loaded until the unloader has dropped them. Zone
 * records vary in length, which is why they are walked through Next and not indexed. SetZones
 * checks the run, BuildZoneInfoTable notes the stretch of each type, and FindZone searches that
 * stretch, through a small cache of zones near the last query point when it can.
 */
#include "World/TrackPath.hpp"

#include "Nokra/bPrintf.hpp"
#include <cstring>

#include "Gameplay/GManager.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bString.hpp"
#include "World/WorldScenery.hpp"

TrackPathManager TheTrackPathManager;

bool TrackPathZone::IsPointInside(const bVector2 *point) const {
    return bIsPointInPoly(point, GetPoints(), NumPoints);
}

// The old zones go before the new run is checked, so a refused run leaves the manager with none.
// An empty run counts as success.
bool TrackPathManager::SetZones(TrackPathZone *zones, int sizeofZones) {
    ClearZones();
    if (!zones || sizeofZones <= 0)
        return true;
    int offset = 0, count = 0;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(zones);
    while (offset < sizeofZones) {
        // The fixed part must fit in what is left before its fields can be read.
        if (sizeofZones - offset < static_cast<int>(sizeof(TrackPathZone))) {
            bReleasePrintf("ERROR: TrackPath: zone %d runs past the end of the zone data\n", count);
            return false;
        }
        const TrackPathZone *z = reinterpret_cast<const TrackPathZone *>(base + offset);
        int size = z->MemoryImageSize;
        // A zone of 4 corners must say 68 + 8 * 4 = 100 bytes. The exact match also rules out a
        // size of zero or less, so this walk and the later ones through Next move forward at each
        // step.
        if (z->NumPoints < 0 || z->NumPoints > kMaxZonePoints ||
            size != static_cast<int>(sizeof(TrackPathZone)) + 8 * z->NumPoints ||
            size > sizeofZones - offset) {
            bReleasePrintf("ERROR: TrackPath: zone %d has a bad size (%d points, %d bytes)\n", count,
                           z->NumPoints, size);
            return false;
        }
        offset += size;
        ++count;
    }
    // The members are set after the whole run has passed, so Next can rely on the record sizes
    // without checking them again.
    pZones = zones;
    SizeofZones = sizeofZones;
    NumZones = count;
    BuildZoneInfoTable();
    return true;
}

// The table goes with the zones because its first, last and cached pointers lead into the same
// memory.
void TrackPathManager::ClearZones() {
    pZones = nullptr;
    SizeofZones = 0;
    NumZones = 0;
    std::memset(ZoneInfoTable, 0, sizeof(ZoneInfoTable));
    MostCachedZones = 0;
}

void TrackPathManager::Clear() {
    ClearZones();
    pBarriers = nullptr;
    NumBarriers = 0;
}

// Clearing the table also empties the caches and their counters, so the next point query of each
// type fills its cache afresh.
void TrackPathManager::BuildZoneInfoTable() {
    std::memset(ZoneInfoTable, 0, sizeof(ZoneInfoTable));
    for (TrackPathZone *z = pZones; z; z = Next(z)) {
        // The type indexes the table, so a record with an unknown one stays in the run but is not
        // entered.
        if (z->Type < 0 || z->Type >= NUM_TRACK_PATH_ZONES)
            continue;
        ZoneInfo &info = ZoneInfoTable[z->Type];
        if (!info.pFirstZone)
            info.pFirstZone = z;
        // The end moves on with each zone of the type. If the types are mixed, the stretch from
        // first to last also holds zones of other types, and the searches test the type again.
        info.pLastZone =
            reinterpret_cast<TrackPathZone *>(reinterpret_cast<uint8_t *>(z) + z->MemoryImageSize);
        ++info.NumZones;
    }
    NotifyGameZonesChanged();
}

// Answers 1 for the two chunk kinds it handles, even when their data is refused, and 0 for others.
int TrackPathManager::Loader(bChunk *chunk) {
    if (chunk->GetID() == BCHUNK_TRACK_PATH) {
        bChunkWalker walker(chunk->GetData(), chunk->GetSize());
        while (bChunk *sub = walker.Next()) {
            // A sub-chunk may follow an odd-sized one: its header is read by copy.
            unsigned int id;
            std::memcpy(&id, sub, sizeof(id));
            if (id != BCHUNK_TRACK_PATH_ZONES)
                continue;
            if (!bChunkIsAligned(sub, alignof(TrackPathZone))) {
                bReleasePrintf("ERROR: TrackPath: the zone run is not aligned; no zones\n");
                continue;
            }
            // SetZones names what is wrong and keeps no zone of a bad run.
            SetZones(reinterpret_cast<TrackPathZone *>(sub->GetData()), sub->GetSize());
        }
        if (walker.Failed())
            bReleasePrintf("ERROR: TrackPath: the path chunk's sub-chunks are damaged (%s)\n",
                           walker.GetErrorText());
        return 1;
    }
    if (chunk->GetID() == BCHUNK_TRACK_PATH_BARRIERS) {
        if (!bChunkIsAligned(chunk->GetData(), alignof(TrackPathBarrier))) {
            bReleasePrintf("ERROR: TrackPath: the barrier chunk is not aligned; no barriers\n");
            return 1;
        }
        // The division rounds down, so bytes after the last whole record are ignored: 50 bytes
        // give 2 barriers of 24.
        SetBarriers(reinterpret_cast<TrackPathBarrier *>(chunk->GetData()),
                    chunk->GetSize() / static_cast<int>(sizeof(TrackPathBarrier)));
        return 1;
    }
    return 0;
}

int TrackPathManager::Unloader(bChunk *chunk) {
    if (chunk->GetID() == BCHUNK_TRACK_PATH) {
        Clear();
        NotifyGameZonesChanged();
        return 1;
    }
    if (chunk->GetID() == BCHUNK_TRACK_PATH_BARRIERS) {
        SetBarriers(nullptr, 0);
        return 1;
    }
    return 0;
}

int LoaderTrackPath(bChunk *chunk) {
    return TheTrackPathManager.Loader(chunk);
}

int UnloaderTrackPath(bChunk *chunk) {
    return TheTrackPathManager.Unloader(chunk);
}

void TrackPathManager::DisableAllBarriers() {
    for (int i = 0; i < NumBarriers; ++i)
        pBarriers[i].Enabled = 0;
}

// Other groups keep their state, so enabling a second group adds to the first. DisableAllBarriers
// is what switches them off.
void TrackPathManager::EnableBarriers(const char *group_name) {
    if (!group_name)
        return;
    const uint32_t hash = bStringHash(group_name);
    // A drive-through group marks its barriers as the player's.
    const SceneryGroup *group = FindSceneryGroup(hash);
    const int8_t player = group && group->DriveThroughBarrierFlag > 0 ? 1 : 0;
    for (int i = 0; i < NumBarriers; ++i) {
        TrackPathBarrier &b = pBarriers[i];
        if (b.GroupHash != hash)
            continue;
        b.Enabled = 1;
        b.PlayerBarrier = player;
    }
}

// Pointer and count are kept in step: without barriers the count is 0, and the loops over them
// need no null test.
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

// Solves for the place of the meeting point along both segments, t on the first and u on the
// second. For (0,0)-(4,0) and (2,-1)-(2,1) den is 8 and both come out as 0.5, so they meet.
// Segments on one line have den 0 and count as not meeting, even where they overlap.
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

bool TrackPathManager::Contains(const TrackPathZone *z, const bVector2 *point) {
    return point->x >= z->BBoxMin.x && point->x <= z->BBoxMax.x && point->y >= z->BBoxMin.y &&
           point->y <= z->BBoxMax.y && z->IsPointInside(point);
}

// To go through the zones, pass the last result back as previous with the same point and type
// until null comes back.
TrackPathZone *TrackPathManager::FindZone(const bVector2 *point, eTrackPathZoneType type,
                                          TrackPathZone *previous) {
    if (!pZones || type < 0 || type >= NUM_TRACK_PATH_ZONES)
        return nullptr;
    ZoneInfo &info = ZoneInfoTable[type];
    if (!info.pFirstZone)
        return nullptr;
    // A zone of another type (an unsorted run) is stepped over, never returned.
    auto scan = [&](TrackPathZone *from) -> TrackPathZone * {
        for (TrackPathZone *z = from; z && z < info.pLastZone; z = Next(z))
            if (z->Type == type && (!point || Contains(z, point)))
                return z;
        return nullptr;
    };
    if (!point) {
        ++info.NumFullRebuilds;
        return scan(previous ? Next(previous) : info.pFirstZone);
    }
    // A new table has an all-zero box, which a query at exactly (0, 0) would count as inside; the
    // test of the two counters forces the first fill there too.
    if (point->x < info.CachedBBoxMin.x || point->x > info.CachedBBoxMax.x ||
        point->y < info.CachedBBoxMin.y || point->y > info.CachedBBoxMax.y ||
        (info.NumCacheRebuilds == 0 && info.NumCachedZones == 0)) {
        info.CachedBBoxMin = bVector2(point->x - 64.0f, point->y - 64.0f);
        info.CachedBBoxMax = bVector2(point->x + 64.0f, point->y + 64.0f);
        ++info.NumCacheRebuilds;
        info.NumCachedZones = 0;
        for (TrackPathZone *z = info.pFirstZone; z && z < info.pLastZone; z = Next(z)) {
            // Zones whose bounds touch the 128-unit square are kept, so as long as the point stays
            // in the square, a zone that contains it is among them.
            if (z->Type != type || z->BBoxMax.x < info.CachedBBoxMin.x ||
                z->BBoxMin.x > info.CachedBBoxMax.x || z->BBoxMax.y < info.CachedBBoxMin.y ||
                z->BBoxMin.y > info.CachedBBoxMax.y)
                continue;
            // Past 8 zones the count still rises but no pointer is stored. A count of 9 thus marks
            // the cache as incomplete, and the query falls through to the full scan below.
            if (info.NumCachedZones < kMaxCachedZones) {
                info.CachedZones[info.NumCachedZones] = z;
                z->CachedIndex = static_cast<int8_t>(info.NumCachedZones);
            }
            ++info.NumCachedZones;
        }
        if (info.NumCachedZones > MostCachedZones)
            MostCachedZones = info.NumCachedZones;
    }
    if (info.NumCachedZones <= kMaxCachedZones) {
        ++info.NumCacheHits;
        int slot = 0;
        if (previous) {
            // A previous zone outside the cache (from another query) starts past every slot.
            const int index = previous->CachedIndex;
            // CachedIndex may be left from an earlier fill, so the slot must still hold the same
            // zone. From slot 2 the search goes on at slot 3.
            slot = index >= 0 && index < info.NumCachedZones && info.CachedZones[index] == previous
                       ? index + 1
                       : info.NumCachedZones;
        }
        for (; slot < info.NumCachedZones; ++slot)
            if (Contains(info.CachedZones[slot], point))
                return info.CachedZones[slot];
        return nullptr;
    }
    ++info.NumFullRebuilds;
    return scan(previous ? Next(previous) : info.pFirstZone);
}

void TrackPathManager::ResetZoneVisitInfos() {
    for (TrackPathZone *z = pZones; z; z = Next(z))
        z->VisitInfo = 0;
}
