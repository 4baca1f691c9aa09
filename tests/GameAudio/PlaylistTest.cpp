// The licensed-music shuffle built from the first profile's playlist.

#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Misc/GameFlow.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

class Playlist : public ::testing::Test {
protected:
    void SetUp() override {
        mProfile = &DALTest::EnsureOptions();
        mSaved = mProfile->mPlaylist;
        mSavedMax = g_MaxSongs;
        mSavedQ = SFXObj_Music::m_QivTunq;
        Jukebox &list = mProfile->mPlaylist;
        // Positions and song indices differ, so a test of one for the other shows.
        const uint8_t play[6] = {ePLAY_ALL, ePLAY_OFF, ePLAY_MENU, ePLAY_RACE, ePLAY_ALL, ePLAY_ALL};
        list.mCount = 6;
        for (int i = 0; i < 6; ++i)
            list[i] = JukeboxEntry{static_cast<uint32_t>(5 - i), 0xB000u + static_cast<uint32_t>(i), play[i]};
        g_MaxSongs = 5;
        SFXObj_Music::m_QivTunq = stQivTunqParms{};
    }
    void TearDown() override {
        mProfile->mPlaylist = mSaved;
        g_MaxSongs = mSavedMax;
        SFXObj_Music::m_QivTunq = mSavedQ;
    }
    UserProfile *mProfile = nullptr;
    Jukebox mSaved;
    int mSavedMax = 0;
    stQivTunqParms mSavedQ;
};

TEST_F(Playlist, EnabledSongsOfTheFirstEntriesAreMaskedByTheirSongIndex) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    InitializeQivTunq(true, 2);
    // Entries 0..4 count (g_MaxSongs); entry 1 is off: songs 5, 3, 2, 1.
    const uint64_t mask = (1ull << 5) | (1ull << 3) | (1ull << 2) | (1ull << 1);
    EXPECT_EQ(q.TunqMask, mask);
    EXPECT_EQ(q.NumEnabledSongs, 4u);
    EXPECT_EQ(q.PlayBits, mask) << "the front end starts a new cycle";
    EXPECT_EQ(q.PBMode, 2);

    // Elsewhere the cycle is only trimmed, and the song just heard waits.
    q.PlayBits = (1ull << 5) | (1ull << 4);
    q.LastPlaylistSong = 5;
    InitializeQivTunq(false, 1);
    EXPECT_EQ(q.PlayBits, 0u);
    q.LastPlaylistSong = 3;
    InitializeQivTunq(true, 1);
    EXPECT_EQ(q.PlayBits, mask & ~(1ull << 3));

    mProfile->mPlaylist[0].PlayabilityField = ePLAY_OFF;
    InitializeQivTunq(true, 1);
    EXPECT_EQ(q.TunqMask, mask & ~(1ull << 5));
    EXPECT_EQ(q.NumEnabledSongs, 3u);
}

TEST(MusicChyron, OnlyTheFrontEndQueuesTheSongsTextsAndKeepsItsOwnCopies) {
    const GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    FeMusicChyron::mPending = false;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    FeMusicChyron::QueueChyronMessage("Night Drive", "The Gears", "Redline");
    EXPECT_FALSE(FeMusicChyron::mPending) << "in a race nothing changes";
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    char title[16] = "Night Drive";
    const std::string longArtist(400, 'a');
    FeMusicChyron::QueueChyronMessage(title, longArtist.c_str(), nullptr);
    title[0] = 'X';
    EXPECT_TRUE(FeMusicChyron::mPending);
    EXPECT_STREQ(FeMusicChyron::mTitle, "Night Drive") << "a copy, not the caller's buffer";
    EXPECT_EQ(std::string(FeMusicChyron::mArtist), std::string(255, 'a'));
    EXPECT_STREQ(FeMusicChyron::mAlbum, "");
    FeMusicChyron::mPending = false;
    TheGameFlowManager.CurrentGameFlowState = saved;
}

} // namespace
