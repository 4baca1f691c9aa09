#pragma once
// The hybrid-motor controller: how loud the engine module and the granular
// accel and decel sweeps each sound, which rpm the granular voices follow
// and how much they are low-passed, from the engine controller's rpm change
// and throttle; and whether the car cruises steadily, for the mixer.

#include "Math/Average.hpp"
#include "Math/Table.hpp"
#include "QivXSound/SndBase.hpp"

#include <cstdint>

class SFXCTL_Engine;
class SFXCTL_Drivetrain;
namespace Attrib::Gen {
class engineaudio;
}

enum eCTLOUT_HYBRID {
    eCTLOUT_HYBRID_HIGH_VEL_STEADY = 0,
    eCTLOUT_HYBRID_DELTA_RPM = 1,
};

extern float Smoother_Up_Steady_State;
extern float Smoother_Down_Steady_State;
extern int Smoother_DeltaRPM;
extern int MAX_NUM_FRAME_BETWEEN_COMPRESS;
extern int MIN_NUM_FRAME_BETWEEN_COMPRESS;

struct EngineMix {
    float Daru = 0.0f;
    float AccelSlivra = 0.0f;
    float DecelSlivra = 0.0f;
    int32_t Cutoff = 0;
};

class SFXCTL_HybridMotor : public SFXCTL {
public:
    SFXCTL_HybridMotor();
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_HybridMotor; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_HybridMotor; }
    const char *GetTypeName() const override { return "SFXCTL_HybridMotor"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void UpdateMixerOutputs() override;
    virtual const Attrib::Gen::engineaudio *GetAttributes() const;
    void UpdateVolumeRedlining() {}

    SFXCTL_Engine *m_pEngineCtl = nullptr;
    SFXCTL_Drivetrain *m_pShiftingCtl = nullptr;
    float tSteadyDuration = 0.0f;
    int32_t m_EngVolDARU = 0;
    int32_t m_EngVolAccelSlivra = 0;
    int32_t m_EngVolDecelSlivra = 0;
    Graph DecelCrossfadeMix;
    int32_t m_EngVolRedLine = 0;
    int32_t mPrevDeltaRPM = 0;
    float m_SlivraLPFVal = 24000.0f;
    bool m_bAEMSLPF = false;
    uint16_t SteadyFrameCnt = 0;
    Average m_AvgDeltaRPM{4};
    float m_CurPhyDeltaRPMVal = 0.0f;
    float PrevRPM = 0.0f;
    float m_SlivraScaledRPM = 0.0f;
    float mPrevPhyDeltaRPM = 0.0f;
    EngineMix m_EngineMix;
    float PercentOfAccelThreshold = 0.0f;
    float PercentOfDecelThreshold = 0.0f;

private:
    void UpdateDeltaRPM();
    // The frame's mix; the throttle's share of the accelerating mix in t.
    EngineMix FrameMix(const Attrib::Gen::engineaudio &a, int32_t accelCutoff, bool dual, float &t);
    void UpdateSingleMixEng(float dt);
    void UpdateDualMixEng(float dt);
    void UpdateVolumes(const Attrib::Gen::engineaudio &a, bool dual, float t);

    bVector2 mCrossfadePoints[5];
};
