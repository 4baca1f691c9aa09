/*
 * Follows the car's nitrous flag and turns its changes into the start and stop of one sound
 * module, with a second module for the purge. UpdateParams detects the changes and calls Play,
 * Stop or PlayPurge; ProcessUpdate then feeds the living modules from the mixer and deletes those
 * that have ended. Stop only asks the module to end, so the pointer stays set until ProcessUpdate
 * finds its reference count below 2.
 */
#include "QivXSound/CARSFX/CARSFX_Nitrous.hpp"

#include "Animation/NIS.hpp"
#include "Generated/AttribSys/nosfx.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"

#include <new>

SndBase *SndTypes::CreateCARSFX_Nitrous(unsigned allocator) {
    return new ("CARSFX_Nitrous", allocator == HIGH_ALLOCATOR)::CARSFX_Nitrous();
}

namespace {

// A cinematic's own sound stands in for the car's.
bool InCinematic() {
    return INIS::mInstance != nullptr;
}

} // namespace

CARSFX_Nitrous::~CARSFX_Nitrous() {
    Destroy();
}

void CARSFX_Nitrous::AttachController(SFXCTL *ctl) {
    if (ctl && ctl->GetTypeInfo()->Index() == SFXCTL_3DCARPOS)
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
}

void CARSFX_Nitrous::SetupSFX(CSTATE_Base *state) {
    CARSFX::SetupSFX(state);
    m_NitrousPitchBoost.Initialize(0.0f, 0.0f, 0.0f, LINEAR);
}

void CARSFX_Nitrous::SetupLoadData() {
    const QivX_CarState *car = GetPhysCar();
    const Attrib::Gen::nosfx *n = car ? car->GetNOSInfo() : nullptr;
    const char *name = n ? n->BankName().GetString() : nullptr;
    // Only a named bank is queued. Without one there is no load to wait for, so InitSFX runs at
    // once and the object is still enabled.
    if (name && name[0])
        LoadAsset(n->BankName(), SNDPATH_NOS, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_NOS, true);
    else
        InitSFX();
}

void CARSFX_Nitrous::InitSFX() {
    CARSFX::InitSFX();
    Enable();
}

void CARSFX_Nitrous::Destroy() {
    delete m_NitrousControl;
    m_NitrousControl = nullptr;
    delete m_NitrousPurge;
    m_NitrousPurge = nullptr;
}

void CARSFX_Nitrous::UpdateParams(float dt) {
    // Stands before the early return, so the ramp moves on even while the object is disabled.
    m_NitrousPitchBoost.Update(dt);
    QivX_CarState *car = GetPhysCar();
    if (!car || !IsEnabled() || !m_pStateBase || m_pStateBase->m_eStateType != eMM_PLAYERCAR)
        return;
    if (eNitrousState == SFX_NITROUS_NONE && car->mEngine.mNOSFlag) {
        // The state turns to on even if Play returns early because sound is off, so a start is
        // tried once for each time the flag rises.
        eNitrousState = SFX_NITROUS_ON;
        Play(0);
        m_NitrousPitchBoost.Initialize(0.0f, 1.0f, 400.0f, LINEAR);
    } else if (eNitrousState == SFX_NITROUS_ON && !car->mEngine.mNOSFlag) {
        if (m_NitrousControl)
            Stop();
        // The way down begins at the value reached so far, so a short burst that got to 0.4 falls
        // from 0.4 and does not jump to 1 first.
        m_NitrousPitchBoost.Initialize(m_NitrousPitchBoost.GetValue(), 0.0f, 1000.0f, LINEAR);
        eNitrousState = SFX_NITROUS_NONE;
    }
    // PlayPurge clears the empty flag. While an earlier purge is still held the flag stays set,
    // and the new purge starts once ProcessUpdate has dropped the old one.
    if (car->GetNosEmptyFlag() && !m_NitrousPurge)
        PlayPurge();
}

void CARSFX_Nitrous::Play(int id) {
    if (!IsEnabled() || IsSoundEnabled != 1)
        return;
    delete m_NitrousControl;
    Ruri::FX_NITROUSStruct d;
    d.nIT_ID = Clamp(id, 0, 2);
    d.nIT_volume = Vol(eVOL_NITROUS_MAIN);
    d.nIT_azimuth = Azim(eAZI_NITROUS_AZ);
    d.filter_Effects_LoPass = 25000;
    d.filter_Effects_Dry_FX = 32767;
    QivXSound::SetRuriName(this);
    m_NitrousControl = new Ruri::FX_NITROUS(d);
    SetDMIX_Input(1, InCinematic() ? 0 : 32767);
    char at[48];
    SndLog("nitrous start%s", SndCapturedAt(at, sizeof(at)));
}

void CARSFX_Nitrous::Stop() {
    SetDMIX_Input(1, 0);
    if (m_NitrousControl) {
        // The stop request takes effect through the commit; deleting the module here would cut off
        // whatever it plays on the way out.
        m_NitrousControl->mData.nIT_STOP = 1;
        m_NitrousControl->CommitMemberData();
    }
    char at[48];
    SndLog("nitrous stop%s", SndCapturedAt(at, sizeof(at)));
}

void CARSFX_Nitrous::PlayPurge() {
    if (QivX_CarState *car = GetPhysCar())
        car->SetNosEmptyFlag(false);
    delete m_NitrousPurge;
    Ruri::FX_PURGEStruct d;
    d.pURGE_azimuth = 32767;
    d.filter_Effects_HiPass = 25000;
    QivXSound::SetRuriName(this);
    m_NitrousPurge = new Ruri::FX_PURGE(d);
    SetDMIX_Input(2, InCinematic() ? 0 : 32767);
    char at[48];
    SndLog("nitrous purge%s", SndCapturedAt(at, sizeof(at)));
}

void CARSFX_Nitrous::ProcessUpdate() {
    if (m_NitrousControl) {
        // Only Play and PlayPurge raise these inputs again; the end of the cinematic alone does
        // not.
        if (InCinematic()) {
            SetDMIX_Input(1, 0);
            SetDMIX_Input(2, 0);
        }
        if (m_NitrousControl->GetRefCount() < 2) {
            delete m_NitrousControl;
            m_NitrousControl = nullptr;
        } else {
            Ruri::FX_NITROUSStruct &d = m_NitrousControl->mData;
            d.nIT_volume = Vol(eVOL_NITROUS_MAIN);
            d.nIT_azimuth = Azim(eAZI_NITROUS_AZ);
            d.pitch = Pitch(ePCH_NITROUS_PCH, 16384);
            d.filter_Effects_LoPass = Freq(eFLT_NITROUS_FLTR);
            m_NitrousControl->CommitMemberData();
        }
    }
    if (m_NitrousPurge) {
        if (m_NitrousPurge->GetRefCount() < 2) {
            delete m_NitrousPurge;
            m_NitrousPurge = nullptr;
        } else {
            Ruri::FX_PURGEStruct &d = m_NitrousPurge->mData;
            d.pURGE_volume = Vol(eVOL_NITROUS_PURGE);
            d.pURGE_azimuth = Azim(eAZI_NITROUS_AZ);
            d.pURGE_pitch = 4096;
            m_NitrousPurge->CommitMemberData();
        }
    }
}
