/*
 * Fills the texts and numbers the race HUD and the pre-race screen show for one player, taking
 * them from the race status, the player's car and the DAL manager. A command is first set up with
 * a player, which stores the race variant, the racer's index or the starting marks; Execute then
 * refreshes its members, and the getters hand them out. The helpers at the top turn a missing
 * player, car or race into null, 0 or -1, so most commands simply stop early and keep their last
 * values. What is shown is chosen by the race variant, and the header getters must agree with what
 * Execute prints for that variant.
 */
#include "Database/DAL/DALRacerCommands.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/Messages/MDragLaunch.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PhysicsInfo.hpp"

namespace DALRacerCommands {

namespace {
#include "Database/DAL/DALRacerCommandsTables.inc"

// Values of the vehicle interface these commands ask.
enum {
    kVehicleDamageLevel = 2025,
    kIsDragStaging = 2035,
};

// The constants ending in Pattern or Text, and the split and lap messages, are keys of localized
// strings. The flasher, colour and VOIP values are script hashes and are handed on as they are,
// not through Loc.
constexpr uint32_t kPercentPattern = 0x5C9D9C7Au;
constexpr uint32_t kOutOfPattern = 0x3794E1F3u;
constexpr uint32_t kSplitMessage = 0x7771A159u;
constexpr uint32_t kFirstLapMessage = 0xAC0A3717u;
constexpr uint32_t kBestLapMessage = 0xDC6CCFE0u;
constexpr uint32_t kLapMessage = 0xBF64ACCEu;
constexpr uint32_t kFinalLapText = 0x8F138CC5u;
constexpr uint32_t kFlasherScript = 0xA2B7D07Cu;
constexpr uint32_t kMetresPattern = 0x773768F4u;
constexpr uint32_t kFractionPattern = 0xD87B77D5u;
constexpr uint32_t kMilesPattern = 0x41AE67FEu;
constexpr uint32_t kDisconnectedText = 0xE3DC2B39u;
constexpr uint32_t kBustedText = 0x3D6C4706u;
constexpr uint32_t kKnockedOutText = 0x140DA5F5u;
constexpr uint32_t kTotalledText = 0x195F04B8u;
constexpr uint32_t kPlacePattern = 0x22040970u;
constexpr uint32_t kPlayerRowColour = 0xEC2DD763u;
constexpr uint32_t kRowColour = 0x6EBBFB68u;
constexpr uint32_t kRowVoip = 0x0016A259u;
constexpr uint32_t kOwnSectorColour = 0x36AEE17Cu;
constexpr uint32_t kSectorColour = 0xB7747541u;
constexpr const char *kNoTime = "-----";
// This is a marker as well as a text: GetSectorOwner returns it for a sector without an owner and
// IsSectorOwned compares against it, so both must use the same constant.
constexpr const char *kNoOwner = "---";

// Asks the manager on each call, so a change of units shows at once. The value 1 means metric;
// anything else, including a request that leaves the 0 untouched, counts as imperial.
bool Metric() {
    int units = 0;
    gTheDALManager.GetInt(INT_DISTANCE_UNITS, units, -1, -1, -1);
    return units == 1;
}

// The result of GetInt is not looked at. The fallback is stored first and comes back if the
// manager writes nothing. For racer values i1 carries the racer number; -1 fills the indices a
// request does not use.
int AskInt(int id, int fallback = 0, int i1 = -1) {
    int value = fallback;
    gTheDALManager.GetInt(id, value, i1, -1, -1);
    return value;
}

float AskFloat(int id, int i1) {
    float value = 0.0f;
    gTheDALManager.GetFloat(id, value, i1, -1, -1);
    return value;
}

GRaceStatus *Status() {
    return GRaceStatus::fObj;
}

// Null without a race status, so callers must test the result before reading laps or checkpoints.
const GRaceParameters *Race() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// Gives -1 without a race. ByVariant has no case for it and so returns the empty text, and
// SplitStep returns 0, which turns split times off.
int Variant() {
    const GRaceParameters *race = Race();
    return race ? static_cast<int>(GRaceParameters::GetRaceVariant(race->GetRaceType())) : -1;
}

ISimable *SimableOf(const IPlayer *player) {
    return player ? player->GetSimable() : nullptr;
}

// Null if the player, the car or the race status is missing. A result that is not null therefore
// proves that Status() is not null, and callers such as RaceInformationCmd::Setup and
// LeaderboardCmd::Execute dereference Status() on the strength of it.
GRacerInfo *RacerOf(const IPlayer *player) {
    ISimable *simable = SimableOf(player);
    return simable && Status() ? Status()->GetRacerInfo(simable) : nullptr;
}

// The number the DAL requests expect, which is not the index in the race status that RacerAt
// takes. Without a player it falls back to player one.
int RacerNumber(const IPlayer *player) {
    return player ? player->GetSettingsIndex() : DAL_RACER_NUM_PLAYER_ONE;
}

// Takes the index GetIndex returns. Do not pass a DAL racer number here: number 2 there means
// first place, while index 2 is simply the third entry of the race status.
GRacerInfo *RacerAt(int index) {
    return Status() ? Status()->GetRacerInfo(index) : nullptr;
}

// Lets a null car pass through as a null interface, so a method can ask for several interfaces in
// a row and test them all in one condition.
template <class I> I *Find(ISimable *simable) {
    return simable ? simable->QueryInterface<I>() : nullptr;
}

const char *Loc(uint32_t hash) {
    return Localize::GetLocalizedString(hash);
}

// Cuts the text to the buffer and ends it with a null character. A null text empties the buffer; a
// null buffer or a size of 0 or less does nothing.
void Copy(char *buffer, int size, const char *text) {
    if (buffer && size > 0)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

void PrintTime(char *buffer, int size, float seconds, int flags) {
    Timer t;
    t.SetTime(seconds);
    t.PrintToString(buffer, size, flags);
}

// Racers of other groups are left out of the split times and the leaderboard, so each player is
// measured only against the player's own group.
bool SameGroup(const GRacerInfo &a, const GRacerInfo &b) {
    return a.mStats.mLocal.mRacerGroup == b.mStats.mLocal.mRacerGroup;
}

} // namespace

// DragRaceExtraStats::Execute reports overheating from this engine temperature on, the value
// itself included. It is not constant, so it can be changed while the game runs.
float Tweak_EngineTemperatureBlow = 250.0f;

// The first factor turns km/h into metres per second, the second those into miles per hour: 100
// km/h gives 27.78 and then about 62.1. Metric speeds pass unchanged.
float GetLocalizedSpeedFromKPH(float kph) {
    return Metric() ? kph : kph * 0.2777778f * 2.237f;
}

// ---- Text formatting

void IStatPrintable::Print(char *buffer, int length, float value, ePrintType type) {
    // The cases below write to the buffer without looking at it again, buffer[0] included, so it
    // must have room for at least one character.
    if (!buffer || length <= 0)
        return;
    // A type without a case leaves the buffer as it was; only kPrintType_Off empties it.
    switch (type) {
    case kPrintType_Off:
        buffer[0] = '\0';
        break;
    case kPrintType_Time:
        PrintTime(buffer, length, value, value >= 3600.0f ? 16 : 0);
        break;
    case kPrintType_Score:
        FE::String::LocSNPrintf(buffer, length, "{0:f.0}", value);
        break;
    case kPrintType_Speed:
        FE::String::LocSNPrintf(buffer, length, "{0:f.1}", value);
        break;
    case kPrintType_Percent:
    case kPrintType_OutOf:
        // The cast drops the fraction, so 99.9 percent prints as 99 and 100 appears only once it
        // is reached.
        FE::String::LocSNPrintf(buffer, length,
                                Loc(type == kPrintType_Percent ? kPercentPattern : kOutOfPattern),
                                static_cast<int>(value));
        break;
    default:
        break;
    }
}

// The type of the argument picks the overload: an int score prints plain digits, a float goes
// through the decimal patterns above. An unsigned value would fit both equally well and not
// compile, so callers convert it to int first.
void IStatPrintable::Print(char *buffer, int length, int value, ePrintType type) {
    if (!buffer || length <= 0)
        return;
    switch (type) {
    case kPrintType_Off:
        buffer[0] = '\0';
        break;
    case kPrintType_Time:
        // The integer is a packed time.
        Timer(value).PrintToString(buffer, length, value >= 3600 ? 16 : 0);
        break;
    case kPrintType_Score:
    case kPrintType_Speed:
        FE::String::LocSNPrintf(buffer, length, "{0:d}", value);
        break;
    case kPrintType_Percent:
    case kPrintType_OutOf:
        FE::String::LocSNPrintf(buffer, length,
                                Loc(type == kPrintType_Percent ? kPercentPattern : kOutOfPattern), value);
        break;
    default:
        break;
    }
}

// ---- Split time

namespace {
// The split step of a lap in percent; 0 for races without splits.
float SplitStep(int variant) {
    // A circuit lap is split at 20, 40, 60 and 80 percent, a speed challenge at each 10 percent. A
    // step of 0 makes SplitTimeCmd::Execute return at once, and Setup must not divide by it.
    return variant == GRace::kRaceVariant_Circuit          ? 20.0f
           : variant == GRace::kRaceVariant_SpeedChallenge ? 10.0f
                                                           : 0.0f;
}
} // namespace

void SplitTimeCmd::Setup(IPlayer *player, int) {
    mPlayer = player;
    mRaceVariant = Variant();
    float lapPercent = 0.0f;
    if (const GRacerInfo *racer = RacerOf(player)) {
        mRacerIndex = racer->GetIndex();
        lapPercent = racer->mStats.mLocal.mPctLapComplete;
    }
    mIsPractice = AskInt(INT_EVENT_IS_PRACTICE_RACE);
    // Starts from the laps already done, so laps driven before the setup do not count as newly
    // completed in Execute.
    mLastLapUpdate = AskInt(DAL_RACER_LAPS_COMPLETED, 0, RacerNumber(player));
    const float step = SplitStep(mRaceVariant);
    if (step > 0.0f) {
        // The next split at or above the lap percent; past the last split the first.
        float split = std::ceil(lapPercent / step) * step;
        // With a step of 20, 45 percent gives ceil(2.25) * 20 = 60. At 0 percent the rounding
        // gives 0, which is below the step and is raised to 20, so the start of a lap is not
        // itself a split.
        if (split < step || lapPercent > 100.0f - step)
            split = step;
        mCurrentSplit = split;
    }
}

// Execute sets the message hash but does not clear it, so the message stands until this is called.
// Both gaps go back to 0, which means that nobody was found.
void SplitTimeCmd::ResetSplitString() {
    mStringHash = 0;
    mCarAhead = 0.0f;
    mCarBehind = 0.0f;
}

void SplitTimeCmd::Execute() {
    const float step = SplitStep(mRaceVariant);
    if (step <= 0.0f || mIsPractice || !mPlayer || !Status())
        return;
    GRaceStatus &status = *Status();
    GRacerInfo *me = status.GetRacerInfo(mRacerIndex);
    if (!me)
        return;
    const float lapPercent = me->mStats.mLocal.mPctLapComplete;
    const int laps = me->GetLapsCompleted();
    bool crossed = false;
    // Strictly greater, and one split per update: with the next split at 40, a lap percent of 41
    // moves it to 60 and marks a crossing, while exactly 40 does nothing yet.
    if (mCurrentSplit < lapPercent) {
        mCurrentSplit += step;
        crossed = true;
    }
    // Must come after the crossing test, so that a new lap puts the next split back to the first
    // one whatever was added above. The count rises by one per update, and completing a lap does
    // not by itself count as crossing a split.
    if (mLastLapUpdate < laps) {
        mCurrentSplit = step;
        ++mLastLapUpdate;
    }
    if (!crossed || !status.GetRaceParameters())
        return;
    mCarAhead = 0.0f;
    mCarBehind = 0.0f;
    for (int i = 0; i < status.GetNumRacers(); ++i) {
        const GRacerInfo *other = status.GetRacerInfo(i);
        // Totalled and disconnected cars are skipped too, since a gap to a car that no longer
        // races would hide the gap to the nearest one that does.
        if (other == me || !SameGroup(*other, *me) || other->IsFinishReason(GRacerInfo::kReason_Totalled) ||
            other->IsFinishReason(GRacerInfo::kReason_Disconnected))
            continue;
        float t = 0.0f;
        if (!GRace::EstimateTimeAhead(t, other, me))
            continue;
        // A positive estimate is a car ahead, a negative one a car behind, and the one nearest to
        // zero wins on each side. Estimates of 3.2, 1.5, -0.8 and -4.0 leave 1.5 ahead and -0.8
        // behind. The 0 set before the loop means no car yet, so the first estimate is taken
        // whatever its size.
        if (t > 0.0f) {
            if (mCarAhead == 0.0f || t <= mCarAhead)
                mCarAhead = t;
        } else if (mCarBehind == 0.0f || t >= mCarBehind) {
            mCarBehind = t;
        }
    }
    // Without another car to compare with, no message is raised and mStringHash keeps its value.
    if (mCarAhead != 0.0f || mCarBehind != 0.0f)
        mStringHash = kSplitMessage;
}

// ---- Lap time

void LapTimeCmd::Setup(IPlayer *player, int) {
    mPlayer = player;
    mRaceVariant = Variant();
    mLapsLastUpdate = AskInt(DAL_RACER_LAPS_COMPLETED, 0, RacerNumber(player));
    if (const GRacerInfo *racer = RacerOf(player))
        mRacerIndex = racer->GetIndex();
    mIsPractice = AskInt(INT_EVENT_IS_PRACTICE_RACE);
    mNumLaps = AskInt(INT_NUM_LAPS);
}

void LapTimeCmd::Execute() {
    if (mRaceVariant != GRace::kRaceVariant_Circuit && mRaceVariant != GRace::kRaceVariant_TimeAttack)
        return;
    if (!mPlayer || !Status())
        return;
    const GRacerInfo *me = RacerAt(mRacerIndex);
    if (!me)
        return;
    const int laps = me->GetLapsCompleted();
    // A lap is announced once: the count is stored at the end, and later updates stop here until
    // it rises again.
    if (laps <= mLapsLastUpdate)
        return;
    // The finish has its own message.
    if (laps == mNumLaps && !mIsPractice) {
        mLapsLastUpdate = laps;
        return;
    }
    // The first completed lap has nothing to compare with and gets its own message. After that a
    // lap equal to the stored best counts as the best: 61.2 against a best of 61.2 is a best lap,
    // 62.0 is an ordinary one.
    mLapTime = me->mStats.mLocal.mLastLapTime;
    if (laps < 2)
        mStringHash = kFirstLapMessage;
    else
        mStringHash = mLapTime <= me->mStats.mArbitrated.mBestLapTime ? kBestLapMessage : kLapMessage;
    mLapsLastUpdate = laps;
}

// Works on the laps Execute last stored. In a race of 3 laps it is true once 2 are done, that is
// while the third is being driven. A practice race has no final lap.
bool LapTimeCmd::IsFinalLap() const {
    return mLapsLastUpdate == mNumLaps - 1 && !mIsPractice;
}

// Call it after Execute has chosen the message and the lap time. It also sets mScriptHash, and it
// returns the command's own buffer, which the next call overwrites.
const char *LapTimeCmd::GetMessageStr() {
    char time[32];
    PrintTime(time, sizeof(time), mLapTime, 4);
    mScriptHash = kFlasherScript;
    if (IsFinalLap())
        std::snprintf(mMessageStr, sizeof(mMessageStr), "\n%s\n%s %s", Loc(kFinalLapText), Loc(mStringHash),
                      time);
    else
        std::snprintf(mMessageStr, sizeof(mMessageStr), "\n%s\n%s", Loc(mStringHash), time);
    return mMessageStr;
}

// ---- Race information

char RaceInformationCmd::sFlasherText[RaceInformationCmd::kFlasherTextSize] = "";

// Metres become kilometres, and miles unless the units are metric: 800 m gives 0.8 km or about
// 0.497 miles. The marks in Setup and ShouldFlashDistanceToCheck are in the same unit, so
// mSpeedUnits must be set before this runs.
void RaceInformationCmd::UpdateDistanceToCheckpoint(const GRacerInfo &racer) {
    float d = racer.mStats.mLocal.mDistToNextCheckpoint * 0.001f;
    if (mSpeedUnits != 1)
        d = d * 0.621504f;
    mDistToCheckpoint = d;
}

void RaceInformationCmd::Setup(IPlayer *player, int) {
    mPlayer = player;
    // Emptied before the racer is looked up, so that texts of an earlier race do not stay when
    // there is no racer. Execute writes only the strings its variant uses and relies on the others
    // being empty.
    for (char *text :
         {mPrimaryProgressLeftString, mPrimaryProgressRightString, mSecondaryProgressLeftString,
          mSecondaryProgressRightString, mPrimaryScoreString, mSecondaryScoreString, mTertiaryScoreString})
        Print(text, kTextSize, 0.0f, kPrintType_Off);
    mIsPractice = AskInt(INT_EVENT_IS_PRACTICE_RACE);
    mRaceVariant = Variant();
    const GRacerInfo *racer = RacerOf(player);
    if (!racer)
        return;
    mSpeedUnits = AskInt(INT_DISTANCE_UNITS);
    mIsNewTimeAttackLeader = false;
    mShowLapToBeatTimeAttack = false;
    GRaceStatus &status = *Status();
    // Stores the present leader as the known one, so that Execute raises mIsNewTimeAttackLeader
    // only when another racer takes the best lap. A single lap time set by anyone is enough to
    // show the lap to beat.
    for (int i = 0; i < status.GetNumRacers(); ++i) {
        GRacerInfo *r = status.GetRacerInfo(i);
        if (r->mStats.mArbitrated.mBestLapTime > 0.0f)
            mShowLapToBeatTimeAttack = true;
        if (r->GetHudRanking() != 0 && r->GetRanking() == 1)
            mTimeAttackLeader = r;
    }
    mIsDragStaging = AskInt(kIsDragStaging, 0, RacerNumber(player)) > 0;
    UpdateDistanceToCheckpoint(*racer);
    const bool metric = mSpeedUnits == 1;
    const float d = mDistToCheckpoint;
    // Finds the nearest mark still above the distance; 9999 means none. The tests run from far to
    // near and later ones overwrite earlier ones, so their order matters: 0.4 km sets 1.0 first
    // and then 0.5, and 0.2 km ends at 0.25.
    mDistLastFlashed = 9999.0f;
    if (metric && d < 1.0f)
        mDistLastFlashed = 1.0f;
    else if (!metric && d < 0.75f)
        mDistLastFlashed = 0.75f;
    if (d < 0.5f)
        mDistLastFlashed = 0.5f;
    if (d < 0.25f)
        mDistLastFlashed = 0.25f;
    mCheckpointsCrossed = racer->mStats.mLocal.mCheckpointsHitThisLap;
}

void RaceInformationCmd::Execute() {
    GRacerInfo *me = RacerOf(mPlayer);
    const GRaceParameters *race = Race();
    if (!me || !race)
        return;
    const int number = RacerNumber(mPlayer);
    const int lapCount = race->GetNumLaps();
    const int done = AskInt(DAL_RACER_LAPS_COMPLETED, me->GetLapsCompleted(), number);
    // The lap being driven, counted from 1 and held at the last: in a race of 3 laps, 0 done shows
    // 1, and 3 done still shows 3 and not 4.
    const int lap = done >= lapCount ? lapCount : done + 1;
    const float percent = me->GetHudPctRaceComplete();
    const bool imperial = mSpeedUnits != 1;
    float staging = 0.0f;

    switch (mRaceVariant) {
    case GRace::kRaceVariant_SpeedChallenge:
        Print(mPrimaryProgressRightString, kTextSize, percent, kPrintType_Percent);
        Print(mPrimaryScoreString, kTextSize, me->mRaceTimer.GetTime(), kPrintType_Time);
        break;
    case GRace::kRaceVariant_TopSpeed:
        Print(mPrimaryProgressRightString, kTextSize, percent, kPrintType_Percent);
        Print(mSecondaryProgressLeftString, kTextSize, me->mStats.mLocal.mCheckpointsHitThisLap,
              kPrintType_Score);
        Print(mSecondaryProgressRightString, kTextSize, static_cast<int>(race->GetNumCheckpoints()),
              kPrintType_OutOf);
        Print(mSecondaryScoreString, kTextSize,
              GetLocalizedSpeedFromKPH(me->mStats.mArbitrated.mAccumulatedCheckpointSpeeds),
              kPrintType_Speed);
        // The distance must be refreshed before the flasher test, which reads mDistToCheckpoint.
        UpdateDistanceToCheckpoint(*me);
        ShouldFlashDistanceToCheck();
        break;
    case GRace::kRaceVariant_Circuit:
        Print(mPrimaryProgressLeftString, kTextSize, lap, kPrintType_Score);
        // A practice race has no lap total, so its string stays as empty as Setup left it.
        if (!mIsPractice)
            Print(mPrimaryProgressRightString, kTextSize, lapCount, kPrintType_OutOf);
        Print(mPrimaryScoreString, kTextSize, me->mLapTimer.GetTime(), kPrintType_Time);
        break;
    case GRace::kRaceVariant_SectorShootout: {
        const int32_t now = WorldTimer.GetPackedTime();
        // Laps and points are rewritten only when more than 8000 units of packed time have passed
        // since the last time, so they can trail the race for that long. The points at stake,
        // below, are refreshed on each update.
        if (now - mTimer.GetPackedTime() > 8000) {
            mTimer = Timer(now);
            Print(mPrimaryProgressLeftString, kTextSize, lap, kPrintType_Score);
            Print(mPrimaryProgressRightString, kTextSize, lapCount, kPrintType_OutOf);
            Print(mSecondaryScoreString, kTextSize, me->mStats.mArbitrated.mPointTotal, kPrintType_Score);
        }
        Print(mPrimaryScoreString, kTextSize, me->GetSectorPointsAtStake(), kPrintType_Score);
        break;
    }
    case GRace::kRaceVariant_TimeAttack: {
        Print(mPrimaryProgressLeftString, kTextSize, lap, kPrintType_Score);
        if (!mIsPractice)
            Print(mPrimaryProgressRightString, kTextSize, lapCount, kPrintType_OutOf);
        Print(mPrimaryScoreString, kTextSize, me->mLapTimer.GetTime(), kPrintType_Time);
        GRacerInfo *best = nullptr;
        GRaceStatus &status = *Status();
        // The shortest lap time above 0 wins, since 0 means no lap yet. Times of 0, 62.1 and 61.4
        // pick the third racer. On equal times the racer with the lower index stays the best.
        for (int i = 0; i < status.GetNumRacers(); ++i) {
            GRacerInfo *r = status.GetRacerInfo(i);
            const float t = r->mStats.mArbitrated.mBestLapTime;
            if (t > 0.0f && (!best || t < best->mStats.mArbitrated.mBestLapTime))
                best = r;
        }
        if (best) {
            mShowLapToBeatTimeAttack = true;
            // Only a change of leader raises the flag. It is not lowered here when the leader
            // stays the same, so it remains up after the update that set it.
            if (best != mTimeAttackLeader) {
                mTimeAttackLeader = best;
                mIsNewTimeAttackLeader = true;
            }
        }
        Print(mSecondaryScoreString, kTextSize, best ? best->mStats.mArbitrated.mBestLapTime : 0.0f,
              kPrintType_Time);
        break;
    }
    case GRace::kRaceVariant_Drag: {
        const float result = AskFloat(DAL_RACER_RACE_RESULT, number);
        Print(mPrimaryProgressRightString, kTextSize, percent, kPrintType_Percent);
        Print(mSecondaryScoreString, kTextSize, result, kPrintType_Time);
        // The staging state was read in Setup and is not asked again here, so the end of staging
        // takes effect with the next setup. While staging, the countdown takes the place of the
        // race time; if that timer cannot be read, the old text stays.
        if (!mIsDragStaging)
            Print(mPrimaryScoreString, kTextSize, me->mRaceTimer.GetTime(), kPrintType_Time);
        else if (GManagerBase::mObj && GManagerBase::mObj->GetTimerTimeRemaining("staging", &staging))
            Print(mPrimaryScoreString, kTextSize, staging, kPrintType_Time);
        break;
    }
    case GRace::kRaceVariant_Drag_Wheelie: {
        float result = AskFloat(DAL_RACER_RACE_RESULT, number);
        // Wheelie distances are held in metres, and 3.2808 turns them into feet: 10 m becomes
        // 32.808. The result and the running distance must both be converted, or the two scores
        // would be in different units.
        if (imperial)
            result = result * 3.2808f;
        Print(mPrimaryProgressRightString, kTextSize, percent, kPrintType_Percent);
        Print(mSecondaryScoreString, kTextSize, result, kPrintType_Score);
        if (mIsDragStaging) {
            if (GManagerBase::mObj && GManagerBase::mObj->GetTimerTimeRemaining("staging", &staging))
                Print(mPrimaryScoreString, kTextSize, staging, kPrintType_Time);
        } else {
            float wheelie = me->mStats.mArbitrated.mDragWheelieDistance;
            if (imperial)
                wheelie = wheelie * 3.2808f;
            Print(mPrimaryScoreString, kTextSize, wheelie, kPrintType_Score);
        }
        break;
    }
    case GRace::kRaceVariant_Drift_Solo:
    case GRace::kRaceVariant_Drift_Race:
    case GRace::kRaceVariant_Drift_Tandem: {
        const int score = AskInt(DAL_RACER_CURRDRIFT_SCORE, 0, number);
        const float result = AskFloat(DAL_RACER_RACE_RESULT, number);
        Print(mPrimaryProgressRightString, kTextSize, percent, kPrintType_Percent);
        Print(mPrimaryScoreString, kTextSize, score, kPrintType_Score);
        Print(mSecondaryScoreString, kTextSize, result, kPrintType_Score);
        break;
    }
    default:
        break;
    }
}

// Flashes the distance when the next checkpoint is near one of the marks: 1000, 500 and 250
// metres, or 3/4, 1/2 and 1/4 of a mile.
void RaceInformationCmd::ShouldFlashDistanceToCheck() {
    const float d = mDistToCheckpoint;
    // The distance is sampled once per update and will hardly equal a mark, so 0.005 km or miles
    // on either side is accepted: 0.503 and 0.497 both count as 0.5.
    const auto near = [d](float mark) { return std::fabs(d - mark) <= 0.005f; };
    const bool metric = mSpeedUnits == 1;
    char fraction[32];
    char message[kMessageSize];
    const auto miles = [&](int num, int den) {
        FE::String::LocSNPrintf(fraction, sizeof(fraction), Loc(kFractionPattern), num, den);
        FE::String::LocSNPrintf(message, sizeof(message), Loc(kMilesPattern),
                                static_cast<const char *>(fraction));
    };
    const auto metres = [&](float m) {
        FE::String::LocSNPrintf(message, sizeof(message), Loc(kMetresPattern), m);
    };
    // Either one branch fills the message or the last one returns, so the message is not read
    // below without having been written. The farthest mark differs between the units; the two
    // nearer ones share their numbers and differ only in the text.
    if (metric && near(1.0f))
        metres(1000.0f);
    else if (!metric && near(0.75f))
        miles(3, 4);
    else if (near(0.5f))
        metric ? metres(500.0f) : miles(1, 2);
    else if (near(0.25f))
        metric ? metres(250.0f) : miles(1, 4);
    else {
        // Leaving the range of a mark arms the flasher again. At 0.503 it flashes, at 0.499 the
        // flag holds it back, and at 0.490 the flag is cleared for the next mark.
        mCheckpointFlasherPlaying = false;
        return;
    }
    if (mCheckpointFlasherPlaying)
        return;
    Copy(mDistanceMessage, sizeof(mDistanceMessage), message);
    // The message is longer than the flasher's text: it is cut to it.
    FE::String::LocSNPrintf(sFlasherText, sizeof(sFlasherText), "\n{0:s}",
                            static_cast<const char *>(mDistanceMessage));
    // The text buffer is static, so all instances of this command share it and the next flash
    // overwrites it, even one for another player.
    FEngHud::ShowFlasher(static_cast<const char *>(sFlasherText), kFlasherScript, MESSAGE_PRIORITY_ONE,
                         mPlayer, false);
    mCheckpointFlasherPlaying = true;
}

namespace {
// Picks a header by variant number. The arguments are given by position, in the order of the
// numbers, and 8, 9 and 10 share the drift header. The numbers must stay in step with the named
// variants Execute switches on.
uint32_t ByVariant(int variant, uint32_t speed, uint32_t top, uint32_t circuit, uint32_t sector,
                   uint32_t attack, uint32_t drag, uint32_t wheelie, uint32_t drift) {
    switch (variant) {
    case 1:
        return speed;
    case 2:
        return top;
    case 3:
        return circuit;
    case 4:
        return sector;
    case 5:
        return attack;
    case 6:
        return drag;
    case 7:
        return wheelie;
    case 8:
    case 9:
    case 10:
        return drift;
    default:
        return kEmptyText;
    }
}
} // namespace

uint32_t RaceInformationCmd::GetPrimaryProgressHeader() const {
    if (mIsDragStaging)
        return kEmptyText;
    // The first header goes with the variants whose progress Execute prints as a percentage, the
    // second with those that show laps: circuit, sector shootout and time attack.
    constexpr uint32_t a = 0x59BB1918u, b = 0x8569A51Cu;
    return ByVariant(mRaceVariant, a, a, b, b, b, a, a, a);
}

// Only the top speed race has a second progress value, its checkpoints, and Execute fills the
// secondary progress strings for that variant alone.
uint32_t RaceInformationCmd::GetSecondaryProressHeader() const {
    if (mIsDragStaging)
        return kEmptyText;
    constexpr uint32_t e = kEmptyText;
    return ByVariant(mRaceVariant, e, 0x392A2DA7u, e, e, e, e, e, e);
}

// Staging has its own header here because Execute prints the countdown in the primary score.
// Circuit and time attack share a header, as both show the lap timer; top speed has none and
// prints no primary score.
uint32_t RaceInformationCmd::GetPrimaryScoreHeader() const {
    if (mIsDragStaging)
        return 0xDD729F67u;
    return ByVariant(mRaceVariant, 0xEE933D71u, kEmptyText, 0x7A6F9F0Au, 0xD21CE4A7u, 0x7A6F9F0Au,
                     0x1B06C2CBu, 0xDABFCFEDu, 0x86E726FBu);
}

uint32_t RaceInformationCmd::GetSecondaryScoreHeader() const {
    if (mIsDragStaging)
        return kEmptyText;
    return ByVariant(mRaceVariant, kEmptyText, 0xC0EC87F3u, kEmptyText, 0xD76E4E1Fu, 0xFE28F8A7u, 0xA5D46B2Bu,
                     0xDF94EBCFu, 0xDA5DE198u);
}

uint32_t RaceInformationCmd::GetTertiaryScoreHeader() const {
    return kEmptyText;
}

// An empty header means the variant has no second score. The heat falls back to 0 when it cannot
// be read, which also hides the score in drag and drift races. The range test needs the drag and
// drift variants to be numbered without a gap.
bool RaceInformationCmd::UsesSecondaryScore() const {
    if (GetSecondaryScoreHeader() == kEmptyText)
        return false;
    // Before a second heat a drag or drift race has no result to show.
    if (mRaceVariant >= GRace::kRaceVariant_Drag && mRaceVariant <= GRace::kRaceVariant_Drift_Tandem &&
        AskInt(INT_EVENT_CURRENT_HEAT) == 0)
        return false;
    return true;
}

// ---- Leaderboard

LeaderboardCmd::LeaderboardCmd() {
    // A single blank, not an empty text, stands for a racer without a place; HasScoreToToggleTo
    // compares against exactly that.
    for (int i = 0; i < kRows; ++i) {
        mRacerScore[i][0] = '\0';
        Copy(mPositions[i], kTextSize, " ");
        mVoipStatusScript[i] = kRowVoip;
        mColorScript[i] = kRowColour;
    }
}

void LeaderboardCmd::SetupNewRaceMode(IPlayer *player, int) {
    if (const GRacerInfo *racer = RacerOf(player)) {
        mPlayer = player;
        // The index comes from the race status, which may hold more racers than the table has
        // rows, so it is checked before the array is written.
        if (Row(racer->GetIndex()))
            mColorScript[racer->GetIndex()] = kPlayerRowColour;
    }
    mNumRacers = AskInt(INT_NUM_RACERS_IN_SAME_CLASS, 0, RacerNumber(player));
    Copy(mTargetTime, kTextSize, kNoTime);
    mRaceVariant = Variant();
}

void LeaderboardCmd::Execute() {
    GRacerInfo *me = RacerOf(mPlayer);
    const GIOpponent *opponent = me ? me->GetOpponent() : nullptr;
    if (!opponent)
        return;
    char time[kTextSize];
    const bool lap = mRaceVariant == GRace::kRaceVariant_TimeAttack;
    const float timer = lap ? me->mLapTimer.GetTime() : me->mRaceTimer.GetTime();
    const float percent = lap ? me->mStats.mLocal.mPctLapComplete : me->mStats.mLocal.mPctRaceComplete;
    // Compares the time driven with the share of the target time due at this point. With a target
    // of 120 s at 50 percent, 60 s are due; a timer of 58 s gives -2, which is 2 s ahead of the
    // target.
    const float delta = timer - opponent->GetDynamicTargetTime() * 0.01f * percent;
    // Printed without its sign, because the pattern below puts a minus or a plus in front of it.
    PrintTime(time, sizeof(time), std::fabs(delta), 0);
    mIsAheadOfTargetTime = delta < 0.0f;
    FE::String::LocSNPrintf(mTargetTime, kTextSize, mIsAheadOfTargetTime ? "-{0:s}" : "+{0:s}",
                            static_cast<const char *>(time));

    GRaceStatus &status = *Status();
    for (int i = 0; i < status.GetNumRacers() && i < kRows; ++i) {
        GRacerInfo *r = status.GetRacerInfo(i);
        if (!SameGroup(*r, *me))
            continue;
        char *score = mRacerScore[i];
        // For the three reasons here the loop moves on before the place is written, so such a row
        // keeps the place it last had. A totalled car is handled after the switch instead: its
        // score text is replaced, but its place goes on being updated.
        if (r->IsFinishReason(GRacerInfo::kReason_Disconnected)) {
            Copy(score, kTextSize, Loc(kDisconnectedText));
            continue;
        }
        if (r->IsFinishReason(GRacerInfo::kReason_Busted)) {
            Copy(score, kTextSize, Loc(kBustedText));
            continue;
        }
        if (r->IsFinishReason(GRacerInfo::kReason_KnockedOut)) {
            Copy(score, kTextSize, Loc(kKnockedOutText));
            continue;
        }
        if (!status.GetRaceParameters())
            return;
        switch (mRaceVariant) {
        case GRace::kRaceVariant_SpeedChallenge:
        case GRace::kRaceVariant_Circuit: {
            float t = 0.0f;
            // The player's own row has no gap to show, and neither has a racer whose gap cannot be
            // estimated. For the others a plus marks a car ahead of the player, with a gap of
            // exactly 0 included.
            if (r == me || !GRace::EstimateTimeAhead(t, r, me)) {
                Copy(score, kTextSize, kNoTime);
                break;
            }
            PrintTime(time, sizeof(time), t, 0);
            FE::String::LocSNPrintf(score, kTextSize, "{0:s}{1:s}", t >= 0.0f ? "+" : "",
                                    static_cast<const char *>(time));
            break;
        }
        case GRace::kRaceVariant_TopSpeed:
            Print(score, kTextSize,
                  GetLocalizedSpeedFromKPH(r->mStats.mArbitrated.mAccumulatedCheckpointSpeeds),
                  kPrintType_Speed);
            break;
        case GRace::kRaceVariant_SectorShootout:
            Print(score, kTextSize, r->mStats.mArbitrated.mPointTotal, kPrintType_Score);
            break;
        case GRace::kRaceVariant_TimeAttack:
            if (r->mStats.mArbitrated.mBestLapTime > 0.0f)
                Print(score, kTextSize, r->mStats.mArbitrated.mBestLapTime, kPrintType_Time);
            else
                Copy(score, kTextSize, kNoTime);
            break;
        case GRace::kRaceVariant_Drag:
            Copy(score, kTextSize, "<round time>");
            break;
        case GRace::kRaceVariant_Drag_Wheelie:
            Copy(score, kTextSize, "<long dist>");
            break;
        case GRace::kRaceVariant_Drift_Solo:
        case GRace::kRaceVariant_Drift_Race:
        case GRace::kRaceVariant_Drift_Tandem:
            Copy(score, kTextSize, "<round score>");
            break;
        default:
            score[0] = '\0';
            break;
        }
        if (r->IsFinishReason(GRacerInfo::kReason_Totalled))
            Copy(score, kTextSize, Loc(kTotalledText));
        // A place of 0 means that the racer has none yet, and the row goes back to the blank that
        // hides it from HasScoreToToggleTo.
        const int place = r->GetHudRanking();
        if (place != 0)
            FE::String::LocSNPrintf(mPositions[i], kTextSize, Loc(kPlacePattern), place);
        else
            Copy(mPositions[i], kTextSize, " ");
    }
}

const char *LeaderboardCmd::GetRacerName(int n) const {
    const GRacerInfo *r = RacerAt(n);
    return r ? r->GetName() : nullptr;
}

// Without a racer for the player there is no group to compare with, so no row is displayed.
bool LeaderboardCmd::ShouldDisplay(int n) const {
    const GRacerInfo *me = RacerOf(mPlayer);
    const GRacerInfo *r = RacerAt(n);
    return me && r && SameGroup(*r, *me);
}

// Turns the ranking, counted from 1, into a row counted from 0: first place gives 0. An index
// without a racer gives -1, so callers must test for it before using the result as a row.
int LeaderboardCmd::GetLeaderboardIndex(int n) const {
    const GRacerInfo *r = RacerAt(n);
    return r ? r->GetRanking() - 1 : -1;
}

bool LeaderboardCmd::HasScoreToToggleTo(int n) const {
    return Row(n) && bStrICmp(mPositions[n], " ") != 0;
}

// ---- Position

void PositionCmd::SetupNewRaceMode(IPlayer *player, int) {
    if (!Status())
        return;
    mNumRacers = AskInt(INT_NUM_RACERS_IN_SAME_CLASS, 0, RacerNumber(player));
    mRaceVariant = Variant();
    const GRacerInfo *racer = RacerOf(player);
    mRacerIndex = racer ? racer->GetIndex() : -1;
}

// The dash stands for no place, and GetShowPosition recognises it by its text, so the two must
// change together.
void PositionCmd::Execute() {
    const GRacerInfo *r = RacerAt(mRacerIndex);
    const int place = r ? r->GetHudRanking() : 0;
    if (place != 0)
        std::snprintf(mPosition, sizeof(mPosition), "%d", place);
    else
        Copy(mPosition, sizeof(mPosition), "-");
}

// Drag and drift races do not show a running place, whatever Execute has written.
bool PositionCmd::GetShowPosition() const {
    if (mRaceVariant >= GRace::kRaceVariant_Drag && mRaceVariant <= GRace::kRaceVariant_Drift_Tandem)
        return false;
    return bStrICmp(mPosition, "-") != 0;
}

// ---- Sectors

void SectorDisplayCmd::SetupNewRaceMode(IPlayer *player, int) {
    if (!Status())
        return;
    const GRacerInfo *racer = RacerOf(player);
    mPlayerRacerIndex = racer ? racer->GetIndex() : -1;
    mNumRacers = Status()->GetNumRacers();
}

void SectorDisplayCmd::Execute() {
    if (!Status())
        return;
    for (int n = 0; n < kSectors; ++n)
        Print(mSectorOwnerTime[n], kTextSize, Status()->GetSectorBestPoints(static_cast<unsigned int>(n)),
              kPrintType_Score);
}

// Null only without a race status. An owner below 0 or past the racers counted at setup gives the
// dashes, so a sector nobody has won still has a text to show.
const char *SectorDisplayCmd::GetSectorOwner(int n) const {
    if (!Status())
        return nullptr;
    const int owner = static_cast<int>(Status()->GetSectorOwner(static_cast<unsigned int>(n)));
    const GRacerInfo *r = owner >= 0 && owner < mNumRacers ? RacerAt(owner) : nullptr;
    return r ? r->GetName() : kNoOwner;
}

uint32_t SectorDisplayCmd::GetSectorColorScript(int n) const {
    // The index test is needed because mPlayerRacerIndex is -1 without a racer. An owner value
    // that converts to -1 would otherwise match it, and the sector would be coloured as the
    // player's own.
    const bool mine =
        Status() && mPlayerRacerIndex >= 0 &&
        static_cast<int>(Status()->GetSectorOwner(static_cast<unsigned int>(n))) == mPlayerRacerIndex;
    return mine ? kOwnSectorColour : kSectorColour;
}

float SectorDisplayCmd::GetPerectComplete() const {
    const GRacerInfo *r = RacerAt(mPlayerRacerIndex);
    return r ? r->GetRacerSectorPercent() : 0.0f;
}

bool SectorDisplayCmd::IsSectorOwned(int n) const {
    const char *owner = GetSectorOwner(n);
    return owner && std::strcmp(owner, kNoOwner) != 0;
}

// ---- Tachometer

void TachCmd::SetupNewRaceMode(IPlayer *player, int) {
    mPlayer = player;
    mRacerInfo = nullptr;
    mSpeedoUnits = AskInt(INT_DISTANCE_UNITS);
    ISimable *simable = SimableOf(player);
    IEngine *engine = Find<IEngine>(simable);
    ITransmission *box = Find<ITransmission>(simable);
    IInput *input = Find<IInput>(simable);
    // Stops before anything is read from the car unless every part is there. The racer stays null
    // in that case, having been cleared above.
    if (!Race() || !Find<IVehicle>(simable) || !engine || !box || !input)
        return;
    mIsManualTransmission = !input->IsAutomaticShift();
    mGear = box->GetGear();
    mMaxGear = box->GetTopGear();
    mMaxRPM = engine->GetMaxRPM();
    mRedlineRPM = engine->GetRedline();
    mMinPerfectShiftRPM = engine->GetPerfectShiftMinRPM(mGear);
    mMaxPerfectShiftRPM = engine->GetPerfectShiftMaxRPM(mGear);
    mRacerInfo = RacerOf(player);
    if (mRacerInfo) {
        // A setup more than half a second into the race counts the launch as already announced, so
        // Execute does not post the message again for a car that is under way.
        mPostedLaunchMessage = mRacerInfo->mRaceTimer.GetTime() > 0.5f;
        mRaceVariant = Variant();
    }
}

void TachCmd::Execute() {
    ISimable *simable = SimableOf(mPlayer);
    IVehicle *vehicle = Find<IVehicle>(simable);
    IEngine *engine = Find<IEngine>(simable);
    IChassis *chassis = Find<IChassis>(simable);
    ITransmission *box = Find<ITransmission>(simable);
    IRaceEngine *race = Find<IRaceEngine>(simable);
    if (!vehicle || !engine || !chassis || !box || !race)
        return;
    // The speed comes in metres per second and is shown without direction, so reversing also reads
    // as positive: 20 becomes 72 km/h or about 44.7 mph.
    mSpeed = std::fabs(vehicle->GetSpeed()) * (mSpeedoUnits == 1 ? 3.6f : 2.23699f);
    mRPM = engine->GetRPM();
    mGear = box->GetGear();
    // Tested in the unit on display with the fraction dropped: 2.9 still counts as standing, 3.0
    // as moving.
    const bool moving = static_cast<int>(mSpeed) >= 3;
    // Three states share the perfect range. Before the launch a standing car gets the launch
    // range, from the launch value up to that value plus the range. The first movement posts the
    // launch message once. From the next update on the range of the current gear applies, even if
    // the car stops again, because the flag stays set.
    if (moving && !mPostedLaunchMessage) {
        MDragLaunch().Post(EventSys::Hash32("Frontend"));
        mPostedLaunchMessage = true;
    } else if (!moving && !mPostedLaunchMessage) {
        float range = 0.0f;
        const float launch = race->GetPerfectLaunchRange(range);
        mMinPerfectShiftRPM = launch;
        mMaxPerfectShiftRPM = launch + range;
    } else {
        mMinPerfectShiftRPM = engine->GetPerfectShiftMinRPM(mGear);
        mMaxPerfectShiftRPM = engine->GetPerfectShiftMaxRPM(mGear);
    }
    // The last known level is the fallback, so the display does not drop to 0 when the manager has
    // no answer.
    mDamageLevel = AskInt(kVehicleDamageLevel, mDamageLevel, RacerNumber(mPlayer));
    mIsTractionControlOn = engine->IsTractionControlOn();
    mIsStabilityManagementOn = chassis->IsStabilityManagementOn();
    mIsAntiBrakeLockOn = chassis->IsAntiBrakeLockOn();
}

bool TachCmd::IsManualClutch() const {
    const IInput *input = Find<IInput>(SimableOf(mPlayer));
    return input && Find<IVehicle>(SimableOf(mPlayer)) && input->IsManualClutch();
}

// Anything up to 0.99 counts as released, so only a control value above that is a pressed clutch.
// Without an input interface the answer is false, the same as for a pressed clutch.
bool TachCmd::IsClutchReleased() const {
    const IInput *input = Find<IInput>(SimableOf(mPlayer));
    return input && input->GetControlClutch() <= 0.99f;
}

// ---- Staging tachometer

void StagingTachCmd::SetupNewRaceMode(IPlayer *player, int) {
    mPlayer = player;
    ISimable *simable = SimableOf(player);
    const IEngine *engine = Find<IEngine>(simable);
    const IChassis *chassis = Find<IChassis>(simable);
    if (!Find<IVehicle>(simable) || !engine || !chassis)
        return;
    mMaxRPM = engine->GetMaxRPM();
    mRedlineRPM = engine->GetRedline();
    mCurBoost = chassis->GetDragBoost();
    // Starting at the present boost keeps quiet the marks already passed: with a boost of 0.6 at
    // setup, GetStagingMessage reports neither 0.25 nor 0.5.
    mLastGripPercentFlashed = mCurBoost;
}

void StagingTachCmd::Execute() {
    ISimable *simable = SimableOf(mPlayer);
    const IVehicle *vehicle = Find<IVehicle>(simable);
    const IEngine *engine = Find<IEngine>(simable);
    const IChassis *chassis = Find<IChassis>(simable);
    if (!vehicle || !engine || !chassis || !Find<ITransmission>(simable))
        return;
    const Attrib::Gen::vehicle attributes(vehicle->GetVehicleAttributes().vehicle(0));
    // The window of the boost the last update saw.
    const UMath::Vector3 window = Physics::Info::GetCurrentBoostWindow(attributes, mCurBoost);
    // The boost is refreshed only after the window has been taken, so the order of these lines
    // decides which boost the window belongs to.
    mRPM = engine->GetRPM();
    mCurBoost = chassis->GetDragBoost();
    const float low = engine->GetMinRPM();
    const float span = engine->GetMaxRPM() - low;
    // The window holds its middle in y and its width in x, both as shares of the engine's range.
    // With 1000 to 8000 RPM, a middle of 0.6 and a width of 0.2, the limits are 0.5 * 7000 + 1000
    // = 4500 and 0.7 * 7000 + 1000 = 5900.
    mBoostWindowMin = (window.y - window.x * 0.5f) * span + low;
    mBoostWindowMax = (window.y + window.x * 0.5f) * span + low;
}

// Returns the text of a boost mark once when it is passed, and 0 otherwise. The call changes the
// state, so it should be made once per update.
uint32_t StagingTachCmd::GetStagingMessage() {
    struct Level {
        float mark;
        uint32_t text;
    };
    static constexpr Level kLevels[] = {
        {0.99f, 0xB05AE747u}, {0.75f, 0x3A2FC14Du}, {0.5f, 0xA6B0DB66u}, {0.25f, 0xAD5491C8u}};
    // Runs from the highest mark down, so a jump reports only the highest one passed. With the
    // last mark at 0.2 and a boost of 0.8 the text for 0.75 is returned; 0.5 and 0.25 are then
    // skipped for good, since the stored mark does not fall again before the next setup.
    for (const Level &l : kLevels)
        if (mCurBoost > l.mark && mLastGripPercentFlashed < l.mark) {
            mLastGripPercentFlashed = l.mark;
            return l.text;
        }
    return 0;
}

// ---- Drag statistics

void DragRaceExtraStats::Execute() {
    ISimable *simable = SimableOf(mPlayer);
    const IEngine *engine = Find<IEngine>(simable);
    const GRacerInfo *racer = RacerOf(mPlayer);
    if (!engine || !racer)
        return;
    mIsOverheating = engine->GetEngineTemperature() >= Tweak_EngineTemperatureBlow;
    const GLocalRacerStats &s = racer->mStats.mLocal;
    // The order is part of the interface: GetIsTimerSet, GetTimeString and GetHeader take the same
    // n, so this list and the header table must be kept in the same order.
    const float times[kNumStats] = {s.mReactionTime,  s.mZeroToSixtyTime, s.mZeroToHundredTime,
                                    s.mSixtyFeetTime, s.mEighthMileTime,  s.mQuarterMileTime};
    for (int i = 0; i < kNumStats; ++i)
        mStats[i].SetTime(times[i]);
}

float DragRaceExtraStats::GetIsTimerSet(int n) const {
    return n >= 0 && n < kNumStats && mStats[n].IsSet() ? 1.0f : 0.0f;
}

// An n out of range gives an empty text, so the buffer holds a valid string either way.
void DragRaceExtraStats::GetTimeString(char *buffer, int size, int n) const {
    if (n >= 0 && n < kNumStats)
        mStats[n].PrintToString(buffer, size, 0);
    else
        Copy(buffer, size, "");
}

uint32_t DragRaceExtraStats::GetHeader(int n) {
    return n >= 0 && n < kNumStats ? kDragStatHeaders[n] : kDragStatHeaderNone;
}

// ---- Drift scores

void DriftRaceScores::SetupNewRaceMode(IPlayer *player, int) {
    mPlayer = player;
    mRaceVariant = Variant();
}

void DriftRaceScores::Execute() {
    ISimable *simable = SimableOf(mPlayer);
    GRacerInfo *racer = RacerOf(mPlayer);
    const IVehicle *vehicle = Find<IVehicle>(simable);
    // Both are needed: the multiplier and score come from the racer's drift scoring, the angle
    // from the car. If either is missing, the last values stay.
    if (!racer || !vehicle)
        return;
    mMultiplier = racer->mDriftScoring.GetCurrentMultiplier();
    mScore = racer->mDriftScoring.GetCurrentDriftScore();
    mNumWheelsInBonusZone = 0;
    mDistanceToFriend = 0.0f;
    mDriftingAngle = vehicle->GetSlipAngle();
}

// ---- Input switch

void TogglePlayerCarInput::Execute() {
    // Acts on the first local player alone.
    ISimable *simable = SimableOf(IPlayer::First(PLAYER_LOCAL));
    IInputPlayer *player = Find<IInputPlayer>(simable);
    if (!player)
        return;
    // When input is about to be blocked, gas and brake are let go first, so that the car is not
    // left with the pedals as they were last pressed. Giving the input back does not touch them.
    if (mbSetting)
        if (IInput *input = Find<IInput>(simable)) {
            input->SetControlGas(0.0f);
            input->SetControlBrake(0.0f);
        }
    player->BlockInput(mbSetting);
}

// ---- Pre-race matchup

PreRaceMatchupInfo::PreRaceMatchupInfo(FEEventMatchup::eEventTableType type) : mTableType(type) {}

// Limits the rows in use to the size of the table, and gives 0 without a race status. Loops
// bounded by it stay inside mMatchupInfo and may use Status() untested.
int PreRaceMatchupInfo::Count() const {
    const int n = Status() ? Status()->GetNumRacers() : 0;
    return n < kRows ? n : kRows;
}

// A car without performance data gives 0 and so sorts to the end of the table.
float PreRaceMatchupInfo::GetHorsePower(const IVehicle *vehicle) {
    Physics::Info::CorrectedPerformance performance;
    if (!vehicle || !vehicle->GetPerformance(performance))
        return 0.0f;
    return performance.absolutePerformanceStats.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_HORSEPOWER];
}

const char *PreRaceMatchupInfo::GetShortCarName(const IVehicle *vehicle) {
    if (!vehicle || !vehicle->GetVehicleAttributes().GetCollection())
        return Loc(kEmptyText);
    const char *model = vehicle->GetVehicleAttributes().MODEL().GetString();
    char label[128];
    // The name is looked up by a label built from the car's model: a model X asks for
    // CARNAME_X_SHORT. If no such string exists, the empty text is shown and not a missing key.
    FE::String::LocSNPrintf(label, sizeof(label), "CARNAME_{0:s}_SHORT", model ? model : "");
    const unsigned int hash = FEHashUpper(label);
    return Loc(Localize::DoesStringExist(hash) ? hash : kEmptyText);
}

void PreRaceMatchupInfo::Execute() {
    const GRaceParameters *race = Race();
    if (!race)
        return;
    // The numbers are those of ByVariant: speed races, grip races, drag and drift. A variant
    // outside them leaves the blueprint type as it was.
    switch (Variant()) {
    case 1:
    case 2:
        mBluePrintType = BLUEPRINT_SPEED_CHALLENGE;
        break;
    case 3:
    case 4:
    case 5:
        mBluePrintType = BLUEPRINT_GRIP;
        break;
    case 6:
    case 7:
        mBluePrintType = BLUEPRINT_DRAG;
        break;
    case 8:
    case 9:
    case 10:
        mBluePrintType = BLUEPRINT_DRIFT;
        break;
    default:
        break;
    }
    float playerBhp = 0.0f;
    // All rows are cleared, not just those in use, so a table with fewer racers than the last one
    // keeps nothing old at its end.
    for (MatchupInfo &row : mMatchupInfo)
        row = MatchupInfo();
    for (int i = 0; i < Count(); ++i) {
        MatchupInfo &row = mMatchupInfo[i];
        row.racerInfo = Status()->GetRacerInfo(i);
        ISimable *simable = row.racerInfo->GetSimable();
        const IVehicle *vehicle = Find<IVehicle>(simable);
        // The row keeps its racer, so its name can still be read, but it gets no car name or power
        // and is not marked valid.
        if (!vehicle || !vehicle->GetVehicleAttributes().GetCollection())
            continue;
        row.carName = GetShortCarName(vehicle);
        row.isValid = true;
        row.horsePower = GetHorsePower(vehicle);
        if (simable->IsPlayer())
            playerBhp = row.horsePower;
    }
    // A challenge puts everyone in the player's car.
    if (const GHub *hub = GTorquewayGame::CurrentHub(); hub && hub->IsChallenge())
        for (MatchupInfo &row : mMatchupInfo)
            row.horsePower = playerBhp;
    // Comes last because the sorts read the horsepower and the racers filled in above, and a
    // challenge may just have changed the power of each row.
    switch (mTableType) {
    case FEEventMatchup::eMode_DoubleLine:
        SortByOpponents();
        break;
    case FEEventMatchup::eMode_SingleLine:
        SortByBHP();
        break;
    case FEEventMatchup::eMode_Divided:
        SortByClass();
        break;
    default:
        break;
    }
}

void PreRaceMatchupInfo::SwapMatchupInfos(int i, int j) {
    const MatchupInfo t = mMatchupInfo[i];
    mMatchupInfo[i] = mMatchupInfo[j];
    mMatchupInfo[j] = t;
}

// Puts the strongest car first by swapping neighbours: 300, 450, 400 becomes 450, 400, 300. Equal
// cars are not swapped and keep their order, so a challenge, where all have the same power, leaves
// the rows as they were filled.
void PreRaceMatchupInfo::SortByBHP() {
    const int n = Count();
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (mMatchupInfo[i].horsePower < mMatchupInfo[i + 1].horsePower)
                SwapMatchupInfos(i, i + 1);
}

// Searches the rows in their present order, so the result holds only until the next swap. It gives
// -1 if no racer has this grid number, and the last row if several do.
int PreRaceMatchupInfo::FindGridIndex(int grid) const {
    int found = -1;
    for (int i = 0; i < Count(); ++i) {
        const GRacerInfo *r = mMatchupInfo[i].racerInfo;
        const GIOpponent *o = r ? r->GetOpponent() : nullptr;
        if (o && o->GetGridNumber() == grid)
            found = i;
    }
    return found;
}

// Brings each racer to the row of the grid number, counted from 0. Grid numbers 2, 0, 1 become 0,
// 2, 1 after the first slot and 0, 1, 2 after the second. A slot without a matching racer keeps
// whatever row is there.
void PreRaceMatchupInfo::SortByOpponents() {
    for (int slot = 0; slot < Count(); ++slot) {
        const int at = FindGridIndex(slot);
        if (at >= 0 && at != slot)
            SwapMatchupInfos(at, slot);
    }
}

void PreRaceMatchupInfo::SortByClass() {
    // Sorting by power first matters: the step below moves the first group forward without
    // changing its order, so it stays sorted by power.
    SortByBHP();
    const int n = Count();
    const auto group = [this](int i) {
        const GRacerInfo *r = mMatchupInfo[i].racerInfo;
        return r ? r->mStats.mLocal.mRacerGroup : 0u;
    };
    // The first group to the front, in its order.
    int front = 0;
    // Each row of group 0 moves up through its neighbours to the next front place, so nothing
    // changes order within a group. Groups 1, 0, 2, 0 become 0, 1, 2, 0 and then 0, 0, 1, 2. A row
    // without a racer counts as group 0.
    for (int i = 0; i < n; ++i)
        if (group(i) == 0) {
            for (int j = i; j > front; --j)
                SwapMatchupInfos(j, j - 1);
            ++front;
        }
    // The remaining groups are ordered by power as one block, not group by group. Testing both
    // neighbours keeps a strong car of another group from moving in among the first.
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (group(i) != 0 && group(i + 1) != 0 &&
                mMatchupInfo[i].horsePower < mMatchupInfo[i + 1].horsePower)
                SwapMatchupInfos(i, i + 1);
}

const char *PreRaceMatchupInfo::GetRacerName(int n) const {
    const GRacerInfo *r = GetRacer(n);
    return r ? r->GetName() : nullptr;
}

bool PreRaceMatchupInfo::IsPlayer(int n) const {
    const GRacerInfo *r = GetRacer(n);
    const ISimable *simable = r ? r->GetSimable() : nullptr;
    return simable && simable->IsPlayer();
}

// Returns 1 for the first local player, 2 for a second one, 3 for a rival or king and 0 for anyone
// else, an empty row included.
int PreRaceMatchupInfo::GetRacerType(int n) const {
    const GRacerInfo *r = GetRacer(n);
    if (!r)
        return 0;
    // Must be tested before the last local player: with one player the first and the last are the
    // same, and that racer has to get 1 and not 2.
    if (r == RacerOf(IPlayer::First(PLAYER_LOCAL)))
        return 1;
    const IPlayer *last = IPlayer::Last(PLAYER_LOCAL);
    if (last && last->GetSimable() && r == RacerOf(last))
        return 2;
    const GCharacter *character = r->GetGameCharacter();
    const auto *type =
        character ? static_cast<const int32_t *>(character->GetAttributePointer(EventKeys::kOpponentType, 0))
                  : nullptr;
    // The attribute may be absent, as may the character, so the pointer is tested before it is
    // read; such a racer counts as an ordinary opponent.
    if (type && (*type == GRace::kOpponentType_Rival || *type == GRace::kOpponentType_King))
        return 3;
    return 0;
}

// ---- Flasher scripts

void TweakableFlashers::SetupScripts() {
    // Hashes the names once, so that a flasher is later picked by its index. The order of the name
    // table decides which index stands for which script, and it must hold at least kNumScripts
    // names.
    for (int i = 0; i < kNumScripts; ++i)
        mScripts[i] = bStringHash(kFlasherScriptNames[i]);
}

} // namespace DALRacerCommands
