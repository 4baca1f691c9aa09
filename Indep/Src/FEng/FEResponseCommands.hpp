#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

enum FEMessageResponseCommands : unsigned int {
    MR_SetScript = 0,
    MR_PostMessageToFEng = 1,
    MR_PostMessageToGame = 2,
    MR_PostMessageToSound = 3,
    MR_SetActiveButton = 256,
    MR_SetInputProcessing = 257,
    MR_RecordCurrentButton = 258,
    MR_RecallRecordedButton = 259,
    MR_DontNavigate = 260,
    MR_PassControlToChildCurrent = 261,
    MR_PassControlToChildGlobal = 262,
    MR_PassControlToParentCurrent = 263,
    MR_PassControlToParentGlobal = 264,
    MR_SwitchToPackage = 512,
    MR_PushPackageGlobal = 513,
    MR_PushPackageCurrent = 514,
    MR_PopPackage = 515,
    MR_PushPackageNone = 516,
    MR_RecordPackageMarker = 704,
    MR_SwitchToPackageMarker = 705,
    MR_ClearPackageMarkers = 706,
    MR_IfScriptEquals = 768,
    MR_IfScriptNotEquals = 769,
    MR_Else = 1280,
    MR_EndIf = 1281,
};

// Special message targets (any other target is an object).
enum FESpecialTarget : unsigned int {
    FETarget_AllPackages = 0x00000000,
    FETarget_Game = 0xFFFFFFFF,
    FETarget_AllPackageResponses = 0xFFFFFFFE,
    FETarget_SenderPackage = 0xFFFFFFFD,
    FETarget_SenderAndTargets = 0xFFFFFFFC,
    FETarget_Sound = 0xFFFFFFFB,
    FETarget_Engine = 0xFFFFFFFA,
};
