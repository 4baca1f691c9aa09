/*
 * Drives one blower module from the induction and engine controllers, for a car that has blower
 * sound data. SetupLoadData copies the bank number, flutter settings and volumes out of the car's
 * attributes; UpdateParams later builds the module from those copies, or deletes it once the data
 * is gone. ProcessUpdate then writes controller values and mixer outputs into the module's data
 * and commits them together. It does nothing while there is no module, so UpdateParams has to have
 * run first on an enabled object.
 */
#include "QivXSound/CARSFX/SFXOBJ_Induction.hpp"

#include "Generated/AttribSys/turbosfx.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"

#include <cstring>
#include <new>

SndBase *SndTypes::CreateSFXOBJ_Induction(unsigned allocator) {
    // The leading :: picks the class, since inside SndTypes the plain name is the type info object
    // that GetTypeInfo returns.
    return new ("SFXOBJ_Induction", allocator == HIGH_ALLOCATOR)::SFXOBJ_Induction();
}

SFXOBJ_Induction::~SFXOBJ_Induction() {
    Destroy();
}

int SFXOBJ_Induction::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_INDUCTION;
    case 1:
        return SFXCTL_3DCARPOS;
    case 2:
        return SFXCTL_ENGINE;
    default:
        return -1;
    }
}

void SFXOBJ_Induction::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_INDUCTION:
        mBlowerCtl = static_cast<SFXCTL_Induction *>(ctl);
        break;
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    case SFXCTL_ENGINE:
        mEngineCtl = static_cast<SFXCTL_Engine *>(ctl);
        break;
    default:
        break;
    }
}

bool SFXOBJ_Induction::HasBlowerData() const {
    const QivX_CarState *car = GetPhysCar();
    return car && car->GetBlowerInfo() && car->GetBlowerInfo()->GetConstCollection();
}

int SFXOBJ_Induction::BlowerNumberOf(const char *name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 6)
        return 0;
    // Six characters from the end stand the two digits: for "name07.ext" p points at "07.ext" and
    // the result is 7. The first non-digit ends the count, so a name without digits there gives 0.
    const char *p = name + n - 6;
    int v = 0;
    for (int i = 0; i < 2 && p[i] >= '0' && p[i] <= '9'; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

void SFXOBJ_Induction::SetupLoadData() {
    const Attrib::Gen::turbosfx *b = HasBlowerData() ? GetPhysCar()->GetBlowerInfo() : nullptr;
    const char *name = b ? b->Bank().GetString() : nullptr;
    if (!name || !name[0]) {
        // With no bank named there is nothing to load, so setup goes on at once and the flutter
        // and volume fields stay as they are.
        InitSFX();
        return;
    }
    LoadAsset(b->Bank(), SNDPATH_BLOWER, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_FORCEDINDUCTION, true);
    mBlowerID = BlowerNumberOf(name);
    mFlutterAmp = b->FlutterAmp(0);
    mFlutterPeriod = b->FlutterPeriod(0);
    mBlowerVol = b->BlowerVol(0);
    mBlowoffVol = b->BlowerVol(1);
}

void SFXOBJ_Induction::InitSFX() {
    CARSFX::InitSFX();
    Enable();
}

void SFXOBJ_Induction::Destroy() {
    delete mBlower;
    // The null makes a second call harmless, as when the destructor follows Detach, and lets
    // UpdateParams build a new module.
    mBlower = nullptr;
}

void SFXOBJ_Induction::Detach() {
    Destroy();
    Disable();
}

void SFXOBJ_Induction::UpdateParams(float) {
    if (!IsEnabled())
        return;
    const bool data = HasBlowerData();
    if (!mBlower && data) {
        Ruri::FX_BLOWERStruct d;
        d.vol_Blow = 32767;
        d.loPass_Blow = 25000;
        d.vol_BOV = 32767;
        d.loPass_BOV = 25000;
        // The number is handed over only here, while ProcessUpdate sends amp and period again with
        // each commit.
        d.iD = Clamp(mBlowerID, 0, 32767);
        d.amp = Clamp(mFlutterAmp, 0, 32767);
        d.period = Clamp(mFlutterPeriod, 0, 32767);
        QivXSound::SetRuriName(this);
        mBlower = new Ruri::FX_BLOWER(d);
    } else if (mBlower && !data) {
        Destroy();
    }
}

void SFXOBJ_Induction::ProcessUpdate() {
    if (!mBlower)
        return;
    const QivX_CarState *car = GetPhysCar();
    Ruri::FX_BLOWERStruct &d = mBlower->mData;
    if (mBlowerCtl) {
        d.vol_Blow = Clamp(mBlowerCtl->mLagBasedLowSpoolVol, 0, 32767);
        d.spool = ClampF(mBlowerCtl->mBoost * 32767.0f, 0, 32767);
        d.bOV = Clamp(mBlowerCtl->mBlowoffControl, 0, 3);
        d.bleed = ClampF(mBlowerCtl->mBleedRatio * 32767.0f, 0, 32767);
        d.maxBoost = ClampF(mBlowerCtl->mMaxBoostObserved * 32767.0f, 0, 32767);
    }
    // Both volumes are on a 32767 scale, and the shift brings their product back to it: 32767 *
    // 16384 >> 15 gives 16383.
    d.dry_Blow = Clamp((Vol(eVOL_BLOWER_LOOP) * mBlowerVol) >> 15, 0, 32767);
    d.pitch_Blow = Pitch(ePCH_BLOWER);
    d.loPass_Blow = Freq(eFLT_LOPASS_BLOWER);
    d.hiPass_Blow = Freq(eFLT_HIPASS_BLOWER, 32767);
    d.dry_BOV = Clamp((Vol(eVOL_BOV) * mBlowoffVol) >> 15, 0, 32767);
    d.wet_BOV = Vol(eVOL_BOV_WET);
    d.pitch_BOV = Pitch(ePCH_BLOWER);
    d.loPass_BOV = Freq(eFLT_LOPASS_BLOWER, 32767);
    d.hiPass_BOV = Freq(eFLT_HIPASS_BLOWER, 32767);
    d.azimuth = Azim(eAZI_BLOWER_POS);
    d.speed = SpeedCentiMPH(15000);
    if (car && mEngineCtl) {
        // The ratio is spread over the car's rev range: 0.5 between 1000 and 8000 gives 4500.
        const float rpm = car->mMinRPM + mEngineCtl->mRPMRatio[1] * (car->mMaxRPM - car->mMinRPM);
        d.rPM = ClampF(rpm, 0, 10000);
        d.eng_Load = ClampF(mEngineCtl->mLoad * 32767.0f, 0, 32767);
    }
    d.rPM_Idle = car ? ClampF(car->mMinRPM, 0, 32767) : 0;
    d.amp = Clamp(mFlutterAmp, 0, 32767);
    d.period = Clamp(mFlutterPeriod, 0, 32767);
    // Logs a blow-off once as its value changes to a non-zero one, not on each update while it is
    // held.
    if (d.bOV != mLastBlowoff && d.bOV > 0)
        SndLog("blow-off %d: boost %d", d.bOV, d.maxBoost);
    mLastBlowoff = d.bOV;
    mBlower->CommitMemberData();
}
