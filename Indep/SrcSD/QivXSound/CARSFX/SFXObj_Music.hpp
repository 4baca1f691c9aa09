#pragma once
// The music sound object: decides which music plays (the composed score of
// the music project, its ambience, or licensed songs) and follows the game
// from the front end into races, posting the music project's events
// through the music controller's library.

#include "QivXSound/CARSFX/CARSFX.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Music.hpp"

#include "Nokra/bAllocator.hpp"
#include "Sim/common/SimHandles.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdint>

enum eMUSIC_TYPE {
    eRW_TYPE_SPLASH = 0,
    eRW_TYPE_AMBIENCE = 1,
    eRW_TYPE_LICENSED = 2,
    eRW_TYPE_INTERACTIVE = 3,
    eRW_TYPE_PURSUIT = 4,
};

enum eMUSIC_STATE {
    MUSIC_OFF = 0,
    MUSIC_FE = 1,
    MUSIC_HUB = 2,
    MUSIC_PRE_RACE = 3,
    MUSIC_IN_RACE = 4,
    MUSIC_POST_RACE = 5,
};

enum eMUSIC_FLAGS : uint32_t {
    NIS321_SET = 0x1,
    IS_SPLITSCREEN = 0x2,
    IS_PATH_INITED = 0x4,
    INTERACTIVE_DONE = 0x8,
    LOAD_INTERACTIVE = 0x10,
    MOVIE_ACTIVE = 0x20,
    CHYRON_SERVICED = 0x40,
    FADE_TRIGGERED = 0x80,
    WAIT_4_COMPOSED = 0x100,
    NIS_ISPLAYING = 0x200,
    IS_PATH_PAUSED = 0x400,
    XENON_USERTUNES = 0x800,
    X360_UIOVERRIDE = 0x1000,
    X360_UI_ISUP = 0x2000,
    SPLASH_SCREEN = 0x4000,
    RACE_ABANDONED = 0x8000,
    NO_SONGS_FOUND = 0x10000,
    QIVTUNQ_ON = 0x20000,
    INTERACTIVE_ON = 0x40000,
    JUKESCREEN_UP = 0x80000,
    EVENT_PENDING = 0x100000,
    RESTRICTED = 0x200000,
};

// The front-end screens a music-control message reports in fPathControl.
enum eMUSIC_FE_SCREEN {
    eFE_SCREEN_NONE = 0,
    eFE_SCREEN_PRERACE_MATCHUP = 1,
    eFE_SCREEN_TRACK_RECORD_BROKEN = 2,
    eFE_SCREEN_HUB_WON = 3,
    eFE_SCREEN_HUB_DOMINATED = 4,
    eFE_SCREEN_CAR_BLUEPRINTS = 5,
    eFE_SCREEN_CAR_SELECT = 6,
    eFE_SCREEN_MAIN_MENU = 7,
    eFE_SCREEN_ENTER_HUB = 8,
    eFE_SCREEN_FE_MAPSCREEN = 9,
};

// The music object's mixer outputs.
enum eVOL_MUSIC {
    eVOL_FE_LICENSED = 0,
    eVOL_IG_LICENSED = 1,
    eVOL_HUB_MUSIC = 2,
    eVOL_IG_COMPOSED = 3,
    eVOL_FE_AMBIENCE = 4,
    eVOL_IG_AMBIENCE = 5,
    eFLT_MUSIC_FILTER = 6,
};

enum eQIVTUNQSTATES {
    QIVTUNQ_UNINIT = -2,
    QIVTUNQ_OFF = -1,
    QIVTUNQ_FE = 0,
    QIVTUNQ_IG = 1,
};

// The allocator the music library is given: audio memory.
class RW_Allocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override;
    void Free(void *p, size_t size) override;
    int AddRef() override { return ++mRefcount; }
    int Release() override;
    int mRefcount = 1;
};

extern RW_Allocator gRW_MemoryAllocator;

class MControlRouteweaver;
class MRestartRace;
class MNotifyRoamStarted;
class MNotifyRaceStarted;
class MNotifyRacerStarted;
class MHubEntered;
class MNISComplete;
class MEnterPostRaceFlow;
class MNotifyRacerFinished;
class MPlayJukeboxSong;
class MNotifyRacerReady;
class MRaceDone;

// The music slot's one sound object (SFXOBJ_MUSIC), made by the music
// state through its type record.
// The playlist's shuffle state: bits are song indices mod 64.
struct stQivTunqParms {
    uint64_t TunqMask = 0;
    uint64_t PlayBits = 0;
    uint32_t NumEnabledSongs = 0;
    uint64_t LastPlaylistSong = ~0ull;
    uint64_t PlayTrackIndex = ~0ull;
    int PBMode = 0;
};

class SFXObj_Music : public CARSFX {
public:
    SFXObj_Music();
    ~SFXObj_Music() override;
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXObj_Music; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Music; }
    const char *GetTypeName() const override { return "SFXObj_Music"; }
    int GetController(int i) override { return i == 0 ? SFXCTL_MUSIC : -1; }
    void AttachController(SFXCTL *controller) override;
    void SetupSFX(CSTATE_Base *state) override;
    // Asks the asset manager for the music project; InitSFX follows once it is in.
    void SetupLoadData() override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Destroy() override;
    void Detach() override;

    void Stop();
    void RestartRace() {}
    // The kind of the running cinematic, 0 without one.
    int NISFinished();
    bool RouteweaverIsPlaying();
    void SendPathEvent(uint32_t event, bool force, bool stopFirst);
    // Whether no computer-driven racer of the group, its opponent shown, is
    // ranked ahead of the ranking; true without a race.
    bool DidPlayerBeatOpponents(uint32_t group, int ranking);

    // The shared shuffle of the licensed-music playlist.
    static stQivTunqParms m_QivTunq;
    eQIVTUNQSTATES GenQivTunqState();
    // The next song's collection key, 0 when none (NO_SONGS_FOUND).
    uint32_t GenNextMusicTrackID();
    // The path event of the next song (or the jukebox's), -1 when none can start.
    int StartLicensedMusic(unsigned int pathEvent);
    // The music project's number of the career race day's track; 0 when none.
    static int GetTrackID();
    void SongAboutToStop();
    void NotifyChyron();

    void MessageStartRouteweaver(const MControlRouteweaver &m);
    void MessageSendPathEvent(const MControlRouteweaver &m);
    void MessageJuke(const MControlRouteweaver &m);
    void MessageRestart(const MRestartRace &m);
    void MessageRoamStart(const MNotifyRoamStarted &) {}
    void MessageLoadAndPlay(const MControlRouteweaver &) {}
    void MessageRaceStarted(const MNotifyRaceStarted &) {}
    void MessageRacerStarted(const MNotifyRacerStarted &m);
    void MessageEnterHub(const MHubEntered &) {}
    void MessagePlayerTotalled(const MControlRouteweaver &m);
    void MessageNISComplete(const MNISComplete &) {}
    void MessageRaceFinished(const MEnterPostRaceFlow &) {}
    void MessageSongAboutToStop(const MControlRouteweaver &) {}
    void MessagePlayerFinishedRace(const MNotifyRacerFinished &m);
    void MessageMatchupScreen(const MControlRouteweaver &m);
    void MessagePlayJukeboxSong(const MPlayJukeboxSong &m);
    void MessageRacerReady(const MNotifyRacerReady &m);
    void MessageFrontendScreen(const MControlRouteweaver &m);
    void MessageRaceDone(const MRaceDone &m);

    stRWParms m_RWParms;
    SFXCTL_Music *m_pSFXCTL_Music = nullptr;
    uint32_t m_Flags = CHYRON_SERVICED;
    bool m_bSkipUpdate = false;
    bool m_bClearSkipUpdate = false;
    bool m_bPathFAILED = false;
    uint32_t m_CurPathEvent = 0xFFFFFFFFu;
    uint32_t m_PrevPathEvent = 0xFFFFFFFFu;
    uint32_t m_PendingPathEvent = 0xFFFFFFFFu;
    eMUSIC_TYPE m_MusicType = eRW_TYPE_SPLASH;
    eMUSIC_TYPE m_PrevMusicType = eRW_TYPE_SPLASH;
    eQIVTUNQSTATES m_QivTunqState = QIVTUNQ_UNINIT;
    eMUSIC_STATE mMusicState = MUSIC_OFF;
    Zodeze::HHANDLER mMsgControlRW5{}, mMsgSendPathEvent{}, mMsgJuke{}, mMsgRestartRace{}, mMsgRoamStarted{},
        mMsgLoadEvent{}, mMsgRaceStarted{}, mMsgRacerStarted{}, mMsgEnterHub{}, mMsgPlayerTotalled{},
        mMsgNISComplete{}, mMsgRaceFinished{}, mMsgSongAboutToStop{}, mMsgPlayerFinishedRace{},
        mMsgMatchupScreen{}, mMsgPlayJukeboxSong{}, mMsgRacerReady{}, mMsgFrontendScreen{}, mMsgRaceDone{};

private:
    bool InFrontEnd() const { return mMusicState == MUSIC_FE || mMusicState == MUSIC_HUB; }
    bool InRace() const { return mMusicState >= MUSIC_PRE_RACE; }
    // The music volume of where the game is: the front end's or the race's.
    float MusicVolume() const;
    // The mixer's music level of where the game is, 0 to 32767.
    int MusicOutput();
    bool IsPlayersRacer(HSIMABLE racer) const;
};
