#pragma once
// The player car's wind: its own (speed, slipstream while drafting a rival,
// buffeting on leaving the draft, the damage whistle, rumble and top-speed
// wind; SFXOBJ_WindNoise) and the weather's, which follows the car's speed
// (SFXOBJ_WindWeather).

#include "Misc/Timer.hpp"
#include "QivXSound/CARSFX/CARSFX.hpp"
#include "QivXSound/SndUtilities.hpp"

#include <cstdint>

struct SituationInDraftZone;
namespace Ruri {
class FX_WIND;
class FX_WIND_Weather;
} // namespace Ruri

enum eSFXOBJ_WINDNOISE_MIXOUT {
    eVOL_WIND = 0,
    eVOL_SLIPSTREAM = 1,
    eVOL_BUFFET = 2,
    eVOL_DAMAGEWIND = 3,
    eVOL_RUMBLEWIND = 4,
    eVOL_TOPSPEEDWIND = 5,
    eVOL_WETWIND = 6,
    eSCL_PROXIMITY_DZONE = 7,
};

enum eSFXOBJ_WINDWEATHER_MIXOUT {
    eVOL_WINDWEATHER_MASTER = 0,
};

class SFXOBJ_WindNoise : public CARSFX {
public:
    static constexpr uint8_t kInZone = 0x01;
    static constexpr uint8_t kLeavingZone = 0x02;

    ~SFXOBJ_WindNoise() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_WindNoise; }
    const char *GetTypeName() const override { return "SFXOBJ_WindNoise"; }
    void SetupLoadData() override { InitSFX(); }
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;

    // Steps 2 to 6 with the car's situation behind a rival ahead (null: none).
    void UpdateDraft(const SituationInDraftZone *situation);

    Ruri::FX_WIND *m_pRuriWind = nullptr;
    float mBuffetValue = 0.0f;
    float mDraftValue = 0.0f;
    uint8_t mFlags = 0;
    Timer mOutsideZoneTimer;
};

class SFXOBJ_WindWeather : public CARSFX {
public:
    ~SFXOBJ_WindWeather() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_WindWeather; }
    const char *GetTypeName() const override { return "SFXOBJ_WindWeather"; }
    void SetupLoadData() override { InitSFX(); }
    void InitSFX() override { CARSFX::InitSFX(); }
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    virtual void Play();

    float WeatherIntensity = 0.0f;
    float WeatherSpeedScale = 0.0f;
    Ruri::FX_WIND_Weather *m_pcsisWind = nullptr;
    int refCnt = 0;

    // Full at standstill, a quarter from 70 mph.
    static Slope WeatherWindVolSlope;

private:
    int mLogFrame = 0; // --log-sound: speed and volume every third frame
};
