// The jukebox over its sample package and the profile's playlist: a list
// of every entry but the last, play states changed through the data layer,
// a song played at once, and the exit telling whether anything changed.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Options/FeJukeboxScreen.hpp"
#include "Frontend/StateManagers/JukeboxStateManager.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Controls;

// Keeps song play states in memory in place of the options interface. Any other id returns false,
// the answer for a value it does not hold.
class PlayStates : public DALInterface {
public:
    PlayStates() : DALInterface(DAL_INTERFACE_OPTIONS) {}
    bool GetInt(int id, int &out, int i1, int, int) override {
        if (id != DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY)
            return false;
        // Reading a song with no entry yields 0 and also creates the entry. A count of zero for a
        // song therefore shows that it was neither read nor written.
        out = sStates[i1];
        return true;
    }
    bool SetInt(int id, int value, int i1, int, int) override {
        if (id != DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY)
            return false;
        sStates[i1] = value;
        return true;
    }
    bool GetFloat(int, float &, int, int, int) override { return false; }
    // Static, so tests can look at it without the instance. It outlives each fixture, which is why
    // SetUp clears it.
    static inline std::map<int, int> sStates;
};

class JukeboxFlow : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The manager and the profile are shared by the whole test program, so each is set up only
        // if no earlier test has done it.
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        if (!UserProfile::Get(0))
            UserProfile::Init();
        mKept = UserProfile::Get(0)->GetPlaylist();
        Jukebox &list = UserProfile::Get(0)->GetPlaylist();
        list.mCount = Jukebox::kMaxSongs;
        // Play states alternate: entry 0 gets 0, entry 1 gets hash 0x5001 and state 1, and so on.
        for (int i = 0; i < Jukebox::kMaxSongs; ++i)
            list.mEntries[i] = {static_cast<uint32_t>(i), 0x5000u + i, static_cast<uint8_t>(i % 2)};
        mSaved = gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS];
        gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS] = &mStates;
        PlayStates::sStates.clear();
        ASSERT_TRUE(mRig.AddSample("FEJukebox.fng"));
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        // The real interface goes back before mStates is destroyed with the fixture; the manager
        // would otherwise keep a dangling pointer.
        gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS] = mSaved;
        UserProfile::Get(0)->GetPlaylist() = mKept;
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // The screen is pushed only if none exists, so a second flow in the same test runs over the
    // first one's screen. A failed assertion here leaves this helper, not the calling test.
    void Open(JukeboxStateManager &flow) {
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), "FEJukebox.fng");
        if (!FeJukeboxScreen::mInstance) {
            ASSERT_NE(mRig.Push("FEJukebox.fng"), nullptr);
        }
        flow.HandleScreenConstructed();
    }
    Rig mRig;
    PlayStates mStates;
    DALInterface *mSaved = nullptr;
    Jukebox mKept;
};

TEST_F(JukeboxFlow, FortyEntriesListThirtyNineSongsAndLeavingUnchangedGivesZero) {
    JukeboxStateManager flow(&mRig.mRoot, 0);
    Open(flow);
    FeJukeboxScreen *screen = FeJukeboxScreen::mInstance;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetNumData(), 39);
    EXPECT_EQ(screen->GetNumSlots(), 3);
    EXPECT_EQ(screen->GetCurrentSong(), 0);
    EXPECT_EQ(TextOf("FEJukebox.fng", FEHashUpper("TUNQ_INDEX_3")), "3");
    // Row 2 shows song 1, whose playlist state was set to 1 % 2 = 1, while the data layer's map
    // started empty.
    EXPECT_EQ(FE::String::FindString("FEJukebox.fng", FEHashUpper("TUNQ_STATE_2"))->LabelHash,
              FeJukeboxScreen::kPlayOn)
        << "the second song's entry plays";
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetExitPoint(), 0);
}

TEST_F(JukeboxFlow, AChangeOrAResetMakesTheExitOne) {
    JukeboxStateManager flow(&mRig.mRoot, 0);
    Open(flow);
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(PlayStates::sStates[0], 1);
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 1);
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetExitPoint(), 1);

    // A fresh flow, because the first has already recorded a change and could not show what the
    // reset does.
    JukeboxStateManager reset(&mRig.mRoot, 0);
    Open(reset);
    reset.HandlePadButton5();
    ASSERT_EQ(reset.GetCurState(), JukeboxStateManager::STATE_RESET_CONFIRM);
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    reset.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_TRUE(reset.mDidChange);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(PlayStates::sStates[i], 1) << i;
    // Songs 0 to 38 were written, and index 39 has no entry at all, so the reset did not even read
    // it.
    EXPECT_EQ(PlayStates::sStates.count(39), 0u) << "the last entry is not listed";
}

} // namespace
