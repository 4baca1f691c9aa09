#pragma once
// The custom-hub editor's race choices: the race keys of the career's race
// days, their tracks, the race types a track offers, and one race per
// track layout for a track and a race type. The sets are the caller's.

#include <cstdint>
#include <set>

#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GRaceParameters.hpp"

namespace DALCustomHubCommands {

using RaceSet = std::set<uint32_t>;
using TrackSet = std::set<uint32_t>;
using RaceModeSet = std::set<GRace::Type>;

// The key that is never offered.
constexpr uint32_t kNeverOffered = 0x90A4D09A;

class GetAllRaces : public DLCommandObject {
public:
    explicit GetAllRaces(RaceSet *races) : mRaceSet(races) {}

protected:
    void Execute() override;
    RaceSet *mRaceSet;
};

// The same set as GetAllRaces: every race day's races are offered.
class GetUnlockedRaces : public GetAllRaces {
public:
    using GetAllRaces::GetAllRaces;
};

class GetUnlockedTracks : public DLCommandObject {
public:
    GetUnlockedTracks(TrackSet *tracks, const RaceSet *races) : mTrackSet(tracks), mRaceSet(races) {}

protected:
    void Execute() override;
    TrackSet *mTrackSet;
    const RaceSet *mRaceSet;
};

class GetUnlockedRaceModes : public DLCommandObject {
public:
    GetUnlockedRaceModes(RaceModeSet *modes, const RaceSet *races, uint32_t track, GRace::Mode major)
        : mRaceModeSet(modes), mRaceSet(races), mTrackKey(track), mMajorMode(major) {}

protected:
    void Execute() override;
    RaceModeSet *mRaceModeSet;
    const RaceSet *mRaceSet;
    uint32_t mTrackKey;
    GRace::Mode mMajorMode;
};

class GetFilteredRaces : public DLCommandObject {
public:
    GetFilteredRaces(RaceSet *filtered, const RaceSet *races, uint32_t track, GRace::Type type)
        : mFilteredRaceSet(filtered), mRaceSet(races), mTrackKey(track), mRaceType(type) {}

protected:
    void Execute() override;
    RaceSet *mFilteredRaceSet;
    const RaceSet *mRaceSet;
    uint32_t mTrackKey;
    GRace::Type mRaceType;
};

} // namespace DALCustomHubCommands
