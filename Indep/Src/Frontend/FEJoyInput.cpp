/*
 * Turns the queued actions of two controller ports into a button table, and decides when to ask
 * for a missing controller. HandleJoy drains the queues into mState, from which GetJoyPadMask
 * builds the pad bits. CheckUnplugged marks the ports the players need, collects error wishes per
 * port and pushes the unplugged package for one of them. In the enabling, requiring and clearing
 * methods, port 4 stands for every port.
 */
#include "Frontend/FEJoyInput.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputDevice.hpp"
#include "Misc/GameFlow.hpp"
#include "Sim/common/Sim.hpp"

int bEnableRightStickInFrontend = 0;
cFEngJoyInput *cFEngJoyInput::mInstance = nullptr;

cFEngJoyInput::cFEngJoyInput() {
    mInstance = this;
    // The right-stick switch is read only here, so changing it later has no effect on queues that
    // already exist.
    mFEActionQueue = bEnableRightStickInFrontend ? kActionMapRightStick : kActionMap;
    for (int port = 0; port < 2; ++port) {
        mActionQ[port] = new ActionQueue(port, mFEActionQueue, "FEng", false);
        mActionQ[port]->Enable(true);
    }
}

cFEngJoyInput::~cFEngJoyInput() {
    for (ActionQueue *&q : mActionQ) {
        delete q;
        q = nullptr;
    }
    // A newer object may have taken over mInstance; its pointer must survive the end of this one.
    if (mInstance == this)
        mInstance = nullptr;
}

void cFEngJoyInput::ClearPort(int port) {
    for (auto &row : mState)
        row[port] = 0;
}

// Each path pops exactly one action per turn; a path that did not would keep the loop from ending.
// The pop comes last because action is read until then.
void cFEngJoyInput::HandleJoy() {
    for (int port = 0; port < 2; ++port) {
        ActionQueue *q = mActionQ[port];
        while (q && !q->IsEmpty()) {
            const ActionRef action = q->GetAction();
            if (!action.IsValid()) {
                q->PopAction();
                continue;
            }
            // Tested before the connection check, so a plug-in action is handled whatever
            // IsConnected says.
            if (action->id == ACTION_PLUGGED) {
                HandlePlugged(port);
            } else if (!q->IsConnected()) {
                // Releases every button of the port, so that none stays held after the controller
                // is gone.
                ClearPort(port);
            } else {
                for (int r = 0; r < kNumFEJoyRows; ++r) {
                    // The first row with a matching event takes the action; the break leaves later
                    // rows with the same event untouched.
                    if (kFEJoyMap[r].Event != action->id)
                        continue;
                    if (FEManager::mInstance)
                        FEManager::mInstance->SetLastUsedFeJoyport(port);
                    // A value of 0.5 or more counts as held.
                    mState[r][port] = static_cast<int>(action->data + 0.5f);
                    // The music player's two-button combination.
                    if (FEManager::mInstance) {
                        // The second button counts only at exactly 1.0, while any other value of
                        // the first button, such as its release at 0.0, lowers its flag again.
                        if (kFEJoyMap[r].Event == FRONTENDACTION_BUTTON2 && action->data == 1.0f)
                            FEManager::mInstance->SetQivTunqSecondButton();
                        else if (kFEJoyMap[r].Event == FRONTENDACTION_BUTTON3)
                            FEManager::mInstance->mQivTunqFirstButton = action->data == 1.0f;
                    }
                    break;
                }
            }
            q->PopAction();
        }
    }
}

// ORs together the pad value of each row that is non-zero for this pad. Pads from 4 up give an
// empty mask.
unsigned int cFEngJoyInput::GetJoyPadMask(unsigned char pad) const {
    unsigned int mask = 0;
    if (pad >= 4)
        return 0;
    for (int r = 0; r < kNumFEJoyRows; ++r)
        if (mState[r][pad] != 0)
            mask |= kFEJoyMap[r].FEPadValue;
    return mask;
}

// The table is cleared along with the queues: if a release were flushed alone, its button would
// stay held in mState.
void cFEngJoyInput::FlushActions() {
    for (int port = 0; port < 2; ++port) {
        if (mActionQ[port])
            mActionQ[port]->Flush();
        ClearPort(port);
    }
}

void cFEngJoyInput::JoyEnable(int port, bool flush) {
    for (int p = 0; p < 2; ++p) {
        if (port != 4 && port != p)
            continue;
        ActionQueue *q = mActionQ[p];
        // A queue that is already enabled is left alone, so flush drops actions only when the port
        // really changes from off to on.
        if (q && !q->IsEnabled()) {
            q->Enable(true);
            if (flush)
                q->Flush();
        }
    }
}

void cFEngJoyInput::JoyDisable(int port, bool flush) {
    for (int p = 0; p < 2; ++p) {
        if (port != 4 && port != p)
            continue;
        if (ActionQueue *q = mActionQ[p]) {
            q->Enable(false);
            // Unlike JoyEnable, this flushes even if the queue was already disabled.
            if (flush)
                q->Flush();
        }
    }
}

bool cFEngJoyInput::IsJoyEnabled(int port) const {
    // Both ports must be enabled for "any port" to count as enabled.
    if (port == 4)
        return IsJoyEnabled(0) && IsJoyEnabled(1);
    const ActionQueue *q = GetQueue(port);
    return q && q->IsEnabled();
}

bool cFEngJoyInput::IsJoyPluggedIn(int port) const {
    const ActionQueue *q = GetQueue(port);
    return q && q->IsConnected();
}

// In a split-screen game a controller coming back enables the other
// player's port first.
void cFEngJoyInput::HandlePlugged(int port) {
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    const bool splitScreen = split != 0 || Sim::GetNumUsers() >= 2;
    const FEManager *fe = FEManager::mInstance;
    // With player 0 on port 0 and player 1 on port 1, a plug-in on port 1 enables port 0 and then
    // port 1. A negative port means that the other player has none to enable.
    if (splitScreen && fe) {
        const int p0 = fe->GetPlayersJoystickPort(0), p1 = fe->GetPlayersJoystickPort(1);
        if (port == p0 && p1 >= 0)
            JoyEnable(p1, false);
        else if (port == p1 && p0 >= 0)
            JoyEnable(p0, false);
    }
    // No flush here: HandleJoy calls this while draining the queue and still has to pop the
    // plug-in action.
    JoyEnable(port, false);
}

void cFEngJoyInput::SetRequiredJoy(int port, bool required) {
    for (int p = 0; p < 2; ++p)
        if ((port == 4 || port == p) && mActionQ[p])
            mActionQ[p]->mRequired = required;
}

bool cFEngJoyInput::IsRequiredJoy(int port) const {
    const ActionQueue *q = GetQueue(port);
    return q && q->mRequired && q->mPort >= 0;
}

// Only notes the wish; CheckUnplugged acts on it. Ports outside 0 to 7 are ignored, and so is any
// wish made while the front end unloads or the demo disc exits.
void cFEngJoyInput::WantControllerError(int port) {
    if (port < 0 || port >= 8)
        return;
    const GameFlowState state = TheGameFlowManager.GetState();
    if (state == GAMEFLOW_STATE_UNLOADING_FRONTEND || state == GAMEFLOW_STATE_EXIT_DEMO_DISC)
        return;
    bWantControllerError[port] = true;
}

// Port 4 clears all eight flags, and a port outside the range clears none.
void cFEngJoyInput::ClearControllerError(int port) {
    for (int p = 0; p < 8; ++p)
        if (port == 4 || port == p)
            bWantControllerError[p] = false;
}

// A single refusal is enough, and FEAnyMovieScreen always refuses. An empty list allows the
// message.
bool cFEngJoyInput::IsAllowingControllerError() const {
    for (IUnplugErrorAllowable *a : IUnplugErrorAllowable::GetList())
        if (!a->IsUnplugMessageAllowed())
            return false;
    return true;
}

// Works in two steps: first the flags are refreshed from each player's port, then at most one
// prompt is raised. Players with port -1 are skipped.
void cFEngJoyInput::CheckUnplugged() {
    FEManager *fe = FEManager::mInstance;
    if (!fe)
        return;
    for (int player = 0; player < 4; ++player) {
        const int port = fe->GetPlayersJoystickPort(player);
        if (port == -1)
            continue;
        // New errors are gathered only while no player is being prompted, that is, while
        // mCurrErroringPlayer is -1.
        if (port < 4 && fe->mCurrErroringPlayer == -1) {
            SetRequiredJoy(port, true);
            if (IsJoyPluggedIn(port))
                ClearControllerError(port);
            else
                WantControllerError(port);
        } else {
            // The port stays required while it belongs to the player examined.
            // "Any port" binds no controller: requiring both would let a
            // missing second pad freeze every other queue, with no prompt.
            SetRequiredJoy(port, port < 4 && fe->GetJoystickPortsPlayer(port) == player);
            ClearControllerError(port);
        }
    }
    // Leaving here keeps the flags, so a controller still missing can be reported by a later call
    // once nothing objects.
    if (!IsAllowingControllerError())
        return;
    // The lowest flagged port wins: with ports 1 and 3 flagged, port 1 is reported.
    int wanted = -1;
    for (int p = 0; p < 8 && wanted < 0; ++p)
        if (bWantControllerError[p])
            wanted = p;
    if (wanted < 0)
        return;
    // Vibration is stopped on every device, not just the missing one, and also when the prompt is
    // already up.
    IOModule &io = IOModule::GetIOModule();
    for (int d = 0; d < io.GetNumDevices(); ++d)
        if (InputDevice *device = io.GetDevice(d))
            device->StopVibration();
    cFEng *feng = cFEng::mInstance;
    // The pushed-package test keeps repeated calls from stacking prompts. Once mCurrErroringPlayer
    // holds a player, the next call takes the clearing branch above for each bound port.
    if (feng && !feng->IsPackagePushed(kUnpluggedPackage)) {
        fe->mCurrErroringPlayer = fe->GetJoystickPortsPlayer(wanted);
        feng->PushErrorPackage(kUnpluggedPackage, wanted, wanted);
    }
}
