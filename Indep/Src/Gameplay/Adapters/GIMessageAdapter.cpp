/*
 * Relays messages between the Frontend, Gameplay and Adapter ports through one of three long-lived
 * adapter objects. Set picks the adapter by mode and swaps the handlers over, so Init has to run
 * before Set, and Shutdown takes the handlers off before the objects go. A relay usually builds a
 * fresh message and posts it on a different port from the one it listened on. Some replies pass
 * through the adapter twice: an offline arbitration entry on Gameplay becomes an exit on Adapter,
 * which the shared handler then posts back to Gameplay. The mode flags and the escape-safe flag
 * are static, so the adapters share them.
 */
#include "Gameplay/Adapters/GIMessageAdapter.hpp"

#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MHubActivityStateChanged.hpp"
#include "Generated/Messages/MHubCarChanged.hpp"
#include "Generated/Messages/MHubCarChangedAcknowledge.hpp"
#include "Generated/Messages/MHubEntered.hpp"
#include "Generated/Messages/MHubEventChanged.hpp"
#include "Generated/Messages/MHubEventChangedAcknowledge.hpp"
#include "Generated/Messages/MHubEventLoad.hpp"
#include "Generated/Messages/MHubEventStart.hpp"
#include "Generated/Messages/MNotifyArbitrationEntered.hpp"
#include "Generated/Messages/MNotifyEscapeSafe.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyEventReady.hpp"
#include "Generated/Messages/MNotifyExitArbitration.hpp"
#include "Generated/Messages/MNotifyExitEvent.hpp"
#include "Generated/Messages/MNotifyHandicapEntered.hpp"
#include "Generated/Messages/MNotifyInitiateHandicap.hpp"
#include "Generated/Messages/MNotifyLoadHeat.hpp"
#include "Generated/Messages/MNotifyMatchupEntered.hpp"
#include "Generated/Messages/MNotifyRaceFinished.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifySectorTriggerEnter.hpp"
#include "Generated/Messages/MRaceStateEnter.hpp"
#include "Generated/Messages/MStartHurryUpTimer.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Nokra/bMath.hpp"
#include "Sim/common/Sim.hpp"
#include "generated/Events/EQuitToFE.hpp"

// Development overhead text above the cars.
int Tweak_OverheadStringOn = 0;

namespace {
// The port is part of a message's meaning here. MHubCarChanged, for one, has a separate slot for
// Frontend and for Gameplay, so a copy relayed from the first to the second does not come back to
// the handler that sent it.
constexpr const char *kFrontend = "Frontend";
constexpr const char *kGameplay = "Gameplay";
constexpr const char *kAdapter = "Adapter";
// A bit to test within fReason, not a value to compare with it: NotifyEscapedAdapter masks it out,
// so other bits may be set alongside.
constexpr int kEscape_Invite = 8;
} // namespace

// Creates only the adapters that are missing, so a repeated call keeps the existing ones together
// with their registered handlers. Nothing listens until Set is called.
void GIMessageAdapter::Init() {
    if (!sOnlineAdapter)
        sOnlineAdapter = new GOnlineMessageAdapter;
    if (!sOfflineAdapter)
        sOfflineAdapter = new GOfflineMessageAdapter;
    if (!sDisconnectAdapter)
        sDisconnectAdapter = new GDisconnectMessageAdapter;
}

void GIMessageAdapter::Shutdown() {
    // Handlers are bound to the adapter objects, so they must be off the ports before those
    // objects are deleted. Clearing the pointers afterwards lets a later Init build new ones.
    Clear();
    delete sOnlineAdapter;
    delete sOfflineAdapter;
    delete sDisconnectAdapter;
    sOnlineAdapter = sOfflineAdapter = sDisconnectAdapter = nullptr;
}

// Compares the whole value, while Set tests single bits: a combined mode such as 3 gives null
// here, though Set(3) would choose the offline adapter.
GIMessageAdapter *GIMessageAdapter::GetAdapter(unsigned int mode) {
    return mode == kMode_Offline
               ? sOfflineAdapter
               : (mode == kMode_Online ? sOnlineAdapter
                                       : (mode == kMode_Disconnect ? sDisconnectAdapter : nullptr));
}

// Bits are tested in the order offline, online, disconnect, and the first one found wins. The full
// value is still stored, so after Set(3) the offline adapter listens while IsOnlineIntended
// reports true. A mode with none of the three bits changes sFlags and leaves the registrations as
// they are; Clear is what removes them.
void GIMessageAdapter::Set(unsigned int mode) {
    sFlags = mode;
    GIMessageAdapter *on = nullptr, *off1 = nullptr, *off2 = nullptr;
    if (mode & kMode_Offline)
        on = sOfflineAdapter, off1 = sOnlineAdapter, off2 = sDisconnectAdapter;
    else if (mode & kMode_Online)
        on = sOnlineAdapter, off1 = sOfflineAdapter, off2 = sDisconnectAdapter;
    else if (mode & kMode_Disconnect)
        on = sDisconnectAdapter, off1 = sOfflineAdapter, off2 = sOnlineAdapter;
    else
        return;
    // The other two adapters leave the ports before the chosen one joins, so no message is
    // answered by two adapters at once. Each pointer is tested because the adapters are null
    // before Init and after Shutdown.
    if (off1)
        off1->UnRegister();
    if (off2)
        off2->UnRegister();
    if (on)
        on->Register();
}

// Takes every existing adapter off the ports without deleting it, so a later Set can register it
// again. With sFlags at 0, IsOnlineIntended turns false.
void GIMessageAdapter::Clear() {
    for (GIMessageAdapter *a : {sOfflineAdapter, sOnlineAdapter, sDisconnectAdapter})
        if (a)
            a->UnRegister();
    sFlags = 0;
}

// M and T are deduced from the member pointer, and T also from the object, so both must name the
// same class. The call through fn is virtual: a pointer to a GIMessageAdapter method still reaches
// the override in the derived adapter.
template <class M, class T>
void GIMessageAdapter::Add(Zodeze::HHANDLER &slot, const char *port, T *that, void (T::*fn)(const M &)) {
    // An occupied slot is left alone, so calling Register twice does not make a message arrive
    // twice.
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T>(that, fn)._AddToPort(port);
}

// The five handlers that every adapter needs. MNotifyEscaped is taken on two ports, each with its
// own slot and method.
void GIMessageAdapter::RegisterShared() {
    Add(mHubEventStart, kFrontend, this, &GIMessageAdapter::HubEventStart);
    Add(mNotifyExitArbitration, kAdapter, this, &GIMessageAdapter::NotifyExitArbitration);
    Add(mNotifyEscapeSafe, kGameplay, this, &GIMessageAdapter::NotifyEscapeSafe);
    Add(mNotifyEscaped, kGameplay, this, &GIMessageAdapter::NotifyEscaped);
    Add(mNotifyEscapedAdapter, kAdapter, this, &GIMessageAdapter::NotifyEscapedAdapter);
}

void GIMessageAdapter::Register() {
    RegisterShared();
}

// Frees the slots of the base class and resets each to the empty handle, which Add needs to see
// before it will register again. A slot added to the class must also be added to this list and to
// the one in CountRegistered, or its handler would outlive the registration.
void GIMessageAdapter::UnRegister() {
    for (Zodeze::HHANDLER *slot :
         {&mHubEntered, &mHubCarChanged, &mHubCarChangedGameplay, &mHubEventChanged,
          &mHubEventChangedGameplay, &mHubEventStart, &mNotifyMatchupEntered, &mHubActivityStateChanged,
          &mNotifyArbitrationEntered, &mNotifyExitArbitration, &mNotifyHandicapEntered, &mNotifyRacerFinished,
          &mRaceStateEnter, &mNotifyEventReady, &mNotifyEscapeSafe, &mNotifyEscaped, &mNotifyEscapedAdapter,
          &mNotifySectorTriggerEnter}) {
        if (*slot != Zodeze::HHANDLER{})
            Zodeze::Handler::Destroy(*slot);
        *slot = Zodeze::HHANDLER{};
    }
}

// Counts the base slots alone. With every registration made, the offline adapter gives 18, the
// online one 17, as it has no Gameplay handler for MHubEventChanged, and the disconnect one 7. The
// online adapter's two extra handlers are not included.
int GIMessageAdapter::CountRegistered() const {
    int n = 0;
    for (Zodeze::HHANDLER slot :
         {mHubEntered, mHubCarChanged, mHubCarChangedGameplay, mHubEventChanged, mHubEventChangedGameplay,
          mHubEventStart, mNotifyMatchupEntered, mHubActivityStateChanged, mNotifyArbitrationEntered,
          mNotifyExitArbitration, mNotifyHandicapEntered, mNotifyRacerFinished, mRaceStateEnter,
          mNotifyEventReady, mNotifyEscapeSafe, mNotifyEscaped, mNotifyEscapedAdapter,
          mNotifySectorTriggerEnter})
        n += slot != Zodeze::HHANDLER{};
    return n;
}

// Arrives on Frontend and is rebuilt from its event index for Gameplay.
void GIMessageAdapter::HubEventStart(const MHubEventStart &m) {
    MHubEventStart(m.fEventIndex).Post(kGameplay);
}

// Second half of closing arbitration: the exit that NotifyArbitrationEntered posts on Adapter
// arrives here and goes on to Gameplay.
void GIMessageAdapter::NotifyExitArbitration(const MNotifyExitArbitration &) {
    MNotifyExitArbitration().Post(kGameplay);
}

// Keeps the latest answer for IsSafeToEscape. Neither Set nor Clear resets it, so it carries over
// a change of adapter.
void GIMessageAdapter::NotifyEscapeSafe(const MNotifyEscapeSafe &m) {
    sSafeToEscape = m.fIsSafe;
}

// Leaves for the main menu when the invite bit is set, in whatever mode, or for any reason when
// online or disconnect mode is set. Offline, a reason of 8 or 9 quits, while 3 does nothing here
// because 3 & 8 is 0.
void GIMessageAdapter::NotifyEscapedAdapter(const MNotifyEscaped &m) {
    if ((m.fReason & kEscape_Invite) || IsOnlineIntended())
        EQuitToFE::Create(FEENTRY_MAIN_MENU, 0);
}

// Answers at once by asking for the handicap of the same racer. The online adapter overrides this
// with an empty body.
void GIMessageAdapter::NotifyHandicapEntered(const MNotifyHandicapEntered &m) {
    MNotifyInitiateHandicap(m.fRacer).Post(kGameplay);
}

// Runs for each racer that stops racing; a reason of 0 is ignored. It may start the hurry-up timer
// for those still driving, then decides whether the race as a whole is over. With two local
// players, the first to cross the line starts the 30 seconds, and the end is held back until the
// second has left the initial-to-racing range too.
void GIMessageAdapter::NotifyRacerFinished(const MNotifyRacerFinished &m) {
    if (m.fReason == 0)
        return;
    GRaceStatus *status = GRaceStatus::fObj;
    if (!status)
        return;
    // The timer matters only when somebody else may still be racing, hence online play or at least
    // two local users. It takes a human who crossed the line; other finish reasons and computer
    // racers do not start it.
    if (IsOnlineIntended() || Sim::GetNumUsers() >= 2) {
        const GRacerInfo *racer = status->GetRacerInfo(FindSimable(m.fRacer));
        if (m.fReason == GRacerInfo::kReason_CrossedFinish && racer && racer->GetIsHuman())
            MStartHurryUpTimer(30.0f).Post(kGameplay);
    }
    // Once a race: racers finishing in the same step would otherwise queue
    // the end twice before the scripts leave their racing state.
    if (!status->GetRaceFinishedSent() &&
        !status->StateRangeCheckAny(GRacerInfo::kState_Initial, GRacerInfo::kState_Racing,
                                    GRaceStatus::kWho_Human) &&
        !status->StateCheckAll(GRacerInfo::kState_Spectate)) {
        status->SetRaceFinishedSent();
        MNotifyRaceFinished(0).Post(kGameplay);
    }
}

// Offline.

void GOfflineMessageAdapter::Register() {
    // The shared set plus thirteen more fills all 18 base slots. The casts to GIMessageAdapter go
    // with methods this class does not override: their member pointers belong to the base, and Add
    // could not deduce T if the object's type differed.
    RegisterShared();
    Add(mHubCarChanged, kFrontend, this, &GOfflineMessageAdapter::HubCarChanged);
    Add(mHubCarChangedGameplay, kGameplay, static_cast<GIMessageAdapter *>(this),
        &GIMessageAdapter::HubCarChangedGameplay);
    Add(mHubEventChanged, kFrontend, this, &GOfflineMessageAdapter::HubEventChanged);
    Add(mHubEventChangedGameplay, kGameplay, this, &GOfflineMessageAdapter::HubEventChangedGameplay);
    Add(mNotifyMatchupEntered, kAdapter, this, &GOfflineMessageAdapter::NotifyMatchupEntered);
    Add(mHubActivityStateChanged, kFrontend, static_cast<GIMessageAdapter *>(this),
        &GIMessageAdapter::HubActivityStateChanged);
    Add(mHubEntered, kFrontend, this, &GOfflineMessageAdapter::HubEntered);
    Add(mNotifyArbitrationEntered, kGameplay, this, &GOfflineMessageAdapter::NotifyArbitrationEntered);
    Add(mNotifyRacerFinished, kAdapter, static_cast<GIMessageAdapter *>(this),
        &GIMessageAdapter::NotifyRacerFinished);
    Add(mRaceStateEnter, kGameplay, static_cast<GIMessageAdapter *>(this), &GIMessageAdapter::RaceStateEnter);
    Add(mNotifyEventReady, kGameplay, this, &GOfflineMessageAdapter::NotifyEventReady);
    Add(mNotifySectorTriggerEnter, kAdapter, this, &GOfflineMessageAdapter::NotifySectorTriggerEnter);
    Add(mNotifyHandicapEntered, kGameplay, static_cast<GIMessageAdapter *>(this),
        &GIMessageAdapter::NotifyHandicapEntered);
}

void GOfflineMessageAdapter::HubEntered(const MHubEntered &) {
    Tweak_OverheadStringOn = 0;
}

// Offline nobody else has to agree to the car, so the change is acknowledged with true straight
// away. The acknowledgement is posted ahead of the change itself.
void GOfflineMessageAdapter::HubCarChanged(const MHubCarChanged &m) {
    MHubCarChangedAcknowledge(true, m.fPlayerIndex).Post(kGameplay);
    MHubCarChanged(m.fCarHandle, m.fPlayerIndex).Post(kGameplay);
}

// Acknowledges first, then forwards a copy to Gameplay, where this adapter's own
// HubEventChangedGameplay picks it up and goes on to the load.
void GOfflineMessageAdapter::HubEventChanged(const MHubEventChanged &m) {
    MHubEventChangedAcknowledge().Post(kGameplay);
    MHubEventChanged(m).Post(kGameplay);
}

// Puts each opponent into the race before asking for the event to load. Without an opponent
// manager the load is still posted.
void GOfflineMessageAdapter::HubEventChangedGameplay(const MHubEventChanged &) {
    if (GOpponentManager *om = GOpponentManager::sOpponentManager)
        for (GOpponentIterator it = om->GetIterator(); it.IsValid(); it.Advance())
            it.Get()->EnterRace();
    MHubEventLoad().Post(kGameplay);
}

void GOfflineMessageAdapter::NotifyMatchupEntered(const MNotifyMatchupEntered &) {
    MNotifyMatchupEntered().Post(kGameplay);
}

// Offline there is nothing to arbitrate, so entering is answered with an exit. It goes to Adapter,
// not Gameplay, so that NotifyExitArbitration relays it.
void GOfflineMessageAdapter::NotifyArbitrationEntered(const MNotifyArbitrationEntered &) {
    MNotifyExitArbitration().Post(kAdapter);
}

// Decides what follows when an event is ready: load its current heat, or leave the event if there
// is no event, no valid heat, or the vehicle was destroyed. Without a current hub it posts
// neither.
void GOfflineMessageAdapter::NotifyEventReady(const MNotifyEventReady &m) {
    if (!GTorquewayGame::CurrentHub())
        return;
    const int type = GRaceStatus::GetRaceType();
    // Race types 16 to 22 get a handicap from bRandom(5.0f) and the others get zero: type 17 draws
    // one, types 15 and 23 do not.
    const float handicap = type >= 16 && type <= 22 ? bRandom(5.0f) : 0.0f;
    GEvent *event = GEvent::Get();
    if (event && event->IsValidHeat() && !m.fVehicleDestroyed)
        MNotifyLoadHeat(static_cast<unsigned int>(event->GetCurrentHeat()), handicap).Post(kGameplay);
    else
        MNotifyExitEvent().Post(kGameplay);
}

void GOfflineMessageAdapter::NotifySectorTriggerEnter(const MNotifySectorTriggerEnter &m) {
    MNotifySectorTriggerEnter(m).Post(kGameplay);
}

// Online: most messages are registered and left unanswered.

void GOnlineMessageAdapter::Register() {
    RegisterShared();
    // Each registration starts with no heat load pending, so UnRegister will not act on a state
    // from an earlier session.
    mHackLoadStateTracker = LoadStateUnimportant;
    // Registering through the base pointer satisfies Add's type deduction and still honours
    // overrides, so MNotifyHandicapEntered ends in this class's empty method. Messages whose base
    // method is empty are received and dropped.
    GIMessageAdapter *base = this;
    Add(mHubCarChanged, kFrontend, base, &GIMessageAdapter::HubCarChanged);
    Add(mHubCarChangedGameplay, kGameplay, base, &GIMessageAdapter::HubCarChangedGameplay);
    Add(mHubEventChanged, kFrontend, base, &GIMessageAdapter::HubEventChanged);
    Add(mNotifyMatchupEntered, kAdapter, base, &GIMessageAdapter::NotifyMatchupEntered);
    Add(mHubActivityStateChanged, kFrontend, base, &GIMessageAdapter::HubActivityStateChanged);
    Add(mHubEntered, kFrontend, this, &GOnlineMessageAdapter::HubEntered);
    Add(mNotifyArbitrationEntered, kGameplay, base, &GIMessageAdapter::NotifyArbitrationEntered);
    Add(mNotifyRacerFinished, kAdapter, base, &GIMessageAdapter::NotifyRacerFinished);
    Add(mRaceStateEnter, kGameplay, base, &GIMessageAdapter::RaceStateEnter);
    Add(mNotifyEventReady, kGameplay, base, &GIMessageAdapter::NotifyEventReady);
    Add(mNotifySectorTriggerEnter, kAdapter, base, &GIMessageAdapter::NotifySectorTriggerEnter);
    Add(mNotifyHandicapEntered, kGameplay, base, &GIMessageAdapter::NotifyHandicapEntered);
    // These two slots belong to this class, outside the base's list, so UnRegister here has to
    // release them. The guard does the same job as the one in Add.
    if (mNotifyLoadHeat == Zodeze::HHANDLER{})
        mNotifyLoadHeat = Zodeze::Handler::MemberHandler<MNotifyLoadHeat, GOnlineMessageAdapter>(
                              this, &GOnlineMessageAdapter::NotifyLoadHeat)
                              ._AddToPort(kGameplay);
    if (mNotifyExitEvent == Zodeze::HHANDLER{})
        mNotifyExitEvent = Zodeze::Handler::MemberHandler<MNotifyExitEvent, GOnlineMessageAdapter>(
                               this, &GOnlineMessageAdapter::NotifyExitEvent)
                               ._AddToPort(kGameplay);
}

// Removes its own two handlers first, so a heat load posted from here cannot come back to this
// adapter, and leaves the 18 shared slots to the base.
void GOnlineMessageAdapter::UnRegister() {
    for (Zodeze::HHANDLER *slot : {&mNotifyLoadHeat, &mNotifyExitEvent}) {
        if (*slot != Zodeze::HHANDLER{})
            Zodeze::Handler::Destroy(*slot);
        *slot = Zodeze::HHANDLER{};
    }
    if (mHackLoadStateTracker == LoadStateWaitingForLoadHeat) {
        mHackLoadStateTracker = LoadStateUnimportant;
        if (GEvent *event = GEvent::Get()) {
            event->AssignGridNumbers();
            event->IsValidHeat();
            MNotifyLoadHeat(static_cast<unsigned int>(event->GetCurrentHeat()), 0.0f).Post(kGameplay);
        }
    }
    GIMessageAdapter::UnRegister();
}

// Online the overhead text ends up on, where the offline adapter turns it off.
void GOnlineMessageAdapter::HubEntered(const MHubEntered &) {
    Tweak_OverheadStringOn = 0;
    Tweak_OverheadStringOn = 1;
}

// Disconnect.

void GDisconnectMessageAdapter::Register() {
    // The smallest set: beyond the shared handlers, only matchup and arbitration are answered, in
    // the same way as offline. Hub, heat and finish messages get no reply in this mode.
    RegisterShared();
    Add(mNotifyMatchupEntered, kAdapter, this, &GDisconnectMessageAdapter::NotifyMatchupEntered);
    Add(mNotifyArbitrationEntered, kGameplay, this, &GDisconnectMessageAdapter::NotifyArbitrationEntered);
}

void GDisconnectMessageAdapter::NotifyMatchupEntered(const MNotifyMatchupEntered &) {
    MNotifyMatchupEntered().Post(kGameplay);
}

void GDisconnectMessageAdapter::NotifyArbitrationEntered(const MNotifyArbitrationEntered &) {
    MNotifyExitArbitration().Post(kAdapter);
}
