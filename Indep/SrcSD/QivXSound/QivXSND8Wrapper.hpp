#pragma once
// The game's one contact with the start-up and reconfiguration of the sound
// library and its interface registry: the library's limits (banks, streams,
// voices, sample rates, heap), the speaker output mode chosen from the
// player's audio option, and the re-initialisation when the option changes.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

// A fixed type: the stored option may lie outside 0-2.
enum eSndAudioMode : int32_t {
    AUDIO_MODE_MONO = 0,
    AUDIO_MODE_STEREO = 1,
    AUDIO_MODE_PROLOGIC = 2,
    AUDIO_MODE_MIN = 0,
    AUDIO_MODE_MAX = 2,
};

// Output sample rate of the main device.
extern int MAIN_SAMPLERATE;

class QivXSND8Wrapper : public AudioMemBase {
public:
    QivXSND8Wrapper();
    ~QivXSND8Wrapper() override;

    // Starts the library; false (with speech, cut-scene audio and streaming
    // off) when sound is disabled or the library does not start.
    bool Initialize();
    void ReInit();
    // Once a frame: a changed audio option re-initialises the library.
    void Update();
    bool HasAudioModeChanged();
    eSndAudioMode SetAudioRenderMode(eSndAudioMode mode);
    eSndAudioMode SetSnd8RenderMode(eSndAudioMode mode);
    // Records the mode of the loaded settings without applying it.
    eSndAudioMode SetAudioModeFromMemoryCard(eSndAudioMode mode);
    static eSndAudioMode GetDefaultPlatformAudioMode() { return AUDIO_MODE_STEREO; }

    char *m_pSoundHeap;
    char *m_pSoundHardwareHeap;
    char *m_pStreamBuff;
    int32_t m_nHeapSize;
    int32_t m_nStreamSize;
    eSndAudioMode m_eCurrentAudioMode;
    eSndAudioMode m_eLastAudioMode;
};
