#pragma once
// The speech observer: listens to the race and the career for the moments the
// announcer speaks of.

#include "eventsys/Zodeze.hpp"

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
    int count;
};

class Observer {
public:
    Observer();
    ~Observer();
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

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

    Zodeze::HHANDLER mMsgEventStart{};
    Zodeze::HHANDLER mMsgEventComplete{};
    Zodeze::HHANDLER mMsgEventFailed{};
    Zodeze::HHANDLER mMsgRaceStarted{};
    Zodeze::HHANDLER mMsgRacerStarted{};
    Zodeze::HHANDLER mMsgRaceFinished{};
    Zodeze::HHANDLER mMsgRoamStart{};
    Zodeze::HHANDLER mMsgEnterHub{};
    Zodeze::HHANDLER mMsgRaceAbandon{};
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
    Zodeze::HHANDLER mMsgReturnToHub{};
    Zodeze::HHANDLER mMsgRaceDone{};
    Zodeze::HHANDLER mMsgPlayerDriftProgress{};

    observations mObservations{};
    // How often each handler was reached (what the tests and the log see).
    int mEventsStarted = 0, mEventsCompleted = 0, mEventsFailed = 0;
};

} // namespace Speech
