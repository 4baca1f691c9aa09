#pragma once
// The front end's pad input: the action queues of pad ports 0 and 1 turned
// into the engine's per-pad button masks.

#include "Frontend/FEJoyInputTables.hpp"

class ActionQueue;

// Lets the right stick drive the menus (another action map).
extern int bEnableRightStickInFrontend;

class cFEngJoyInput {
public:
    static constexpr unsigned int kActionMap = 0x82D21520u;
    static constexpr unsigned int kActionMapRightStick = 0x58364113u;
    static cFEngJoyInput *mInstance;

    cFEngJoyInput();
    ~cFEngJoyInput();
    cFEngJoyInput(const cFEngJoyInput &) = delete;
    cFEngJoyInput &operator=(const cFEngJoyInput &) = delete;

    // Drains both queues (once per front-end pass, before the engine update).
    void HandleJoy();
    unsigned int GetJoyPadMask(unsigned char pad) const;
    void FlushActions();
    void JoyEnable(int port, bool flush);
    void JoyDisable(int port, bool flush);
    bool IsJoyEnabled(int port) const;
    bool IsJoyPluggedIn(int port) const;
    bool IsAnyJoyPluggedIn() const { return IsJoyPluggedIn(0) || IsJoyPluggedIn(1); }
    ActionQueue *GetQueue(int port) const { return port == 0 || port == 1 ? mActionQ[port] : nullptr; }
    // The port must hold a controller (4: both ports, -1: none).
    void SetRequiredJoy(int port, bool required);
    bool IsRequiredJoy(int port) const;
    // Wishes for the controller-unplugged error, by port (4 clears all).
    void WantControllerError(int port);
    void ClearControllerError(int port);
    bool IsAllowingControllerError() const;
    // Once per front-end pass after the engine update: marks the players'
    // ports and raises the unplugged screen for the lowest port wanting it.
    void CheckUnplugged();
    void HandleJoystickPlugged(int player, int port) { (void)player, (void)port; }
    int GetState(int row, int port) const {
        return row >= 0 && row < kNumFEJoyRows && port >= 0 && port < 4 ? mState[row][port] : 0;
    }

    ActionQueue *mActionQ[2] = {nullptr, nullptr};
    bool bWantControllerError[8] = {};
    unsigned int mFEActionQueue = kActionMap;

    static constexpr const char *kUnpluggedPackage = "ControllerUnplugged.fng";

private:
    void ClearPort(int port);
    void HandlePlugged(int port);
    int mState[kNumFEJoyRows][4] = {};
};
