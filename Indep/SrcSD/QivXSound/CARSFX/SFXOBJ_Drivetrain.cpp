/*
 * Plays the sounds of gear shifts, brake, clutch, throttle and gear whine from the trigger bits in
 * the drivetrain controller's mFlags. UpdateParams reads the bits, drops modules whose time is
 * over and calls the matching Play method; these use mDrivetrain unchecked and rely on its test
 * there. ProcessUpdate mutes the modules on pause and feeds the CAR_TRANNY module, which InitSFX
 * builds once and Destroy frees. The object owns its module pointers and releases them through
 * Drop, so each is null or valid.
 */
#include "QivXSound/CARSFX/SFXOBJ_Drivetrain.hpp"

#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cstring>
#include <new>

// Any value but 0 gives each drivetrain object a CAR_TRANNY module in InitSFX, even where the
// car's whine is not enabled.
int TRANNY_ON_ALL_CARS = 0;

SndBase *SndTypes::CreateSFXOBJ_Drivetrain(unsigned allocator) {
    return new ("SFXOBJ_Drivetrain", allocator == HIGH_ALLOCATOR)::SFXOBJ_Drivetrain();
}

namespace {

constexpr uint32_t kSweeteners =
    trigger_sfx_engage | trigger_sfx_release | trigger_sfx_accel | trigger_sfx_decel;

template <class W> void Drop(W *&w) {
    delete w;
    w = nullptr;
}

const Attrib::Gen::engineaudio *EngineAudio(const SndBase &o) {
    if (o.m_pQivXCar && o.m_pQivXCar->GetEngineAttributes())
        return o.m_pQivXCar->GetEngineAttributes();
    const QivX_CarState *car = o.GetPhysCar();
    return car ? car->GetEngineInfo() : nullptr;
}

const Attrib::Gen::caraudio *CarAudio(const SndBase &o) {
    if (o.m_pQivXCar && o.m_pQivXCar->GetCarAudioAttributes())
        return o.m_pQivXCar->GetCarAudioAttributes();
    const QivX_CarState *car = o.GetPhysCar();
    return car ? car->GetCarAudioInfo() : nullptr;
}

} // namespace

SFXOBJ_Drivetrain::~SFXOBJ_Drivetrain() {
    Destroy();
}

int SFXOBJ_Drivetrain::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_DRIVETRAIN;
    case 1:
        return SFXCTL_3DCARPOS;
    case 2:
        return SFXCTL_ENGINE;
    default:
        return -1;
    }
}

void SFXOBJ_Drivetrain::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_DRIVETRAIN:
        mDrivetrain = static_cast<SFXCTL_Drivetrain *>(ctl);
        break;
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    case SFXCTL_ENGINE:
        mEngine = static_cast<SFXCTL_Engine *>(ctl);
        break;
    default:
        break;
    }
}

void SFXOBJ_Drivetrain::SetupLoadData() {
    bool queued = false;
    if (const Attrib::Gen::engineaudio *e = EngineAudio(*this)) {
        const Attrib::StringKey &bank = e->SweetBank();
        LoadAsset(bank, SNDPATH_ENGINE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_SWTN, true);
        // Remembers whether a bank with a name was passed to LoadAsset. If neither the sweetener
        // nor the shift bank has one, InitSFX is called directly at the end, as there is no load
        // to wait for.
        queued = bank.GetString() && bank.GetString()[0];
        mCarID = CarNumberFromBankName(bank.GetString());
    }
    if (const Attrib::Gen::caraudio *c = CarAudio(*this)) {
        const Attrib::StringKey &bank = c->ShiftBank();
        LoadAsset(bank, SNDPATH_SHIFT, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_GEARS, true);
        queued = queued || (bank.GetString() && bank.GetString()[0]);
    }
    if (!queued)
        InitSFX();
}

void SFXOBJ_Drivetrain::InitSFX() {
    CARSFX::InitSFX();
    const QivX_CarState *car = GetPhysCar();
    // A second InitSFX keeps the existing module. Without a car state only the global switch can
    // bring one about.
    if (m_pTranny || !(TRANNY_ON_ALL_CARS || (car && car->mDriveline.mWhineEnabled)))
        return;
    Ruri::CAR_TRANNYStruct d;
    d.pITCH_OFFSET = 4096;
    d.rEVERB_AND_FILTERS_LoPass = 25000;
    d.rEVERB_AND_FILTERS_Dry = 32767;
    QivXSound::SetRuriName(this);
    m_pTranny = new Ruri::CAR_TRANNY(d);
}

void SFXOBJ_Drivetrain::Destroy() {
    Drop(m_ShiftGear);
    Drop(m_BrakePedal);
    Drop(mSweetener);
    Drop(m_Whine);
    Drop(m_pTranny);
}

int SFXOBJ_Drivetrain::Pov() const {
    return m_pQivXCar ? m_pQivXCar->m_PovType : QivXCar::kNoDriveCameraPov;
}

int SFXOBJ_Drivetrain::EngineRPM() const {
    return mEngine ? ClampF(mEngine->mOldDARU_RPM, 0, 10000) : 0;
}

void SFXOBJ_Drivetrain::UpdateParams(float) {
    if (!mDrivetrain)
        return;
    // A reference count below 2 is taken as the end of the sweetener. Dropping it here means that
    // a pause no longer touches it.
    if (mSweetener && mSweetener->GetRefCount() < 2)
        Drop(mSweetener);
    const uint32_t flags = mDrivetrain->mFlags;
    if (!(flags & trigger_sfx_whine))
        Drop(m_Whine);
    if (!(flags & trigger_sfx_brakemash))
        Drop(m_BrakePedal);
    if (flags & (trigger_sfx_upshift | trigger_sfx_downshift))
        PlayShiftSFX();
    if (flags & trigger_sfx_brakemash)
        PlayBrakesMashed();
    if (flags & trigger_sfx_whine)
        PlayGearWhine();
    if (flags & kSweeteners)
        PlayEngageSFX();
    // Cleared last because PlayEngageSFX reads mFlags again for itself. Each sweetener trigger is
    // thus used up by one update, even when the sound was held back by low rpm. The shift, brake
    // and whine bits are left as they are.
    mDrivetrain->mFlags &= ~kSweeteners;
}

void SFXOBJ_Drivetrain::PlayShiftSFX() {
    const bool up = (mDrivetrain->mFlags & trigger_sfx_upshift) != 0;
    // Views above 1 get no shift sound, and that includes whatever Pov gives without a car if it
    // lies above 1. A module from an earlier shift is left alone in that case.
    if (Pov() > 1) {
        SndLog("gear shift %s: not heard in view %d", up ? "up" : "down", Pov());
        return;
    }
    const int id = up ? DARU_SHIFTING_UP : DARU_SHIFTING_DOWN;
    const Attrib::Gen::caraudio *c = CarAudio(*this);
    const int scale = c ? c->ShiftVol(static_cast<unsigned>(id)) : 0;
    Ruri::FX_SHIFTING_01Struct d;
    d.id = id;
    // The car's own shift volume scales the mixer's: 32767 from the mixer with a scale of 16384
    // gives 16383. Without car attributes the scale is 0 and the shift is silent.
    d.volume = Clamp((Vol(up ? eVOL_DRIVETRAIN_UPSHIFT : eVOL_DRIVETRAIN_DOWNSHIFT) * scale) >> 15, 0, 32767);
    d.pitch = 4096;
    d.azimuth = Azim(eAZI_DRIVETRAIN_AZI);
    d.type = Ruri::FXSHIFTING01TYPETYPE_SHIFT;
    d.cAM = Pov() == 0 ? 1 : 0;
    Drop(m_ShiftGear);
    QivXSound::SetRuriName(const_cast<char *>("Ruri: FX_SHIFTING_01"));
    m_ShiftGear = new Ruri::FX_SHIFTING_01(d);
    char at[48];
    SndLog("gear shift %s: volume %d%s", up ? "up" : "down", d.volume, SndCapturedAt(at, sizeof(at)));
}

void SFXOBJ_Drivetrain::PlayBrakesMashed() {
    Ruri::FX_SHIFTING_01Struct d;
    d.id = DARU_BREAKING;
    d.volume = Vol(eVOL_DRIVETRAIN_BRAKEMASH);
    d.pitch = 4096;
    d.azimuth = Azim(eAZI_DRIVETRAIN_AZI);
    d.type = Ruri::FXSHIFTING01TYPETYPE_SHIFT;
    d.cAM = Pov() == 0 ? 1 : 0;
    Drop(m_BrakePedal);
    QivXSound::SetRuriName(const_cast<char *>("SND: BrakeMash"));
    m_BrakePedal = new Ruri::FX_SHIFTING_01(d);
}

void SFXOBJ_Drivetrain::PlayEngageSFX() {
    const QivX_CarState *car = GetPhysCar();
    // Sweeteners need at least 75 percent of the rpm range; below that the trigger passes without
    // a sound.
    if (!car || car->mEngine.mRPMPct < 0.75f)
        return;
    const uint32_t flags = mDrivetrain->mFlags;
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    const int sweets = e ? e->Vol_ShiftSweets() : 0;
    int volume;
    if (flags & (trigger_sfx_engage | trigger_sfx_release)) {
        // Engage and release come before the throttle triggers, and engage before release when
        // both bits are set.
        volume = Vol(flags & trigger_sfx_engage ? eVOL_DRIVETRAIN_ENGAGE : eVOL_DRIVETRAIN_RELEASE);
    } else {
        // The throttle counts from 0 to 100: a share of the output.
        const int throttle = m_pQivXCar ? Clamp(bFloatToInt(m_pQivXCar->GetThrottle()), 0, 100) : 0;
        // At half throttle a mixer volume of 20000 becomes 20000 * 50 / 100 = 10000, and a car
        // value of 16384 in `sweets` then brings it to 5000. Without m_pQivXCar the throttle
        // counts as 0, which silences these two.
        volume =
            Vol(flags & trigger_sfx_accel ? eVOL_DRIVETRAIN_ACCEL : eVOL_DRIVETRAIN_DECEL) * throttle / 100;
    }
    Ruri::CAR_SWTNStruct d;
    d.id = flags & (trigger_sfx_engage | trigger_sfx_accel) ? DARU_ENG_SWEET_ENGAGE : DARU_ENG_SWEET_DISENG;
    d.car_class = Clamp(mCarID, 0, 100);
    d.rPM = EngineRPM();
    d.vOL = Clamp((volume * sweets) >> 15, 0, 32767);
    d.cOMMON_PARAMETERS_AZIMUTH = Azim(eAZI_DRIVETRAIN_REAR_AZI, 65536);
    Drop(mSweetener);
    QivXSound::SetRuriName(const_cast<char *>("Ruri::CAR_SWTN (engage/release/accel/decel)"));
    mSweetener = new Ruri::CAR_SWTN(d);
    SndLog("sweetener %d: car %d, rpm %d, volume %d", d.id, d.car_class, d.rPM, d.vOL);
}

void SFXOBJ_Drivetrain::PlayGearWhine() {
    // The whine is one lasting module: the first call builds it, later ones only update it, and
    // UpdateParams drops it when the trigger bit goes off.
    if (!m_Whine) {
        Ruri::CAR_WHINEStruct d;
        d.rEVERB_AND_FILTERS_LoPass = 25000;
        d.rEVERB_AND_FILTERS_Dry = 32767;
        QivXSound::SetRuriName(const_cast<char *>("Ruri:CAR_WHINE"));
        m_Whine = new Ruri::CAR_WHINE(d);
    }
    const QivX_CarState *car = GetPhysCar();
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    const float rpm = mEngine ? mEngine->mOldDARU_RPM : 0.0f;
    const float ratio = car && car->GetMaxRPM() > 0.0f ? rpm / car->GetMaxRPM() : 0.0f;
    const int level = (Vol(eVOL_DRIVETRAIN_WHINE) * (e ? e->WhineVol() : 0)) >> 15;
    Ruri::CAR_WHINEStruct &d = m_Whine->mData;
    // The whine grows with engine speed: 4000 of 8000 rpm gives a ratio of 0.5 and so about half
    // of `level`. The clamp holds the result at 32767 if the rpm runs past the maximum.
    d.vOL = Clamp((level * bFloatToInt(ratio * 32767.0f)) >> 15, 0, 32767);
    d.cOMMON_PARAMETERS_AZIMUTH = Azim(eAZI_DRIVETRAIN_AZI, 65536);
    d.rPM = EngineRPM();
    m_Whine->CommitMemberData();
}

void SFXOBJ_Drivetrain::PlayTrannySFX() {
    if (!m_pTranny)
        return;
    const QivX_CarState *car = GetPhysCar();
    Ruri::CAR_TRANNYStruct &d = m_pTranny->mData;
    d.magnitude = car ? ClampF(car->mFWSpeed * TRANNY_SCALER, 0, 10000) : 0;
    d.vOL = Vol(eVOL_DRIVETRAIN_TRANNY);
    d.aZIMUTH = Azim(eAZI_DRIVETRAIN_AZI, 65536);
    // Set while the clutch position is below 1.0, and 0 at 1.0 or without a car.
    d.single_Shot = car && car->mDriveline.mClutchPos < 1.0f ? 1 : 0;
    m_pTranny->CommitMemberData();
}

void SFXOBJ_Drivetrain::ProcessUpdate() {
    if (g_QivXIsPaused()) {
        // A pause sets volumes to 0 but keeps the modules. The whine gets its volume back at the
        // next PlayGearWhine; shift, brake and sweetener volumes are set only at creation, so a
        // sound caught by the pause stays at 0 until a new one replaces it.
        for (Ruri::FX_SHIFTING_01 *w : {m_ShiftGear, m_BrakePedal})
            if (w) {
                w->mData.volume = 0;
                w->CommitMemberData();
            }
        if (mSweetener) {
            mSweetener->mData.vOL = 0;
            mSweetener->CommitMemberData();
        }
        if (m_Whine) {
            m_Whine->mData.vOL = 0;
            m_Whine->CommitMemberData();
        }
        if (m_pTranny) {
            m_pTranny->mData.vOL = 0;
            m_pTranny->CommitMemberData();
        }
    }
    PlayTrannySFX();
}
