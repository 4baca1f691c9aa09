#pragma once
// Tiers of the career: the race days of one tier collection, how many of
// them are won, dominated and had their record reached, and the tier it opens.

#include <cstdint>
#include <map>
#include <memory>

#include "UTL/UTLListable.hpp"

namespace Attrib::Gen {
class gameplay;
}
class GHub;

// The common base of progression objects over one gameplay collection; every
// live one is listed, in construction order.
class GProgressionActivityWrapper : public UTL::Listable<GProgressionActivityWrapper, 100> {
public:
    struct ProgressionStats {
        uint16_t mChallengesCompleted = 0;
        uint16_t mRacesWon = 0;
    };

    explicit GProgressionActivityWrapper(uint32_t key);
    virtual ~GProgressionActivityWrapper();
    GProgressionActivityWrapper(const GProgressionActivityWrapper &) = delete;
    GProgressionActivityWrapper &operator=(const GProgressionActivityWrapper &) = delete;

    virtual void RefreshProgress() {}
    // The four bytes of the statistics; their number.
    virtual int Serialize(unsigned char *out);
    virtual int Deserialize(unsigned char *in);

    uint32_t GetCollectionKey() const { return mKey; }
    const Attrib::Gen::gameplay &GetGameplayObj() const { return *mGameplayRecord; }
    ProgressionStats mStats;

protected:
    std::unique_ptr<Attrib::Gen::gameplay> mGameplayRecord;
    uint32_t mKey;
};

class GTier : public GProgressionActivityWrapper {
public:
    explicit GTier(const uint32_t &key);
    ~GTier() override;

    void Initialize();
    void Reset();
    // Opens the tier this one names, with its initially unlocked race days.
    void Unlock();
    void UnlockChildren();
    // The listed race days the career game knows, by key.
    std::map<uint32_t, GHub *> GetHubs() const;

    void IncrementHubWon();
    void IncrementHubDominated();
    void IncrementHubRecordReached();
    void ResetPrevHubData();
    void IncrementConsecutiveRacesWon();
    void IncrementConsecutiveRacesLost();
    void ResetConsecutiveRacesWon() { mConsecutiveRacesWon = 0; }
    void ResetConsecutiveRacesLost() { mConsecutiveRacesLost = 0; }

    // The tier's targets; the attribute database's default (0) when unset.
    uint32_t GetHubWonThreshold() const;
    uint32_t GetHubDominatedThreshold() const;
    uint32_t GetHubRecordThreshold() const;
    uint32_t GetHubWonCount() const { return mHubWonCount; }
    uint32_t GetHubDominatedCount() const { return mHubDominatedCount; }
    uint32_t GetHubRecordCount() const { return mHubRecordCount; }
    uint32_t GetPrevHubWonCount() const { return mPrevHubWonCount; }
    uint32_t GetPrevHubDominatedCount() const { return mPrevHubDominatedCount; }
    uint32_t GetPrevHubRecordCount() const { return mPrevHubRecordCount; }
    uint32_t GetConsecutiveRacesWon() const { return mConsecutiveRacesWon; }
    uint32_t GetConsecutiveRacesLost() const { return mConsecutiveRacesLost; }

    uint32_t mHubWonCount = 0;
    uint32_t mHubDominatedCount = 0;
    uint32_t mHubRecordCount = 0;
    uint32_t mPrevHubWonCount = 0;
    uint32_t mPrevHubDominatedCount = 0;
    uint32_t mPrevHubRecordCount = 0;
    uint32_t mConsecutiveRacesWon = 0;
    uint32_t mConsecutiveRacesLost = 0;
};
