#include "QivXSound/CARSFX/CARSFX_Engine.hpp"

#include "Generated/AttribSys/engineaudio.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <new>

int CARSFX_DARUEngine::sPitchOffsetCounter = 0;

SndBase *SndTypes::CreateCARSFX_DARUEngine(unsigned allocator) {
    return new ("CARSFX_DARUEngine", allocator == HIGH_ALLOCATOR)::CARSFX_DARUEngine();
}

namespace {

const Attrib::Gen::engineaudio *EngineAudio(const SndBase &o) {
    if (o.m_pQivXCar && o.m_pQivXCar->GetEngineAttributes())
        return o.m_pQivXCar->GetEngineAttributes();
    const QivX_CarState *car = o.GetPhysCar();
    return car ? car->GetEngineInfo() : nullptr;
}

} // namespace

CARSFX_EngineBase::~CARSFX_EngineBase() {
    Detach();
}

void CARSFX_EngineBase::InitSFX() {
    CARSFX::InitSFX();
}

void CARSFX_EngineBase::Detach() {
    delete m_pcsisCarCtrl;
    m_pcsisCarCtrl = nullptr;
    delete m_pTranny;
    m_pTranny = nullptr;
}

int CARSFX_EngineBase::CarID() const {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    return e ? e->CarID() : 0;
}

void CARSFX_EngineBase::CreateCar() {
    if (m_pcsisCarCtrl)
        return;
    Ruri::CARStruct d{};
    d.car_class = Clamp(CarID(), 0, 99);
    d.sPU_or_EE = Clamp(SPU_or_EE, 0, 2);
    m_pcsisCarCtrl = new Ruri::CAR(d);
}

CARSFX_DARUEngine::CARSFX_DARUEngine() {
    // Each engine a step of 500 further round the five offsets from -1500.
    sPitchOffsetCounter = (sPitchOffsetCounter + 500) % 3000;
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
    const float lo = e ? e->MinRPM() : 0.0f, hi = e ? e->MaxRPM() : 0.0f;
    const float rpm = m_pEngineCtl->mRPMRatio[1] * (hi - lo) + lo;
    int v = 0;
    if (m_pcsisCarCtrl) {
        PitchMultipli = static_cast<float>(GetDMixOutput(7, Tarvel::DMixIO::DMX_PITCH)) / 4096.0f;
        v = Vol(2);
        SetDMIX_Input(2, v);
    }
    mThrottleSmoother += (m_pEngineCtl->mThrottle - mThrottleSmoother) * 0.33f;
    if (!m_pcsisCarCtrl)
        return;
    Ruri::CARStruct &d = m_pcsisCarCtrl->mData;
    const int a = Clamp(((v * 32767) >> 15) - 32767, -32767, 0);
    d.vOL_ENG = d.vOL_EXH = a;
    d.rPM = ClampF(rpm, 0, 10000);
    d.cOMMON_PARAMETERS_PITCH_OFFSET =
        ClampF(static_cast<float>(m_iAIPitchOffset + 16000) * PitchMultipli - 16000.0f, -16383, 16383);
    d.tORQUE = ClampF(mThrottleSmoother * 1024.0f, 0, 1024);
    d.cOMMON_PARAMETERS_ROTATION = 0;
    d.cOMMON_PARAMETERS_AZIMUTH = Azim(0, 65536);
    m_pcsisCarCtrl->CommitMemberData();
    if (gLogSound && ++mLogFrame % 3 == 0)
        SndLog("engine %s %d: rpm %d, volume %d, pitch offset %d, torque %d", GetTypeName(), objectID, d.rPM,
               v, d.cOMMON_PARAMETERS_PITCH_OFFSET, d.tORQUE);
}
