#include "QivXSound/QivXSND8Wrapper.hpp"

#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndi.hpp"

int MAIN_SAMPLERATE = 36000;

namespace {

constexpr int32_t kHeapSize = 0x29000;
constexpr int kLibraryVersion = 0x90A00;

void SoundOff() {
    IsSpeechEnabled = 0;
    IsNISAudioEnabled = 0;
    IsAudioStreamingEnabled = 0;
}

} // namespace

QivXSND8Wrapper::QivXSND8Wrapper()
    : m_pSoundHeap(nullptr), m_pSoundHardwareHeap(nullptr), m_pStreamBuff(nullptr), m_nHeapSize(0),
      m_nStreamSize(0), m_eCurrentAudioMode(AUDIO_MODE_STEREO), m_eLastAudioMode(AUDIO_MODE_STEREO) {}

QivXSND8Wrapper::~QivXSND8Wrapper() {
    if (m_pSoundHeap && !Snd::System::IsInited())
        bFree(m_pSoundHeap);
}

eSndAudioMode QivXSND8Wrapper::GetDefaultPlatformAudioMode() {
    return AUDIO_MODE_STEREO;
}

eSndAudioMode QivXSND8Wrapper::SetSnd8RenderMode(eSndAudioMode mode) {
    if (!IsSoundEnabled) {
        SoundOff();
        return mode;
    }
    switch (mode) {
    case AUDIO_MODE_MONO:
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        SNDSYS_service();
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_MONO);
        break;
    case AUDIO_MODE_STEREO:
    case AUDIO_MODE_PROLOGIC:
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_PROLOGIC2);
        break;
    default:
        break;
    }
    return mode;
}

eSndAudioMode QivXSND8Wrapper::SetAudioRenderMode(eSndAudioMode mode) {
    if (!IsSoundEnabled) {
        SoundOff();
        return mode;
    }
    m_eCurrentAudioMode = mode;
    return SetSnd8RenderMode(mode);
}

bool QivXSND8Wrapper::Initialize() {
    if (!IsSoundEnabled) {
        SoundOff();
        return false;
    }
    // The interface registry runs on game audio's allocator; the library's
    // critical section is the registry's lock, so that the two exclude each
    // other with one lock.
    Snd::System::VectorToOvur6();
    if (!Ruri::System::IsInited()) {
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        Ruri::System::Init();
    }
    Snd::System::VectorToRuriMutex();
    Snd::System::SetMaxBanks(32);
    Snd::System::SetMaxStreams(10);
    m_pSoundHeap = static_cast<char *>(NokraMalloc(kHeapSize, "SND Heap", 0, bMemoryAlignmentFlags(64)));
    m_nHeapSize = m_pSoundHeap ? kHeapSize : 0;
    Snd::System::SetOutputSampleRate(Snd::DEVICE_MAIN, MAIN_SAMPLERATE);
    Snd::System::SetOutputSampleRate(Snd::DEVICE_IOP, 24000);
    const eSndAudioMode mode = GetDefaultPlatformAudioMode();
    m_eCurrentAudioMode = mode;
    m_eLastAudioMode = mode;
    SetAudioRenderMode(mode);
    Snd::System::SetVoices(Snd::DEVICE_MAIN, 12);
    Snd::System::SetVoices(Snd::DEVICE_IOP, 0);
    Snd::System::SetSndLoadsIopModules(false);
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, m_pSoundHeap, m_nHeapSize);
    Snd::Memory::SetHeapThreshold(Snd::DEVICE_MAIN, 1.0f);
    Snd::System::Init(kLibraryVersion);
    SndPlatformInitHasBeenCalled = 1;
    if (Snd::System::IsInited()) {
        const SNDSYSSET &s = sndgs.sso.set;
        const char *name = "";
        Snd::System::GetOutputModeName(Snd::outputmode, &name);
        bPrintf("Sound: %s, %d channel(s), mixer %d Hz (I/O processor %d Hz), voices %d mixer, %d I/O "
                "processor, %d hardware, %d banks, %d streams, heap %d bytes\n",
                name, s.outputchannels, s.outputrate, s.outputrateiopcpu, s.voicesmaincpu, s.voicesiopcpu,
                s.voicesspu, s.maxbanks, s.maxstreams, m_nHeapSize);
    } else {
        bPrintf("Sound: the sound library did not start; the game runs without sound\n");
    }
    return true;
}
