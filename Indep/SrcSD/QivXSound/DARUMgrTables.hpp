#pragma once
// Extracted tables of the sound asset manager and the loading phases.

#include <cstdint>

// The sound data folders, by eSNDDATAPATH.
inline constexpr const char *kSndDataPaths[18] = {
    "sound\\",              // SNDPATH_ROUTE
    "sound\\Engine\\",      // SNDPATH_ENGINE
    "sound\\Engine\\SLV\\", // SNDPATH_SLIVRA
    "sound\\evt_sys\\",     // SNDPATH_EVTSYS
    "sound\\FE\\",          // SNDPATH_FE
    "sound\\Global\\",      // SNDPATH_GLOBAL
    "sound\\IG_Global\\",   // SNDPATH_INGAME
    "sound\\NOS\\",         // SNDPATH_NOS
    "sound\\RWData\\",      // SNDPATH_ROUTEWEAVER
    "sound\\Skids\\",       // SNDPATH_SKIDS
    "sound\\Speech\\",      // SNDPATH_SPEECH
    "sound\\Turbo\\",       // SNDPATH_TURBO
    "sound\\Shifting\\",    // SNDPATH_SHIFT
    "sound\\FXEdit\\",      // SNDPATH_FXEDIT
    "sound\\Splicer\\",     // SNDPATH_SPLICER
    "sound\\Blower\\",      // SNDPATH_BLOWER
    "sound\\Damage\\",      // SNDPATH_DAMAGE
    "sound\\NIS\\",         // SNDPATH_NIS
};

// Bank slot sizes (sound RAM, main memory) and names, by eBANK_SLOT_TYPE.
inline constexpr int32_t kBankSlotSizes[12][2] = {
    {0, 153600},    // eBANK_SLOT_PLAYER_DARU_ENGINE
    {0, 106496},    // eBANK_SLOT_PLAYER_SLVA_ENGINE
    {0, 106496},    // eBANK_SLOT_PLAYER_SLVD_ENGINE
    {47000, 10000}, // eBANK_SLOT_AI_DARU_ENGINE
    {0, 0},         // eBANK_SLOT_AI_SLVA_ENGINE
    {0, 0},         // eBANK_SLOT_AI_SLVD_ENGINE
    {51200, 5120},  // eBANK_SLOT_PLAYER_SWTN
    {49152, 6144},  // eBANK_SLOT_PLAYER_DAMAGE
    {16384, 4096},  // eBANK_SLOT_PLAYER_RAD_DAMAGE
    {28672, 4096},  // eBANK_SLOT_PLAYER_GEARS
    {122880, 6144}, // eBANK_SLOT_PLAYER_FORCEDINDUCTION
    {86016, 5120},  // eBANK_SLOT_PLAYER_NOS
};
inline constexpr const char *kBankSlotNames[12] = {
    "eBANK_SLOT_PLAYER_DARU_ENGINE", "eBANK_SLOT_PLAYER_SLVA_ENGINE",     "eBANK_SLOT_PLAYER_SLVD_ENGINE",
    "eBANK_SLOT_AI_DARU_ENGINE",     "eBANK_SLOT_AI_SLVA_ENGINE",         "eBANK_SLOT_AI_SLVD_ENGINE",
    "eBANK_SLOT_PLAYER_SWTN",        "eBANK_SLOT_PLAYER_DAMAGE",          "eBANK_SLOT_PLAYER_RAD_DAMAGE",
    "eBANK_SLOT_PLAYER_GEARS",       "eBANK_SLOT_PLAYER_FORCEDINDUCTION", "eBANK_SLOT_PLAYER_NOS",
};

// The sound classes whose handles are bound again after each loading phase, in order.
inline constexpr const char *kRefreshedSoundClasses[29] = {
    "FX_NITROUS",
    "FX_PURGE",
    "FX_SHIFTING_01",
    "FX_Weather",
    "FX_Camera",
    "FX_UVES",
    "CAR",
    "CAR_SWTN",
    "CAR_WHINE",
    "CAR_TRANNY",
    "CAR_Sputter",
    "CAR_SputOutput",
    "FX_BOG",
    "FX_Backfire",
    "FX_SKID",
    "FX_ROLL",
    "FX_BODY",
    "FX_ROLL_TRANS",
    "FX_RUMBLE",
    "FX_ROADNOISE",
    "FX_ROADNOISE_TRANS",
    "FX_WIND",
    "FX_WIND_Weather",
    "FX_TURBO_01",
    "PlayCommonSample",
    "PlayFrontEndSample",
    "FX_Wind_Tunnel",
    "DARU_StichCollision",
    "DARU_StichWoosh",
};

// The reverb presets of the in-game load (later entries repeat earlier ones).
inline constexpr const char *kFxEditPresets[12] = {
    "City_Dense.fx", "Alley.fx",         "City_Open.fx",         "Garage.fx",
    "Garage_sml.fx", "Simple_Tunnel.fx", "Simple_Tunnel_Sml.fx", "Hills_Close.fx",
    "Hills.fx",      "City_Open.fx",     "City_Dense.fx",        "Alley.fx",
};
