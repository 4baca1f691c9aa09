// Sound-control states: the masks after each switch and the pause set.

#include "AudioTestSupport.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

// Drives SetSoundControlState and reads back what it leaves in shared globals: the mask of states
// that are on, the mask of effect states they ask for, and the previous value of both. The order
// of calls matters within a test, because each call starts from the masks the last one left.
TEST(ControlStates, MasksFollowEachSwitch) {
    Rig rig;
    struct Step {
        bool on;
        eSNDCTLSTATE state;
        // A state's control bit is 1 shifted by its number, and sfx is the union over the states
        // still on. Switching the error state off takes sfx from 0xFFFFFFFF back to 0x2479, so the
        // union has to be rebuilt from what remains; clearing the state's own bits would lose
        // those that others share.
        uint32_t ctl, sfx;
        bool paused;
    } const steps[] = {
        {true, SNDSTATE_PAUSE, 0x2, 0x3F, true},
        {true, SNDSTATE_FMV, 0x802, 0x3F, true},    // the union does not change
        {false, SNDSTATE_PAUSE, 0x800, 0x3F, true}, // nor does it here
        {false, SNDSTATE_FMV, 0x0, 0x0, false},
        {true, SNDSTATE_INGAME, 0x4, 0x0, false}, // no effect states
        {true, SNDSTATE_FADEOUT, 0x8004, 0x0, false},
        {true, SNDSTATE_PRERACESCREEN, 0x808004, 0x2000, false}, // not a pausing state
        {true, SNDSTATE_NIS_STORY, 0x808044, 0x2478, false},
        {true, SNDSTATE_STOP_MUSIC, 0x809044, 0x2479, false},
        {true, SNDSTATE_ERROR, 0x819044, 0xFFFFFFFF, true},
        {true, SNDSTATE_ERROR, 0x819044, 0xFFFFFFFF, true}, // already on: nothing
        {false, SNDSTATE_ERROR, 0x809044, 0x2479, false},
        {false, SNDSTATE_OFF, 0x809044, 0x2479, false},    // already off: nothing
        {true, SNDSTATE_MINILOAD, 0x80D044, 0x2479, true}, // adds no new effect state
    };
    for (const Step &s : steps) {
        const uint32_t before = g_ActiveCtlStates, beforeSfx = g_ActiveSFXStates;
        SetSoundControlState(s.on, s.state, "test");
        EXPECT_EQ(g_ActiveCtlStates, s.ctl) << s.state << " " << s.on;
        EXPECT_EQ(g_ActiveSFXStates, s.sfx) << s.state << " " << s.on;
        EXPECT_EQ(g_QivXIsPaused(), s.paused) << s.state << " " << s.on;
        // Pause followed by FMV leaves sfx at 0x3F but moves the control mask from 0x2 to 0x802,
        // so the previous pair must then read 0x2 and 0x3F.
        if (before != s.ctl) {
            EXPECT_EQ(g_PrevActiveCtlStates, before);
            EXPECT_EQ(g_PrevActiveSFXStates, beforeSfx);
        }
    }
}

TEST(ControlStates, StatesOutsideTheTableAndCallsWithoutARootChangeNothing) {
    Rig rig;
    // 24 and 31 are valid shifts in a 32-bit mask, so without a range check they would set a bit
    // here.
    SetSoundControlState(true, static_cast<eSNDCTLSTATE>(24), "script");
    SetSoundControlState(true, static_cast<eSNDCTLSTATE>(-1), "script");
    SetSoundControlState(true, static_cast<eSNDCTLSTATE>(31), "script");
    EXPECT_EQ(g_ActiveCtlStates, 0u);
    EXPECT_EQ(g_ActiveSFXStates, 0u);
    g_pQivXSound = nullptr;
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    EXPECT_EQ(g_ActiveCtlStates, 0u);
    g_pQivXSound = &rig.mRoot;
    RUN_SOUND_STATE = 0;
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    RUN_SOUND_STATE = 1;
    EXPECT_EQ(g_ActiveCtlStates, 0u);
    // Without a stream manager the masks still change.
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    EXPECT_EQ(g_ActiveSFXStates, 0x3Fu);
}

TEST(ControlStates, PauseReasonsHaveTheirNames) {
    struct Case {
        // The names have a gap at 7, and -1 has a name of its own, so a plain upper bound or a
        // test for negative values is not enough.
        int reason;
        const char *name;
    } const cases[] = {
        {-1, "ePAUSE_ERROR"},         {0, "eSNDPAUSE_PAUSEMENU"},    {6, "eSNDPAUSE_MOVIE"},
        {7, "UNKNOWN PAUSE REASON"},  {11, "eSNDPAUSE_SMS_MESSAGE"}, {12, "UNKNOWN PAUSE REASON"},
        {-2, "UNKNOWN PAUSE REASON"}, {10, "eSNDPAUSE_PHOTOFINISH"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(GetPauseReasonName(static_cast<eSNDPAUSE_REASON>(c.reason)), c.name) << c.reason;
}

TEST(ControlStates, TheCutSceneEndClearsItsFourStates) {
    Rig rig;
    for (eSNDCTLSTATE s :
         {SNDSTATE_NIS_STORY, SNDSTATE_NIS_INTRO, SNDSTATE_NIS_BLK, SNDSTATE_NIS_ARREST, SNDSTATE_NIS_321})
        SetSoundControlState(true, s, "test");
    rig.mRoot.NISFinished();
    // The fifth state is set to show that the clearing is selective: its control bit and effect
    // bit 0x200 survive.
    EXPECT_EQ(g_ActiveCtlStates, 1u << SNDSTATE_NIS_321);
    EXPECT_EQ(g_ActiveSFXStates, 0x200u);
}

} // namespace
