#pragma once
// The music controller: game audio's hold on the interactive-music library.
// It starts the library, adds the music project, makes its stream track on
// the music stream channel, polls the track and records the library's
// song-progress reports in the parameter block it shares with the music
// object.

#include "path/source/library/cmn/path.hpp"

#include <cstdint>

namespace Path {
class IPathTrack;
}

// The music object's and the controller's shared record.
struct stRWParms {
    int projnum = 0;
    bool bAttached = false;
    bool bdataloaded = false;
    unsigned int procflags = 0; // bit 0: poll pathstatus; bit 1: poll track_status
    bool songAboutToStop = false;
    bool notifyChyron = false;
    int queue_next = 0;
    bool b_PathEventPosted = false;
    void *ramfile = nullptr;
    void *pmapfile = nullptr;
    void *ppathcache = nullptr;
    int PATH_PROJECT = 0;
    int PATH_TRACK = 0;
    int PATH_VOICE = 0;
    int PATH_TRACKID = 0;
    int PATH_TRACK_BYTESPERSEC = 0;
    uint32_t PATH_EVENTID = 0;
    int curnodeparm = 0;
    int track_status = 0;
    PATHSTATUS pathstatus{};
};

enum eSFXCTL_MUSIC_TYPES {
    SFXCTL_MUSIC = 0,
};

// The controller's framework base (sound-object ids, type records) comes
// with the sound-object framework; this is the music family's controller.
class SFXCTL_Music {
public:
    SFXCTL_Music();
    virtual ~SFXCTL_Music();
    virtual void SetupSFX(void *state);
    virtual void InitSFX();
    virtual void UpdateParams(float dt);
    virtual int GetController(int) { return -1; }
    virtual void AttachController(void *) {}
    virtual void UpdateMixerOutputs() {}

    int InitRWParms(stRWParms *parms, int project, int track);
    void CreateTrack(int i);
    void AttachStreamInstance(stRWParms *parms);
    void DetachStreamInstance(stRWParms *parms);
    void DestroyTrack(stRWParms *parms);

    static void SongProgressCallback(int track, int node);
    static void EventReleaseCallback(void *event, PATHEVENTRESULT result);
    static void EventActionCallback(int handle, int id, int value);
    static int MyPATHDebugPrintFunc(const char *format, ...);

    Path::IPathTrack *m_RWStrmImp = nullptr;
    int32_t m_projrefcnt = 0;

    static stRWParms *m_pRWParms;
};

extern SFXCTL_Music *g_pSFXCTL_Music;
