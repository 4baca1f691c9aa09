#pragma once
// Sound-control states: one bit each in g_ActiveCtlStates; the game audio
// applies its effect states from the active set.

enum eSNDCTLSTATE {
    SNDSTATE_OFF = 0,
    SNDSTATE_PAUSE = 1,
    SNDSTATE_FMV = 11,
    SNDSTATE_MINILOAD = 14,
    SNDSTATE_ERROR = 16,
    SNDSTATE_LOADTRANSITION = 20,
    SNDSTATE_GENERICDIALOG = 21,
    SNDSTATE_NISLOADING = 22,
    SNDSTATE_MAX = 24,
};

extern unsigned int g_ActiveCtlStates;

// Sets or clears one state (no effect when unchanged); caller names the asker for logs.
void SetSoundControlState(bool on, eSNDCTLSTATE state, const char *caller);
inline bool IsSoundControlStateActive(eSNDCTLSTATE state) {
    return state >= 0 && state < SNDSTATE_MAX && (g_ActiveCtlStates >> state & 1u) != 0;
}
