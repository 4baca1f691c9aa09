#pragma once
// The game-flow sound states: one value (0x7FFF while on) per game-flow
// situation that sounds differently (errors, movies, cut scenes, pause and
// loading screens), kept by the game-flow controller and fed to the mixer by
// the front-end/HUD sound object as its inputs 0 to 14.

enum eGameFlowSndState {
    eSYS_Error = 0,
    eFMV_Active = 1,
    eNIS_Start = 2,
    eNIS_321GO = 3,
    eNIS_Busted = 4,
    eNIS_EndofRace = 5,
    eFE_PostRaceScreen = 6,
    eFE_CameraScreen = 7,
    eFE_PauseMenu = 8,
    eLOAD_GeneralLoading = 9,
    eLOAD_BustedLoading = 10,
    eFE_DemoCongrats = 11,
    eFE_SMSMessaging = 12,
    eFE_RaceOver = 13,
    ePreRaceScreen = 14,
    eMAX_GAMEFLOW_SND_STATES = 15,
};

extern int GameFlowSndState[eMAX_GAMEFLOW_SND_STATES];
