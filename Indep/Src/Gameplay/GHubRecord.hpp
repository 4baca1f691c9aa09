#pragma once
// A race day of the player's own: a track, a difficulty, repair markers, up
// to eight events, a play mode, preset cars per race mode and a name. The
// profile keeps one and the custom race-day slots load them.

#include <cstdint>

enum ePlayMode { PLAY_MODE_SOLO = 0, PLAY_MODE_SPLIT = 1, PLAY_MODE_MULTIPLAYER = 2 };

enum eCarMode {
    CARMODE_GRIP = 0,
    CARMODE_DRIFT = 1,
    CARMODE_DRAG = 2,
    CARMODE_SPEED = 3,
    CARMODE_BACKUP = 4,
    NUM_CARMODES = 5,
    CARMODE_INVALID = 5,
};

namespace Gameplay {

struct GHubRecord {
    enum eValidationType { kValidType_Complete = 0, kValidType_Header = 1 };
    static constexpr int kMaxEvents = 8;
    static constexpr int kSaveNameSize = 32;
    static constexpr int kGUIDSize = 21;

    struct GEventRecord {
        uint32_t Key = 0; // race collection key; 0: a free slot
        uint32_t Laps = 0;
        uint32_t Heats = 0;
        uint32_t GetRaceKey() const { return Key; }
        uint32_t GetNumberOfLaps() const { return Laps; }
        uint32_t GetNumberOfHeats() const { return Heats; }
        // Laps and heats come from the race when the race database has it.
        void SetRaceData(uint32_t key, uint32_t laps);
    };

    GHubRecord() { Clear(); }
    // Empties the record but the creator's id.
    void Clear();
    // Into the first free slot; nothing when all eight are taken.
    void AddEvent(uint32_t key, uint32_t laps, uint32_t heats);
    void RemoveEventByIndex(uint32_t index);
    // Event i for i from 0 to 7, event 0 for any other i.
    GEventRecord &GetCustomRaceDayEvent(int index);
    bool IsValid(eValidationType type) const;

    void SetTrack(uint32_t key) { mTrackKey = key; }
    uint32_t GetTrack() const { return mTrackKey; }
    void SetDifficulty(uint32_t d) { mDifficulty = d; }
    uint32_t GetDifficulty() const { return mDifficulty; }
    void SetRepairMarkerCount(uint32_t n) { mRepairMarkerCount = n; }
    uint32_t GetRepairMarkerCount() const { return mRepairMarkerCount; }
    uint32_t GetEventCount() const { return mEventCount; }
    void IncEventCount() { ++mEventCount; }
    void SetEventCount(uint32_t n) { mEventCount = n; }
    void SetPlayMode(ePlayMode mode) { mPlayMode = mode; }
    ePlayMode GetPlayMode() const { return mPlayMode; }
    void SetIsShared(int shared) { mIsShared = shared; }
    int GetIsShared() const { return mIsShared; }
    void SetSaved(bool saved) { mIsSaved = saved; }
    bool GetSaved() const { return mIsSaved; }
    void SetIsChallengeCustomHub(bool on) { mIsChallengeCustomHub = on; }
    bool GetIsChallengeCustomHub() const { return mIsChallengeCustomHub; }
    void SetCreatorQuorlID(uint32_t id) { mCreatorQuorlID = id; }
    uint32_t GetCreatorQuorlID() const { return mCreatorQuorlID; }
    // Plain characters, at most 30 (the GUID 20), always terminated.
    void SetSaveName(const char *text);
    const char *GetSaveName() const { return mSaveName; }
    void SetGUID(const char *text);
    const char *GetGUID() const { return mGUID; }
    void SetCarForMode(eCarMode mode, uint32_t car) {
        const int m = static_cast<int>(mode);
        if (m >= CARMODE_GRIP && m < NUM_CARMODES)
            mPresetCars[m] = car;
    }
    uint32_t GetCarForMode(eCarMode mode) const {
        const int m = static_cast<int>(mode);
        return m >= CARMODE_GRIP && m < NUM_CARMODES ? mPresetCars[m] : 0;
    }
    // Modes 0 to 3 and 5 only.
    void SetBackupCarMode(eCarMode mode) {
        const int m = static_cast<int>(mode);
        if (m >= CARMODE_GRIP && m <= CARMODE_INVALID && m != CARMODE_BACKUP)
            mBackupCarMode = mode;
    }
    eCarMode GetBackupCarMode() const { return mBackupCarMode; }

    uint32_t mTrackKey;
    uint32_t mDifficulty;
    uint32_t mRepairMarkerCount;
    uint32_t mEventCount;
    GEventRecord mEvents[kMaxEvents];
    char mSaveName[kSaveNameSize];
    ePlayMode mPlayMode;
    int mIsShared;
    bool mIsSaved;
    char mGUID[kGUIDSize];
    uint32_t mPresetCars[NUM_CARMODES];
    eCarMode mBackupCarMode;
    bool mIsChallengeCustomHub;
    uint32_t mCreatorQuorlID = 0;
};

} // namespace Gameplay
