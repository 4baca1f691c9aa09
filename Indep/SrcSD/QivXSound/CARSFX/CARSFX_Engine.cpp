/*
 * Turns a car's engine speed, throttle and mixer output into the parameters of a sound module at
 * each ProcessUpdate. SetupLoadData queues the banks and sets SPU_or_EE, InitSFX builds the module
 * through CreateCar, and SetEngineParams fills mData and commits it. The granular engines run
 * SetSlivraParams in the middle of that update: it steers the synthesizers and writes the pitch
 * they reached back into m_SlivraRPM, so that the module follows the recordings. Controllers are
 * borrowed pointers; modules, synthesizers and their memory belong to the engine object.
 */
#include "QivXSound/CARSFX/CARSFX_Engine.hpp"

#include "Generated/AttribSys/engineaudio.hpp"
#include "Host/audio/Audio.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_HybridMotor.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Tunnel.hpp"
#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "QivXSound/Slivra/SlivraSynthesis.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cstdio>
#include <new>

int CARSFX_DARUEngine::sPitchOffsetCounter = 0;

SndBase *SndTypes::CreateCARSFX_DARUEngine(unsigned allocator) {
    return new ("CARSFX_DARUEngine", allocator == HIGH_ALLOCATOR)::CARSFX_DARUEngine();
}

namespace {

// The attributes of m_pQivXCar win and the physics car's are the fallback. The result is null when
// there is neither, so callers test it before each read.
const Attrib::Gen::engineaudio *EngineAudio(const SndBase &o) {
    if (o.m_pQivXCar && o.m_pQivXCar->GetEngineAttributes())
        return o.m_pQivXCar->GetEngineAttributes();
    const QivX_CarState *car = o.GetPhysCar();
    return car ? car->GetEngineInfo() : nullptr;
}

// Where this frame lies in a captured sound file (empty without one), so a
// logged engine can be found in the capture.
const char *CapturedAt(char *text, size_t size) {
    text[0] = 0;
    if (Host::Audio::IsCapturing())
        std::snprintf(text, size, ", captured sound at %.3f s",
                      static_cast<double>(Host::Audio::CapturedFrames()) / Host::Audio::kRate);
    return text;
}

} // namespace

CARSFX_EngineBase::~CARSFX_EngineBase() {
    // A virtual call in a destructor does not reach derived classes, so only the two modules go
    // here. What a derived engine owns must be released by its own destructor.
    Detach();
}

void CARSFX_EngineBase::InitSFX() {
    CARSFX::InitSFX();
}

void CARSFX_EngineBase::Detach() {
    // Each pointer is nulled after its delete, so a Detach followed by the destructor frees
    // nothing twice, and CreateCar can build a new module afterwards.
    delete m_pcsisCarCtrl;
    m_pcsisCarCtrl = nullptr;
    delete m_pTranny;
    m_pTranny = nullptr;
}

int CARSFX_EngineBase::CarID() const {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    return e ? e->CarID() : 0;
}

// Does nothing while a module exists. SPU_or_EE is read only here, which is why SetupLoadData has
// to set it earlier.
void CARSFX_EngineBase::CreateCar() {
    if (m_pcsisCarCtrl)
        return;
    Ruri::CARStruct d{};
    d.car_class = Clamp(CarID(), 0, 99);
    d.sPU_or_EE = Clamp(SPU_or_EE, 0, 2);
    // Members no engine object drives stay 0.
    d.tRQ_ENG = d.tRQ_LFO_AMP = d.tRQ_LFO_FREQ = d.pCH_LFO_AMP = d.pCH_LFO_FREQ = d.vOL_LFO_AMP =
        d.vOL_LFO_FREQ = 0;
    d.tWEAKERS_XOVER_IDLE_2_LO = d.tWEAKERS_XOVER_LO_2_MID = d.tWEAKERS_XOVER_MID_2_HI = 0;
    d.fILTERS_FILTER_Dist = 0;
    m_pcsisCarCtrl = new Ruri::CAR(d);
}

CARSFX_DARUEngine::CARSFX_DARUEngine() {
    // Each engine a step of 500 further round the five offsets from -1500.
    sPitchOffsetCounter = (sPitchOffsetCounter + 500) % 3000;
    // With the counter starting at 0 the first engine gets 500 - 1500 = -1000 and the next ones
    // -500, 0, 500 and 1000; then 3000 wraps to 0 and gives -1500.
    m_iAIPitchOffset = sPitchOffsetCounter - 1500;
}

int CARSFX_DARUEngine::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_ENGINE;
    case 1:
        return SFXCTL_3DCARPOS;
    default:
        return -1;
    }
}

void CARSFX_DARUEngine::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_ENGINE:
        m_pEngineCtl = static_cast<SFXCTL_Engine *>(ctl);
        break;
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    default:
        break;
    }
}

void CARSFX_DARUEngine::SetupLoadData() {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    const Attrib::StringKey bank = e ? e->DaruBank(0) : Attrib::StringKey{};
    // Without a bank the engine stays silent.
    if (!bank.GetString() || !bank.GetString()[0])
        return;
    SPU_or_EE = 0;
    const QivX_CarState *car = GetPhysCar();
    // Without a physics car the engine counts as the player's. AI racers and cops go to the other
    // slot type, so their banks do not take the player's.
    const Sound::Context c = car ? car->mContext : Sound::CONTEXT_PLAYER;
    const eBANK_SLOT_TYPE slot = c == Sound::CONTEXT_AIRACER || c == Sound::CONTEXT_COP
                                     ? eBANK_SLOT_AI_DARU_ENGINE
                                     : eBANK_SLOT_PLAYER_DARU_ENGINE;
    LoadAsset(bank, SNDPATH_ENGINE, SDT_DARU_ASYNCSPUMEM, slot, true);
}

void CARSFX_DARUEngine::InitSFX() {
    CARSFX_EngineBase::InitSFX();
    QivXSound::SetRuriName(this);
    CreateCar();
}

void CARSFX_DARUEngine::SetEngineParams() {
    if (!m_pEngineCtl)
        return;
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    // The controller's ratio is spread over the car's own range: with 1000 and 8000 rpm a ratio of
    // 0.5 gives 0.5 * 7000 + 1000 = 4500. Without attributes both ends are 0 and so is the rpm.
    const float lo = e ? e->MinRPM() : 0.0f, hi = e ? e->MaxRPM() : 0.0f;
    const float rpm = m_pEngineCtl->mRPMRatio[1] * (hi - lo) + lo;
    int v = 0;
    if (m_pcsisCarCtrl) {
        PitchMultipli = static_cast<float>(GetDMixOutput(7, Tarvel::DMixIO::DMX_PITCH)) / 4096.0f;
        v = Vol(2);
        SetDMIX_Input(2, v);
    }
    // Each call closes about a third of the gap: a throttle jump from 0 to 1 reads 0.33, 0.55 and
    // 0.70 on three calls. Elapsed time plays no part, so more frequent updates smooth faster.
    // This goes on without a module too.
    mThrottleSmoother += (m_pEngineCtl->mThrottle - mThrottleSmoother) * 0.33f;
    if (!m_pcsisCarCtrl)
        return;
    Ruri::CARStruct &d = m_pcsisCarCtrl->mData;
    // The module counts volume down from full scale: v = 32767 gives 32766 - 32767 = -1, v = 16384
    // gives -16384 and v = 0 gives -32767.
    const int a = Clamp(((v * 32767) >> 15) - 32767, -32767, 0);
    d.vOL_ENG = d.vOL_EXH = a;
    d.rPM = ClampF(rpm, 0, 10000);
    // The multiplier, 1.0 at a mixer pitch of 4096, acts on the offset raised by 16000. At 1.0 an
    // offset of -1000 comes out as 15000 - 16000 = -1000; at 1.1 it becomes 16500 - 16000 = 500.
    d.cOMMON_PARAMETERS_PITCH_OFFSET =
        ClampF(static_cast<float>(m_iAIPitchOffset + 16000) * PitchMultipli - 16000.0f, -16383, 16383);
    d.tORQUE = ClampF(mThrottleSmoother * 1024.0f, 0, 1024);
    d.cOMMON_PARAMETERS_ROTATION = 0;
    d.cOMMON_PARAMETERS_AZIMUTH = Azim(0, 65536);
    m_pcsisCarCtrl->CommitMemberData();
    if (gLogSound && ++mLogFrame % 3 == 0) {
        char captured[48];
        SndLog("engine %s %d: rpm %d, volume %d, pitch offset %d, torque %d%s", GetTypeName(), objectID,
               d.rPM, v, d.cOMMON_PARAMETERS_PITCH_OFFSET, d.tORQUE, CapturedAt(captured, sizeof(captured)));
    }
}

// ---- The granular engines

SndBase *SndTypes::CreateCARSFX_SingleSlivraEng(unsigned allocator) {
    return new ("CARSFX_SingleSlivraEng", allocator == HIGH_ALLOCATOR)::CARSFX_SingleSlivraEng();
}

SndBase *SndTypes::CreateCARSFX_DualSlivraEng(unsigned allocator) {
    return new ("CARSFX_DualSlivraEng", allocator == HIGH_ALLOCATOR)::CARSFX_DualSlivraEng();
}

namespace {

// The sound library's lock, held for a scope.
struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
    Critical(const Critical &) = delete;
    Critical &operator=(const Critical &) = delete;
};

bool HasText(const Attrib::StringKey &k) {
    return k.GetString() && k.GetString()[0];
}

} // namespace

CARSFX_SlivraEngine::~CARSFX_SlivraEngine() {
    // All four slots are walked, used or not. The order matters: the voice is stopped while its
    // synthesizer exists, and the synthesizer goes before the recording data and the block it
    // works on. The block returns to the audio memory manager it came from.
    for (stSlivraData &s : m_SlivraData) {
        if (s.mSynth) {
            s.mSynth->StopSynthesis();
            delete s.mSynth;
        }
        delete s.mSynthData;
        if (s.mSynthBlock)
            gAudioMemoryManager.FreeMemory(s.mSynthBlock);
        s = stSlivraData();
    }
}

int CARSFX_SlivraEngine::UsedSlots() const {
    // The car's engine type takes precedence over the class of this object. A type that is neither
    // granular kind gives 0, so StartupSlivra opens no slot; only without a car does the object's
    // own type decide.
    if (m_pQivXCar)
        return m_pQivXCar->m_EngineType == eSLIVRA_ENG_DUAL     ? 2
               : m_pQivXCar->m_EngineType == eSLIVRA_ENG_SINGLE ? 1
                                                                : 0;
    return GetTypeInfo() == &SndTypes::CARSFX_DualSlivraEng ? 2 : 1;
}

int CARSFX_SlivraEngine::GetController(int i) {
    static const int kControllers[] = {SFXCTL_ENGINE, SFXCTL_HYBRID_MOTOR, SFXCTL_TUNNEL, SFXCTL_3DCARPOS,
                                       SFXCTL_DRIVETRAIN};
    return i >= 0 && i < 5 ? kControllers[i] : -1;
}

void CARSFX_SlivraEngine::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_ENGINE:
        m_pEngineCtl = static_cast<SFXCTL_Engine *>(ctl);
        break;
    case SFXCTL_HYBRID_MOTOR:
        m_pHybridEngCtl = static_cast<SFXCTL_HybridMotor *>(ctl);
        break;
    case SFXCTL_TUNNEL:
        m_pTunnelCtl = static_cast<SFXCTL_Tunnel *>(ctl);
        break;
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    case SFXCTL_DRIVETRAIN:
        m_pShiftingCtl = static_cast<SFXCTL_Drivetrain *>(ctl);
        break;
    default:
        break;
    }
}

// Finds a recording in the asset list by the hash of its name and returns the memory it was loaded
// to, which the caller does not own. `size` is cleared first, so a null result from any early
// return comes with size 0.
void *CARSFX_SlivraEngine::GetSlivraData(Attrib::StringKey name, int *size) {
    if (size)
        *size = 0;
    if (!gDARUMgr || !HasText(name))
        return nullptr;
    const int index = gDARUMgr->IsAssetInList(Attrib::StringKey{Attrib::StringHash32(name.GetString()), {}});
    if (index < 0)
        return nullptr;
    const stSndDataLoadParams &r = g_SndAssetList[index];
    if (!r.bResolvedSync && !r.bResolvedAsync)
        return nullptr;
    if (size)
        *size = r.nSize;
    return r.mBankSlot ? static_cast<void *>(r.mBankSlot->MAINmemLocation) : static_cast<void *>(r.pmem);
}

// Brings up the used slots in stages, each behind its own check, so a call after Detach reuses the
// data object, block and synthesizer and just starts the voice again. An early return leaves
// SlivraInitialized as it was; while that is false, SetSlivraParams does nothing.
void CARSFX_SlivraEngine::StartupSlivra() {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    const int slots = UsedSlots();
    for (int i = 0; i < slots; ++i) {
        const Attrib::StringKey name = !e       ? Attrib::StringKey{}
                                       : i == 0 ? e->Filename_SlivraAccel()
                                                : e->Filename_SlivraDecel();
        int size = 0;
        void *data = GetSlivraData(name, &size);
        // Without its recording the engine is the module's alone.
        if (!data)
            return;
        stSlivraData &s = m_SlivraData[i];
        if (!s.mSynthData)
            s.mSynthData = new ("AUD: Slivra synth data") SlivraSynthData();
        if (!s.mSynthBlock)
            s.mSynthBlock = gAudioMemoryManager.AllocateMemory(SlivraSynthesis::GetMemblockSize(),
                                                               "AUD: Slivra synth workspace", false);
        if (!s.mSynth && s.mSynthBlock)
            s.mSynth = new ("AUD: Slivra synth object")
                SlivraSynthesis(s.mSynthBlock, SlivraSynthesis::GetMemblockSize());
        if (!s.mSynthData || !s.mSynth)
            return;
        if (!s.mSynthData->BindToData(data, size)) {
            bPrintf("AUD: %s%s refused: %s; that recording stays silent\n", kSndDataPaths[SNDPATH_SLIVRA],
                    name.GetString(), s.mSynthData->Problem());
            // One refused recording does not hold back the other. On a fresh slot the handle stays
            // -1, which SetVoice skips, and both frequencies stay 0.
            continue;
        }
        if (!s.mSynth->SetSynthData(*s.mSynthData))
            continue;
        s.mMinFrequency = s.mSynthData->GetMinFrequency();
        s.mMaxFrequency = s.mSynthData->GetMaxFrequency();
        // A voice that still has its handle is not started again, as that would overwrite the
        // handle needed to control it.
        if (s.mSNDhandle < 0)
            s.mSNDhandle =
                s.mSynth->StartSynthesis(s.mMinFrequency, s.mSynthBlock, SlivraSynthesis::GetMemblockSize());
    }
    SlivraInitialized = true;
}

void CARSFX_SlivraEngine::InitSFX() {
    CARSFX_EngineBase::InitSFX();
    InitializeEngine();
    Enable();
}

void CARSFX_SlivraEngine::InitializeEngine() {
    StartupSlivra();
    CreateCar();
    const QivX_CarState *car = GetPhysCar();
    if (!car || car->mContext != Sound::CONTEXT_PLAYER)
        return;
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    if (!e || !e->Tranny() || m_pTranny)
        return;
    Ruri::CAR_TRANNYStruct d{};
    // The class range ends at 60 here but at 99 in CreateCar, so a CarID of 80 becomes 60 for this
    // module and stays 80 for the other.
    d.car_class = Clamp(CarID(), 0, 60);
    d.rEVERB_AND_FILTERS_LoPass = 25000;
    d.rEVERB_AND_FILTERS_Dry = 32767;
    m_pTranny = new Ruri::CAR_TRANNY(d);
}

void CARSFX_SlivraEngine::Detach() {
    for (int i = 0; i < 4; ++i) {
        stSlivraData &s = m_SlivraData[i];
        // The handle is given up only when StopSynthesis returns 0; otherwise it stays, and
        // StartupSlivra will not start a second voice over it. The synthesizer and its block are
        // kept for the next start or the destructor.
        if (s.mSynth && s.mSNDhandle >= 0 && s.mSynth->StopSynthesis() == 0)
            s.mSNDhandle = -1;
    }
    SlivraInitialized = false;
    CARSFX_EngineBase::Detach();
}

void CARSFX_SlivraEngine::SetVoice(int i, int volume, int azimuth, float ratio, int lowpass, int dry,
                                   int effect) {
    const int h = m_SlivraData[i].mSNDhandle;
    if (h < 0)
        return;
    SNDvol(h, volume);
    SND3dpos(h, azimuth, 0);
    // With both factors at 1.0 the result is 4096, the unchanged pitch; a ratio of 0.75 gives
    // 3072.
    SNDpitchmult(h, ClampF(ratio * PitchMultipli * 4096.0f, 0, 65535));
    SNDCTRL_lowpass(h, lowpass);
    SNDCTRL_drylevel(h, dry);
    SNDfxlevel(h, 0, effect);
}

void CARSFX_SlivraEngine::SetEngineParams() {
    if (!IsEnabled() || !m_pHybridEngCtl)
        return;
    // The order counts from here on: SetVoice uses PitchMultipli, so it is refreshed before
    // SetSlivraParams, and that call replaces the wanted rpm in m_SlivraRPM with the one the
    // synthesizer plays. The module and the redline test below work on the replaced value.
    m_SlivraRPM = m_pHybridEngCtl->m_SlivraScaledRPM;
    PitchMultipli = static_cast<float>(GetDMixOutput(7, Tarvel::DMixIO::DMX_PITCH)) / 4096.0f;
    SetSlivraParams();
    const int v = Vol(2);
    int redline = 0;
    if (m_pcsisCarCtrl) {
        Ruri::CARStruct &d = m_pcsisCarCtrl->mData;
        const int e = (m_pHybridEngCtl->m_EngVolDARU * v) >> 15;
        d.vOL_ENG = d.vOL_EXH = Clamp(((e * 32767) >> 15) - 32767, -32767, 0);
        if (m_pEngineCtl)
            mThrottleSmoother += (m_pEngineCtl->mThrottle - mThrottleSmoother) * 0.33f;
        d.rPM = ClampF(m_SlivraRPM, 0, 10000);
        d.cOMMON_PARAMETERS_PITCH_OFFSET = ClampF(PitchMultipli * 16383.0f - 16383.0f, -16383, 16383);
        d.tORQUE = ClampF(mThrottleSmoother * 1024.0f, 0, 1024);
        d.cOMMON_PARAMETERS_AZIMUTH = Azim(0, 65536);
        // The redline: ramps in over 50 ms each time the top of the recording
        // is reached, gone at once below it.
        const int R = (m_pHybridEngCtl->m_EngVolRedLine * Vol(14)) >> 15;
        // The threshold lies 100 below the top of slot 0's recording: with a top of 8000 the
        // redline sets in above 7900. The flag marks the entry, so the start time is taken once
        // and the ramp does not restart at each update.
        if (m_SlivraRPM > m_SlivraData[0].mMaxFrequency - 100.0f) {
            if (!(mFlags & REDLINE)) {
                mFlags |= REDLINE;
                mT_RedlineStart = WorldTimer;
            }
            // One unit of packed time counts as 0.00025 s, so 100 units make t = 0.025, T about
            // 16383 and the redline half of R. From 200 units on t stays at 0.05 and T at 32767.
            float t = static_cast<float>((WorldTimer - mT_RedlineStart).GetPackedTime()) * 0.00025f;
            t = t < 0.05f ? t : 0.05f;
            const uint32_t T = static_cast<uint32_t>(bFloatToInt(t * 655340.0f));
            redline = static_cast<int>((static_cast<uint32_t>(R) * T) >> 15);
            SetDMIX_Input(0, static_cast<int>(T));
        } else {
            mFlags &= static_cast<uint8_t>(~REDLINE);
            SetDMIX_Input(0, 0);
        }
        d.mAX_RPM = Clamp(redline, 0, 32767);
        // Without a tunnel controller the sound is fully dry: fX_DRY becomes 0, the top of its
        // scale, and fX_AMOUNT 0.
        const int dryVol = m_pTunnelCtl ? m_pTunnelCtl->m_DARUDryVol : 32767;
        const int wetVol = m_pTunnelCtl ? m_pTunnelCtl->m_DARUWetVol : 0;
        d.fX_DRY = Clamp(dryVol - 32767, -32767, 0);
        d.fX_AMOUNT = Clamp((v * wetVol) >> 15, 0, 32767);
        const int distance = m_pEngineCtl ? m_pEngineCtl->m_DistanceFltr : 25000;
        const int freq = Freq(8);
        // The lower cutoff wins: a distance value of 8000 against 12000 from the mixer gives 8000.
        d.fILTERS_FILTER = Clamp(distance < freq ? distance : freq, 0, 25000);
        d.fILTERS_FILTER_RND = m_pHybridEngCtl->m_bAEMSLPF ? 11000 : 0;
        d.fILTERS_FILTER_Trig = 0;
        m_pcsisCarCtrl->CommitMemberData();
    }
    if (m_pTranny) {
        Ruri::CAR_TRANNYStruct &t = m_pTranny->mData;
        const QivX_CarState *car = GetPhysCar();
        t.magnitude = ClampF((car ? car->mFWSpeed : 0.0f) * TRANNY_SCALER, 0, 10000);
        t.vOL = Vol(4);
        t.aZIMUTH = Azim(0, 65536);
        t.pITCH_OFFSET = Clamp(GetDMixOutput(7, Tarvel::DMixIO::DMX_PITCH), -16383, 16383);
        t.rEVERB_AND_FILTERS_LoPass = Freq(8);
        t.rEVERB_AND_FILTERS_Wet = Clamp(m_pTunnelCtl ? m_pTunnelCtl->m_DARUWetVol : 0, 0, 32767);
        t.rEVERB_AND_FILTERS_Dry = Clamp(m_pTunnelCtl ? m_pTunnelCtl->m_DARUDryVol : 32767, 0, 32767);
        t.single_Shot = car && car->mDriveline.mClutchPos < 1.0f ? 1 : 0;
        m_pTranny->CommitMemberData();
    }
    if (gLogSound && ++mLogFrame % 3 == 0) {
        const SlivraSynthesis *s = m_SlivraData[0].mSynth;
        char captured[48];
        SndLog("engine %s %d: granular target rpm %.0f, voice pitch %.1f Hz, volumes accel %d decel %d "
               "module %d "
               "redline %d%s",
               GetTypeName(), objectID, static_cast<double>(m_pHybridEngCtl->m_SlivraScaledRPM),
               static_cast<double>(s ? s->GetCurrentPitch() : 0.0f), m_EngAccelVol, m_EngDecelVol, v, redline,
               CapturedAt(captured, sizeof(captured)));
    }
}

void CARSFX_SingleSlivraEng::SetupLoadData() {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    LoadAsset((e ? e->BankName_mainRAM() : Attrib::StringKey{}), SNDPATH_ENGINE, SDT_DARU_AUDIOMEM,
              eBANK_SLOT_PLAYER_DARU_ENGINE, true);
    // CreateCar later hands this 1 to the module, where the DARU engine passes 0.
    SPU_or_EE = 1;
    LoadAsset((e ? e->Filename_SlivraAccel() : Attrib::StringKey{}), SNDPATH_SLIVRA, SDT_GENERIC_DATA,
              eBANK_SLOT_PLAYER_SLVA_ENGINE, true);
}

void CARSFX_DualSlivraEng::SetupLoadData() {
    SPU_or_EE = 1;
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    LoadAsset((e ? e->BankName_mainRAM() : Attrib::StringKey{}), SNDPATH_ENGINE, SDT_DARU_AUDIOMEM,
              eBANK_SLOT_PLAYER_DARU_ENGINE, true);
    LoadAsset((e ? e->Filename_SlivraAccel() : Attrib::StringKey{}), SNDPATH_SLIVRA, SDT_GENERIC_DATA,
              eBANK_SLOT_PLAYER_SLVA_ENGINE, true);
    LoadAsset((e ? e->Filename_SlivraDecel() : Attrib::StringKey{}), SNDPATH_SLIVRA, SDT_GENERIC_DATA,
              eBANK_SLOT_PLAYER_SLVD_ENGINE, true);
}

void CARSFX_SingleSlivraEng::SetSlivraParams() {
    if (!SlivraInitialized || !m_pHybridEngCtl)
        return;
    stSlivraData &s = m_SlivraData[0];
    const int v = Vol(3);
    // The synthesizer is never asked for less than the recording's lowest frequency; the rest
    // comes from pitching the voice down. With a minimum of 1200 and a target of 900, r is 0.75
    // and the synthesizer is held at 1200. The test against 0 rules out a division by zero.
    const float r =
        m_SlivraRPM < s.mMinFrequency && s.mMinFrequency > 0.0f ? m_SlivraRPM / s.mMinFrequency : 1.0f;
    // Two 15-bit factors come down to the range 0 to 127: full scale on both gives 32767 * 32767
    // >> 23 = 127, and 16384 for one of them gives 63.
    m_EngAccelVol = Clamp((m_pHybridEngCtl->m_EngVolAccelSlivra * v) >> 23, 0, 127);
    const int dry = Clamp((m_pTunnelCtl ? m_pTunnelCtl->m_SlivraDryVol : 32767) >> 8, 0, 127);
    const int effect = Clamp(((m_pTunnelCtl ? m_pTunnelCtl->m_SlivraWetVol : 0) * v) >> 23, 0, 127);
    {
        Critical lock;
        SetVoice(0, m_EngAccelVol, Azim(0, 65536), r, bFloatToInt(m_pHybridEngCtl->m_SlivraLPFVal), dry,
                 effect);
    }
    if (!s.mSynth)
        return;
    s.mSynth->UpdateFrequency(m_SlivraRPM > s.mMinFrequency ? m_SlivraRPM : s.mMinFrequency, 60.0f);
    // The pitch in Hz times 120 gives rpm, and r puts back the part made by pitching the voice: 10
    // Hz with r = 0.75 is 10 * 0.75 * 120 = 900.
    m_SlivraRPM = s.mSynth->GetCurrentPitch() * r * 120.0f;
}

void CARSFX_DualSlivraEng::SetSlivraParams() {
    if (!SlivraInitialized || !m_pHybridEngCtl)
        return;
    stSlivraData &s = m_SlivraData[0];
    const int v = Vol(3);
    const float r =
        m_SlivraRPM < s.mMinFrequency && s.mMinFrequency > 0.0f ? m_SlivraRPM / s.mMinFrequency : 1.0f;
    m_EngAccelVol = Clamp((m_pHybridEngCtl->m_EngVolAccelSlivra * v) >> 23, 0, 127);
    m_EngDecelVol = Clamp((m_pHybridEngCtl->m_EngVolDecelSlivra * v) >> 23, 0, 127);
    const int dry = Clamp((m_pTunnelCtl ? m_pTunnelCtl->m_SlivraDryVol : 32767) >> 8, 0, 127);
    const int effect = Clamp(((m_pTunnelCtl ? m_pTunnelCtl->m_SlivraWetVol : 0) * v) >> 23, 0, 127);
    const int lpf = bFloatToInt(m_pHybridEngCtl->m_SlivraLPFVal);
    const int freq = Freq(8);
    // The mixer's filter counts here too and the lower value wins, while the single engine takes
    // the controller's value alone.
    const int lowpass = lpf < freq ? lpf : freq;
    const int azimuth = Azim(0, 65536);
    {
        // Both voices are set under one lock, so the pair changes as one step.
        Critical lock;
        SetVoice(0, m_EngAccelVol, azimuth, r, lowpass, dry, effect);
        SetVoice(1, m_EngDecelVol, azimuth, r, lowpass, dry, effect);
    }
    // Slot 0's minimum bounds the target for both synthesizers. Giving them the same target keeps
    // the two recordings at one speed while their volumes differ.
    const float target = m_SlivraRPM > s.mMinFrequency ? m_SlivraRPM : s.mMinFrequency;
    if (s.mSynth)
        s.mSynth->UpdateFrequency(target, 60.0f);
    if (m_SlivraData[1].mSynth)
        m_SlivraData[1].mSynth->UpdateFrequency(target, 60.0f);
    if (s.mSynth)
        m_SlivraRPM = s.mSynth->GetCurrentPitch() * r * 120.0f;
}
