#pragma once
// Sound-control states: what the player is looking at (a pause menu, a
// front-end screen, a cut scene, a movie...), one bit each in
// g_ActiveCtlStates. Each stands for a set of sound-effect states; their
// union, g_ActiveSFXStates, is what sound objects and the stream channels
// react to.

#include <cstdint>

// int: scripts name states by number, and the setter refuses those outside
// the table as this type.
enum eSNDCTLSTATE : int {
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
    MAX_SNDCTL_STATES = 24,
    SNDSTATE_MAX = MAX_SNDCTL_STATES,
};

// Bit numbers of the sound-effect states.
enum eSFX_STATE {
    SFX_STATE_MUSIC = 0,
    SFX_STATE_SPEECH = 1,
    SFX_STATE_NIS = 2,
    SFX_STATE_PLAYER_CAR = 3,
    SFX_STATE_AI_CAR = 4,
    SFX_STATE_SFX = 5,
    SFX_STATE_FE_SFX = 6,
    SFX_STATE_FE_UPDATE_SCREEN = 7,
    SFX_STATE_NIS_INTRO = 8,
    SFX_STATE_NIS_321 = 9,
    SFX_STATE_NIS_STORY = 10,
    SFX_STATE_POSTRACE = 11,
    SFX_STATE_LOADTRANSITION = 12,
    SFX_STATE_PRERACE_SCREEN = 13,
    MAX_SFX_STATE = 14,
};

enum eSNDPAUSE_REASON {
    ePAUSE_ERROR = -1,
    eSNDPAUSE_PAUSEMENU = 0,
    eSNDPAUSE_SIMSTATE_IDLE = 1,
    eSNDPAUSE_SIMSTATE_INIT = 2,
    eSNDPAUSE_SIMSTATE_ACTIVE = 3,
    eSNDPAUSE_MEMCARD = 4,
    eSNDPAUSE_ONLINE = 5,
    eSNDPAUSE_MOVIE = 6,
    eSNDPAUSE_STARTNEWGAME = 7,
    eSNDPAUSE_QUITTOFE = 8,
    eSNDPAUSE_NISON = 9,
    eSNDPAUSE_PHOTOFINISH = 10,
    eSNDPAUSE_SMS_MESSAGE = 11,
};

extern uint32_t RUN_SOUND_STATE;
extern uint32_t g_ActiveCtlStates;
extern uint32_t g_PrevActiveCtlStates;
extern uint32_t g_ActiveSFXStates;
extern uint32_t g_PrevActiveSFXStates;
extern uint32_t g_CtlStateActions[MAX_SNDCTL_STATES];

// Switches one control state (nothing when it already has that value, before
// the audio root exists or with sound off); `reason` names the caller for
// diagnostics. A state outside 0-23 is refused with a message.
void SetSoundControlState(bool on, eSNDCTLSTATE state, const char *reason);
// True while any control state that pauses audio is active.
bool g_QivXIsPaused();
const char *GetPauseReasonName(eSNDPAUSE_REASON reason);
// The cut-scene activity, the movie player and others report pauses here;
// audio follows the control states instead.
void SoundPause(bool pause, eSNDPAUSE_REASON reason);
// The demo splash screen's package tells the music when it opens and closes.
void FESoundControl(bool on, const char *package);

inline bool IsSoundControlStateActive(eSNDCTLSTATE state) {
    return state >= 0 && state < MAX_SNDCTL_STATES && (g_ActiveCtlStates >> state & 1u) != 0;
}
