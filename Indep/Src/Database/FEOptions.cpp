/*
 * Holds the player's option records and moves their fields between defaults, the profile file and
 * the running game. Each class registers itself under a name and then fills itself with defaults,
 * except the player records, which OptionsSettings registers because their names carry an index. A
 * single Visit template per record lists its fields, and saving and loading both run it, so its
 * order is the file layout. Loading force feedback or audio also hands the value on to the options
 * interface or the sound code. Camera and controller choices depend on the family of the race that
 * is running.
 */
#include "Database/FEOptions.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/MemoryCard/MemcardValues.hpp"
#include "Nokra/bPrintf.hpp"
#include "Database/VehicleDB.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "QivXSound/QivXSound.hpp"

namespace {

using Qiv::Memcard::ValueReader;
using Qiv::Memcard::ValueWriter;

// Each field takes its option's default; one the options do not give keeps
// what it held.
void DefaultFloat(float &field, int id) {
    // The field itself is passed as the output, so it keeps its value when nothing is written to
    // it.
    gTheDALManager.GetDefaultFloat(id, field, -1, -1, -1);
}
// Goes through an int seeded with the present value, so an option without a default gives the same
// bool back. Zero and negative defaults read as false.
void DefaultBool(bool &field, int id) {
    int v = field ? 1 : 0;
    gTheDALManager.GetDefaultInt(id, v, -1, -1, -1);
    field = v > 0;
}
// Serves byte and enum fields through an int. The cast back narrows: for a uint8_t field a default
// of 256 would become 0.
template <class T> void DefaultInt(T &field, int id) {
    int v = static_cast<int>(field);
    gTheDALManager.GetDefaultInt(id, v, -1, -1, -1);
    field = static_cast<T>(v);
}

// Pastes the kind onto "Default" to choose a helper, so the kind Bool calls DefaultBool(field,
// id). The semicolon is part of the macro, so a list of fields needs no separators.
#define TW_DEFAULT_FIELD(field, kind, id) Default##kind(field, id);

} // namespace

#include "Database/FEOptionsDefaults.inc"

// ---- Video

VideoSettings::VideoSettings() {
    RegisterForSave("VideoSettings", 0);
    Default();
}

void VideoSettings::Default() {
    TW_VIDEOSETTINGS_DEFAULTS(TW_DEFAULT_FIELD)
}

// V is a ValueWriter or a ValueReader, so one list serves both directions. Adding, removing or
// moving a line changes the layout of the saved record.
template <class V> static void VisitVideo(VideoSettings &s, V &v) {
    v.Float(s.FEScale);
    v.Float(s.ScreenOffsetX);
    v.Float(s.ScreenOffsetY);
    v.Bool(s.WideScreen);
}

void VideoSettings::SaveData(int) {
    ValueWriter w{*this};
    VisitVideo(*this, w);
}

bool VideoSettings::LoadData(int) {
    ValueReader r{*this};
    VisitVideo(*this, r);
    // The reader is asked once, after all the fields have been visited, whether the reads
    // succeeded.
    return r.Ok();
}

// Lists the fields by hand, so a new one must be added here as well as in VisitVideo.
bool VideoSettings::operator==(const VideoSettings &o) const {
    return FEScale == o.FEScale && ScreenOffsetX == o.ScreenOffsetX && ScreenOffsetY == o.ScreenOffsetY &&
           WideScreen == o.WideScreen;
}

// ---- Force feedback

ForceFeedbackSettings::ForceFeedbackSettings() {
    RegisterForSave("ForceFeedbackSettings", 0);
    Default();
}

void ForceFeedbackSettings::Default() {
    TW_FORCEFEEDBACKSETTINGS_DEFAULTS(TW_DEFAULT_FIELD)
}

void ForceFeedbackSettings::SaveData(int) {
    // Writes the one value directly; LoadData must read the same single float back.
    WriteFloatToChunk(mFFScale, 0);
}

bool ForceFeedbackSettings::LoadData(int) {
    ValueReader r{*this};
    r.Float(mFFScale);
    if (!r.Ok())
        return false;
    // The loaded scale is also set in the options interface, and only after a good read, so a
    // failed load does not reach it.
    gTheDALManager.SetFloat(DAL_OPTIONS_FF_SCALE, mFFScale, -1, -1, -1);
    return true;
}

// ---- Gameplay

GameplaySettings::GameplaySettings() {
    RegisterForSave("GameplaySettings", 0);
    Default();
}

void GameplaySettings::Default() {
    TW_GAMEPLAYSETTINGS_DEFAULTS(TW_DEFAULT_FIELD)
}

// The order here is the file order, not the order of the class: ReplayOn, NamesAboveOn and
// CrashPlaybackOn come before the mini-map modes. Sorting the lines to match the declaration would
// make existing records load into the wrong fields.
template <class V> static void VisitGameplay(GameplaySettings &s, V &v) {
    v.Bool(s.AutosaveOn);
    v.Bool(s.RearviewOn);
    v.Bool(s.PipOn);
    v.Bool(s.Damage);
    v.Int(s.SpeedoUnits);
    v.Int(s.ReplayOn);
    v.Int(s.NamesAboveOn);
    v.Int(s.CrashPlaybackOn);
    v.Int(s.RacingMiniMapMode);
    v.Int(s.ExploringMiniMapMode);
    v.Int(s.MapItems);
    v.Int(s.LastMapZoom);
    v.Int(s.LastPursuitMapZoom);
    v.Int(s.LastMapView);
    v.Bool(s.MapScreenHelpShown);
    v.Bool(s.MapScreenRandEncHelpShown);
    v.Bool(s.JumpCam);
    v.Float(s.HighlightCam);
}

void GameplaySettings::SaveData(int) {
    ValueWriter w{*this};
    VisitGameplay(*this, w);
}

bool GameplaySettings::LoadData(int) {
    ValueReader r{*this};
    VisitGameplay(*this, r);
    return r.Ok();
}

bool GameplaySettings::operator==(const GameplaySettings &o) const {
    return AutosaveOn == o.AutosaveOn && RearviewOn == o.RearviewOn && PipOn == o.PipOn &&
           Damage == o.Damage && SpeedoUnits == o.SpeedoUnits && RacingMiniMapMode == o.RacingMiniMapMode &&
           ExploringMiniMapMode == o.ExploringMiniMapMode && ReplayOn == o.ReplayOn &&
           CrashPlaybackOn == o.CrashPlaybackOn && NamesAboveOn == o.NamesAboveOn && MapItems == o.MapItems &&
           LastMapZoom == o.LastMapZoom && LastPursuitMapZoom == o.LastPursuitMapZoom &&
           LastMapView == o.LastMapView && MapScreenHelpShown == o.MapScreenHelpShown &&
           MapScreenRandEncHelpShown == o.MapScreenRandEncHelpShown && JumpCam == o.JumpCam &&
           HighlightCam == o.HighlightCam;
}

// ---- Audio

AudioSettings::AudioSettings() {
    RegisterForSave("AudioSettings", 0);
    Default();
}

void AudioSettings::Default() {
    TW_AUDIOSETTINGS_DEFAULTS(TW_DEFAULT_FIELD)
}

// PlayState comes before AudioQuality here although the class declares them the other way round;
// the saved order is this one.
template <class V> static void VisitAudio(AudioSettings &s, V &v) {
    v.Float(s.MasterVol);
    v.Float(s.SpeechVol);
    v.Float(s.FEMusicVol);
    v.Float(s.IGMusicVol);
    v.Float(s.SoundEffectsVol);
    v.Float(s.EngineVol);
    v.Float(s.CarVol);
    v.Float(s.AmbientVol);
    v.Float(s.SpeedVol);
    v.Int(s.AudioMode);
    v.Int(s.InteractiveMusicMode);
    v.Int(s.QivTunqMode);
    v.Int(s.UseCarClassSongFiltering);
    v.Int(s.PlayState);
    v.Int(s.AudioQuality);
}

void AudioSettings::SaveData(int) {
    ValueWriter w{*this};
    VisitAudio(*this, w);
}

bool AudioSettings::LoadData(int) {
    ValueReader r{*this};
    VisitAudio(*this, r);
    if (!r.Ok())
        return false;
    // The sound code receives the saved mode and its answer is what the field keeps, so AudioMode
    // can differ from the number in the file after a load.
    AudioMode = QivXSound::SetAudioModeFromMemoryCard(static_cast<eSndAudioMode>(AudioMode));
    return true;
}

bool AudioSettings::operator==(const AudioSettings &o) const {
    return MasterVol == o.MasterVol && SpeechVol == o.SpeechVol && FEMusicVol == o.FEMusicVol &&
           IGMusicVol == o.IGMusicVol && SoundEffectsVol == o.SoundEffectsVol && EngineVol == o.EngineVol &&
           CarVol == o.CarVol && AmbientVol == o.AmbientVol && SpeedVol == o.SpeedVol &&
           AudioMode == o.AudioMode && InteractiveMusicMode == o.InteractiveMusicMode &&
           QivTunqMode == o.QivTunqMode && UseCarClassSongFiltering == o.UseCarClassSongFiltering &&
           AudioQuality == o.AudioQuality && PlayState == o.PlayState;
}

// ---- A player

PlayerSettings::PlayerSettings() {
    // Only defaults are set here. The record's name needs the player's index, which
    // OptionsSettings knows, so registration waits for its constructor.
    Default();
}

void PlayerSettings::Default() {
    TW_PLAYERSETTINGS_DEFAULTS(TW_DEFAULT_FIELD)
}

// Used three ways: to write, to read and, in operator==, to collect values for comparison. A field
// added here is therefore saved, loaded and compared at once. Player is left out, as it is the
// slot's index and not a setting.
template <class V> static void VisitPlayer(PlayerSettings &s, V &v) {
    v.Bool(s.GaugesOn);
    v.Bool(s.PositionOn);
    v.Bool(s.LapInfoOn);
    v.Bool(s.RaceInfoOn);
    v.Bool(s.ScoreOn);
    v.Bool(s.Rumble);
    v.Bool(s.LeaderboardOn);
    v.Bool(s.SectorDisplayOn);
    v.Bool(s.TransmissionPromptOn);
    v.Bool(s.DriveWithAnalog);
    v.Int(s.Config);
    v.Int(s.CurCam);
    v.Int(s.SplitTimeType);
    v.Int(s.Transmission);
    v.Int(s.Handling);
    v.Int(s.GripTransmission);
    v.Int(s.GripCarCamera);
    v.Int(s.GripBrakes);
    v.Int(s.GripTractionControl);
    v.Int(s.GripElectronicControl);
    v.Int(s.DriftTransmission);
    v.Int(s.DriftCarCamera);
    v.Int(s.DriftTractionControl);
    v.Int(s.DriftElectronicControl);
    v.Int(s.DragClutch);
    v.Int(s.DragCarCamera);
    v.Int(s.SpeedTransmission);
    v.Int(s.SpeedCarCamera);
    v.Int(s.SpeedTractionControl);
    v.Int(s.SpeedElectronicControl);
    v.Int(s.InGameLeaderboardOn);
    v.Int(s.ArrowIndicatorsOn);
    v.Int(s.BestLineOn);
    v.Int(s.TextPopupsOn);
    v.Bool(s.CrewInfoOn);
    v.Int(s.SensitivitySetting);
    v.Int(s.DriverAssistLevel);
}

void PlayerSettings::SaveData(int) {
    ValueWriter w{*this};
    VisitPlayer(*this, w);
}

bool PlayerSettings::LoadData(int) {
    ValueReader r{*this};
    VisitPlayer(*this, r);
    return r.Ok();
}

bool PlayerSettings::operator==(const PlayerSettings &o) const {
    // Both objects are flattened into value lists by the same visitor, so equal positions hold the
    // same field. The casts are needed because the visitor takes a non-const reference for the
    // sake of loading.
    Qiv::Memcard::ValueList mine, theirs;
    VisitPlayer(const_cast<PlayerSettings &>(*this), mine);
    VisitPlayer(const_cast<PlayerSettings &>(o), theirs);
    // Player is compared separately, so the records of players 0 and 1 differ even when all their
    // settings match.
    return mine.mValues == theirs.mValues && Player == o.Player;
}

// The ranges have gaps: 15, 22, negative numbers and anything above 31 belong to no family. Type
// 14 is grip, 15 is none and 16 is drag.
eRaceFamily GetRaceFamily(int type) {
    if (type >= 0 && type <= 5)
        return RACE_FAMILY_SPEED;
    if (type >= 6 && type <= 14)
        return RACE_FAMILY_GRIP;
    if (type >= 16 && type <= 21)
        return RACE_FAMILY_DRAG;
    if (type >= 23 && type <= 31)
        return RACE_FAMILY_DRIFT;
    return RACE_FAMILY_NONE;
}

eRaceFamily GetCurrentRaceFamily() {
    // Without a race status object the type is -1, which lies outside the ranges and so gives no
    // family.
    return GetRaceFamily(GRaceStatus::fObj ? GRaceStatus::GetRaceType() : -1);
}

bool gCameraChangedAfterDefaultCameraOverride = false;

// The one place that ties a family to its camera field; the getter and the setter both go through
// it, so they cannot disagree. CurCam is not among these fields.
uint8_t *PlayerSettings::CameraField(eRaceFamily family) {
    switch (family) {
    case RACE_FAMILY_SPEED:
        return &SpeedCarCamera;
    case RACE_FAMILY_GRIP:
        return &GripCarCamera;
    case RACE_FAMILY_DRAG:
        return &DragCarCamera;
    case RACE_FAMILY_DRIFT:
        return &DriftCarCamera;
    default:
        return nullptr;
    }
}

// The same player can get different answers from race to race, as each family remembers its own
// camera.
int PlayerSettings::GetCurrentCamera() const {
    const uint8_t *field = CameraField(GetCurrentRaceFamily());
    return field ? static_cast<int>(*field) : static_cast<int>(PSC_CLOSE);
}

// Outside a race there is no field to write and the camera is dropped. The value is narrowed to a
// byte without a range check, so callers must pass a camera number that fits.
void PlayerSettings::SetCurrentCamera(int cam) {
    if (uint8_t *field = CameraField(GetCurrentRaceFamily()))
        *field = static_cast<uint8_t>(cam);
}

// Steps through the option cameras 0 to 4 with wrap-around, skipping those that cannot be
// selected. From 4 with direction 1 the step to 5 wraps to 0; if 0 is not selectable, 1 is tried
// next. Any direction other than 1 or -1 leaves the camera as it is.
void PlayerSettings::ScrollDriveCam(int direction) {
    const int current = GetCurrentCamera();
    int cam = current;
    if (direction == 1 || direction == -1) {
        // Bounds the search to one full round, so it ends even when no camera is selectable.
        for (int tries = 0; tries < NUM_CAMERAS_IN_OPTIONS; ++tries) {
            cam += direction;
            if (cam >= NUM_CAMERAS_IN_OPTIONS)
                cam = 0;
            if (cam < 0)
                cam = NUM_CAMERAS_IN_OPTIONS - 1;
            if (IsPlayerCameraSelectable(
                    GetPOVTypeFromPlayerCamera(static_cast<ePlayerSettingsCameras>(cam))))
                break;
            // Reached only when the last try also failed; the starting camera is restored, which
            // matters when the stored number was outside 0 to 4.
            if (tries == NUM_CAMERAS_IN_OPTIONS - 1)
                cam = current;
        }
    }
    SetCurrentCamera(cam);
    // Set on every call, even when the camera stayed the same.
    gCameraChangedAfterDefaultCameraOverride = true;
}

// Picks a key from the configuration and from whether the current family's settings ask for a
// clutch. In a grip race with GripTransmission 2, Config 1 gives 0x38D80E96, while useFirstConfig
// ignores Config and gives 0x038BCA31. The HUD key depends on neither.
uint32_t PlayerSettings::GetControllerAttribs(eControllerAttribs which, bool useFirstConfig) const {
    if (which == CA_HUD)
        return 0x26190AC6;
    if (which != CA_DRIVING)
        return 0;
    bool clutch = false;
    switch (GetCurrentRaceFamily()) {
    case RACE_FAMILY_GRIP:
        clutch = GripTransmission == 2;
        break;
    case RACE_FAMILY_SPEED:
        clutch = SpeedTransmission == 2;
        break;
    case RACE_FAMILY_DRAG:
        // Drag has its own clutch field, where any value above 0 counts; the other families need a
        // transmission of exactly 2.
        clutch = DragClutch > 0;
        break;
    case RACE_FAMILY_DRIFT:
        clutch = DriftTransmission == 2;
        break;
    default:
        break;
    }
    const int config = useFirstConfig ? 0 : Config;
    if (config == 0)
        return clutch ? 0x038BCA31 : 0xFB4FDD40;
    if (config == 1)
        return clutch ? 0x38D80E96 : 0x5AFEB130;
    // A configuration other than 0 or 1 falls back to the first one's key without clutch, whatever
    // the clutch setting.
    return 0xFB4FDD40;
}

// ---- All of them

OptionsSettings::OptionsSettings() {
    // The member constructors have run by now, so video, force feedback, gameplay and audio are
    // already registered, in the order they are declared.
    for (int i = 0; i < kNumPlayers; ++i) {
        ThePlayerSettings[i].Player = static_cast<uint8_t>(i);
        char name[32];
        bSNPrintf(name, sizeof(name), "PlayerSettings%d", i);
        ThePlayerSettings[i].RegisterForSave(name, 0);
    }
}

// Resets values only; the records stay registered.
void OptionsSettings::Default() {
    TheVideoSettings.Default();
    TheForceFeedbackSettings.Default();
    TheAudioSettings.Default();
    TheGameplaySettings.Default();
    for (PlayerSettings &p : ThePlayerSettings)
        p.Default();
}
