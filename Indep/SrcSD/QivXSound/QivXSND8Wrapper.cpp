/*
 * Starts the sound library with its limits, heap and output mode, and re-initialises it when the
 * player's audio option changes. Initialize sets up the slot pool and the registry first, then the
 * library's settings, then the library itself. After that Update polls the option through
 * HasAudioModeChanged, silences the streams and calls ReInit. m_eCurrentAudioMode is the mode to
 * apply, m_eLastAudioMode the option value last seen.
 */
#include "QivXSound/QivXSND8Wrapper.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndi.hpp"

int MAIN_SAMPLERATE = 36000;

namespace {

constexpr int32_t kHeapSize = 0x29000;
constexpr int kLibraryVersion = 0x90A00;
constexpr int kAudioModeOption = 5066;

// Leaves IsSoundEnabled alone: when Initialize fails, QivXSound::InitializeDriver clears that flag
// on seeing false.
void SoundOff() {
    IsSpeechEnabled = 0;
    IsNISAudioEnabled = 0;
    IsAudioStreamingEnabled = 0;
}

// The audio option of the data layer; false while no options answer.
bool ReadAudioOption(eSndAudioMode &mode) {
    int value = 0;
    if (!gTheDALManager.GetInt(kAudioModeOption, value))
        return false;
    // Written on success alone, so a caller's value survives when no option answers; ReInit and
    // HasAudioModeChanged both count on that.
    mode = static_cast<eSndAudioMode>(value);
    return true;
}

} // namespace

QivXSND8Wrapper::QivXSND8Wrapper()
    : m_pSoundHeap(nullptr), m_pSoundHardwareHeap(nullptr), m_pStreamBuff(nullptr), m_nHeapSize(0),
      m_nStreamSize(0), m_eCurrentAudioMode(AUDIO_MODE_STEREO), m_eLastAudioMode(AUDIO_MODE_STEREO) {
    nRuriSlotPoolSizes = 136;
    pRuriSlotPools = nullptr;
}

QivXSND8Wrapper::~QivXSND8Wrapper() {
    if (pRuriSlotPools)
        bDeleteSlotPool(pRuriSlotPools);
    pRuriSlotPools = nullptr;
    // The library keeps its heap while it runs.
    if (m_pSoundHeap && !Snd::System::IsInited())
        gAudioMemoryManager.FreeMemory(m_pSoundHeap);
    m_pSoundHeap = nullptr;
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
    // Both options give the same output mode, yet a change from one to the other still counts as a
    // change in Update and re-initialises the library.
    case AUDIO_MODE_STEREO:
    case AUDIO_MODE_PROLOGIC:
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_PROLOGIC2);
        break;
    // A stored option outside 0 to 2 leaves the library's output mode as it is.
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

eSndAudioMode QivXSND8Wrapper::SetAudioModeFromMemoryCard(eSndAudioMode mode) {
    if (!IsSoundEnabled) {
        SoundOff();
        return mode;
    }
    // m_eLastAudioMode is left alone, so the next HasAudioModeChanged still compares the option
    // with the old value and can report the change.
    m_eCurrentAudioMode = mode;
    return mode;
}

bool QivXSND8Wrapper::HasAudioModeChanged() {
    if (!IsSoundEnabled) {
        SoundOff();
        return false;
    }
    eSndAudioMode mode = m_eLastAudioMode;
    if (!ReadAudioOption(mode) || mode == m_eLastAudioMode)
        return false;
    // Moving the last mode along makes one change count once; otherwise Update would re-initialise
    // the library in each frame.
    m_eLastAudioMode = mode;
    m_eCurrentAudioMode = mode;
    return true;
}

void QivXSND8Wrapper::ReInit() {
    if (!IsSoundEnabled) {
        SoundOff();
        return;
    }
    // The result can be ignored: with no answer the mode recorded earlier is applied.
    ReadAudioOption(m_eCurrentAudioMode);
    SetSnd8RenderMode(m_eCurrentAudioMode);
    Snd::System::ReInit();
}

void QivXSND8Wrapper::Update() {
    if (!HasAudioModeChanged())
        return;
    // The state is held over the whole re-initialisation and lowered at the end; an early return
    // added in between would leave it active.
    SetSoundControlState(true, SNDSTATE_ERROR, "Change Audio Mode");
    if (g_pQivXSound)
        if (QivXS_StreamManager *m = g_pQivXSound->GetStreamManager())
            for (int type = STYPE_PA_SPEECH; type < STYPE_MAX; ++type)
                if (QivXS_StreamChannel *c = m->GetStreamChannel(type)) {
                    // Stopped and purged before ReInit, so that no channel carries a running
                    // stream across it.
                    c->Stop();
                    c->PurgeStream();
                }
    ReInit();
    SndLog("audio mode %d: the library is re-initialised", static_cast<int>(m_eCurrentAudioMode));
    SetSoundControlState(false, SNDSTATE_ERROR, "Change Audio Mode");
}

bool QivXSND8Wrapper::Initialize() {
    if (!IsSoundEnabled) {
        SoundOff();
        return false;
    }
    pRuriSlotPools = bNewSlotPool(nRuriSlotPoolSizes, 256, "AUD:Ruri SlotPools",
                                  AudioMemoryPool < 0 ? 0 : AudioMemoryPool);
    if (!Ruri::System::IsInited()) {
        // The allocator has to be in place before Init, so that the registry's memory comes from
        // it from the start.
        Ruri::System::SetAllocator(&g_RURICoreAllocator);
        Ruri::System::Init();
    }
    // The library's critical section becomes the registry's lock, so the two
    // exclude each other with one lock.
    Snd::System::VectorToRuriMutex();
    Snd::System::VectorToOvur6();
    // The limits, rates, voices and heap are given before Snd::System::Init; the values in force
    // afterwards are read back from sndgs for the print below.
    Snd::System::SetMaxBanks(32);
    Snd::System::SetMaxStreams(10);
    m_pSoundHeap = gAudioMemoryManager.AllocateMemoryChar(kHeapSize, "SND Heap", false);
    // The size follows the pointer, so a failed allocation hands the library a null heap of 0
    // bytes and not a false size.
    m_nHeapSize = m_pSoundHeap ? kHeapSize : 0;
    Snd::System::SetOutputSampleRate(Snd::DEVICE_MAIN, MAIN_SAMPLERATE);
    Snd::System::SetOutputSampleRate(Snd::DEVICE_IOP, 24000);
    const eSndAudioMode mode = GetDefaultPlatformAudioMode();
    m_eCurrentAudioMode = mode;
    // Both modes start as stereo (1), so a saved mono option (0) differs at the first Update that
    // can read it and is applied there.
    m_eLastAudioMode = mode;
    SetAudioRenderMode(mode);
    Snd::System::SetVoices(Snd::DEVICE_MAIN, 12);
    Snd::System::SetVoices(Snd::DEVICE_IOP, 0);
    Snd::System::SetSndLoadsIopModules(false);
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, m_pSoundHeap, m_nHeapSize);
    Snd::Memory::SetHeapThreshold(Snd::DEVICE_MAIN, 1.0f);
    const int result = Snd::System::Init(kLibraryVersion);
    if (result < 0 || !Snd::System::IsInited()) {
        bPrintf("AUD: the sound library did not start (%d); the game runs without sound\n", result);
        SoundOff();
        // The heap and slot pool stay allocated here; the destructor gives them back, the heap
        // because the library is not running.
        return false;
    }
    SndPlatformInitHasBeenCalled = 1;
    const SNDSYSSET &s = sndgs.sso.set;
    const char *name = "";
    Snd::System::GetOutputModeName(Snd::outputmode, &name);
    bPrintf("Sound: %s, %d channel(s), mixer %d Hz (I/O processor %d Hz), voices %d mixer, %d I/O "
            "processor, %d hardware, %d banks, %d streams, heap %d bytes\n",
            name, s.outputchannels, s.outputrate, s.outputrateiopcpu, s.voicesmaincpu, s.voicesiopcpu,
            s.voicesspu, s.maxbanks, s.maxstreams, m_nHeapSize);
    return true;
}
