/*
 * Declares a base adapter holding the handler slots and default replies, and three variants that
 * differ in what they register and override. Callers work through the static functions, which own
 * one object of each variant and keep the current mode. Register fills empty slots and UnRegister
 * empties them, so an adapter can be switched on and off repeatedly without being rebuilt.
 */
#pragma once
// The message adapters between the front end, the race code and the gameplay
// scripts. One, chosen by the play mode, listens on "Frontend", "Gameplay"
// and "Adapter" and turns what arrives into what the other side expects: car
// and event changes acknowledged and forwarded, the event's heats advanced,
// arbitration closed.

#include "eventsys/Zodeze.hpp"

// Forward declarations are enough because the handlers take their messages by reference; code that
// builds or reads a message needs its full header.
class MHubEntered;
class MHubCarChanged;
class MHubEventChanged;
class MHubEventStart;
class MNotifyArbitrationEntered;
class MNotifyMatchupEntered;
class MHubActivityStateChanged;
class MNotifyExitArbitration;
class MNotifyRacerFinished;
class MRaceStateEnter;
class MNotifyEventReady;
class MNotifyEscapeSafe;
class MNotifyEscaped;
class MNotifySectorTriggerEnter;
class MNotifyHandicapEntered;
class MNotifyLoadHeat;
class MNotifyExitEvent;

// The base's own replies are the ones shared by several modes. Methods with an empty body accept a
// message and do nothing until a variant overrides them.
class GIMessageAdapter {
public:
    // Separate bits, so that a mode can be tested with a mask.
    enum : unsigned int { kMode_Offline = 1, kMode_Online = 2, kMode_Disconnect = 4 };
    // Must equal the number of handles declared below, and the length of the lists in UnRegister
    // and CountRegistered.
    static constexpr int kNumSlots = 18;

    static void Init();
    static void Shutdown();
    static void Set(unsigned int mode);
    static unsigned int Get() { return sFlags; }
    static void Clear();
    // Disconnect mode counts as online here, so code asking this question treats a lost session
    // like a running one.
    static bool IsOnlineIntended() { return (sFlags & (kMode_Online | kMode_Disconnect)) != 0; }
    static bool IsSafeToEscape() { return sSafeToEscape; }
    static GIMessageAdapter *GetAdapter(unsigned int mode);

    // Virtual because Shutdown deletes the variants through base pointers.
    virtual ~GIMessageAdapter() {}
    virtual void Register();
    // Overrides must call the base version, or the shared slots stay registered.
    virtual void UnRegister();
    virtual void HubCarChanged(const MHubCarChanged &) {}
    virtual void HubCarChangedGameplay(const MHubCarChanged &) {}
    virtual void HubEventChanged(const MHubEventChanged &) {}
    virtual void HubEventChangedGameplay(const MHubEventChanged &) {}
    virtual void HubEventStart(const MHubEventStart &m);
    virtual void NotifyArbitrationEntered(const MNotifyArbitrationEntered &) {}
    virtual void NotifyMatchupEntered(const MNotifyMatchupEntered &) {}
    virtual void HubActivityStateChanged(const MHubActivityStateChanged &) {}
    virtual void HubEntered(const MHubEntered &) {}
    virtual void NotifyExitArbitration(const MNotifyExitArbitration &m);
    virtual void NotifyRacerFinished(const MNotifyRacerFinished &m);
    virtual void RaceStateEnter(const MRaceStateEnter &) {}
    virtual void NotifyEventReady(const MNotifyEventReady &) {}
    virtual void NotifyEscapeSafe(const MNotifyEscapeSafe &m);
    // Handles the Gameplay copy of the message and does nothing; the decision to quit is made in
    // NotifyEscapedAdapter, on the Adapter port.
    virtual void NotifyEscaped(const MNotifyEscaped &) {}
    virtual void NotifyEscapedAdapter(const MNotifyEscaped &m);
    virtual void NotifySectorTriggerEnter(const MNotifySectorTriggerEnter &) {}
    virtual void NotifyHandicapEntered(const MNotifyHandicapEntered &m);

    // Registered handlers, for tests: how many slots hold one.
    int CountRegistered() const;

protected:
    // Registers a handler in a slot that holds none.
    template <class M, class T>
    void Add(Zodeze::HHANDLER &slot, const char *port, T *that, void (T::*fn)(const M &));
    // Not virtual: each variant's Register calls it before adding its own handlers.
    void RegisterShared();

    // A default handle means the slot is empty. The same message on two ports needs two slots, as
    // with the pair for MHubCarChanged.
    Zodeze::HHANDLER mHubEntered{}, mHubCarChanged{}, mHubCarChangedGameplay{}, mHubEventChanged{},
        mHubEventChangedGameplay{}, mHubEventStart{}, mNotifyMatchupEntered{}, mHubActivityStateChanged{},
        mNotifyArbitrationEntered{}, mNotifyExitArbitration{}, mNotifyHandicapEntered{},
        mNotifyRacerFinished{}, mRaceStateEnter{}, mNotifyEventReady{}, mNotifyEscapeSafe{}, mNotifyEscaped{},
        mNotifyEscapedAdapter{}, mNotifySectorTriggerEnter{};

    // Owned here: made by Init, deleted by Shutdown, null outside that span.
    static inline GIMessageAdapter *sOfflineAdapter = nullptr;
    static inline GIMessageAdapter *sOnlineAdapter = nullptr;
    static inline GIMessageAdapter *sDisconnectAdapter = nullptr;
    // The value last given to Set, or 0 after Clear.
    static inline unsigned int sFlags = 0;
    static inline bool sSafeToEscape = false;
};

// Plays both sides locally: it acknowledges changes and closes arbitration itself instead of
// waiting for another machine.
class GOfflineMessageAdapter : public GIMessageAdapter {
public:
    void Register() override;
    void HubCarChanged(const MHubCarChanged &m) override;
    void HubEventChanged(const MHubEventChanged &m) override;
    void HubEventChangedGameplay(const MHubEventChanged &m) override;
    void NotifyArbitrationEntered(const MNotifyArbitrationEntered &m) override;
    void NotifyMatchupEntered(const MNotifyMatchupEntered &m) override;
    void HubEntered(const MHubEntered &m) override;
    void NotifyEventReady(const MNotifyEventReady &m) override;
    void NotifySectorTriggerEnter(const MNotifySectorTriggerEnter &m) override;
};

// Adds two handlers that watch for the heat load or the event's exit, either of which ends a
// pending wait.
class GOnlineMessageAdapter : public GIMessageAdapter {
public:
    // The waiting state makes UnRegister post the heat load itself, with no handicap.
    enum eHackLoadState { LoadStateUnimportant = 0, LoadStateWaitingForLoadHeat = 1 };
    void Register() override;
    void UnRegister() override;
    void HubEntered(const MHubEntered &m) override;
    void HubEventStart(const MHubEventStart &m) override { GIMessageAdapter::HubEventStart(m); }
    // Stops the base's reply, so online no handicap is initiated from here.
    void NotifyHandicapEntered(const MNotifyHandicapEntered &) override {}
    virtual void NotifyLoadHeat(const MNotifyLoadHeat &) { mHackLoadStateTracker = LoadStateUnimportant; }
    virtual void NotifyExitEvent(const MNotifyExitEvent &) { mHackLoadStateTracker = LoadStateUnimportant; }

private:
    Zodeze::HHANDLER mNotifyLoadHeat{}, mNotifyExitEvent{};
    eHackLoadState mHackLoadStateTracker = LoadStateUnimportant;
};

// Replies to just enough messages for matchup and arbitration to move on once the session is gone.
class GDisconnectMessageAdapter : public GIMessageAdapter {
public:
    void Register() override;
    void NotifyArbitrationEntered(const MNotifyArbitrationEntered &m) override;
    void NotifyMatchupEntered(const MNotifyMatchupEntered &m) override;
};
