#pragma once
// The settings of a race day being set up (kept in the profile), and the
// career-file record of the saved race days (kept in the career record).

#include "Frontend/MemoryCard/MemcardSavable.hpp"

struct RaceDaySettings {
    void Default();

    bool mRanked = false;
    bool mCollisions = false;
    bool mAIOpponents = false;
    int mMinNumPlayers = 2;
    bool mPrivateRace = false;
};

class CustomRaceDayMemcard : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kNumSlots = 5;
    static constexpr int kMaxEvents = 8;

    // Registers as "CustomRaceDayMemcard" in the career file.
    CustomRaceDayMemcard() : IMemcardSavable("CustomRaceDayMemcard", 1) {}
    // The profile's race-day counters back to 0.
    void Default();
    void Clear() { Default(); }
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

private:
    // Reads one stored hub record; false when its values do not read.
    bool LoadGHubRecord();
};
