/*
 * Turns race state into display-ready texts, hashes, flags and numbers, held as members of command
 * objects. Most commands share one shape: a setup call takes the player, an Execute override does
 * the update, and small getters or public fields hand out the stored results without recomputing
 * them. The order is therefore setup, Execute, then reads, because player pointers start null and
 * racer indices at -1. PreRaceMatchupInfo and TweakableFlashers have no setup call and take their
 * start state from a constructor, while TogglePlayerCarInput is driven by a plain flag.
 */
#pragma once
// The heads-up display's commands: each widget owns one, binds it to its
// player when a race mode starts, runs it every update and reads its
// texts and values. They only read the race.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Misc/Timer.hpp"
#include "Physics/PerformanceTypes.hpp"

// Forward declarations are enough here because these types appear only as pointers and references.
// Code that dereferences them needs the full definitions.
class GRacerInfo;
class IPlayer;
class IVehicle;


namespace DALRacerCommands {

// Marks a header as unused. The inline Uses... tests in RaceInformationCmd compare against it, so
// a header function must return exactly this value, not 0, to report that its field is not in use.
constexpr uint32_t kEmptyText = 0x881F8EFAu;

// Engine temperature from which the drag panel shows overheating.
extern float Tweak_EngineTemperatureBlow;

// Kilometres per hour in the player's speed units.
float GetLocalizedSpeedFromKPH(float kph);

// A mixin without data that gives a command the shared number formatting.
class IStatPrintable {
public:
    enum ePrintType {
        kPrintType_Off = 0,
        kPrintType_Time = 1,
        kPrintType_Score = 2,
        kPrintType_Speed = 3,
        kPrintType_Percent = 4,
        kPrintType_OutOf = 5,
    };
    // The two overloads differ only in the value's type, so the argument picks one: 3 takes the
    // int version and 3.0f the float one. A double or a uint32_t is ambiguous and needs a cast.
    void Print(char *buffer, int length, float value, ePrintType type);
    void Print(char *buffer, int length, int value, ePrintType type);
};

class SplitTimeCmd : public DLCommandObject {
public:
    void Setup(IPlayer *player, int widget);
    void Execute() override;
    void ResetSplitString();
    uint32_t GetSplitString() const { return mStringHash; }
    float GetCarAheadTime() const { return mCarAhead; }
    float GetCarBehindTime() const { return mCarBehind; }
    float GetCurrentSplit() const { return mCurrentSplit; }

private:
    IPlayer *mPlayer = nullptr;
    int mRaceVariant = -1;
    int mRacerIndex = -1;
    int mIsPractice = 0;
    // Zero is the value before any split text has been chosen.
    uint32_t mStringHash = 0;
    int mLastLapUpdate = 0;
    float mCarAhead = 0.0f;
    float mCarBehind = 0.0f;
    float mCurrentSplit = 0.0f;
};

class LapTimeCmd : public DLCommandObject {
public:
    static constexpr int kMessageSize = 96;
    void Setup(IPlayer *player, int widget);
    void Execute() override;
    bool IsFinalLap() const;
    const char *GetMessageStr();
    uint32_t GetStringHash() const { return mStringHash; }
    uint32_t GetScriptHash() const { return mScriptHash; }
    // A shown message is not shown again.
    void ClearStringHash() { mStringHash = 0; }

private:
    IPlayer *mPlayer = nullptr;
    int mRaceVariant = -1;
    int mLapsLastUpdate = 0;
    int mRacerIndex = -1;
    int mIsPractice = 0;
    int mNumLaps = 0;
    uint32_t mStringHash = 0;
    uint32_t mScriptHash = 0;
    float mLapTime = 0.0f;
    char mMessageStr[kMessageSize] = "";
};

class RaceInformationCmd : public DLCommandObject, public IStatPrintable {
public:
    static constexpr int kTextSize = 40;
    static constexpr int kMessageSize = 96;
    // The flasher keeps a pointer to its text, so the text lives here.
    static constexpr int kFlasherTextSize = 64;
    // Being static, this is one buffer for all instances. It outlives any single command, so a
    // kept pointer stays valid, but writing a new text changes what an earlier holder of the
    // pointer sees. It holds at most 63 characters and the terminator.
    static char sFlasherText[kFlasherTextSize];

    void Setup(IPlayer *player, int widget);
    void Execute() override;
    void ShouldFlashDistanceToCheck();
    uint32_t GetPrimaryProgressHeader() const;
    uint32_t GetSecondaryProressHeader() const;
    uint32_t GetPrimaryScoreHeader() const;
    uint32_t GetSecondaryScoreHeader() const;
    uint32_t GetTertiaryScoreHeader() const;
    // The Uses... tests call the header function again on every query, so they follow the current
    // state instead of a cached answer.
    bool UsesPrimaryProgress() const { return GetPrimaryProgressHeader() != kEmptyText; }
    bool UsesSecondaryProress() const { return GetSecondaryProressHeader() != kEmptyText; }
    bool UsesPrimaryScore() const { return GetPrimaryScoreHeader() != kEmptyText; }
    // Defined out of line, unlike its four neighbours, so do not assume it is only a comparison
    // with kEmptyText.
    bool UsesSecondaryScore() const;
    bool UsesTertiaryScore() const { return GetTertiaryScoreHeader() != kEmptyText; }

    // The seven text buffers hold 39 characters plus the terminator and start empty, so they can
    // be read as strings before the first Execute.
    char mPrimaryProgressLeftString[kTextSize] = "";
    char mPrimaryProgressRightString[kTextSize] = "";
    char mSecondaryProgressLeftString[kTextSize] = "";
    char mSecondaryProgressRightString[kTextSize] = "";
    char mPrimaryScoreString[kTextSize] = "";
    char mSecondaryScoreString[kTextSize] = "";
    char mTertiaryScoreString[kTextSize] = "";
    int mIsPractice = 0;
    int mRaceVariant = -1;
    float mDistToCheckpoint = 0.0f;
    int mSpeedUnits = 0;
    int mCheckpointsCrossed = 0;
    char mDistanceMessage[kMessageSize] = "";
    float mDistLastFlashed = 9999.0f;
    // A plain pointer to a racer. Nothing in this class declaration takes ownership of it, and it
    // is null until a leader is stored.
    GRacerInfo *mTimeAttackLeader = nullptr;
    bool mIsNewTimeAttackLeader = false;
    bool mShowLapToBeatTimeAttack = false;
    bool mIsDragStaging = false;
    bool mCheckpointFlasherPlaying = false;
    Timer mTimer;

private:
    void UpdateDistanceToCheckpoint(const GRacerInfo &racer);
    IPlayer *mPlayer = nullptr;
};

class LeaderboardCmd : public DLCommandObject, public IStatPrintable {
public:
    static constexpr int kRows = 4;
    static constexpr int kTextSize = 40;

    // The four row arrays have no default initialisers, so their first contents are up to this
    // constructor.
    LeaderboardCmd();
    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;
    const char *GetTargetTime() const { return mTargetTime; }
    bool IsAheadOfTargetTime() const { return mIsAheadOfTargetTime; }
    const char *GetRacerName(int n) const;
    // The range test comes before the indexing, so a bad row never touches the arrays. With kRows
    // at 4, row 3 returns a pointer into the buffer and row 4 returns nullptr, which callers must
    // check before using the text. The pointer refers to this object's own storage, so later
    // updates show through it.
    const char *GetRacerScore(int n) const { return Row(n) ? mRacerScore[n] : nullptr; }
    const char *GetPosition(int n) const { return Row(n) ? mPositions[n] : nullptr; }
    // A bad row gives 0 here, since a hash has no null to return.
    uint32_t GetVoipStatusScript(int n) const { return Row(n) ? mVoipStatusScript[n] : 0; }
    uint32_t GetColorScript(int n) const { return Row(n) ? mColorScript[n] : 0; }
    bool ShouldDisplay(int n) const;
    int GetLeaderboardIndex(int n) const;
    bool HasScoreToToggleTo(int n) const;

private:
    static bool Row(int n) { return n >= 0 && n < kRows; }
    IPlayer *mPlayer = nullptr;
    char mRacerScore[kRows][kTextSize];
    char mPositions[kRows][kTextSize];
    uint32_t mVoipStatusScript[kRows];
    uint32_t mColorScript[kRows];
    int mNumRacers = 0;
    char mTargetTime[kTextSize] = "";
    int mRaceVariant = -1;
    bool mIsAheadOfTargetTime = false;
};

class PositionCmd : public DLCommandObject {
public:
    // The class has no player member. What it keeps to identify the player is mRacerIndex, which
    // is -1 until set.
    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;
    const char *GetPosition() const { return mPosition; }
    int GetNumRacers() const { return mNumRacers; }
    bool GetShowPosition() const;

private:
    int mRacerIndex = -1;
    // Room for two characters and the terminator, so 99 is the largest position that fits. The
    // dash stands in until a position is written.
    char mPosition[3] = "-";
    int mNumRacers = 0;
    int mRaceVariant = -1;
};

class SectorDisplayCmd : public DLCommandObject, public IStatPrintable {
public:
    static constexpr int kSectors = 4;
    static constexpr int kTextSize = 20;

    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;
    const char *GetSectorOwner(int n) const;
    const char *GetSectorBestTime(int n) const {
        return n >= 0 && n < kSectors ? mSectorOwnerTime[n] : nullptr;
    }
    uint32_t GetSectorColorScript(int n) const;
    float GetPerectComplete() const;
    bool IsSectorOwned(int n) const;

private:
    // Value-initialised to zeros, so a valid sector reads as an empty string before the first
    // update, while an invalid one gives nullptr.
    char mSectorOwnerTime[kSectors][kTextSize] = {};
    int mCurrentSector = 0;
    int mPlayerRacerIndex = -1;
    int mNumRacers = 0;
};

class TachCmd : public DLCommandObject {
public:
    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;
    // True from construction, because the posted flag starts false, and it stays true until that
    // flag is set. It does not test for a drag race, so combine it with IsDragRace where that
    // matters.
    bool IsLaunching() const { return !mPostedLaunchMessage; }
    bool IsManualClutch() const;
    bool IsClutchReleased() const;
    // Only variants 6 and 7 count as drag races. The starting value of -1 therefore answers false
    // before setup.
    bool IsDragRace() const { return mRaceVariant == 6 || mRaceVariant == 7; }

    IPlayer *mPlayer = nullptr;
    float mSpeed = 0.0f;
    int mSpeedoUnits = 0;
    GearID mGear = static_cast<GearID>(1);
    GearID mMaxGear = static_cast<GearID>(1);
    float mMinPerfectShiftRPM = 0.0f;
    float mMaxPerfectShiftRPM = 0.0f;
    float mRPM = 0.0f;
    float mMaxRPM = 0.0f;
    float mRedlineRPM = 0.0f;
    int mDamageLevel = 0;
    bool mIsAntiBrakeLockOn = false;
    bool mIsStabilityManagementOn = false;
    bool mIsTractionControlOn = false;
    GRacerInfo *mRacerInfo = nullptr;
    bool mPostedLaunchMessage = false;
    int mRaceVariant = -1;
    bool mIsManualTransmission = false;
};

class StagingTachCmd : public DLCommandObject {
public:
    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;
    uint32_t GetStagingMessage();

    IPlayer *mPlayer = nullptr;
    float mRPM = 0.0f;
    float mMaxRPM = 0.0f;
    float mRedlineRPM = 0.0f;
    float mCurBoost = 0.0f;
    float mBoostWindowMin = 0.0f;
    float mBoostWindowMax = 0.0f;
    float mLastGripPercentFlashed = 0.0f;
};

class DragRaceExtraStats : public DLCommandObject {
public:
    static constexpr int kNumStats = 6;
    // Only rebinds the player. The timers and the overheating flag keep whatever they held before
    // the call.
    void SetupNewRaceMode(IPlayer *player, int) { mPlayer = player; }
    void Execute() override;
    float GetIsTimerSet(int n) const;
    void GetTimeString(char *buffer, int size, int n) const;
    static uint32_t GetHeader(int n);

    IPlayer *mPlayer = nullptr;
    Timer mStats[kNumStats];
    bool mIsOverheating = false;
};

class DriftRaceScores : public DLCommandObject {
public:
    void SetupNewRaceMode(IPlayer *player, int widget);
    void Execute() override;

    IPlayer *mPlayer = nullptr;
    uint32_t mMultiplier = 0;
    uint32_t mScore = 0;
    int mNumWheelsInBonusZone = 0;
    float mDistanceToFriend = 0.0f;
    float mDriftingAngle = 0.0f;
    int mRaceVariant = -1;
};

class TogglePlayerCarInput : public DLCommandObject {
public:
    void Execute() override;
    // Public input for Execute, since this command has no setup call or player pointer of its own.
    bool mbSetting = false;
};

class PreRaceMatchupInfo : public DLCommandObject {
public:
    static constexpr int kRows = 8;
    // One table row. The racer and the car name are plain pointers, so copying or swapping rows
    // moves the pointers and not what they point to. A default row is marked invalid.
    struct MatchupInfo {
        GRacerInfo *racerInfo = nullptr;
        float horsePower = 0.0f;
        const char *carName = nullptr;
        bool isValid = false;
    };

    explicit PreRaceMatchupInfo(FEEventMatchup::eEventTableType type);
    void Execute() override;
    const char *GetRacerName(int n) const;
    const char *GetRacerCarName(int n) const {
        return n >= 0 && n < kRows ? mMatchupInfo[n].carName : nullptr;
    }
    // Returns 0 both for a bad index and for an unfilled row, so use IsValidIndex to tell a real
    // figure from no entry.
    float GetRacerHorsePower(int n) const { return n >= 0 && n < kRows ? mMatchupInfo[n].horsePower : 0.0f; }
    // The bounds are checked first and short-circuiting protects the array read: index 8 answers
    // false without touching mMatchupInfo.
    bool IsValidIndex(int n) const { return n >= 0 && n < kRows && mMatchupInfo[n].isValid; }
    bool IsPlayer(int n) const;
    int GetRacerType(int n) const;
    // Can be null even for an index in range, because unfilled rows start with a null racer.
    const GRacerInfo *GetRacer(int n) const {
        return n >= 0 && n < kRows ? mMatchupInfo[n].racerInfo : nullptr;
    }
    BluePrintType GetBluePrintType() const { return mBluePrintType; }

    static float GetHorsePower(const IVehicle *vehicle);
    static const char *GetShortCarName(const IVehicle *vehicle);

private:
    void SortByBHP();
    void SortByOpponents();
    void SortByClass();
    int FindGridIndex(int grid) const;
    void SwapMatchupInfos(int i, int j);
    int Count() const;

    MatchupInfo mMatchupInfo[kRows];
    // Has no default, so the constructor must set it from its argument.
    FEEventMatchup::eEventTableType mTableType;
    BluePrintType mBluePrintType = BLUEPRINT_GRIP;
};

class TweakableFlashers : public DLCommandObject {
public:
    static constexpr int kNumScripts = 18;
    // The script table is filled at construction and Execute does nothing, so no setup or update
    // has to run before mScripts is read. Valid indices are 0 to 17, and direct access to the
    // array is not range-checked.
    TweakableFlashers() { SetupScripts(); }
    void Execute() override {}
    uint32_t mScripts[kNumScripts];

private:
    void SetupScripts();
};

} // namespace DALRacerCommands
