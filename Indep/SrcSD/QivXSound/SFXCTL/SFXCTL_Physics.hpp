#pragma once
// The car-state controller: condenses a car's simulated drive into the audio
// side's engine values (rpm, torque, throttle, accelerating, gear), published
// into the car's sound state for the engine sounds. The computer cars' form
// makes up a plausible engine from how the car moves instead.

#include "Math/Average.hpp"
#include "QivXSound/SFXCTL/SndAIStateManager.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdint>

class SFXCTL_Drivetrain;
class MAIEngineRev;

enum NIS_ENGINE_REVING_STATE {
    NIS_DISABLED = 0,
    NIS_OFF = 1,
    NIS_PATTERN_ON = 2,
    NIS_MERGE_WITH_PHYSICS = 3,
};

// The rpm share curve a player car uses without its own (a straight line).
extern const bMatrix4 gDefaultRPMCurve;

class SFXCTL_Physics : public SFXCTL {
public:
    SFXCTL_Physics();
    ~SFXCTL_Physics() override;
    SFXCTL_Physics(const SFXCTL_Physics &) = delete;
    SFXCTL_Physics &operator=(const SFXCTL_Physics &) = delete;

    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_Physics; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Physics; }
    const char *GetTypeName() const override { return "SFXCTL_Physics"; }
    void SetupSFX(CSTATE_Base *state) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void UpdateMixerOutputs() override;
    float GetPhysTRQ() const { return PhysicsTRQ; }
    float GetPhysRPM() const { return PhysicsRPM; }

    // Cut scenes rev nothing in this game.
    void UpdateNIS(float, float) {}
    void MsgRevEngine(const MAIEngineRev &) {}
    void MsgRevOff(const MAIEngineRev &) {}

    bool m_bBlownEngineStreamQueued = false;
    float PhysicsRPM = 1000.0f;
    float RedLineRPM = 0.0f;
    float fMinPhysRPM = 0.0f;
    float fMaxPhysRPM = 10000.0f;
    float fRedLinePhysRPM = 0.0f;
    float PhysicsTRQ = 0.0f;
    float fMaxPhysTRQ = 0.0f;
    float m_fThrottle = 0.0f;
    float m_OldThrottle = 0.0f;
    float m_OldDesiredSpeed = 0.0f;
    Average m_fDeltaDesiredSpeed{2};
    float m_tHoldDecel = 0.0f;
    bool IsAccelerating = false;
    float t_Last_Deccel = 0.0f;
    float t_Last_Accel = 0.0f;
    int m_CurGear = NEUTRAL;
    int m_LastGear = NEUTRAL;
    const bMatrix4 *mRPMCurve = nullptr;
    Zodeze::HHANDLER mMsgRevEngine{};
    Zodeze::HHANDLER mMsgRevOff{};
    bool PattternPlay = false;
    int PatternNumber = 0;
    int CarID = -1;
    bool bPlayerEngEnable = false;
    int RevFramesRemaining = 0;
    bool NISRevingEnabled = false;
    NIS_ENGINE_REVING_STATE eCurNisRevingState = NIS_OFF;
    float TimeIntoRev = 0.0f;
    int NumDataPoints = 0;
    void *pRevData = nullptr;
    float NISRPM = 1000.0f;
    float NISTRQ = 0.0f;

protected:
    // True when a cut scene took the update over.
    bool UpdateCutScene(float dt, bool anyAIState);
    void Publish();
};

class SFXCTL_AIPhysics : public SFXCTL_Physics {
public:
    SFXCTL_AIPhysics();
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_AIPhysics; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_AIPhysics; }
    const char *GetTypeName() const override { return "SFXCTL_AIPhysics"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void Destroy() override {}
    void UpdateParams(float dt) override;
    void UpdateMixerOutputs() override {}

    float GenDeltaRPM();
    void UpdateAccel();
    void UpdateRPM();
    void UpdateTorque();
    int SuggestGear() const;
    void UpdateGear();

    SFXCTL_Drivetrain *m_pShiftCtl = nullptr;
    SndAIStateManager AIStateManager;
    bool IsDrifting = false;
    bool IsCornering = false;
    float SteadyVelocityFactor = 0.0f;
    float TargetRPMOffset = 0.0f;
    uint16_t m_AngleDeltaRPM_LFO = 0;
    float m_DeltaRPM_LFO_Offset = 0.0f;
    int32_t UpShiftSameGearCount = 0;
    int32_t DownShiftSameGearCount = 0;
    float m_fDeltaRPM = 0.0f;
};

extern const float SND_AI_RPM_Lengths_FINE[9];
extern const float SND_AI_DOWNSHIFT_RPMS[9];
