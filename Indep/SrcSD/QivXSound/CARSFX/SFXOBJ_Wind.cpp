/*
 * Feeds two wind modules from the car's speed, damage and drafting state and from the mixer's
 * volumes. In both objects UpdateParams works out the values and ProcessUpdate scales, clamps and
 * commits them, so an update should run in that order. The car's wind gets its module in InitSFX,
 * while the weather's makes its own on the first UpdateParams and again after a Destroy.
 */
#include "QivXSound/CARSFX/SFXOBJ_Wind.hpp"

#include "Interfaces/Simables/IDrafter.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndLog.hpp"

#include <new>

SndBase *SndTypes::CreateSFXOBJ_WindNoise(unsigned allocator) {
    return new ("SFXOBJ_WindNoise", allocator == HIGH_ALLOCATOR)::SFXOBJ_WindNoise();
}

SndBase *SndTypes::CreateSFXOBJ_WindWeather(unsigned allocator) {
    return new ("SFXOBJ_WindWeather", allocator == HIGH_ALLOCATOR)::SFXOBJ_WindWeather();
}

Slope SFXOBJ_WindWeather::WeatherWindVolSlope(1.0f, 0.25f, 0.0f, 70.0f);

// ---- The car's own wind

SFXOBJ_WindNoise::~SFXOBJ_WindNoise() {
    Destroy();
}

// With sound disabled neither the module is made nor Enable reached, and the update methods return
// early on that.
void SFXOBJ_WindNoise::InitSFX() {
    if (!IsSoundEnabled)
        return;
    CARSFX::InitSFX();
    QivXSound::SetRuriName(this);
    delete m_pRuriWind;
    Ruri::FX_WINDStruct d;
    d.vol_Wind = d.vol_Slip = d.vol_Buff = d.vol_Dmg = d.vol_Rumble = 32767;
    d.loPass_Wind = d.loPass_Slip = d.loPass_Buff = d.loPass_Dmg = 25000;
    m_pRuriWind = new Ruri::FX_WIND(d);
    Enable();
}

void SFXOBJ_WindNoise::Destroy() {
    delete m_pRuriWind;
    m_pRuriWind = nullptr;
}

void SFXOBJ_WindNoise::UpdateParams(float) {
    if (!IsEnabled() || !SndCamera::m_pCams[0])
        return;
    // The sound AI names no rival ahead until it follows the race.
    UpdateDraft(nullptr);
}

// Inside the zone the draft and buffet values are copied straight from the situation. After
// leaving, the buffet fades for up to two seconds while the draft value still follows the
// situation. In any other case, a null situation included, both end at zero.
void SFXOBJ_WindNoise::UpdateDraft(const SituationInDraftZone *s) {
    bool ran = false;
    if (s && s->inDraftZone) {
        mFlags |= kInZone;
        mBuffetValue = s->alignmentAngle;
        mDraftValue = s->draftValue;
        ran = true;
    } else if (s) {
        mDraftValue = s->draftValue;
        if (mFlags & kInZone) {
            // Swapping the flags makes the exit happen once, so the timer is stamped only at the
            // moment of leaving.
            mFlags = static_cast<uint8_t>((mFlags & ~kInZone) | kLeavingZone);
            mOutsideZoneTimer = WorldTimer;
        }
        if (mFlags & kLeavingZone) {
            const float t = (WorldTimer - mOutsideZoneTimer).GetSeconds();
            if (t > 2.0f) {
                mFlags = static_cast<uint8_t>(mFlags & ~kLeavingZone);
            } else {
                // The factor falls from 1 at the exit through 0.5 after one second to 0 after two.
                // It multiplies the already reduced value at each call, so the fade is steeper
                // than a straight line.
                mBuffetValue *= 1.0f - 0.5f * t;
                ran = true;
            }
        }
    }
    // The distance goes to the mixer in thousandths: 0.5 becomes 500. Without a situation the
    // input is not written.
    if (s)
        SetDMIX_Input(eSCL_PROXIMITY_DZONE, bFloatToInt(s->distanceToDraftZone * 1000.0f));
    if (!ran)
        mDraftValue = mBuffetValue = 0.0f;
}

void SFXOBJ_WindNoise::ProcessUpdate() {
    if (!IsEnabled() || !m_pRuriWind)
        return;
    const QivX_CarState *car = GetPhysCar();
    Ruri::FX_WINDStruct &d = m_pRuriWind->mData;
    d.dry_Wind = Vol(eVOL_WIND);
    d.dry_Slip = Vol(eVOL_SLIPSTREAM);
    d.dry_Buff = Vol(eVOL_BUFFET);
    d.dry_Dmg = Vol(eVOL_DAMAGEWIND);
    d.dry_Rumble = Vol(eVOL_RUMBLEWIND);
    d.vol_Top_Speed = Vol(eVOL_TOPSPEEDWIND);
    d.wet_Wind = Vol(eVOL_WETWIND);
    d.pitch_Wind = d.pitch_Slip = d.pitch_Buff = d.pitch_Dmg = d.pitch_Rumble = 4096;
    // Speed is sent in hundredths of a mile per hour and capped at 200 mph: 120 mph gives 12000,
    // 230 mph gives 20000.
    d.speed = car ? ClampF(car->GetVelocityMagnitudeMPH() * 100.0f, 0, 20000) : 0;
    d.slipstream = ClampF(mDraftValue * 32767.0f, 0, 32767);
    d.draft_Buffet = ClampF(mBuffetValue * 32767.0f, 0, 32767);
    d.damage = car ? ClampF(car->mDamageLevel * 32767.0f, 0, 32767) : 0;
    m_pRuriWind->CommitMemberData();
}

// ---- The weather's wind

SFXOBJ_WindWeather::~SFXOBJ_WindWeather() {
    Destroy();
}

void SFXOBJ_WindWeather::Destroy() {
    delete m_pcsisWind;
    m_pcsisWind = nullptr;
}

// The module starts at volume 0, so it makes no sound before ProcessUpdate commits a real level.
void SFXOBJ_WindWeather::Play() {
    QivXSound::SetRuriName(const_cast<char *>("SND: Ruri WindWeather"));
    Ruri::FX_WIND_WeatherStruct d;
    d.volume = 0;
    d.pitch_offset = 0;
    m_pcsisWind = new Ruri::FX_WIND_Weather(d);
    refCnt = m_pcsisWind ? m_pcsisWind->GetRefCount() : 0;
}

void SFXOBJ_WindWeather::UpdateParams(float) {
    if (!m_pcsisWind)
        Play();
    const QivX_CarState *car = GetPhysCar();
    // Without a physics car the speed counts as 0, which gives the full scale.
    WeatherSpeedScale = WeatherWindVolSlope.GetValue(car ? car->GetVelocityMagnitudeMPH() : 0.0f);
}

void SFXOBJ_WindWeather::ProcessUpdate() {
    if (!m_pcsisWind)
        return;
    // At 70 mph the scale is 0.25, so a master volume of 20000 is sent as 5000.
    m_pcsisWind->mData.volume =
        ClampF(static_cast<float>(Vol(eVOL_WINDWEATHER_MASTER)) * WeatherSpeedScale, 0, 32767);
    m_pcsisWind->CommitMemberData();
    // The frame counter advances only while sound logging is on, because the flag is tested first.
    if (gLogSound && ++mLogFrame % 3 == 0) {
        const QivX_CarState *car = GetPhysCar();
        char at[48];
        SndLog("weather wind: %.2f mph, scale %.4f, volume %d%s",
               static_cast<double>(car ? car->GetVelocityMagnitudeMPH() : 0.0f),
               static_cast<double>(WeatherSpeedScale), m_pcsisWind->mData.volume,
               SndCapturedAt(at, sizeof(at)));
    }
}
