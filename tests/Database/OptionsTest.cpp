// The options interface over the profile's settings: every field starts at
// its identifier's default, and the edge cases of reading and changing them.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Misc/Startup.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Support/DALSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceSupport.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Support/LanguageSupport.hpp"

namespace {

class Options : public ::testing::Test {
protected:
    void SetUp() override {
        mProfile = &DALTest::EnsureOptions();
        // Defaults are restored before and after each test, so a test neither inherits changed
        // settings nor leaves its own behind.
        mProfile->mOptionsSettings.Default();
    }
    void TearDown() override {
        mProfile->mOptionsSettings.Default();
        DALTest::ClearInt(INT_IS_SPLIT_SCREEN);
    }
    OptionsSettings &O() { return mProfile->mOptionsSettings; }
    UserProfile *mProfile = nullptr;
};

// Each field against the default its identifier reports.
template <class T> bool SameAsDefault(const T &field, int id, const char *kind) {
    // The kind is the text of a macro argument. "Float" and "Bool" have their own comparison, and
    // anything else is treated as an integer or enum.
    if (std::strcmp(kind, "Float") == 0) {
        float d = -99.0f;
        return gTheDALManager.GetDefaultFloat(id, d) && static_cast<float>(field) == d;
    }
    int d = -99;
    if (!gTheDALManager.GetDefaultInt(id, d))
        return false;
    // The data layer reports a bool as an int, and any default above 0 counts as true.
    if (std::strcmp(kind, "Bool") == 0)
        return static_cast<bool>(field) == (d > 0);
    // Unary plus gives the field's promoted type, and the default is cast to it before both widen
    // to 64 bits. An unsigned field of 0xFFFFFFFF thus equals an int default of -1; widening the
    // -1 directly would make them differ.
    return static_cast<int64_t>(field) == static_cast<int64_t>(static_cast<decltype(+field)>(d));
}

// Passed by name to the default lists, which apply it to each field. It expects a variable called
// record in the scope where the list is expanded, and prints the field's name on failure.
#define TW_CHECK_DEFAULT(field, kind, id) EXPECT_TRUE(SameAsDefault(record.field, id, #kind)) << #field;

} // namespace

#include "Database/FEOptionsDefaults.inc"

namespace {

TEST_F(Options, EveryFieldStartsAtItsIdentifiersDefault) {
    {
        // Each group has its own block so that the name record, which the macro relies on, can be
        // declared again for the next type.
        const VideoSettings &record = O().TheVideoSettings;
        TW_VIDEOSETTINGS_DEFAULTS(TW_CHECK_DEFAULT)
    }
    {
        const ForceFeedbackSettings &record = O().TheForceFeedbackSettings;
        TW_FORCEFEEDBACKSETTINGS_DEFAULTS(TW_CHECK_DEFAULT)
    }
    {
        const GameplaySettings &record = O().TheGameplaySettings;
        TW_GAMEPLAYSETTINGS_DEFAULTS(TW_CHECK_DEFAULT)
    }
    {
        const AudioSettings &record = O().TheAudioSettings;
        TW_AUDIOSETTINGS_DEFAULTS(TW_CHECK_DEFAULT)
    }
    // The same list is checked for each player slot. The Player field is compared separately,
    // because its value is the slot's own index.
    for (int p = 0; p < OptionsSettings::kNumPlayers; ++p) {
        const PlayerSettings &record = O().ThePlayerSettings[p];
        TW_PLAYERSETTINGS_DEFAULTS(TW_CHECK_DEFAULT)
        EXPECT_EQ(record.Player, p);
    }
    // The checks above compare two sources with each other and would still pass if both changed
    // together. These literals fix a few of the actual values.
    EXPECT_EQ(O().TheAudioSettings.SpeedVol, 1.0f);
    EXPECT_EQ(O().TheAudioSettings.CarVol, 0.5f);
    EXPECT_EQ(O().TheGameplaySettings.HighlightCam, 127.5f);
    EXPECT_EQ(O().TheGameplaySettings.MapItems, 0xFFFFFFFFu);
}

// Each row is a change followed by a check, both run on freshly defaulted settings. The lambdas
// capture nothing, since they are stored as plain function pointers, so they reach the settings
// only through the argument or the global manager.
TEST_F(Options, TheEdgesOfReadingAndChanging) {
    struct Case {
        const char *what;
        void (*act)(OptionsSettings &);
        bool (*check)(OptionsSettings &);
    } cases[] = {
        {"a volume increment stops at 1",
         [](OptionsSettings &o) {
             // 0.95 + 0.1 would be 1.05, so the result is held at the upper limit.
             o.TheAudioSettings.MasterVol = 0.95f;
             EXPECT_TRUE(gTheDALManager.IncrementFloat(DAL_OPTIONS_MASTER_VOL, 0.1f));
         },
         [](OptionsSettings &o) { return o.TheAudioSettings.MasterVol == 1.0f; }},
        {"and at 0",
         [](OptionsSettings &o) {
             // 0.05 - 0.1 would be -0.05, so the result is held at the lower limit.
             o.TheAudioSettings.MasterVol = 0.05f;
             EXPECT_TRUE(gTheDALManager.IncrementFloat(DAL_OPTIONS_MASTER_VOL, -0.1f));
         },
         [](OptionsSettings &o) { return o.TheAudioSettings.MasterVol == 0.0f; }},
        {"the engine volume has no increment",
         [](OptionsSettings &o) { o.TheAudioSettings.EngineVol = 0.5f; },
         [](OptionsSettings &o) {
             return !gTheDALManager.IncrementFloat(DAL_OPTIONS_ENGINE_VOL, 0.1f) &&
                    o.TheAudioSettings.EngineVol == 0.5f;
         }},
        {"a mastered volume is the volume times the master",
         [](OptionsSettings &o) {
             o.TheAudioSettings.MasterVol = 0.5f;
             o.TheAudioSettings.CarVol = 0.5f;
         },
         [](OptionsSettings &) {
             float v = -1.0f;
             // 0.5 * 0.5 is exactly 0.25 in binary floating point, so comparing with == is sound
             // here.
             return gTheDALManager.GetFloat(DAL_OPTIONS_MASTERED_CAR_VOL, v) && v == 0.25f;
         }},
        {"the mastered speech volume scales the speech volume, not the audio quality below it",
         [](OptionsSettings &o) {
             o.TheAudioSettings.MasterVol = 0.5f;
             o.TheAudioSettings.SpeechVol = 0.5f;
             // A quality of 3 makes a mix-up visible: scaling it by the master would give 1.5
             // instead of 0.25.
             o.TheAudioSettings.AudioQuality = 3;
         },
         [](OptionsSettings &) {
             float v = -1.0f;
             return gTheDALManager.GetFloat(DAL_OPTIONS_MASTERED_SPEECH_VOL, v) && v == 0.25f;
         }},
        {"a negative force-feedback scale stores 0 and sets the gain",
         [](OptionsSettings &) { EXPECT_TRUE(gTheDALManager.SetFloat(DAL_OPTIONS_FF_SCALE, -0.3f)); },
         [](OptionsSettings &o) {
             // One write has two effects, on the stored profile field and on the global gain, and
             // both must show the clamped 0.
             return o.TheForceFeedbackSettings.mFFScale == 0.0f && Tweak_FFBOverallGain == 0.0f;
         }},
        {"a per-player bool stores value above 0 for that player",
         [](OptionsSettings &o) {
             // Player 1 is switched off first so that the write has something to change. The 5 is
             // stored as true, and player 0 must keep its default.
             o.ThePlayerSettings[1].GaugesOn = false;
             EXPECT_TRUE(gTheDALManager.SetInt(DAL_OPTIONS_GAUGES_ON, 5, 1));
         },
         [](OptionsSettings &o) {
             return o.ThePlayerSettings[1].GaugesOn && o.ThePlayerSettings[0].GaugesOn;
         }},
        {"players outside 0-3 answer false", [](OptionsSettings &) {},
         [](OptionsSettings &) {
             // The refused reads must leave v alone, which the final comparison with 77 confirms.
             int v = 77;
             return !gTheDALManager.GetInt(DAL_OPTIONS_GAUGES_ON, v, 4) &&
                    !gTheDALManager.GetInt(DAL_OPTIONS_GAUGES_ON, v, -1) &&
                    !gTheDALManager.SetInt(DAL_GRIP_BRAKES, 0, 9) && v == 77;
         }},
        {"the assist level wraps below 0 to 2",
         [](OptionsSettings &o) {
             // No player is passed to the increment below, and the change lands on player 0.
             o.ThePlayerSettings[0].DriverAssistLevel = DA_FAMILY;
             EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_OPTIONS_ASSIST_LEVEL, -1));
         },
         [](OptionsSettings &o) { return o.ThePlayerSettings[0].DriverAssistLevel == DA_KING; }},
        {"a byte field keeps the low 8 bits",
         [](OptionsSettings &) { EXPECT_TRUE(gTheDALManager.SetInt(DAL_OPTIONS_LAST_MAP_ZOOM, 0x1203)); },
         [](OptionsSettings &o) { return o.TheGameplaySettings.LastMapZoom == 3; }},
        {"a camera stored as 1 reads 0 in a split-screen hub, 2 stays 2",
         [](OptionsSettings &o) {
             o.ThePlayerSettings[0].GripCarCamera = 1;
             o.ThePlayerSettings[0].DriftCarCamera = 2;
             DALTest::SetInt(INT_IS_SPLIT_SCREEN, 1);
         },
         [](OptionsSettings &o) {
             // The substitution happens only while reading: the grip camera reads 0, but the
             // stored field must still hold 1 afterwards.
             int grip = -1, drift = -1;
             return gTheDALManager.GetInt(DAL_GRIP_CAR_CAMERA, grip, 0) && grip == 0 &&
                    gTheDALManager.GetInt(DAL_DRIFT_CAR_CAMERA, drift, 0) && drift == 2 &&
                    o.ThePlayerSettings[0].GripCarCamera == 1;
         }},
        {"drag transmission and drag aids have no field", [](OptionsSettings &) {},
         [](OptionsSettings &) {
             int v = 5;
             return !gTheDALManager.GetInt(DAL_DRAG_TRANSMISSION, v, 0) &&
                    !gTheDALManager.SetInt(DAL_DRAG_TRACTION_CONTROL, 1, 0) && v == 5;
         }},
        {"a mute reads 0 and takes nothing", [](OptionsSettings &) {},
         [](OptionsSettings &) {
             // The write is accepted but has no effect. For DAL_OPTIONS_MUTE_PLAYER the last
             // argument is a mute identifier, not a player index, and one that is not a mute, such
             // as 5000, is refused.
             int v = 5, w = 5;
             return gTheDALManager.GetInt(DAL_MUTE_PLAYER_3, v) && v == 0 &&
                    gTheDALManager.SetInt(DAL_MUTE_PLAYER_3, 1) &&
                    gTheDALManager.GetInt(DAL_OPTIONS_MUTE_PLAYER, w, DAL_MUTE_PLAYER_12) && w == 0 &&
                    !gTheDALManager.GetInt(DAL_OPTIONS_MUTE_PLAYER, w, 5000);
         }},
        {"the audio quality is an integer read as a float",
         [](OptionsSettings &) { EXPECT_TRUE(gTheDALManager.SetFloat(DAL_OPTIONS_AUDIO_QUALITY, 1.9f)); },
         [](OptionsSettings &o) {
             // Setting 1.9 truncates to the integer 1, which then reads back as 1.0.
             float f = 0.0f;
             return o.TheAudioSettings.AudioQuality == 1 &&
                    gTheDALManager.GetFloat(DAL_OPTIONS_AUDIO_QUALITY, f) && f == 1.0f;
         }},
        {"the sensitivity wraps 2 to 0 and 0 to 2",
         [](OptionsSettings &o) {
             o.ThePlayerSettings[2].SensitivitySetting = SS_HIGH;
             EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_OPTIONS_SENSITIVITY_SETTING, 1, 2));
         },
         [](OptionsSettings &o) {
             // The first result is kept in a local because the decrement below changes the same
             // field before the return expression is evaluated.
             const bool up = o.ThePlayerSettings[2].SensitivitySetting == SS_LOW;
             gTheDALManager.IncrementInt(DAL_OPTIONS_SENSITIVITY_SETTING, -1, 2);
             return up && o.ThePlayerSettings[2].SensitivitySetting == SS_HIGH;
         }},
        {"identifiers without a field answer nothing", [](OptionsSettings &) {},
         [](OptionsSettings &) {
             // Support differs by operation and by type: gauges can be read and set but not
             // decremented, and the master volume is readable as a float but not as an int. None
             // of these refusals may touch v or f.
             int v = 5;
             float f = 5.0f;
             return !gTheDALManager.GetInt(DAL_OPTIONS_TIME_OF_DAY, v) &&
                    !gTheDALManager.GetFloat(DAL_OPTIONS_BRIGHTNESS, f) &&
                    !gTheDALManager.GetInt(DAL_PC_DISPLAY_SMOKE, v) &&
                    !gTheDALManager.DecrementInt(DAL_OPTIONS_GAUGES_ON, 1, 0) &&
                    !gTheDALManager.GetInt(DAL_OPTIONS_MASTER_VOL, v) && v == 5 && f == 5.0f;
         }},
    };
    for (const Case &c : cases) {
        // Resetting here makes the rows independent of their order; the split-screen flag is not
        // part of these settings, so it is cleared separately below.
        O().Default();
        c.act(O());
        EXPECT_TRUE(c.check(O())) << c.what;
        DALTest::ClearInt(INT_IS_SPLIT_SCREEN);
    }
    // The force-feedback row drives this global to 0. It lives outside the profile, so it has to
    // be set back by hand.
    Tweak_FFBOverallGain = 1.0f;
}

TEST_F(Options, TheUnitsDefaultFollowsTheLanguage) {
    int units = -1;
    ASSERT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_SPEEDO_UNITS, units));
    EXPECT_EQ(units, Localize::GetCurrentLanguage() != Localize::eLANGUAGE_ENGLISH ? 1 : 0);
    // GetDefaultInt answers even without a profile; the other operations do not.
    UserProfile *profile = UserProfile::spUserProfiles[0];
    // The manager finds the profile through this global slot. The checks up to the restore are
    // non-fatal, so a failure among them cannot leave the slot null for later tests.
    UserProfile::spUserProfiles[0] = nullptr;
    int v = 9;
    float f = 9.0f;
    EXPECT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_CAMERA, v));
    EXPECT_EQ(v, PSC_FAR);
    EXPECT_FALSE(gTheDALManager.GetDefaultFloat(DAL_OPTIONS_MASTER_VOL, f));
    EXPECT_FALSE(gTheDALManager.GetInt(DAL_OPTIONS_CAMERA, v, 0));
    UserProfile::spUserProfiles[0] = profile;
    // Two defaults follow start-up switches.
    struct Case {
        // The controller switch counts only together with SkipFE: the first row sets it to 1 and
        // still expects 0, while the second expects 1. The mini-map default drops to 0 in the row
        // that sets the demo switch.
        int skipFE, config, demo;
        int wantConfig, wantMiniMap;
    } cases[] = {{0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 1, 0, 0}};
    for (const Case &c : cases) {
        SkipFE = c.skipFE;
        SkipFEControllerConfig = c.config;
        SkipFEDemo = c.demo;
        EXPECT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_CONTROLLER_CONFIG, v));
        EXPECT_EQ(v, c.wantConfig);
        EXPECT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_RACING_MINI_MAP_MODE, v));
        EXPECT_EQ(v, c.wantMiniMap);
    }
    // These are process-wide switches, so they go back to 0 before another test runs.
    SkipFE = SkipFEControllerConfig = SkipFEDemo = 0;
}

TEST_F(Options, ThePlaylistMovesOnlyWithinItself) {
    Jukebox &list = mProfile->mPlaylist;
    // A full copy, because the test overwrites entries, order and count of the profile's own
    // playlist.
    const Jukebox saved = list;
    // Three entries with song keys 100, 101 and 102, so valid positions are 0 to 2.
    list.mCount = 3;
    for (int i = 0; i < 3; ++i)
        list[i] = JukeboxEntry{static_cast<uint32_t>(i), 100u + i, ePLAY_ALL};
    // The three refusals are a move by nothing, a move past the last entry, and a move of an entry
    // that does not exist. The order must be unchanged after them.
    EXPECT_FALSE(gTheDALManager.IncrementInt(DAL_OPTIONS_QIV_TUNQ_SONG_POSITION, 0, 0));
    EXPECT_FALSE(gTheDALManager.IncrementInt(DAL_OPTIONS_QIV_TUNQ_SONG_POSITION, 1, 2));
    EXPECT_FALSE(gTheDALManager.IncrementInt(DAL_OPTIONS_QIV_TUNQ_SONG_POSITION, 1, 3));
    EXPECT_EQ(list[0].SongKey, 100u);
    // Moving entry 0 up by one swaps it with its neighbour, so keys 100, 101 become 101, 100.
    EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_OPTIONS_QIV_TUNQ_SONG_POSITION, 1, 0));
    EXPECT_EQ(list[0].SongKey, 101u);
    EXPECT_EQ(list[1].SongKey, 100u);
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, 0, 2));
    EXPECT_EQ(list[2].PlayabilityField, ePLAY_OFF);
    EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, 1, 2));
    EXPECT_EQ(list[2].PlayabilityField, ePLAY_RACE);
    EXPECT_FALSE(gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, 1, 3));
    // A preview of a song asks the music system for its path event at once.
    {
        CarDatabase::Loaded db("collection music tune\nPathEvent 17\n");
        ASSERT_TRUE(db.Ok()) << db.mError;
        // A playlist entry refers to its song by the hash of the collection name, so this key
        // leads to the tune loaded above and its path event 17.
        list[1].SongKey = Attrib::StringHash32("tune");
        EventTest::Start();
        // The catcher must exist before the preview is set, because the message goes out during
        // that call.
        Catch<MControlRouteweaver> sent(EventSys::Hash32("Routeweaver5"));
        EXPECT_TRUE(gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_PREVIEW, 1));
        EXPECT_FALSE(gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_PREVIEW, 3));
        // Position 3 is outside the playlist and must send nothing, so only the first preview is
        // counted. The check is fatal because mGot[0] is read next.
        ASSERT_EQ(sent.mGot.size(), 1u);
        EXPECT_TRUE(sent.mGot[0].GetLicenced());
        EXPECT_EQ(sent.mGot[0].GetPathEvent(), 17u);
        EXPECT_EQ(sent.mGot[0].GetPathControl(), 0u);
    }
    list = saved;
}

TEST_F(Options, TextsComeFromTheLanguageAndThePercentIsTyped) {
    // Supplying the texts by key makes the expected strings independent of whichever language is
    // loaded.
    TestSupport::LanguageTable texts(
        {{0x1141B47D, "{0:f.0} %"}, {0x417B2604, "On"}, {0x70DFE5C2, "Off"}, {0x8B139859, "Racer"}});
    char text[32] = "keep";
    O().TheAudioSettings.SpeechVol = 0.5f;
    ASSERT_TRUE(gTheDALManager.GetString(DAL_OPTIONS_SPEECH_VOL, text, sizeof(text)));
    // The stored fraction 0.5 is shown as a percentage, with no decimals as the format asks.
    EXPECT_EQ(std::string(text), "50 %");
    O().ThePlayerSettings[0].BestLineOn = 0;
    ASSERT_TRUE(gTheDALManager.GetString(DAL_OPTIONS_BESTLINE, text, sizeof(text)));
    EXPECT_EQ(std::string(text), "Off");
    O().ThePlayerSettings[0].DriverAssistLevel = DA_RACER;
    ASSERT_TRUE(gTheDALManager.GetString(DAL_OPTIONS_ASSIST_LEVEL, text, sizeof(text)));
    EXPECT_EQ(std::string(text), "Racer");
    // A value outside its list writes nothing and still answers.
    std::strcpy(text, "keep");
    // 7 lies outside the assist levels. The call still answers true, so success alone does not
    // mean that the buffer was written.
    O().ThePlayerSettings[0].DriverAssistLevel = static_cast<eDriverAssistLevel>(7);
    EXPECT_TRUE(gTheDALManager.GetString(DAL_OPTIONS_ASSIST_LEVEL, text, sizeof(text)));
    EXPECT_EQ(std::string(text), "keep");
    // Gauges have an integer value but no text, so this read is refused outright.
    EXPECT_FALSE(gTheDALManager.GetString(DAL_OPTIONS_GAUGES_ON, text, sizeof(text)));
    // A format's placeholder without an argument prints nothing.
    char out[32];
    FE::String::LocSNPrintf(out, sizeof(out), "[{0:d}|{1:s}|{2:d}]", 7, "x");
    // The third placeholder has no matching argument, which leaves nothing between the bar and the
    // bracket.
    EXPECT_EQ(std::string(out), "[7|x|]");
}

TEST(OptionsCommands, TheRangeIsAlwaysZeroToOneInTwentiethsAndNoPlayerGivesTheNeutralAnswer) {
    // The range does not depend on the identifier: even 12345 and -1 get the same answer.
    for (int id : {5000, 5007, 12345, -1}) {
        DALOptionsCommands::GetOptionRange range(id);
        gTheDALManager.HandleCommand(&range, -1);
        EXPECT_EQ(range.mMin, 0.0f);
        EXPECT_EQ(range.mMax, 1.0f);
        EXPECT_EQ(range.mIncVal, 0.05f);
    }
    // Starting from -5 shows that the command really writes its neutral answer when the player is
    // null.
    int result = -5;
    DALOptionsCommands::GetTransmission transmission(nullptr, &result);
    gTheDALManager.HandleCommand(&transmission, -1);
    EXPECT_EQ(result, 0);
    DALOptionsCommands::GetCameraType camera(nullptr, &result);
    gTheDALManager.HandleCommand(&camera, -1);
    EXPECT_EQ(result, PSC_FAR);
    DALOptionsCommands::GetABSBreaks brakes(nullptr, nullptr);
    gTheDALManager.HandleCommand(&brakes, -1); // no result pointer: nothing
}

} // namespace

namespace {

// A race of the type the test gives, answered by its summary.
struct TypedRace : RaceTest::SummaryRace {
    // Until SetType is called the race has type -1, which belongs to no driving family.
    TypedRace() { mIndex.mRaceType = -1; }
    void SetType(int type) { mIndex.mRaceType = static_cast<int8_t>(type); }
};

// Adds nothing to its base; it gives the tests a local race status to put in GRaceStatus::fObj.
struct RunningRace : GRaceStatus {};

TEST(OptionsCommands, TheDrivingAidsFollowTheRunningRacesFamily) {
    Fakes::Log log;
    Fakes::PlayerEntity entity(log, true, 0);
    PlayerSettings settings;
    // The three transmissions differ from each other, so reading the wrong family's field shows up
    // in most rows of the table.
    settings.SpeedTransmission = 0;
    settings.GripTransmission = 2;
    settings.DriftTransmission = 1;
    settings.DragClutch = 0;
    settings.GripCarCamera = 1;
    settings.DragCarCamera = 0;
    settings.CurCam = PSC_CLOSE;
    settings.SpeedTractionControl = 1;
    settings.GripTractionControl = 0;
    settings.DriftTractionControl = 1;
    settings.GripBrakes = 1;
    entity.mPlayer.mPlayerSettings = &settings;
    TypedRace params;
    RunningRace race;
    // The status points at params, so a later SetType changes what the commands see without
    // setting the race up again.
    race.mRaceParms = &params.mRace;
    GRaceStatus *saved = GRaceStatus::fObj;
    // The commands look at the race through this global. The local race has to be taken out again
    // before it goes out of scope.
    GRaceStatus::fObj = &race;
    struct Case {
        int type;
        int transmission, camera, traction, brakes;
    } cases[] = {
        {0, 0, 3, 1, 1},  // speed (its camera untouched: 3)
        {6, 2, 1, 0, 1},  // grip
        {16, 1, 0, 0, 1}, // drag: never automatic, no traction control
        {23, 1, 3, 1, 1}, // drift: the brakes are grip's in any race
        {33, 0, 2, 0, 1}, // a knockout: no family, the current camera
        {-1, 0, 2, 0, 1},
    };
    settings.SpeedCarCamera = 3;
    settings.DriftCarCamera = 3;
    for (const Case &c : cases) {
        params.SetType(c.type);
        int t = -1, cam = -1, tc = -1, abs = -1;
        DALOptionsCommands::GetTransmission transmission(&entity.mPlayer, &t);
        DALOptionsCommands::GetCameraType camera(&entity.mPlayer, &cam);
        DALOptionsCommands::GetTractionControl traction(&entity.mPlayer, &tc);
        DALOptionsCommands::GetABSBreaks brakes(&entity.mPlayer, &abs);
        // The four commands have different types but share a base, so one loop can send them all.
        // Each writes its answer through the pointer given to its constructor.
        for (DLCommandObject *command :
             std::initializer_list<DLCommandObject *>{&transmission, &camera, &traction, &brakes})
            gTheDALManager.HandleCommand(command, -1);
        EXPECT_EQ(t, c.transmission) << c.type;
        EXPECT_EQ(cam, c.camera) << c.type;
        EXPECT_EQ(tc, c.traction) << c.type;
        EXPECT_EQ(abs, c.brakes) << c.type;
    }
    // Type 18 is a drag race as well. With DragClutch at 0 the table expects transmission 1; with
    // it at 1 the answer is 2.
    settings.DragClutch = 1;
    params.SetType(18);
    int t = -1;
    DALOptionsCommands::GetTransmission clutch(&entity.mPlayer, &t);
    gTheDALManager.HandleCommand(&clutch, -1);
    EXPECT_EQ(t, 2);
    GRaceStatus::fObj = saved;
}

} // namespace

namespace {

TEST_F(Options, ScrollingTheCameraSkipsTheOnesThePlayerMayNotChoose) {
    // Only the hood camera is marked as not selectable. The car's default entry links to it, which
    // is how the scroll learns to pass over it.
    CarDatabase::Loaded db("collection camera default\nIsSelectable 1\n"
                           "collection camera hood\nIsSelectable 0\n"
                           "collection ecar default\nCamera_Hood camera hood\n");
    ASSERT_TRUE(db.Ok()) << db.mError;
    TypedRace params;
    // The race type decides which field DAL_OPTIONS_CAMERA changes; for a grip race it is
    // GripCarCamera, which the loop sets and checks.
    params.SetType(6); // a grip race
    RunningRace race;
    race.mRaceParms = &params.mRace;
    GRaceStatus *saved = GRaceStatus::fObj;
    GRaceStatus::fObj = &race;
    PlayerSettings &player = O().ThePlayerSettings[0];
    // Going up from the bumper, the next camera is the hood, which is skipped, so the scroll ends
    // at close. Going up from far, drift is refused outside a drift event and the scroll wraps to
    // the bumper.
    struct Case {
        int from, direction;
        bool driftEvent;
        int to;
    } cases[] = {
        {PSC_BUMPER, 1, false, PSC_CLOSE}, // the hood camera is not selectable here
        {PSC_CLOSE, -1, false, PSC_BUMPER},
        {PSC_FAR, 1, false, PSC_BUMPER}, // drift only in drift events: wraps
        {PSC_FAR, 1, true, PSC_DRIFT},
        {PSC_BUMPER, -1, true, PSC_DRIFT},
        {PSC_FAR, 0, false, PSC_FAR}, // any other direction keeps the camera
    };
    for (const Case &c : cases) {
        player.GripCarCamera = static_cast<uint8_t>(c.from);
        // The event type is set only for drift rows and cleared after each row, so the drift
        // camera does not stay available for the next one.
        if (c.driftEvent)
            DALTest::SetInt(INT_EVENT_TYPE, 3);
        EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_OPTIONS_CAMERA, c.direction, 0));
        EXPECT_EQ(player.GripCarCamera, c.to) << c.from << " " << c.direction;
        DALTest::ClearInt(INT_EVENT_TYPE);
    }
    // Outside a race the camera scrolls nowhere: there is no discipline's field.
    GRaceStatus::fObj = nullptr;
    // The last row left GripCarCamera at PSC_FAR, so this answer shows that the grip field is no
    // longer consulted.
    EXPECT_EQ(player.GetCurrentCamera(), PSC_CLOSE);
    EXPECT_EQ(player.GetControllerAttribs(PlayerSettings::CA_DRIVING, false), 0xFB4FDD40u);
    player.Config = CC_CONFIG2;
    EXPECT_EQ(player.GetControllerAttribs(PlayerSettings::CA_DRIVING, false), 0x5AFEB130u);
    // Passing true ignores the player's choice: Config is still CC_CONFIG2, yet the key is the one
    // returned before it was changed.
    EXPECT_EQ(player.GetControllerAttribs(PlayerSettings::CA_DRIVING, true), 0xFB4FDD40u)
        << "the first configuration";
    EXPECT_EQ(player.GetControllerAttribs(PlayerSettings::CA_HUD, false), 0x26190AC6u);
    // The race is put back because the transmission set next belongs to the grip family. With it
    // at 2 the driving key changes again, although Config stays the same.
    GRaceStatus::fObj = &race;
    player.GripTransmission = 2;
    EXPECT_EQ(player.GetControllerAttribs(PlayerSettings::CA_DRIVING, false), 0x38D80E96u)
        << "the clutch set";
    GRaceStatus::fObj = saved;
}

} // namespace
