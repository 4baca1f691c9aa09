/*
 * Connects game audio to the PATH interactive-music library. SetupSFX publishes the controller,
 * InitSFX starts the library, and InitRWParms then registers a project and has CreateTrack build
 * the stream track and attach the music channel. From then on UpdateParams polls the track and the
 * progress callback records song nodes, both in the block held by m_pRWParms. Nearly all library
 * work depends on IsAudioStreamingEnabled, and teardown destroys the track before it shuts the
 * library down.
 */
#include "QivXSound/SFXCTL/SFXCTL_Music.hpp"

#include "Generated/AttribSys/audiosystem.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "path/source/library/cmn/pathtrackimp.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

SFXCTL_Music *g_pSFXCTL_Music = nullptr;
// Static because the library's callbacks carry no object pointer. The block is the caller's and is
// never deleted here; null means no project is registered, and polling and callbacks then do
// nothing.
stRWParms *SFXCTL_Music::m_pRWParms = nullptr;

SndBase *SndTypes::CreateSFXCTL_Music(unsigned allocator) {
    return new ("SFXCTL_Music", allocator == HIGH_ALLOCATOR)::SFXCTL_Music();
}

SFXCTL_Music::SFXCTL_Music() {
    g_pSFXCTL_Music = nullptr;
}

// The track has to go while the library is still running, so DestroyTrack comes before
// PATH_shutdown. The shutdown runs in the sound system's critical section.
SFXCTL_Music::~SFXCTL_Music() {
    if (IsAudioStreamingEnabled) {
        if (m_pRWParms) {
            DestroyTrack(m_pRWParms);
            m_pRWParms = nullptr;
            m_RWStrmImp = nullptr;
        }
        SNDSYS_entercritical();
        PATH_shutdown();
        SNDSYS_leavecritical();
    }
    // Cleared only if it still points here, so a controller set up later keeps its place.
    if (g_pSFXCTL_Music == this)
        g_pSFXCTL_Music = nullptr;
}

void SFXCTL_Music::SetupSFX(CSTATE_Base *) {
    g_pSFXCTL_Music = this;
}

// Formats into a local buffer and discards the text. The result is the full formatted length,
// which can exceed the 511 characters that fit.
int SFXCTL_Music::MyPATHDebugPrintFunc(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return n;
}

void SFXCTL_Music::InitSFX() {
    if (!IsAudioStreamingEnabled)
        return;
    PATH_setallocator(&gRW_MemoryAllocator, nullptr);
    PATH_vectortoovur6();
    PATH_vectortosnd();
    PATH_callbacks(SongProgressCallback, EventReleaseCallback, EventActionCallback);
    PATH_setdebugchannels(0, 0);
    if (Path::IPathToOvur::ovurimp)
        Path::IPathToOvur::ovurimp->SetDebugPrintFunc(MyPATHDebugPrintFunc);
    SndLogClocked("music library started (clock %u ms)", PATH_milliseconds());
    SFXCTL::InitSFX();
}

int SFXCTL_Music::InitRWParms(stRWParms *parms, int project, int track) {
    if (IsAudioStreamingEnabled) {
        parms->songAboutToStop = false;
        parms->notifyChyron = false;
        parms->b_PathEventPosted = false;
        // The ids nest: a project bit, then the voice bit 0x10000000, then a track bit. Project 1
        // with track 2 gives 0x02000000, 0x12000000 and 0x12000004. Projects must stay within 0..3
        // and tracks within 0..23, or their bits run into the next field.
        parms->PATH_PROJECT = static_cast<int>(0x1000000u << project);
        parms->PATH_VOICE = static_cast<int>(static_cast<uint32_t>(parms->PATH_PROJECT) | 0x10000000u);
        parms->PATH_TRACK = static_cast<int>(static_cast<uint32_t>(parms->PATH_VOICE) | (1u << track));
        // Must be set before CreateTrack, which reads the block from here and not from an
        // argument.
        m_pRWParms = parms;
        // A negative result means the map file was not added; no track is made then. An existing
        // stream track is kept, not built again.
        if (PATH_addmapfile(parms->pmapfile) >= 0) {
            parms->bdataloaded = true;
            if (!m_RWStrmImp && g_pSFXCTL_Music)
                g_pSFXCTL_Music->CreateTrack(track);
        }
    }
    // Returns the count from before this call, so the first caller gets 0. It goes up even with
    // streaming disabled.
    return m_projrefcnt++;
}

// The track number passed in is ignored, since the full id is already in PATH_TRACK.
void SFXCTL_Music::CreateTrack(int) {
    if (!IsAudioStreamingEnabled || !m_pRWParms || !m_pRWParms->bdataloaded)
        return;
    const Attrib::Gen::audiosystem *system = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    const char *file = system ? system->ROUTEWEAVER_MusFile().GetString() : nullptr;
    // A missing file name becomes an empty string, because building a std::string from a null
    // pointer is undefined.
    const std::string path = std::string("sound\\RWData\\") + (file ? file : "");
    if (PATH_createstreamtrack(m_pRWParms->PATH_TRACK, path.c_str(), 2500) == 0) {
        m_RWStrmImp = PATH_createstreamimp(m_pRWParms->PATH_TRACK, 3, 0.0f);
        AttachStreamInstance(m_pRWParms);
    }
    SndLog("music track 0x%08X on %s%s", static_cast<unsigned int>(m_pRWParms->PATH_TRACK), path.c_str(),
           m_pRWParms->bAttached ? ", on the music stream" : ", without a stream");
}

void SFXCTL_Music::AttachStreamInstance(stRWParms *parms) {
    auto *imp = static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(parms->PATH_TRACK));
    QivXS_StreamChannel *channel = gpQivXS_StrmMgr ? gpQivXS_StrmMgr->GetStreamChannel(STYPE_MUSIC) : nullptr;
    if (imp && channel) {
        imp->AttachStreamInstance(channel->m_handle, channel->m_buffer);
        parms->bAttached = true;
    }
    // The mask covers the four project bits, 24 to 27, and the call is made whether or not the
    // stream was attached.
    PATH_clearallevents(0xF000000);
}

void SFXCTL_Music::DetachStreamInstance(stRWParms *parms) {
    auto *imp =
        parms ? static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(parms->PATH_TRACK)) : nullptr;
    if (!imp)
        return;
    char *buffer = nullptr;
    imp->DetachStreamInstance(buffer);
    parms->bAttached = false;
}

void SFXCTL_Music::DestroyTrack(stRWParms *parms) {
    if (!parms || !m_pRWParms)
        return;
    // Detaching looks the track up by its id, so it has to happen before PATH_destroy.
    if (parms->bAttached) {
        DetachStreamInstance(parms);
        m_RWStrmImp = nullptr;
    }
    SNDSYS_entercritical();
    PATH_destroy(parms->PATH_TRACK);
    SNDSYS_leavecritical();
    m_pRWParms = nullptr;
    m_projrefcnt = m_projrefcnt > 0 ? m_projrefcnt - 1 : 0;
}

void SFXCTL_Music::UpdateParams(float) {
    if (!m_pRWParms)
        return;
    if (m_pRWParms->procflags & 1)
        PATH_status(m_pRWParms->PATH_TRACK, &m_pRWParms->pathstatus);
    if (m_pRWParms->procflags & 2)
        m_pRWParms->track_status = PATH_trackstatus(m_pRWParms->PATH_TRACK);
}

// Reports carry the voice id, so they are matched against PATH_VOICE and not PATH_TRACK. The
// posted flag is cleared before that match, for reports on other voices too. Node -1 marks the
// song as about to stop; other nodes raise the chyron flag. Both flags stay raised until code
// elsewhere or a new InitRWParms clears them.
void SFXCTL_Music::SongProgressCallback(int track, int node) {
    if (!m_pRWParms)
        return;
    m_pRWParms->b_PathEventPosted = false;
    if (track != m_pRWParms->PATH_VOICE)
        return;
    m_pRWParms->curnodeparm = node;
    if (node == -1)
        m_pRWParms->songAboutToStop = true;
    else
        m_pRWParms->notifyChyron = true;
    SndLog("music at node %d (%u ms)", node, PATH_milliseconds());
}

void SFXCTL_Music::EventReleaseCallback(void *, PATHEVENTRESULT) {}

void SFXCTL_Music::EventActionCallback(int, int, int) {}
