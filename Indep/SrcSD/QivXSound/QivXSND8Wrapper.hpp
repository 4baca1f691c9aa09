#pragma once
// The game's contact with the sound library's start-up: its limits (banks,
// streams, voices, sample rates, heap) and the speaker output mode.

#include <cstdint>

enum eSndAudioMode {
    AUDIO_MODE_MONO = 0,
    AUDIO_MODE_STEREO = 1,
    AUDIO_MODE_PROLOGIC = 2,
    AUDIO_MODE_MIN = 0,
    AUDIO_MODE_MAX = 2,
};

// Output sample rate of the main device.
extern int MAIN_SAMPLERATE;

class QivXSND8Wrapper {
public:
    QivXSND8Wrapper();
    ~QivXSND8Wrapper();

    // Starts the library; false (with speech, cut-scene audio and streaming
    // off) when sound is disabled.
    bool Initialize();
    eSndAudioMode SetAudioRenderMode(eSndAudioMode mode);
    eSndAudioMode SetSnd8RenderMode(eSndAudioMode mode);
    eSndAudioMode GetDefaultPlatformAudioMode();

    char *m_pSoundHeap;
    char *m_pSoundHardwareHeap;
    char *m_pStreamBuff;
    int32_t m_nHeapSize;
    int32_t m_nStreamSize;
    eSndAudioMode m_eCurrentAudioMode;
    eSndAudioMode m_eLastAudioMode;
};
