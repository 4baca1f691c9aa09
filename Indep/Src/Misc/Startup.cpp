/*
 * Brings the game from process start into its main loop, and holds the table of switches that
 * configure a run. SetConfigSwitch checks a name and a value against kSwitches and writes through
 * the row's pointer, while RideroConfigItems passes the same rows through the input log, so that a
 * replay runs with the captured settings. StartGame runs InitializeEverything, a fixed sequence of
 * module set-ups, and then starts a direct race or the front end. RunMainLoop makes the passes
 * until a stop signal, the end of a replay, the frame limit or ExitTheGameFlag ends them.
 * gStartingUp is shared by the file checks: while it is set, a problem with a required file goes
 * to PlatformAbort, and afterwards it is just printed.
 */
#include "Misc/Startup.hpp"

#include "Animation/AnimCarReplay.hpp"
#include "Animation/AnimChooser.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/NISActivity.hpp"
#include "Animation/WorldAnim.hpp"
#include "Camera/Actions/CDActionDebug.hpp"
#include "Camera/Actions/CDActionIce.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Sim/Activities/GameplayActivity.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"

#include "Damage/DamagePublic.hpp"
#include "AttribSys/AttribAlloc.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Input/ActionNames.hpp"
#include "Input/IOModule.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Render/Render.hpp"
#include "UTL/UFoundation.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CrowdManager.hpp"
#include "World/EventManager.hpp"
#include "World/CarInfo.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/DamageZone.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/DynamicAds.hpp"
#include "World/DynamicSurface.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "World/RaceStarter.hpp"
#include "World/TimeOfDay.hpp"
#include "World/TrackInfo.hpp"
#include "World/Quantizers.hpp"
#include "World/WorldDebug.hpp"
#include "World/VectorizedCulling.hpp"
#include "World/WorldRender.hpp"
#include "World/TrackStreamer.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/common/WWorld.hpp"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A variable with a row in kSwitches is written through a void pointer cast by the row's type: INT
// and BOOL rows write an int, FLOAT rows a float. Changing a variable's type here without changing
// its row would make SetConfigSwitch write the wrong representation, and the compiler would not
// notice.
int SkipFE = 0;
int SkipFETrackNumber = 6000;
int AIControlPlayerCar = 0;
int SkipFENumPlayerCars = 1;
// Text switches must be arrays of exactly kSkipFENameSize characters. SetConfigSwitch accepts
// names of up to kSkipFENameSize - 1 characters plus the terminator, and RideroConfigItems gives
// the same constant as the capacity of the buffer.
char SkipFERaceID[kSkipFENameSize] = "";
// The sample disc's first car.
char SkipFEPlayerCar[kSkipFENameSize] = "vantor";
char SkipFEPlayer2Car[kSkipFENameSize] = "";
char SkipFEPlayer3Car[kSkipFENameSize] = "";
char SkipFEPlayer4Car[kSkipFENameSize] = "";
int SkipFEDisableTraffic = 0;
int SkipFEDisableCops = 0;
int SkipFEAssistLevel = 0;
int SkipFEControllerConfig = 0;
int SkipFEControllerConfig1 = -1;
int SkipFEControllerConfig2 = -1;
int SkipFEPovType1 = 3;
int SkipFEDemo = 0;
int SkipFETransmissionSetup = -1;
float SkipFEPlayerPerformance = -1.0f;
int SkipFEPlayerBluePrintType = 0;
int SkipFENumAICars = 0;
char SkipFEAICars[kSkipFENameSize] = "";
char SkipFETurboSFX[kSkipFENameSize] = "";
int SkipFEDoAIPerformanceMatching = 1;
int SkipFENumLaps = 2;
int SkipFEPracticeMode = 0;
int SkipFERaceType = 0;
int SkipFEMaxCops = 0;
int SkipFEHelicopter = 0;
float SkipFETrafficDensity = 0.0f;
float SkipFETrafficOncoming = 0.5f;
int SkipFEDifficulty = 1;
int SkipFEBootFlow = 0;
int SkipPreRaceMatchup = -1;
int IsSoundEnabled = 1;
int IsAudioStreamingEnabled = 1;
int IsSpeechEnabled = 1;
int IsNISAudioEnabled = 1;
// Counted in blocks of 32 KiB, so the default of 2 adds 65536 bytes to the music stream.
int INCREASE_MUSICSTREAM_BLOCKS = 2;
int INCREASE_NISSFXSTRM_BLOCKS = 2;
int SkipFELanguage = 0;
int SkipMovies = 0;
int IsMemcardEnabled = 1;
int AllContentUnlocked = 0;
int EmergencySaveMemory = 0;

// Race settings of the direct race that no command line sets.
int SkipFETrackDirection = 0;
// This one has no row in kSwitches, so SetConfigSwitch does not know its name and
// RideroConfigItems does not log it.
int SkipFEPoint2Point = 0;
int SkipFEDamageEnabled = 1;
int g_AttachmentInPhysics = 1;
int StartSmokeTest = 0;
int SkipFESlotcarRace = 0;
int SkipFETractionControlLevel = -1;
int SkipFEAntiLockBrakesLevel = -1;
int SkipFEStabilityControlLevel = -1;
int SkipFEDriftAssistLevel = -1;
int SkipFERacelineAssistLevel = -1;
int SkipFEBrakingAssistLevel = -1;

// Neither this nor SkipFEAutoRaceTest has a row in kSwitches. A value set some other way is not
// carried by the configuration entries of the input log.
int SkipFEForever = 0;
int SkipFEAutoRaceTest = 0;
int SkipFEEnableDebugActivity = 0;
int DebugStartWorldActivities = 0;
char SkipFEForceHubSelectionSet[kSkipFENameSize] = "";
char SkipFEForceRaceSelectionSet[kSkipFENameSize] = "";
char SkipFEForceNIS[kSkipFENameSize] = "";
char SkipFEForceNISContext[kSkipFENameSize] = "";
int TWEAK_ShowAllGameplayIcons = 0;
int gVerboseTesterOutput = 0;
int SkipCareerIntro = 0;
int SkipFENumPlayerScreens = 0;
int DebugForcePracticeMode = 0;
int Tweak_TrafficAllowInRace = 0;
// Twice the console's: host objects are larger.
int ScriptPoolSize = 204800;
// With the defaults, the heap of 204800 bytes is due for a restore once fewer than 24576 bytes are
// free, that is, with more than 180224 in use. CheckScriptPool tests this value together with
// ScriptPoolSize, so raising one may mean raising the other.
int ScriptPoolResetReserve = 24576;
float SkipFEOverrideStartPosition[3] = {0.0f, 0.0f, 0.0f};
// Any nonzero value ends RunMainLoop with MAINLOOP_END_EXIT. It is tested between passes, so a
// pass that sets it still runs to its end.
int ExitTheGameFlag = 0;
int StackOnScratchPad = 1;
// Nonzero keeps the event system's dictionary. InitEventSystem reads it once, so a change after
// that call has no effect on the dictionary.
int gDebugEventStrings = 0;

// Head of a list that InitializeEverything hands to ReclaimCodeSpaceForFastMem, which sets it back
// to null without touching the ranges.
InstructionRange *gGlobalConstructors = nullptr;
InstructionRange *gCodeSpaceToRecycle = nullptr;

unsigned int TicksInitializeEverything = 0;
unsigned int TicksLoadGlobalAChunks = 0;
unsigned int TicksInitializeEverythingEnd = 0;

// InitEventSystem gives the event system this object's address, not a copy, so it has to live as
// long as events are in use. Being a global, it does.
EventAllocator TheEventAllocator;

namespace {

// Ranges: on/off switches take 0 or 1, counts and enumerations the values
// the race and the loaders can use, shares and densities 0 to 1.
const ConfigSwitch kSwitches[] = {
    {"SkipFE", ConfigSwitch::INT, &SkipFE, "start a race directly instead of loading the front end", 0, 1},
    {"SkipFETrackNumber", ConfigSwitch::INT, &SkipFETrackNumber, "track of the direct race", 0, 65535},
    {"AIControlPlayerCar", ConfigSwitch::BOOL, &AIControlPlayerCar,
     "the player's car is driven by the computer", 0, 1},
    {"SkipFENumPlayerCars", ConfigSwitch::INT, &SkipFENumPlayerCars, "players in the direct race", 1, 4},
    // The players start behind the computer cars, at positions that must fit a signed byte.
    {"SkipFENumAICars", ConfigSwitch::INT, &SkipFENumAICars,
     "computer opponents in the direct race of --SkipFERaceID (without a race they are refused, with a "
     "message)",
     0, 125},
    {"SkipFEAICars", ConfigSwitch::TEXT, SkipFEAICars,
     "cars of the direct race's computer opponents (names split by blanks or commas)", 0, 0},
    {"SkipFEDoAIPerformanceMatching", ConfigSwitch::BOOL, &SkipFEDoAIPerformanceMatching,
     "computer cars tuned to the players' performance", 0, 1},
    {"SkipFENumLaps", ConfigSwitch::INT, &SkipFENumLaps, "laps of the direct race", 1, 100},
    {"SkipFEPracticeMode", ConfigSwitch::BOOL, &SkipFEPracticeMode, "direct race as practice", 0, 1},
    {"SkipFERaceType", ConfigSwitch::INT, &SkipFERaceType,
     "race type of the direct race (0 quick race, 1 time trial, 2 online, 3 career)", 0, 3},
    {"SkipFEMaxCops", ConfigSwitch::INT, &SkipFEMaxCops, "pursuers in the direct race", 0, 100},
    {"SkipFEHelicopter", ConfigSwitch::BOOL, &SkipFEHelicopter, "helicopter in the direct race", 0, 1},
    {"SkipFETrafficDensity", ConfigSwitch::FLOAT, &SkipFETrafficDensity, "traffic density of the direct race",
     0, 1},
    {"SkipFETrafficOncoming", ConfigSwitch::FLOAT, &SkipFETrafficOncoming, "oncoming-traffic share", 0, 1},
    {"SkipFEDifficulty", ConfigSwitch::INT, &SkipFEDifficulty,
     "difficulty of the direct race (0 low, 1 medium, 2 high)", 0, 2},
    {"SkipFEBootFlow", ConfigSwitch::BOOL, &SkipFEBootFlow, "run the boot flow when starting directly", 0, 1},
    {"IsSoundEnabled", ConfigSwitch::INT, &IsSoundEnabled, "sound on", 0, 1},
    {"IsAudioStreamingEnabled", ConfigSwitch::INT, &IsAudioStreamingEnabled, "streamed audio on", 0, 1},
    {"IsSpeechEnabled", ConfigSwitch::INT, &IsSpeechEnabled, "speech on", 0, 1},
    {"IsNISAudioEnabled", ConfigSwitch::INT, &IsNISAudioEnabled, "cinematic audio on", 0, 1},
    {"INCREASE_MUSICSTREAM_BLOCKS", ConfigSwitch::INT, &INCREASE_MUSICSTREAM_BLOCKS,
     "extra 32 KiB blocks of the music stream", 0, 16},
    {"INCREASE_NISSFXSTRM_BLOCKS", ConfigSwitch::INT, &INCREASE_NISSFXSTRM_BLOCKS,
     "extra 32 KiB blocks of the cinematic sound stream", 0, 16},
    {"SkipFELanguage", ConfigSwitch::INT, &SkipFELanguage, "language of a direct start's audio", 0, 17},
    {"SkipMovies", ConfigSwitch::INT, &SkipMovies, "movies are skipped", 0, 1},
    {"IsMemcardEnabled", ConfigSwitch::INT, &IsMemcardEnabled, "memory card in use", 0, 1},
    {"SkipMovies", ConfigSwitch::INT, &SkipMovies, "movies are skipped", 0, 1},
    {"AllContentUnlocked", ConfigSwitch::BOOL, &AllContentUnlocked, "all content unlocked", 0, 1},
    {"EmergencySaveMemory", ConfigSwitch::INT, &EmergencySaveMemory, "smaller car-loader and streamer pools",
     0, 1},
    {"SkipFEDamageEnabled", ConfigSwitch::INT, &SkipFEDamageEnabled, "cars announce their damage", 0, 1},
    {"g_AttachmentInPhysics", ConfigSwitch::INT, &g_AttachmentInPhysics,
     "the physics' attachment system announces damage", 0, 1},
    {"StartSmokeTest", ConfigSwitch::INT, &StartSmokeTest, "smoke test: collisions do no damage", 0, 1},
    {"SkipFERaceID", ConfigSwitch::TEXT, SkipFERaceID, "race of the direct race (a name)", 0, 0},
    {"SkipFEPlayerCar", ConfigSwitch::TEXT, SkipFEPlayerCar, "car of player 1 in the direct race", 0, 0},
    {"SkipFEPlayer2Car", ConfigSwitch::TEXT, SkipFEPlayer2Car, "car of player 2", 0, 0},
    {"SkipFEPlayer3Car", ConfigSwitch::TEXT, SkipFEPlayer3Car, "car of player 3", 0, 0},
    {"SkipFEPlayer4Car", ConfigSwitch::TEXT, SkipFEPlayer4Car, "car of player 4", 0, 0},
    {"SkipFETransmissionSetup", ConfigSwitch::INT, &SkipFETransmissionSetup,
     "transmission of the direct race's players (-1 their own, 0 automatic, 1 manual)", -1, 1},
    // A performance level; a car may be matched to a level beyond its high-end reference.
    {"SkipFEPlayerPerformance", ConfigSwitch::FLOAT, &SkipFEPlayerPerformance,
     "performance level player 1's car is matched to (negative: none)", -1, 10},
    {"SkipFEPlayerBluePrintType", ConfigSwitch::INT, &SkipFEPlayerBluePrintType,
     "blueprint of player 1's car (0 grip, 1 drift, 2 drag, 3 speed challenge)", 0, 3},
    {"SkipFETrackDirection", ConfigSwitch::INT, &SkipFETrackDirection, "the direct race runs reversed", 0, 1},
    {"SkipFESlotcarRace", ConfigSwitch::INT, &SkipFESlotcarRace, "direct race as a slot-car race", 0, 1},
    {"SkipFEDisableTraffic", ConfigSwitch::INT, &SkipFEDisableTraffic, "no traffic in the direct race", 0, 1},
    {"SkipFEDisableCops", ConfigSwitch::INT, &SkipFEDisableCops, "no pursuers in the direct race", 0, 1},
    {"SkipFEAssistLevel", ConfigSwitch::INT, &SkipFEAssistLevel, "driver-aid option of the direct race", 0,
     2},
    {"SkipFEControllerConfig", ConfigSwitch::INT, &SkipFEControllerConfig,
     "controller configuration of the direct race's players", 0, 1},
    {"SkipFEControllerConfig1", ConfigSwitch::INT, &SkipFEControllerConfig1,
     "controller configuration option of the direct race's first player (-1: unchanged)", -1, 3},
    {"SkipFEControllerConfig2", ConfigSwitch::INT, &SkipFEControllerConfig2,
     "controller configuration option of the direct race's second player (-1: unchanged)", -1, 3},
    {"SkipFEPovType1", ConfigSwitch::INT, &SkipFEPovType1,
     "camera of the direct race's players (0 bumper, 1 hood, 2 close, 3 far, 4 drift)", 0, 8},
    {"SkipFEDemo", ConfigSwitch::INT, &SkipFEDemo, "run the demo flow", 0, 1},
    {"Tweak_ExtraUpgradeBias", ConfigSwitch::FLOAT, &Tweak_ExtraUpgradeBias,
     "how much more a drag ride's upgrades weigh", -10, 10},
    {"Tweak_PrintVehicleConstruction", ConfigSwitch::BOOL, &Tweak_PrintVehicleConstruction,
     "report how each car's physics is built", 0, 1},
    {"Tweak_RunDyno", ConfigSwitch::INT, &Tweak_RunDyno, "the player's car runs the dynamometer programme", 0,
     1},
    {"Tweak_DynoOptimization", ConfigSwitch::INT, &Tweak_DynoOptimization,
     "dynamometer programme for a blueprint (0 grip, 1 drift, 2 drag, 3 speed challenge, 4 all tests)", 0, 4},
    {"Tweak_CompareDynoResults", ConfigSwitch::INT, &Tweak_CompareDynoResults,
     "the dynamometer stops once it has sent its results", 0, 1},
    {"Tweak_Crowds_Load", ConfigSwitch::INT, &Tweak_Crowds_Load,
     "load the trackside crowd's scene (\"TracksideCharHD\") for a race", 0, 1},
    {"SkipNISs", ConfigSwitch::INT, &SkipNISs, "skippable cinematics are skipped as they start", 0, 1},
    {"Tweak_ICERecordingOn", ConfigSwitch::INT, &Tweak_ICERecordingOn,
     "every car's motion and inputs are recorded into CarAnimRec.raw (a development tool)", 0, 1},
    {"AnimCfg_DisableAnimations", ConfigSwitch::INT, &AnimCfg_DisableAnimations,
     "no cinematic is chosen or played", 0, 1},
    {"Tweak_EnableNISMomements", ConfigSwitch::INT, &Tweak_EnableNISMomements,
     "short world-moment cinematics are played", 0, 1},
    {"Tweak_Crowds_UpdateLOD", ConfigSwitch::INT, &Tweak_Crowds_UpdateLOD,
     "place the loaded crowd's characters on the markers in front of the camera", 0, 1},
    {"EnableDepthIntoAlpha", ConfigSwitch::INT, &EnableDepthIntoAlpha,
     "the racing frame's depth goes into its alpha for the fog, smear and depth of field (0: none of them)",
     0, 1},
    {"TimeOfDaySwapEnable", ConfigSwitch::INT, &TimeOfDaySwapEnable,
     "racing alternates midday and sunset every fifth minute of world time", 0, 1},
    {"SaveHotPosition", ConfigSwitch::INT, &SaveHotPosition,
     "save the player's car in this hot-position slot of the region (1 to 5)", 0, 5},
    {"JumpToHotPosition", ConfigSwitch::INT, &JumpToHotPosition,
     "put the player's car at this hot-position slot of the region (1 to 5)", 0, 5},
    {"ChangePlayerVehicle", ConfigSwitch::INT, &ChangePlayerVehicle,
     "the player's car becomes the next player-usable car of the vehicle database", 0, 1},
    {"VectorizeCullingOn", ConfigSwitch::INT, &VectorizeCullingOn,
     "scenery is culled from the sections' flat per-view lists on the vector unit instead of their trees", 0,
     1},
    {"RecordCullingStats", ConfigSwitch::INT, &RecordCullingStats,
     "count the scenery draw infos and their polygons, reported when the track unloads", 0, 1},
    {"DebugStartWorldActivities", ConfigSwitch::INT, &DebugStartWorldActivities,
     "the world's activities start with a direct race", 0, 1},
    {"SkipFEEnableDebugActivity", ConfigSwitch::INT, &SkipFEEnableDebugActivity,
     "the debug activity starts with a direct race", 0, 1},
    {"SkipFEForceHubSelectionSet", ConfigSwitch::TEXT, SkipFEForceHubSelectionSet,
     "hub of a direct start (its id)", 0, 0},
    {"SkipFEForceRaceSelectionSet", ConfigSwitch::TEXT, SkipFEForceRaceSelectionSet,
     "race of a direct start's hub (its id)", 0, 0},
    {"SkipFEForceNIS", ConfigSwitch::TEXT, SkipFEForceNIS, "cinematic a direct start plays", 0, 0},
    {"SkipFEForceNISContext", ConfigSwitch::TEXT, SkipFEForceNISContext, "context of that cinematic", 0, 0},
    {"TWEAK_ShowAllGameplayIcons", ConfigSwitch::BOOL, &TWEAK_ShowAllGameplayIcons,
     "every gameplay icon is shown", 0, 1},
    {"gVerboseTesterOutput", ConfigSwitch::INT, &gVerboseTesterOutput, "testers' reports in full", 0, 1},
    {"SkipCareerIntro", ConfigSwitch::INT, &SkipCareerIntro, "the career starts without its introduction", 0,
     1},
    {"SkipFENumPlayerScreens", ConfigSwitch::INT, &SkipFENumPlayerScreens,
     "number of players, when 2 or more, whatever the hub", 0, 4},
    {"DebugForcePracticeMode", ConfigSwitch::INT, &DebugForcePracticeMode,
     "the hub's events are practice races", 0, 1},
    {"Tweak_TrafficAllowInRace", ConfigSwitch::INT, &Tweak_TrafficAllowInRace, "traffic in every race", 0, 1},
    {"Tweak_ForceDamageLevel", ConfigSwitch::INT, &Tweak_ForceDamageLevel,
     "a car's damage reads as this level once it is hit (0 to 3; -1: as the hits make it)", -1, 3},
    // The state alone takes a few kilobytes; the reserve must leave room to run.
    {"ScriptPoolSize", ConfigSwitch::INT, &ScriptPoolSize, "bytes of the script heap", 16384, 16777216},
    {"ScriptPoolResetReserve", ConfigSwitch::INT, &ScriptPoolResetReserve,
     "free script-heap bytes under which the heap is restored", 1024, 8388608},
    {"Tweak_EnableICEAuthoring", ConfigSwitch::BOOL, &Tweak_EnableICEAuthoring,
     "cinematic authoring: the debug button ends a cinematic camera", 0, 1},
    {"Tweak_ForceICEReplay", ConfigSwitch::BOOL, &Tweak_ForceICEReplay,
     "a cinematic camera starts even when no take was chosen", 0, 1},
    {"CameraDebugWatchCar", ConfigSwitch::BOOL, &CameraDebugWatchCar, "keep the watch-car camera", 0, 1},
    {"mToggleCar", ConfigSwitch::INT, &mToggleCar, "car the watch-car camera follows (index in its list)", 0,
     255},
    {"mToggleCarList", ConfigSwitch::INT, &mToggleCarList,
     "vehicle list the watch-car camera takes its car from", 0, 11},
    {"SkipFETurboSFX", ConfigSwitch::TEXT, SkipFETurboSFX,
     "turbo or supercharger sound (turbosfx collection) of the direct race's cars", 0, 0},
    // Nobody accepts the matchup in a headless run: it would wait for ever.
    {"SkipPreRaceMatchup", ConfigSwitch::INT, &SkipPreRaceMatchup,
     "the matchup before a race is skipped (-1: in a headless run only, 0: never, 1: always)", -1, 1},
};
// Taken from the array itself, so a new row is counted without a second edit.
constexpr int kNumSwitches = static_cast<int>(sizeof(kSwitches) / sizeof(kSwitches[0]));

// Cars the race starter would print but that would not start: the direct
// race runs one local player.
const struct {
    // Must be spelled exactly as the Name of a row in kSwitches. A name that matches no row is
    // never looked up, and its limit would silently do nothing.
    const char *Name;
    // Above is the highest value still accepted, and Missing is the reason printed when a value
    // exceeds it. The row in kSwitches keeps the full range, so 2 players is a valid number that
    // gets this explanation, while 9 fails the range test first.
    ConfigSwitchLimit Limit;
} kSwitchLimits[] = {
    {"SkipFENumPlayerCars",
     {1, "a second player's car needs a split-screen race, which the game cannot run yet"}},
};

// Called before the work it names, so when start-up stops, the last line printed tells which
// module was being set up.
void Step(const char *module) {
    bPrintf("Startup: %s\n", module);
}

} // namespace

// Gives out the static table itself. The caller gets the number of rows through count, which must
// not be null, and has nothing to free.
const ConfigSwitch *GetConfigSwitches(int *count) {
    *count = kNumSwitches;
    return kSwitches;
}

// Looks for an extra limit by the switch's exact name. Null means that the range in kSwitches is
// the only bound, which is the case for most switches.
const ConfigSwitchLimit *GetConfigSwitchLimit(const char *name) {
    for (const auto &l : kSwitchLimits)
        if (bStrCmp(l.Name, name) == 0)
            return &l.Limit;
    return nullptr;
}

// Converts the whole text or nothing. On failure *value keeps what it held, so a caller may preset
// it. Both ends of the range are accepted: with 0 to 1, "0" and "1" pass and "2" fails.
bool ParseSwitchNumber(const char *text, bool integer, double min, double max, double *value) {
    if (!text || !*text)
        return false;
    // The conversion functions set errno on overflow but do not clear it on success, so an ERANGE
    // left by an earlier call would make a good number look out of range.
    char *end = nullptr;
    errno = 0;
    double v;
    // Base 10 is fixed, so "010" is ten, and "0x10" stops at the x and is refused for the
    // characters left over. "1.5" is refused the same way, as parsing ends at the point.
    if (integer) {
        long long n = std::strtoll(text, &end, 10);
        v = static_cast<double>(n);
    } else {
        // Parsed as the float it becomes, so no second rounding.
        v = static_cast<double>(std::strtof(text, &end));
    }
    // NaN and infinities fail the range test as well as the finite test.
    if (end == text || *end || errno == ERANGE || !std::isfinite(v) || !(v >= min && v <= max))
        return false;
    *value = v;
    return true;
}

// Tries the rows in order and acts on the first with this name. The variable is written after
// every test has passed, so a refused value leaves the old setting in place. On failure problem
// holds a message for the user; on success it is not touched.
bool SetConfigSwitch(const char *name, const char *value, char *problem, int problemSize) {
    for (const ConfigSwitch &s : kSwitches) {
        if (bStrCmp(s.Name, name) != 0)
            continue;
        if (s.Type == ConfigSwitch::TEXT) {
            // The comparison is >= because the terminator needs a place too: a name of
            // kSkipFENameSize characters is already one too long. A long name is refused instead
            // of cut, since a cut name could stand for a different car or race.
            if (std::strlen(value) >= static_cast<size_t>(kSkipFENameSize)) {
                bSNPrintf(problem, problemSize, "--%s: the name is longer than %d characters", s.Name,
                          kSkipFENameSize - 1);
                return false;
            }
            bStrNCpy(static_cast<char *>(s.Value), value, kSkipFENameSize);
            return true;
        }
        double v = 0;
        // INT and BOOL rows are both parsed as whole numbers, so a BOOL takes 0 or 1 by its range
        // and not words such as "true".
        if (!ParseSwitchNumber(value, s.Type != ConfigSwitch::FLOAT, s.Min, s.Max, &v)) {
            // The standard formatter: it writes ranges as the help text does.
            std::snprintf(problem, static_cast<size_t>(problemSize), "--%s: \"%s\" is not %s from %g to %g",
                          s.Name, value, s.Type == ConfigSwitch::FLOAT ? "a number" : "a whole number", s.Min,
                          s.Max);
            return false;
        }
        // This comes after the range test and is for values that are valid but cannot run. For
        // example, --SkipFENumPlayerCars 2 lies within 1 to 4, but its limit is 1, so the message
        // gives the reason instead of a range.
        if (const ConfigSwitchLimit *limit = GetConfigSwitchLimit(s.Name); limit && v > limit->Above) {
            std::snprintf(problem, static_cast<size_t>(problemSize), "--%s %s: %s (at most %g)", s.Name,
                          value, limit->Missing, limit->Above);
            return false;
        }
        // The conversions lose nothing: a FLOAT was parsed as a float and merely widened, and a
        // whole number has passed the row's range, whose largest bound is 16777216, well within an
        // int.
        if (s.Type == ConfigSwitch::FLOAT)
            *static_cast<float *>(s.Value) = static_cast<float>(v);
        else
            *static_cast<int *>(s.Value) = static_cast<int>(v);
        return true;
    }
    bSNPrintf(problem, problemSize, "unknown switch --%s", name);
    return false;
}

// Sends every switch through the log in table order. The entries carry no switch name, so their
// position alone says which switch they belong to. Adding, removing or moving a row in kSwitches
// therefore changes the layout of the log, and capture and replay must use the same table.
void RideroConfigItems() {
    for (const ConfigSwitch &s : kSwitches) {
        if (s.Type == ConfigSwitch::TEXT) {
            // Strings travel on the string channel whatever channel is named here, so a TEXT row
            // does not appear in the log under the configuration channel.
            Ridero::AddOrGetData(static_cast<char *>(s.Value), kSkipFENameSize, RIDERO_CHANNEL_CONFIG);
        } else if (s.Type == ConfigSwitch::FLOAT) {
            float *f = static_cast<float *>(s.Value);
            *f = Ridero::AddOrGetData(*f, RIDERO_CHANNEL_CONFIG);
        } else {
            int *v = static_cast<int *>(s.Value);
            // The int goes through as its 32-bit pattern, so negative defaults survive: -1 is
            // logged as 0xFFFFFFFF and comes back as -1. A BOOL is then reduced to 0 or 1, so 5
            // becomes 1 and -1 becomes 0, while an INT keeps its value.
            int got = static_cast<int>(
                Ridero::AddOrGetData(static_cast<unsigned int>(*v), 32, RIDERO_CHANNEL_CONFIG));
            *v = s.Type == ConfigSwitch::BOOL ? (got > 0 ? 1 : 0) : got;
        }
    }
}

// Loading and saving are the same walk over the table. Whether values are written to the log or
// replaced from it depends on whether Ridero is capturing or replaying, not on which of the two
// functions is called.
void LoadConfigItems() {
    RideroConfigItems();
}

void SaveConfigItems() {
    RideroConfigItems();
}

// A request for zero bytes takes nothing from gFastMem and returns null. Free ignores size 0 as
// well, so the two stay paired.
void *EventAllocator::Alloc(size_t size, const char *name) {
    if (size == 0)
        return nullptr;
    return gFastMem.Alloc(static_cast<uint32_t>(size), name);
}

// The size must be the one given to Alloc, because it is passed on to gFastMem together with the
// pointer. Null pointers and size 0 are ignored.
void EventAllocator::Free(void *pointer, size_t size, const char *name) {
    if (!pointer || size == 0)
        return;
    gFastMem.Free(pointer, static_cast<uint32_t>(size), name);
}

void FastMemEmergencyInitialization(uint32_t &bytes, const char *&name, uint32_t &expansionsize,
                                    uint32_t &trackingsize) {
    // All four results go back through the references. The pool starts at 575 KiB (575 * 1024 =
    // 588800), with an expansion size of 8 KiB.
    bytes = 588800;
    name = "gFastMem";
    expansionsize = 8192;
    trackingsize = 412;
}

// The listed ranges are code: on this host it is mapped read-only, so the
// allocator must never write into it. The list is let go all the same.
void ReclaimCodeSpaceForFastMem(InstructionRange *&list, int) {
    list = nullptr;
}

// There is no scratchpad stack on this host.
void DoWithMainMemoryStack(void (*fn)(void *, void *), void *a, void *b) {
    // fn runs on the caller's own stack and has returned by the time this function does, so a and
    // b may point to the caller's locals.
    fn(a, b);
}

// Does nothing, like the empty functions that follow. Several of them are called by StartGame and
// InitializeEverything, so the start-up sequence keeps its shape without any effect from those
// calls.
void DoGlobalConstructorProfile(const char *) {}
void FirstBreakpoint() {}
void PrintCodeSize() {}
void WriteHarvilBaseAddressBeacon() {}
void DrawMissionComponents() {}
// InitializeEverything installs this as UFoundation_AssertMessage, so assertion texts that arrive
// through that hook are dropped.
void Main_MyAssert(const char *) {}

// The seed passes through the random channel, so a replay starts its random numbers where the
// captured run did. While replaying, the 0 computed here is a mere placeholder for the logged
// seed. A headless capture logs 0x12345678, since its ticker part is 0.
void SeedRandomNumber() {
    // A headless run starts from one seed: the same command draws the same
    // numbers (the grid's opponents among them).
    unsigned int seed =
        Ridero::IsReplaying() ? 0 : (Host::Display::IsHeadless() ? 0u : bGetTicker()) + 0x12345678u;
    seed = Ridero::AddOrGetData(seed, 32, RIDERO_CHANNEL_RANDOM);
    bSetRandomSeed(seed, &bDefaultSeed);
}

// The archive index is on the list of required files. When it is missing while
// InitializeEverything runs, ReportFileProblem therefore goes to PlatformAbort; the plain report
// is for calls outside start-up.
void InitDisculator() {
    if (bFileExists("JYX\\ZDIR.BIN"))
        bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\");
    else
        ReportFileProblem("bFile", "JYX\\ZDIR.BIN",
                          "missing from the disc; files are read without the disc archive");
}

void InitEventSystem() {
    EventSys::InitParameters params;
    params.allocator = &TheEventAllocator;
    params.comms = nullptr;
    params.event_pool_sizes[0] = 16384;
    params.event_pool_sizes[1] = 16384;
    params.sequencer_limit = 416;
    params.allow_messages = true;
    // The flag is inverted: gDebugEventStrings 0, the default, disables the dictionary.
    params.disable_dictionary = !gDebugEventStrings;
    EventSys::Init(&params);
    EventSys::SetQueueDependancy(1, 0);
}

void InitGlobals() {
    InitDARUMgr();
    ActionInit();
}

namespace {

const char *const kRequiredStartupFiles[] = {
    "JYX\\IOPRP280.IMG",   "JYX\\IRX281A.BUN",       "JYX\\IRX281B.BUN",
    "JYX\\ZDIR.BIN",       "JYX\\NAMES.HOO",         "GLOBAL\\GLOBALA.BUN",
    "GLOBAL\\GLOBALB.LZC", "GLOBAL\\ATTRIBUTES.BIN", "GLOBAL\\GAMEPLAY.BIN",
};

// Set while InitializeEverything runs: only start-up stops for a file.
bool gStartingUp = false;

// Fixed storage, so that noting a name needs no allocation during start-up. Each slot holds up to
// 95 characters and the terminator, and once 32 names are stored, AddRequiredStartupFile ignores
// further ones.
constexpr int kMaxAddedRequiredFiles = 32;
char gAddedRequiredFiles[kMaxAddedRequiredFiles][96];
int gNumAddedRequiredFiles = 0;

// File names as the file layer matches them: letter case and '/' or '\' do not count.
bool SameFileName(const char *a, const char *b) {
    // Both characters are folded before they are compared, so "jyx/zdir.bin" equals
    // "JYX\ZDIR.BIN". The end is tested after the comparison: reaching it means that both strings
    // ended together, while a string that is a prefix of the other differs at its terminator. Only
    // the letters a to z are folded. Neither pointer may be null.
    for (;; ++a, ++b) {
        char x = *a == '/' ? '\\' : *a;
        char y = *b == '/' ? '\\' : *b;
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

} // namespace

// Answers true only while InitializeEverything runs. The same file name is not required before or
// after that, so a failed load during play does not stop the game through this check.
bool IsRequiredStartupFile(const char *name) {
    if (!name || !gStartingUp)
        return false;
    for (const char *required : kRequiredStartupFiles)
        if (SameFileName(name, required))
            return true;
    for (int i = 0; i < gNumAddedRequiredFiles; ++i)
        if (SameFileName(name, gAddedRequiredFiles[i]))
            return true;
    return false;
}

// Names already on either list are skipped, which keeps duplicates from using up the 32 slots. The
// check goes through IsRequiredStartupFile, so "global/globala.bun" counts as present already. A
// call outside start-up has no effect.
void AddRequiredStartupFile(const char *name) {
    if (!name || !gStartingUp || IsRequiredStartupFile(name) ||
        gNumAddedRequiredFiles >= kMaxAddedRequiredFiles)
        return;
    bSafeStrCpy(gAddedRequiredFiles[gNumAddedRequiredFiles++], name, sizeof(gAddedRequiredFiles[0]));
}

// Formats the message first and then chooses where it goes: PlatformAbort for a file that start-up
// needs, a printed line naming the reporter for any other. Texts longer than the 512-byte buffer
// are cut. The who argument appears only in the printed line.
void ReportFileProblem(const char *who, const char *name, const char *format, ...) {
    char problem[512];
    va_list args;
    va_start(args, format);
    bVSNPrintf(problem, sizeof(problem), format, args);
    va_end(args);
    if (IsRequiredStartupFile(name))
        PlatformAbort("\"%s\": %s", name, problem);
    bReleasePrintf("%s: \"%s\": %s\n", who, name, problem);
}

// One line per card with saves: each save the card layer lists, with its
// blocks, and whether it is whole (a save cut short lacks its icon.sys).
void ReportMemoryCardSaves() {
    // With the memory card switched off, no card layer is created at all.
    if (!IsMemcardEnabled)
        return;
    Ovurmc::SystemInterface system;
    system.mAllocator = &TheMemoryAllocator;
    system.mGetStrCallback = &Qiv::Memcard::MemcardManager::StaticGetOvurmcMsg;
    // Created for this report alone and released at the end of the function. The port loop leaves
    // a port by continue and not by return, so that Release is reached for every outcome.
    Ovurmc::Interface *layer = Ovurmc::Interface::CreateInstance(system);
    if (!layer)
        return;
    layer->SendMessage(Ovurmc::UMSG_SHOW_CARD_CHECKING_MSG, 0);
    char pattern[] = "*";
    Ovurmc::DirectoryInfo directory{};
    directory.directoryName = pattern;
    const Ovurmc::FileInfo info{nullptr, 0, &directory};
    for (int port = 0; port < Host::Memcard::kPorts; ++port) {
        char line[512];
        int used = 0, saves = 0;
        // Starts the listing of all entries in slot 0 of this port. The results arrive as
        // messages, which the loop below collects until the done message.
        layer->TrcListFiles({static_cast<uint16_t>(port), 0}, info, Ovurmc::LISTTASK_ENTRIES);
        const Ovurmc::Message *done = nullptr;
        // The host answers every card call at once; the bound only keeps
        // a fault from holding start-up.
        for (int step = 0; step < 100000 && !done; ++step) {
            // A null message just means that nothing is waiting, and the step still counts towards
            // the bound. The done message is read right after the loop, before GetMessage is
            // called again for the next port.
            const Ovurmc::Message *m = layer->GetMessage(1001);
            if (!m)
                continue;
            if (m->mMsg == Ovurmc::LMSG_TRC_LIST_DONE) {
                done = m;
            } else if (m->mMsg == Ovurmc::LMSG_TRC && m->info.trc.mNumOptions) {
                // The layer asks a question here and waits for an answer. Nobody is there to give
                // one during start-up, so the first option is chosen; otherwise the listing would
                // not go on.
                layer->SendMessage(Ovurmc::UMSG_OPTION1, 0);
            } else if (m->mMsg == Ovurmc::LMSG_FILE_INFO && used < static_cast<int>(sizeof(line)) - 80) {
                // An entry is added only while more than 80 of the 512 bytes are left, so that a
                // usual name with its block count is not cut. Entries beyond that point are
                // neither printed nor counted. The first entry is introduced by a colon and later
                // ones by a comma.
                used += bSNPrintf(line + used, static_cast<int>(sizeof(line)) - used, "%s%s (%d blocks%s)",
                                  saves ? ", " : ": ", m->info.fileInfo.fileName, m->info.fileInfo.fileSize,
                                  m->mCardStatus == Ovurmc::STATUS_OK ? "" : ", damaged");
                ++saves;
            }
        }
        // An entry-not-found result still gets its line, with 0 saves. Any other failure, or a
        // listing that never finished, prints nothing for this port.
        if (!done ||
            (done->mCardStatus != Ovurmc::STATUS_OK && done->mCardStatus != Ovurmc::STATUS_ENTRY_NOT_FOUND))
            continue;
        // Without a single entry nothing has been written to line, so the terminator is set here.
        line[used] = 0;
        bReleasePrintf("Memory card %d: %d save%s listed by the card layer%s\n", port + 1, saves,
                       saves == 1 ? "" : "s", saves ? line : "");
    }
    layer->Release();
}

// One line on the profile's car stable: each car's model, its lists and,
// for a preset car, the preset's name.
static void ReportCareerRecord() {
    // No career instance means no line. A missing unlock system or marker manager is tolerated and
    // shown as a count of 0.
    const FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    if (!career)
        return;
    // Unused message slots hold kNoMessage, so the handles are counted and not the size of the
    // array.
    int messages = 0;
    for (const FE::Career::SMSMessage &m : career->SMSMessages)
        messages += m.Handle != FE::Career::SMSMessage::kNoMessage ? 1 : 0;
    const FEMarkerManager *markers = FEMarkerManager::sInstance;
    bReleasePrintf(
        "Career record: cash %d, %d text message(s), current car 0x%08X; %d unlock(s), %d marker(s)\n",
        career->CurrentCash, messages, career->CurrentCar[0],
        UnlockSystem::sInstance ? UnlockSystem::sInstance->GetUnlockableCount() : 0,
        markers ? static_cast<int>(markers->GetPlayerMarkers().size()) : 0);
}

void ReportPlayerProfile() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    if (!profile)
        return;
    FEPlayerCarDB &stable = profile->mCarStable;
    char line[1024];
    // The filter has all bits set. The number is taken before the loop, so it does not depend on
    // how many cars fit on the line.
    int n = bSNPrintf(line, sizeof(line),
                      "Player profile: %d car(s) in the stable:", stable.GetNumCars(0xFFFFFFFF));
    for (const FECarRecord &car : stable.CarTable) {
        // Free slots are skipped. Once the text has reached 1023 characters the buffer has no room
        // left, and the remaining cars are passed over.
        if (car.IsFree() || n >= static_cast<int>(sizeof(line)) - 1)
            continue;
        const Attrib::Gen::pvehicle vehicle(car.VehicleKey);
        const char *model = vehicle.MODEL().GetString();
        // A record may carry several list bits, and the first match in this order names it: one
        // with both the preset and the stock bit reads as "preset".
        const char *kind = (car.FilterBits & FE_CAR_FILTER_LIST_DEBUG)    ? "debug"
                           : (car.FilterBits & FE_CAR_FILTER_LIST_BONUS)  ? "bonus"
                           : (car.FilterBits & FE_CAR_FILTER_LIST_PRESET) ? "preset"
                           : (car.FilterBits & FE_CAR_FILTER_LIST_STOCK)  ? "stock"
                                                                          : "other";
        // A key without a collection gives a null here, and the car is printed without a preset
        // name.
        const Attrib::Gen::presetride preset(car.PresetKey);
        const char *presetName = preset.GetConstCollection() ? preset.CollectionName() : nullptr;
        n += bSNPrintf(line + n, static_cast<int>(sizeof(line)) - n, " %s (%s%s%s)", model ? model : "?",
                       kind, presetName ? " " : "", presetName ? presetName : "");
    }
    bReleasePrintf("%s\n", line);
}

// A script pool too small for the bound game would lose blocks at its first
// restore: the settings are refused before anything runs.
static void CheckScriptPool() {
    // The result is 0 when the pool is large enough, and otherwise the size it would need. The
    // message prints that number, so the user can pass it to --ScriptPoolSize directly.
    const unsigned int need = GameplayActivity::MeasureScriptPool();
    if (need != 0)
        PlatformAbort(
            "--ScriptPoolSize %d cannot hold the bound script state with --ScriptPoolResetReserve %d: "
            "the pool needs at least %u bytes",
            ScriptPoolSize, ScriptPoolResetReserve, need);
}

// Sets up the modules one after another on the calling thread. Many of them use what earlier ones
// built, such as the heap, the ticker, the disc archive and the global bundles, so a new step
// belongs after everything it reads. The sequence is meant to run once.
void InitializeEverything(int argc, char **argv) {
    // Set first, so that a missing required file stops start-up from the first module on.
    gStartingUp = true;
    TicksInitializeEverything = bGetTicker();
    UFoundation_AssertMessage = Main_MyAssert;
    Step("memory pools 7 and 8 reserved");
    bReserveMemoryPool(7);
    bReserveMemoryPool(8);
    Step("temporary heap");
    bMemoryCreateTempHeapPool(24576);
    Step("ticker");
    bInitTicker();
    // The ticker has just been initialised, so the start time is read again. It and
    // TicksInitializeEverythingEnd then come from the same running ticker, and their difference
    // leaves out the few steps above.
    TicksInitializeEverything = bGetTicker();
    Step("shared string pool");
    bInitSharedStringPool(40960);
    Step("attribute allocator");
    AttribAlloc::Init();
    Step("platform");
    InitPlatform(argc, argv);
    FirstBreakpoint();
    Step("globals (actions)");
    InitGlobals();
    Step("damage");
    DamagePublic::Init();
    Step("data access layer");
    gTheDALManager.Init();
    BuildRegion::IsAmerica();
    Step("disc archive");
    InitDisculator();
    Step("pointer lists");
    bPListInit(6144);
    DynamicAds::Create();
    Step("input recording");
    // The recording is set up before the random seed, because SeedRandomNumber sends the seed
    // through one of its channels.
    InitRidero();
    PrintCodeSize();
    Step("random seed");
    SeedRandomNumber();
    Step("queued files");
    InitQueuedFiles();
    emEventManagerInit();
    eMathInit();
    Step("renderer");
    Render::Init();
    DynamicSurface::Init();
    InitSpaceNodes();
    InitAnimCtrls();
    InitWorldModels();
    InitWorldAnims();
    Step("resource loader");
    InitResourceLoader();
    InitTrackLoaders();
    Step("sound driver");
    InitializeSoundDriver();
    Step("global bundle A");
    TicksLoadGlobalAChunks = bGetTicker();
    LoadGlobalAChunks();
    Step("front-end manager");
    FEManager::Init();
    Step("boot textures");
    LoadUniqueBootTextures();
    Step("loading monitor");
    LoadingMonitor::Initialize();
    Step("localisation");
    Localize::InitLocalization();
    // A quarter of the game's frame memory, for the boot screens only.
    eAllocateFrameMallocBuffers(eGetDesiredFrameMallocBufferSize(false) / 4, 64);
    BootLoadingScreen(0, "First");
    Step("event system");
    InitEventSystem();
    eFreeFrameMallocBuffers();
    Step("global bundles");
    LoadGlobalChunks();
    BootLoadingScreen(3, "After LoadGlobalChunks()");
    Step("input");
    IOModule::GetIOModule().Initialize();
    // The guard leaves an existing instance alone, so the joystick input is built here only when
    // nothing has built it yet.
    if (!cFEngJoyInput::mInstance)
        new cFEngJoyInput();
    IOModule::GetIOModule().EnableUpdating(true);
    Step("world");
    RegisterWorldLoaders();
    WWorld::Init();
    DebugWorld::Init();
    DebugVehicleSelection::Init();
    TheOnlineQuantizers = new OnlineQuantizers();
    Step("player profile");
    CarInfo_InitResourceCost();
    UserProfile::Init();
    // The career's records, then the memory-card interface's image records:
    // the career file lists them in this order.
    Step("career record and unlocks");
    FE::Career::FECareer::CreateInstance();
    UnlockSystem::Init();
    ReportCareerRecord();
    Qiv::Memcard::JyxMemcardInterface::RegisterSavables();
    if (Qiv::Memcard::MemcardManager::spInstance)
        Qiv::Memcard::MemcardManager::spInstance->ReportSaveFiles();
    ReportPlayerProfile();
    Step("memory-card layer");
    ReportMemoryCardSaves();
    Step("front-end vault released");
    UnloadFrontEndVault();
    Step("gameplay manager");
    GManager::Init(GameplayKeys::kVaultPackName);
    // Taken just before the race database is built, so that DetectMacroPause measures that one
    // call.
    const unsigned int raceDatabaseTicks = bGetTicker();
    GRaceDatabase::Init();
    DetectMacroPause(static_cast<int>(raceDatabaseTicks), "GRaceDatabase::Init()");
    GManagerBase::InitializeVaultStreaming();
    Step("career");
    GTorquewayGame::Init();
    GInfractionManager::Init();
    GCareer::Init();
    Step("script pool");
    CheckScriptPool();
    Step("racing-line manager");
    WRaceLineManager::Init();
    Step("props");
    Props::Init();
    TheICEManager.Init();
    ICE::User::Init();
    FEManager::InitICE();
    InitCarLoader();
    InitCarRender();
    InitStandardModels();
    InitVehicleDamage();
    Step("physics tables");
    Physics::Info::Init();
    ReclaimCodeSpaceForFastMem(gGlobalConstructors, 32);
    gFastMem.mDonated += 1;
    TweakerServiceProfiler(true, false);
    TicksInitializeEverythingEnd = bGetTicker();
    // From here on a file problem is only printed, and AddRequiredStartupFile no longer takes
    // names. A step that loads a file start-up depends on must therefore come before this line.
    gStartingUp = false;
    Step("done");
}

namespace {
// A flow between two phases: a load or unload chain is still running.
bool GameFlowSettled() {
    // The state alone is not enough: it can already name a resting phase while a single function
    // or a callback of the flow is still outstanding. Settled means nothing outstanding and one of
    // three phases: none, front end or racing.
    GameFlowState state = TheGameFlowManager.GetState();
    // A card flow under way finishes too: a run does not end between the
    // saves of the profile and the career. One waiting for the player's
    // answer is settled: nobody else will answer it.
    bool busy = TheGameFlowManager.pSingleFunction || TheGameFlowManager.WaitingForCallback ||
                FEMemcardStateManager::IsBusy();
    return !busy && (state == GAMEFLOW_STATE_NONE || state == GAMEFLOW_STATE_IN_FRONTEND ||
                     state == GAMEFLOW_STATE_RACING);
}
} // namespace

// Returns the reason the loop ended. A maxFrames of 0 or less sets no limit. A fixedStepMs above 0
// gives each pass that much game time however long it really took; otherwise the time passed is
// measured. With unloadRaceAtLimit, a race still running at the limit is left for the front end
// before the function returns.
MainLoopEnd RunMainLoop(int maxFrames, float fixedStepMs, bool unloadRaceAtLimit) {
    int frames = 0;
    bool unloading = false;
    unsigned int loop_ticker = bGetTicker();
    // Stays 0 until the frame limit is first reached, and then marks the moment from which the
    // minute for settling is counted.
    uint64_t limitTime = 0;
    // A replay may have ended during start-up already (a log that ends or
    // differs there): the loop then ends at once.
    const bool replaying = Ridero::GetReplayReport().Result != RideroReplayReport::NONE;
    MiniMainLoopFixedStepMs = fixedStepMs;
    while (!ExitTheGameFlag) {
        // Between passes: a stopped run and a finished log leave the logs
        // complete up to the last whole frame.
        if (KernelGetStopSignal())
            return MAINLOOP_END_SIGNAL;
        // replaying was fixed before the loop, so this also catches a replay that has stopped in
        // the meantime, during start-up or within a pass. A run without a replay never enters
        // here.
        if (replaying && (Ridero::EndReplayAtLogEnd() || !Ridero::IsReplaying()))
            return MAINLOOP_END_REPLAY;
        // Reaching the limit does not stop the passes by itself. Until the flow is settled the
        // loop goes on to MainLoop below, because the chain in progress needs those passes to
        // finish. A run may therefore make more passes than maxFrames.
        if (maxFrames > 0 && frames >= maxFrames) {
            // The run ends in a settled phase: a chain in progress finishes
            // first, and a race goes back to the front end when asked to.
            if (limitTime == 0)
                limitTime = KernelGetTimerSystemTime() | 1;
            if (GameFlowSettled()) {
                // Outside a race there is nothing to unload, so the run ends here. In a race it
                // ends at once unless unloading was asked for; then the quit is requested below,
                // and the run ends when the flow has settled again.
                if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || unloading || !unloadRaceAtLimit)
                    return MAINLOOP_END_FRAMES;
                // Remembers that the quit was requested, so it is not requested a second time.
                unloading = true;
                // As a quit to the front end: the race's flows go with the track.
                if (FEManager::mInstance)
                    FEManager::mInstance->OnQuitToFE(0);
                else
                    TheGameFlowManager.UnloadTrack();
            } else if (KernelGetTimerSystemTime() - limitTime > 60ull * KERNEL_BUS_CLOCK) {
                // The minute runs from the first pass at the limit and is not restarted for the
                // unloading, so both waits share it. The message names the state and the step that
                // hang.
                PlatformAbort(
                    "the game flow did not settle within a minute after the last frame (%s, step %s)",
                    GetGameFlowStateName(TheGameFlowManager.GetState()),
                    TheGameFlowManager.pSingleFunctionName ? TheGameFlowManager.pSingleFunctionName
                                                           : TheGameFlowManager.pCallbackName);
            }
        }
        // The clock is not read in this mode, so passes follow one another as fast as they
        // complete. MainLoop takes milliseconds with 16 fractional bits: a step of 16 ms is passed
        // as 16 * 65536 = 1048576.
        if (fixedStepMs > 0.0f) {
            MainLoop(bFloatToInt(fixedStepMs * 65536.0f));
            ++frames;
            continue;
        }
        unsigned int t = bGetTicker();
        float dt = bGetTickerDifference(loop_ticker, t);
        // The ticker changed but no time seems to have passed, as when it steps backwards.
        // Measuring starts again from the new reading; keeping the old one could hold the loop
        // here.
        if (t != loop_ticker && dt <= 0.0f) {
            loop_ticker = t;
            continue;
        }
        // Too little time for a pass. loop_ticker is left as it is, so the short spans add up:
        // after three yields of 0.1 ms the difference is 0.3 ms and a pass runs. Moving
        // loop_ticker here would lose that time.
        if (dt <= 0.25f) {
            bThreadYield(0);
            continue;
        }
        // Keeps the fixed-point value within an int: 32000 * 65536 is 2097152000, below the limit
        // of 2147483647, while 32768 * 65536 would already overflow. After a longer halt the game
        // simply advances by 32 seconds.
        if (dt > 32000.0f)
            dt = 32000.0f;
        // The next interval starts at t, the reading used for dt, and not at a new one, so the
        // time spent in MainLoop counts towards the next pass.
        loop_ticker = t;
        MainLoop(bFloatToInt(dt * 65536.0f));
        ++frames;
    }
    return MAINLOOP_END_EXIT;
}

// Brings the game up and requests its first phase, but makes no main-loop passes; RunMainLoop does
// that. The behaviour, AI, world and camera set-ups run before InitializeEverything.
void StartGame(int argc, char **argv) {
    DoGlobalConstructorProfile("main");
    InitzPhysicsBehaviors();
    InitzAI();
    InitzWorld();
    InitzWorld2();
    InitzWorld3();
    InitzCamera();
    InitializeEverything(argc, argv);
    WriteHarvilBaseAddressBeacon();
    // The boot textures were loaded for the screens shown during start-up. They are released
    // before the first phase loads its own data, if they are still resident.
    if (ResourceFile *boot = FindResourceFile("GLOBAL\\UNIQUEBOOTTEXTURES.BIN"))
        UnloadResourceFile(boot);
    // SkipFE is read here, after InitializeEverything, so the value in force at the end of
    // start-up decides between the direct race and the front end.
    if (SkipFE)
        RaceStarter::StartSkipFERace();
    else
        TheGameFlowManager.LoadFrontend();
}
