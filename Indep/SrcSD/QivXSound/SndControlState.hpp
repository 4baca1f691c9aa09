#pragma once
// Sound-control states: one bit each in g_ActiveCtlStates; the game audio
// applies its effect states from the active set.

enum eSNDCTLSTATE {
    SNDSTATE_OFF = 0,
    SNDSTATE_PAUSE = 1,
    SNDSTATE_INGAME = 2,
    SNDSTATE_FE = 3,
    SNDSTATE_FE_UPSCREEN = 4,
    SNDSTATE_FE_SMS_MESSAGE = 5,
    SNDSTATE_NIS_STORY = 6,
    SNDSTATE_NIS_INTRO = 7,
    SNDSTATE_NIS_321 = 8,
    SNDSTATE_NIS_BLK = 9,
    SNDSTATE_NIS_ARREST = 10,
    SNDSTATE_FMV = 11,
    SNDSTATE_STOP_MUSIC = 12,
    SNDSTATE_GAMESTARTRACE = 13,
    SNDSTATE_MINILOAD = 14,
    SNDSTATE_FADEOUT = 15,
    SNDSTATE_ERROR = 16,
    SNDSTATE_SYSTEM_HUD = 17,
    SNDSTATE_NIS_CAM = 18,
    SNDSTATE_POSTRACESCREEN = 19,
    SNDSTATE_LOADTRANSITION = 20,
    SNDSTATE_GENERICDIALOG = 21,
    SNDSTATE_NISLOADING = 22,
    SNDSTATE_PRERACESCREEN = 23,
    SNDSTATE_MAX = 24,
};

extern unsigned int g_ActiveCtlStates;

// Sets or clears one state (no effect when unchanged); caller names the asker for logs.
void SetSoundControlState(bool on, eSNDCTLSTATE state, const char *caller);
inline bool IsSoundControlStateActive(eSNDCTLSTATE state) {
    return state >= 0 && state < SNDSTATE_MAX && (g_ActiveCtlStates >> state & 1u) != 0;
}
