/*
 * Feeds the announcer from two sides: game messages, handled as they arrive, and conditions that
 * have to be watched over time. The constructor subscribes the handlers, which look the announcer
 * up through SoundAI::mInstance and do without it when there is none. Update is run by the
 * watcher's observation task and picks its checks by race mode. The checks share mTracking, whose
 * bits say which timers or manoeuvres are in progress, and Reset clears them together with the
 * said-once flags.
 */
#include "Speech/SpeechObserver.hpp"

#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MCountdownDone.hpp"
#include "Generated/Messages/MEnterPostRaceFlow.hpp"
#include "Generated/Messages/MEnterRaceOverFlow.hpp"
#include "Generated/Messages/MHubEntered.hpp"
#include "Generated/Messages/MHubEventStarted.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyAbandoned.hpp"
#include "Generated/Messages/MNotifyExitEvent.hpp"
#include "Generated/Messages/MNotifyExitStaging.hpp"
#include "Generated/Messages/MNotifyKnockedOut.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MNotifyRaceStarted.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "Generated/Messages/MNotifyRoamStarted.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Generated/Messages/MNotifyStagingEntered.hpp"
#include "Generated/Messages/MRaceDone.hpp"
#include "Generated/Messages/MReturnToHub.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Generated/Messages/MWheelieEnd.hpp"
#include "Generated/Messages/MWheelieStart.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/SoundAI.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "eventsys/EventHash.hpp"

#include <cmath>

namespace Speech {

namespace {

// The game's common message port.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);

// Binds a member to a message port. The handler holds a pointer to the observer, so the returned
// handle must be kept and destroyed before the observer goes.
template <class M, class C>
Zodeze::HHANDLER On(C *that, void (C::*member)(const M &), EventSys::Hash32 port) {
    return Zodeze::Handler::MemberHandler<M, C>(that, member)._AddToPort(port);
}

// Null when there is no watcher, and also while the watcher is being destroyed, because it nulls
// its announcer before deleting the observer.
PAAnnouncer *Announcer() {
    return SoundAI::mInstance ? SoundAI::mInstance->mPAAnnouncer : nullptr;
}

// A racer is the player when its simable says so.
bool IsPlayer(HSIMABLE racer) {
    const ISimable *simable = racer != HSIMABLE{} ? FindSimable(racer) : nullptr;
    return simable && simable->IsPlayer();
}

ISimable *PlayerSimable() {
    IPlayer *player = FirstLocalPlayer();
    return player ? player->GetSimable() : nullptr;
}

const GRacerInfo *PlayerRacer() {
    ISimable *player = PlayerSimable();
    return player && GRaceStatus::Exists() ? GRaceStatus::Get().GetRacerInfo(player) : nullptr;
}

// No race, or a race without parameters, reads as kRaceMode_None, so the callers' mode tests
// simply fail.
int RaceMode() {
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    return parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_None;
}

// Seconds since a world-clock stamp.
float Elapsed(const Timer &since) {
    // One tick of packed time is 0.00025 seconds, so 8000 ticks make 2 seconds.
    return static_cast<float>((WorldTimer - since).GetPackedTime()) * 0.00025f;
}

void Took(const char *what) {
    SndLog("speech observer: %s", what);
}

} // namespace

Observer::Observer() {
    // The three speech status handlers take the same message type and are told apart only by port,
    // so a wrong port here would count an event under the wrong heading.
    mMsgNotifyEventStart =
        On<MNotifySpeechStatus>(this, &Observer::MessageEventStart, EventSys::Hash32("PlayStart"));
    mMsgNotifyEventCompletion = On<MNotifySpeechStatus>(this, &Observer::MessageEventComplete, kGameplayPort);
    mMsgNotifyEventFailed =
        On<MNotifySpeechStatus>(this, &Observer::MessageEventFailed, EventSys::Hash32("NoSentence"));
    mMsgRaceStarted = On<MNotifyRaceStarted>(this, &Observer::MessageRaceStart, kGameplayPort);
    mMsgRacerStarted = On<MNotifyRacerStarted>(this, &Observer::MessageRacerStarted, kGameplayPort);
    mMsgRaceFinished = On<MEnterPostRaceFlow>(this, &Observer::MessageRaceFinished, kGameplayPort);
    mMsgRoamStarted = On<MNotifyRoamStarted>(this, &Observer::MessageRoamStart, kGameplayPort);
    mMsgEnterHub = On<MHubEntered>(this, &Observer::MessageEnterHub, kGameplayPort);
    mMsgRaceAbandoned = On<MNotifyAbandoned>(this, &Observer::MessageRaceAbandon, kGameplayPort);
    mMsgRaceOver = On<MEnterRaceOverFlow>(this, &Observer::MessageRaceOver, kGameplayPort);
    mMsgHubEventStarted = On<MHubEventStarted>(this, &Observer::MessageHubEventStarted, kGameplayPort);
    mMsgCountdownDone = On<MCountdownDone>(this, &Observer::MessageCountdownDone, kGameplayPort);
    mMsgLapFinished = On<MNotifyLapFinished>(this, &Observer::MessageLapFinished, kGameplayPort);
    mMsgWheelieStart = On<MWheelieStart>(this, &Observer::MessageWheelieStart, kGameplayPort);
    mMsgWheelieEnd = On<MWheelieEnd>(this, &Observer::MessageWheelieEnd, kGameplayPort);
    mMsgKnockedOut = On<MNotifyKnockedOut>(this, &Observer::MessageKnockedOut, kGameplayPort);
    mMsgRacerFinished = On<MNotifyRacerFinished>(this, &Observer::MessageRacerFinished, kGameplayPort);
    mMsgNISFlagGirlStart = On<MNISFlagGirlStart>(this, &Observer::MessageNISFlagGirlStart, kGameplayPort);
    mMsgEnterStaging = On<MNotifyStagingEntered>(this, &Observer::MessageEnterStaging, kGameplayPort);
    mMsgExitStaging = On<MNotifyExitStaging>(this, &Observer::MessageExitStaging, kGameplayPort);
    mMsgExitEvent = On<MNotifyExitEvent>(this, &Observer::MessageExitEvent, kGameplayPort);
    mMsgTriggerEnter = On<MTriggerEnter>(this, &Observer::MessageTriggerEnter, kGameplayPort);
    mMsgRacerReady = On<MNotifyRacerReady>(this, &Observer::MessageRacerReady, kGameplayPort);
    mMsgFrontendScreen =
        On<MControlRouteweaver>(this, &Observer::MessageFrontendScreen, EventSys::Hash32("FrontendScreen"));
    mMsgReturnHub = On<MReturnToHub>(this, &Observer::MessageReturnToHub, kGameplayPort);
    mMsgRaceDone = On<MRaceDone>(this, &Observer::MessageRaceDone, kGameplayPort);
    mMsgPlayerDriftProgress =
        On<MMiscSound>(this, &Observer::MessagePlayerDriftProgress, EventSys::Hash32("PlayerDriftProgress"));
}

// Mirrors the constructor: a subscription added there needs its Destroy here, or its port would go
// on calling a deleted observer.
Observer::~Observer() {
    Zodeze::Handler::Destroy(mMsgNotifyEventStart);
    Zodeze::Handler::Destroy(mMsgNotifyEventCompletion);
    Zodeze::Handler::Destroy(mMsgNotifyEventFailed);
    Zodeze::Handler::Destroy(mMsgRaceStarted);
    Zodeze::Handler::Destroy(mMsgRacerStarted);
    Zodeze::Handler::Destroy(mMsgRaceFinished);
    Zodeze::Handler::Destroy(mMsgRoamStarted);
    Zodeze::Handler::Destroy(mMsgEnterHub);
    Zodeze::Handler::Destroy(mMsgRaceAbandoned);
    Zodeze::Handler::Destroy(mMsgRaceOver);
    Zodeze::Handler::Destroy(mMsgHubEventStarted);
    Zodeze::Handler::Destroy(mMsgCountdownDone);
    Zodeze::Handler::Destroy(mMsgLapFinished);
    Zodeze::Handler::Destroy(mMsgWheelieStart);
    Zodeze::Handler::Destroy(mMsgWheelieEnd);
    Zodeze::Handler::Destroy(mMsgKnockedOut);
    Zodeze::Handler::Destroy(mMsgRacerFinished);
    Zodeze::Handler::Destroy(mMsgNISFlagGirlStart);
    Zodeze::Handler::Destroy(mMsgEnterStaging);
    Zodeze::Handler::Destroy(mMsgExitStaging);
    Zodeze::Handler::Destroy(mMsgExitEvent);
    Zodeze::Handler::Destroy(mMsgTriggerEnter);
    Zodeze::Handler::Destroy(mMsgRacerReady);
    Zodeze::Handler::Destroy(mMsgFrontendScreen);
    Zodeze::Handler::Destroy(mMsgReturnHub);
    Zodeze::Handler::Destroy(mMsgRaceDone);
    Zodeze::Handler::Destroy(mMsgPlayerDriftProgress);
}

void Observer::MessageEventStart(const MNotifySpeechStatus &) {
    ++mEventsStarted;
}

void Observer::MessageEventComplete(const MNotifySpeechStatus &) {
    ++mEventsCompleted;
}

void Observer::MessageEventFailed(const MNotifySpeechStatus &) {
    ++mEventsFailed;
}

void Observer::MessageRaceStart(const MNotifyRaceStarted &) {
    Took("race started");
    if (PAAnnouncer *a = Announcer())
        a->Play_CountDown();
}

// MessageCountdownDone calls StartRace as well, so a start that sends both messages reaches it
// twice.
void Observer::MessageRacerStarted(const MNotifyRacerStarted &message) {
    Took("racer started");
    PAAnnouncer *a = Announcer();
    if (a && IsPlayer(message.fRacer))
        a->StartRace();
}

void Observer::MessageRaceFinished(const MEnterPostRaceFlow &) {
    Took("post-race flow");
    if (PAAnnouncer *a = Announcer())
        a->RaceFinished();
}

void Observer::MessageRoamStart(const MNotifyRoamStarted &) {}

void Observer::MessageEnterHub(const MHubEntered &) {}

void Observer::MessageRaceAbandon(const MNotifyAbandoned &) {}

void Observer::MessageRaceOver(const MEnterRaceOverFlow &) {}

// Releases the module's resource and clears playback before the last race's details are reset, so
// old lines do not run on into the new event.
void Observer::MessageHubEventStarted(const MHubEventStarted &) {
    Took("hub event started");
    if (Module *m = Manager::GetSpeechModule(PA_SPEECH_MODULE))
        m->ReleaseResource();
    Manager::ClearPlayback();
    if (PAAnnouncer *a = Announcer())
        a->ResetSpeechInfoFromLastRace();
}

void Observer::MessageCountdownDone(const MCountdownDone &) {
    Took("countdown done");
    if (PAAnnouncer *a = Announcer())
        a->StartRace();
}

// Laps of other racers, and laps in modes other than Grip, are ignored.
void Observer::MessageLapFinished(const MNotifyLapFinished &message) {
    if (!IsPlayer(message.fRacer) || RaceMode() != GRace::kRaceMode_Grip)
        return;
    Took("player's lap finished");
    if (PAAnnouncer *a = Announcer())
        a->GripLapFinished();
    const GRacerInfo *player = PlayerRacer();
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    // True when one lap is left: in a 3-lap race, once 2 laps are completed.
    if (player && parms && player->mStats.mArbitrated.mLapsCompleted == parms->GetNumLaps() - 1)
        MControlRouteweaver(false, 0, 0, 0).Post(EventSys::Hash32("PlayerLastLap"));
}

void Observer::MessageWheelieStart(const MWheelieStart &) {}

void Observer::MessageWheelieEnd(const MWheelieEnd &) {}

void Observer::MessageKnockedOut(const MNotifyKnockedOut &) {}

// A totalled car is reported for whichever racer it was, but a disqualification only for the
// player, and only after a false start or a blown engine. Other reasons give no line here.
void Observer::MessageRacerFinished(const MNotifyRacerFinished &message) {
    PAAnnouncer *a = Announcer();
    if (!a)
        return;
    Took("racer finished");
    if (message.fReason == GRacerInfo::kReason_Totalled)
        a->RacerTotalled(message.fRacer);
    if (IsPlayer(message.fRacer) && (message.fReason == GRacerInfo::kReason_FalseStart ||
                                     message.fReason == GRacerInfo::kReason_EngineBlown))
        a->PlayerDisqualified(message.fReason);
}

void Observer::MessageNISFlagGirlStart(const MNISFlagGirlStart &) {}

// The flag and duration that arm the staging line in Update are taken from the player's message
// only, while mDragStaging is raised by any racer's.
void Observer::MessageEnterStaging(const MNotifyStagingEntered &message) {
    Took("staging entered");
    if (IsPlayer(message.fRacer)) {
        mStagingEntered = true;
        mStagingDuration = message.fStagingDuration;
    }
    mDragStaging = true;
}

void Observer::MessageExitStaging(const MNotifyExitStaging &) {
    mDragStaging = false;
}

void Observer::MessageExitEvent(const MNotifyExitEvent &) {
    Took("event left");
    if (PAAnnouncer *a = Announcer())
        a->ExitEvent();
}

void Observer::MessageTriggerEnter(const MTriggerEnter &message) {
    PAAnnouncer *a = Announcer();
    if (a && GRaceStatus::Exists())
        a->CornerTriggerEnter(message.fElement, message.fSender.GetCollectionKey());
}

// Reset runs for any racer's message, with or without an announcer, so the said-once flags and a
// pending staging line are cleared each time.
void Observer::MessageRacerReady(const MNotifyRacerReady &message) {
    Took("racer ready");
    PAAnnouncer *a = Announcer();
    if (a && IsPlayer(message.fRacer))
        a->NISFlagGirlStart();
    Reset();
}

void Observer::MessageFrontendScreen(const MControlRouteweaver &message) {
    if (message.fPathControl != 8)
        return;
    Took("career hub shown");
    if (PAAnnouncer *a = Announcer())
        a->EnterHub();
}

void Observer::MessageReturnToHub(const MReturnToHub &) {}

void Observer::MessageRaceDone(const MRaceDone &) {
    Took("race done");
    if (PAAnnouncer *a = Announcer())
        a->RaceDone();
}

// The message's sound id field carries the drift progress on this port.
void Observer::MessagePlayerDriftProgress(const MMiscSound &message) {
    PAAnnouncer *a = Announcer();
    if (a && GRaceStatus::Exists())
        a->SetPlayerDriftProg(message.fSoundID);
}

// --- Per frame ----------------------------------------------------------------

void Observer::Reset() {
    // State -1 makes the next Update spend its last step returning to 0 instead of refreshing the
    // forward vectors. Clearing mTracking is enough to restart the staging and off-track timers,
    // since each is stamped anew when its bit is next set. The previous damage value is kept.
    ChangeStateTo(-1);
    mBusy = 0;
    mWeather = mTunnel = 0;
    mStagingEntered = false;
    mTracking = 0;
    mSaidOffTheLine = mDragRaceHalfCompleteTriggered = mSaid50PctOfLastGripLap = false;
    mFwPlayer = mFwRoad = UMath::Vector3{0.0f, 0.0f, 0.0f};
}

// Stores the car's and the road's forward vectors. Update calls this last, so Assess180 works with
// vectors from an earlier pass. A missing body or nav leaves the matching vector as it was.
void Observer::CullCheck() {
    ISimable *player = PlayerSimable();
    IVehicleAI *ai = player ? player->QueryInterface<IVehicleAI>() : nullptr;
    if (!ai)
        return;
    if (const IRigidBody *body = player->GetRigidBody())
        body->GetForwardVector(mFwPlayer);
    if (const WRoadNav *nav = ai->GetDriveToNav())
        mFwRoad = nav->GetForwardVector();
}

// Damage and idling are checked in every race mode, the rest by mode. The race must have
// parameters, because the Grip branch reads the lap count from them without a further test.
void Observer::Update() {
    GRaceStatus *race = GRaceStatus::Exists() ? &GRaceStatus::Get() : nullptr;
    if (race && race->GetRaceParameters()) {
        ISimable *player = PlayerSimable();
        const GRacerInfo *info = player ? race->GetRacerInfo(player) : nullptr;
        const IChassis *chassis = player ? player->QueryInterface<IChassis>() : nullptr;
        // Radians to degrees: 0.5 becomes about 28.6.
        const float wheelie = chassis ? chassis->GetWheelieAngle() * 57.29578f : 0.0f;
        AssessPlayerDamage();
        AssessPlayerIdle();
        SoundAI *ai = SoundAI::mInstance;
        PAAnnouncer *a = Announcer();
        const bool racing = info && info->GetIsStillRacing() && info->GetRaceTime() > 0.1f;
        switch (RaceMode()) {
        case GRace::kRaceMode_Drag:
            if (info && ai) {
                // Both drag lines are said once per race: their flags are set even when no
                // announcer was there to speak, and only Reset lowers them.
                if (info->GetRaceTime() > 0.1f && !mSaidOffTheLine &&
                    ai->mTune.DragOfflineDistance() <= info->mStats.mLocal.mDistanceDriven) {
                    if (a)
                        a->OffTheLine(wheelie);
                    mSaidOffTheLine = true;
                }
                if (!mDragRaceHalfCompleteTriggered && info->mStats.mLocal.mPctRaceComplete >= 50.0f) {
                    if (a)
                        a->DragRaceHalfComplete();
                    mDragRaceHalfCompleteTriggered = true;
                }
            }
            if (mStagingEntered) {
                // The wait is timed from the first Update that sees the flag, not from the message
                // itself. The tracking bit keeps later passes from moving the stamp.
                if (!(mTracking & kStagingTimer)) {
                    mTracking |= kStagingTimer;
                    mCurrentStagingTime = WorldTimer;
                }
                const float pct = ai ? ai->mTune.PctOfStagingTime() : 0.0f;
                // With a staging duration of 8 and a share of 0.5 the line comes after 4 seconds.
                // Lowering mStagingEntered then lets the next Update clear the timer bit.
                if (mStagingDuration * pct <= Elapsed(mCurrentStagingTime)) {
                    if (a)
                        a->EnterStaging();
                    mStagingEntered = false;
                    mStagingDuration = 0.0f;
                }
            } else {
                mTracking &= ~kStagingTimer;
            }
            break;
        case GRace::kRaceMode_Grip:
            if (info) {
                const GRacerInfo *leader = race->GetRaceLeader();
                if (leader && a && ai) {
                    float remaining = race->GetRaceLength() - info->mStats.mLocal.mDistanceDriven;
                    if (remaining < 0.0f)
                        remaining = 0.0f;
                    const float threshold = ai->mTune.GripCommentDistanceThreshold();
                    // Fires once, when the leader is more than 40 percent through the last lap;
                    // with 3 laps that means 2 completed. The distance left is the player's, not
                    // the leader's, so a player close to the finish hears nothing.
                    if (leader->mStats.mArbitrated.mLapsCompleted ==
                            race->GetRaceParameters()->GetNumLaps() - 1 &&
                        !mSaid50PctOfLastGripLap && leader->mStats.mLocal.mPctLapComplete > 40.0f &&
                        threshold <= remaining) {
                        a->Play_GripRaceProgress(Ruri::Type_GripRaceComplete_50__of_first_lap);
                        mSaid50PctOfLastGripLap = true;
                    }
                    // Fills a silence of more than 5, read straight from the manager rather than
                    // from the watcher's mDeadAir, which is held at 0 while cop speech is busy.
                    if (racing && Manager::m_deadair > 5.0f && threshold <= remaining)
                        a->Play_GripFiller();
                }
                if (racing)
                    AssessOffTrack();
            }
            break;
        case GRace::kRaceMode_Drift:
            AssessWrongDirection();
            Assess180();
            if (racing)
                AssessOffTrack();
            break;
        default:
            break;
        }
    }
    // The first pass after a Reset only moves the state back to 0; the vectors are refreshed from
    // the next one on.
    if (mState == 0)
        CullCheck();
    else
        ChangeStateTo(0);
}

// The bit follows the latest reading and is not latched: it drops as soon as the player faces the
// right way.
void Observer::AssessWrongDirection() {
    if (SoundAI::mInstance && SoundAI::PlayerWrongWay())
        mTracking |= kWrongWay;
    else
        mTracking &= ~kWrongWay;
}

// Times one unbroken spell off the road, to either side; a single reading within the limit ends
// it. The two lines do not exclude each other: with limits of 2 and 5 seconds, a spell of 6 calls
// both, and does so again on each further pass.
void Observer::AssessOffTrack() {
    SoundAI *ai = SoundAI::mInstance;
    ISimable *player = PlayerSimable();
    const IVehicleAI *vai = player ? player->QueryInterface<IVehicleAI>() : nullptr;
    if (!ai || !vai)
        return;
    const bool off = std::fabs(vai->GetRoadOffset()) > ai->mTune.OffTrackDistanceThreshold();
    if (!off) {
        mTracking &= ~kOffTrackTimer;
        return;
    }
    if (!(mTracking & kOffTrackTimer)) {
        mTracking |= kOffTrackTimer;
        mAmountTimeOffTrack = WorldTimer;
    }
    const float t = Elapsed(mAmountTimeOffTrack);
    PAAnnouncer *a = Announcer();
    if (!a)
        return;
    if (ai->mTune.TimeOffTrack() <= t)
        a->Play_OffTrack();
    if (ai->mTune.TimeLostOffTrack() <= t)
        a->Play_LostOffTrack();
}

// SoundAI::SyncPlayers renews the stamp while the car moves, so its age is the time spent stopped.
// Renewing it after the line means a full period must pass before the next one.
void Observer::AssessPlayerIdle() {
    SoundAI *ai = SoundAI::mInstance;
    PAAnnouncer *a = Announcer();
    const GRacerInfo *info = PlayerRacer();
    if (!ai || !a || !info || !info->GetIsStillRacing() || info->GetRaceTime() <= 0.1f)
        return;
    if (Elapsed(ai->mT_reallylowspeed) >= ai->mTune.MinTimeConsideredStopped()) {
        a->Play_InIdle();
        ai->mT_reallylowspeed = WorldTimer;
    }
}

// The trigger is up only for the pass in which the scaled damage changed: going from level 0.2 to
// 0.6 raises it, and the next equal reading lowers it. A missing car state reads as 0 and can
// count as a change too.
void Observer::AssessPlayerDamage() {
    ISimable *player = PlayerSimable();
    const QivX_CarState *state = player ? QivX_CarState::FindHSIMABLE(player->GetInstanceHandle()) : nullptr;
    const float damage = state ? state->mDamageLevel * 3.0f : 0.0f;
    mTriggerPACrash = damage != mPrevPlayerDamageVal;
    mPrevPlayerDamageVal = damage;
}

// Follows the car turning against the road by the dot product f, where 0.7 is roughly 45 degrees
// off. kTurnAround marks a turn in progress and kTurnAroundReversed one that has come round. While
// f is 0.7 or more and nothing has reversed, the time stamp is kept fresh.
void Observer::Assess180() {
    SoundAI *ai = SoundAI::mInstance;
    if (!ai)
        return;
    const float f = SoundAI::CalcFWVec_Road_Car();
    auto cancel = [this] {
        // Leaves kTurnAroundReversed alone, as both callers run only while it is clear.
        mTracking &= ~kTurnAround;
        mT_unstable = WorldTimer;
        datapts = 0;
        startpos = UMath::Vector3{0.0f, 0.0f, 0.0f};
    };
    if (f >= 0.7f && !(mTracking & kTurnAroundReversed))
        mT_unstable = WorldTimer;
    if (f < 0.7f && !(mTracking & (kTurnAround | kTurnAroundReversed))) {
        // Saves where the turn began: the road direction for the later comparison and the position
        // for the range check.
        mDotTrack = f;
        fw0 = mFwRoad;
        mTracking |= kTurnAround;
        datapts = 0;
        startpos = ai->mPlayerPos;
    }
    if (!(mTracking & kTurnAround))
        return;
    // The turn must keep going the same way. Readings of 0.5, 0.1 and -0.4 bring datapts to 3, the
    // opening one included, and a following 0.0 cancels the attempt because f has risen. An equal
    // reading still counts.
    if (f > -0.7f && !(mTracking & kTurnAroundReversed)) {
        if (mDotTrack < f) {
            cancel();
        } else {
            mDotTrack = f;
            ++datapts;
        }
    }
    // Too few readings leave the attempt open, but datapts does not grow while f is at or below
    // -0.7. With enough of them, the straight-line distance from the start decides: moving by 3 in
    // x and 4 in z makes 5.
    if (f <= -0.7f && !(mTracking & kTurnAroundReversed) && datapts >= ai->mTune.MinContigFramesFor180()) {
        const UMath::Vector3 &p = ai->mPlayerPos;
        const float dx = p.x - startpos.x, dy = p.y - startpos.y, dz = p.z - startpos.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > ai->mTune.MaxRangeFor180()) {
            cancel();
        } else {
            mTracking |= kTurnAroundReversed;
            mT_unstable = WorldTimer;
        }
    }
    if (mTracking & kTurnAroundReversed) {
        // Compares the stored car direction with the road direction saved at the start, not the
        // present road, so a bend met during the turn does not alter the reference.
        const float d = mFwPlayer.x * fw0.x + mFwPlayer.y * fw0.y + mFwPlayer.z * fw0.z;
        if (d <= -0.7f && Elapsed(mT_unstable) <= ai->mTune.MaxTimeFor180())
            return;
        if (d <= -0.7f) {
            Took("turn-around");
            if (PAAnnouncer *a = Announcer())
                a->Play_InSpin();
        }
        mTracking &= ~(kTurnAround | kTurnAroundReversed);
        mT_unstable = WorldTimer;
        datapts = 0;
    }
}

} // namespace Speech
