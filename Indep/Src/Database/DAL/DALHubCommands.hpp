#pragma once
// Commands of the career hub screens, the hub flow and the hub maps: a
// hub's texts, race modes and cars, car and event selection, scores,
// practice, the king hubs, and the map's tiers and hub icons.

#include <cstdint>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

class GHub;
class GTier;

namespace DALHubCommands {

constexpr int kTextSize = 64;

class GetHubPreviewDisplay : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    char mHeader[kTextSize] = {};
    char mSubHeader[kTextSize] = {};
};

class GetHubOrgName : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    char mHubOrgName[kTextSize] = {};
};

class GetHubLocationName : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    char mHubLocationName[kTextSize] = {};
};

class GetHubRecordHolder : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    char mRecordHolder[kTextSize] = {};
    uint32_t mPointRecord = 0;
};

struct FEHubRaceModeType {
    uint32_t mModeIcon;
    uint32_t mModeLocName;
    uint8_t mNumRaces;
    uint8_t mRaceMode;
};

class GetRaceModeTypesFromHub : public DLCommandObject {
public:
    explicit GetRaceModeTypesFromHub(uint32_t hubKey) : mHubKey(hubKey) {}
    void Execute() override;
    uint32_t mHubKey;
    std::vector<FEHubRaceModeType> mRaceModeTypeList;
    uint32_t mBackupCar = 0xFFFFFFFF;
    uint32_t mBackupCarNameHash = 0;
    uint8_t mBackupCarType = 5;
    uint32_t mBackupCarKey = 0;
};

class GetAllFirstTimeInHubCars : public DLCommandObject {
public:
    void Execute() override;
    std::vector<uint32_t> mCarList;
};

class GetRequiredCarsToRaceHub : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    // Grip, drift, drag, speed.
    bool mHasCars[4] = {};
    bool mRequiredCars[4] = {};
};

class SelectCar : public DLCommandObject {
public:
    void Execute() override;
    int mCarHandle = -1;
    int mPlayerIndex = 0;
    bool mSendToServer = false;
};

class StartEvent : public DLCommandObject {
public:
    void Execute() override;
    int mEventIndex = 0;
};

class ChangeEvent : public DLCommandObject {
public:
    void Execute() override;
    int mEventIndex = 0;
    int mMinPlayers = 0;
    bool mCollisions = false;
    bool mHandicapping = false;
    bool mNOS = false;
    bool mPublic = false;
    bool mAIOpponents = false;
    bool mGameRanked = false;
};

class GetEventIndex : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mAttribKey = 0;
    int mEventIndex = 0;
};

class GetHubIsType : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    int mHubType = 0;
    bool mIsType = false;
};

class GetScoresAndConditions : public DLCommandObject {
public:
    void Execute() override;
    int mScorePlayer1 = 0;
    int mScorePlayer2 = 0;
    int mWinCondition = 0;
    int mDominateCondition = 0;
};

class GetHasPlayerWonOrDominated : public DLCommandObject {
public:
    void Execute() override;
    bool mWon = false;
    bool mDominated = false;
};

class SetPracticeMode : public DLCommandObject {
public:
    void Execute() override;
    bool mPractice = false;
};

// The four preset hub cars as the player's career hub cars, once per run
// and only for a run that skips the career's start.
class CreateHubCars : public DLCommandObject {
public:
    void Execute() override;
    static inline bool careersHubCarsAlreadyCreated = false;
};

enum KingType {
    kKing_None = -1,
    kKing_Showdown = 0,
    kKing_Showdown_Stage2 = 1,
    kKing_Drift = 2,
    kKing_Drag = 3,
    kKing_Speed = 4,
    kKing_Grip = 5,
};
enum KingRaceDataSize { kKingHub_MaxRaces = 5 };

struct KingHubRaceData {
    int trackNameHash;
    uint32_t fengStringHash;
};

// The king's reward is paid once per hub and king car; a later run only
// reports it.
class GetKingHubRewardData : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    uint32_t mCarHandle = 0xFFFFFFFF;
    uint8_t mRaceMode = 4;
    float mCashReward = 0.0f;

    // The award last paid; forgotten with a new career.
    static inline uint32_t sPaidHubKey = 0;
    static inline uint32_t sPaidCarHandle = 0;
    static inline bool sPaid = false;
    static void ForgetPaidReward() { sPaid = false; }
};

class GetKingHubData : public DLCommandObject {
public:
    void Execute() override;
    uint32_t mHubKey = 0;
    KingHubRaceData mHubRaceData[kKingHub_MaxRaces] = {};
    int mNumRaces = 0;
    uint32_t mBackgroundTexture = 0;
    uint32_t mHelpTextHash = 0;
    uint32_t mTitleTextHash = 0;
    KingType mKingType = kKing_None;
};

// The map of the career or of the freestyle hubs: tiers appended to the
// caller's list, one map hub per hub.
class GetMapHubs : public DLCommandObject {
public:
    void Execute() override;
    FEMapHub *mLastHubEntered = nullptr;
    const char *mPkgName = nullptr;
    FEMapTierList *mTierList = nullptr;
    bool mCareerHubs = true;
    uint32_t mLastHubKey = 0;
    bool mNextShowdownFound = false;
    bool mIncludeShowdownUnlocks = false;

private:
    void AddFETierFromGTier(GTier *tier, unsigned char tierId, unsigned int firstHub, bool isShowDown,
                            bool isElite);
    void AddFETierFromCustomHubs(unsigned char tierId, unsigned int firstHub);
    void AddHub(GHub *hub, FEMapTier *tier);
};

class InitNewCustomMapHub : public DLCommandObject {
public:
    void Execute() override;
    FEMapHub *mCustomHub = nullptr;
    bool mLoadSavedOnly = true;
};

class DeleteCustomMapHub : public DLCommandObject {
public:
    void Execute() override;
    FEMapHub *mCustomHub = nullptr;
};

class GetNewlyUnlockedHubs : public DLCommandObject {
public:
    void Execute() override;
    FEMapTierList *mTierList = nullptr;
    bool mPreviewOnly = false;
    std::vector<FEMapHub *> mNewlyUnlockedHubs;
    std::vector<FEMapHub *> mNewlyEliteUnlockedHubs;
    FEMapHub *mHubWonOrDominated = nullptr;
    FEMapHub *mShowdownHubUnlocked = nullptr;
    FEMapTier *mTierDominated = nullptr;
    FEMapTier *mShowdownHubUpdate = nullptr;
};

} // namespace DALHubCommands
