#pragma once
// Start-up: the configuration switches of a development start, the fixed
// order in which every module comes up, and the hand-over of start-up code
// space to the small-block allocator.

#include "eventsys/EventSys.hpp"

#include <cstdint>

// Configuration switches; they pass through input recording.
extern int SkipFE;
extern int SkipFETrackNumber;
extern int AIControlPlayerCar;
extern int SkipFENumPlayerCars;
extern int SkipFENumAICars;
extern int SkipFEDoAIPerformanceMatching;
extern int SkipFENumLaps;
extern int SkipFEPracticeMode;
extern int SkipFERaceType;
extern int SkipFEMaxCops;
extern int SkipFEHelicopter;
extern float SkipFETrafficDensity;
extern float SkipFETrafficOncoming;
extern int SkipFEDifficulty;
extern int SkipFEBootFlow;
extern int IsSoundEnabled;
extern int IsAudioStreamingEnabled;
extern int IsSpeechEnabled;
extern int IsNISAudioEnabled;
extern int INCREASE_MUSICSTREAM_BLOCKS;
extern int INCREASE_NISSFXSTRM_BLOCKS;
extern int SkipFELanguage;
extern int SkipMovies;
// The matchup before a race: -1 skipped when headless, 0 shown, 1 skipped.
extern int SkipPreRaceMatchup;
extern int IsMemcardEnabled;
extern int AllContentUnlocked;
extern int EmergencySaveMemory;
// Names of the direct race and of the players' cars (text switches).
constexpr int kSkipFENameSize = 64;
extern char SkipFERaceID[kSkipFENameSize];
extern char SkipFEAICars[kSkipFENameSize];
extern char SkipFETurboSFX[kSkipFENameSize];
extern char SkipFEPlayerCar[kSkipFENameSize];
extern char SkipFEPlayer2Car[kSkipFENameSize];
extern char SkipFEPlayer3Car[kSkipFENameSize];
extern char SkipFEPlayer4Car[kSkipFENameSize];

// Race settings of the direct race that no command line sets.
extern int SkipFETrackDirection;
extern int SkipFEPoint2Point;
extern int SkipFEDamageEnabled;
extern int g_AttachmentInPhysics;
extern int StartSmokeTest;
extern int SkipFESlotcarRace;
extern int SkipFEDisableTraffic;
extern int SkipFEDisableCops;
extern int SkipFEAssistLevel;
// The controller configuration the direct race's players take.
extern int SkipFEControllerConfig;
// The options the direct race writes for its players: controller
// configurations (-1: left as they are) and the camera's point of view.
extern int SkipFEControllerConfig1;
extern int SkipFEControllerConfig2;
extern int SkipFEPovType1;
// Non-zero when the program runs the demo flow.
extern int SkipFEDemo;
// Negative: not set.
extern int SkipFETransmissionSetup;
extern float SkipFEPlayerPerformance;
extern int SkipFEPlayerBluePrintType;
// Driver-aid levels of the player's car in the direct race; negative: not set.
extern int SkipFETractionControlLevel;
extern int SkipFEAntiLockBrakesLevel;
extern int SkipFEStabilityControlLevel;
extern int SkipFEDriftAssistLevel;
extern int SkipFERacelineAssistLevel;
extern int SkipFEBrakingAssistLevel;

extern int SkipFEForever;
extern int SkipFEAutoRaceTest;
// Development: gameplay's debug activities run, world activities run in a direct race start.
extern int SkipFEEnableDebugActivity;
extern int DebugStartWorldActivities;
// A direct start's hub and race (their ids) and the cinematic it plays.
extern char SkipFEForceHubSelectionSet[kSkipFENameSize];
extern char SkipFEForceRaceSelectionSet[kSkipFENameSize];
extern char SkipFEForceNIS[kSkipFENameSize];
extern char SkipFEForceNISContext[kSkipFENameSize];
extern int TWEAK_ShowAllGameplayIcons;
extern int gVerboseTesterOutput;
extern int SkipCareerIntro;
// 2 or more: that many players, whatever the hub.
extern int SkipFENumPlayerScreens;
// The hub's events are practice races.
extern int DebugForcePracticeMode;
// Traffic in every race.
extern int Tweak_TrafficAllowInRace;
// The script heap of a gameplay session and the free space behind its mark
// under which it is restored from its snapshot.
extern int ScriptPoolSize;
extern int ScriptPoolResetReserve;
extern float SkipFEOverrideStartPosition[3];
extern int ExitTheGameFlag;
extern int StackOnScratchPad;
extern int gDebugEventStrings;

struct InstructionRange {
    uintptr_t mStart;
    uintptr_t mEnd;
    InstructionRange *mNext;
};

extern InstructionRange *gGlobalConstructors;
extern InstructionRange *gCodeSpaceToRecycle;

// The initialiser of the physics behaviours' unit; once only.
void InitzPhysicsBehaviors();
// The initialiser of the AI's unit; once only.
void InitzAI();
// The initialiser of the world connections' unit; once only.
void InitzWorld();
void InitzWorld2();
// The initialiser of the props' unit; once only.
void InitzWorld3();
// The initialiser of the camera unit; once only.
void InitzCamera();

extern unsigned int TicksInitializeEverything;
extern unsigned int TicksLoadGlobalAChunks;
extern unsigned int TicksInitializeEverythingEnd;

class EventAllocator : public EventSys::IAllocator {
public:
    void *Alloc(size_t size, const char *name) override;
    void Free(void *pointer, size_t size, const char *name) override;
};

extern EventAllocator TheEventAllocator;

// A configuration switch that a command line may set.
struct ConfigSwitch {
    const char *Name;
    enum Kind { INT, BOOL, FLOAT, TEXT } Type;
    // A TEXT switch's value is a char array of kSkipFENameSize.
    void *Value;
    const char *Meaning;
    // The values a command line may give.
    double Min;
    double Max;
};

// The switches in their Ridero order (SkipMovies appears twice there).
const ConfigSwitch *GetConfigSwitches(int *count);
// What a switch's values above `Above` would need that the game cannot do
// yet, or null when it takes every value in its range.
struct ConfigSwitchLimit {
    double Above;
    const char *Missing;
};
const ConfigSwitchLimit *GetConfigSwitchLimit(const char *name);
// Sets a switch by name; false with the problem (naming the switch) for an
// unknown name or a value that is not a number in the switch's range.
bool SetConfigSwitch(const char *name, const char *value, char *problem, int problemSize);
// A decimal number (a whole one when `integer`) within [min, max]; false
// for anything else, NaN and infinities included.
bool ParseSwitchNumber(const char *text, bool integer, double min, double max, double *value);

// The files start-up cannot go on without: the I/O-processor image and the
// two module bundles, the disc archive's directory and list (and the
// archive files that list names, once it has been read), the first two
// global bundles and the attribute database. Only while start-up runs.
bool IsRequiredStartupFile(const char *name);
// Adds a file to the required ones (an archive file of a required list).
void AddRequiredStartupFile(const char *name);
// A file that is missing, short or damaged. For a required start-up file
// start-up stops here: one message naming the file and the problem, exit
// status 1. Any other file is reported ("who: \"name\": problem") and the
// caller goes on without it.
void ReportFileProblem(const char *who, const char *name, const char *format, ...);

void InitializeEverything(int argc, char **argv);
void ReclaimCodeSpaceForFastMem(InstructionRange *&list, int blockSize);
void RideroConfigItems();
void LoadConfigItems();
void SaveConfigItems();
void SeedRandomNumber();
void InitDisculator();
void InitEventSystem();
void InitGlobals();
void FastMemEmergencyInitialization(uint32_t &bytes, const char *&name, uint32_t &expansionsize,
                                    uint32_t &trackingsize);
void DoWithMainMemoryStack(void (*fn)(void *, void *), void *a, void *b);
void DoGlobalConstructorProfile(const char *label);

void FirstBreakpoint();
void PrintCodeSize();
void WriteHarvilBaseAddressBeacon();
void DrawMissionComponents();
void Main_MyAssert(const char *text);

// Why the real-time loop of main ended.
enum MainLoopEnd {
    MAINLOOP_END_EXIT,   // ExitTheGameFlag (the window closed, the front end quit)
    MAINLOOP_END_FRAMES, // the frame limit
    MAINLOOP_END_SIGNAL, // SIGINT or SIGTERM
    MAINLOOP_END_REPLAY, // the replayed log ended or the run diverged from it
};

// The real-time loop of main: runs MainLoop until ExitTheGameFlag is set, a
// stop signal arrives, the replay (when one was started) has ended, or
// `maxFrames` frames (when positive) have run. At the frame limit a load or
// unload chain in progress finishes first, and with `unloadRaceAtLimit` a
// race is then unloaded back to the front end. With a
// fixed step (milliseconds) every pass takes that much time instead of the
// measured time: a headless run shows one frame per field, as fast as it can.
MainLoopEnd RunMainLoop(int maxFrames, float fixedStepMs = 0.0f, bool unloadRaceAtLimit = true);

// main's start: the units' registrations, the fixed-order start-up, then the
// debug race (SkipFE) or the front end, loading when the loop runs. The
// start-up prints the command line it is given.
void StartGame(int argc, char **argv);
