#pragma once
// Commands that offer custom race days their races: the races of the
// career's race days, their tracks, and the races on one track.

#include <cstdint>
#include <set>

#include "Database/DAL/DALManager.hpp"

namespace DALCustomHubCommands {

// Every event key of every race day that is not custom, whose race exists,
// is no D-Day race and has a track (never the "null" collection).
class GetAllRaces : public DLCommandObject {
public:
    explicit GetAllRaces(std::set<uint32_t> *raceSet) : mRaceSet(raceSet) {}
    std::set<uint32_t> *mRaceSet;

protected:
    void Execute() override;
};

// The tracks of the races of the set.
class GetUnlockedTracks : public DLCommandObject {
public:
    GetUnlockedTracks(std::set<uint32_t> *trackSet, const std::set<uint32_t> *raceSet)
        : mTrackSet(trackSet), mRaceSet(raceSet) {}
    std::set<uint32_t> *mTrackSet;
    const std::set<uint32_t> *mRaceSet;

protected:
    void Execute() override;
};

// The races of the set on the track: of any type (-1) every one, else of
// that type one per track layout, the lowest key.
class GetFilteredRaces : public DLCommandObject {
public:
    GetFilteredRaces(std::set<uint32_t> *filtered, const std::set<uint32_t> *raceSet, uint32_t track,
                     int raceType)
        : mFilteredRaceSet(filtered), mRaceSet(raceSet), mTrackKey(track), mRaceType(raceType) {}
    std::set<uint32_t> *mFilteredRaceSet;
    const std::set<uint32_t> *mRaceSet;
    uint32_t mTrackKey;
    int mRaceType;

protected:
    void Execute() override;
};

} // namespace DALCustomHubCommands
