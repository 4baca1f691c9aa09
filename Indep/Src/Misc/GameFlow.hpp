#pragma once
// The game flow: a small continuation scheduler that moves the program
// between loading the front end, the front end, region and track loading,
// racing and unloading. A step runs the next at once, re-arms itself for the
// next frame, or waits for a load callback that arms the next step.

#include <cstdint>

class ResourceFile;

enum GameFlowState {
    GAMEFLOW_STATE_NONE = 0,
    GAMEFLOW_STATE_LOADING_FRONTEND = 1,
    GAMEFLOW_STATE_UNLOADING_FRONTEND = 2,
    GAMEFLOW_STATE_IN_FRONTEND = 3,
    GAMEFLOW_STATE_LOADING_REGION = 4,
    GAMEFLOW_STATE_LOADING_TRACK = 5,
    GAMEFLOW_STATE_RACING = 6,
    GAMEFLOW_STATE_UNLOADING_TRACK = 7,
    GAMEFLOW_STATE_UNLOADING_REGION = 8,
    GAMEFLOW_STATE_EXIT_DEMO_DISC = 9,
};

const char *GetGameFlowStateName(GameFlowState state);

class GameFlowManager {
public:
    void (*pSingleFunction)(int);
    int SingleFunctionParam;
    const char *pSingleFunctionName;
    void (*pLoopingFunction)(GameFlowManager *);
    const char *pLoopingFunctionName;
    bool WaitingForCallback;
    const char *pCallbackName;
    int CallbackPhase;
    GameFlowState CurrentGameFlowState;

    void SetSingleFunction(void (*fn)(int), const char *name, int param = 0);
    void SetWaitingForCallback(const char *name, int phase);
    void ClearWaitingForCallback() { WaitingForCallback = false; }
    void SetState(GameFlowState state);
    GameFlowState GetState() const { return CurrentGameFlowState; }
    void Service();
    void LoadFrontend();
    void UnloadFrontend();
    void LoadTrack();
    void ReloadTrack();
    void UnloadTrack();
    bool IsPaused() const;
    void CheckForDemoDiscTimeout() {}
    bool IsInFrontend() const { return CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND; }
};

extern GameFlowManager TheGameFlowManager;
// When set, every state change is printed ("GameFlow: <state>").
extern int PrintGameFlowStates;

class RegionLoader {
public:
    int Phase;
    ResourceFile *pResourceInGameA;
    ResourceFile *pResourceInGameB;
    ResourceFile *pResourceRegion;

    void BeginLoading();
    void LoadHandler();
    void FinishedLoading();
    void Unload();
};

class TrackLoader {
public:
    int Phase;

    void BeginLoading();
    void LoadHandler();
    void FinishedLoading();
    void Unload();
    static void InitTopologyAndSceneryGroups();
    static void CloseTopologyAndSceneryGroups();
};

extern RegionLoader TheRegionLoader;
extern TrackLoader TheTrackLoader;

// The steps of the chains.
void BeginGameFlowLoadingFrontEnd(int);
void GameFlowLoadingFrontEndPart1(void *);
void GameFlowLoadingFrontEndPart2(void *);
void GameFlowLoadingFrontEndPart3(void *);
void GameFlowLoadingFrontEndPart4(void *);
void LoadFrontEndRegion();
void WaitForFESimulation(int);
void GameFlowLoadingFrontEndPart5(int);
void DelayWaitForLoadingScreen(int);
void EndGameFlowLoadingFrontEnd(int);
void BeginGameFlowUnloadingFrontEnd(int);
void BeginGameFlowLoadRegion(int);
void BeginGameFlowLoadTrack(int);
void BeginWorldLoad(int);
void WaitForSimulation(int);
void FinishedGameLoading(int);
void BeginGameFlowUnloadTrack(int destination);

// Copies name to out; with a separate time-of-day file the suffix goes in
// front of the name's first dot.
void GetTODFilename(int timeOfDay, const char *name, char *out, int outSize);

void EnterGameplay();
void ExitGameplay();
void EnterRaceActivity();
void ExitRaceActivity();
void GameFlowClearFEngLoadingScreen();
