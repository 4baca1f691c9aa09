/*
 * Declares a speech flow with two kinds of entry: Message methods that each take one game message,
 * and argument-free Assess checks beside the overridden Update. Each Message method is matched by
 * one handler handle among the fields, in the same order. What one call learns can reach a later
 * one through the object's own state: tracking bits, timers, flags and saved vectors. That state
 * and the handles belong to a single object, which cannot be copied.
 */
#pragma once
// The speech observer: listens to the race and the career for the moments the
// announcer speaks of.

#include "Misc/Timer.hpp"
#include "Speech/SpeechFlow.hpp"
#include "UMath/UMath.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdint>

// Forward declarations are enough because the handlers take their messages by const reference.
// Code that reads a message's members needs its full definition.
class MControlRouteweaver;
class MCountdownDone;
class MEnterPostRaceFlow;
class MEnterRaceOverFlow;
class MHubEntered;
class MHubEventStarted;
class MMiscSound;
class MNISFlagGirlStart;
class MNotifyAbandoned;
class MNotifyExitEvent;
class MNotifyExitStaging;
class MNotifyKnockedOut;
class MNotifyLapFinished;
class MNotifyRaceStarted;
class MNotifyRacerFinished;
class MNotifyRacerReady;
class MNotifyRacerStarted;
class MNotifyRoamStarted;
class MNotifySpeechStatus;
class MNotifyStagingEntered;
class MRaceDone;
class MReturnToHub;
class MTriggerEnter;
class MWheelieEnd;
class MWheelieStart;
class PAAnnouncer;

namespace Speech {

// What the observer has noticed (kept empty here).
struct observations {
    // Has no initialiser of its own, so a bare local would hold garbage; the observer's member is
    // zeroed by its braces.
    int count;
};

// The values are consecutive ordinals, not bits: 3 means Collision_Cop_Suspect, not 1 and 2
// together. To keep one in a mask, shift 1 by the value; the highest, 17, fits in 32 bits.
enum SpeechObservations {
    None = 0,
    Collision_Cop_Cop = 1,
    Collision_Cop_Traffic = 2,
    Collision_Cop_Suspect = 3,
    Collision_Cop_World = 4,
    Collision_Suspect_World = 5,
    Collision_Suspect_Suspect = 6,
    Collision_Suspect_Traffic = 7,
    Collision_Suspect_Structure = 8,
    Collision_Suspect_Tree = 9,
    Collision_Suspect_Guardrail = 10,
    Collision_Suspect_Train = 11,
    Collision_Suspect_Semi = 12,
    Collision_Suspect_GasStation = 13,
    Collision_Suspect_Spikebelt = 14,
    Behavior_Suspect_Spunout = 15,
    Behavior_Suspect_Airborne = 16,
    Behavior_Suspect_Rollover = 17,
    // Counts None as well, so it stands one above the last value. A new entry goes before it and
    // raises it by one.
    NUM_OBSERVATIONS = 18,
};

// Turns race messages and the player's driving into the announcer's calls;
// it schedules no speech of its own.
class Observer : public SpeechFlow {
public:
    // Bits of mTracking.
    enum : uint32_t {
        // Each constant is a single bit, so several states can hold at once: kTurnAround with
        // kWrongWay is 0x4001. Set with OR and clear with AND of the complement, or the other
        // states are lost.
        kTurnAround = 0x1,
        kTurnAroundReversed = 0x10,
        kWrongWay = 0x4000,
        kStagingTimer = 0x8000,
        kOffTrackTimer = 0x10000,
    };

    Observer();
    ~Observer() override;
    // A copy would carry the same handler handles as the original, leaving two objects with a
    // claim to each.
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

    void Update() override;
    bool IsTransitionable() override { return true; }
    void Reset() override;
    virtual void CullCheck();

    // The five checks take nothing and return nothing, so their results can show only in state or
    // in the calls they make.
    void AssessWrongDirection();
    void AssessOffTrack();
    void AssessPlayerIdle();
    void AssessPlayerDamage();
    void Assess180();

    // These first three handlers share one message type, so the type alone cannot tell start,
    // completion and failure apart; each has its own handle.
    void MessageEventStart(const MNotifySpeechStatus &message);
    void MessageEventComplete(const MNotifySpeechStatus &message);
    void MessageEventFailed(const MNotifySpeechStatus &message);
    void MessageRaceStart(const MNotifyRaceStarted &message);
    void MessageRacerStarted(const MNotifyRacerStarted &message);
    void MessageRaceFinished(const MEnterPostRaceFlow &message);
    void MessageRoamStart(const MNotifyRoamStarted &message);
    void MessageEnterHub(const MHubEntered &message);
    void MessageRaceAbandon(const MNotifyAbandoned &message);
    void MessageRaceOver(const MEnterRaceOverFlow &message);
    void MessageHubEventStarted(const MHubEventStarted &message);
    void MessageCountdownDone(const MCountdownDone &message);
    void MessageLapFinished(const MNotifyLapFinished &message);
    void MessageWheelieStart(const MWheelieStart &message);
    void MessageWheelieEnd(const MWheelieEnd &message);
    void MessageKnockedOut(const MNotifyKnockedOut &message);
    void MessageRacerFinished(const MNotifyRacerFinished &message);
    void MessageNISFlagGirlStart(const MNISFlagGirlStart &message);
    void MessageEnterStaging(const MNotifyStagingEntered &message);
    void MessageExitStaging(const MNotifyExitStaging &message);
    void MessageExitEvent(const MNotifyExitEvent &message);
    void MessageTriggerEnter(const MTriggerEnter &message);
    void MessageRacerReady(const MNotifyRacerReady &message);
    void MessageFrontendScreen(const MControlRouteweaver &message);
    void MessageReturnToHub(const MReturnToHub &message);
    void MessageRaceDone(const MRaceDone &message);
    void MessagePlayerDriftProgress(const MMiscSound &message);

    // Value-initialised, so a handle has a definite value before it is first assigned. A new
    // Message method needs a handle here too.
    Zodeze::HHANDLER mMsgNotifyEventStart{};
    Zodeze::HHANDLER mMsgNotifyEventCompletion{};
    Zodeze::HHANDLER mMsgNotifyEventFailed{};
    Zodeze::HHANDLER mMsgRaceStarted{};
    Zodeze::HHANDLER mMsgRacerStarted{};
    Zodeze::HHANDLER mMsgRaceFinished{};
    Zodeze::HHANDLER mMsgRoamStarted{};
    Zodeze::HHANDLER mMsgEnterHub{};
    Zodeze::HHANDLER mMsgRaceAbandoned{};
    Zodeze::HHANDLER mMsgRaceOver{};
    Zodeze::HHANDLER mMsgHubEventStarted{};
    Zodeze::HHANDLER mMsgCountdownDone{};
    Zodeze::HHANDLER mMsgLapFinished{};
    Zodeze::HHANDLER mMsgWheelieStart{};
    Zodeze::HHANDLER mMsgWheelieEnd{};
    Zodeze::HHANDLER mMsgKnockedOut{};
    Zodeze::HHANDLER mMsgRacerFinished{};
    Zodeze::HHANDLER mMsgNISFlagGirlStart{};
    Zodeze::HHANDLER mMsgEnterStaging{};
    Zodeze::HHANDLER mMsgExitStaging{};
    Zodeze::HHANDLER mMsgExitEvent{};
    Zodeze::HHANDLER mMsgTriggerEnter{};
    Zodeze::HHANDLER mMsgRacerReady{};
    Zodeze::HHANDLER mMsgFrontendScreen{};
    Zodeze::HHANDLER mMsgReturnHub{};
    Zodeze::HHANDLER mMsgRaceDone{};
    Zodeze::HHANDLER mMsgPlayerDriftProgress{};

    observations mObservations{};
    uint32_t mObserveMask = 0;
    SpeechObservations mLastEvent = None;
    uint32_t mTracking = 0;
    // The four timers have no initialiser here, so their starting state comes from Timer's default
    // constructor.
    Timer mT_unstable;
    Timer mT_wrongdir;
    Timer mAmountTimeOffTrack;
    Timer mCurrentStagingTime;
    float mDotTrack = 0.0f;
    int32_t mWeather = 0, mTunnel = 0;
    bool mSaidOffTheLine = false;
    bool mDragRaceHalfCompleteTriggered = false;
    bool mSaid50PctOfLastGripLap = false;
    bool m33PctGripDone = false, m66PctGripDone = false, mFinalStretch = false;
    bool mStagingEntered = false;
    bool mDragStaging = false;
    float mStagingDuration = 0.0f;
    float mPrevPlayerDamageVal = 0.0f;
    bool mTriggerPACrash = false;
    // Zero length until first written, so not yet a direction: its dot product with any finite
    // vector is 0, and normalising it would divide by zero.
    UMath::Vector3 mFwPlayer{0.0f, 0.0f, 0.0f};
    UMath::Vector3 mFwRoad{0.0f, 0.0f, 0.0f};
    // The turn-around check's road direction, start and frame count; kept by
    // the observer so that a new one starts clean.
    UMath::Vector3 fw0{0.0f, 0.0f, 0.0f};
    UMath::Vector3 startpos{0.0f, 0.0f, 0.0f};
    // An int8_t tops out at 127, so the count has to be reset or stopped before it passes that.
    int8_t datapts = 0;
    // How often each handler was reached (what the tests and the log see).
    int mEventsStarted = 0, mEventsCompleted = 0, mEventsFailed = 0;
};

} // namespace Speech
