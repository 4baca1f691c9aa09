/*
 * Chooses, starts and stops the game's music by posting path events to the music library. Message
 * handlers set mMusicState, where the game is, and m_MusicType, what kind plays; they ask
 * StartLicensedMusic for a song's event and hand it to SendPathEvent. Song choice runs on the bit
 * masks in the static m_QivTunq. UpdateParams moves between songs and ambience, while
 * ProcessUpdate sets the gain, serves the flags in the shared SFXCTL_Music::m_pRWParms and posts a
 * pending event once the track is quiet. SetupSFX, the controller and the loaded project must all
 * come before InitSFX.
 */
#include "QivXSound/CARSFX/SFXObj_Music.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Nokra/bStringHash.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/AttribSys/music.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MEnterPostRaceFlow.hpp"
#include "Generated/Messages/MHubEntered.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Generated/Messages/MNotifyRaceStarted.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "Generated/Messages/MNotifyRoamStarted.hpp"
#include "Generated/Messages/MPlayJukeboxSong.hpp"
#include "Generated/Messages/MRaceDone.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "path/source/library/cmn/pathmap.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include <string>

RW_Allocator gRW_MemoryAllocator;

SndBase *SndTypes::CreateSFXObj_Music(unsigned allocator) {
    return new ("SFXObj_Music", allocator == HIGH_ALLOCATOR)::SFXObj_Music();
}

// A request for zero bytes returns null without reaching the audio memory manager. The size is
// narrowed to int, so a request has to fit in one.
void *RW_Allocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *) {
    return size ? gAudioMemoryManager.AllocateMemory(static_cast<int>(size), "AUD: Routeweaver alloc", true)
                : nullptr;
}

void RW_Allocator::Free(void *p, size_t) {
    gAudioMemoryManager.FreeMemory(p);
}

// The count stops at zero, so a surplus release returns 0 instead of going negative.
int RW_Allocator::Release() {
    // The one instance is static: it is never deleted.
    return mRefcount > 0 ? --mRefcount : 0;
}

namespace {

// Sound-control states during which the music stops: a movie, a load's
// transition, a cinematic's load.
constexpr unsigned int kMusicStopStates = 0x500800;

// StartLicensedMusic's failure value of -1 becomes this same number when cast to uint32_t, so a
// pending event taken straight from a failed start reads as no event.
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
constexpr uint32_t kFrontEndAmbience = 23319795;
constexpr uint32_t kRaceAmbience = 16986457;
constexpr uint32_t kTotalled = 19603181;
constexpr uint32_t kRaceDoneComposed = 21508531;

// The port name is hashed at run time, so a misspelt name still compiles and merely listens on
// another port. The caller owns the returned handle and has to destroy it.
template <class M>
Zodeze::HHANDLER On(SFXObj_Music *that, void (SFXObj_Music::*member)(const M &), const char *port) {
    return Zodeze::Handler::MemberHandler<M, SFXObj_Music>(that, member)._AddToPort(EventSys::Hash32(port));
}

int Option(int id) {
    return DALInt(id);
}

// The value starts at 0, so an option that the read leaves untouched counts as zero, which the
// volume tests in this code take as silence.
float OptionFloat(int id) {
    float v = 0.0f;
    gTheDALManager.GetFloat(id, v, -1, -1, -1);
    return v;
}

const GRaceParameters *RaceParameters() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// The organisation of the current hub as the music project numbers it.
void SetOrgID() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const int body = hub ? hub->GetOrgBody() : -1;
    // Bodies 0 to 6 are numbered backwards: body 0 becomes 7 and body 6 becomes 1. No hub, or a
    // body outside that range, also gives 1.
    PATH_setnamedvalue(-1, "OrgID", body >= 0 && body <= 6 ? 7 - body : 1);
}

} // namespace

// Several handlers take the same MControlRouteweaver message, so the port name alone decides which
// of them runs. Each handle is kept in a member for the destructor, and a handler added here must
// be added to the destructor's list too.
SFXObj_Music::SFXObj_Music() {
    mMsgControlRW5 = On<MControlRouteweaver>(this, &SFXObj_Music::MessageStartRouteweaver, "Routeweaver5");
    mMsgSendPathEvent = On<MControlRouteweaver>(this, &SFXObj_Music::MessageSendPathEvent, "Event");
    mMsgJuke = On<MControlRouteweaver>(this, &SFXObj_Music::MessageJuke, "Juke");
    mMsgRestartRace = On<MRestartRace>(this, &SFXObj_Music::MessageRestart, "Gameplay");
    mMsgRoamStarted = On<MNotifyRoamStarted>(this, &SFXObj_Music::MessageRoamStart, "Gameplay");
    mMsgLoadEvent = On<MControlRouteweaver>(this, &SFXObj_Music::MessageLoadAndPlay, "LoadEvent");
    mMsgRaceStarted = On<MNotifyRaceStarted>(this, &SFXObj_Music::MessageRaceStarted, "Gameplay");
    mMsgRacerStarted = On<MNotifyRacerStarted>(this, &SFXObj_Music::MessageRacerStarted, "Gameplay");
    mMsgEnterHub = On<MHubEntered>(this, &SFXObj_Music::MessageEnterHub, "Frontend");
    mMsgPlayerTotalled =
        On<MControlRouteweaver>(this, &SFXObj_Music::MessagePlayerTotalled, "PlayerTotalled");
    mMsgNISComplete = On<MNISComplete>(this, &SFXObj_Music::MessageNISComplete, "Gameplay");
    mMsgRaceFinished = On<MEnterPostRaceFlow>(this, &SFXObj_Music::MessageRaceFinished, "Gameplay");
    mMsgSongAboutToStop =
        On<MControlRouteweaver>(this, &SFXObj_Music::MessageSongAboutToStop, "SongAboutToStop");
    mMsgPlayerFinishedRace =
        On<MNotifyRacerFinished>(this, &SFXObj_Music::MessagePlayerFinishedRace, "Gameplay");
    mMsgMatchupScreen = On<MControlRouteweaver>(this, &SFXObj_Music::MessageMatchupScreen, "MatchupScreen");
    mMsgPlayJukeboxSong = On<MPlayJukeboxSong>(this, &SFXObj_Music::MessagePlayJukeboxSong, "Frontend");
    mMsgRacerReady = On<MNotifyRacerReady>(this, &SFXObj_Music::MessageRacerReady, "Gameplay");
    mMsgFrontendScreen =
        On<MControlRouteweaver>(this, &SFXObj_Music::MessageFrontendScreen, "FrontendScreen");
    mMsgRaceDone = On<MRaceDone>(this, &SFXObj_Music::MessageRaceDone, "Gameplay");
    m_MusicType = eRW_TYPE_SPLASH;
    m_PrevMusicType = eRW_TYPE_SPLASH;
    mMusicState = MUSIC_OFF;
    m_CurPathEvent = kNoEvent;
    m_PrevPathEvent = kNoEvent;
    m_PendingPathEvent = kNoEvent;
    // The banner starts out as served because no song has been chosen yet; StartLicensedMusic
    // clears the flag when it picks one.
    m_Flags = CHYRON_SERVICED;
    if (Option(DAL_OPTIONS_QIV_TUNQ_MODE))
        m_Flags |= QIVTUNQ_ON;
    if (Option(DAL_OPTIONS_INTERACTIVE_MUSIC_MODE))
        m_Flags |= INTERACTIVE_ON;
}

SFXObj_Music::~SFXObj_Music() {
    // The handlers hold this object's address, so they are destroyed before anything else is torn
    // down. One left out of this list could still be called after the object is gone.
    for (Zodeze::HHANDLER h :
         {mMsgControlRW5, mMsgSendPathEvent, mMsgJuke, mMsgRestartRace, mMsgRoamStarted, mMsgLoadEvent,
          mMsgRaceStarted, mMsgRacerStarted, mMsgEnterHub, mMsgPlayerTotalled, mMsgNISComplete,
          mMsgRaceFinished, mMsgSongAboutToStop, mMsgPlayerFinishedRace, mMsgMatchupScreen,
          mMsgPlayJukeboxSong, mMsgRacerReady, mMsgFrontendScreen, mMsgRaceDone})
        Zodeze::Handler::Destroy(h);
    Destroy();
}

// Controllers of other types are ignored, which is what makes the cast valid. InitSFX gives up on
// the project when no music controller is attached, so this has to run before it.
void SFXObj_Music::AttachController(SFXCTL *controller) {
    if (controller && controller->GetTypeInfo()->IsA(&SndTypes::SFXCTL_Music))
        m_pSFXCTL_Music = static_cast<SFXCTL_Music *>(controller);
}

void SFXObj_Music::SetupSFX(CSTATE_Base *state) {
    SndBase::SetupSFX(state);
    // The whole block is reset before its fields are set. Running this after InitSFX would lose
    // the project pointer and the loaded mark, and with them the music.
    m_RWParms = stRWParms{};
    m_RWParms.procflags = 2;
    m_RWParms.PATH_TRACK = 0x11000001;
    m_RWParms.PATH_VOICE = -1;
    m_RWParms.PATH_TRACKID = -1;
    m_RWParms.PATH_TRACK_BYTESPERSEC = 34874;
    m_RWParms.PATH_EVENTID = 22526650;
    m_RWParms.curnodeparm = -1;
    m_QivTunqState = GenQivTunqState();
}

namespace {

// The music project of the audio system's collection; an empty key when none is named.
Attrib::StringKey ProjectName() {
    const Attrib::Gen::audiosystem *system = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    return system ? system->ROUTEWEAVER_MapFile(0) : Attrib::StringKey{Attrib::StringHash32(""), {}};
}

// A key without text leaves just the directory. The path built here goes into messages; the
// project itself is read from memory through the asset manager.
std::string ProjectPath(const Attrib::StringKey &name) {
    return std::string(g_DataPaths[SNDPATH_ROUTEWEAVER]) + (name.GetString() ? name.GetString() : "");
}

// The project image the asset manager holds, checked against the length it
// gives; null, with one message naming the file, when it cannot be used.
const uint8_t *LoadedProject(const Attrib::StringKey &name, uint32_t &size) {
    // A negative index means that the project is not loaded, or that there is no asset manager,
    // and ends in a silent null. The message further down is for a project that is loaded but
    // unusable.
    const int index = gDARUMgr ? gDARUMgr->IsAssetLoaded(name) : -1;
    if (index < 0)
        return nullptr;
    const stSndDataLoadParams &r = g_SndAssetList[index];
    const auto *image = reinterpret_cast<const uint8_t *>(r.pmem);
    // A missing image counts as zero bytes, so it fails the header test and its length field is
    // never read. That test has to come first, because the length field lies in the header. A
    // 100,000-byte image that claims 120,000 is refused, while one that claims 90,000 passes.
    const int64_t bytes = image ? r.nSize : 0;
    // The engine takes the length the image gives: the file must hold it.
    const char *problem = bytes < Path::kSize_ROUTEWEAVEHEADER ? "it is shorter than its header"
                          : Path::MapGetBits(image, Path::kHeader_mapfilelen) > bytes
                              ? "it is shorter than it says"
                              : nullptr;
    if (problem) {
        bPrintf("AUD: the music project %s is refused: %s; the game has no music\n",
                ProjectPath(name).c_str(), problem);
        return nullptr;
    }
    size = static_cast<uint32_t>(bytes);
    return image;
}

} // namespace

// InitSFX is called from here just when there is nothing to load. After LoadAsset the function
// returns without it, because InitSFX looks for the loaded image and needs the load to be
// finished.
void SFXObj_Music::SetupLoadData() {
    const Attrib::StringKey name = ProjectName();
    if (IsAudioStreamingEnabled && name.GetString() && name.GetString()[0]) {
        LoadAsset(name, SNDPATH_ROUTEWEAVER, SDT_GENERIC_DATA, eBANK_SLOT_NONE, true);
        return;
    }
    if (IsAudioStreamingEnabled)
        bPrintf("AUD: the audio system names no music project; the game has no music\n");
    InitSFX();
}

void SFXObj_Music::InitSFX() {
    SndBase::InitSFX();
    if (!IsAudioStreamingEnabled)
        return;
    // Set before the project is checked, so this flag means that streaming is on and
    // initialisation has run, not that a project was accepted. The latter is told by
    // m_RWParms.bdataloaded.
    m_Flags |= IS_PATH_INITED;
    m_MusicType =
        g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND ? eRW_TYPE_SPLASH : eRW_TYPE_LICENSED;
    const Attrib::StringKey name = ProjectName();
    uint32_t size = 0;
    const uint8_t *project = LoadedProject(name, size);
    if (!project || !m_pSFXCTL_Music)
        return;
    // The library reads the image in place and changes only its named values.
    m_RWParms.pmapfile = const_cast<uint8_t *>(project);
    // The image pointer must be in the block before this call. Whether the library took the
    // project is read back from bdataloaded just below.
    m_pSFXCTL_Music->InitRWParms(&m_RWParms, 0, 0);
    const std::string path = ProjectPath(name);
    if (!m_RWParms.bdataloaded) {
        // The buffer starts empty, so when the check finds nothing wrong with the image the
        // message gives the library's own refusal as the reason.
        char problem[200] = "";
        PATHI_checkmapfile(project, size, problem, sizeof(problem));
        bPrintf("AUD: the music project %s is refused: %s; the game has no music\n", path.c_str(),
                problem[0] ? problem : "the music library took no more projects");
    } else {
        SndLog("music project %s (%u bytes, project %u, %u nodes, %u events)", path.c_str(), size,
               Path::MapGetBits(project, Path::kHeader_projectID),
               Path::MapGetBits(project, Path::kHeader_numnodes),
               Path::MapGetBits(project, Path::kHeader_numevents));
    }
}

// The library is shut down inside the sound system's critical section, so that sound processing
// cannot run halfway through it. Detach then drops the remembered events, and clearing
// IS_PATH_INITED last turns ProcessUpdate into an early return until InitSFX runs again.
void SFXObj_Music::Destroy() {
    if (!IsAudioStreamingEnabled)
        return;
    SNDSYS_entercritical();
    PATH_shutdown();
    SNDSYS_leavecritical();
    m_QivTunqState = QIVTUNQ_UNINIT;
    m_RWParms.queue_next = 0;
    Detach();
    SNDSYS_service();
    m_Flags &= ~IS_PATH_INITED;
}

// With no current event remembered, SendPathEvent will not turn down the next event as a repeat,
// and ProcessUpdate has nothing left to post.
void SFXObj_Music::Detach() {
    m_CurPathEvent = kNoEvent;
    m_PrevPathEvent = kNoEvent;
    m_PendingPathEvent = kNoEvent;
}

// The front end and the game have separate volume options. The result is a switch as well as a
// level: at zero or below StartLicensedMusic picks no song and SendPathEvent lets just ambience
// through.
float SFXObj_Music::MusicVolume() const {
    return OptionFloat(InFrontEnd() ? DAL_OPTIONS_MASTERED_FE_MUSIC_VOL : DAL_OPTIONS_MASTERED_IG_MUSIC_VOL);
}

// Gives the mixer's level for the present music, which ProcessUpdate turns into a gain. The front
// end and the game have separate outputs for songs and ambience, while a hub uses one for both.
// States without a case of their own, such as pre-race and post-race, use the in-game outputs.
int SFXObj_Music::MusicOutput() {
    const bool ambience = m_MusicType == eRW_TYPE_AMBIENCE;
    int channel = -1;
    switch (mMusicState) {
    case MUSIC_OFF:
        return 0;
    case MUSIC_FE:
        channel = ambience ? eVOL_FE_AMBIENCE : eVOL_FE_LICENSED;
        break;
    case MUSIC_HUB:
        channel = eVOL_HUB_MUSIC;
        break;
    default:
        channel = ambience ? eVOL_IG_AMBIENCE : eVOL_IG_LICENSED;
        break;
    }
    // Without a mix map the music object has no mixer outputs: full scale.
    if (!m_pDMixIO || !m_pDMixIO->m_pDMixOutputBlock)
        return 32767;
    return GetDMixOutput(channel, Tarvel::DMixIO::DMX_VOL);
}

bool SFXObj_Music::IsPlayersRacer(HSIMABLE racer) const {
    const ISimable *s = FindSimable(racer);
    return s && s->IsPlayer();
}

// Music counts as playing when the status call succeeds and time is left in the current node. A
// failed call and a node that has run out both read as silence, and that is what lets
// ProcessUpdate post the pending event.
bool SFXObj_Music::RouteweaverIsPlaying() {
    PATHSTATUS s{};
    return PATH_status(m_RWParms.PATH_TRACK, &s) >= 0 && s.timeleftinnode != 0;
}

// Returns the type of the current cinematic rather than a yes or no; 0 is the answer when no
// instance exists.
int SFXObj_Music::NISFinished() {
    return INIS::mInstance ? INIS::mInstance->GetType() : 0;
}

// Setting the state to off makes GenNextMusicTrackID draw nothing until the state is set again.
// The posted mark is cleared too, as SendPathEvent would otherwise keep turning events away.
void SFXObj_Music::Stop() {
    m_QivTunqState = QIVTUNQ_OFF;
    PATH_clearallevents(0xF000000);
    if (SFXCTL_Music::m_pRWParms && m_pSFXCTL_Music)
        SFXCTL_Music::m_pRWParms->b_PathEventPosted = false;
    PATH_stop(m_RWParms.PATH_TRACK);
    m_RWParms.queue_next = 0;
}

// Posts one event at a time: while b_PathEventPosted is set in the shared block, calls return
// without effect, even forced ones. The force argument lifts just the test for a repeat of the
// current event; it gets past neither a posted event nor a volume of zero. Ambience is let through
// at zero volume because it is what plays when songs are turned down.
void SFXObj_Music::SendPathEvent(uint32_t event, bool force, bool stopFirst) {
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    if (!IsAudioStreamingEnabled || (parms && parms->b_PathEventPosted))
        return;
    if (MusicVolume() <= 0.0f && m_MusicType != eRW_TYPE_AMBIENCE)
        return;
    if (!force && event == m_CurPathEvent)
        return;
    if (stopFirst) {
        if (parms && m_pSFXCTL_Music)
            parms->b_PathEventPosted = false;
        PATH_stop(-1);
        PATH_clearallevents(0xF000000);
    }
    if (parms)
        parms->b_PathEventPosted = true;
    const int r = PATH_event(m_RWParms.PATH_TRACK, event);
    SndLogClocked("music event %u: %d (%u ms)", event, r, PATH_milliseconds());
    // On 0 the library has taken the event. Its gain starts at zero and stays there until
    // ProcessUpdate applies the mixer's level, and the current event moves to previous: with A
    // current, posting B leaves A previous and B current. On -9999 just the queue mark is cleared.
    // Any other result is recorded as a failure, and in both of these cases the current event
    // stays as it was.
    if (r == 0) {
        PATH_gain(m_RWParms.PATH_TRACK, 0.0f);
        m_RWParms.PATH_EVENTID = event;
        m_PrevPathEvent = m_CurPathEvent;
        m_CurPathEvent = event;
        m_RWParms.queue_next = 0;
        // The race's music has begun: the speech side's music flow runs with it.
        if (InRace())
            MNotifyMusicFlow(static_cast<int>(event), static_cast<int>(m_MusicType))
                .Send(EventSys::Hash32("Init"));
    } else if (r == -9999) {
        m_RWParms.queue_next = 0;
    } else {
        m_PrevPathEvent = 0;
        m_bPathFAILED = true;
    }
}

// Being static, the song cycle outlives the object, so a new one carries on with the songs not yet
// heard. The free function InitializeQivTunq works on it directly.
stQivTunqParms SFXObj_Music::m_QivTunq;

namespace {

// Stands for no song in PlayTrackIndex and LastPlaylistSong. It must be tested for before the
// value goes to Bit, which would turn it into the valid bit 63.
constexpr uint64_t kNone = ~0ull;
constexpr uint32_t kSongHubs = 1560177428u;
constexpr uint32_t kSongHubEvent = 1042095043u;

Jukebox *Playlist() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->mPlaylist : nullptr;
}

// The smaller of the song limit and the playlist's size, and never below zero: a limit of 40 with
// 25 entries gives 25.
int ConsideredSongs(const Jukebox &list) {
    const int n = g_MaxSongs < list.size() ? g_MaxSongs : list.size();
    return n > 0 ? n : 0;
}

// The remainder keeps the shift below 64, where a larger one would be undefined. Indices 64 apart
// therefore share a bit: song 70 uses bit 6, as song 6 does.
uint64_t Bit(uint64_t index) {
    return 1ull << (index % 64);
}

// The licensed-music song list, in playlist order.
Attrib::Gen::audiosystem LicensedSongs() {
    const Attrib::Gen::audiosystem system(Attrib::StringToKey("Torqueway"));
    return Attrib::Gen::audiosystem(system.LicensedMusic(0));
}

// Whether a song may play in the career races of an organisation body.
bool SongPlaysForBody(uint32_t songKey, int body) {
    const Attrib::Gen::music song(songKey);
    // The song lists its bodies in an array attribute. An empty array means that the song plays
    // for no body, and an element that cannot be read is passed over.
    const unsigned n = song.Get(kSongHubs).GetLength();
    for (unsigned i = 0; i < n; ++i) {
        const auto *b = static_cast<const int32_t *>(song.GetAttributePointer(kSongHubs, i));
        if (b && *b == body)
            return true;
    }
    return false;
}

} // namespace

// Rebuilds TunqMask, the enabled songs, from the playlist and brings PlayBits, the songs still to
// be heard in this cycle, into line. With frontEnd set a new cycle begins; otherwise disabled
// songs are dropped and newly enabled ones wait for the next refill. For example, mask 0111 and
// play bits 1100 leave 0100; if song 2 was the last one heard, nothing is left and the next draw
// refills from the mask.
void InitializeQivTunq(bool frontEnd, int mode) {
    stQivTunqParms &q = SFXObj_Music::m_QivTunq;
    q.PBMode = mode;
    q.TunqMask = 0;
    q.NumEnabledSongs = 0;
    if (const Jukebox *list = Playlist())
        for (int i = 0; i < ConsideredSongs(*list); ++i) {
            const JukeboxEntry &e = (*list)[i];
            if (e.PlayabilityField >= ePLAY_MENU && e.PlayabilityField <= ePLAY_ALL) {
                q.TunqMask |= Bit(e.SongIndex);
                // This counts entries, not bits, so two entries that share a bit count twice.
                // GenNextMusicTrackID asks just whether it is zero.
                ++q.NumEnabledSongs;
            }
        }
    if (frontEnd)
        q.PlayBits = q.TunqMask;
    else
        q.PlayBits &= q.TunqMask;
    // The song just heard is not the first of the new cycle.
    if (q.LastPlaylistSong != kNone)
        q.PlayBits &= ~Bit(q.LastPlaylistSong);
}

// A master volume of zero gives the off state, in which no song is drawn. SetupSFX stores the
// answer, so a later change of volume does not alter it by itself.
eQIVTUNQSTATES SFXObj_Music::GenQivTunqState() {
    if (OptionFloat(DAL_OPTIONS_MASTER_VOL) <= 0.0f)
        return QIVTUNQ_OFF;
    return g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND ? QIVTUNQ_FE : QIVTUNQ_IG;
}

// Draws one unheard song at random, strikes it from the cycle and returns its collection key, or 0
// without one. A second pass is needed because the first may find the cycle used up and do no more
// than refill it. StartLicensedMusic goes by q.PlayTrackIndex, which is reset at the start of each
// pass, to see whether a song was drawn.
uint32_t SFXObj_Music::GenNextMusicTrackID() {
    stQivTunqParms &q = m_QivTunq;
    const Jukebox *list = Playlist();
    const int songs = g_MaxSongs < 64 ? g_MaxSongs : 64;
    for (int pass = 0; pass < 2; ++pass) {
        q.PlayTrackIndex = kNone;
        if (m_QivTunqState == QIVTUNQ_OFF)
            return 0;
        int count = 0;
        for (int i = 0; i < songs; ++i)
            count += (q.PlayBits >> i) & 1 ? 1 : 0;
        // Drawn from the sound generator, so a replayed run picks the same songs.
        const int r = count > 0 ? QivXSound::Random(count) : 0;
        // The cycle ends when no song it can draw is left: a bit past the
        // songs considered (a song index of g_MaxSongs or more) would
        // otherwise hold the refill off for ever.
        if (count == 0 && q.NumEnabledSongs) {
            q.PlayBits = q.TunqMask;
            m_Flags &= ~NO_SONGS_FOUND;
            continue;
        }
        int seen = 0;
        // Walks to the set bit numbered r, counting from zero. With play bits 10110 and r = 1, bit
        // 1 is passed over with seen at 0, and bit 2 is taken with seen at 1. Clearing it leaves
        // 10010, so song 2 will not come again in this cycle.
        for (int i = 0; i < songs; ++i) {
            if (!((q.PlayBits >> i) & 1) || seen++ != r)
                continue;
            q.PlayTrackIndex = static_cast<uint64_t>(i);
            q.PlayBits &= ~Bit(static_cast<uint64_t>(i));
            // The bits are song indices mod 64, and so is the entry they name.
            if (list)
                for (int e = 0; e < list->size(); ++e)
                    if ((*list)[e].SongIndex % 64 == static_cast<uint32_t>(i)) {
                        m_Flags &= ~NO_SONGS_FOUND;
                        SndLogClocked("song %d chosen (collection 0x%08X)", i, (*list)[e].SongKey);
                        return (*list)[e].SongKey;
                    }
            break;
        }
        // Reached when no song is enabled at all, or when no playlist entry matches the drawn bit.
        // UpdateParams reads this flag and changes to ambience.
        m_Flags |= NO_SONGS_FOUND;
        return 0;
    }
    m_Flags |= NO_SONGS_FOUND;
    return 0;
}

// Returns the path event of the song to play, or -1 when none can start. It does not post the
// event: the caller passes it to SendPathEvent or keeps it as pending. A pathEvent of 0 asks for a
// random song, any other value for that very event. Success has side effects, since the song
// leaves the cycle and the library's queued events are cleared, so it should not be called merely
// to ask.
int SFXObj_Music::StartLicensedMusic(unsigned int pathEvent) {
    stQivTunqParms &q = m_QivTunq;
    if (MusicVolume() <= 0.0f)
        return -1;
    // True means that the player's own playlist applies: in the front end without condition,
    // elsewhere when the option is on. When it is false, a race narrows the choice to its hub's
    // songs.
    const bool on = mMusicState == MUSIC_FE || Option(DAL_OPTIONS_QIV_TUNQ_MODE) != 0;
    const int mode = g_pQivXSound ? g_pQivXSound->GetSndGameMode() : SND_MODE_NONE;
    // Where no song can start, the callers play the project's ambience.
    if (mode != SND_FRONTEND && mode != SND_STREETRACE && mode != SND_FREEROAM) {
        m_Flags |= NO_SONGS_FOUND;
        return -1;
    }
    if (!on && !GRaceStatus::Exists()) {
        m_Flags |= NO_SONGS_FOUND;
        return -1;
    }
    // Kept before the draw, because the draw resets PlayTrackIndex. If nothing is found, the last
    // song is still known.
    if (q.PlayTrackIndex != kNone)
        q.LastPlaylistSong = q.PlayTrackIndex;
    const Attrib::Gen::audiosystem list = LicensedSongs();
    const unsigned listed = list.GetConstCollection() ? list.Num_RWMapping() : 0;
    int result = -1;
    if (pathEvent) {
        bool matched = false;
        // There is no early exit, so when several songs carry the event the last position in the
        // list wins.
        for (unsigned i = 0; i < listed; ++i) {
            const Attrib::Gen::music song(list._RWMapping(i));
            if (static_cast<uint32_t>(song.PathEvent()) != pathEvent)
                continue;
            matched = true;
            q.PlayTrackIndex = i;
            m_PrevPathEvent = 0;
            m_Flags &= ~CHYRON_SERVICED;
        }
        if (!matched) {
            q.PlayTrackIndex = 0;
            q.PlayBits ^= 1;
        }
        // The event is returned as asked for, even when no song in the list carries it.
        result = static_cast<int>(pathEvent);
    } else {
        if (GRaceStatus::Exists() && !on) {
            // A career race plays only the songs of its hub's organisation.
            const Jukebox *songs = Playlist();
            const GHub *hub = GTorquewayGame::CurrentHub();
            if (hub && songs) {
                const int body = hub->GetOrgBody();
                for (int i = 0; i < songs->size(); ++i) {
                    const JukeboxEntry &e = (*songs)[i];
                    const uint64_t bit = Bit(e.SongIndex);
                    if (SongPlaysForBody(e.SongKey, body))
                        continue;
                    // The count goes down just while the song's bit is still set, so going over an
                    // already narrowed mask does not count the same song twice.
                    if ((q.TunqMask & bit) && q.NumEnabledSongs)
                        --q.NumEnabledSongs;
                    q.TunqMask &= ~bit;
                    q.PlayBits &= ~bit;
                }
            }
            // Marks the mask as narrowed. Once the player's own playlist applies again, the next
            // start rebuilds the full mask and clears the mark.
            m_Flags |= RESTRICTED;
        } else if (on && (m_Flags & RESTRICTED)) {
            InitializeQivTunq(false, 1);
            m_Flags &= ~RESTRICTED;
        }
        const uint32_t key = GenNextMusicTrackID();
        if (q.PlayTrackIndex != kNone) {
            const Attrib::Gen::music song(key);
            if (mMusicState == MUSIC_HUB) {
                // In a hub a song may have an event of its own for that place; without one its
                // ordinary event is used.
                const auto *e = static_cast<const int32_t *>(song.GetAttributePointer(kSongHubEvent, 0));
                result = e ? *e : song.PathEvent();
            } else {
                result = song.PathEvent();
            }
            m_PrevPathEvent = 0;
            m_Flags &= ~CHYRON_SERVICED;
        }
    }
    if (result != -1) {
        // Events still queued give way to the song; with none to start, the
        // ambience the caller posted stays.
        PATH_clearallevents(0xF000000);
        if (stRWParms *parms = SFXCTL_Music::m_pRWParms) {
            // SendPathEvent returns at its first test while this is set, so it has to be cleared
            // here for the caller's post of the new song to go through.
            parms->b_PathEventPosted = false;
            parms->queue_next = 1;
            if (parms->track_status == 3)
                PATH_pause(parms->PATH_TRACK, 0);
        }
        // Choosing a song has just zeroed the previous event, so the two differ unless the current
        // event is 0 as well, which is how MessageRestart leaves it.
        if (m_CurPathEvent != m_PrevPathEvent) {
            m_bSkipUpdate = true;
            m_bClearSkipUpdate = false;
        }
    }
    // The new choice counts as the last song heard at once, even before it sounds, so the next
    // InitializeQivTunq keeps it out of the cycle.
    if (q.PlayTrackIndex != kNone)
        q.LastPlaylistSong = q.PlayTrackIndex;
    return result;
}

namespace {

constexpr uint32_t kTrackRegion = Attrib::StringToKeyConst("TrackRegion");

// The music project's track number of each track location (eLocationName).
struct TrackMusic {
    int Location;
    int Number;
};
// Several locations share number 0, which is also GetTrackID's answer for a location missing from
// the table, so 0 alone does not identify a track.
constexpr TrackMusic kTrackMusic[] = {
    {6000, 5},  // kInfineon
    {6010, 0},  // kLeipzig
    {6022, 0},  // kSilverState
    {6030, 0},  // kLaguna_Seca
    {6050, 8},  // kPortland
    {6071, 7},  // kNevada_Drift
    {6080, 11}, // kWillow_Springs
    {6090, 10}, // kTexas_Speedway
    {6100, 6},  // kModello_Park
    {6111, 1},  // kAutobahn_Drift
    {6131, 9},  // kShuto_Drift
    {6140, 2},  // kAutopolis
    {6150, 4},  // kEbisu
    {6170, 3},  // kChicago_Airfield
};

} // namespace

// The career track's number; a race of no career hub is track 0.
int SFXObj_Music::GetTrackID() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!GRaceStatus::Exists() || !hub || hub->GetHubType() != GHub::kType_Career)
        return 0;
    const auto *track =
        static_cast<const uint32_t *>(hub->GetGameplayObj().GetAttributePointer(HubKeys::kTrack, 0));
    if (!track || !*track)
        return 0;
    const Attrib::Gen::gameplay collection(*track);
    const auto *region = static_cast<const int32_t *>(collection.GetAttributePointer(kTrackRegion, 0));
    if (!region)
        return 0;
    for (const TrackMusic &t : kTrackMusic)
        if (t.Location == *region)
            return t.Number;
    return 0;
}

// Picks the next song while the present one is still sounding and leaves it pending, so that
// ProcessUpdate posts it when the track falls quiet. In a race this is done for licensed songs
// alone, so ambience and composed music are not replaced by a song.
void SFXObj_Music::SongAboutToStop() {
    if (SFXCTL_Music::m_pRWParms)
        SFXCTL_Music::m_pRWParms->songAboutToStop = false;
    if (mMusicState == MUSIC_FE) {
        m_PendingPathEvent = static_cast<uint32_t>(StartLicensedMusic(0));
        m_MusicType = eRW_TYPE_LICENSED;
    } else if (InRace() && m_MusicType == eRW_TYPE_LICENSED) {
        m_PendingPathEvent = static_cast<uint32_t>(StartLicensedMusic(0));
    }
}

void SFXObj_Music::NotifyChyron() {
    const stQivTunqParms &q = m_QivTunq;
    const Jukebox *list = Playlist();
    const int entries = list ? list->size() : 0;
    if (q.PlayTrackIndex == kNone || q.PlayTrackIndex > static_cast<uint64_t>(entries))
        return;
    if (SFXCTL_Music::m_pRWParms)
        SFXCTL_Music::m_pRWParms->notifyChyron = false;
    for (int i = 0; i < entries; ++i) {
        const JukeboxEntry &e = (*list)[i];
        // Songs are drawn from a 64-bit mask, so both sides are reduced alike: a drawn index of 6
        // finds the entry whose SongIndex is 70. The first match wins.
        if (e.SongIndex % 64 != q.PlayTrackIndex % 64)
            continue;
        gTheDALManager.SetInt(DAL_QIVTUNQ_CURRENT_SONG, static_cast<int>(e.SongKey), -1, -1, -1);
        const Attrib::Gen::music song(e.SongKey);
        // A song's texts are named by its HalId (SongName, Artist and Album
        // are the song list's own texts, not the banner's).
        Attrib::StringKey hal;
        const char *halId = song.HalId(hal) && hal.GetString() ? hal.GetString() : "";
        const unsigned h = bStringHash(halId);
        // The hash of the song's id is carried into the hash of each suffix, so one id names three
        // texts without any strings being joined.
        const char *title = Localize::GetLocalizedString(bStringHash("_TITLE", h));
        const char *artist = Localize::GetLocalizedString(bStringHash("_ARTIST", h));
        const char *album = Localize::GetLocalizedString(bStringHash("_ALBUM", h));
        SndLogClocked("chyron for song %u: %s, %s, %s", e.SongIndex, title ? title : "", artist ? artist : "",
                      album ? album : "");
        FeMusicChyron::QueueChyronMessage(title, artist, album);
        break;
    }
}

// Keeps m_MusicType in step with the volume and the songs at hand. Ambience gives way to a song
// when the volume is above zero and one can start; songs and composed music give way to ambience
// when the volume is zero or no song is found.
void SFXObj_Music::UpdateParams(float) {
    if (g_ActiveCtlStates & kMusicStopStates)
        return;
    // Read again on each update, so a change of the option takes effect without a message.
    m_Flags = Option(DAL_OPTIONS_QIV_TUNQ_MODE) ? m_Flags | QIVTUNQ_ON : m_Flags & ~QIVTUNQ_ON;
    m_Flags &= ~INTERACTIVE_ON;
    // The mixer hears which kind of music plays: licensed 0, composed 1, ambience 2.
    for (int i = 0; i < 3; ++i)
        SetDMIX_Input(i, 0);
    // The splash type matches none of these branches, so all three inputs stay at zero for it.
    if (m_MusicType == eRW_TYPE_LICENSED)
        SetDMIX_Input(0, 32767);
    else if (m_MusicType == eRW_TYPE_INTERACTIVE)
        SetDMIX_Input(1, 32767);
    else if (m_MusicType == eRW_TYPE_AMBIENCE)
        SetDMIX_Input(2, 32767);
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    switch (m_MusicType) {
    case eRW_TYPE_AMBIENCE:
        if (InFrontEnd() && MusicVolume() > 0.0f) {
            // When no song can start, the type stays ambience and the next update tries again.
            const int song = StartLicensedMusic(0);
            if (song != -1) {
                PATH_clearallevents(0xF000000);
                if (parms)
                    parms->b_PathEventPosted = false;
                m_MusicType = eRW_TYPE_LICENSED;
                SendPathEvent(static_cast<uint32_t>(song), true, false);
                m_bSkipUpdate = true;
                m_bClearSkipUpdate = false;
            }
        } else if (InFrontEnd()) {
            // At zero volume the front end's ambience is posted again whenever the track has gone
            // quiet, except in a hub, which is left silent.
            if (!RouteweaverIsPlaying() && mMusicState != MUSIC_HUB)
                SendPathEvent(kFrontEndAmbience, true, true);
        } else if (InRace() && MusicVolume() > 0.0f) {
            // The mask is rebuilt from the playlist first. In a career race without the playlist
            // option, StartLicensedMusic then narrows it to the hub's songs again.
            InitializeQivTunq(false, 1);
            const int song = StartLicensedMusic(0);
            if (song != -1) {
                m_MusicType = eRW_TYPE_LICENSED;
                SendPathEvent(static_cast<uint32_t>(song), false, true);
            }
        }
        break;
    case eRW_TYPE_SPLASH:
    case eRW_TYPE_LICENSED:
    case eRW_TYPE_INTERACTIVE:
        if (InFrontEnd()) {
            if (m_Flags & JUKESCREEN_UP)
                break;
            if (MusicVolume() <= 0.0f || (m_Flags & NO_SONGS_FOUND)) {
                // The type has to change before the post: at zero volume SendPathEvent refuses
                // anything that is not ambience. The race branch below keeps the same order.
                m_MusicType = eRW_TYPE_AMBIENCE;
                if (mMusicState != MUSIC_HUB)
                    SendPathEvent(kFrontEndAmbience, true, true);
            } else if (mMusicState == MUSIC_HUB && !RouteweaverIsPlaying() && parms &&
                       !parms->b_PathEventPosted) {
                // Hub music is restarted here when the track is quiet and no event is waiting to
                // be taken, so a song already on its way is not replaced by another.
                PATH_clearallevents(0xF000000);
                const int song = StartLicensedMusic(0);
                if (song != -1) {
                    m_MusicType = eRW_TYPE_LICENSED;
                    SendPathEvent(static_cast<uint32_t>(song), true, false);
                }
            }
        } else if (InRace()) {
            // Music goes on while it can be heard. The missing-song flag matters just for licensed
            // songs, so composed music plays on even when it is set.
            if (MusicVolume() > 0.0f && !((m_Flags & NO_SONGS_FOUND) && m_MusicType == eRW_TYPE_LICENSED))
                break;
            // Set before the event is posted, so that the project already has the track's number
            // when the ambience starts.
            PATH_setnamedvalue(-1, "TrackID", GetTrackID());
            m_MusicType = eRW_TYPE_AMBIENCE;
            SendPathEvent(kRaceAmbience, true, true);
        }
        break;
    default:
        break;
    }
}

void SFXObj_Music::ProcessUpdate() {
    if (!IsAudioStreamingEnabled || !(m_Flags & IS_PATH_INITED))
        return;
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    // The current event moves to previous and is then emptied, so the same event can be posted
    // afterwards without force. The pending one is dropped, or it would start as soon as the track
    // went quiet.
    if ((g_ActiveCtlStates & kMusicStopStates) && RouteweaverIsPlaying()) {
        if (parms && m_pSFXCTL_Music)
            parms->b_PathEventPosted = false;
        PATH_stop(-1);
        PATH_clearallevents(0xF000000);
        m_PendingPathEvent = kNoEvent;
        m_PrevPathEvent = m_CurPathEvent;
        m_CurPathEvent = kNoEvent;
        return;
    }
    // Turns the mixer's 0 to 32767 into hundredths. Full scale gives 33022 / 258 = 127, a gain of
    // 1.27. The added 255 rounds upwards, so an output of 3 already gives 1, while 0, 1 and 2 give
    // silence.
    const int gain = (MusicOutput() + 255) / 258;
    PATH_gain(m_RWParms.PATH_TRACK, static_cast<float>(gain) * 0.01f);
    if (parms && parms->songAboutToStop)
        SongAboutToStop();
    // A request for the banner that arrives while other music plays is dropped; left standing, it
    // would wait for the next licensed song.
    if (parms && parms->notifyChyron) {
        if (m_MusicType == eRW_TYPE_LICENSED)
            NotifyChyron();
        else
            parms->notifyChyron = false;
    }
    // Waiting for silence lets the present music play to its end. The post is forced because the
    // next song may carry the same event as the last, and the pending event is cleared afterwards
    // whether or not it was taken.
    if (m_PendingPathEvent != kNoEvent && !RouteweaverIsPlaying()) {
        SendPathEvent(m_PendingPathEvent, true, false);
        m_PendingPathEvent = kNoEvent;
    }
    SNDSYS_service();
}

void SFXObj_Music::MessageStartRouteweaver(const MControlRouteweaver &m) {
    if (!IsAudioStreamingEnabled || !(m_Flags & IS_PATH_INITED) || m.fPathEvent != 0)
        return;
    mMusicState = MUSIC_FE;
    // An event posted earlier and not yet cleared would make SendPathEvent turn away the song
    // chosen below.
    if (SFXCTL_Music::m_pRWParms)
        SFXCTL_Music::m_pRWParms->b_PathEventPosted = false;
    PATH_clearallevents(0xF000000);
    InitializeQivTunq(false, 1);
    const int song = StartLicensedMusic(0);
    if (song != -1) {
        m_MusicType = eRW_TYPE_LICENSED;
        SendPathEvent(static_cast<uint32_t>(song), false, true);
    }
    m_bSkipUpdate = true;
    m_bClearSkipUpdate = false;
}

void SFXObj_Music::MessageSendPathEvent(const MControlRouteweaver &m) {
    if (!IsAudioStreamingEnabled)
        return;
    if (!(m_Flags & IS_PATH_INITED) || m.fPathEvent == 1 || m.fPathEvent == 2) {
        // Posting kNoEvent with stopFirst serves as a stop, since the library is halted and its
        // queue emptied before the event is offered. If kNoEvent is already the current event, the
        // repeat test ends the call first.
        SendPathEvent(kNoEvent, false, true);
    } else if (m.fPathEvent == 0) {
        InitializeQivTunq(false, 1);
        mMusicState = MUSIC_FE;
        const int song = StartLicensedMusic(0);
        if (song != -1) {
            m_MusicType = eRW_TYPE_LICENSED;
            SendPathEvent(static_cast<uint32_t>(song), false, true);
        } else {
            SendPathEvent(kNoEvent, false, true);
        }
    }
}

// The jukebox screen's part comes with the licensed-music playlist; only
// whether the screen is up is kept here.
void SFXObj_Music::MessageJuke(const MControlRouteweaver &m) {
    if (!IsAudioStreamingEnabled)
        return;
    m_Flags = m.fLicenced ? m_Flags | JUKESCREEN_UP : m_Flags & ~JUKESCREEN_UP;
}

void SFXObj_Music::MessagePlayJukeboxSong(const MPlayJukeboxSong &) {}

void SFXObj_Music::MessageRestart(const MRestartRace &) {
    if (!IsAudioStreamingEnabled)
        return;
    m_Flags &= ~(INTERACTIVE_DONE | WAIT_4_COMPOSED);
    // With the current event at 0, the music that played before the restart is not turned down as
    // a repeat when it is posted again.
    m_CurPathEvent = 0;
}

// In a hub's practice mode the music starts as soon as the player's racer is ready.
// MessageRacerStarted then finds it playing and leaves it alone.
void SFXObj_Music::MessageRacerReady(const MNotifyRacerReady &m) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!IsAudioStreamingEnabled || !GRaceStatus::Exists() || !hub || !hub->GetPracticeMode() ||
        !IsPlayersRacer(m.fRacer) || !(m_Flags & IS_PATH_INITED))
        return;
    mMusicState = MUSIC_IN_RACE;
    const int song = StartLicensedMusic(0);
    if (song != -1) {
        m_MusicType = eRW_TYPE_LICENSED;
        SendPathEvent(static_cast<uint32_t>(song), false, true);
    }
}

// Starts the music when the player sets off. In a hub this applies to practice and D-Day races,
// and not when music is already playing; without a hub it applies to the grip and
// high-speed-challenge modes. Missing race parameters count as grip.
void SFXObj_Music::MessageRacerStarted(const MNotifyRacerStarted &m) {
    if (!IsAudioStreamingEnabled || !IsPlayersRacer(m.fRacer) || !(m_Flags & IS_PATH_INITED) ||
        !GRaceStatus::Exists())
        return;
    const GRaceParameters *parms = RaceParameters();
    if (const GHub *hub = GTorquewayGame::CurrentHub()) {
        if (!hub->GetPracticeMode() && (!parms || !parms->GetIsDDayRace()))
            return;
        if (RouteweaverIsPlaying())
            return;
        mMusicState = MUSIC_IN_RACE;
    } else {
        const int mode = parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_Grip;
        if (mode != GRace::kRaceMode_Grip && mode != GRace::kRaceMode_HighSpeedChallenge)
            return;
        InitializeQivTunq(false, 1);
        m_Flags |= QIVTUNQ_ON;
        mMusicState = MUSIC_IN_RACE;
    }
    const int song = StartLicensedMusic(0);
    if (song != -1) {
        m_MusicType = eRW_TYPE_LICENSED;
        SendPathEvent(static_cast<uint32_t>(song), false, true);
    }
}

void SFXObj_Music::MessagePlayerTotalled(const MControlRouteweaver &) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!IsAudioStreamingEnabled || Option(DAL_OPTIONS_QIV_TUNQ_MODE) || !(m_Flags & IS_PATH_INITED) ||
        !hub || hub->GetPracticeMode())
        return;
    SetOrgID();
    mMusicState = MUSIC_IN_RACE;
    m_MusicType = eRW_TYPE_INTERACTIVE;
    // The post is not forced, so a second report of the same crash finds kTotalled current and
    // does not start it over. MessagePlayerFinishedRace makes that test itself, as the crash may
    // reach it as well.
    SendPathEvent(kTotalled, false, false);
}

// A smaller ranking is a better place. Just visible computer-driven racers of the given group
// count: a player ranked 2 loses to one ranked 1, while one ranked 3 or also 2 does not matter.
// Without a race the answer is true.
bool SFXObj_Music::DidPlayerBeatOpponents(uint32_t group, int ranking) {
    if (!GRaceStatus::Exists())
        return true;
    const GRaceStatus &status = GRaceStatus::Get();
    for (int i = 0; i < status.GetNumRacers(); ++i) {
        const GRacerInfo *racer = status.GetRacerInfo(i);
        if (!racer || racer->GetIsHuman() || racer->mStats.mLocal.mRacerGroup != group)
            continue;
        if (racer->GetOpponent() && racer->GetOpponent()->IsHidden())
            continue;
        if (racer->GetRanking() < ranking)
            return false;
    }
    return true;
}

namespace {

// The first local player's racer of the race, or null.
const GRacerInfo *FirstLocalRacer() {
    // The race status must exist before this is called; MessagePlayerFinishedRace checks that at
    // its top.
    const GRaceStatus &status = GRaceStatus::Get();
    for (int i = 0; i < status.GetNumRacers(); ++i)
        if (const GRacerInfo *racer = status.GetRacerInfo(i))
            if (racer->GetIsLocalPlayer())
                return racer;
    return nullptr;
}

} // namespace

// Only career races (a hub, not in practice) end in a stinger; a race of no
// hub keeps its loop.
void SFXObj_Music::MessagePlayerFinishedRace(const MNotifyRacerFinished &m) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!IsAudioStreamingEnabled || Option(DAL_OPTIONS_QIV_TUNQ_MODE) || !IsPlayersRacer(m.fRacer) ||
        !(m_Flags & IS_PATH_INITED) || !GRaceStatus::Exists() || !hub || hub->GetPracticeMode() ||
        !RaceParameters())
        return;
    const GRaceParameters *parms = RaceParameters();
    SetOrgID();
    const int mode = GRaceParameters::GetRaceMode(parms->GetRaceType());
    // These reasons are tested as bit patterns and the later ones by equality, so a reason that
    // combines a wreck with something else is still handled here, before the others are looked at.
    if ((m.fReason & GRacerInfo::kReason_Totalled) == GRacerInfo::kReason_Totalled ||
        (m.fReason & GRacerInfo::kReason_EngineBlown) == GRacerInfo::kReason_EngineBlown) {
        if (m_CurPathEvent == kTotalled)
            return;
        mMusicState = MUSIC_IN_RACE;
        m_MusicType = eRW_TYPE_INTERACTIVE;
        SendPathEvent(kTotalled, false, false);
    } else if (m.fReason == GRacerInfo::kReason_FalseStart) {
        uint32_t event = kNoEvent;
        // A false start uses the same event as a loss in each of these modes. Any other mode keeps
        // kNoEvent, and the forced post below then halts the music without naming a new piece.
        switch (mode) {
        case GRace::kRaceMode_Grip:
            event = 24515652;
            break;
        case GRace::kRaceMode_HighSpeedChallenge:
            event = 17018322;
            break;
        case GRace::kRaceMode_Drag:
            event = 18693230;
            break;
        case GRace::kRaceMode_Drift:
            event = 18223902;
            break;
        default:
            break;
        }
        mMusicState = MUSIC_IN_RACE;
        m_MusicType = eRW_TYPE_INTERACTIVE;
        SendPathEvent(event, true, true);
    } else if (m.fReason == GRacerInfo::kReason_CrossedFinish) {
        const GRacerInfo *player = FirstLocalRacer();
        // When no local racer is found, the race counts as won.
        const bool won =
            !player || DidPlayerBeatOpponents(player->mStats.mLocal.mRacerGroup, player->GetRanking());
        uint32_t event = kNoEvent;
        switch (mode) {
        case GRace::kRaceMode_HighSpeedChallenge:
            event = won ? 27433251 : 17018322;
            break;
        case GRace::kRaceMode_Grip:
            // A won D-Day grip race gets no stinger. The music is halted on the spot and the
            // posted mark cleared, so that the forced post of kNoEvent below is not turned away.
            if (won && parms->GetIsDDayRace()) {
                event = kNoEvent;
                if (RouteweaverIsPlaying()) {
                    if (SFXCTL_Music::m_pRWParms && m_pSFXCTL_Music)
                        SFXCTL_Music::m_pRWParms->b_PathEventPosted = false;
                    PATH_stop(-1);
                    PATH_clearallevents(0xF000000);
                    m_PrevPathEvent = m_CurPathEvent;
                    m_CurPathEvent = kNoEvent;
                }
            } else {
                event = won ? 22904235 : 24515652;
            }
            break;
        case GRace::kRaceMode_Drag:
            event = won ? 18368349 : 18693230;
            break;
        case GRace::kRaceMode_Drift:
            event = won ? 32653029 : 18223902;
            break;
        default:
            break;
        }
        mMusicState = MUSIC_POST_RACE;
        m_MusicType = eRW_TYPE_INTERACTIVE;
        SendPathEvent(event, true, true);
    }
}

void SFXObj_Music::MessageMatchupScreen(const MControlRouteweaver &) {
    if (!IsAudioStreamingEnabled || !(m_Flags & IS_PATH_INITED) || RouteweaverIsPlaying())
        return;
    InitializeQivTunq(false, 1);
    mMusicState = MUSIC_IN_RACE;
    // Ambience is left for UpdateParams to replace, which it does in a race once the volume is
    // above zero and a song can start.
    if (m_MusicType == eRW_TYPE_AMBIENCE)
        return;
    const int song = StartLicensedMusic(0);
    if (song != -1) {
        m_MusicType = eRW_TYPE_LICENSED;
        SendPathEvent(static_cast<uint32_t>(song), false, true);
    }
}

void SFXObj_Music::MessageFrontendScreen(const MControlRouteweaver &m) {
    if (!IsAudioStreamingEnabled)
        return;
    // The state is updated even while music plays, so MusicOutput follows the new screen's mixer
    // output at once. A screen without a case keeps the state as it is, and a new song is started
    // below just when the track is quiet.
    switch (m.fPathControl) {
    case eFE_SCREEN_PRERACE_MATCHUP:
        mMusicState = MUSIC_PRE_RACE;
        break;
    case eFE_SCREEN_TRACK_RECORD_BROKEN:
    case eFE_SCREEN_HUB_WON:
    case eFE_SCREEN_HUB_DOMINATED:
    case eFE_SCREEN_ENTER_HUB:
        mMusicState = MUSIC_HUB;
        break;
    case eFE_SCREEN_CAR_BLUEPRINTS:
    case eFE_SCREEN_CAR_SELECT:
    case eFE_SCREEN_MAIN_MENU:
    case eFE_SCREEN_FE_MAPSCREEN:
        mMusicState = MUSIC_FE;
        break;
    default:
        break;
    }
    if (!(m_Flags & IS_PATH_INITED) || RouteweaverIsPlaying())
        return;
    InitializeQivTunq(false, 1);
    const int song = StartLicensedMusic(0);
    if (song != -1) {
        m_MusicType = eRW_TYPE_LICENSED;
        SendPathEvent(static_cast<uint32_t>(song), false, true);
    }
}

void SFXObj_Music::MessageRaceDone(const MRaceDone &) {
    if (!IsAudioStreamingEnabled)
        return;
    mMusicState = MUSIC_POST_RACE;
    if (Option(DAL_OPTIONS_QIV_TUNQ_MODE)) {
        if (m_MusicType == eRW_TYPE_LICENSED) {
            const int song = StartLicensedMusic(0);
            if (song != -1) {
                // StartLicensedMusic has already recorded the chosen song as the last one heard,
                // so this rebuild keeps it from being drawn again straight after.
                InitializeQivTunq(false, 1);
                m_PendingPathEvent = static_cast<uint32_t>(song);
            }
        }
    } else {
        m_MusicType = eRW_TYPE_INTERACTIVE;
        // Left pending rather than posted, so that a stinger started by MessagePlayerFinishedRace
        // plays out before the composed music follows.
        m_PendingPathEvent = kRaceDoneComposed;
    }
}
