#pragma once
// The player-car controllers that watch the simulated drivetrain and forced
// induction: gear-shift tracking, clutch grind, reverse whine, brake mash and
// throttle stabs for the shifting sounds; lag, spool, bleed and the blow-off
// class of a turbo or supercharger for the induction sounds.

#include "Misc/Timer.hpp"
#include "QivXSound/SndBase.hpp"

#include <cstdint>

namespace Attrib::Gen {
class shiftpattern;
class turbosfx;
} // namespace Attrib::Gen
class SFXCTL_Engine;

enum DrivetrainFlags : uint32_t {
    trigger_sfx_upshift = 1,
    trigger_sfx_downshift = 2,
    trigger_sfx_engage = 4,
    trigger_sfx_release = 8,
    trigger_sfx_brakemash = 16,
    trigger_sfx_accel = 32,
    trigger_sfx_decel = 64,
    trigger_sfx_whine = 128,
    tracking_clutch_max = 256,
    tracking_clutch_min = 512,
    tracking_tpos_max = 1024,
    tracking_tpos_min = 2048,
    tracking_upshift = 4096,
    tracking_downshift = 8192,
    trigger_tpos_lfo = 16384,
    trigger_grind = 32768,
};

enum eSFXCTL_DRIVETRAIN_MIXINPUT {
    eCTLOUT_UPSHIFT_ACTIVE = 0,
    eCTLOUT_DOWNSHIFT_ACTIVE = 1,
    eCTLOUT_UPSHIFT_ENGAGE_TRIG = 2,
    eCTLOUT_UPSHIFT_RELEASE_TRIG = 3,
    eCTLOUT_DOWNSHIFT_ENGAGE_TRIG = 4,
    eCTLOUT_DOWNSHIFT_RELEASE_TRIG = 5,
};

class SFXCTL_Drivetrain : public SFXCTL {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Drivetrain; }
    const char *GetTypeName() const override { return "SFXCTL_Drivetrain"; }
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void UpdateSweeteners();

    bool IsSet(uint32_t flag) const { return (mFlags & flag) != 0; }

    uint32_t mFlags = 0;
    Timer mt_BrakeMash;
    Timer mShiftTimer;
    int mGearPos = 1; // NEUTRAL
    float mShiftProgressRatio = 0.0f;
    float mShiftDuration = 0.0f;
    const Attrib::Gen::shiftpattern *mAttrib = nullptr;
    float mPreShiftThrottlePos = 0.0f;
    float mPreShiftRPMRatio = 0.0f;
    float mThrottlePosDelta = 0.0f;
    float mGrindIntensity = 0.0f;
    // Each controller's own: shared by every car, one car's pedals would
    // trigger another's sounds.
    bool mSeenBrake = false;
    float mPrevBrake = 0.0f;
    float mPrevThrottle = 0.0f;
    float mRiseStartThrottle = 0.0f;
    float mPrevClutch = 0.0f;

private:
    void TrackShifts();
    void Set(uint32_t flag, bool on) { mFlags = on ? mFlags | flag : mFlags & ~flag; }
};

enum eSFXCTL_INDUCTION_MIXINPUT {
    eCTLOUT_SPOOLING_FOR_5SEC = 0,
};

class SFXCTL_Induction : public SFXCTL {
public:
    enum : uint8_t { kActive = 1, kInLag = 2, kBoostReached = 4, kBlowoffPending = 8 };

    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Induction; }
    const char *GetTypeName() const override { return "SFXCTL_Induction"; }
    int GetController(int i) override { return i == 0 ? SFXCTL_ENGINE : -1; }
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;

    SFXCTL_Engine *mEngineCTL = nullptr;
    uint8_t mFlags = 0;
    float mBoost = 0.0f;
    float mLag[2] = {};
    float mBoostThresh[2] = {};
    float mLoadThresh[2] = {};
    float mThrottleThresh = 0.0f;
    int32_t mLagBasedLowSpoolVol = 0;
    int32_t mBlowoffControl = 0;
    float mMinRPMThreshold = 0.0f;
    Timer mLagTimer;
    float mLagTime = 0.0f;
    Timer mSpoolTimer;
    float mBaseSpoolTime[2] = {};
    float mSpoolTime = 0.0f;
    float mMaxBoostObserved = 0.0f;
    float mBleedRatio = 0.0f;
    // The car has turbo or supercharger attributes.
    bool mHasAttributes = false;

private:
    void Start(float rpm);
    void Spool(float load, float rpm, float tpos);
    void Stop();
};
