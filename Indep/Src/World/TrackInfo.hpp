#pragma once
// Track records, loaded from chunk 0x34201 of a global bundle. The game
// flow builds bundle names from the record's region name.

#include <cstdint>

#include "Nokra/bList32.hpp"
#include "Nokra/bVector.hpp"

struct TrackInfo {
    char Name[64];
    char TrackDirectory[64];
    char RegionName[32];
    char RegionDirectory[64];
    int32_t LocationNumber;
    char LocationDirectory[32];
    int32_t LocationName;
    int32_t DriftType;
    int8_t IsValid;
    int8_t Point2Point;
    int8_t ReverseVersionExists;
    int8_t Unused;
    int8_t IsPerformanceTuning;
    int8_t Pad0;
    int16_t TrackNumber;
    int16_t SameAsTrackNumber;
    int16_t Pad1;
    uint32_t SunInfoNameHash;
    uint32_t UsageFlags;
    uint32_t TrackLength;
    float TimeToBeatForwards_ms;
    float TimeToBeatReverse_ms;
    int32_t ScoreToBeatForwards_DriftOnly;
    int32_t ScoreToBeatReverse_DriftOnly;
    float TrackMapCalibrationUpperLeft[2];
    float TrackMapCalibrationMapWidthMetres;
    uint16_t TrackMapCalibrationRotation;
    uint16_t TrackMapStartLineAngle;
    uint16_t TrackMapFinishLineAngle;
    uint16_t Pad2;
    float TrackMapZoomFactor;
    int32_t ForwardDifficulty;
    int32_t ReverseDifficulty;
    int16_t NumSecondsBeforeShortcutsAllowed;
    int16_t nDriftSecondsMin;
    int16_t nDriftSecondsMax;
    int16_t pad2[1];
    int8_t MaxTrafficCars[4][2];
    int8_t TrafficAllowedNearStartLine[2];
    int8_t CarRaceStartConfig;
    int8_t padbyte;
    float TrafficMinInitialDistanceFromStartLine[2];
    float TrafficMinInitialDistanceBetweenCars[2];
    float TrafficOncomingFraction[4];
    float TrackMapZoomTopLeft[2];
    float TrackMapZoomWidth;
    int8_t TrackMapStartZoomed;
    int8_t Pad3[3];

    static TrackInfo *TrackInfoTable;
    static int NumTrackInfo;
    static TrackInfo *LoadedTrackInfo;

    // The first record with that number, or null.
    static TrackInfo *GetTrackInfo(int track_number);
    static int LoaderTrackInfo(struct bChunk *chunk);
    static int UnloaderTrackInfo(struct bChunk *chunk);
};
static_assert(sizeof(TrackInfo) == 408);

constexpr unsigned int BCHUNK_TRACKINFO = 0x34201;

// A named point of a track (chunk 0x34146); the record is its own list node.
struct TrackPositionMarker : public bTNode32<TrackPositionMarker> {
    uint32_t NameHash; // bStringHash of the name
    int32_t Param;
    bVector3 Position;
    int32_t TrackNumber; // 0: every track
    uint8_t SceneryGroupNumber[9];
    uint8_t NumSceneryGroups;
    uint16_t Angle; // 65536 to the turn
};
static_assert(sizeof(TrackPositionMarker) == 48);

constexpr unsigned int BCHUNK_TRACK_POSITION_MARKERS = 0x34146;

// The loaded markers, in load order (linked in by the marker chunk's loader).
extern bTList32<TrackPositionMarker> TrackPositionMarkerList;
int LoaderTrackPositionMarkers(struct bChunk *chunk);
int UnloaderTrackPositionMarkers(struct bChunk *chunk);
// Markers with the hash on that track (0: on any track, counting all).
int GetNumTrackPositionMarkers(int track_number, unsigned int name_hash);
// The n-th marker with the hash whose track is 0 or track_number, or null.
TrackPositionMarker *GetTrackPositionMarker(int track_number, unsigned int name_hash, int n);
// The same on the loaded track.
TrackPositionMarker *GetTrackPositionMarker(unsigned int name_hash, int n);
TrackPositionMarker *GetTrackPositionMarker(const char *name, int n);
// Calls fn for each marker in list order until it answers false.
void ForEachTrackPositionMarker(bool (*fn)(TrackPositionMarker *marker, unsigned int param),
                                unsigned int param);
