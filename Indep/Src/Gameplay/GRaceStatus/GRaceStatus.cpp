/*
 * Keeps the state of the current race: who is racing, the race clock, the next checkpoint marker
 * and how racers finish. Racers fill the first mRacerCount slots of mRacerInfo, and nearly every
 * method walks those slots. Setting a race activity supplies the parameters, SetRacing clears the
 * times and switches the play mode, and Update then advances racers, rankings, clock messages and
 * time expiry each tick. Outcomes such as a finished racer are posted as messages to the Gameplay
 * port instead of being written into the racer here. SetRoaming drops the parameters again, after
 * which the time getters answer zero.
 */
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <algorithm>
#include <cmath>

#include "Gameplay/GManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GStartGrid.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Generated/Messages/MLoadingComplete.hpp"
#include "Generated/Messages/MNotifyAudioTransitionDone.hpp"
#include "Generated/Messages/MNotifyRaceTime.hpp"
#include "Generated/Messages/MNotifyRaceTimeExpired.hpp"
#include "Generated/Messages/MNotifyRaceTimeSecTick.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRoamStarted.hpp"
#include "Generated/Messages/MRaceStateEnter.hpp"
#include "Generated/Messages/MRaceStateExit.hpp"
#include "Generated/Messages/MStartHurryUpTimer.hpp"
#include "Generated/Messages/MStopHurryUpTimer.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Render/AcidEffect.hpp"
#include "World/WorldModel.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/ETurnIndicatorOff.hpp"
#include "generated/Events/ETurnIndicatorOn.hpp"
#include "Misc/Startup.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"

// Set by the constructor and cleared by the destructor; static queries such as GetRaceType go
// through it and have to cope with null.
GRaceStatus *GRaceStatus::fObj = nullptr;

namespace {

// Remembers the instance that Init allocated, so that Shutdown deletes that one and leaves alone a
// status constructed elsewhere.
GRaceStatus *gMadeByInit = nullptr;

// Compared with the elapsed race time, and also sent as the value of the hurry-up message.
constexpr float kDragHurryUpAt = 30.0f;
// A percentage of one lap, not of the whole race: UpdateFinishFlareVisibility multiplies the
// average race percentage by the lap count before comparing.
constexpr float kFinishFlareNear = 10.0f;
// The model the marker at the next checkpoint shows.
constexpr unsigned int kCheckpointModelHash = 0x738B1F9Bu;

EventSys::Hash32 GameplayPort() {
    return EventSys::Hash32("Gameplay");
}

// A value of who that names neither group selects nobody. CountRacers deals with 0, meaning
// everyone, before it calls this.
bool Selects(const GRacerInfo &r, int who) {
    return who == GRaceStatus::kWho_Human ? r.GetIsHuman()
           : who == GRaceStatus::kWho_AI  ? !r.GetIsHuman()
                                          : false;
}

} // namespace

void GRaceStatus::Init() {
    // One race status at a time.
    if (!gMadeByInit && !fObj)
        gMadeByInit = new GRaceStatus;
}

// Harmless without a matching Init, since deleting a null pointer does nothing, and the reset lets
// a later Init allocate again.
void GRaceStatus::Shutdown() {
    delete gMadeByInit;
    gMadeByInit = nullptr;
}

GRaceStatus::GRaceStatus() : UCOM::Object(2), IVehicleCache(this) {
    // The ranking list starts out in slot order, one pointer per slot, so no entry is null before
    // the first ranking.
    for (int i = 0; i < kMaxRacers; ++i)
        mLazyRankingInfo[i] = &mRacerInfo[i];
    ResetRuntimeShortcutData();
    ClearSectorShootoutData();
    // From here on static lookups find this object, although the rest of the constructor has still
    // to run.
    fObj = this;
    // Bin 0 is the starting bin until EnterBin picks another; without a race database there is
    // none.
    mRaceBin = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetBin(0) : nullptr;
    ResetRaceData();
    ClearTimes();
    SyncronizeAdaptiveBonus();
    MakeDefaultCatchUpData();
    InitRankingFuncs();
}

// Logs each racer's final figures while the racer data still exists, then frees the checkpoint
// marker this object owns.
GRaceStatus::~GRaceStatus() {
    for (int i = 0; i < mRacerCount; ++i) {
        const GRacerInfo &r = mRacerInfo[i];
        bPrintf("GRaceStatus: racer %d \"%s\": state %d, ranked %d, %.1f m driven, top speed %.1f m/s, %.1f "
                "%% of "
                "the race\n",
                i, r.GetName(), static_cast<int>(r.GetState()), r.GetRanking(),
                static_cast<double>(r.mStats.mLocal.mDistanceDriven),
                static_cast<double>(r.mStats.mArbitrated.mTopSpeed),
                static_cast<double>(r.mStats.mLocal.mPctRaceComplete));
    }
    ClearCheckpointMarker();
    // Another status may have replaced this one in fObj, and its pointer must survive this
    // destructor.
    if (fObj == this)
        fObj = nullptr;
}

// Asks for racers' vehicles while a race is on, or at other times while mVehicleCacheLocked is
// set. Otherwise it has no opinion. Vehicles are matched through their simables, because a racer
// slot stores the simable.
eVehicleCacheResult GRaceStatus::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    if (mPlayMode != kPlayMode_Racing && !mVehicleCacheLocked)
        return VCR_DONTCARE;
    for (int i = 0; i < mRacerCount; ++i) {
        const ISimable *s = mRacerInfo[i].GetSimable();
        const ISimable *v = vehicle ? vehicle->GetSimable() : nullptr;
        if (s == v)
            return VCR_WANT;
    }
    return VCR_DONTCARE;
}

void GRaceStatus::GetEnabledSelectionSets(GPresentationController &, SelectionSetHashList &list,
                                          bool forRace) {
    // Names are appended to what the list already holds; without race parameters, or when not
    // asked for a race, the list is left untouched.
    if (!mRaceParms || !forRace)
        return;
    const unsigned int n = mRaceParms->GetEnabledSelectionSetCount();
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned int hash =
            GPresentationController::ResolveSelectionSet(mRaceParms->GetEnabledSelectionSetName(i));
        if (hash != 0xFFFFFFFFu)
            list.push_back(hash);
    }
}

// Context.

void GRaceStatus::EnterBin(unsigned int binNumber) {
    if (GRaceDatabase::mObj)
        mRaceBin = GRaceDatabase::mObj->GetBin(binNumber);
}

// A null activity, or no database, clears the race parameters. The clock is not touched here, so
// ClearTimes or SetRacing has to follow for the new race's start time to take effect.
void GRaceStatus::SetRaceActivity(GActivity *activity) {
    mRaceParms =
        GRaceDatabase::mObj && activity
            ? GRaceDatabase::mObj->GetRaceFromActivity(reinterpret_cast<GRuntimeInstance *>(activity))
            : nullptr;
    // SetRoaming clears mRaceParms but not this field, so the type of the last race can still be
    // read after returning to free roam.
    mRecentRaceType = mRaceParms ? static_cast<int>(mRaceParms->GetRaceType()) : -1;
}

int GRaceStatus::GetRaceBehaviour() const {
    return mRaceParms ? static_cast<int>(mRaceParms->GetBehaviour()) : 1;
}

int GRaceStatus::GetRaceType() {
    const GRaceParameters *parms = fObj ? fObj->GetRaceParameters() : nullptr;
    return parms ? static_cast<int>(parms->GetRaceType()) : -1;
}

// Returns from a race to free roam. Dropping mRaceParms is what makes GetRaceTimeElapsed and
// GetRaceTimeRemaining answer zero, whatever the master timer holds.
void GRaceStatus::SetRoaming() {
    mPlayMode = kPlayMode_Roaming;
    GTrigger::RemoveAllRaceEffects();
    mRaceContext = GRace::kRaceContext_Career;
    mRaceParms = nullptr;
    mIsLoading = false;
    mSavedEngagePos = UMath::Vector3(0, 0, 0);
    ClearRaceDistanceMap();
    ClearRoadNetworkRaceData();
    ResetRuntimeShortcutData();
    mFreeRoamTimer.Reset(0.0f);
    mFreeRoamTimer.Start();
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        // The call is a toggle, so it must be made only for players who are in the game breaker;
        // the others would be switched into it.
        if (player->InGameBreaker())
            player->ToggleGameBreaker();
        ISimable *s = player->GetSimable();
        // Passes the vehicle's current force-stop value back to it, so whatever stop is in force
        // is the one released.
        if (IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr)
            v->ForceStopOff(v->GetForceStop());
    }
    if (GManager *m = GManager::Get())
        m->SpawnAllLoadedSectionIcons();
    // Posted last, so that whoever handles it finds the play mode, parameters and timers already
    // changed.
    MNotifyRoamStarted().Post(GameplayPort());
}

// Needs mRaceParms to be set beforehand, because ClearTimes reads the start time from it. That
// call leaves the race clock stopped, and StartMasterTimer sets it going.
void GRaceStatus::SetRacing() {
    mFreeRoamTimer.Reset(0.0f);
    mFreeRoamTimer.Stop();
    mPlayMode = kPlayMode_Racing;
    ClearTimes();
    mCaluclatedAdaptiveGain = false;
    mRestartAllowed = true;
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player->InGameBreaker())
            player->ToggleGameBreaker();
    // Counted afresh from the triggers enabled at this moment; one that is enabled later in the
    // race does not change the number.
    mNumTimeBonusCheckpoints = 0;
    for (GObjectIterator<GTrigger> it(GTrigger::kFlag_TimeBonus); it.IsValid(); it.Advance())
        if (it.GetInstance()->IsEnabled())
            ++mNumTimeBonusCheckpoints;
    GStatsHelpers::UpdatePreRaceStats();
}

void GRaceStatus::UpdatePostRaceStats() {
    GStatsHelpers::UpdatePostRaceStats();
}

// Racers.

GRacerInfo *GRaceStatus::GetRacerInfo(int index) {
    // Slots at or beyond mRacerCount are treated as absent, even though the array has storage for
    // them.
    return index >= 0 && index < mRacerCount && index < kMaxRacers ? &mRacerInfo[index] : nullptr;
}

const GRacerInfo *GRaceStatus::GetRacerInfo(int index) const {
    return index >= 0 && index < mRacerCount && index < kMaxRacers ? &mRacerInfo[index] : nullptr;
}

int GRaceStatus::GetRacerIndex(const ISimable *simable) const {
    // Without this test a null argument would match the first racer whose own simable is null.
    if (!simable)
        return -1;
    for (int i = 0; i < mRacerCount; ++i)
        if (mRacerInfo[i].GetSimable() == simable)
            return i;
    return -1;
}

// An unknown or null simable gives index -1, which the range check in the index overload turns
// into nullptr.
GRacerInfo *GRaceStatus::GetRacerInfo(const ISimable *simable) {
    return GetRacerInfo(GetRacerIndex(simable));
}

// Takes the next free slot, or answers nullptr when all kMaxRacers are in use. The slot is cleared
// first because it may hold data from an earlier racer.
GRacerInfo *GRaceStatus::AddSimablePlayer(ISimable *simable) {
    if (!bAssert(mRacerCount < kMaxRacers))
        return nullptr;
    GRacerInfo &r = mRacerInfo[mRacerCount];
    r.ClearAll();
    r.SetSimable(simable);
    // The racer gets the count from before the increment: with two racers present, the new one has
    // index 2 and the count becomes 3.
    r.SetIndex(mRacerCount++);
    return &r;
}

void GRaceStatus::ClearRacers() {
    for (GRacerInfo &r : mRacerInfo)
        r.ClearAll();
    mRacerCount = 0;
}

// Falls back to slot 0 when nobody still in the race is ranked first, for instance before rankings
// exist. The result is null only when there are no racers.
GRacerInfo *GRaceStatus::GetRaceLeader() {
    for (int i = 0; i < mRacerCount; ++i)
        if (mRacerInfo[i].GetRanking() == 1 && !mRacerInfo[i].GetIsKnockedOut())
            return &mRacerInfo[i];
    return GetRacerInfo(0);
}

// Being ranked first is not enough: the player must also have completed and not be marked as not
// finishing, so a player who merely leads mid-race is not reported.
GRacerInfo *GRaceStatus::GetWinningPlayerInfo() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        GRacerInfo *r = GetRacerInfo(player->GetSimable());
        if (r && r->IsFinishReason(GRacerInfo::kReason_Completed) &&
            !r->IsFinishReason(GRacerInfo::kReason_DidNotFinish) && r->GetRanking() == 1)
            return r;
    }
    return nullptr;
}

bool GRaceStatus::GetPlayerWon() {
    const GRacerInfo *r = GetWinningPlayerInfo();
    const ISimable *s = r ? r->GetSimable() : nullptr;
    return s && s->IsPlayer();
}

// Leaves out only racers known to have a ghost driver; a racer with no simable or no vehicle still
// counts.
int GRaceStatus::GetNumVisibleRacers() {
    int n = 0;
    for (int i = 0; i < mRacerCount; ++i) {
        ISimable *s = mRacerInfo[i].GetSimable();
        const IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
        if (!v || v->GetDriverClass() != DRIVER_GHOST)
            ++n;
    }
    return n;
}

void GRaceStatus::EnableDamage(bool on) {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].EnableDamage(on);
}

// Race clock.

void GRaceStatus::StartMasterTimer() {
    // A second call on a running clock must not set it back to the start time.
    if (mRaceMasterTimer.IsRunning())
        return;
    mRaceMasterTimer.Reset(mRaceParms ? mRaceParms->GetStartTime() : 0.0f);
    mRaceMasterTimer.Start();
}

float GRaceStatus::GetRaceTimeElapsed() const {
    return mRaceParms ? mRaceMasterTimer.GetTime() : 0.0f;
}

// Never negative. With a limit of 60, a bonus of 10 and the clock at 65, 5 seconds remain; at 75
// the answer is 0. A race with neither limit nor bonus also answers 0, so callers must check the
// limit before reading 0 as expired.
float GRaceStatus::GetRaceTimeRemaining() const {
    if (!mRaceParms)
        return 0.0f;
    const float limit = mRaceParms->GetTimeLimit() + mBonusTime;
    if (limit <= 0.0f)
        return 0.0f;
    const float left = limit - mRaceMasterTimer.GetTime();
    return left > 0.0f ? left : 0.0f;
}

void GRaceStatus::AwardBonusTime(float seconds) {
    // Read before the bonus is added, so racers are told what they had left on crossing. With 12
    // seconds left and a bonus of 20, they are told 12, and 32 remain afterwards.
    const float remaining = GetRaceTimeRemaining();
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].NotifyTollboothCrossed(remaining);
    mBonusTime += seconds;
}

void GRaceStatus::ClearTimes() {
    for (auto &lap : mLapTimes)
        for (float &t : lap)
            t = 0.0f;
    for (auto &lap : mCheckTimes)
        for (auto &cp : lap)
            for (float &t : cp)
                t = 0.0f;
    // Stopped before the reset, so the clock rests at the race's start time until something starts
    // it again.
    mRaceMasterTimer.Stop();
    mRaceMasterTimer.Reset(mRaceParms ? mRaceParms->GetStartTime() : 0.0f);
    mLastSecondTickSent = 0;
    mBonusTime = mTaskTime = 0.0f;
    // Re-arms the once-per-race flags; if mTimeExpiredMsgSent stayed set, Update would skip expiry
    // handling in the next race.
    mTimeExpiredMsgSent = mSuddenDeathMode = mRaceFinishedSent = false;
}

GTrigger *GRaceStatus::GetCheckpoint(int i) const {
    return i >= 0 && i < GetCheckpointCount() ? mCheckpoints[i] : nullptr;
}

// Records the next checkpoint in every case, but shows a marker only if the race has visible
// checkpoints. A null trigger removes the marker.
void GRaceStatus::SetNextCheckpointPos(GTrigger *trigger) {
    mNextCheckpoint = trigger;
    if (trigger && mRaceParms && mRaceParms->GetCheckpointsVisible()) {
        // The model is created once and then moved from checkpoint to checkpoint, until
        // ClearCheckpointMarker deletes it.
        if (!mCheckpointModel)
            mCheckpointModel = new WorldModel(kCheckpointModelHash, nullptr, false, false);
        // The matrix below reorders the position as (z, -x, y), so a trigger at (1, 2, 3) puts the
        // marker at (3, -1, 2).
        UMath::Vector3 p;
        trigger->GetPosition(p);
        // An identity rotation at the trigger, in render axes.
        bMatrix4 m{bVector4(1.0f, 0.0f, 0.0f, 0.0f), bVector4(0.0f, 1.0f, 0.0f, 0.0f),
                   bVector4(0.0f, 0.0f, 1.0f, 0.0f), bVector4(p.z, -p.x, p.y, 1.0f)};
        if (mCheckpointModel)
            mCheckpointModel->SetMatrix(&m);
        if (mCheckpointEmitter)
            mCheckpointEmitter->SetLocalWorld(m);
        return;
    }
    ClearCheckpointMarker();
}

void GRaceStatus::ClearCheckpointMarker() {
    delete mCheckpointModel;
    // Nulling the pointer lets SetNextCheckpointPos create a new model later and makes repeated
    // calls harmless.
    mCheckpointModel = nullptr;
    if (mCheckpointEmitter) {
        mCheckpointEmitter->UnSubscribe();
        delete mCheckpointEmitter;
        mCheckpointEmitter = nullptr;
    }
}

// Racer states.

template <class Pred> int GRaceStatus::CountRacers(int who, Pred pred) const {
    // Shared by the state checks below. A who of 0 counts all racers; other values go through
    // Selects.
    int n = 0;
    for (int i = 0; i < mRacerCount; ++i)
        if ((who == 0 || Selects(mRacerInfo[i], who)) && pred(mRacerInfo[i]))
            ++n;
    return n;
}

void GRaceStatus::StateOverrideAll(int s) {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].SetState(static_cast<GRacerInfo::State>(s));
}

// Moves only racers that are exactly in the from state, so those ahead or behind keep theirs,
// unlike StateOverrideAll.
void GRaceStatus::StateCatchupAll(int from, int to) {
    for (int i = 0; i < mRacerCount; ++i)
        if (mRacerInfo[i].GetState() == from)
            mRacerInfo[i].SetState(static_cast<GRacerInfo::State>(to));
}

// States are treated as ordered, so a racer already past s has met it. With racers in states 2, 3
// and 5, asking for 2 is true and asking for 3 is false. With no racers the answer is true.
bool GRaceStatus::StateCheckAll(int s) const {
    return CountRacers(0, [s](const GRacerInfo &r) { return r.GetState() < s; }) == 0;
}

bool GRaceStatus::StateCheck(int s, int who) const {
    // A who that names neither group passes without counting anyone; a group with no racers in it
    // passes as well.
    if (who != kWho_Human && who != kWho_AI)
        return true;
    return CountRacers(who, [s](const GRacerInfo &r) { return r.GetState() < s; }) == 0;
}

bool GRaceStatus::StateRangeCheckAny(int lo, int hi, int who) const {
    return CountRacers(
               who, [lo, hi](const GRacerInfo &r) { return r.GetState() >= lo && r.GetState() <= hi; }) > 0;
}

bool GRaceStatus::StateCheckAny(int s, int who) const {
    return CountRacers(who, [s](const GRacerInfo &r) { return r.GetState() == s; }) > 0;
}

bool GRaceStatus::StateCheckAny(int s) const {
    return CountRacers(0, [s](const GRacerInfo &r) { return r.GetState() == s; }) > 0;
}

// True while exactly one matching racer is in the state, so it turns false again once a second one
// arrives.
bool GRaceStatus::StateCheckFirst(int s, int who) const {
    return CountRacers(who, [s](const GRacerInfo &r) { return r.GetState() == s; }) == 1;
}

bool GRaceStatus::StateCheckFirst(int s) const {
    return CountRacers(0, [s](const GRacerInfo &r) { return r.GetState() == s; }) == 1;
}

// Expects the racer's new state to be stored already, as it counts current states. If three racers
// go from state 1 to 2 one after another, the enter message for 2 goes out with the first and the
// exit message for 1 with the last.
void GRaceStatus::RacerStateChanged(int oldState, int newState) {
    // Without this, a lone racer set to the state it already has would announce entering it again.
    if (oldState == newState)
        return;
    if (!StateCheckAny(oldState))
        MRaceStateExit(static_cast<unsigned int>(oldState)).Post(GameplayPort());
    if (StateCheckFirst(newState))
        MRaceStateEnter(static_cast<unsigned int>(newState)).Post(GameplayPort());
}

// Finishing.

void GRaceStatus::Finish(int finishType) {
    // Ends the countdown first, whatever the finish type, so it does not run on after the race is
    // closed.
    MStopHurryUpTimer().Post(GameplayPort());
    const int type = GetRaceType();
    const bool drift = type >= GRace::kRaceType_Drift_Min && type < GRace::kRaceType_Drift_Max;
    for (int i = 0; i < mRacerCount; ++i) {
        GRacerInfo &r = mRacerInfo[i];
        // Racers that are not local are left alone, and those that have completed keep their
        // result.
        if (!r.GetIsLocalRacer() || r.IsFinishReason(GRacerInfo::kReason_Completed))
            continue;
        int reason = GRacerInfo::kReason_DidNotFinish;
        // Extrapolating gives every remaining local racer the unknown reason. A hurry-up finish in
        // a drift race does so only for AI racers, while humans are marked as not finishing. In
        // all other cases everyone left did not finish.
        if (finishType == kFinish_Extrapolate)
            reason = GRacerInfo::kReason_Unknown;
        else if (finishType == kFinish_HurryUp && drift)
            reason = r.GetIsHuman() ? GRacerInfo::kReason_DidNotFinish : GRacerInfo::kReason_Unknown;
        // To the scripts, which finish the racer (a reason 0 extrapolated); the
        // adapter would drop a reason 0.
        MNotifyRacerFinished(r.GetSimableHandle(), reason).Post(GameplayPort());
    }
}

// Has an effect only for a career boss race with a bin set, where the engage icons have to be
// brought up to date.
void GRaceStatus::RaceAbandoned() {
    if (mRaceContext == GRace::kRaceContext_Career && mRaceBin && mRaceParms && mRaceParms->GetIsBossRace())
        if (GManager *m = GManager::Get())
            m->RefreshEngageTriggerIcons();
}

void GRaceStatus::EndStopAll() {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].EndForceStop();
}

// Presentation.

void GRaceStatus::ShowTurnIndicator(int racerIndex, GRuntimeInstance *corner) {
    GRacerInfo *r = GetRacerInfo(racerIndex);
    if (!r || !corner)
        return;
    ISimable *s = r->GetSimable();
    // No corner hint is given to a driver facing the wrong way. A simable without the human AI
    // interface is not held back by this test.
    if (const IHumanAI *ai = s ? s->QueryInterface<IHumanAI>() : nullptr; ai && ai->IsFacingWrongWay())
        return;
    const IPlayer *player = r->GetPlayer();
    ETurnIndicatorOn::Create(player ? player->GetSettingsIndex() : 0, corner->Get(0x192E0068u).Get<int>(0),
                             corner->Get(0xFC205AEBu).Get<int>(0));
}

// Makes no wrong-way test, so an indicator that came on before the car turned around can still be
// switched off.
void GRaceStatus::HideTurnIndicator(int racerIndex) {
    const GRacerInfo *r = GetRacerInfo(racerIndex);
    if (!r)
        return;
    const IPlayer *player = r->GetPlayer();
    ETurnIndicatorOff::Create(player ? player->GetSettingsIndex() : 0);
}

// Loading.

bool GRaceStatus::IsAudioLoading() const {
    for (int i = 0; i < mRacerCount; ++i) {
        ISimable *s = mRacerInfo[i].GetSimable();
        const IAudible *a = s ? s->QueryInterface<IAudible>() : nullptr;
        // A racer without an audible interface is not waited for; the model check treats one
        // without a renderable interface the same way.
        if (a && !a->IsAudible())
            return true;
    }
    return false;
}

bool GRaceStatus::IsModelsLoading() const {
    for (int i = 0; i < mRacerCount; ++i) {
        ISimable *s = mRacerInfo[i].GetSimable();
        const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
        if (r && !r->IsRenderable())
            return true;
    }
    return false;
}

// Without a manager the stock cars do not hold up loading.
bool GRaceStatus::IsLoading() const {
    GManager *m = GManager::Get();
    return IsAudioLoading() || IsModelsLoading() || (m && !m->StockCarsLoaded());
}

void GRaceStatus::OnLoadComplete() {
    MLoadingComplete().Post(GameplayPort());
    // Update calls this whenever the flag is set and all loading is idle, so clearing it limits
    // the call to once per wait.
    mScriptWaitingForLoad = false;
    // The rides no car uses go, and what stays is packed together.
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    TheCarLoader.DefragmentPool();
}

// The per-tick step.

void GRaceStatus::Update(float dT) {
    // Runs in every play mode, as do the loading and music checks at the end; the racer work
    // happens only while racing.
    mHurryUpTimer.Update(dT);
    const int type = GetRaceType();
    const float elapsed = GetRaceTimeElapsed();
    // True on the one tick in which the clock passes the mark. With a dT of 0.02 and 30.01
    // elapsed, the previous value was 29.99 and the message goes out; a tick later both values are
    // past 30.
    if (DALInt(INT_EVENT_IS_MULTIPLAYER) && !mHurryUpTimer.IsRunning() && type >= GRace::kRaceType_Drag_Min &&
        type < GRace::kRaceType_Drag_Max && elapsed - dT < kDragHurryUpAt && elapsed >= kDragHurryUpAt)
        MStartHurryUpTimer(kDragHurryUpAt).Post(GameplayPort());
    // The warp stays pending and is tried again each roaming tick until the manager reports
    // success; 0 means none is wanted.
    if (mPlayMode == kPlayMode_Roaming && mWarpWhenInFreeRoam)
        if (GManager *m = GManager::Get(); m && m->WarpToMarker(mWarpWhenInFreeRoam, false))
            mWarpWhenInFreeRoam = 0;
    if (mPlayMode == kPlayMode_Racing && mRacerCount > 0) {
        int nAI = 0;
        for (int i = 0; i < mRacerCount; ++i)
            nAI += mRacerInfo[i].GetIsHuman() ? 0 : 1;
        // A human weighs as much as all AI racers together, and at least 1. With a human at 50
        // percent and three AI racers at 20, 30 and 40, the average is (3 * 50 + 90) / 6 = 40.
        const float humanWeight = static_cast<float>(nAI > 1 ? nAI : 1);
        float sum = 0.0f, weights = 0.0f;
        for (int i = 0; i < mRacerCount; ++i) {
            GRacerInfo &r = mRacerInfo[i];
            r.Update(dT);
            // A racer without a simable is still updated but does not pull the average.
            if (!r.GetSimable())
                continue;
            const float w = r.GetIsHuman() ? humanWeight : 1.0f;
            sum += w * r.mStats.mLocal.mPctRaceComplete;
            weights += w;
        }
        // The lower bound of 1 avoids dividing by zero when no racer has a simable.
        fAveragePercentComplete = sum / (weights > 1.0f ? weights : 1.0f);
        // Kept outside the loop so that all racers have been advanced for this tick before they
        // are ranked, and the splits are updated only after that.
        CalculateRankings();
        for (int i = 0; i < mRacerCount; ++i)
            mRacerInfo[i].UpdateSplits();
        const float limit = mRaceParms ? mRaceParms->GetTimeLimit() : 0.0f;
        MNotifyRaceTime(elapsed, mRaceParms && limit > 0.0f, GetRaceTimeRemaining()).Post(GameplayPort());
        // Whole seconds are compared, so a long tick taking the clock from 4.9 to 7.1 sends one
        // message, not three.
        const int whole = static_cast<int>(elapsed);
        if (whole > mLastSecondTickSent) {
            mLastSecondTickSent = whole;
            MNotifyRaceTimeSecTick(elapsed).Post(GameplayPort());
        }
        UpdateRevealedShortcuts();
        UpdateFinishFlareVisibility();
        // A positive limit also proves that mRaceParms is set, which the code below relies on.
        if (limit > 0.0f) {
            if (mRaceParms->GetIsChallengeSeriesRace() && type != GRace::kRaceType_Checkpoint) {
                // In a timed challenge race other than a checkpoint race, the clock stands still
                // while the player's pursuit is in cooldown. It is started again without a reset,
                // so it does not go back to the start time.
                if (mPlayerPursuitInCooldown) {
                    if (mRaceMasterTimer.IsRunning())
                        mRaceMasterTimer.Stop();
                } else if (!mRaceMasterTimer.IsRunning()) {
                    mRaceMasterTimer.Start();
                }
            }
            // Once the message is sent the flag stops this from repeating. If all racers have
            // completed, the flag stays clear, but then there is nobody left to finish either.
            if (!mTimeExpiredMsgSent && GetRaceTimeRemaining() <= 0.0f) {
                bool someoneRacing = false;
                for (int i = 0; i < mRacerCount; ++i)
                    someoneRacing |= !mRacerInfo[i].IsFinishReason(GRacerInfo::kReason_Completed);
                if (someoneRacing) {
                    MNotifyRaceTimeExpired().Post(GameplayPort());
                    mTimeExpiredMsgSent = true;
                }
                // Only humans are stopped and reported as not finishing here; AI racers are passed
                // over.
                for (int i = 0; i < mRacerCount; ++i) {
                    GRacerInfo &r = mRacerInfo[i];
                    if (!r.GetIsHuman() || r.IsFinishReason(GRacerInfo::kReason_Completed))
                        continue;
                    r.ForceStop();
                    MNotifyRacerFinished(r.GetSimableHandle(), GRacerInfo::kReason_DidNotFinish)
                        .Post(GameplayPort());
                }
            }
        }
    }
    // The script is released only when the racers, the track streamer and the car loader are all
    // idle.
    if (mScriptWaitingForLoad && !IsLoading() && !TheTrackStreamer.IsLoadingInProgress() &&
        !TheCarLoader.LoadingInProgress)
        OnLoadComplete();
    // With no sound system nothing can be pending, so the wait ends at once instead of lasting
    // forever.
    if (mWaitForMusicTransition && !(g_pQivXSound && g_pQivXSound->AreResourceLoadsPending())) {
        mWaitForMusicTransition = false;
        MNotifyAudioTransitionDone().Post(GameplayPort());
    }
    GPerformanceMatchManager::mObj.ShowGridPerformance();
}

// Hides the finish flare at the start of a looping race and brings it back once the field has
// moved on. mFinishFlareState is 0 before any change, 1 while hidden and 2 once shown again, which
// ends the work until ResetRaceData.
void GRaceStatus::UpdateFinishFlareVisibility() {
    if (!mRaceParms || !mRaceParms->GetIsLoopingRace())
        return;
    GTrigger *finish = mRaceParms->GetFinishTrigger();
    if (!finish || mFinishFlareState == 2)
        return;
    const float laps = static_cast<float>(mRaceParms->GetNumLaps());
    // With 4 laps, an average of 2 percent gives 8 and still counts as near, while 3 percent gives
    // 12 and does not.
    const bool near = fAveragePercentComplete * laps < kFinishFlareNear;
    // Already hidden and still near, so the search through the triggers can be skipped.
    if (near && mFinishFlareState == 1)
        return;
    GTrigger *flare = nullptr;
    // The trigger is matched by collection key, and if several match, the last one found is used.
    for (GObjectIterator<GTrigger> it(GTrigger::kFlag_FinishLine); it.IsValid(); it.Advance())
        if (it.GetInstance()->GetCollectionKey() == finish->GetCollectionKey())
            flare = it.GetInstance();
    if (!flare)
        return;
    bool changed = false;
    if (flare->IsEnabled() && near) {
        flare->Disable();
        mFinishFlareState = 1;
        changed = true;
    } else if (!flare->IsEnabled() && !near) {
        mFinishFlareState = 2;
        flare->Enable(true);
        changed = true;
    }
    if (changed)
        if (GManager *m = GManager::Get())
            m->RefreshWorldParticleEffects();
}

void GRaceStatus::ResetRaceData() {
    mFinishFlareState = 0;
    // A practice race starts every car as it came; otherwise damage carries
    // on from the last race.
    if (mRaceParms && mRaceParms->GetIsPracticeMode())
        ResetDamageOnAllOpponents(true);
    else if (GTorquewayGame *game = GTorquewayGame::mObj)
        for (int i = 0; i < mRacerCount; ++i)
            if (GIOpponent *opponent = mRacerInfo[i].GetOpponent())
                game->TransitionToRaceFromRace(opponent);
    for (int i = 0; i < kMaxRacers; ++i)
        mLazyRankingInfo[i] = &mRacerInfo[i];
    // Resets all slots but leaves mRacerCount alone, so the same racers can race again;
    // ClearRacers is the one that empties the field.
    for (GRacerInfo &r : mRacerInfo)
        r.Reset();
}

void GRaceStatus::SetupAIRaceLine() {
    // Until a race runs its activity, the debug race start's race is the
    // one being set up.
    const GRaceParameters *parms = GetRaceParameters();
    if (!parms && GRaceDatabase::mObj)
        parms = GRaceDatabase::mObj->GetStartupRace();
    if (!parms)
        return;
    const uint32_t layout = parms->GetTrackLayout();
    bool loaded = false;
    int index = 0;
    // A stored line for this track layout is preferred; one is generated only if none could be
    // loaded and SkipFE is off.
    if (WRaceLineManager *manager = WRaceLineManager::mInstance)
        if (manager->FindRaceLine(layout, index))
            loaded = manager->LoadRaceLine(layout);
    if (!loaded && !SkipFE && WRaceLine::s_instance)
        WRaceLine::s_instance->GenerateRaceLine(false, layout, false);
    // Has to come after the line is loaded or generated, so the speeds are worked out for the line
    // now in place.
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_PLAYERS)) {
        ISimable *simable = vehicle->GetSimable();
        if (IHumanAI *human = simable ? simable->QueryInterface<IHumanAI>() : nullptr)
            human->CalculateBestLineSpeeds();
    }
}

void GRaceStatus::ShutdownAIRaceLine() {
    if (WRaceLineManager::mInstance)
        WRaceLineManager::mInstance->UnloadCurrentRaceLine();
}

GRacerInfo *GRaceStatus::GetRacerInfoByOpponentId(unsigned int id) {
    for (int i = 0; i < mRacerCount; ++i)
        if (mRacerInfo[i].GetOpponent() && mRacerInfo[i].GetOpponent()->Id() == id)
            return &mRacerInfo[i];
    return nullptr;
}

// Only posts the finish message, as Finish does; the racer's own data is not changed here. Racers
// without an opponent are skipped.
void GRaceStatus::FinishDisconnected() {
    for (int i = 0; i < mRacerCount; ++i) {
        const GIOpponent *o = mRacerInfo[i].GetOpponent();
        if (o && o->GetStatus() == GIOpponent::kStatus_Disconnected)
            MNotifyRacerFinished(mRacerInfo[i].GetSimableHandle(), GRacerInfo::kReason_Disconnected)
                .Post(EventSys::Hash32("Gameplay"));
    }
}

void GRaceStatus::FinalizeStatistics() {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].FinalizeStatistics();
}

void GRaceStatus::CalculateStatistics() {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].CalculateStatistics();
}

void GRaceStatus::StoreStatistics() {
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].StoreStatistics();
}

namespace {
// Both view changes call this after assigning the render ports, so the HUD type is chosen with the
// new ports in place.
void ResetHuds() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        player->ResetHudType();
}
} // namespace

// Numbers the local players' ports from 1 in list order, undoing the -1 that ChangeToCinematicView
// gives to all but the first.
void GRaceStatus::ChangeToPlayerView() {
    int port = 1;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        player->SetRenderPort(port++);
    ResetHuds();
}

void GRaceStatus::ChangeToCinematicView() {
    bool first = true;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        player->SetRenderPort(first ? 1 : -1);
        first = false;
    }
    ResetHuds();
}

// No race, and any mode without a case of its own, gives the ordinary racing style.
DriverStyle GRace::RaceDriverStyle(const GRaceParameters *race) {
    switch (race ? GRaceParameters::GetRaceMode(race->GetRaceType()) : GRace::kRaceMode_None) {
    case GRace::kRaceMode_Drag:
        return STYLE_DRAG;
    case GRace::kRaceMode_Drift:
        return STYLE_DRIFT;
    case GRace::kRaceMode_HighSpeedChallenge:
        return STYLE_HIGH_SPEED;
    default:
        return STYLE_RACING;
    }
}

namespace {
const char *FinishReasonText(int reason) {
    switch (reason) {
    case GRacerInfo::kReason_Unknown:
        return "still racing";
    case GRacerInfo::kReason_Completed:
        return "completed";
    case GRacerInfo::kReason_CrossedFinish:
        return "crossed the finish";
    case GRacerInfo::kReason_DidNotFinish:
        return "did not finish";
    case GRacerInfo::kReason_KnockedOut:
        return "knocked out";
    case GRacerInfo::kReason_Totalled:
        return "totalled";
    case GRacerInfo::kReason_EngineBlown:
        return "engine blown";
    case GRacerInfo::kReason_Busted:
        return "busted";
    case GRacerInfo::kReason_ChallengeCompleted:
        return "challenge completed";
    case GRacerInfo::kReason_Disconnected:
        return "disconnected";
    case GRacerInfo::kReason_FalseStart:
        return "false start";
    default:
        return "other";
    }
}
} // namespace

void GRaceStatus::PrintResults() {
    // Brings the rankings up to date first, since the printed order depends on them.
    CalculateRankings();
    // Pointers are sorted rather than the racers themselves, because a racer's slot in mRacerInfo
    // is also its index.
    const GRacerInfo *order[kMaxRacers] = {};
    const int n = mRacerCount < kMaxRacers ? mRacerCount : kMaxRacers;
    for (int i = 0; i < n; ++i)
        order[i] = &mRacerInfo[i];
    // Unranked racers (0) go last, in racer order.
    std::stable_sort(order, order + n, [](const GRacerInfo *a, const GRacerInfo *b) {
        const int ra = a->GetRanking() > 0 ? a->GetRanking() : kMaxRacers + 1;
        const int rb = b->GetRanking() > 0 ? b->GetRanking() : kMaxRacers + 1;
        return ra < rb;
    });
    for (int i = 0; i < n; ++i)
        bPrintf("GRaceStatus: result %d: \"%s\", %s, %.2f s\n", order[i]->GetRanking(), order[i]->GetName(),
                FinishReasonText(order[i]->GetFinishReason()), static_cast<double>(order[i]->GetRaceTime()));
}
