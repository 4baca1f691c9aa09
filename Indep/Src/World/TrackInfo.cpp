/*
 * Serves track records and position markers straight from loaded chunks, without copying them. The
 * marker loader links each record into one global list, which the lookups walk by name hash and
 * track number; its unloader takes them out again. The track table is a pointer and a count into
 * its chunk. Both kinds of chunk must therefore stay in memory until their unloader has run.
 */
#include "World/TrackInfo.hpp"

#include "Nokra/bChunk.hpp"
#include "Gameplay/GManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

#include <cstdint>

TrackInfo *TrackInfo::TrackInfoTable = nullptr;
int TrackInfo::NumTrackInfo = 0;
TrackInfo *TrackInfo::LoadedTrackInfo = nullptr;
bTList32<TrackPositionMarker> TrackPositionMarkerList;

void ForEachTrackPositionMarker(bool (*fn)(TrackPositionMarker *marker, unsigned int param),
                                unsigned int param) {
    if (!fn)
        return;
    // The walk stops at the first marker for which fn returns false.
    for (TrackPositionMarker *m : TrackPositionMarkerList)
        if (!fn(m, param))
            return;
}

namespace {
// The markers of a chunk: from its first 16-byte boundary, whole records only.
TrackPositionMarker *Markers(bChunk *chunk, int *count) {
    *count = chunk->GetAlignedSize(16) / static_cast<int>(sizeof(TrackPositionMarker));
    if (*count < 0)
        *count = 0;
    return reinterpret_cast<TrackPositionMarker *>(chunk->GetAlignedData(16));
}
} // namespace

int LoaderTrackPositionMarkers(bChunk *chunk) {
    // Returning 0 says the chunk is of another kind; 1 means it was dealt with, even when its
    // content was refused.
    if (chunk->GetID() != BCHUNK_TRACK_POSITION_MARKERS)
        return 0;
    if (!bArenaContains(chunk)) {
        bReleasePrintf("ERROR: track position markers outside the memory arena; ignored\n");
        return 1;
    }
    int count = 0;
    TrackPositionMarker *m = Markers(chunk, &count);
    for (int i = 0; i < count; ++i) {
        // The link words are the list's: whatever the file holds there is dropped.
        m[i].Next.Offset = 0;
        m[i].Prev.Offset = 0;
        if (m[i].NumSceneryGroups > sizeof(m[i].SceneryGroupNumber))
            m[i].NumSceneryGroups = sizeof(m[i].SceneryGroupNumber);
        TrackPositionMarkerList.AddTail(&m[i]);
    }
    NotifyTrackMarkersChanged();
    return 1;
}

int UnloaderTrackPositionMarkers(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TRACK_POSITION_MARKERS)
        return 0;
    int count = 0;
    TrackPositionMarker *m = Markers(chunk, &count);
    for (int i = 0; i < count; ++i)
        if (TrackPositionMarkerList.IsInList(&m[i]))
            TrackPositionMarkerList.Remove(&m[i]);
    NotifyTrackMarkersChanged();
    return 1;
}

int GetNumTrackPositionMarkers(int track_number, unsigned int name_hash) {
    int n = 0;
    // A track_number of 0 counts the markers of every track.
    for (TrackPositionMarker *m : TrackPositionMarkerList)
        if (m->NameHash == name_hash && (track_number == 0 || m->TrackNumber == track_number))
            ++n;
    return n;
}

TrackPositionMarker *GetTrackPositionMarker(int track_number, unsigned int name_hash, int n) {
    // The countdown comes last in the test, so n falls only on a marker that matches: n = 0
    // returns the first match and n = 1 the second.
    for (TrackPositionMarker *m : TrackPositionMarkerList)
        if (m->NameHash == name_hash && (m->TrackNumber == 0 || m->TrackNumber == track_number) && n-- == 0)
            return m;
    return nullptr;
}

TrackPositionMarker *GetTrackPositionMarker(unsigned int name_hash, int n) {
    // With no track loaded the number is 0, which finds only markers whose own track number is 0.
    const int track = TrackInfo::LoadedTrackInfo ? TrackInfo::LoadedTrackInfo->TrackNumber : 0;
    return GetTrackPositionMarker(track, name_hash, n);
}

TrackPositionMarker *GetTrackPositionMarker(const char *name, int n) {
    return name ? GetTrackPositionMarker(bStringHash(name), n) : nullptr;
}

TrackInfo *TrackInfo::GetTrackInfo(int track_number) {
    for (int i = 0; i < NumTrackInfo; ++i)
        if (TrackInfoTable[i].TrackNumber == track_number)
            return &TrackInfoTable[i];
    return nullptr;
}

int TrackInfo::LoaderTrackInfo(bChunk *chunk) {
    // The records are used in place as TrackInfo objects, so a misaligned chunk is refused and the
    // previous table stays.
    if (reinterpret_cast<uintptr_t>(chunk) % alignof(TrackInfo) != 0) {
        bReleasePrintf("ERROR: track information chunk is not aligned; ignored\n");
        return 1;
    }
    TrackInfoTable = reinterpret_cast<TrackInfo *>(chunk->GetData());
    NumTrackInfo = chunk->GetSize() / static_cast<int>(sizeof(TrackInfo));
    for (int i = 0; i < NumTrackInfo; ++i) {
        // Names come from data: keep them terminated.
        TrackInfo &t = TrackInfoTable[i];
        t.Name[sizeof(t.Name) - 1] = 0;
        t.TrackDirectory[sizeof(t.TrackDirectory) - 1] = 0;
        t.RegionName[sizeof(t.RegionName) - 1] = 0;
        t.RegionDirectory[sizeof(t.RegionDirectory) - 1] = 0;
        t.LocationDirectory[sizeof(t.LocationDirectory) - 1] = 0;
    }
    return 1;
}

int TrackInfo::UnloaderTrackInfo(bChunk *) {
    // Tested while the table's bounds are still known. A LoadedTrackInfo that points into the
    // table would dangle once the chunk is gone; one that points elsewhere is kept.
    if (LoadedTrackInfo >= TrackInfoTable && LoadedTrackInfo < TrackInfoTable + NumTrackInfo)
        LoadedTrackInfo = nullptr;
    TrackInfoTable = nullptr;
    NumTrackInfo = 0;
    return 1;
}
