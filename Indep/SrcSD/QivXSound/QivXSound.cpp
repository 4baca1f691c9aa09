#include "QivXSound/QivXSound.hpp"

#include "Misc/Startup.hpp"
#include "QivXSound/QivXSND8Wrapper.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Music.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "Nokra/bMemory.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

#include <cstdio>
#include <cstring>

QivXSound *g_pQivXSound = nullptr;
int PrintSound = 0;

QivXSound::QivXSound() {
    g_pQivXSound = this;
}

QivXSound::~QivXSound() {
    delete m_pMusicStateMgr;
    delete m_pStreamManager;
    delete m_pQivXSND8Wrapper;
    if (g_pQivXSound == this)
        g_pQivXSound = nullptr;
}

void QivXSound::InitializeDriver() {
    if (!IsSoundEnabled)
        return;
    m_pQivXSND8Wrapper = new QivXSND8Wrapper();
    if (!m_pQivXSND8Wrapper->Initialize())
        IsSoundEnabled = 0;
}

unsigned int g_SoundPauseReasons = 0;

void SoundPause(bool pause, eSNDPAUSE_REASON reason) {
    unsigned int bit = 1u << (static_cast<unsigned int>(reason) & 31u);
    g_SoundPauseReasons = pause ? (g_SoundPauseReasons | bit) : (g_SoundPauseReasons & ~bit);
}

eSndAudioMode QivXSound::SetAudioRenderMode(eSndAudioMode mode) {
    if (g_pQivXSound && g_pQivXSound->m_pQivXSND8Wrapper)
        return g_pQivXSound->m_pQivXSND8Wrapper->SetAudioRenderMode(mode);
    return mode;
}

eSndAudioMode QivXSound::SetAudioModeFromMemoryCard(eSndAudioMode mode) {
    if (mode < AUDIO_MODE_MIN || mode > AUDIO_MODE_MAX)
        mode = GetDefaultPlatformAudioMode();
    return SetAudioRenderMode(mode);
}

eSndAudioMode QivXSound::GetDefaultPlatformAudioMode() {
    if (g_pQivXSound && g_pQivXSound->m_pQivXSND8Wrapper)
        return g_pQivXSound->m_pQivXSND8Wrapper->GetDefaultPlatformAudioMode();
    return AUDIO_MODE_STEREO;
}

int gQivTunqRebuilds = 0;

void InitializeQivTunq(bool, int) {
    ++gQivTunqRebuilds;
}

namespace {

// A class of the front end's audio interface, bound on first use and again
// after its image went stale.
struct SampleClass {
    const char *name;
    Ruri::ClassHandle handle;
    Ruri::InterfaceId *id = nullptr;
};
SampleClass gPlayCommonSample{"PlayCommonSample", {}};
SampleClass gPlayFrontEndSample{"PlayFrontEndSample", {}};

int CreateAndRelease(SampleClass &c, int trigger) {
    if (!Ruri::System::IsInited())
        return -1;
    if (!c.id) {
        // The id's name is an arena offset: it lives in the arena.
        c.id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 32, 0));
        if (!c.id)
            return -1;
        char *text = reinterpret_cast<char *>(c.id + 1);
        std::snprintf(text, 32, "%s", c.name);
        c.id->pString.set(text);
        c.id->systemCrc = Ruri::NameCrc("FrontEnd");
        c.id->interfaceCrc = Ruri::NameCrc(c.name);
    }
    Ruri::Parameter data[5];
    data[0].intVal = trigger < 0 ? 0 : trigger > 2000 ? 2000 : trigger; // Id
    data[1].intVal = 32767;                                             // Volume
    data[2].intVal = 4096;                                              // Pitch
    data[3].intVal = 0;                                                 // Azimuth
    data[4].intVal = 0;                                                 // Destroy
    Ruri::Class *instance = nullptr;
    int r = Ruri::Class::CreateInstance(&c.handle, data, &instance);
    if (r < 0) {
        c.handle.Set(c.id);
        r = Ruri::Class::CreateInstance(&c.handle, data, &instance);
    }
    // The module plays the sample on; the game's handle goes at once.
    if (instance)
        instance->Release();
    return r < 0 ? -1 : 0;
}

} // namespace

int QivXSound::PlayUISoundFX(int trigger) {
    if (!IsSoundEnabled)
        return -1;
    if (trigger < 199 || (trigger >= 400 && trigger <= 419))
        return CreateAndRelease(gPlayCommonSample, trigger);
    if (trigger >= 200 && trigger <= 398)
        return CreateAndRelease(gPlayFrontEndSample, trigger);
    return -1;
}
