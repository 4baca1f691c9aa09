#pragma once
// Progress records of challenge goals and speed traps, and the player's
// traffic infractions in a pursuit.

#include <cstdint>

// One goal of a challenge.
class GMilestone {
public:
    enum State : uint8_t {
        kState_Invalid = 0,
        kState_Locked = 1,
        kState_Available = 2,
        kState_DonePendingEscape = 3,
        kState_Awarded = 4,
    };
    enum : uint8_t { kFlag_BiggerIsBetter = 1, kFlag_CompletionFaked = 2 };

    GMilestone() = default;
    void Init(uint32_t collectionKey);
    // From the milestone's collection.
    void Reset();
    void Unlock() {
        if (mState == kState_Locked)
            mState = kState_Available;
    }
    int GetLocalizationTag() const { return 0; }
    // By type, then bigger goals first; goals less than 1 apart are equal.
    static int SortCompare(const GMilestone &a, const GMilestone &b);

    uint32_t mTypeKey = 0;
    uint32_t mChallengeKey = 0;
    uint8_t mState = kState_Invalid;
    uint8_t mFlags = 0;
    uint16_t mBinNumber = 0;
    float mRequiredValue = 0.0f;
    float mRecordedValue = 0.0f;
};

class GSpeedTrap {
public:
    enum : uint16_t { kFlag_Unlocked = 1, kFlag_Active = 2, kFlag_Completed = 4, kFlag_KnockedOver = 8 };

    GSpeedTrap() = default;
    void Init(uint32_t collectionKey);
    void Reset();

    uint16_t mFlags = 0;
    uint16_t mBinNumber = 0;
    uint32_t mSpeedTrapKey = 0;
    uint32_t mCameraMarkerKey = 0;
    float mRequiredValue = 0.0f; // metres per second
    float mRecordedValue = 0.0f;
};

class GInfractionManager {
public:
    enum InfractionType : uint32_t {
        kInfraction_Speeding = 1,
        kInfraction_Racing = 2,
        kInfraction_Reckless = 4,
        kInfraction_Assault = 8,
        kInfraction_HitAndRun = 16,
        kInfraction_Damage = 32,
        kInfraction_Resist = 64,
        kInfraction_OffRoad = 128,
    };
    static GInfractionManager *mObj;
    static void Init();

    uint32_t mInfractions = 0;
    uint32_t mNumThisPursuit = 0;
    bool mSpeeding = false;
    bool mDrivingRecklessly = false;
    bool mRacing = false;
};
