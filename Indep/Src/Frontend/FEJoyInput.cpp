#include "Frontend/FEJoyInput.hpp"

#include "Frontend/FEManager.hpp"
#include "Input/ActionQueue.hpp"

int bEnableRightStickInFrontend = 0;
cFEngJoyInput *cFEngJoyInput::mInstance = nullptr;

cFEngJoyInput::cFEngJoyInput() {
    mInstance = this;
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
    if (mInstance == this)
        mInstance = nullptr;
}

void cFEngJoyInput::ClearPort(int port) {
    for (auto &row : mState)
        row[port] = 0;
}

void cFEngJoyInput::HandleJoy() {
    for (int port = 0; port < 2; ++port) {
        ActionQueue *q = mActionQ[port];
        while (q && !q->IsEmpty()) {
            const ActionRef action = q->GetAction();
            if (!action.IsValid()) {
                q->PopAction();
                continue;
            }
            if (action->id == ACTION_PLUGGED) {
                JoyEnable(port, false);
            } else if (!q->IsConnected()) {
                ClearPort(port);
            } else {
                for (int r = 0; r < kNumFEJoyRows; ++r) {
                    if (kFEJoyMap[r].Event != action->id)
                        continue;
                    if (FEManager::mInstance)
                        FEManager::mInstance->SetLastUsedFeJoyport(port);
                    // A value of 0.5 or more counts as held.
                    mState[r][port] = static_cast<int>(action->data + 0.5f);
                    break;
                }
            }
            q->PopAction();
        }
    }
}

unsigned int cFEngJoyInput::GetJoyPadMask(unsigned char pad) const {
    unsigned int mask = 0;
    if (pad >= 4)
        return 0;
    for (int r = 0; r < kNumFEJoyRows; ++r)
        if (mState[r][pad] != 0)
            mask |= kFEJoyMap[r].FEPadValue;
    return mask;
}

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
            if (flush)
                q->Flush();
        }
    }
}

bool cFEngJoyInput::IsJoyEnabled(int port) const {
    if (port == 4)
        return IsJoyEnabled(0) && IsJoyEnabled(1);
    const ActionQueue *q = GetQueue(port);
    return q && q->IsEnabled();
}

bool cFEngJoyInput::IsJoyPluggedIn(int port) const {
    const ActionQueue *q = GetQueue(port);
    return q && q->IsConnected();
}
