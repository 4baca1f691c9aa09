#pragma once
// The settings of a race day being set up (kept in the profile), and the
// career-file record of the saved race days (kept in the career record).

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Gameplay/GHubRecord.hpp"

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
    // The profile's race-day counters back to 0 and, with the career game,
    // its five custom race-day slots empty.
    void Default();
    void Clear() { Default(); }
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

    void SaveGHubRecord(const Gameplay::GHubRecord &record);
    // One stored hub record: empty when it does not pass the checks (or
    // holds more than eight events), else marked saved. False when its
    // values do not read.
    bool LoadGHubRecord(Gameplay::GHubRecord &record);
};
