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
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/SoundAI.hpp"
#include "eventsys/EventHash.hpp"

namespace Speech {

namespace {

// The game's common message port.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);

template <class M, class C>
Zodeze::HHANDLER On(C *that, void (C::*member)(const M &), EventSys::Hash32 port) {
    return Zodeze::Handler::MemberHandler<M, C>(that, member)._AddToPort(port);
}

PAAnnouncer *Announcer() {
    return SoundAI::mInstance ? SoundAI::mInstance->mPAAnnouncer : nullptr;
}

// A racer is the player when it is the first local player's car.
bool IsPlayer(HSIMABLE racer) {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *simable = player ? player->GetSimable() : nullptr;
    return simable && simable->GetInstanceHandle() == racer;
}

} // namespace

Observer::Observer() {
    mMsgEventStart =
        On<MNotifySpeechStatus>(this, &Observer::MessageEventStart, EventSys::Hash32("PlayStart"));
    mMsgEventComplete = On<MNotifySpeechStatus>(this, &Observer::MessageEventComplete, kGameplayPort);
    mMsgEventFailed =
        On<MNotifySpeechStatus>(this, &Observer::MessageEventFailed, EventSys::Hash32("NoSentence"));
    mMsgRaceStarted = On<MNotifyRaceStarted>(this, &Observer::MessageRaceStart, kGameplayPort);
    mMsgRacerStarted = On<MNotifyRacerStarted>(this, &Observer::MessageRacerStarted, kGameplayPort);
    mMsgRaceFinished = On<MEnterPostRaceFlow>(this, &Observer::MessageRaceFinished, kGameplayPort);
    mMsgRoamStart = On<MNotifyRoamStarted>(this, &Observer::MessageRoamStart, kGameplayPort);
    mMsgEnterHub = On<MHubEntered>(this, &Observer::MessageEnterHub, kGameplayPort);
    mMsgRaceAbandon = On<MNotifyAbandoned>(this, &Observer::MessageRaceAbandon, kGameplayPort);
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
    mMsgReturnToHub = On<MReturnToHub>(this, &Observer::MessageReturnToHub, kGameplayPort);
    mMsgRaceDone = On<MRaceDone>(this, &Observer::MessageRaceDone, kGameplayPort);
    mMsgPlayerDriftProgress =
        On<MMiscSound>(this, &Observer::MessagePlayerDriftProgress, EventSys::Hash32("PlayerDriftProgress"));
}

Observer::~Observer() {
    Zodeze::Handler::Destroy(mMsgEventStart);
    Zodeze::Handler::Destroy(mMsgEventComplete);
    Zodeze::Handler::Destroy(mMsgEventFailed);
    Zodeze::Handler::Destroy(mMsgRaceStarted);
    Zodeze::Handler::Destroy(mMsgRacerStarted);
    Zodeze::Handler::Destroy(mMsgRaceFinished);
    Zodeze::Handler::Destroy(mMsgRoamStart);
    Zodeze::Handler::Destroy(mMsgEnterHub);
    Zodeze::Handler::Destroy(mMsgRaceAbandon);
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
    Zodeze::Handler::Destroy(mMsgReturnToHub);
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
    if (PAAnnouncer *a = Announcer())
        a->Play_CountDown();
}

void Observer::MessageRacerStarted(const MNotifyRacerStarted &message) {
    PAAnnouncer *a = Announcer();
    if (a && IsPlayer(message.fRacer))
        a->StartRace();
}

void Observer::MessageRaceFinished(const MEnterPostRaceFlow &) {
    if (PAAnnouncer *a = Announcer())
        a->RaceFinished();
}

void Observer::MessageRoamStart(const MNotifyRoamStarted &) {}

void Observer::MessageEnterHub(const MHubEntered &) {}

void Observer::MessageRaceAbandon(const MNotifyAbandoned &) {}

void Observer::MessageRaceOver(const MEnterRaceOverFlow &) {}

void Observer::MessageHubEventStarted(const MHubEventStarted &) {}

void Observer::MessageCountdownDone(const MCountdownDone &) {
    if (PAAnnouncer *a = Announcer())
        a->StartRace();
}

void Observer::MessageLapFinished(const MNotifyLapFinished &) {}

void Observer::MessageWheelieStart(const MWheelieStart &) {}

void Observer::MessageWheelieEnd(const MWheelieEnd &) {}

void Observer::MessageKnockedOut(const MNotifyKnockedOut &) {}

void Observer::MessageRacerFinished(const MNotifyRacerFinished &) {}

void Observer::MessageNISFlagGirlStart(const MNISFlagGirlStart &) {}

void Observer::MessageEnterStaging(const MNotifyStagingEntered &) {}

void Observer::MessageExitStaging(const MNotifyExitStaging &) {}

void Observer::MessageExitEvent(const MNotifyExitEvent &) {}

void Observer::MessageTriggerEnter(const MTriggerEnter &) {}

void Observer::MessageRacerReady(const MNotifyRacerReady &message) {
    PAAnnouncer *a = Announcer();
    if (a && IsPlayer(message.fRacer))
        a->NISFlagGirlStart();
}

void Observer::MessageFrontendScreen(const MControlRouteweaver &) {}

void Observer::MessageReturnToHub(const MReturnToHub &) {}

void Observer::MessageRaceDone(const MRaceDone &) {}

void Observer::MessagePlayerDriftProgress(const MMiscSound &) {}

} // namespace Speech
