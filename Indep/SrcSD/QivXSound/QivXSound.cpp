#include "QivXSound/QivXSound.hpp"

#include "Misc/Startup.hpp"
#include "QivXSound/QivXSND8Wrapper.hpp"

QivXSound *g_pQivXSound = nullptr;

QivXSound::QivXSound() {
    g_pQivXSound = this;
}

QivXSound::~QivXSound() {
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
