/*
 * Gives the start-up and memory code one shared interface of free functions and global variables,
 * plus the state of a timed demo session. The functions take no context object, so what they have
 * in common lives in the globals declared here. DemoDiscManager groups the session's timers,
 * totals and settings, and is reached through a single global instance.
 */
#pragma once
// Start-up loads of the global bundles, the sizing of the large pools,
// memory files, boot loading screens, scenery groups, the leak-detector
// snapshot, the memory sponge and the demo-disc play timer.

#include "Misc/Timer.hpp"

#include <cstdint>

// NONE is -1 because 0 is a real reason: zero-filled storage would read as ATTRACT_INTERRUPTED,
// not as unset.
enum DemoDiscEndReason {
    DEMO_DISC_ENDREASON_NONE = -1,
    DEMO_DISC_ENDREASON_ATTRACT_INTERRUPTED = 0,
    DEMO_DISC_ENDREASON_ATTRACT_COMPLETE = 1,
    DEMO_DISC_ENDREASON_PLAYABLE_INACTIVITY_TIMEOUT = 2,
    DEMO_DISC_ENDREASON_PLAYABLE_GAMEPLAY_TIMEOUT = 3,
    DEMO_DISC_ENDREASON_PLAYABLE_COMPLETE = 4,
    DEMO_DISC_ENDREASON_PLAYABLE_QUIT = 5,
};

class DemoDiscManager {
public:
    Timer StartPlayTime;
    Timer LastActivityTime;
    DemoDiscEndReason nDemoDiscEndReason = DEMO_DISC_ENDREASON_NONE;
    int NumDemoLoops = 0;
    bool InactivityTimerSuspended = false;
    // Starts at -1, which no measured duration can be, so the initial state differs from a true
    // zero.
    float TotalInactiveTime = -1.0f;
    float TotalPlayTime = 0.0f;
    uint16_t Language = 0;
    uint16_t Aspect = 0;
    uint16_t PlayMode = 0;
    uint16_t InactiveTimeout = 0;
    uint16_t TotalTimeout = 0;
    // The one 16-bit setting here with a non-zero default.
    uint16_t MasterVolumeScale = 10;
    bool bCalledSCEADemoStart = false;
    bool bAnyKeyPressed = false;

    void SuspendPlayTimer();
    void ResumePlayTimer();
    // Overwrites unconditionally, so the last reason set wins; passing DEMO_DISC_ENDREASON_NONE
    // clears it. The timers are left untouched.
    void SetEndReason(DemoDiscEndReason reason) { nDemoDiscEndReason = reason; }
};

extern DemoDiscManager TheDemoDiscManager;

extern void *GlobalMemoryFile;
extern void *InGameMemoryFile;
extern bool TrackStreamerLoadingBarUp;
extern int FreeMemoryEnteringGame;
extern int RealTimeFramesEnteringGame;
extern int LeakDetectorFreeMemory;
extern int LeakDetectorAllocationNumber;
extern int LeakDetectorLargestAlloc;
extern int CarLoaderPoolSizes[2];
extern int RunPrecullingTool;
extern unsigned int TicksBootLoadingScreen;
extern int BuildVersionChangelistNumber;
// Holds at most 31 characters plus the terminator.
extern char BuildVersionMachine[32];
extern char BuildVersionChangelistNameStorage[128];
extern char BuildVersionName[32];
extern char BuildVersionFullName[32];

int CalculateCarLoaderPoolSize(bool splitScreen);
int CalculateTrackStreamerPoolSize();
// The image of a whole file (null when it cannot be read).
void *LoadMemoryFile(const char *name, int allocFlags);
void BlockUntilMemoryFileLoaded(void *image);
void UnloadMemoryFile(void *image);
void LoadGlobalAChunks();
void LoadUniqueBootTextures();
void LoadGlobalChunks();
void BootLoadingScreen(int index, const char *label);
void PopBootLoadingScreen(const char *label = nullptr);
void HandleTrackStreamerLoadingBar();
void ReadBuildVersionScript();
// The caller owns the buffer and must pass its capacity, since an array decays to a pointer here
// and its length is lost.
void GetBuildVersionName(char *buffer, int size);
void EnableBarrierSceneryGroup(const char *name, bool flip_artwork);
void InitTopologyAndSceneryGroups();
void CloseTopologyAndSceneryGroups();
void SetLeakDetector();
void CheckLeakDetector(const char *label);
void CheckForHolesInMemory();
void ActivateMemorySponge();
void DeactivateMemorySponge();
