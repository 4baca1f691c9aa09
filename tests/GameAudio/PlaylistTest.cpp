// The licensed-music shuffle built from the first profile's playlist.

#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Misc/GameFlow.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Support/DALSupport.hpp"

#include "Generated/Messages/MControlRouteweaver.hpp"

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

#include "AudioTestSupport.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/AttribSys/music.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

// The value types and the audio and music classes as the sample database has them.
std::string SongClasses() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(d ? d : ".") + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string out, line;
    bool keep = false;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            keep = line == "class audiosystem" || line == "class music";
        else if (line.rfind("field ", 0) != 0)
            keep = false;
        if (keep || line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 ||
            line.rfind("type ", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// Six songs s0..s5 on the licensed-music list (song s<i> at list index i,
// path event 900 + i); s1 and s2 may play in organisation 3's career races.
const char *kSongs = R"(
collection audiosystem Torqueway
LicensedMusic audiosystem t_songs
collection audiosystem t_songs
RWMapping music s0 music s1 music s2 music s3 music s4 music s5
collection music s0
PathEvent 900
collection music s1
PathEvent 901
Hub 3 5
collection music s2
PathEvent 902
Hub 3
collection music s3
PathEvent 903
collection music s4
PathEvent 904
Hub 4
collection music s5
PathEvent 905
)";

// The shuffle on a music object of the test's, in the front end of a root
// of the test's, with the playlist of the fixture above pointing at s0..s5:
// entry i is song s<i> with song index 5 - i (entry 1 off, entry 5 past g_MaxSongs).
class LicensedMusic : public Playlist {
protected:
    void SetUp() override {
        Playlist::SetUp();
        mDb.emplace(kSongs, SongClasses());
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        Jukebox &list = mProfile->mPlaylist;
        for (int i = 0; i < 6; ++i)
            list[i].SongKey = Attrib::StringToKey(("s" + std::to_string(i)).c_str());
        mRig.mRoot.SetSndGameMode(SND_FRONTEND);
        mMusic.reset(new ("test music object") SFXObj_Music());
        mMusic->m_QivTunqState = QIVTUNQ_FE;
        mMusic->mMusicState = MUSIC_FE;
        for (int id : {DAL_OPTIONS_FE_MUSIC_VOL, DAL_OPTIONS_IG_MUSIC_VOL, DAL_OPTIONS_MASTER_VOL}) {
            float v = 0.0f;
            gTheDALManager.GetFloat(id, v);
            mVolumes[id] = v;
            gTheDALManager.SetFloat(id, 1.0f);
        }
        gTheDALManager.GetInt(DAL_OPTIONS_QIV_TUNQ_MODE, mLicensed);
        SoundRandomSeed = 12345;
    }
    void TearDown() override {
        for (const auto &[id, v] : mVolumes)
            gTheDALManager.SetFloat(id, v);
        LicensedInRaces(mLicensed);
        mMusic.reset();
        mDb.reset();
        Playlist::TearDown();
    }
    uint32_t Key(int entry) const { return mProfile->mPlaylist[entry].SongKey; }
    static uint64_t Bit(int index) { return 1ull << (index % 64); }
    // The licensed-music option of races.
    static void LicensedInRaces(int on) { gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_MODE, on); }

    AudioTest::Rig mRig;
    std::optional<CarDatabase::Loaded> mDb;
    std::unique_ptr<SFXObj_Music> mMusic;
    std::map<int, float> mVolumes;
    int mLicensed = 0;
};

TEST_F(LicensedMusic, ACycleDrawsEveryEnabledSongOnceThenRefills) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    InitializeQivTunq(true, 1);
    // Entries 2, 3, 4 (song indices 3, 2, 1) by their keys; entry 0's song
    // index 5 is past the five songs considered, so it is never drawn, and
    // its bit does not keep the cycle from ending.
    const std::map<uint64_t, uint32_t> enabled = {{3, Key(2)}, {2, Key(3)}, {1, Key(4)}};
    for (int cycle = 0; cycle < 4; ++cycle) {
        std::set<uint64_t> drawn;
        for (int i = 0; i < 3; ++i) {
            const uint32_t key = mMusic->GenNextMusicTrackID();
            ASSERT_TRUE(enabled.count(q.PlayTrackIndex))
                << "cycle " << cycle << ": index " << q.PlayTrackIndex;
            EXPECT_EQ(key, enabled.at(q.PlayTrackIndex)) << "the entry of that song index";
            EXPECT_TRUE(drawn.insert(q.PlayTrackIndex).second) << "a song twice in one cycle";
            EXPECT_EQ(q.PlayBits & Bit(static_cast<int>(q.PlayTrackIndex)), 0u);
            EXPECT_EQ(mMusic->m_Flags & NO_SONGS_FOUND, 0u);
        }
        EXPECT_EQ(q.PlayBits & 0x1Fu, 0u) << "the cycle is heard";
    }
    // Off, nothing is drawn.
    mMusic->m_QivTunqState = QIVTUNQ_OFF;
    EXPECT_EQ(mMusic->GenNextMusicTrackID(), 0u);
    EXPECT_EQ(q.PlayTrackIndex, ~0ull);
}

TEST_F(LicensedMusic, OneSongRepeatsOnlyAfterTheRefillAndSongsPastTheCountOrOffNeverPlay) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    Jukebox &list = mProfile->mPlaylist;
    // Only entry 3 (song 2) on among the counted; entry 5 (song 0) is on
    // but past g_MaxSongs, entry 1 (song 4) off.
    for (int i : {0, 2, 4})
        list[i].PlayabilityField = ePLAY_OFF;
    list[5].PlayabilityField = ePLAY_ALL;
    InitializeQivTunq(true, 1);
    EXPECT_EQ(q.TunqMask, Bit(2));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mMusic->GenNextMusicTrackID(), Key(3)) << i;
        EXPECT_EQ(q.PlayTrackIndex, 2u);
        EXPECT_EQ(q.PlayBits, 0u) << "nothing left until the refill";
    }
    // Heard last, a playlist of one starts its new cycle empty and refills at once.
    q.LastPlaylistSong = 2;
    InitializeQivTunq(true, 1);
    EXPECT_EQ(q.PlayBits, 0u);
    EXPECT_EQ(mMusic->GenNextMusicTrackID(), Key(3));
    // A song index with no entry: no song.
    q.TunqMask = q.PlayBits = Bit(7);
    q.NumEnabledSongs = 1;
    EXPECT_EQ(mMusic->GenNextMusicTrackID(), 0u);
    EXPECT_NE(mMusic->m_Flags & NO_SONGS_FOUND, 0u);
    // With nothing on, no song, and no endless refill.
    for (int i = 0; i < 6; ++i)
        list[i].PlayabilityField = ePLAY_OFF;
    InitializeQivTunq(true, 1);
    EXPECT_EQ(mMusic->GenNextMusicTrackID(), 0u);
    EXPECT_EQ(q.PlayTrackIndex, ~0ull);
}

TEST_F(LicensedMusic, AJukeboxEventPlaysWhetherOrNotASongCarriesIt) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    InitializeQivTunq(true, 1);
    const uint64_t bits = q.PlayBits;
    EXPECT_EQ(mMusic->StartLicensedMusic(903), 903);
    EXPECT_EQ(q.PlayTrackIndex, 3u) << "the song's place on the list";
    EXPECT_EQ(q.LastPlaylistSong, 3u);
    EXPECT_EQ(mMusic->m_Flags & CHYRON_SERVICED, 0u) << "its banner is due";
    EXPECT_EQ(q.PlayBits, bits);
    EXPECT_EQ(mMusic->StartLicensedMusic(77777), 77777) << "an event no song carries still plays";
    EXPECT_EQ(q.PlayTrackIndex, 0u);
    EXPECT_EQ(q.PlayBits, bits ^ 1u) << "bit 0 toggled";
    // No event: the next song's own path event.
    const int event = mMusic->StartLicensedMusic(0);
    ASSERT_NE(q.PlayTrackIndex, ~0ull);
    EXPECT_EQ(event, 900 + 5 - static_cast<int>(q.PlayTrackIndex)) << "song index i is entry 5 - i, s<5 - i>";
}

// A front-end screen sets the music's state by its number; a number of no
// state (0, or above 9) leaves the state, and each still starts a song when
// nothing plays.
TEST_F(LicensedMusic, AScreenOfNoMusicStateLeavesTheStateAndStillStartsASong) {
    LicensedInRaces(1); // songs wherever the music is
    mMusic->m_Flags |= IS_PATH_INITED;
    struct Case {
        unsigned Screen;
        eMUSIC_STATE Before, After;
    };
    for (const Case &c : {Case{0, MUSIC_HUB, MUSIC_HUB}, Case{10, MUSIC_POST_RACE, MUSIC_POST_RACE},
                          Case{5, MUSIC_HUB, MUSIC_FE}, Case{2, MUSIC_FE, MUSIC_HUB}}) {
        SCOPED_TRACE(c.Screen);
        InitializeQivTunq(true, 1);
        mMusic->mMusicState = c.Before;
        mMusic->m_MusicType = eRW_TYPE_AMBIENCE;
        mMusic->MessageFrontendScreen(MControlRouteweaver(false, 0, c.Screen, 0));
        EXPECT_EQ(mMusic->mMusicState, c.After);
        EXPECT_EQ(mMusic->m_MusicType, eRW_TYPE_LICENSED) << "a song was started";
        EXPECT_NE(SFXObj_Music::m_QivTunq.PlayTrackIndex, ~0ull);
    }
}

TEST_F(LicensedMusic, NoSongStartsWithoutVolumeOrOutsideTheFrontEndStreetRaceAndFreeRoam) {
    struct Case {
        eSndGameMode Mode;
        bool Starts;
    };
    InitializeQivTunq(true, 1);
    for (const Case &c :
         {Case{SND_FRONTEND, true}, Case{SND_DRAGRACE, false}, Case{SND_DRIFTRACE, false},
          Case{SND_STREETRACE, true}, Case{SND_FREEROAM, true}, Case{SND_LOADING_SCREEN, false}}) {
        mRig.mRoot.SetSndGameMode(c.Mode);
        EXPECT_EQ(mMusic->StartLicensedMusic(0) != -1, c.Starts) << "mode " << c.Mode;
    }
    // The front end's music volume off: no song in the front end; the race's
    // own volume still lets a race's song start.
    mRig.mRoot.SetSndGameMode(SND_FRONTEND);
    gTheDALManager.SetFloat(DAL_OPTIONS_FE_MUSIC_VOL, 0.0f);
    EXPECT_EQ(mMusic->StartLicensedMusic(0), -1);
    mMusic->mMusicState = MUSIC_IN_RACE;
    mRig.mRoot.SetSndGameMode(SND_STREETRACE);
    LicensedInRaces(1);
    EXPECT_NE(mMusic->StartLicensedMusic(0), -1);
}

// In a career race with licensed music off only the songs whose hub list
// has the hub's organisation stay, removed by song index (mod 64), not by
// playlist position; licensed music on rebuilds the list.
TEST_F(LicensedMusic, ACareerRaceKeepsTheHubsSongsBySongIndexUntilLicensedModeRebuilds) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    RaceTest::RaceData data(R"(
collection gameplay t_org3
Organization 3
collection gameplay d_org3
HubType 6
OrgBody t_org3
)");
    GHub hub(Attrib::StringToKey("d_org3"));
    ASSERT_EQ(hub.GetOrgBody(), 3);
    GameplayTest::StandAloneCareer career(&hub);
    GRaceStatus::Init();
    Jukebox &list = mProfile->mPlaylist;
    // Entry 2 (s2, organisation 3) takes song index 67: bit 3.
    list[2].SongIndex = 67;
    mRig.mRoot.SetSndGameMode(SND_STREETRACE);
    mMusic->mMusicState = MUSIC_IN_RACE;
    LicensedInRaces(0);
    InitializeQivTunq(true, 1);
    // Entries 0 (5), 2 (67 = bit 3), 3 (2), 4 (1); entry 1 (s1, index 4) is off.
    EXPECT_EQ(q.TunqMask, Bit(5) | Bit(3) | Bit(2) | Bit(1));
    for (int i = 0; i < 8; ++i) {
        const int event = mMusic->StartLicensedMusic(0);
        EXPECT_EQ(event, 902) << "only s2 plays for organisation 3: " << i;
        EXPECT_EQ(q.PlayTrackIndex, 3u);
    }
    // By playlist position, entries 1 and 2 would have kept bits 1 and 2.
    EXPECT_EQ(q.TunqMask, Bit(3)) << "the bits of the songs' own indices";
    EXPECT_EQ(q.NumEnabledSongs, 1u);
    EXPECT_NE(mMusic->m_Flags & RESTRICTED, 0u);
    // Licensed music on: the list is rebuilt and the restriction lifted.
    LicensedInRaces(1);
    mMusic->StartLicensedMusic(0);
    EXPECT_EQ(mMusic->m_Flags & RESTRICTED, 0u);
    EXPECT_EQ(q.TunqMask, Bit(5) | Bit(3) | Bit(2) | Bit(1));
    GRaceStatus::Shutdown();
}

} // namespace
