// The licensed-music shuffle built from the first profile's playlist.

#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Misc/GameFlow.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>

#include <thread>

#include <atomic>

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
    char title[FeMusicChyron::kTextBytes], artist[FeMusicChyron::kTextBytes],
        album[FeMusicChyron::kTextBytes];
    FeMusicChyron::Initialize();
    TheGameFlowManager.SetState(GAMEFLOW_STATE_RACING);
    FeMusicChyron::QueueChyronMessage("Night Drive", "The Gears", "Redline");
    EXPECT_FALSE(FeMusicChyron::TakePendingSong(title, artist, album)) << "in a race nothing changes";
    TheGameFlowManager.SetState(GAMEFLOW_STATE_IN_FRONTEND);
    char caller[16] = "Night Drive";
    const std::string longArtist(400, 'a');
    FeMusicChyron::QueueChyronMessage(caller, longArtist.c_str(), nullptr);
    caller[0] = 'X';
    ASSERT_TRUE(FeMusicChyron::TakePendingSong(title, artist, album));
    EXPECT_STREQ(title, "Night Drive") << "a copy, not the caller's buffer";
    EXPECT_EQ(std::string(artist), std::string(255, 'a'));
    EXPECT_STREQ(album, "");
    EXPECT_TRUE(FeMusicChyron::sShowingMusicChyron.load());
    // A newer song asks the banner showing to go.
    FeMusicChyron::QueueChyronMessage("Next", "", "");
    EXPECT_TRUE(FeMusicChyron::sDismissMusicChyron.load());
    FeMusicChyron::TakePendingSong(title, artist, album);
    FeMusicChyron::sShowingMusicChyron = false;
    FeMusicChyron::sDismissMusicChyron = false;
    TheGameFlowManager.SetState(saved);
}

// The music thread reports songs while the front end's ticks take them:
// every song taken is whole, and the last one pending is the newest.
TEST(MusicChyron, SongsQueuedFromAnotherThreadWhileTheFrontEndTicks) {
    const GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    FeMusicChyron::Initialize();
    TheGameFlowManager.SetState(GAMEFLOW_STATE_IN_FRONTEND);
    constexpr int kSongs = 100000;
    std::atomic<bool> done{false};
    std::thread music([&] {
        char title[32], artist[32];
        for (int i = 0; i < kSongs; ++i) {
            std::snprintf(title, sizeof title, "song %d", i);
            std::snprintf(artist, sizeof artist, "artist %d", i);
            FeMusicChyron::QueueChyronMessage(title, artist, "album");
        }
        done = true;
    });
    char title[FeMusicChyron::kTextBytes], artist[FeMusicChyron::kTextBytes],
        album[FeMusicChyron::kTextBytes];
    int taken = 0, last = -1;
    bool whole = true;
    auto take = [&] {
        if (!FeMusicChyron::TakePendingSong(title, artist, album))
            return;
        int a = -1, b = -2;
        whole = whole && std::sscanf(title, "song %d", &a) == 1 &&
                std::sscanf(artist, "artist %d", &b) == 1 && a == b && a > last &&
                std::strcmp(album, "album") == 0;
        last = a;
        ++taken;
    };
    while (!done)
        take();
    music.join();
    take();
    EXPECT_TRUE(whole) << "a song's texts come together, newer each time";
    EXPECT_GT(taken, 0);
    EXPECT_EQ(last, kSongs - 1) << "the newest song is the one left";
    FeMusicChyron::sShowingMusicChyron = false;
    FeMusicChyron::sDismissMusicChyron = false;
    TheGameFlowManager.SetState(saved);
}

} // namespace
