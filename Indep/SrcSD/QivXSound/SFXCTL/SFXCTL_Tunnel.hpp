#pragma once
// Where a car is among enclosing structures: inside a tunnel, under an
// overpass, in a garage or a reverb zone. For the player's car it announces
// tunnel entry and exit and cross-fades the reverb's sends between types;
// it asks for entry and exit wooshes ahead of the car, and tells whether the
// world hides a computer car from the player.

#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "World/TrackPathZoneTypes.inc"

struct TrackPathZone;

enum eREVERBFX {
    RVRB_CARSHOW_SML = 0,
    RVRB_CARSHOW_BASS = 1,
    RVRB_CARSHOW_BASS_2 = 2,
    RVRB_GARAGE = 3,
    RVRB_GARAGE_SML = 4,
    RVRB_SIMPLE_TUNNEL = 5,
    RVRB_SIMPLE_TUNNEL_SML = 6,
    RVRB_HILLS_CLOSE = 7,
    RVRB_HILLS = 8,
    RVRB_CITYOPEN = 9,
    RVRB_CITYDENSE = 10,
    RVRB_ALLEY = 11,
    RVRB_MAX_TYPES = 12,
};

// Levels in hundredths of a decibel, fades in milliseconds.
struct stREVERB_PARAMS {
    int SlivraWet, SlivraDry, DaruWet, DaruDry, FadeOut, FadeIn;
};
extern const stREVERB_PARAMS g_REVERBFXMODULES[RVRB_MAX_TYPES];
extern const int ReverbZoneCrossMap[RVRB_MAX_TYPES];

enum eCTLOUT_TUNNEL {
    eCTLOUT_TUNNEL_IN_TUNNEL = 0,
    eCTLOUT_TUNNEL_IN_OVERPASS = 1,
    eCTLOUT_TUNNEL_IN_GARAGE = 2,
    eCTLOUT_TUNNEL_IN_UNDER_ANY = 3,
    eCTLOUT_TUNNEL_OCCLUDED = 4,
    eCTLOUT_TUNNEL_RVERB_DRY = 5,
    eCTLOUT_TUNNEL_RVERB_WET = 6,
};

class SFXCTL_Tunnel : public SFXCTL {
public:
    static constexpr float TimeBetweenOcclusionTests = 0.5f;
    static constexpr float MaxDistanceToOccludeTest = 100.0f;

    SFXCTL_Tunnel();
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Tunnel; }
    const char *GetTypeName() const override { return SndTypes::SFXCTL_Tunnel.typeName; }
    int GetController(int) override { return -1; }
    void AttachController(SFXCTL *) override {}
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void UpdateMixerOutputs() override;
    void Destroy() override {}

    // The first zone of the kind at the position under whose ceiling the car is.
    TrackPathZone *GetTunnelType(const bVector2 &position, eTrackPathZoneType kind);
    void UpdateIsInTunnel();
    void UpdateDriveBySnds(float dt);
    void UpdateOcclusion(float dt);
    void UpdateCityVerb();
    void UpdateReflectionParams(float dt);
    void SetCurrentReverbType(eREVERBFX type, int offset);
    void AdjustReverbOffset(int offset);
    void EndTunnelVerb();

    bool m_bIsInTunnel = false;
    bool m_bWasInTunnel = false;
    float m_LastOcclusionTest = 0.0f;
    bool IsOccluded = false;
    eTrackPathZoneType FutureZoneType = static_cast<eTrackPathZoneType>(0);
    eTrackPathZoneType CurZoneType = static_cast<eTrackPathZoneType>(0);
    bool bPlayDriveBy = false;
    bVector3 vDriveByLoc{0.0f, 0.0f, 0.0f};
    float m_fIntensity = 0.0f;
    float tTimeToWaitBeforeAnotherDriveBy = 0.0f;
    TrackPathZone *pLastZoneWePlayedWooshFor = nullptr;
    bool bPlayTunnelExit = false;
    float m_fExitIntensity = 0.0f;
    float tTimeToWaitBeforeAnotherExitDriveBy = 0.0f;
    TrackPathZone *pLastZoneWePlayedExitWooshFor = nullptr;
    bool bIsTunnelRamping = false;
    int m_PrevReverbZone = -1;
    int m_CurReverbZone = -1;
    cInterpLine ReflRamp;
    bool bFadingOut = false;
    bool bFadingIn = false;
    bool bIsReadyForSwitch = false;
    bool m_IsLeadCar = false;
    eREVERBFX m_ReverbType = RVRB_SIMPLE_TUNNEL;
    float m_ReverbOffset = 0.0f;
    eREVERBFX m_TargetType = RVRB_SIMPLE_TUNNEL;
    float m_CurWetSlivra = 0.0f, m_CurDrySlivra = 1.0f, m_CurWetDaru = 0.0f, m_CurDryDaru = 1.0f;
    float m_CurWetSlivraTarget = 0.0f, m_CurWetDaruTarget = 0.0f, m_CurDrySlivraTarget = 1.0f,
          m_CurDryDaruTarget = 1.0f;
    int m_SlivraWetVol = 0, m_SlivraDryVol = 127, m_DARUWetVol = 0, m_DARUDryVol = 0;
    bool bToggleOffset = false;

    static eTrackPathZoneType m_PlayerZoneType;
};
