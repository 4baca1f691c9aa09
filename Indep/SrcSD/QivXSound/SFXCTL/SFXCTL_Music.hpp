#pragma once
// The music controller: game audio's hold on the interactive-music library.
// It starts the library, adds the music project, makes its stream track on
// the music stream channel, polls the track and records the library's
// song-progress reports in the parameter block it shares with the music
// object.

#include "QivXSound/SndBase.hpp"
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

// The music family's controller (SFXCTL_MUSIC of the music slot), made by
// the music state through its type record.
class SFXCTL_Music : public SFXCTL {
public:
    SFXCTL_Music();
    ~SFXCTL_Music() override;
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_Music; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Music; }
    const char *GetTypeName() const override { return "SFXCTL_Music"; }
    void SetupSFX(CSTATE_Base *state) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    int GetController(int) override { return -1; }
    void AttachController(SFXCTL *) override {}
    void UpdateMixerOutputs() override {}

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
