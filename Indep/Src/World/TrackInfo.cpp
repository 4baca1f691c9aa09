#include "World/TrackInfo.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdint>

TrackInfo *TrackInfo::TrackInfoTable = nullptr;
int TrackInfo::NumTrackInfo = 0;
TrackInfo *TrackInfo::LoadedTrackInfo = nullptr;
bTList32<TrackPositionMarker> TrackPositionMarkerList;

void ForEachTrackPositionMarker(bool (*fn)(TrackPositionMarker *marker, unsigned int param),
                                unsigned int param) {
    if (!fn)
        return;
    for (TrackPositionMarker *m : TrackPositionMarkerList)
        if (!fn(m, param))
            return;
}

TrackInfo *TrackInfo::GetTrackInfo(int track_number) {
    for (int i = 0; i < NumTrackInfo; ++i)
        if (TrackInfoTable[i].TrackNumber == track_number)
            return &TrackInfoTable[i];
    return nullptr;
}

int TrackInfo::LoaderTrackInfo(bChunk *chunk) {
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
    if (LoadedTrackInfo >= TrackInfoTable && LoadedTrackInfo < TrackInfoTable + NumTrackInfo)
        LoadedTrackInfo = nullptr;
    TrackInfoTable = nullptr;
    NumTrackInfo = 0;
    return 1;
}

void InitTrackInfoLoader() {
    static bChunkLoader loader(BCHUNK_TRACKINFO, TrackInfo::LoaderTrackInfo, TrackInfo::UnloaderTrackInfo);
}
