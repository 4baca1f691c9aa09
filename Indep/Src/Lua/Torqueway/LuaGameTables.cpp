/*
 * Implements the script tables for debug, activities, audio, cameras, cinematics, the HUD, music,
 * racers and more, and registers them in a Lua state. A script call lands in a small function
 * here, which checks its arguments and the game objects it needs, then creates an event, sends or
 * posts a message to a named port, or calls the object directly. When a needed object is absent,
 * such as the local player or the race status, the call usually does nothing. Text that has to
 * outlive the script's string is first copied into static buffers or into the message itself.
 */
#include "Lua/Torqueway/LuaGameTables.hpp"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Animation/AnimChooser.hpp"
#include "Animation/NIS.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyAudioTransitionDone.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Torqueway/LuaGameTableData.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Render/EmitterSystem.hpp"
#include "Speech/SoundAI.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisualTreatment.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/ECinematicMoment.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "generated/Events/EShowTimeExtension.hpp"
#include "generated/Events/ESndGameState.hpp"

namespace {

constexpr int kCinematicMomentContext = 13;
constexpr uint32_t kChallengeMoment = 0x76221F3D;
constexpr uint32_t kLoopingFlasher = 0xA6797F23;
constexpr int kCopSpeech = 1;
// Music types of the forced cues.
constexpr unsigned int kMusicLicensed = 1, kMusicPursuit = 4, kMusicCrew = 8, kMusicCanyon = 16;
// Longest looping message, not counting the terminator, for which the buffer adds one. Text and
// time share this room and the time comes last, so it is cut first: a text of 30 characters plus
// the line break leaves room for one character of the time.
constexpr size_t kLoopingMessageChars = 32;

// Cinematic completions and audio transition notices both go to this port, so sender and listener
// must agree on the spelling of its name.
EventSys::Hash32 GameplayPort() {
    return EventSys::Hash32("Gameplay");
}

// Null means either that there is no race status or that it holds no race. Callers treat both as
// being outside a race.
const GRaceParameters *RaceParameters() {
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
}

// A text key as the flasher shows it: without its "LANGUAGE_" prefix; null
// for no text.
const char *FlasherKey(const char *key) {
    // An empty key is turned into null too, so callers can drop both cases with one test.
    if (!key || !*key)
        return nullptr;
    // sizeof counts the terminator, so it is 10 here and the prefix is 9 characters long.
    // "LANGUAGE_GO" becomes "GO", and "GO" comes back unchanged. The result points into the string
    // passed in, so it lives no longer than that string.
    static constexpr char kPrefix[] = "LANGUAGE_";
    return std::strncmp(key, kPrefix, sizeof kPrefix - 1) == 0 ? key + sizeof kPrefix - 1 : key;
}

// A flasher's event keeps a pointer to its text, read when the queue is
// flushed and while the message shows: a script's string may be collected
// before then, so the event gets one of a ring of copies instead.
const char *FlasherText(const char *text) {
    // A copy stays intact until the 64th call after it reuses its slot, and text beyond 255
    // characters is cut. ShowScreenMessage and ShowMessage share the ring. The text must not be
    // null, which both check first.
    static constexpr int kCopies = 64;
    static constexpr size_t kChars = 256;
    static char copies[kCopies][kChars];
    static int next = 0;
    char *copy = copies[next];
    next = (next + 1) % kCopies;
    std::snprintf(copy, kChars, "%s", text);
    return copy;
}

// Posts MNISComplete with its own copy of the name: the script's string may
// be collected before the queue is flushed.
void PostNISComplete(const char *name, int type) {
    MNISComplete message(name, type);
    // The byte offset of the name field inside the message. PostOwningTexts takes a list of such
    // offsets, here with one entry, to know which field is a text.
    const uint32_t nameAt = static_cast<uint32_t>(reinterpret_cast<const char *>(&message.fNISName) -
                                                  reinterpret_cast<const char *>(&message));
    message.PostOwningTexts(GameplayPort(), &nameAt, 1);
}

// --- Debug --------------------------------------------------------------

int ExecuteDebugScript(lua_State *) {
    // For a raw Lua function the return value is the number of results it leaves, so the script
    // receives none.
    return 0;
}
void ScreenPrint(float, const char *) {}
bool IsDebugScriptActive() {
    return false;
}

// Unlike ShowMessage, this keeps any "LANGUAGE_" prefix, uses the secondary placement, and still
// raises the flasher when the text is null.
void ShowScreenMessage(const char *text, float) {
    if (IPlayer *player = FirstLocalPlayer())
        EFlasherGeneric::Create(player->GetSettingsIndex(), text ? FlasherText(text) : nullptr, 0,
                                static_cast<int>(bStringHash("ZOOMIN")), MESSAGE_MODE_ONE_OFF,
                                MESSAGE_PLACEMENT_SECONDARY, MESSAGE_PRIORITY_ONE);
}

// --- Activity -----------------------------------------------------------

GActivity *AsActivity(GRuntimeInstance *instance) {
    // The type is tested before the cast because a script may pass a trigger or a marker. Those
    // give null, which makes Run and Suspend do nothing.
    return instance && instance->GetType() == GActivity::kType ? static_cast<GActivity *>(instance) : nullptr;
}

void RunActivity(GRuntimeInstance *instance) {
    GActivity *activity = AsActivity(instance);
    if (!activity)
        return;
    // Only an activity that belongs to a race has parameters to wait for. The wait comes before
    // Reset and Run so that the activity does not start ahead of its race data.
    if (GRaceDatabase::mObj)
        if (GRaceParameters *race = GRaceDatabase::mObj->GetRaceFromActivity(activity))
            race->BlockUntilLoaded();
    activity->Reset();
    activity->Run();
}

void SuspendActivity(GRuntimeInstance *instance) {
    if (GActivity *activity = AsActivity(instance))
        activity->Suspend();
}

// --- Audio --------------------------------------------------------------

void SetFlag(const char *flag, bool on) {
    // A null name matches no flag.
    if (!flag)
        return;
    // The name must match exactly, case included. An unknown name falls out of the loop without
    // any effect.
    for (const LuaGameTableData::Flag &f : LuaGameTableData::kFlags) {
        if (std::strcmp(f.mName, flag) != 0)
            continue;
        // Every known flag raises the event, but only some also switch a sound control state.
        // "eFE_PauseMenu" sends 8 and switches SNDSTATE_PAUSE; "eFMV_Active" sends 1 and stops
        // there, because its state is -1.
        ESndGameState::Create(f.mValue, on);
        if (f.mCtlState >= 0)
            SetSoundControlState(on, static_cast<eSNDCTLSTATE>(f.mCtlState), "Audio.SetFlag");
        return;
    }
}

bool IsCopSpeechPlaying() {
    return Speech::Manager::IsPlaying(kCopSpeech);
}

// --- Bin, Math, MiniMap -------------------------------------------------

int GetNumChallengesPassed(float) {
    return 0;
}
int GetNumRacesWon(float) {
    return 0;
}

int RandomInt(int n) {
    // Adds one so that the lowest number is 1, as in Lua's own counting: a 0 from bRandom reaches
    // the script as 1.
    return static_cast<int>(bRandom(n)) + 1;
}

void AddEngagedRace(GRuntimeInstance *) {}

// --- Camera -------------------------------------------------------------

// Camera names outlive the script string that named them: the moment is
// played when its event is processed, after the script may have let go.
const char *KeepCameraName(const char *name) {
    static char kept[8][32];
    static unsigned next = 0;
    if (!name)
        return nullptr;
    // Eight names are kept in turn, each cut to 31 characters, so a name is overwritten by the
    // eighth one kept after it. The counter may overflow without harm: it is unsigned and its
    // range is a multiple of 8.
    char *slot = kept[next++ % 8];
    std::snprintf(slot, sizeof kept[0], "%s", name);
    return slot;
}

void SetGenericCamera(const char *camera, int track) {
    ECinematicMoment::Create(KeepCameraName(camera), track, kCinematicMomentContext);
    // The "Challenge" camera sends a gameplay moment in addition to the cinematic event above, not
    // in its place. The null test is needed because strcmp cannot take null.
    if (camera && std::strcmp(camera, "Challenge") == 0) {
        const UMath::Vector4 zero(0, 0, 0, 0);
        MGamePlayMoment(zero, zero, zero, 0, kChallengeMoment).Send(EventSys::Hash32("MomentStrm"));
    }
}

void SetSmoothExit(bool smooth) {
    TheICEManager.bSmoothExit = smooth;
}

// --- NIS ----------------------------------------------------------------

void EndNIS() {
    // A running cinematic is released first and then unloaded. Only when none is running does the
    // code below post the completion itself, without a name, so a script that waits for the end
    // still hears of it.
    if (INIS *nis = INIS::mInstance) {
        nis->Release();
        nis->Unload();
        return;
    }
    PostNISComplete(nullptr, 0);
}

void FreezeCamera(bool frozen) {
    MFreezeCamera(frozen).Post(EventSys::Hash32("CameraMessagePort"));
}

bool IsNISReplacedByMovie(const char *name) {
    // A null name is no cinematic.
    if (!name)
        return false;
    // The whole name has to match: "END01" counts as "End01", but "End01b" does not.
    for (const char *movie : LuaGameTableData::kMovieNIS)
        if (strcasecmp(movie, name) == 0)
            return true;
    return false;
}

// Nothing is launched: the name is ignored and the completion goes out within this same call.
// IsPIPLoaded and WaitForPIP give fixed answers to go with it.
void LaunchPIP(const char *) {
    MDriverNISComplete(nullptr).Send(GameplayPort());
}
bool IsPIPLoaded() {
    return true;
}
bool WaitForPIP() {
    return false;
}
void DisablePIP() {}

// --- HUD ----------------------------------------------------------------

void ShowMessage(const char *key) {
    key = FlasherKey(key);
    IPlayer *player = FirstLocalPlayer();
    if (!key || !player)
        return;
    const GRaceParameters *race = RaceParameters();
    // Outside a race the ordinary script is used, as it is in every race that is not a tutorial.
    const char *script = race && race->GetIsTutorialRace() ? "ZOOMINTUTORIAL" : "ZOOMIN";
    EFlasherGeneric::Create(player->GetSettingsIndex(), FlasherText(key), 0,
                            static_cast<int>(bStringHash(script)), MESSAGE_MODE_ONE_OFF,
                            MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
}

void ShowLoopingMessage(const char *key, float seconds) {
    key = FlasherKey(key);
    IPlayer *player = FirstLocalPlayer();
    if (!key || !player)
        return;
    // ShowMessage hands over the key, but here the string is looked up at once because the time
    // has to be joined to it.
    const char *text = Localize::GetLocalizedString(bStringHash(key));
    // The flasher keeps the text it is given; one message loops at a time.
    static char message[kLoopingMessageChars + 1];
    // Zero counts as a time and is shown; a negative number means the text stands alone.
    if (seconds >= 0.0f) {
        Timer timer;
        timer.SetTime(seconds);
        char time[32];
        timer.PrintToString(time, sizeof time, 4);
        std::snprintf(message, sizeof message, "%s\n%s", text, time);
    } else
        std::snprintf(message, sizeof message, "%s", text);
    EFlasherGeneric::Create(player->GetSettingsIndex(), message, 0, static_cast<int>(kLoopingFlasher),
                            MESSAGE_MODE_LOOP, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
}

void HideLoopingMessage() {
    // Placement and priority repeat those used by ShowLoopingMessage. Change them in both places,
    // or the hide request would name a different message.
    if (IPlayer *player = FirstLocalPlayer())
        EHideLoopingFlasherGeneric::Create(player->GetSettingsIndex(), MESSAGE_PLACEMENT_PRIMARY,
                                           MESSAGE_PRIORITY_ONE);
}

void ShowTimeExtension(float seconds) {
    if (IPlayer *player = FirstLocalPlayer())
        EShowTimeExtension::Create(player, seconds);
}

// --- Music and speech ---------------------------------------------------

void SendRouteweaver(const char *port, bool licenced, unsigned int pathControl) {
    // The port name decides what the message is for: "Wait", "Force" or "Transition". The second
    // and fourth values are 0 for all of them.
    MControlRouteweaver(licenced, 0, pathControl, 0).Send(EventSys::Hash32(port));
}

void SetWaitState(bool wait) {
    // The wait flag travels in the slot that the helper calls licenced; the path control is not
    // used for it.
    SendRouteweaver("Wait", wait, 0);
}
void ForceCrewMusic() {
    SendRouteweaver("Force", false, kMusicCrew);
}
void ForceCanyonMusic() {
    SendRouteweaver("Force", false, kMusicCanyon);
}
void ForcePursuitMusic() {
    SendRouteweaver("Force", false, kMusicPursuit);
}
void ForceLicensedMusic() {
    // The type in the path control asks for licensed music; the licenced flag stays false here, as
    // in the other forced cues.
    SendRouteweaver("Force", false, kMusicLicensed);
}
void ForceKillMusic() {
    SendRouteweaver("Force", false, 0);
}

void RequestTransition() {
    // This notice goes out on every path, and more may follow. With sound off and no race it is
    // posted three times, so a listener has to cope with repeats.
    MNotifyAudioTransitionDone().Post(GameplayPort());
    if (!IsSoundEnabled)
        MNotifyAudioTransitionDone().Post(GameplayPort());
    const GRaceParameters *race = RaceParameters();
    if (!race) {
        MNotifyAudioTransitionDone().Post(GameplayPort());
        return;
    }
    const char *event = race->GetEventID();
    const bool pursuit = race->GetIsPursuitRace();
    // Pursuit is tested first, so it wins over the event names below. The event "1.escape" is
    // handled like a pursuit race even when its parameters do not say so.
    if (pursuit || (event && std::strcmp(event, "1.escape") == 0)) {
        ForcePursuitMusic();
        return;
    }
    if (event && std::strcmp(event, "sf.1.1") == 0) {
        ForceLicensedMusic();
        return;
    }
    // An ordinary race gets a real transition, with two messages on the "Transition" port. D-Day,
    // tutorial and race wars races skip it and get one more notice instead.
    if (!race->GetIsDDayRace() && !race->GetIsTutorialRace() && !race->GetIsRaceWarsRace()) {
        SendRouteweaver("Transition", false, 0);
        MNotifyMusicFlow(0, 0).Send(EventSys::Hash32("Transition"));
        return;
    }
    MNotifyAudioTransitionDone().Post(GameplayPort());
}

void SpeechRaceOver() {
    IPlayer *player = FirstLocalPlayer();
    ISimable *car = player ? player->GetSimable() : nullptr;
    // Sent only if the player's car is a racer in the current race; without a player, a car or a
    // race status the call does nothing.
    if (car && GRaceStatus::fObj && GRaceStatus::fObj->GetRacerInfo(car))
        MNotifyMusicFlow(0, -1).Send(EventSys::Hash32("PostRaceFlow"));
}
void AbandonRace() {}

// --- Render -------------------------------------------------------------

void EnableCrashVisualTreatment(bool on) {
    if (IVisualTreatment *treatment = IVisualTreatment::Get())
        treatment->UVESOverCliffOnOff(on);
}

void KillSmoke() {
    if (gEmitterSystem)
        gEmitterSystem->KillEverything();
}

// --- Racer (numbered from 0) ---------------------------------------------

GRacerInfo *Racer(int index) {
    // Null covers both a missing race status and a number for which no racer is found, so
    // ForceCoast and EndForceStop need just one test.
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(index) : nullptr;
}

void ForceCoast(int index) {
    if (GRacerInfo *racer = Racer(index))
        racer->ForceCoast();
}

void EndForceStop(int index) {
    if (GRacerInfo *racer = Racer(index))
        racer->EndForceStop();
}

// --- Movie and Track ----------------------------------------------------

void RefreshTrackAfterPlaying(float n) {
    // Only a number above zero turns the refresh on; 0 and negative numbers turn it off.
    MoviePlayer::SetRefreshTrackWhenDone(n > 0.0f);
}

void EnableZoneSwitching(int on) {
    // Any number but 0 enables switching, so -1 does too, unlike in RefreshTrackAfterPlaying.
    // Disabling also passes a label, "gameplay".
    if (on == 0)
        TheTrackStreamer.DisableZoneSwitching("gameplay");
    else
        TheTrackStreamer.EnableZoneSwitching();
}

} // namespace

// Starts a cinematic or, if cinematics are switched off or the scene has no name, reports it
// complete at once so that a waiting script can go on.
void PlayNIS(GRuntimeInstance *marker, const char *scene, const char *sceneType, int index,
             const char *preMovie, const char *postMovie) {
    const int type = CAnimChooser::eTypeStringToEnum(sceneType);
    if (CAnimChooser::kDisableNIS == 0 && scene && *scene) {
        // ChooseAnim works on a local copy, since the script's string must not be written to.
        // Whatever the buffer holds afterwards is the name that gets played.
        char name[CAnimChooser::kSceneNameSize];
        std::snprintf(name, sizeof name, "%s", scene);
        TheAnimChooser.ChooseAnim(sceneType, name, index);
        // A countdown with index -1 only posts the flag girl's start; the chosen name is then not
        // used. With any other type, -1 goes on to the event below.
        if (index == -1 && type == NIS::Countdown) {
            MNISFlagGirlStart().Post(GameplayPort());
            return;
        }
        // Without a marker the event carries key 0.
        EPlayRaceNIS::Create(EventSys::Hash32(marker ? marker->GetCollectionKey() : 0u), name, sceneType, 0,
                             index, preMovie, postMovie);
        return;
    }
    PostNISComplete(scene, type);
    if (GManager *manager = GManager::Get())
        manager->RefreshWorldParticleEffects();
}

// The last argument names the table and the first string the function in it; scripts depend on
// both. The calls follow the order of kEntries in LuaGameTableData.hpp.
void BindGameTables(lua_State *L) {
    BindRawFunction(L, "ExecuteDebugScript", &ExecuteDebugScript, "Debug");
    BindVoidFunction(L, "ScreenPrint", &ScreenPrint, "Debug");
    BindVoidFunction(L, "ShowScreenMessage", &ShowScreenMessage, "Debug");
    BindFunction(L, "IsDebugScriptActive", &IsDebugScriptActive, "Debug");

    BindVoidFunction(L, "Run", &RunActivity, "Activity");
    BindVoidFunction(L, "Suspend", &SuspendActivity, "Activity");

    BindVoidFunction(L, "SetFlag", &SetFlag, "Audio");
    BindFunction(L, "IsCopSpeechPlaying", &IsCopSpeechPlaying, "Audio");

    BindFunction(L, "GetNumChallengesPassed", &GetNumChallengesPassed, "Bin");
    BindFunction(L, "GetNumRacesWon", &GetNumRacesWon, "Bin");
    BindFunction(L, "RandomInt", &RandomInt, "Math");
    BindVoidFunction(L, "AddEngagedRace", &AddEngagedRace, "MiniMap");

    BindVoidFunction(L, "SetGenericCamera", &SetGenericCamera, "Camera");
    BindVoidFunction(L, "SetSmoothExit", &SetSmoothExit, "Camera");

    // Short script names stand for longer C++ ones here: NIS.Play runs PlayNIS and, further down,
    // Speech.RaceOver runs SpeechRaceOver.
    BindVoidFunction(L, "Play", &PlayNIS, "NIS");
    BindVoidFunction(L, "End", &EndNIS, "NIS");
    BindVoidFunction(L, "FreezeCamera", &FreezeCamera, "NIS");
    BindFunction(L, "IsNISReplacedByMovie", &IsNISReplacedByMovie, "NIS");
    BindVoidFunction(L, "LaunchPIP", &LaunchPIP, "NIS");
    BindFunction(L, "IsPIPLoaded", &IsPIPLoaded, "NIS");
    BindFunction(L, "WaitForPIP", &WaitForPIP, "NIS");
    BindVoidFunction(L, "DisablePIP", &DisablePIP, "NIS");

    BindVoidFunction(L, "ShowMessage", &ShowMessage, "HUD");
    BindVoidFunction(L, "ShowLoopingMessage", &ShowLoopingMessage, "HUD");
    BindVoidFunction(L, "HideLoopingMessage", &HideLoopingMessage, "HUD");
    BindVoidFunction(L, "ShowTimeExtension", &ShowTimeExtension, "HUD");

    BindVoidFunction(L, "RequestTransition", &RequestTransition, "Music");
    BindVoidFunction(L, "SetWaitState", &SetWaitState, "Music");
    BindVoidFunction(L, "ForceCrewMusic", &ForceCrewMusic, "Music");
    BindVoidFunction(L, "ForceCanyonMusic", &ForceCanyonMusic, "Music");
    BindVoidFunction(L, "ForcePursuitMusic", &ForcePursuitMusic, "Music");
    BindVoidFunction(L, "ForceLicensedMusic", &ForceLicensedMusic, "Music");
    BindVoidFunction(L, "ForceKillMusic", &ForceKillMusic, "Music");

    BindVoidFunction(L, "RaceOver", &SpeechRaceOver, "Speech");
    BindVoidFunction(L, "AbandonRace", &AbandonRace, "Speech");

    BindVoidFunction(L, "EnableCrashVisualTreatment", &EnableCrashVisualTreatment, "Render");
    BindVoidFunction(L, "KillSmoke", &KillSmoke, "Render");

    BindVoidFunction(L, "ForceCoast", &ForceCoast, "Racer");
    BindVoidFunction(L, "EndForceStop", &EndForceStop, "Racer");

    BindVoidFunction(L, "RefreshTrackAfterPlaying", &RefreshTrackAfterPlaying, "Movie");
    BindVoidFunction(L, "EnableZoneSwitching", &EnableZoneSwitching, "Track");
}
