#pragma once
// Extracted tables of the sound-control states.

#include <cstdint>

// Sound-effect states each control state sets, by control state.
inline constexpr uint32_t kCtlStateActionTable[24] = {
    0xFFFFFFFFu, // SNDSTATE_OFF
    0x3Fu,       // SNDSTATE_PAUSE
    0x0u,        // SNDSTATE_INGAME
    0x1Cu,       // SNDSTATE_FE
    0xB8u,       // SNDSTATE_FE_UPSCREEN
    0xBCu,       // SNDSTATE_FE_SMS_MESSAGE
    0x478u,      // SNDSTATE_NIS_STORY
    0x100u,      // SNDSTATE_NIS_INTRO
    0x200u,      // SNDSTATE_NIS_321
    0x32u,       // SNDSTATE_NIS_BLK
    0x38u,       // SNDSTATE_NIS_ARREST
    0x3Fu,       // SNDSTATE_FMV
    0x1u,        // SNDSTATE_STOP_MUSIC
    0x7Fu,       // SNDSTATE_GAMESTARTRACE
    0x38u,       // SNDSTATE_MINILOAD
    0x0u,        // SNDSTATE_FADEOUT
    0xFFFFFFFFu, // SNDSTATE_ERROR
    0xFFFFFFFFu, // SNDSTATE_SYSTEM_HUD
    0x38u,       // SNDSTATE_NIS_CAM
    0x838u,      // SNDSTATE_POSTRACESCREEN
    0x107Fu,     // SNDSTATE_LOADTRANSITION
    0xB8u,       // SNDSTATE_GENERICDIALOG
    0x7Cu,       // SNDSTATE_NISLOADING
    0x2000u,     // SNDSTATE_PRERACESCREEN
};

// The control states during which audio counts as paused.
inline constexpr uint32_t kPausingCtlStates = 0x3483Bu;

// Pause reasons -1 to 11 and their names.
inline constexpr const char *kPauseReasonNames[13] = {
    "ePAUSE_ERROR",              // -1 ePAUSE_ERROR
    "eSNDPAUSE_PAUSEMENU",       // 0 eSNDPAUSE_PAUSEMENU
    "eSNDPAUSE_SIMSTATE_IDLE",   // 1 eSNDPAUSE_SIMSTATE_IDLE
    "eSNDPAUSE_SIMSTATE_INIT",   // 2 eSNDPAUSE_SIMSTATE_INIT
    "eSNDPAUSE_SIMSTATE_ACTIVE", // 3 eSNDPAUSE_SIMSTATE_ACTIVE
    "eSNDPAUSE_MEMCARD",         // 4 eSNDPAUSE_MEMCARD
    "eSNDPAUSE_ONLINE",          // 5 eSNDPAUSE_ONLINE
    "eSNDPAUSE_MOVIE",           // 6 eSNDPAUSE_MOVIE
    "UNKNOWN PAUSE REASON",      // 7 eSNDPAUSE_STARTNEWGAME
    "eSNDPAUSE_QUITTOFE",        // 8 eSNDPAUSE_QUITTOFE
    "eSNDPAUSE_NISON",           // 9 eSNDPAUSE_NISON
    "eSNDPAUSE_PHOTOFINISH",     // 10 eSNDPAUSE_PHOTOFINISH
    "eSNDPAUSE_SMS_MESSAGE",     // 11 eSNDPAUSE_SMS_MESSAGE
};
