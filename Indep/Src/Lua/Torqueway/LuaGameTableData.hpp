// Generated from the game's script-table lists; do not edit by hand.
// clang-format off
#pragma once

#include "QivXSound/SndControlState.hpp"

namespace LuaGameTableData {

struct Entry { const char *mTable; const char *mName; };
// Every function of the nineteen tables, in binding order.
inline constexpr Entry kEntries[] = {
    {"Table", "Randomize"},
    {"Lua", "ResetHeap"},
    {"LuaDebug", "ExecuteLine"},
    {"Debug", "ExecuteDebugScript"},
    {"Debug", "Print"},
    {"Debug", "PrintInstance"},
    {"Debug", "Assert"},
    {"Debug", "ScreenPrint"},
    {"Debug", "ShowScreenMessage"},
    {"Debug", "IsDebugScriptActive"},
    {"Platform", "IsNextGen"},
    {"Activity", "Run"},
    {"Activity", "Suspend"},
    {"Audio", "SetFlag"},
    {"Audio", "IsCopSpeechPlaying"},
    {"Bin", "GetNumChallengesPassed"},
    {"Bin", "GetNumRacesWon"},
    {"Math", "RandomInt"},
    {"MiniMap", "AddEngagedRace"},
    {"Camera", "SetGenericCamera"},
    {"Camera", "SetSmoothExit"},
    {"NIS", "Play"},
    {"NIS", "End"},
    {"NIS", "FreezeCamera"},
    {"NIS", "IsNISReplacedByMovie"},
    {"NIS", "LaunchPIP"},
    {"NIS", "IsPIPLoaded"},
    {"NIS", "WaitForPIP"},
    {"NIS", "DisablePIP"},
    {"HUD", "ShowMessage"},
    {"HUD", "ShowLoopingMessage"},
    {"HUD", "HideLoopingMessage"},
    {"HUD", "ShowTimeExtension"},
    {"Music", "RequestTransition"},
    {"Music", "SetWaitState"},
    {"Music", "ForceCrewMusic"},
    {"Music", "ForceCanyonMusic"},
    {"Music", "ForcePursuitMusic"},
    {"Music", "ForceLicensedMusic"},
    {"Music", "ForceKillMusic"},
    {"Speech", "RaceOver"},
    {"Speech", "AbandonRace"},
    {"Render", "EnableCrashVisualTreatment"},
    {"Render", "KillSmoke"},
    {"Racer", "ForceCoast"},
    {"Racer", "EndForceStop"},
    {"Movie", "RefreshTrackAfterPlaying"},
    {"Track", "EnableZoneSwitching"},
};
inline constexpr int kNumTables = 19;

struct Flag { const char *mName; int mValue; int mCtlState; };
// The game-flow sound flags and the sound-control state each sets (-1: none).
inline constexpr Flag kFlags[] = {
    {"eSYS_Error", 0, SNDSTATE_ERROR},
    {"eFMV_Active", 1, -1},
    {"eNIS_Start", 2, -1},
    {"eNIS_321GO", 3, -1},
    {"eNIS_Busted", 4, -1},
    {"eNIS_EndofRace", 5, SNDSTATE_NIS_INTRO},
    {"eFE_PostRaceScreen", 6, SNDSTATE_POSTRACESCREEN},
    {"eFE_CameraScreen", 7, SNDSTATE_PAUSE},
    {"eFE_PauseMenu", 8, SNDSTATE_PAUSE},
    {"eLOAD_GeneralLoading", 9, SNDSTATE_OFF},
    {"eLOAD_BustedLoading", 10, SNDSTATE_MINILOAD},
    {"eFE_DemoCongrats", 11, -1},
    {"eFE_SMSMessaging", 12, SNDSTATE_FE_SMS_MESSAGE},
    {"eFE_RaceOver", 13, SNDSTATE_FE},
    {"ePreRaceScreen", 14, SNDSTATE_PRERACESCREEN},
    {"eMAX_GameFlowStates", 15, -1},
};

// Cinematics that a full-motion movie replaces (compared ignoring case).
inline constexpr const char *kMovieNIS[] = {
    "End01",
    "End02",
    "End03",
    "End03b",
    "End04",
    "End04b",
    "Hubking01",
    "Hubking02",
    "Storyking01",
    "Storyking02",
    "Storyking03",
    "Storyking04",
    "Storyking05",
    "Storyking06",
};

} // namespace LuaGameTableData
