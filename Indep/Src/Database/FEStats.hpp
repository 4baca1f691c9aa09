#pragma once
// The player's statistics as floats: 15 kept in the career file and 5 in
// the profile file, by one object registered in both.

#include "Frontend/MemoryCard/MemcardSavable.hpp"

namespace FE::Stats {

// int: a stat number outside the table is refused as this type.
enum Stats : int {
    TIME_IN_CAREER = 0,
    NUMBER_OF_CAREER_GAMES = 1,
    CAREER_TOTALLED_COUNT = 2,
    NUMBER_OF_CAREER_WINS = 3,
    CAREER_GRIP_RACES = 4,
    CAREER_GRIP_WINS = 5,
    CAREER_DRIFT_RACES = 6,
    CAREER_DRIFT_WINS = 7,
    CAREER_DRAG_RACES = 8,
    CAREER_DRAG_WINS = 9,
    CAREER_SPEED_RACES = 10,
    CAREER_SPEED_WINS = 11,
    CAREER_STARTED = 12,
    CAREER_MAP_SEEN = 13,
    CAREER_HAS_SAVED_ONCE = 14,
    NUM_CAREER_STATS = 15,
    PROFILE_STAT_TEST = 16,
    START_OF_PROFILE_STATS = 16,
    CAREER_RACEDAY_MAP_SEEN = 17,
    PROFILE_RACEDAY_RANKED_WARNING_SEEN = 18,
    PROFILE_RACEDAY_UNRANKED_WARNING_SEEN = 19,
    PROFILE_TUNER_LEADERBOARD_SEEN = 20,
    NUM_TOTAL_STATS = 21,
    NUM_PROFILE_STATS = 5,
};

class FEStats : public Qiv::Memcard::IMemcardSavable {
public:
    static FEStats *sInstance;
    // Once; a second call keeps the first object.
    static void CreateInstance();

    // Registers as "CareerStats" (career file) then "ProfileStats" (profile
    // file); the last name's hash marks its chunk in both.
    FEStats();

    float GetStat(Stats s) const;
    void SetStat(Stats s, float value);
    void IncStat(Stats s, float amount);
    void SetStatTrue(Stats s) { SetStat(s, 1.0f); }

    void SaveData(int group) override;
    bool LoadData(int group) override;
    void DefaultData(int group) override;

    float mCareerStats[NUM_CAREER_STATS];
    float mProfileStats[NUM_PROFILE_STATS];

private:
    float *Slot(Stats s);
};

} // namespace FE::Stats
