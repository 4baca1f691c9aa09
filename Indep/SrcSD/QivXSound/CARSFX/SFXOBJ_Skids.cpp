/*
 * Plays tyre skids through one module per tyre, four for the player's car and one otherwise.
 * SetupSFX fixes that count, so it has to run before InitSFX, which builds the modules and needs
 * both a car and a wheel controller. ProcessUpdate fills each module with mixer outputs, surface,
 * slip, load and pedal state and commits it. UpdateMixerOutputs then reads slip and load back from
 * the modules' data to steer the mixer, so it works on what ProcessUpdate last stored. Both stay
 * idle unless every counted tyre has its module.
 */
#include "QivXSound/CARSFX/SFXOBJ_Skids.hpp"

#include "Generated/AttribSys/audiosystem.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Wheel.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"

#include <cstdlib>
#include <new>

SndBase *SndTypes::CreateSFXOBJ_Skids(unsigned allocator) {
    return new ("SFXOBJ_Skids", allocator == HIGH_ALLOCATOR)::SFXOBJ_Skids();
}

namespace {

// The player car's skid bank, named by the audio root's attributes.
constexpr Attrib::Key kSkidBankKey = 0xBD6F7135u;

// Moves cur towards target by at most step.
int StepTowards(int cur, int target, int step) {
    if (target > cur + step)
        return cur + step;
    if (target < cur - step)
        return cur - step;
    return target;
}

} // namespace

SFXOBJ_Skids::SFXOBJ_Skids() {}

SFXOBJ_Skids::~SFXOBJ_Skids() {
    Destroy();
}

int SFXOBJ_Skids::GetController(int i) {
    // The wheel controller stands first because AttachController needs it to place the four
    // position controllers that follow.
    static const int kControllers[] = {SFXCTL_WHEEL, SFXCTL_3D_FL_WHEEL, SFXCTL_3D_FR_WHEEL,
                                       SFXCTL_3D_RR_WHEEL, SFXCTL_3D_RL_WHEEL};
    return i >= 0 && i < 5 ? kControllers[i] : -1;
}

void SFXOBJ_Skids::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    SFXCTL_3DObjPos *pos = nullptr;
    int tyre = 0;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_WHEEL:
        m_pWheelCtl = static_cast<SFXCTL_Wheel *>(ctl);
        return;
    case SFXCTL_3D_FL_WHEEL:
        pos = m_pFrontLeftWheelPos = static_cast<SFXCTL_3DFrontLeftWheelPos *>(ctl);
        tyre = 0;
        break;
    case SFXCTL_3D_FR_WHEEL:
        pos = m_pFrontRightWheelPos = static_cast<SFXCTL_3DFrontRightWheelPos *>(ctl);
        tyre = 1;
        break;
    case SFXCTL_3D_RR_WHEEL:
        pos = m_pRearRightWheelPos = static_cast<SFXCTL_3DRearRightWheelPos *>(ctl);
        tyre = 2;
        break;
    case SFXCTL_3D_RL_WHEEL:
        pos = m_pRearLeftWheelPos = static_cast<SFXCTL_3DRearLeftWheelPos *>(ctl);
        tyre = 3;
        break;
    default:
        return;
    }
    // A position controller attached before the wheel controller is kept but gets no position
    // vector here.
    if (pos && m_pWheelCtl) {
        // The wheel controller counts its rear positions left then right,
        // the tyres right then left.
        static const int kSide[4] = {0, 1, 3, 2};
        // Tyre 2, the rear right, takes position 3, and tyre 3, the rear left, takes position 2.
        pos->AssignPositionVector(m_pWheelCtl->GetWheelPos(kSide[tyre], 4));
        pos->AssignVelocityVector(nullptr);
    }
}

void SFXOBJ_Skids::SetupSFX(CSTATE_Base *state) {
    CARSFX::SetupSFX(state);
    // A null state counts as a car other than the player's and gets a single tyre.
    m_NumTires = state && state->m_eStateType == eMM_PLAYERCAR ? 4 : 1;
}

void SFXOBJ_Skids::SetupLoadData() {
    // The sound system, its attributes, the key and the name may each be absent; in each case
    // setup goes on without a skid bank.
    const Attrib::Instance *a = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    const auto *name =
        a ? static_cast<const Attrib::StringKey *>(a->GetAttributePointer(kSkidBankKey, 0)) : nullptr;
    if (name && name->GetString() && name->GetString()[0])
        LoadAsset(*name, SNDPATH_SKIDS, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
    else
        InitSFX();
}

void SFXOBJ_Skids::InitSFX() {
    if (!GetPhysCar())
        return;
    CARSFX::InitSFX();
    // Surface, slip and load are all read from the wheel controller, so the object is disabled
    // without it.
    if (!m_pWheelCtl) {
        Disable();
        return;
    }
    SkidType = 0;
    for (int t = 0; t < m_NumTires; ++t) {
        // Frees the module of an earlier call before its pointer is overwritten.
        delete m_pSkidControl[t];
        Ruri::FX_SKIDStruct data;
        data.vOL_Fwd = data.vOL_Side = data.vOL_Back = data.vol_Drift = 32767;
        data.pitch_Skid = 4096;
        data.loPass_Skid = 25000;
        QivXSound::SetRuriName(this);
        m_pSkidControl[t] = new Ruri::FX_SKID(data);
    }
    mDataLoaded = true;
    Enable();
}

void SFXOBJ_Skids::Destroy() {
    for (Ruri::FX_SKID *&w : m_pSkidControl) {
        delete w;
        w = nullptr;
    }
    // Disabling also stops ProcessUpdate, which checks the enabled state before it looks at the
    // modules.
    Disable();
}

bool SFXOBJ_Skids::AllWrappers() const {
    for (int t = 0; t < m_NumTires; ++t)
        if (!m_pSkidControl[t])
            return false;
    // A count of zero must not pass as complete, although the loop finds nothing missing.
    return m_NumTires > 0;
}

// Tyres run front left, front right, rear right, rear left, the order used for the modules as
// well. An unknown tyre or a missing wheel controller gives surface 0.
int SFXOBJ_Skids::GetSkidType(int tyre) {
    if (!m_pWheelCtl)
        return 0;
    switch (tyre) {
    case 0:
        return GetRollFXID(m_pWheelCtl->FrontLeftTerrain);
    case 1:
        return GetRollFXID(m_pWheelCtl->FrontRightTerrain);
    case 2:
        return GetRollFXID(m_pWheelCtl->RearRightTerrain);
    case 3:
        return GetRollFXID(m_pWheelCtl->RearLeftTerrain);
    default:
        return 0;
    }
}

void SFXOBJ_Skids::SetSlipAndLoad(int tyre) {
    Ruri::FX_SKID *w = m_pSkidControl[tyre & 3];
    if (!w || !m_pWheelCtl)
        return;
    // One tyre's even share is 25, which maps to 0. A share of 30 gives about 6553, 50 reaches
    // 32767 and 0 gives -32767.
    w->mData.load = ClampF((m_pWheelCtl->mLoadDistribution[tyre] - 25.0f) * 1310.68f, -32767, 32767);
    w->mData.lat_Slip = ClampF(m_pWheelCtl->mLatSlip[tyre], 0, 65534);
    w->mData.long_Slip = ClampF(m_pWheelCtl->mLonSlip[tyre], -32767, 32767);
}

void SFXOBJ_Skids::ProcessUpdate() {
    if (!IsEnabled() || !AllWrappers())
        return;
    const QivX_CarState *car = GetPhysCar();
    for (int t = 0; t < m_NumTires; ++t) {
        Ruri::FX_SKIDStruct &d = m_pSkidControl[t]->mData;
        // Volumes are shared by axle: tyres 0 and 1 give 0 for the front, 2 and 3 give 1 for the
        // rear. Pitch and azimuth below are taken per tyre instead.
        const int a = t / 2;
        d.dry_Fwd = Vol(eVOL_SKID_FRONT_PEEL_DRY + a);
        d.dry_Side = Vol(eVOL_SKID_FRONT_LAT_DRY + a);
        d.dry_Back = Vol(eVOL_SKID_FRONT_BRAKE_DRY + a);
        d.dry_Drift = Vol(eVOL_SKID_FRONT_DRIFT_DRY + a);
        d.wet_Fwd = Vol(eVOL_SKID_FRONT_PEEL_WET + a);
        d.wet_Side = Vol(eVOL_SKID_FRONT_LAT_WET + a);
        d.wet_Back = Vol(eVOL_SKID_FRONT_BRAKE_WET + a);
        d.wet_Drift = Vol(eVOL_SKID_FRONT_DRIFT_WET + a);
        d.pitch_Skid = Pitch(ePCH_SKID_FL_PITCH + t);
        d.azi_Skid = Azim(eAZI_SKID_FL_AZI + t);
        d.surface = Clamp(GetSkidType(t), 0, 8);
        d.sPEED = SpeedCentiMPH(20000);
        // Has to come before the commit, so that slip and load go out with the rest of this tyre's
        // data.
        SetSlipAndLoad(t);
        d.reverse = car && car->mDriveline.mGear == REVERSE ? 1 : 0;
        // Foot brake and handbrake count alike, and a touch of 0.1 or less is ignored.
        d.brake = car && (car->mBrake > 0.1f || car->mEBrake > 0.1f) ? 1 : 0;
        d.aBS = car && car->mIsABSOn ? 1 : 0;
        m_pSkidControl[t]->CommitMemberData();
    }
    // The frame counter is tested last, so it advances only while logging is on with four tyres,
    // and every third such update is written.
    if (gLogSound && m_NumTires == 4 && ++mLogFrame % 3 == 0) {
        const Ruri::FX_SKIDStruct *d[4] = {&m_pSkidControl[0]->mData, &m_pSkidControl[1]->mData,
                                           &m_pSkidControl[2]->mData, &m_pSkidControl[3]->mData};
        char at[48];
        SndLog("skids: lat_Slip %d %d %d %d long_Slip %d %d %d %d load %d %d %d %d%s", d[0]->lat_Slip,
               d[1]->lat_Slip, d[2]->lat_Slip, d[3]->lat_Slip, d[0]->long_Slip, d[1]->long_Slip,
               d[2]->long_Slip, d[3]->long_Slip, d[0]->load, d[1]->load, d[2]->load, d[3]->load,
               SndCapturedAt(at, sizeof(at)));
    }
}

void SFXOBJ_Skids::UpdateMixerOutputs() {
    if (!AllWrappers())
        return;
    for (int t = 0; t < m_NumTires; ++t) {
        const Ruri::FX_SKIDStruct &d = m_pSkidControl[t]->mData;
        // Slip is scaled by 32 and reaches full level at 1024; negative values are clamped to 0,
        // so only positive slip along the tyre drives this input.
        SetDMIX_Input(0, Clamp(d.long_Slip * 32, 0, 32767));
        // The input moves by at most 500 in one step, which turns a sudden change in sideways slip
        // into a ramp.
        SetDMIX_Input(1, StepTowards(GetDMIX_InputValue(1), Clamp(d.lat_Slip * 32, 0, 32767), 500));
        // Maps the signed load onto 0 to 32767 with the even share in the middle: -32767 gives 0,
        // 0 gives 16384 and 32767 gives 32767.
        const int target = d.load < 0 ? (32767 - std::abs(d.load)) / 2 : d.load / 2 + 16384;
        SetDMIX_Input(3, StepTowards(GetDMIX_InputValue(3), target, 3000));
    }
}
