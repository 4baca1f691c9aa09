#pragma once
// The pickers of a race day's cast of computer opponents: the characters the
// race day names, a rival that may turn up and ordinary drivers whose
// difficulty band suits it; ordered for the next race and kept when they own a
// car fit for it.

#include <cstddef>
#include <utility>
#include <vector>

namespace Attrib::Gen {
class gameplay;
}

// The lists outlive the race they are made for (they are the race day's
// cast), so their room is taken once when the picker is made: filled while
// a race loads, they would otherwise sit in the pool that the load
// overflows into, which closes with the race.
constexpr std::size_t kOpponentPickerListRoom = 128;

class GOfflineOpponentPicker {
public:
    GOfflineOpponentPicker();
    virtual ~GOfflineOpponentPicker() {}

    // The collection of the career's current race day, or null.
    static const Attrib::Gen::gameplay *CurrentHub();

    void SetupHubOpponents(const Attrib::Gen::gameplay *hub);
    std::vector<unsigned int> GetHubOpponents() const;
    void PopulateRaceList(const Attrib::Gen::gameplay *hub);
    std::vector<unsigned int> PickOpponents();
    void ExcludeOpponentRide(unsigned int character, unsigned int rideHash);
    bool CheckIfExcluded(unsigned int character, unsigned int rideHash) const;
    static bool CanWheelie(unsigned int carKey);
    void Clear();
    bool IsKingPresent() const { return mKingPresent; }
    const std::vector<unsigned int> &GetRaceOpponents() const { return mRaceOpponents; }

private:
    static bool Contains(const std::vector<unsigned int> &list, unsigned int key);

    std::vector<unsigned int> mMandatoryOpponents;
    std::vector<unsigned int> mRivalOpponents;
    std::vector<unsigned int> mHubOpponents;
    std::vector<std::pair<unsigned int, unsigned int>> mExcludedOpponentRides;
    std::vector<unsigned int> mRaceOpponents;
    bool mKingPresent = false;
};

class GOnlineOpponentPicker {
public:
    GOnlineOpponentPicker() { mHubOpponents.reserve(kOpponentPickerListRoom); }
    virtual ~GOnlineOpponentPicker() {}
    void SetupHubOpponents(const Attrib::Gen::gameplay *hub);
    std::vector<unsigned int> GetHubOpponents() const { return mHubOpponents; }
    std::vector<unsigned int> PickOpponents();
    void Clear() { mHubOpponents.clear(); }
    // Whether the rides must do wheelies: the current race day's selected
    // event is a wheelie race (false without a race day or its race).
    static bool SelectedEventNeedsWheelies();

private:
    std::vector<unsigned int> mHubOpponents;
};

// Whether a character has a car fit for the race: the first of its rides that
// fits, or null.
const char *FindFitRide(unsigned int characterKey, int blueprint, bool wheelie);
