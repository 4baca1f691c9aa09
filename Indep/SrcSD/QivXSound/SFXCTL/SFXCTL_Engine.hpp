#pragma once
// The engine controller of a car sound state: turns the car's simulated
// engine into the values its engine sounds play. Each sound frame it
// reshapes rpm, load and throttle with the car's shift pattern and its bog
// and throttle wobbles, keeps the full-throttle and idle timers, places the
// engine's emitter and writes its mixer inputs.

#include "Misc/Timer.hpp"
#include "Nokra/bVector.hpp"
#include "QivXSound/SndBase.hpp"

#include <cstdint>

class SFXCTL_3DCarPos;
class SFXCTL_3DRearPos;
class SFXCTL_Drivetrain;

enum SFXCTL_Engine_Flags : uint32_t {
    tracking_lfomax = 1,
    delta_tpos_lfo = 2,
    bog_lfo = 4,
    trigger_knock = 8,
    full_throttle = 16,
};

enum eSFXCTL_ENGINE_MIXINPUTS {
    eCTLOUT_VEL_2MPH = 0,
    eCTLOUT_ENGINE_VOLUME_SCL = 1,
    eCTLOUT_VEL_30MPH = 2,
    eCTLOUT_VEL_60MPH = 3,
    eCTLOUT_VEL_100MPH = 4,
    eCTLOUT_VEL_140MPH = 5,
    eCTLOUT_VEL_200MPH = 6,
    eCTLOUT_RPM = 7,
    eCTLOUT_ISACCEL = 8,
    eCTLOUT_DELTARPM = 9,
    eCTLOUT_TOP5PERCENT_SPEED = 10,
    eCTLOUT_HOOD_OR_BUMPERCAM_ACTIVE = 11,
    eCTLOUT_ENGINE_PLAYER_IDLE_TRIGGER = 12,
    eCTLOUT_THROTTLE_ACTIVE = 13,
    eCTLOUT_SPEED_RELATIVE_TO_CAMERA = 14,
};

// Above 0 it stands for every car's engine damage.
extern float DAMAGE_RATIO_OVERRIDE;

class SFXCTL_Engine : public SFXCTL {
public:
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_Engine; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Engine; }
    const char *GetTypeName() const override { return "SFXCTL_Engine"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;

    bool IsSet(uint32_t flag) const { return (mFlags & flag) != 0; }

    float mRPMRatio[2] = {}; // [0] last frame's, [1] this frame's
    float mThrottle = 0.0f;
    float mLoad = 0.0f;
    float mClutchPos = 0.0f;
    float mdtRPMRatio[2] = {}; // [0] raw change, [1] smoothed
    float mOldDARU_RPM = 0.0f;
    float mDamageRatio = 0.0f;
    float mPhysicalRPM = 0.0f;
    float mLFOVolOffset = 0.0f;
    float mdtThrottle = 0.0f;
    int32_t m_DistanceFltr = 24000;
    uint32_t mFlags = 0;
    Timer mLFOTimer;
    Timer mLastNonIdleTime;
    float mPostShiftRPMRatio = 0.0f;
    float mPostShiftTPos = 0.0f;
    Timer mFullThrottleTimer;
    float mTimeFullThrottle = 0.0f;
    bVector3 vCarPos{0.0f, 0.0f, 0.0f};
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    SFXCTL_3DRearPos *m_p3DRearPosCtl = nullptr;
    SFXCTL_Drivetrain *mDrivetrain = nullptr;

private:
    void UpdateRPM();
    void ProcessShiftPattern(float &rpm, float &load, float &tpos);
    void ProcessBog(float &rpm, float load);
    void ProcessTPosLFO(float &rpm);
    void UpdateFilterFX();
    void WriteInputs(float speed);
    float GearRatio() const;
    void Set(uint32_t flag, bool on) { mFlags = on ? mFlags | flag : mFlags & ~flag; }
};
