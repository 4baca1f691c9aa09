/*
 * Keeps the record of one racer in a race: which car and driver it stands for, its state, its
 * clocks and the statistics gathered while it drives. The car is held by handle and looked up
 * again at each use, so the methods cope with a racer that has none. SaveStartPosition, StartRace,
 * StartLap and CheckpointReached mark the stages of a run, while Update measures speed, distance,
 * crashes and progress on each tick. Progress comes from the race status singleton, which holds
 * the route lengths and the checkpoint times. Crashes, blown engines and false starts are posted
 * as messages, and SetFinishReason records the outcome.
 */
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"

#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Frontend/Hud/IHud.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AI/DriveLine/AIHandlingStats.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GStatsImpl.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GTrigger.hpp"
#include "AI/common/AITarget.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRacerTimer.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Generated/Messages/MPlayerStateEnter.hpp"
#include "Generated/Messages/MPlayerStateExit.hpp"
#include "Generated/Messages/MWheelieEnd.hpp"
#include "Generated/Messages/MWheelieStart.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "generated/Events/EShowTotalledAnim.hpp"
#include "eventsys/EventHash.hpp"

// Nonzero stops the wheelie distance from growing once the first wheelie has ended.
int Tweak_DragWheelieOnlyCountFirstWheelie = 1;
// Nonzero lets UpdatePctComplete measure progress from race distances on the road network; zero
// leaves it with the path distance the driver's AI reports.
int bEnableDAT = 1;

namespace {

// Seconds. A lap must last longer than this to be recorded, and a best lap below it counts as not
// set yet.
constexpr float kMinLapTime = 1.0f;
// Metres a drag car may have crept by the time its race starts.
constexpr float kFalseStartDistance = 0.35f;
// The totalled text of the language files, a format taking the name.
constexpr unsigned int kTotalledText = 0x872C05AAu;
// Seconds after a crash before the car may count as settled, however still it lies.
constexpr float kCrashSettle = 3.0f;
// Seconds after which a crash is over even if the car is still moving.
constexpr float kCrashGiveUp = 20.0f;
// Upper limit for both the linear and the angular speed of a car that counts as lying still.
constexpr float kCrashStill = 0.3f;
// Seconds between the end of the crash and the messages that report the racer totalled.
constexpr float kPostCrash = 2.0f;
// Speeds here are in metres per second: 70 mph times 0.44704 is about 31.29.
constexpr float kMph70 = 31.2921f;
constexpr float kMph150 = 67.0545f;
// Distances are in metres: sixty feet times 0.3048 is about 18.29.
constexpr float kSixtyFeet = 18.287952f;
constexpr float kEighthMile = 201.1675f;
constexpr float kQuarterMile = 402.335f;
constexpr float kMph60 = 26.8218f;
constexpr float kMph100 = 44.703f;
// Degrees the nose must point upwards before a wheelie can count.
constexpr float kWheeliePitch = 1.0f;
// Metres of wheelie, 250 feet, beyond which the player is shown a message.
constexpr float kWheelieShowDistance = 76.2f;
// Largest offset from the road, to either side, at which the car still counts as on it.
constexpr float kMaxRoadOffset = 1.4f;

EventSys::Hash32 GameplayPort() {
    return EventSys::Hash32("Gameplay");
}

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The Max value lies one past the last drag type, so it is excluded; the other race type tests
// here work the same way.
bool IsDrag(int type) {
    return type >= GRace::kRaceType_Drag_Min && type < GRace::kRaceType_Drag_Max;
}

} // namespace

// A position of -1 marks a speed trap not crossed yet. NotifySpeedTrapTriggered relies on it to
// count each trap once.
GRacerInfo::GRacerInfo() {
    for (int &p : mStats.mLocal.mSpeedTrapPosition)
        p = -1;
}

GRacerInfo::~GRacerInfo() {}

// Empties the record for another racer. Reset deliberately carries the skill level, handicap,
// drift factor and group over, and masks the flags, so those fields have to be set after it has
// run.
void GRacerInfo::ClearAll() {
    mIndex = -1;
    mOpponent = nullptr;
    mhSimable = HSIMABLE{};
    mGameCharacter = nullptr;
    mSavedPosition = mSavedDirection = UMath::Vector3(0, 0, 0);
    mSavedHeatLevel = mSavedSpeed = 0.0f;
    Reset();
    mStats.mLocal.mSkillLevel = 0;
    mName[0] = mGroupName[0] = 0;
    mStats.mLocal.mHandicap = 0.0f;
    mStats.mLocal.mDriftFactor = 1.0f;
    mStats.mLocal.mRacerGroup = 0;
    mFlags = kFlag_ClearAll;
    mCarIsInWheelie = mCarHasWheelied = false;
    mDragWheelieLastPosition = UMath::Vector3(0, 0, 0);
    mCurrentGoal = 0;
}

// Prepares the same racer for a new run. The car, opponent, name and saved start position are left
// alone, so RestoreStartPosition still works after a restart.
void GRacerInfo::Reset() {
    // Copied first, because the next statement overwrites all the statistics at once.
    const GLocalRacerStats kept = mStats.mLocal;
    mStats = GRacerStats();
    // What set-up gave the racer outlives a new run.
    mStats.mLocal.mSkillLevel = kept.mSkillLevel;
    mStats.mLocal.mHandicap = kept.mHandicap;
    mStats.mLocal.mDriftFactor = kept.mDriftFactor;
    mStats.mLocal.mRacerGroup = kept.mRacerGroup;
    mStats.mLocal.mNumRaceBreakersActivated = 0;
    // The array was replaced along with the statistics, so the mark for traps not crossed is put
    // back.
    for (int &p : mStats.mLocal.mSpeedTrapPosition)
        p = -1;
    mRanking = mAiRanking = 0;
    mRecording70To150 = kRecording_Reset;
    mCurrent70To150 = 0.0f;
    mCrashPosition = UMath::Vector3(0, 0, 0);
    mCrashDirection = UMath::Vector3(0, 0, 1);
    mLastOnRoadPosition = mLastOnRoadDirection = UMath::Vector3(0, 0, 0);
    mCarIsInWheelie = mCarHasWheelied = false;
    mOffRoad = false;
    // Drops every flag but this one. With kFlag_StartedRace gone, StartRace can run again.
    mFlags &= kFlag_DisableCountdown;
    // Set directly rather than through SetState, so a reset posts no exit or enter message and
    // does not call RacerStateChanged.
    mState = kState_Initial;
    StopTimers();
    // Gives the controls back in case TotalVehicle had blocked them.
    BlockInput(false);
}

void GRacerInfo::SetSimable(ISimable *simable) {
    // Storing a handle instead of the pointer means each user asks GetSimable again and has to
    // test the result for null.
    mhSimable = simable ? simable->GetInstanceHandle() : HSIMABLE{};
}

void GRacerInfo::SetName(const char *name) {
    // Longer names are cut to fit the buffer, and a null name becomes an empty one.
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
}

namespace {

// Shared by every racer, 1 to 15.
int lastNameUsed = 1;

// A localised text as a racer's plain (UTF-8) name.
void LocalizedName(unsigned int hash, char (&name)[32]) {
    // The text passes through three forms: packed as the language files hold it, then wide
    // characters, then UTF-8. If unpacking fails, the name stays empty.
    char packed[64] = {};
    Localize::GetLocalizedString(packed, sizeof packed, hash);
    unsigned short wide[32] = {};
    name[0] = '\0';
    if (Localize::PackedStringToWideString(wide, 32, packed)) {
        // Ends the wide text within its buffer, whatever its length, before it is converted.
        wide[31] = 0;
        Localize::WideToUtf8(name, sizeof name, wide);
    }
    name[31] = '\0';
}

} // namespace

// Names the racer after its game character, in career races alone. On false the current name is
// untouched.
bool GRacerInfo::ChooseRacerName() {
    const GRaceStatus *race = GRaceStatus::fObj;
    if (!race || race->GetRaceContext() != GRace::kRaceContext_Career || !mGameCharacter)
        return false;
    const uint32_t label = mGameCharacter->GetName();
    if (!label)
        return false;
    char name[32];
    LocalizedName(label, name);
    SetName(name);
    return true;
}

void GRacerInfo::ChooseRandomName() {
    // Without the language texts there are no names to draw from, so numbered ones are given out,
    // going from 15 back to 1.
    if (!Localize::DoesStringExist(bStringHash("RACERNAME_000"))) {
        char name[32];
        std::snprintf(name, sizeof name, "debug racer %d", lastNameUsed);
        lastNameUsed = lastNameUsed >= 15 ? 1 : lastNameUsed + 1;
        SetName(name);
        return;
    }
    const GRaceStatus *race = GRaceStatus::fObj;
    char name[32];
    // A race holds four racers: among 162 names a free one comes up soon.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char label[16];
        std::snprintf(label, sizeof label, "RACERNAME_%03d", bRandom(162));
        LocalizedName(bStringHash(label), name);
        bool taken = false;
        // Without a race status there is nobody to compare with, so the first name drawn is taken.
        for (int i = 0; race && i < race->GetNumRacers(); ++i) {
            const GRacerInfo *other = race->GetRacerInfo(i);
            taken |= other != this && std::strcmp(other->GetName(), name) == 0;
        }
        if (!taken)
            break;
    }
    // If all 64 draws were taken, the last one is used although another racer has it.
    SetName(name);
}

void GRacerInfo::SetGroupName(const char *name) {
    std::snprintf(mGroupName, sizeof(mGroupName), "%s", name ? name : "");
}

// The change is positive for places gained: going from 4th to 2nd stores 2. Setting the same
// ranking again brings the change back to 0.
void GRacerInfo::SetRanking(int ranking) {
    mRankChange = mRanking - ranking;
    mRanking = ranking;
}

// Points may be negative, but the total stops at 0: 30 with -50 added gives 0, not -20.
void GRacerInfo::AddToPointTotal(float points) {
    float &total = mStats.mArbitrated.mPointTotal;
    total += points;
    if (total < 0.0f)
        total = 0.0f;
}

// Moves the racer to another state and tells the rest of the game. The order matters: the exit
// message carries the old state, mState changes before RacerStateChanged so that checks made from
// there see the new one, and the enter message comes last. Setting the current state again does
// nothing.
void GRacerInfo::SetState(State s) {
    if (s == mState)
        return;
    const State old = mState;
    bPrintf("GRacerInfo: racer %d \"%s\" state %d -> %d\n", mIndex, mName, static_cast<int>(old),
            static_cast<int>(s));
    MPlayerStateExit(mhSimable, static_cast<unsigned int>(old)).Post(GameplayPort());
    mState = s;
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->RacerStateChanged(old, s);
    MPlayerStateEnter(mhSimable, static_cast<unsigned int>(s)).Post(GameplayPort());
}

// The first reason stands and later ones are ignored, so a racer who has finished cannot become
// totalled afterwards. The rankings are worked out again before the message goes out, so they
// already take the reason into account.
void GRacerInfo::SetFinishReason(int reason) {
    if (HasFinishReason())
        return;
    mStats.mArbitrated.mFinishReason |= reason;
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->CalculateRankings();
    MNotifyRacerFinished(mhSimable, reason).Post(EventSys::Hash32("Adapter"));
}

// Vehicle and its parts.

ISimable *GRacerInfo::GetSimable() const {
    return FindSimable(mhSimable);
}

IVehicle *GRacerInfo::GetVehicle() const {
    ISimable *simable = GetSimable();
    return simable ? simable->QueryInterface<IVehicle>() : nullptr;
}

IPlayer *GRacerInfo::GetPlayer() const {
    ISimable *simable = GetSimable();
    return simable ? simable->GetPlayer() : nullptr;
}

bool GRacerInfo::GetIsLocalRacer() const {
    // A racer is local by its opponent; one without an opponent when a player
    // at this console drives it.
    if (mOpponent)
        return mOpponent->QueryInterface<GILocalOpponent>() != nullptr;
    const IPlayer *player = GetPlayer();
    return player && player->IsLocal();
}

bool GRacerInfo::GetIsHuman() const {
    if (mOpponent)
        return mOpponent->QueryInterface<GIHumanOpponent>() != nullptr;
    const ISimable *simable = GetSimable();
    if (!simable)
        return false;
    // Without an opponent record, a car is human when some player, local or not, is driving it.
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player->GetSimable() == simable)
            return true;
    return false;
}

bool GRacerInfo::GetIsLocalPlayer() const {
    return GetIsLocalRacer() && GetIsHuman();
}

// Answers 0 where a place would mean nothing yet: in top speed races until a checkpoint has been
// hit in the current lap, in time attack until the first lap is complete. Other cases give the
// real ranking.
int GRacerInfo::GetHudRanking() const {
    const int type = GRaceStatus::GetRaceType();
    if (type >= GRace::kRaceType_TopSpeed_Min && type < GRace::kRaceType_TopSpeed_Max &&
        mStats.mLocal.mCheckpointsHitThisLap == 0)
        return 0;
    if (type >= GRace::kRaceType_TimeAttack_Min && type < GRace::kRaceType_TimeAttack_Max &&
        mStats.mArbitrated.mLapsCompleted == 0)
        return 0;
    return mRanking;
}

// Tells whether the racer has fallen back from its furthest point by more than about a metre. On a
// 5000 m race a metre is 100 / 5000 = 0.02 %, so with a high-water mark of 40 % the answer is true
// below 39.98 %. Without a race length the margin is 0.2 %.
bool GRacerInfo::IsPctRaceCompleteBelowHighWaterMark() const {
    const float length = GRaceStatus::fObj ? GRaceStatus::fObj->fRaceLength : 0.0f;
    const float metre = length > 0.0f ? 100.0f / length : 0.2f;
    float mark = mStats.mLocal.mPctRaceCompleteHighWaterMark - metre;
    mark = mark < 0.0f ? 0.0f : mark > 100.0f ? 100.0f : mark;
    return mStats.mLocal.mPctRaceComplete < mark;
}

// The attachment system takes the opposite sense, whether damage is disabled, hence the negation.
void GRacerInfo::EnableDamage(bool on) {
    if (ISimable *s = GetSimable())
        if (IAttachmentSystem *a = s->QueryInterface<IAttachmentSystem>())
            a->SetDamageDisabled(!on);
}

void GRacerInfo::RaceOver() {
    EnableDamage(false);
}

void GRacerInfo::BlockInput(bool block) {
    if (ISimable *s = GetSimable())
        if (IInputPlayer *input = s->QueryInterface<IInputPlayer>())
            input->BlockInput(block);
}

// Holds the car with force-stop value 1, where ForceCoast uses 4. EndForceStop lifts either.
void GRacerInfo::ForceStop() {
    if (IVehicle *v = GetVehicle())
        v->ForceStopOn(1);
}

void GRacerInfo::ForceCoast() {
    if (IVehicle *v = GetVehicle())
        v->ForceStopOn(4);
}

void GRacerInfo::EndForceStop() {
    // Passes back whatever value is in force, so the caller need not know which kind of stop was
    // applied.
    if (IVehicle *v = GetVehicle())
        v->ForceStopOff(v->GetForceStop());
}

void GRacerInfo::ShowModel(bool show) {
    IVehicle *v = GetVehicle();
    // Activating a car that is already active, or the reverse, is skipped.
    if (!v || v->IsActive() == show)
        return;
    if (show)
        v->Activate();
    else
        v->Deactivate();
}

UMath::Vector3 GRacerInfo::GetPosition() const {
    const ISimable *s = GetSimable();
    return s ? s->GetPosition() : UMath::Vector3(0, 0, 0);
}

// Metres per second over the whole race; 0 while the race clock stands at zero, which avoids the
// division.
float GRacerInfo::CalcAverageSpeed() const {
    const float t = GetRaceTime();
    return t > 0.0f ? mStats.mLocal.mDistanceDriven / t : 0.0f;
}

// Begins the crash sequence but does not finish the racer. It starts mCrashTimer, and Update
// watches that timer and posts the totalled messages once the car has come to rest. A racer with a
// finish reason is left alone.
void GRacerInfo::TotalVehicle() {
    if (HasFinishReason())
        return;
    // The animation and the loss of control concern a human at this console; other cars are just
    // stopped.
    if (GetIsLocalPlayer()) {
        EShowTotalledAnim::Create();
        BlockInput(true);
    }
    SetFlag(kFlag_Crashing);
    SaveCrashPosition();
    // Reset does not set this timer back to zero, so it happens here; Update's 3 and 20 second
    // limits count from this moment.
    mCrashTimer.Reset(0.0f);
    mCrashTimer.Start();
    ForceStop();
    if (Sim::GetNumUsers() == 1) {
        // The text comes from the language files: only the name goes into it.
        char *text = mTotalledText;
        Localize::SubstituteParams(text, sizeof(mTotalledText), Localize::GetLocalizedString(kTotalledText),
                                   mName, 0);
        // The break leaves after the first local player, the one user there is.
        for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
            FEngHud::ShowFlasher(text, bStringHash("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, player, false);
            break;
        }
    }
}

// Puts the car back as SaveStartPosition recorded it, including the speed and the heat level.
// Without an earlier save those values are zero.
void GRacerInfo::RestoreStartPosition() {
    ISimable *s = GetSimable();
    IRacer *racer = s ? s->QueryInterface<IRacer>() : nullptr;
    if (!racer)
        return;
    const RacePreparationInfo info{mSavedPosition, mSavedSpeed, mSavedDirection, mSavedHeatLevel, 1u};
    racer->PrepareForRace(info);
}

void GRacerInfo::RestoreStartSpeed() {
    if (IVehicle *v = GetVehicle())
        v->SetSpeed(mSavedSpeed);
}

// Sends a local car back to the last place where UpdateResetPosition found it on the race road.
// Cars without a human AI interface are not moved.
void GRacerInfo::ResetToRoad() {
    ISimable *s = GetSimable();
    if (!s || !GetIsLocalRacer())
        return;
    IHumanAI *human = s->QueryInterface<IHumanAI>();
    IResetable *reset = s->QueryInterface<IResetable>();
    if (!human)
        return;
    // Must come before ResetVehicle, so that the reset finds the new position.
    if (reset)
        reset->SetResetPosition(mLastOnRoadPosition, mLastOnRoadDirection);
    human->ResetVehicle();
}

void GRacerInfo::SaveCrashPosition() {
    // These values remain when the car has no rigid body: the origin, facing along z.
    mCrashPosition = UMath::Vector3(0, 0, 0);
    mCrashDirection = UMath::Vector3(0, 0, 1);
    const ISimable *s = GetSimable();
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!body)
        return;
    const UMath::Vector3 &at = body->GetPosition();
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    WRoadNav nav;
    // Finds the road nearest the wreck, using the car's heading, so the saved position lies on the
    // road and not beside it.
    nav.InitAtPoint(at, forward, false, 0.0f);
    if (!nav.IsValid()) {
        // Off every road: the car goes back where it lies, as it faces.
        mCrashPosition = at;
        mCrashDirection = forward;
        return;
    }
    mCrashPosition = nav.GetPosition();
    // Points from the road to the car, that is, across the road. A car 3 m away along x gives (1,
    // 0, 0) once normalised, and the quarter turn below makes it (0, 0, 1).
    UMath::Vector3 d(at.x - mCrashPosition.x, at.y - mCrashPosition.y, at.z - mCrashPosition.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A car exactly at the road position has zero length, which must not be divided by.
    if (length > 0.0f)
        d = UMath::Vector3(d.x / length, d.y / length, d.z / length);
    // A quarter turn in the ground plane: from across the road to along it.
    mCrashDirection = UMath::Vector3(-d.z, d.y, d.x);
}

void GRacerInfo::BlowEngine() {
    // The race's scripts finish the racer when they hear of it.
    if (GetIsLocalRacer())
        MNotifyRacerFinished(mhSimable, kReason_EngineBlown).Post(GameplayPort());
}

// Staging and start.

void GRacerInfo::EnterStaging() {
    if (IVehicle *v = GetVehicle())
        v->SetDragStaging(true);
}

void GRacerInfo::SetStaging(bool staging) {
    IVehicle *v = GetVehicle();
    if (!v)
        return;
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    // A rolling start has no standing phase, so the staging argument plays no part in it. The car
    // is set on the ground where it is, facing ahead, and then given its saved speed.
    if (parms && parms->GetIsRollingStart()) {
        ISimable *s = GetSimable();
        if (const IRigidBody *body = s ? s->GetRigidBody() : nullptr) {
            UMath::Vector3 forward;
            body->GetForwardVector(forward);
            v->SetVehicleOnGround(body->GetPosition(), forward, true);
        }
        RestoreStartSpeed();
    } else {
        v->SetStaging(staging);
    }
}

// Ends drag staging, and first credits a perfect launch to a local player whose drag boost is
// above 0.95. The boost is read before staging is switched off. Split-screen events earn no
// credit.
void GRacerInfo::ExitStaging() {
    int splitScreen = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, splitScreen, -1, -1, -1);
    ISimable *simable = GetSimable();
    const IChassis *chassis = simable ? simable->QueryInterface<IChassis>() : nullptr;
    if (!splitScreen && GetIsLocalPlayer() && chassis && chassis->GetDragBoost() > 0.95f) {
        GStats stats;
        stats.AddStat(StatVars::PERFECT_TIRE_GRIP, 1.0f);
        stats.Execute();
    }
    if (IVehicle *v = GetVehicle())
        v->SetDragStaging(false);
}

// Only a local player with a HUD sees the GO sign; every car with a vehicle is launched.
void GRacerInfo::Launch() {
    IPlayer *player = GetPlayer();
    if (player && player->IsLocal() && player->GetHud())
        player->GetHud()->ShowGO();
    if (IVehicle *v = GetVehicle())
        v->Launch();
}

// Starts the racer's clocks. The flag makes a second call harmless, so the times cannot be set
// back in the middle of a race; Reset clears it for the next run.
void GRacerInfo::StartRace() {
    if (IsFlagSet(kFlag_StartedRace))
        return;
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    const float start = parms ? parms->GetStartTime() : 0.0f;
    // The race may begin with time already on the clock, as its parameters say; without parameters
    // it begins at 0.
    mRaceTimer.Reset(start);
    mRaceTimer.Start();
    mLapTimer.Reset(start);
    mLapTimer.Start();
    // The lap timer has to be running by now, because StartLap restarts it only if it was.
    StartLap(1);
    SetFlag(kFlag_StartedRace);
    const int type = GRaceStatus::GetRaceType();
    if (type >= GRace::kRaceType_SectorShootout_Min && type < GRace::kRaceType_SectorShootout_Max &&
        GetIsLocalPlayer())
        StartSectorTimerForSector(0);
    // Comes last because it may post a finish for a race that has just begun.
    CheckForFalseStart();
}

// Judges the distance that Update has summed since before the start, for local drag racers.
// Creeping at 0.5 m/s for 0.8 s makes 0.4 m, more than the 0.35 m allowed, and posts a false
// start.
void GRacerInfo::CheckForFalseStart() {
    if (!IsDrag(GRaceStatus::GetRaceType()) || !GetIsLocalRacer())
        return;
    if (mStats.mLocal.mDistanceDriven <= kFalseStartDistance)
        return;
    FEngHud::ShowFlasher(0x38809A24u, bStringHash("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, GetPlayer(), false);
    MNotifyRacerFinished(mhSimable, kReason_FalseStart).Post(GameplayPort());
}

// Laps and checkpoints.

void GRacerInfo::StartLap(int lap) {
    // Laps count from 1, so starting lap 3 means 2 are complete.
    mStats.mLocal.mCheckpointsHitThisLap = 0;
    mStats.mArbitrated.mLapsCompleted = lap - 1;
    // Read before the timer is reset below, as this is the time of the lap just ended.
    const float t = mLapTimer.GetTime();
    if (t > kMinLapTime && GetIsStillRacing()) {
        mStats.mLocal.mLastLapTime = t;
        float &best = mStats.mArbitrated.mBestLapTime;
        // A stored best below one second means none yet. With 0 stored, a lap of 62.4 s becomes
        // the best, and later only a shorter one replaces it.
        if (t < best || best < kMinLapTime)
            best = t;
    }
    // Noted before the reset, so a lap timer that was stopped stays stopped.
    const bool running = mLapTimer.IsRunning();
    mLapTimer.Reset(0.0f);
    if (running)
        mLapTimer.Start();
    // Checkpoint 0 is the line itself: it restarts the checkpoint timer without adding to the
    // count.
    StartCheckpoint(0);
}

void GRacerInfo::StartCheckpoint(int checkpoint) {
    // Checkpoints count in order only. With 2 hit, number 3 raises the count, while a repeat of 2
    // or a jump to 4 leaves it unchanged.
    if (checkpoint == mStats.mLocal.mCheckpointsHitThisLap + 1)
        mStats.mLocal.mCheckpointsHitThisLap = checkpoint;
    // The race timer is asked too, so that the first call of a race starts a checkpoint timer that
    // has not run yet.
    const bool running = mCheckTimer.IsRunning() || mRaceTimer.IsRunning();
    mCheckTimer.Reset(0.0f);
    if (running)
        mCheckTimer.Start();
    mStats.mLocal.mDistToNextCheckpoint = 0.0f;
    mStats.mLocal.mTimeCrossedLastCheck = GetRaceTime();
}

void GRacerInfo::CheckpointReached(int checkpoint) {
    // Has to happen before StartCheckpoint, which sets the timer back to zero. The time is the one
    // since the previous checkpoint, filed under the laps completed.
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->SetCheckpointTime(mStats.mArbitrated.mLapsCompleted, checkpoint, mIndex,
                                             mCheckTimer.GetTime());
    StartCheckpoint(checkpoint);
}

// Points the racer's AI, and for the first local player the checkpoint marker too, at a new
// trigger. A null trigger keeps the current goal.
void GRacerInfo::SetNextGoal(GTrigger *trigger) {
    if (!trigger)
        return;
    // Kept as a key so that EnableAiControl can find the trigger again and repeat the goal.
    mCurrentGoal = trigger->GetCollectionKey();
    ISimable *s = GetSimable();
    IVehicleAI *ai = s ? s->QueryInterface<IVehicleAI>() : nullptr;
    if (ai) {
        UMath::Vector3 position, direction(0.0f, 0.0f, 1.0f);
        trigger->GetPosition(position);
        trigger->GetDirection(direction);
        if (AITarget *target = ai->GetTarget())
            target->Aquire(position, direction, false);
        // The path worked out so far leads to the old goal.
        if (WRoadNav *nav = ai->GetDriveToNav())
            nav->CancelPathFinding();
    }
    if (GRaceStatus::fObj && GetPlayer() && GetPlayer() == IPlayer::First(PLAYER_LOCAL))
        GRaceStatus::fObj->SetNextCheckpointPos(trigger);
}

// Stores time and ranking at 20, 40, 60 and 80 % of the race, one entry per call, highest first. A
// racer first seen at 45 % gets the 40 % entry in this call and the 20 % entry in the next.
void GRacerInfo::UpdateSplits() {
    static constexpr float kSplits[4] = {20.0f, 40.0f, 60.0f, 80.0f};
    for (int i = 3; i >= 0; --i) {
        if (mStats.mLocal.mPctRaceComplete < kSplits[i])
            continue;
        // A time of 0 means the split has not been taken; an entry once filled is kept.
        if (mStats.mLocal.mSplitTimes[i] == 0.0f) {
            mStats.mLocal.mSplitTimes[i] = GetRaceTime();
            mStats.mLocal.mSplitRankings[i] = mRanking;
            return;
        }
    }
}

void GRacerInfo::NotifySpeedTrapTriggered(int trap, float speed) {
    if (trap < 0 || trap >= kMaxTraps)
        return;
    // Counts the trap at its first crossing. A later crossing replaces the speed and the position
    // but does not raise the count.
    if (mStats.mLocal.mSpeedTrapSpeed[trap] == 0.0f && mStats.mLocal.mSpeedTrapPosition[trap] == -1)
        ++mStats.mLocal.mSpeedTrapsCrossed;
    mStats.mLocal.mSpeedTrapSpeed[trap] = speed;
    mStats.mLocal.mSpeedTrapPosition[trap] = mRanking;
}

void GRacerInfo::NotifyTollboothCrossed(float timeRemaining) {
    // The count is also the next free index; when the array is full, further booths are not
    // recorded.
    int &n = mStats.mLocal.mTollboothsCrossed;
    if (n < kMaxTraps)
        mStats.mLocal.mTimeRemainingToBooth[n++] = timeRemaining;
}

float GRacerInfo::GetBestCheckpointSpeed() const {
    float best = mStats.mArbitrated.mCheckpointTopSpeeds[0];
    for (float s : mStats.mArbitrated.mCheckpointTopSpeeds)
        best = s > best ? s : best;
    return best;
}

// Counts the checkpoints where no other racer was faster. An equal speed does not beat this racer,
// so both sides of a tie count it as won.
int GRacerInfo::GetNumTopSpeedCheckpointsWon() const {
    int won = 0;
    const GRaceStatus *race = GRaceStatus::fObj;
    for (int c = 0; c < kMaxTraps; ++c) {
        const float mine = mStats.mArbitrated.mCheckpointTopSpeeds[c];
        // A speed under 0.1 means the checkpoint has not been passed, so it cannot be won.
        if (mine < 0.1f)
            continue;
        bool beaten = false;
        for (int r = 0; race && r < race->GetNumRacers(); ++r) {
            const GRacerInfo *other = race->GetRacerInfo(r);
            if (other && other != this && other->mStats.mArbitrated.mCheckpointTopSpeeds[c] > mine)
                beaten = true;
        }
        won += beaten ? 0 : 1;
    }
    return won;
}

// Sectors.

void GRacerInfo::StartSectorTimer(float targetTime) {
    mSectorTargetTime = targetTime;
    mSectorTimer.Start();
}

void GRacerInfo::StopSectorTimer() {
    mSectorTargetTime = 0.0f;
    mSectorTimer.Stop();
    mSectorTimer.Reset(0.0f);
}

// StartSectorTimer does not set the timer back, so the stop, which does, has to come first. A
// sector outside the table gets a target time of 0 and so no time left.
void GRacerInfo::StartSectorTimerForSector(int sector) {
    StopSectorTimer();
    StartSectorTimer(GetSectorDynamicTargetTime(sector));
}

float GRacerInfo::GetSectorTimeLeft() const {
    const float left = mSectorTargetTime - mSectorTimer.GetTime();
    return left > 0.0f ? left : 0.0f;
}

// What claiming the sector now would bring, rounded up: 2.31 s left at 50 points a second is
// 115.5, so 116. Without race parameters it is 0.
float GRacerInfo::GetSectorPointsAtStake() const {
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    const float points = GetSectorTimeLeft() * (parms ? parms->GetPointsPerSecond() : 0.0f);
    return std::ceil(points);
}

void GRacerInfo::SetForBestSector(float points) {
    float &best = mStats.mArbitrated.mBestSectorPoints;
    best = points > best ? points : best;
}

float GRacerInfo::GetSectorDynamicTargetTime(int sector) const {
    return sector >= 0 && sector < kMaxSectors ? mStats.mLocal.mSectorDynamicTargetTime[sector] : 0.0f;
}

// Takes sectors numbered from 1, so 1 reads entry 0. A sector of 0 becomes -1, out of range, and
// gives 0.
float GRacerInfo::GetSectorDynamicTargetTimeBaseOne(int sector) const {
    return GetSectorDynamicTargetTime(sector - 1);
}

void GRacerInfo::SetSectorDynamicTargetTime(int sector, float t) {
    if (sector >= 0 && sector < kMaxSectors)
        mStats.mLocal.mSectorDynamicTargetTime[sector] = t;
}

// Predicts lap and sector times from the car's handling data. Both lap estimates are cleared
// first, so they read 0 when there is no race or car; the sector targets keep their earlier values
// in that case.
void GRacerInfo::EstimateRacerLapTimes() {
    mFirstLapTimeEstimate = 0.0f;
    mSubsequentLapTimesEstimate = 0.0f;
    const IVehicle *vehicle = GetVehicle();
    if (!GRaceStatus::fObj || !GRaceStatus::fObj->GetRaceParameters() || !vehicle)
        return;
    ai_handling_stats stats;
    stats.setup(vehicle->GetVehicleAttributes());
    std::vector<float> sectors;
    EstimateLapTimes(stats, mFirstLapTimeEstimate, mSubsequentLapTimesEstimate, sectors);
    // The estimate may return more sectors than the table holds; the rest are ignored.
    for (size_t k = 0; k < sectors.size() && k < static_cast<size_t>(kMaxSectors); ++k)
        SetSectorDynamicTargetTime(static_cast<int>(k), sectors[k]);
}

int GRacerInfo::GetSectorsClaimed() const {
    const GRaceStatus *race = GRaceStatus::fObj;
    int n = 0;
    for (unsigned int i = 0; race && i < GRaceStatus::kMaxSectors; ++i)
        n += race->GetSectorOwner(i) == static_cast<unsigned int>(mIndex) ? 1 : 0;
    return n;
}

// Gives 0 when the car's road position has no race distance.
float GRacerInfo::GetRacerSectorPercent() const {
    ISimable *s = GetSimable();
    IVehicleAI *ai = s ? s->QueryInterface<IVehicleAI>() : nullptr;
    WRoadNav *nav = ai ? ai->GetDriveToNav() : nullptr;
    float d = 0.0f;
    if (!GRaceStatus::fObj || !GRace::GetRaceDistanceAtNav(d, nav))
        return 0.0f;
    return GRaceStatus::fObj->GetSectorDistancePercent(d);
}

// Named timer.

bool GRacerInfo::SetTimer(const char *name, float seconds) {
    if (!name)
        return false;
    // There is one timer slot. Setting the same name again restarts it with the new interval, but
    // another name is refused with false while the slot is running.
    const unsigned int hash = bStringHash(name);
    GCallbackTimer &slot = mTimers[0];
    if (slot.GetNameHash() != hash && slot.IsRunning())
        return false;
    slot.Reset();
    slot.SetName(name);
    // Set each time, since StopTimers clears the callback.
    slot.SetCallback(this);
    slot.SetInterval(seconds);
    slot.Start();
    return true;
}

void GRacerInfo::KillTimer(const char *name) {
    // A name that does not match leaves the running timer alone.
    if (name && mTimers[0].GetNameHash() == bStringHash(name))
        mTimers[0].Stop();
}

void GRacerInfo::Elapsed(GCallbackTimer *timer) {
    if (!timer)
        return;
    MNotifyRacerTimer(timer->GetName(), mhSimable).Post(GameplayPort());
    // Makes the timer fire once; it runs again only after another SetTimer.
    timer->Stop();
}

// Clears the named timer and its callback, but merely stops the clocks. Code that starts one of
// them afresh resets it first.
void GRacerInfo::StopTimers() {
    mTimers[0].Reset();
    mTimers[0].SetCallback(nullptr);
    for (GTimer *t : {&mRaceTimer, &mLapTimer, &mCheckTimer, &mSectorTimer, &mCrashTimer, &mPostCrashTimer})
        t->Stop();
}

// Orders two racers for the ranking. One who did not finish is behind one without that mark, and
// between two such racers the one with less of the race complete is behind. The race type's own
// comparison decides the rest.
bool GRacerInfo::IsBehind(const GRacerInfo &other, RacerCompareFP inFront) const {
    const bool dnf = IsFinishReason(kReason_DidNotFinish);
    const bool otherDnf = other.IsFinishReason(kReason_DidNotFinish);
    if (dnf != otherDnf)
        return dnf;
    if (dnf)
        return mStats.mLocal.mPctRaceComplete < other.mStats.mLocal.mPctRaceComplete;
    return !inFront(*this, other);
}

// The per-tick step.

void GRacerInfo::UpdateResetPosition() {
    ISimable *s = GetSimable();
    IVehicleAI *ai = s ? s->QueryInterface<IVehicleAI>() : nullptr;
    // Taken as off the road until all the tests below pass. Each early return leaves the last good
    // position as it was, so ResetToRoad can still use it.
    mOffRoad = true;
    if (!ai || std::fabs(ai->GetRoadOffset()) > kMaxRoadOffset)
        return;
    WRoadNav *nav = ai->GetDriveToNav();
    if (!nav)
        return;
    const NavCookie &cookie = nav->GetCurrentCookie();
    float d = 0.0f;
    const GRaceStatus *race = GRaceStatus::fObj;
    // A road that is not part of the race, or a distance beyond a lap's length, gives no place to
    // reset to.
    if (!GRace::GetRaceDistanceAtNavCookie(d, &cookie) || !race || d > race->fSubsequentLapLength)
        return;
    mOffRoad = false;
    mLastOnRoadPosition = cookie.Centre;
    // The cookie's direction is flat, with two components: its y is the world's z, and the height
    // part is 0.
    mLastOnRoadDirection = UMath::Vector3(cookie.Forward.x, 0.0f, cookie.Forward.y);
}

// Turns a race distance into the metres left to the next checkpoint and the index of the segment
// the car is on. A return of 0 can also mean that no answer was found, and UpdatePctComplete
// treats it so.
float GRacerInfo::CalcDistToNextCheck(float distance, int *checkpointIndex) const {
    const GRaceStatus *race = GRaceStatus::fObj;
    if (checkpointIndex)
        *checkpointIndex = 0;
    if (!race)
        return 0.0f;
    const int segments = race->mNumRaceSegments < GRaceStatus::kMaxRaceSegments
                             ? race->mNumRaceSegments
                             : GRaceStatus::kMaxRaceSegments;
    if (!race->IsLoopingRace()) {
        // Takes off segment after segment until one holds the rest. With lengths 300, 500 and 400
        // and a distance of 650, 350 remain after the first; the second holds them, so the index
        // is 1 and 150 m are left.
        float left = distance;
        for (int i = 0; i < segments; ++i) {
            const float length = race->mSegmentLengths[i];
            if (length >= left) {
                if (checkpointIndex)
                    *checkpointIndex = i;
                return length - left;
            }
            left -= length;
        }
        return 0.0f;
    }
    const float lap = race->fSubsequentLapLength;
    if (lap <= 0.0f)
        return 0.0f;
    // Reduces the distance to a position within one lap.
    float left = std::fmod(distance, lap);
    // The route's own checkpoints: the trigger list is the scripts' and may be empty.
    const int count = race->GetRouteCheckpointCount();
    const int hit = mStats.mLocal.mCheckpointsHitThisLap;
    // The car lies past a checkpoint it has not hit, as when it has crossed the line but its road
    // position is still before it. It is then placed before the lap's start: on a lap of 2000 m, a
    // reading of 1990 becomes -10, so the next checkpoint is 10 m further than the first segment
    // is long.
    if (hit < count && race->DATAtCheckpoint(hit + 1) < left)
        left -= lap;
    const int laps = mStats.mArbitrated.mLapsCompleted;
    // The first lap has its own length. If it is 1900 m against 2000 m for later ones, the
    // position moves back by 100 m, so a reading of 500 becomes 400 m from the start.
    if (laps <= 0)
        left += race->fFirstLapLength - lap;
    // Every route segment but the run over the line, which leads on later laps.
    const int walk = segments - 1 > 0 ? segments - 1 : 0;
    for (int i = 0; i < walk && i < segments; ++i) {
        // After the first lap, the last entry of the table takes the place of segment 0, as the
        // stretch from the line to the first checkpoint.
        const int segment = (i == 0 && laps > 0) ? segments - 1 : i;
        const float length = race->mSegmentLengths[segment];
        if (length >= left) {
            if (checkpointIndex)
                *checkpointIndex = i;
            return length - left;
        }
        left -= length;
    }
    return 0.0f;
}

// Works out how much of the lap and of the race is done, in percent. It finds the metres to the
// next checkpoint, adds up the segments behind the car, and adds the laps already driven.
void GRacerInfo::UpdatePctComplete() {
    GLocalRacerStats &local = mStats.mLocal;
    float distToNext = 0.0f;
    // Used as the segment index unless CalcDistToNextCheck finds one from the road position.
    int k = local.mCheckpointsHitThisLap;
    ISimable *s = GetSimable();
    IVehicleAI *ai = s ? s->QueryInterface<IVehicleAI>() : nullptr;
    const GRaceStatus *race = GRaceStatus::fObj;
    if (ai) {
        WRoadNav *nav = ai->GetDriveToNav();
        IVehicle *vehicle = ai->GetVehicle();
        const IRigidBody *body = s->GetRigidBody();
        // A remote racer's road position is found afresh from its body on each call, before it is
        // used for the distance.
        if (nav && vehicle && body && vehicle->GetDriverClass() == DRIVER_REMOTE_RACER) {
            UMath::Vector3 forward;
            body->GetForwardVector(forward);
            nav->SetPathType(WRoadNav::kPathRacer);
            nav->InitAtPoint(body->GetPosition(), forward, false, 1.0f);
        }
        float d = 0.0f;
        if (bEnableDAT && nav && nav->IsValid() &&
            GRace::GetRaceDistanceAtNavCookie(d, &nav->GetCurrentCookie()))
            distToNext = CalcDistToNextCheck(d, &k);
        else
            distToNext = ai->GetPathDistanceRemaining();
    }
    local.mDistToNextCheckpoint = distToNext;
    if (race && race->fRaceLength > 0.0f) {
        const bool looping = race->IsLoopingRace();
        int lap = mStats.mArbitrated.mLapsCompleted;
        // The lap has been counted, but the car's position is still on the stretch before the
        // line: with 5 segments, index 3. Progress is then worked out for the previous lap, since
        // otherwise it would jump ahead by almost a whole lap.
        if (looping && lap >= 1 && local.mCheckpointsHitThisLap == 0 && race->GetRouteCheckpointCount() > 0 &&
            race->mNumRaceSegments - k == 2)
            --lap;
        float before = 0.0f;
        // With a first lap of 1900 m and later ones of 2000 m, two completed laps give 1900 + 2000
        // * 1 = 3900 m.
        if (lap >= 1)
            before = race->fFirstLapLength + race->fSubsequentLapLength * static_cast<float>(lap - 1);
        float within = 0.0f;
        // Keeps the index inside the segment table.
        const int capped = k < GRaceStatus::kMaxRaceSegments ? k : GRaceStatus::kMaxRaceSegments - 1;
        for (int i = 0; i < capped; ++i)
            within += race->GetSegmentLength(i, lap);
        // Adds the part of the current segment already driven. With 300 m behind the car, and 150
        // m left of a 500 m segment, the lap stands at 650 m.
        within += race->GetSegmentLength(capped < 0 ? 0 : capped, lap) - distToNext;
        // A distance of 0 may mean no answer, so the percentages keep their last values instead of
        // jumping.
        if (distToNext != 0.0f) {
            const float lapLength = lap <= 0 ? race->fFirstLapLength : race->fSubsequentLapLength;
            if (lapLength > 0.0f) {
                float f = within / lapLength;
                local.mPctLapComplete = (f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f) * 100.0f;
            } else {
                local.mPctLapComplete = 100.0f;
            }
            float f = (before + within) / race->fRaceLength;
            local.mPctRaceComplete = (f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f) * 100.0f;
            // Rises but does not fall, so IsPctRaceCompleteBelowHighWaterMark can tell when a
            // racer has gone back.
            if (local.mPctRaceComplete > local.mPctRaceCompleteHighWaterMark)
                local.mPctRaceCompleteHighWaterMark = local.mPctRaceComplete;
        }
    }
    const GRaceParameters *parms = race ? race->GetRaceParameters() : nullptr;
    if (parms && s) {
        UMath::Vector3 start;
        parms->GetStartPosition(start);
        const UMath::Vector3 &p = s->GetPosition();
        // Measured in the ground plane; a difference in height does not count.
        const float dx = start.x - p.x, dz = start.z - p.z;
        local.mDistanceToStartLine = std::sqrt(dx * dx + dz * dz);
    }
}

// Follows a wheelie from start to end and adds up the distance driven in it. The total is not
// cleared between wheelies.
void GRacerInfo::UpdateWheelie(ISimable &simable, IVehicle *vehicle) {
    const IRigidBody *body = simable.GetRigidBody();
    if (!body)
        return;
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    // Rounding can push the component of a unit vector slightly past 1, where asin gives no
    // number.
    const float up = forward.y < -1.0f ? -1.0f : forward.y > 1.0f ? 1.0f : forward.y;
    const float pitch = std::asin(up) * 57.29578f;
    const IChassis *chassis = simable.QueryInterface<IChassis>();
    // Besides the nose being up, wheels 0 and 1 must carry no load, so a car that merely climbs a
    // slope does not count.
    const bool wheelie = pitch > kWheeliePitch && chassis && chassis->GetCompression(0) == 0.0f &&
                         chassis->GetCompression(1) == 0.0f;
    const UMath::Vector3 position = body->GetPosition();
    IPlayer *player = simable.GetPlayer();
    if (wheelie && !mCarIsInWheelie) {
        mCarIsInWheelie = true;
        // The distance is summed from here, tick by tick, so the stretch driven before the wheelie
        // is left out.
        mDragWheelieLastPosition = position;
        MWheelieStart(simable.GetOwnerHandle()).Post(GameplayPort());
    } else if (wheelie) {
        if (!(mCarHasWheelied && Tweak_DragWheelieOnlyCountFirstWheelie)) {
            const UMath::Vector3 d(position.x - mDragWheelieLastPosition.x,
                                   position.y - mDragWheelieLastPosition.y,
                                   position.z - mDragWheelieLastPosition.z);
            mStats.mArbitrated.mDragWheelieDistance += Length(d);
            mDragWheelieLastPosition = position;
            if (player && mStats.mArbitrated.mDragWheelieDistance > kWheelieShowDistance)
                FEngHud::ShowFlasher(0x2C7C7040u, bStringHash("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, player,
                                     false);
        }
    } else if (mCarIsInWheelie) {
        // Shows the distance for the first wheelie only; mCarHasWheelied is set after this test,
        // as otherwise not even that one would be shown.
        if (player && !mCarHasWheelied) {
            const bool metres = DALInt(INT_DISTANCE_UNITS) == 1;
            // The distance is kept in metres and converted for display alone: 30 m is shown as
            // 98.4 feet.
            const float shown = mStats.mArbitrated.mDragWheelieDistance * (metres ? 1.0f : 3.2808f);
            char number[32], unit[64];
            // A member buffer, so the text still exists after this method returns.
            char *text = mWheelieText;
            std::snprintf(number, sizeof(number), "%.1f", static_cast<double>(shown));
            Localize::SubstituteParams(unit, sizeof(unit),
                                       Localize::GetLocalizedString(metres ? 0xDA4BE1E6u : 0xEFB8B863u),
                                       number, static_cast<int>(shown));
            std::snprintf(text, sizeof(mWheelieText), "\n%s\n%s", Localize::GetLocalizedString(0x5B8B4DACu),
                          unit);
            FEngHud::ShowFlasher(text, bStringHash("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, player, false);
        }
        mCarHasWheelied = true;
        mCarIsInWheelie = false;
        MWheelieEnd(simable.GetOwnerHandle()).Post(GameplayPort());
    }
    (void)vehicle;
}

// Runs once per tick for the racer. The named timer goes on even without a car. The reset position
// and the crash sequence are handled before the test for still racing, and the race statistics
// after it.
void GRacerInfo::Update(float dT) {
    mTimers[0].Update(dT);
    ISimable *s = GetSimable();
    if (!s)
        return;
    IVehicle *vehicle = s->QueryInterface<IVehicle>();
    // A disconnected racer's car is hidden, but not while it is still loading or animating.
    if (IsFinishReason(kReason_Disconnected) && vehicle && vehicle->IsActive() && !vehicle->IsLoading() &&
        !vehicle->IsAnimating())
        ShowModel(false);
    UMath::Vector3 linear, angular;
    s->GetLinearVelocity(linear);
    s->GetAngularVelocity(angular);
    const float speed = Length(linear), spin = Length(angular);
    UpdateResetPosition();
    if (const IRigidBody *body = s->GetRigidBody()) {
        UMath::Vector3 up;
        body->GetUpVector(up);
        // The car's up vector points below the horizon, so it lies on its roof or side; the time
        // is renewed for as long as it does.
        if (up.y < 0.0f)
            mStats.mLocal.mLastRollOverTime = GetRaceTime();
    }
    const bool human = GetIsHuman();
    // The crash runs in two steps. For a human, the first ends when the car lies still after 3 s,
    // or at 20 s at the latest; 2 s later the messages go out. A car at rest after 5 s is
    // therefore reported at about 7 s.
    if (mCrashTimer.IsRunning() || mPostCrashTimer.IsRunning()) {
        const float crashed = mCrashTimer.GetTime();
        const bool over = crashed >= kCrashSettle &&
                          (crashed >= kCrashGiveUp || (speed < kCrashStill && spin < kCrashStill));
        // A computer racer skips both waits, so its crash is reported in the same tick.
        if ((over && mCrashTimer.IsRunning()) || !human) {
            mCrashTimer.Stop();
            mCrashTimer.Reset(0.0f);
            if (!mPostCrashTimer.IsRunning())
                mPostCrashTimer.Start();
        }
        if (mPostCrashTimer.GetTime() >= kPostCrash || !human) {
            mPostCrashTimer.Stop();
            mPostCrashTimer.Reset(0.0f);
            MNotifyRacerFinished(mhSimable, kReason_Totalled).Post(GameplayPort());
            MNotifyVehicleDestroyed(mhSimable).Post(GameplayPort());
            return;
        }
    }
    if (!GetIsStillRacing())
        return;
    IHumanAI *humanAI = s->QueryInterface<IHumanAI>();
    const bool wrongWay = humanAI && humanAI->IsFacingWrongWay();
    // Counts one unbroken stretch: a single tick facing the right way sets it back to 0.
    if (wrongWay)
        mStats.mLocal.mTimeFacingWrongWay += dT;
    else
        mStats.mLocal.mTimeFacingWrongWay = 0.0f;
    GRaceStatus *race = GRaceStatus::fObj;
    if (!race)
        return;
    const int type = GRaceStatus::GetRaceType();
    if (type >= GRace::kRaceType_Drift_Min && type < GRace::kRaceType_Drift_Max &&
        race->GetPlayMode() == GRaceStatus::kPlayMode_Racing && s->IsPlayer() &&
        s->QueryInterface<IVehicleAI>()) {
        mDriftScoring.UpdateScore(dT, vehicle, wrongWay);
        // The drift score replaces the total, so points added by AddToPointTotal do not survive
        // the next tick of a drift race.
        mStats.mArbitrated.mPointTotal = mDriftScoring.GetCurrentTotalScoreScaled();
    }
    // The flow rate is per second, so each tick adds its share: 0.5 for 0.02 s adds 0.01.
    if (const IEngine *engine = s->QueryInterface<IEngine>(); engine && engine->IsNOSEngaged())
        mStats.mArbitrated.mPoundsNOSUsed += dT * static_cast<float>(engine->GetNOSFlowRate());
    // The speed breaker comes with the player's game-breaker mode; nothing reports it yet.
    const bool racing = mState == kState_Racing;
    if (racing) {
        if (speed > mStats.mArbitrated.mTopSpeed)
            mStats.mArbitrated.mTopSpeed = speed;
    }
    // The distance counts from the moment the racer exists: creeping during staging is a false start.
    if (speed > 0.2f)
        mStats.mLocal.mDistanceDriven += speed * dT;
    if (racing)
        mStats.mLocal.mTotalUpdateTime += dT;
    // Falling to 70 mph or below cancels the run in progress, and after a completed run it is what
    // allows another to begin.
    if (speed <= kMph70) {
        mRecording70To150 = kRecording_Reset;
        mCurrent70To150 = 0.0f;
    }
    if (speed >= kMph70 && mRecording70To150 == kRecording_Reset)
        mRecording70To150 = kRecording_Recording;
    if (speed >= kMph150 && mRecording70To150 == kRecording_Recording) {
        // Done is kept while the car stays above 70 mph, so hovering around 150 mph does not start
        // a second run.
        mRecording70To150 = kRecording_Done;
        if (mCurrent70To150 > mStats.mLocal.mSeventyToHundredFiftyTime)
            mStats.mLocal.mSeventyToHundredFiftyTime = mCurrent70To150;
        mCurrent70To150 = 0.0f;
    } else if (speed < kMph150 && mRecording70To150 == kRecording_Recording) {
        mCurrent70To150 += dT;
    }
    const float raceTime = GetRaceTime();
    // The first tick in the racing state with the clutch engaged and a gear in. As 0 means not
    // taken yet, the value is fixed once it has been set.
    if (mStats.mLocal.mReactionTime == 0.0f && racing)
        if (const ITransmission *t = s->QueryInterface<ITransmission>();
            t && t->IsClutchEngaged() && t->GetGear() != G_NEUTRAL)
            mStats.mLocal.mReactionTime = raceTime;
    // Each of these marks is taken once, at the first tick at or past the distance, so it can be
    // late by up to one tick.
    const float driven = mStats.mLocal.mDistanceDriven;
    if (mStats.mLocal.mSixtyFeetTime == 0.0f && driven >= kSixtyFeet)
        mStats.mLocal.mSixtyFeetTime = raceTime;
    if (mStats.mLocal.mEighthMileTime == 0.0f && driven >= kEighthMile)
        mStats.mLocal.mEighthMileTime = raceTime;
    if (mStats.mLocal.mQuarterMileTime == 0.0f && driven >= kQuarterMile)
        mStats.mLocal.mQuarterMileTime = raceTime;
    if (racing) {
        // Tests the top speed and not the current one. It rises only while racing, so the first
        // tick that reaches 60 or 100 mph sets the time.
        if (mStats.mLocal.mZeroToSixtyTime == 0.0f && mStats.mArbitrated.mTopSpeed >= kMph60)
            mStats.mLocal.mZeroToSixtyTime = raceTime;
        if (mStats.mLocal.mZeroToHundredTime == 0.0f && mStats.mArbitrated.mTopSpeed >= kMph100)
            mStats.mLocal.mZeroToHundredTime = raceTime;
    }
    // Has to run before the table of times per percent below, which uses its result.
    UpdatePctComplete();
    if (const IChassis *chassis = s->QueryInterface<IChassis>()) {
        if (chassis->GetNumWheelsOnGround() == 0) {
            mStats.mLocal.mCurrentAirTime += dT;
            if (mStats.mLocal.mCurrentAirTime > mStats.mLocal.mLongestAirTime)
                mStats.mLocal.mLongestAirTime = mStats.mLocal.mCurrentAirTime;
        } else {
            mStats.mLocal.mCurrentAirTime = 0.0f;
        }
    }
    // 100 % is reached before the finish registers: it shares the last entry.
    int percent = static_cast<int>(mStats.mLocal.mPctRaceComplete);
    percent = percent < 0 ? 0 : percent > 99 ? 99 : percent;
    // Written on every tick, so an entry ends up with the last moment spent in that percent: at
    // 57.8 % it is entry 57 that is updated.
    mStats.mLocal.mPercentTimes[percent] = raceTime;
    if (type >= GRace::kRaceType_Drag_Wheelie_Min && type < GRace::kRaceType_Drag_Wheelie_Max &&
        mState >= kState_Racing)
        UpdateWheelie(*s, vehicle);
}

void GRacerInfo::EnableCollisions() {
    ISimable *s = GetSimable();
    IVehicle *v = GetVehicle();
    // A hidden opponent's car, or one parked, stays out of the way.
    if (!s || !v || (mOpponent && mOpponent->IsHidden()) || !v->IsActive())
        return;
    if (IRBVehicle *rb = s->QueryInterface<IRBVehicle>())
        rb->EnableObjectCollisions(true);
}

// Unlike EnableCollisions, this has no test for hidden or parked cars, so it applies to them too.
void GRacerInfo::DisableCollisions() {
    if (ISimable *s = GetSimable())
        if (IRBVehicle *rb = s->QueryInterface<IRBVehicle>())
            rb->EnableObjectCollisions(false);
}

// Hands the car to the AI or back to the player. Turning it on repeats the last goal, so that the
// AI target is set and any old path is dropped.
void GRacerInfo::EnableAiControl(bool on) {
    ISimable *s = GetSimable();
    if (!s)
        return;
    if (IHumanAI *human = s->QueryInterface<IHumanAI>())
        human->SetAiControl(on);
    if (on && mCurrentGoal)
        SetNextGoal(FindObject<GTrigger>(mCurrentGoal));
    if (IVehicle *v = GetVehicle())
        if (IVehicleAI *ai = v->GetAIVehiclePtr()) {
            // Done when control is switched off as well as on: in both cases the car may start.
            ai->SetReadyToStart(true);
            ai->SetCanStart(true);
        }
}

// Shows the countdown on the player's HUD, once that HUD has been initialised.
void GRacerInfo::StartCountdown() {
    IPlayer *player = GetPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    ICountdown *countdown = hud ? hud->QueryInterface<ICountdown>() : nullptr;
    if (!countdown || !hud->WasInitialized())
        return;
    const int type = GRaceStatus::GetRaceType();
    // Covers types 0 to 8. Outside a race the type is -1, so no countdown is shown unless the
    // event is online.
    const bool timed = (type >= 6 && type <= 8) || (type >= 0 && type <= 5);
    // Drag strips count down on their own tree of lights.
    if (timed || DALInt(INT_EVENT_IS_ONLINE) != 0)
        countdown->BeginCountdown(false);
}

// Records where and how fast the car starts, for RestoreStartPosition and RestoreStartSpeed. All
// values are cleared first, so a racer without a body does not keep those of an earlier race.
void GRacerInfo::SaveStartPosition() {
    mSavedPosition = UMath::Vector3(0, 0, 0);
    mSavedDirection = UMath::Vector3(0, 0, 0);
    mSavedSpeed = 0.0f;
    mSavedHeatLevel = 0.0f;
    ISimable *s = GetSimable();
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!body)
        return;
    mSavedPosition = body->GetPosition();
    body->GetForwardVector(mSavedDirection);
    mSavedSpeed = body->GetSpeed();
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    // A car already rolling gets the speed the race prescribes, not the one measured at this
    // instant; a standing car keeps 0.
    if (mSavedSpeed > 0.0f && race)
        mSavedSpeed = race->GetInitialPlayerSpeed();
    if (const IPerpetrator *perp = s->QueryInterface<IPerpetrator>())
        mSavedHeatLevel = perp->GetHeat();
}
