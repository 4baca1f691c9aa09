/*
 * Reads and writes the options of the first user profile by numeric identifier. Field maps an
 * identifier to a settings field, and FieldRef records its type so that the float and int
 * accessors can refuse each other's fields. Values without a plain field behind them, such as
 * mastered volumes or playlist songs, are handled in the accessors before Field is asked. Stepping
 * and text mostly go through the getters and setters, so overrides such as those for split screen
 * reach them as well. The settings pointer is null without a profile, so IsInterfaceValid has to
 * pass first.
 */
#include "Database/DAL/DALOptions.hpp"

#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/DAL/DALOptionsTables.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Generated/AttribSys/music.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bString.hpp"
#include "QivXSound/QivXSound.hpp"

DALOptions *DALOptions::mInstance = nullptr;
// Zero means that no song is current, and GetInt then fails for DAL_QIVTUNQ_CURRENT_SONG.
unsigned int DALOptions::mCurrentSongKey = 0;
int DALOptions::knPCResolution = 0;
int DALOptions::knOldPCResolution = -1;

namespace {

using namespace DALOptionsTables;

// Profile 0 serves every player; the settings that differ by player are an array inside it.
// Callers use the result without a null test because they have already called IsInterfaceValid.
OptionsSettings *Options() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->mOptionsSettings : nullptr;
}

// The field an identifier names, with how it stores a value.
struct FieldRef {
    // NONE marks an identifier with no field or a player index out of range, and callers must test
    // for it before reading or writing.
    enum Kind { NONE, BOOL, BYTE, INT32, UINT32, FLOAT } mKind = NONE;
    // Points straight into the profile's settings, so a FieldRef is meant for use at once and must
    // not outlive the profile.
    void *mPtr = nullptr;

    // The overload follows the field's declared type, so changing a setting's type also changes
    // how it is read and written, with no edit to Field.
    static FieldRef Of(bool &f) { return {BOOL, &f}; }
    static FieldRef Of(uint8_t &f) { return {BYTE, &f}; }
    static FieldRef Of(int32_t &f) { return {INT32, &f}; }
    static FieldRef Of(uint32_t &f) { return {UINT32, &f}; }
    static FieldRef Of(float &f) { return {FLOAT, &f}; }
    template <class E> static FieldRef Of(E &f) {
        // Enum fields are accessed as 32-bit integers. A smaller enum would let a write run over
        // its neighbours, so it is refused at build time.
        static_assert(sizeof(E) == 4);
        return {INT32, &f};
    }

    bool IsFloat() const { return mKind == FLOAT; }
    int GetInt() const {
        switch (mKind) {
        case BOOL:
            return *static_cast<bool *>(mPtr) ? 1 : 0;
        case BYTE:
            return *static_cast<uint8_t *>(mPtr);
        case INT32:
            return *static_cast<int32_t *>(mPtr);
        case UINT32:
            // Values above the int range come out negative and return unchanged through SetInt:
            // 0xFFFFFFFF reads as -1, and writing -1 stores 0xFFFFFFFF.
            return static_cast<int>(*static_cast<uint32_t *>(mPtr));
        default:
            return 0;
        }
    }
    // The stored value may differ from the one passed. A bool becomes true only for positive
    // numbers, so 5 reads back as 1 and -1 as 0, and a byte keeps the low eight bits, so 256
    // becomes 0. Float fields are left alone.
    void SetInt(int v) const {
        switch (mKind) {
        case BOOL:
            *static_cast<bool *>(mPtr) = v > 0;
            break;
        case BYTE:
            *static_cast<uint8_t *>(mPtr) = static_cast<uint8_t>(v & 0xFF);
            break;
        case INT32:
            *static_cast<int32_t *>(mPtr) = v;
            break;
        case UINT32:
            *static_cast<uint32_t *>(mPtr) = static_cast<uint32_t>(v);
            break;
        default:
            break;
        }
    }
};

// Both tests are ranges, so they depend on the order of the enum. An identifier added inside
// either range is treated as per-player and needs a valid player index.
bool IsPerPlayer(int id) {
    return (id >= DAL_OPTIONS_GAUGES_ON && id <= DAL_OPTIONS_ARROWINDICATORS) ||
           (id >= DAL_GRIP_TRANSMISSION && id <= DAL_SPEED_ELECTRONIC_CONTROL);
}

bool IsCameraOption(int id) {
    return id == DAL_GRIP_CAR_CAMERA || id == DAL_DRIFT_CAR_CAMERA || id == DAL_DRAG_CAR_CAMERA ||
           id == DAL_SPEED_CAR_CAMERA;
}

// Clears the value first, so a failed request leaves 0. The result also tells whether anything
// answered, which GetInt uses to choose between the racing and exploring map modes.
bool EventAnswers(int id, int &value) {
    value = 0;
    return gTheDALManager.GetInt(id, value, -1, -1, -1);
}

// An unanswered request counts as no split screen.
bool SplitScreen() {
    int split = 0;
    return EventAnswers(INT_EVENT_IS_SPLITSCREEN, split) && split != 0;
}

// The settings field of an identifier; player is the first index for the
// per-player identifiers (checked by the caller).
FieldRef Field(OptionsSettings &o, int id, int player) {
    // Settings shared by the whole profile are matched first and ignore player, which is why
    // callers may pass -1 for them. Per-player settings are reached only after the index has been
    // checked.
    VideoSettings &v = o.TheVideoSettings;
    GameplaySettings &g = o.TheGameplaySettings;
    AudioSettings &a = o.TheAudioSettings;
    switch (id) {
    case DAL_OPTIONS_HIGHLIGHT_CAM:
        return FieldRef::Of(g.HighlightCam);
    case DAL_OPTIONS_FE_SCALE:
        return FieldRef::Of(v.FEScale);
    case DAL_OPTIONS_SCREEN_OFFSET_X:
        return FieldRef::Of(v.ScreenOffsetX);
    case DAL_OPTIONS_SCREEN_OFFSET_Y:
        return FieldRef::Of(v.ScreenOffsetY);
    case DAL_OPTIONS_FF_SCALE:
        return FieldRef::Of(o.TheForceFeedbackSettings.mFFScale);
    case DAL_OPTIONS_MASTER_VOL:
        return FieldRef::Of(a.MasterVol);
    case DAL_OPTIONS_SPEECH_VOL:
        return FieldRef::Of(a.SpeechVol);
    case DAL_OPTIONS_FE_MUSIC_VOL:
        return FieldRef::Of(a.FEMusicVol);
    case DAL_OPTIONS_IG_MUSIC_VOL:
        return FieldRef::Of(a.IGMusicVol);
    case DAL_OPTIONS_SOUND_EFFECTS_VOL:
        return FieldRef::Of(a.SoundEffectsVol);
    case DAL_OPTIONS_ENGINE_VOL:
        return FieldRef::Of(a.EngineVol);
    case DAL_OPTIONS_CAR_VOL:
        return FieldRef::Of(a.CarVol);
    case DAL_OPTIONS_AMBIENT_VOL:
        return FieldRef::Of(a.AmbientVol);
    case DAL_OPTIONS_SPEED_VOL:
        return FieldRef::Of(a.SpeedVol);
    case DAL_OPTIONS_AUTOSAVE_ON:
        return FieldRef::Of(g.AutosaveOn);
    case DAL_OPTIONS_REARVIEW_ON:
        return FieldRef::Of(g.RearviewOn);
    case DAL_OPTIONS_PIP_ON:
        return FieldRef::Of(g.PipOn);
    case DAL_OPTIONS_DAMAGE_ON:
        return FieldRef::Of(g.Damage);
    case DAL_OPTIONS_NAMES_ABOVE_ON:
        return FieldRef::Of(g.NamesAboveOn);
    // Two identifiers share this field, so a write through one is seen through the other.
    case DAL_OPTIONS_SPEEDO_UNITS:
    case DAL_OPTIONS_UNITS:
        return FieldRef::Of(g.SpeedoUnits);
    case DAL_OPTIONS_RACING_MINI_MAP_MODE:
        return FieldRef::Of(g.RacingMiniMapMode);
    case DAL_OPTIONS_EXPLORING_MINI_MAP_MODE:
        return FieldRef::Of(g.ExploringMiniMapMode);
    case DAL_OPTIONS_MAP_ITEMS:
        return FieldRef::Of(g.MapItems);
    case DAL_OPTIONS_LAST_MAP_ZOOM:
        return FieldRef::Of(g.LastMapZoom);
    case DAL_OPTIONS_LAST_PURSUIT_MAP_ZOOM:
        return FieldRef::Of(g.LastPursuitMapZoom);
    case DAL_OPTIONS_LAST_MAP_VIEW:
        return FieldRef::Of(g.LastMapView);
    case DAL_OPTIONS_MAP_HELP_SHOWN:
        return FieldRef::Of(g.MapScreenHelpShown);
    case DAL_OPTIONS_MAP_RANDENC_HELP_SHOWN:
        return FieldRef::Of(g.MapScreenRandEncHelpShown);
    case DAL_OPTIONS_JUMP_CAM_ON:
        return FieldRef::Of(g.JumpCam);
    case DAL_OPTIONS_CRASH_PLAYBACK_ON:
        return FieldRef::Of(g.CrashPlaybackOn);
    case DAL_OPTIONS_REPLAY:
        return FieldRef::Of(g.ReplayOn);
    case DAL_OPTIONS_AUDIO_MODE:
        return FieldRef::Of(a.AudioMode);
    case DAL_OPTIONS_INTERACTIVE_MUSIC_MODE:
        return FieldRef::Of(a.InteractiveMusicMode);
    case DAL_OPTIONS_QIV_TUNQ_MODE:
        return FieldRef::Of(a.QivTunqMode);
    case DAL_OPTIONS_QIV_TUNQ_CLASS_FILTER:
        return FieldRef::Of(a.UseCarClassSongFiltering);
    case DAL_OPTIONS_PLAY_STATE:
        return FieldRef::Of(a.PlayState);
    default:
        break;
    }
    // This check protects the array access below. An index outside 0 to kNumPlayers - 1 gives an
    // empty FieldRef, which the accessors turn into a false result.
    if (!IsPerPlayer(id) || player < 0 || player >= OptionsSettings::kNumPlayers)
        return {};
    PlayerSettings &p = o.ThePlayerSettings[player];
    switch (id) {
    case DAL_OPTIONS_GAUGES_ON:
        return FieldRef::Of(p.GaugesOn);
    case DAL_OPTIONS_POSITION_ON:
        return FieldRef::Of(p.PositionOn);
    case DAL_OPTIONS_LAP_INFO_ON:
        return FieldRef::Of(p.LapInfoOn);
    case DAL_OPTIONS_RACE_INFO_ON:
        return FieldRef::Of(p.RaceInfoOn);
    case DAL_OPTIONS_SCORE_ON:
        return FieldRef::Of(p.ScoreOn);
    case DAL_OPTIONS_RUMBLE_ON:
        return FieldRef::Of(p.Rumble);
    case DAL_OPTIONS_LEADERBOARD_ON:
        return FieldRef::Of(p.LeaderboardOn);
    case DAL_OPTIONS_SECTORDISPLAY_ON:
        return FieldRef::Of(p.SectorDisplayOn);
    case DAL_OPTIONS_CREW_INFO_ON:
        return FieldRef::Of(p.CrewInfoOn);
    case DAL_OPTIONS_TRANSMISSION_PROMPT_ON:
        return FieldRef::Of(p.TransmissionPromptOn);
    case DAL_OPTIONS_DRIVE_WITH_ANALOG:
        return FieldRef::Of(p.DriveWithAnalog);
    case DAL_OPTIONS_SENSITIVITY_SETTING:
        return FieldRef::Of(p.SensitivitySetting);
    case DAL_OPTIONS_CONTROLLER_CONFIG:
        return FieldRef::Of(p.Config);
    case DAL_OPTIONS_CAMERA:
        return FieldRef::Of(p.CurCam);
    case DAL_OPTIONS_SPLIT_TIME_TYPE:
        return FieldRef::Of(p.SplitTimeType);
    case DAL_OPTIONS_TRANSMISSION:
        return FieldRef::Of(p.Transmission);
    case DAL_OPTIONS_HANDLING:
        return FieldRef::Of(p.Handling);
    case DAL_OPTIONS_ASSIST_LEVEL:
        return FieldRef::Of(p.DriverAssistLevel);
    case DAL_OPTIONS_INGAME_LEADERBOARD:
        return FieldRef::Of(p.InGameLeaderboardOn);
    case DAL_OPTIONS_TEXTPOPUP:
        return FieldRef::Of(p.TextPopupsOn);
    case DAL_OPTIONS_BESTLINE:
        return FieldRef::Of(p.BestLineOn);
    case DAL_OPTIONS_ARROWINDICATORS:
        return FieldRef::Of(p.ArrowIndicatorsOn);
    case DAL_GRIP_TRANSMISSION:
        return FieldRef::Of(p.GripTransmission);
    case DAL_GRIP_CAR_CAMERA:
        return FieldRef::Of(p.GripCarCamera);
    case DAL_GRIP_BRAKES:
        return FieldRef::Of(p.GripBrakes);
    case DAL_GRIP_TRACTION_CONTROL:
        return FieldRef::Of(p.GripTractionControl);
    case DAL_GRIP_ELECTRONIC_CONTROL:
        return FieldRef::Of(p.GripElectronicControl);
    case DAL_DRIFT_TRANSMISSION:
        return FieldRef::Of(p.DriftTransmission);
    case DAL_DRIFT_CAR_CAMERA:
        return FieldRef::Of(p.DriftCarCamera);
    case DAL_DRIFT_TRACTION_CONTROL:
        return FieldRef::Of(p.DriftTractionControl);
    case DAL_DRIFT_ELECTRONIC_CONTROL:
        return FieldRef::Of(p.DriftElectronicControl);
    case DAL_DRAG_CAR_CAMERA:
        return FieldRef::Of(p.DragCarCamera);
    case DAL_DRAG_CLUTCH:
        return FieldRef::Of(p.DragClutch);
    case DAL_SPEED_TRANSMISSION:
        return FieldRef::Of(p.SpeedTransmission);
    case DAL_SPEED_CAR_CAMERA:
        return FieldRef::Of(p.SpeedCarCamera);
    case DAL_SPEED_TRACTION_CONTROL:
        return FieldRef::Of(p.SpeedTractionControl);
    case DAL_SPEED_ELECTRONIC_CONTROL:
        return FieldRef::Of(p.SpeedElectronicControl);
    // Reached by an identifier inside a per-player range that has no field of its own.
    default:
        return {};
    }
}

bool IsMute(int id) {
    return id >= DAL_MUTE_PLAYER_1 && id <= DAL_MUTE_PLAYER_12;
}

// The volume a mastered volume scales, 0 for any other identifier. Each
// sits just below its mastered form but speech's, which has the audio
// quality between them.
int MasteredVolume(int id) {
    switch (id) {
    case DAL_OPTIONS_MASTERED_SPEECH_VOL:
        return DAL_OPTIONS_SPEECH_VOL;
    case DAL_OPTIONS_MASTERED_FE_MUSIC_VOL:
    case DAL_OPTIONS_MASTERED_IG_MUSIC_VOL:
    case DAL_OPTIONS_MASTERED_SOUND_EFFECTS_VOL:
    case DAL_OPTIONS_MASTERED_ENGINE_VOL:
    case DAL_OPTIONS_MASTERED_CAR_VOL:
    case DAL_OPTIONS_MASTERED_AMBIENT_VOL:
    case DAL_OPTIONS_MASTERED_SPEED_VOL:
        // Depends on the enum placing each of these directly after its plain volume. Inserting an
        // identifier between such a pair would make this return the wrong one.
        return id - 1;
    default:
        return 0;
    }
}

// The first entry with the identifier wins, and out is left untouched when there is none. Defaults
// are held as floats, including those for integer options.
bool FixedDefault(int id, float &out) {
    for (const auto &d : kOptionDefaults)
        if (d.mId == id) {
            out = d.mValue;
            return true;
        }
    return false;
}

Jukebox *Playlist() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->mPlaylist : nullptr;
}

void CopyText(char *buffer, int size, unsigned int key) {
    // The copy may fill the whole buffer without ending the text, so the last byte is set by hand.
    // That needs a size of at least 1, which GetString checks.
    bStrNCpy(buffer, Localize::GetLocalizedString(key), size);
    buffer[size - 1] = '\0';
}

template <size_t N> void ListText(char *buffer, int size, int value, const unsigned int (&keys)[N]) {
    // The limit comes from the length of the key array, so a longer list needs no change here. A
    // value outside it leaves the buffer as it was.
    if (value >= 0 && value < static_cast<int>(N))
        CopyText(buffer, size, keys[value]);
}

} // namespace

// The identifier plays no part: a true result means there is a profile, not that the option
// exists.
bool DALOptions::IsInterfaceValid(int, int, int, int) {
    return UserProfile::spUserProfiles[0] != nullptr;
}

bool DALOptions::GetFloat(int id, float &out, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    OptionsSettings &o = *Options();
    // A mastered volume is worked out on each read and is not stored: a car volume of 0.8 with a
    // master volume of 0.5 gives 0.4. Zero from MasteredVolume means an ordinary identifier.
    if (const int volume = MasteredVolume(id)) {
        const FieldRef f = Field(o, volume, -1);
        if (!f.IsFloat())
            return false;
        out = *static_cast<float *>(f.mPtr) * o.TheAudioSettings.MasterVol;
        return true;
    }
    // The quality is stored as an integer but offered as a float. Field does not know it, so
    // GetInt and SetInt refuse this identifier.
    if (id == DAL_OPTIONS_AUDIO_QUALITY) {
        out = static_cast<float>(o.TheAudioSettings.AudioQuality);
        return true;
    }
    const FieldRef f = Field(o, id, i1);
    // Integer and bool options fail here and are not converted; they have to be read with GetInt.
    if (!f.IsFloat())
        return false;
    out = *static_cast<float *>(f.mPtr);
    return true;
}

// Mastered volumes have no entry in Field, so writing one fails; the plain or master volume must
// be set instead. Apart from the force-feedback floor, values are stored without a range check.
bool DALOptions::SetFloat(int id, float value, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    OptionsSettings &o = *Options();
    if (id == DAL_OPTIONS_AUDIO_QUALITY) {
        // The fraction is dropped, so 2.9 is stored as 2.
        o.TheAudioSettings.AudioQuality = static_cast<int32_t>(value);
        return true;
    }
    const FieldRef f = Field(o, id, i1);
    if (!f.IsFloat())
        return false;
    if (id == DAL_OPTIONS_FF_SCALE) {
        if (value < 0.0f)
            value = 0.0f;
        // The live gain is updated together with the stored setting, so the change works at once.
        // Negative values have become 0 by now, but there is no upper limit.
        Tweak_FFBOverallGain = value;
    }
    *static_cast<float *>(f.mPtr) = value;
    return true;
}

bool DALOptions::IncrementFloat(int id, float amount, int i1, int i2, int i3) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    // Only these five volumes can be stepped; other float options are refused and must be set
    // directly.
    switch (id) {
    case DAL_OPTIONS_MASTER_VOL:
    case DAL_OPTIONS_SPEECH_VOL:
    case DAL_OPTIONS_FE_MUSIC_VOL:
    case DAL_OPTIONS_SOUND_EFFECTS_VOL:
    case DAL_OPTIONS_CAR_VOL:
        break;
    default:
        return false;
    }
    float v = 0.0f;
    GetFloat(id, v, i1, i2, i3);
    v += amount;
    // Keeps the result between 0 and 1, since SetFloat does not limit volumes: 0.95 plus 0.1 is
    // stored as 1, and 0.05 minus 0.1 as 0.
    if (v > 1.0f)
        v = 1.0f;
    if (v < 0.0f)
        v = 0.0f;
    return SetFloat(id, v, i1, i2, i3);
}

bool DALOptions::GetInt(int id, int &out, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    OptionsSettings &o = *Options();
    // Identifiers that are computed or overridden come first. The racing map mode also has a
    // field, so moving this switch below the Field lookup would lose its split-screen rule.
    switch (id) {
    case DAL_OPTIONS_CURR_MINI_MAP_MODE: {
        int type = 0;
        // Which mode is current depends on whether the event layer answers for an event type; the
        // type itself is not used. Calling GetInt again applies the split-screen rule to the
        // racing mode.
        return GetInt(EventAnswers(INT_EVENT_TYPE, type) ? DAL_OPTIONS_RACING_MINI_MAP_MODE
                                                         : DAL_OPTIONS_EXPLORING_MINI_MAP_MODE,
                      out, i1, -1, -1);
    }
    case DAL_OPTIONS_RACING_MINI_MAP_MODE:
        // Split screen reports 1 whatever is stored. The player's own choice stays in the profile
        // and shows again afterwards.
        out = SplitScreen() ? 1 : o.TheGameplaySettings.RacingMiniMapMode;
        return true;
    case DAL_OPTIONS_IS_MAP_ITEM_ENABLED:
        out = o.TheGameplaySettings.IsMapItemEnabled(static_cast<uint32_t>(i1)) ? 1 : 0;
        return true;
    case DAL_OPTIONS_WIDESCREEN:
        // Comes from the renderer's present state, not from the WideScreen field in the profile.
        out = eIsWidescreen() ? 1 : 0;
        return true;
    case DAL_QIVTUNQ_CURRENT_SONG:
        if (mCurrentSongKey == 0)
            return false;
        out = static_cast<int>(mCurrentSongKey);
        return true;
    // Here the mute identifier arrives as the first index, while the test after the switch handles
    // one passed as id. Both report 0, meaning not muted.
    case DAL_OPTIONS_MUTE_PLAYER:
        if (!IsMute(i1))
            return false;
        out = 0;
        return true;
    default:
        break;
    }
    if (IsMute(id)) {
        out = 0;
        return true;
    }
    const FieldRef f = Field(o, id, i1);
    if (f.mKind == FieldRef::NONE || f.IsFloat())
        return false;
    int value = f.GetInt();
    int hubSplit = 0;
    // In split screen a stored camera of 1 is reported as 0, and other cameras pass unchanged.
    // Only the answer is altered, so the setting returns when the split ends. This asks for
    // INT_IS_SPLIT_SCREEN, a different value from the one SplitScreen reads.
    if (IsCameraOption(id) && value == 1 &&
        gTheDALManager.GetInt(INT_IS_SPLIT_SCREEN, hubSplit, -1, -1, -1) && hubSplit == 1)
        value = 0;
    out = value;
    return true;
}

bool DALOptions::SetInt(int id, int value, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    OptionsSettings &o = *Options();
    switch (id) {
    // This is a view of one of two stored modes, so a direct write has to name the racing or the
    // exploring mode.
    case DAL_OPTIONS_CURR_MINI_MAP_MODE:
        return false;
    case DAL_OPTIONS_IS_MAP_ITEM_ENABLED:
        o.TheGameplaySettings.SetMapItem(static_cast<uint32_t>(i1), value > 0);
        return true;
    case DAL_OPTIONS_WIDESCREEN:
        o.TheVideoSettings.WideScreen = value > 0;
        return true;
    case DAL_OPTIONS_AUDIO_MODE:
        o.TheAudioSettings.AudioMode = value;
        // Storing the mode alone would not change what is heard, so the sound system is told as
        // well. The value is passed on without a range check.
        QivXSound::SetAudioRenderMode(static_cast<eSndAudioMode>(value));
        return true;
    case DAL_QIVTUNQ_CURRENT_SONG:
        mCurrentSongKey = static_cast<unsigned int>(value);
        return true;
    // The value is a position in the playlist, not a song key. Nothing is stored: the call looks
    // up the song's path event and sends it in a message to start the preview.
    case DAL_OPTIONS_QIV_TUNQ_PREVIEW: {
        Jukebox *list = Playlist();
        if (!list || value < 0 || value >= list->size())
            return false;
        const Attrib::Gen::music song((*list)[value].SongKey);
        MControlRouteweaver(true, static_cast<unsigned int>(song.PathEvent()), 0, 0)
            .Send(EventSys::Hash32("Routeweaver5"));
        return true;
    }
    // The song's position is in i1 and the new state in value: below 1 turns the song off,
    // anything else allows it in races.
    case DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY: {
        Jukebox *list = Playlist();
        if (!list || i1 < 0 || i1 >= list->size())
            return false;
        (*list)[i1].PlayabilityField = value < 1 ? ePLAY_OFF : ePLAY_RACE;
        return true;
    }
    default:
        break;
    }
    // Accepted but not stored, in line with GetInt, which reports 0 for these identifiers.
    if (IsMute(id))
        return true;
    const FieldRef f = Field(o, id, i1);
    // Float options are refused here too, so a whole number is never written over a float.
    if (f.mKind == FieldRef::NONE || f.IsFloat())
        return false;
    f.SetInt(value);
    return true;
}

// Adds and wraps within n values: with n of 3, stepping 2 by 1 gives 0. It always works on player
// 0, whatever index IncrementInt was given.
bool DALOptions::SignedModInc(int id, int amount, int n) {
    int v = 0;
    GetInt(id, v, 0, -1, -1);
    return SetInt(id, bSignedMod(v + amount, n), 0, -1, -1);
}

bool DALOptions::IncrementInt(int id, int amount, int i1, int i2, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    switch (id) {
    case DAL_OPTIONS_ASSIST_LEVEL:
    case DAL_OPTIONS_AUDIO_MODE:
    case DAL_GRIP_TRANSMISSION:
        return SignedModInc(id, amount, 3);
    case DAL_OPTIONS_BESTLINE:
    case DAL_OPTIONS_ARROWINDICATORS:
    case DAL_GRIP_BRAKES:
    case DAL_GRIP_TRACTION_CONTROL:
    case DAL_GRIP_ELECTRONIC_CONTROL:
    case DAL_OPTIONS_UNITS:
        return SignedModInc(id, amount, 2);
    case DAL_OPTIONS_SENSITIVITY_SETTING: {
        // If i1 is not a valid player the read fails and v keeps this value, but SetInt then fails
        // for the same reason, so nothing is stored.
        int v = 1;
        GetInt(id, v, i1, -1, -1);
        v += amount;
        // Leaving the range jumps to the other end: 2 plus 1 becomes 0, and 0 minus 1 becomes 2.
        // This is not a true modulo, so 0 plus 5 also becomes 0.
        if (v < 0)
            v = 2;
        else if (v >= 3)
            v = 0;
        return SetInt(id, v, i1, -1, -1);
    }
    case DAL_OPTIONS_CONTROLLER_CONFIG: {
        // When i2 is 1 only configuration 0 is available and every step returns to it; otherwise
        // the step moves between 0 and 1.
        const int top = i2 == 1 ? 0 : 1;
        int v = 0;
        GetInt(id, v, i1, -1, -1);
        v += amount;
        if (v < 0)
            v = top;
        else if (v > top)
            v = 0;
        return SetInt(id, v, i1, -1, -1);
    }
    case DAL_OPTIONS_CAMERA: {
        OptionsSettings &o = *Options();
        // This case indexes the player array itself without going through Field, so it needs its
        // own range check.
        if (i1 < 0 || i1 >= OptionsSettings::kNumPlayers)
            return false;
        o.ThePlayerSettings[i1].ScrollDriveCam(amount);
        return true;
    }
    case DAL_OPTIONS_CURR_MINI_MAP_MODE:
    case DAL_OPTIONS_RACING_MINI_MAP_MODE:
    case DAL_OPTIONS_EXPLORING_MINI_MAP_MODE: {
        int v = 0;
        GetInt(id, v, i1, -1, -1);
        v += amount;
        if (v < 0)
            v = 1;
        else if (v >= 2)
            v = 0;
        if (SplitScreen())
            v += amount;
        SetInt(id, v, i1, -1, -1);
        return true;
    }
    case DAL_OPTIONS_QIV_TUNQ_CLASS_FILTER:
    case DAL_OPTIONS_PLAY_STATE: {
        int v = 0;
        GetInt(id, v, -1, -1, -1);
        // Flips between 0 and 1 whatever the amount, so a step of -1 does the same as a step of 1.
        return SetInt(id, v == 0 ? 1 : 0, -1, -1, -1);
    }
    case DAL_OPTIONS_QIV_TUNQ_SONG_POSITION: {
        Jukebox *list = Playlist();
        if (!list || i1 < 0 || i1 >= list->size())
            return false;
        // The amount gives only a direction. A song moves one place per call: up for 0 or less,
        // down for 1 or more. At either end the call fails and does not wrap round.
        const int other = amount < 1 ? i1 - 1 : i1 + 1;
        if (other < 0 || other >= list->size())
            return false;
        // Whole entries are exchanged, so a song keeps its playability state when it moves.
        const JukeboxEntry swap = (*list)[i1];
        (*list)[i1] = (*list)[other];
        (*list)[other] = swap;
        return true;
    }
    case DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY: {
        Jukebox *list = Playlist();
        if (!list || i1 < 0 || i1 >= list->size())
            return false;
        uint8_t &play = (*list)[i1].PlayabilityField;
        // Any state other than off becomes off, and off becomes race.
        play = play != ePLAY_OFF ? ePLAY_OFF : ePLAY_RACE;
        return true;
    }
    default:
        return false;
    }
}

// Stepping down is done by giving IncrementInt a negative amount.
bool DALOptions::DecrementInt(int, int, int, int, int) {
    return false;
}

bool DALOptions::GetString(int id, char *buffer, int bufferSize, int, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1) || !buffer || bufferSize <= 0)
        return false;
    switch (id) {
    case DAL_OPTIONS_SCREEN_OFFSET_X:
    case DAL_OPTIONS_SCREEN_OFFSET_Y:
    case DAL_OPTIONS_BRIGHTNESS:
    case DAL_OPTIONS_FF_SCALE:
    case DAL_OPTIONS_MASTER_VOL:
    case DAL_OPTIONS_SPEECH_VOL:
    case DAL_OPTIONS_FE_MUSIC_VOL:
    case DAL_OPTIONS_IG_MUSIC_VOL:
    case DAL_OPTIONS_SOUND_EFFECTS_VOL:
    case DAL_OPTIONS_CAR_VOL:
    case DAL_PC_DISPLAY_BRIGHTNESS: {
        float v = 0.0f;
        GetFloat(id, v, -1, -1, -1);
        // The command is a local object and is given the caller's buffer, so it must be finished
        // by the time HandleCommand returns.
        DALOptionsCommands::GetPercentOptionString command(v, buffer, bufferSize);
        gTheDALManager.HandleCommand(&command, -1);
        return true;
    }
    default:
        break;
    }
    int v = 0;
    switch (id) {
    case DAL_OPTIONS_BESTLINE:
    case DAL_OPTIONS_ARROWINDICATORS:
    case DAL_OPTIONS_RACING_MINI_MAP_MODE:
    case DAL_GRIP_BRAKES:
    case DAL_GRIP_TRACTION_CONTROL:
    case DAL_GRIP_ELECTRONIC_CONTROL:
        // Texts are made for player 0 only; the index arguments of GetString are unused. Going
        // through GetInt means the racing map mode shows as on in split screen.
        GetInt(id, v, 0, -1, -1);
        CopyText(buffer, bufferSize, v != 0 ? kOnKey : kOffKey);
        return true;
    case DAL_OPTIONS_ASSIST_LEVEL:
        GetInt(id, v, 0, -1, -1);
        ListText(buffer, bufferSize, v, kAssistKeys);
        return true;
    case DAL_OPTIONS_AUDIO_MODE:
        GetInt(id, v, 0, -1, -1);
        ListText(buffer, bufferSize, v, kAudioModeKeys);
        return true;
    case DAL_GRIP_TRANSMISSION:
        GetInt(id, v, 0, -1, -1);
        ListText(buffer, bufferSize, v, kTransmissionKeys);
        return true;
    case DAL_OPTIONS_UNITS:
        GetInt(id, v, 0, -1, -1);
        ListText(buffer, bufferSize, v, kUnitKeys);
        return true;
    default:
        // Options without a text fail here and leave the buffer unchanged.
        return false;
    }
}

bool DALOptions::SetString(int, const char *, int, int, int, int) {
    return false;
}

// Defaults that depend on the platform, language or start switches are worked out first, and the
// rest come from the fixed table. No profile is needed, so this also works before one exists.
bool DALOptions::GetDefaultInt(int id, int &out, int, int, int) {
    switch (id) {
    case DAL_OPTIONS_AUDIO_QUALITY:
        out = 3;
        return true;
    case DAL_OPTIONS_CONTROLLER_CONFIG:
        out = SkipFE ? SkipFEControllerConfig : 0;
        return true;
    case DAL_OPTIONS_INGAME_LEADERBOARD:
        out = eIsWidescreen() ? 1 : 0;
        return true;
    case DAL_OPTIONS_SPEEDO_UNITS:
    case DAL_OPTIONS_UNITS:
        // English gives 0 and every other language gives 1.
        out = Localize::GetCurrentLanguage() != Localize::eLANGUAGE_ENGLISH ? 1 : 0;
        return true;
    case DAL_OPTIONS_RACING_MINI_MAP_MODE:
        out = SkipFEDemo ? 0 : 1;
        return true;
    case DAL_OPTIONS_WIDESCREEN:
        out = eIsWidescreen() ? 1 : 0;
        return true;
    case DAL_OPTIONS_AUDIO_MODE:
        out = QivXSound::GetDefaultPlatformAudioMode();
        return true;
    default:
        break;
    }
    float v = 0.0f;
    // The float options end at DAL_OPTIONS_SPEED_VOL. This method serves table entries above it
    // and GetDefaultFloat those up to it, so a new option's number decides which of the two
    // answers. Any fraction is dropped.
    if (id > DAL_OPTIONS_SPEED_VOL && FixedDefault(id, v)) {
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

bool DALOptions::GetDefaultFloat(int id, float &out, int, int, int) {
    // Unlike GetDefaultInt, this fails without a profile, even though the table does not depend on
    // one.
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    return id <= DAL_OPTIONS_SPEED_VOL && FixedDefault(id, out);
}
