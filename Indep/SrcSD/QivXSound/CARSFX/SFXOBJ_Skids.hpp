#pragma once
// The player car's tyre skids: one skid module instance per tyre, fed each
// frame with the tyre's slip, load, surface, the car's speed, brake, reverse
// and ABS, and the mixer's volumes, pitch and azimuth for that tyre; slip and
// load go back to the mixer as inputs.

#include "QivXSound/CARSFX/CARSFX.hpp"

class SFXCTL_Wheel;
class SFXCTL_3DFrontLeftWheelPos;
class SFXCTL_3DFrontRightWheelPos;
class SFXCTL_3DRearRightWheelPos;
class SFXCTL_3DRearLeftWheelPos;
namespace Ruri {
class FX_SKID;
}

enum eSFXOBJ_SKIDS_MIXOUT {
    eAZI_SKID_FL_AZI = 0,
    eAZI_SKID_FR_AZI = 1,
    eAZI_SKID_RR_AZI = 2,
    eAZI_SKID_RL_AZI = 3,
    eVOL_SKID_FRONT_PEEL_DRY = 4,
    eVOL_SKID_REAR_PEEL_DRY = 5,
    eVOL_SKID_FRONT_PEEL_WET = 6,
    eVOL_SKID_REAR_PEEL_WET = 7,
    eVOL_SKID_FRONT_BRAKE_DRY = 8,
    eVOL_SKID_REAR_BRAKE_DRY = 9,
    eVOL_SKID_FRONT_BRAKE_WET = 10,
    eVOL_SKID_REAR_BRAKE_WET = 11,
    eVOL_SKID_FRONT_LAT_DRY = 12,
    eVOL_SKID_REAR_LAT_DRY = 13,
    eVOL_SKID_FRONT_LAT_WET = 14,
    eVOL_SKID_REAR_LAT_WET = 15,
    eVOL_SKID_FRONT_DRIFT_DRY = 16,
    eVOL_SKID_REAR_DRIFT_DRY = 17,
    eVOL_SKID_FRONT_DRIFT_WET = 18,
    eVOL_SKID_REAR_DRIFT_WET = 19,
    ePCH_SKID_FL_PITCH = 20,
    ePCH_SKID_FR_PITCH = 21,
    ePCH_SKID_RR_PITCH = 22,
    ePCH_SKID_RL_PITCH = 23,
    eFLT_SKID_FRONT_LOPASS = 24,
    eFLT_SKID_REAR_LOPASS = 25,
    eFLT_SKID_FRONT_HIPASS = 26,
    eFLT_SKID_REAR_HIPASS = 27,
};

class SFXOBJ_Skids : public CARSFX {
public:
    SFXOBJ_Skids();
    ~SFXOBJ_Skids() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_Skids; }
    const char *GetTypeName() const override { return "SFXOBJ_Skids"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupSFX(CSTATE_Base *state) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void ProcessUpdate() override;
    void Detach() override { Destroy(); }
    void UpdateMixerOutputs() override;

    int GetSkidType(int tyre);
    void SetSlipAndLoad(int tyre);

    Ruri::FX_SKID *m_pSkidControl[4] = {};
    int m_SkidAzimuth[4] = {};
    int SkidType = 0;
    int m_NumTires = 1;
    SFXCTL_Wheel *m_pWheelCtl = nullptr;
    SFXCTL_3DFrontLeftWheelPos *m_pFrontLeftWheelPos = nullptr;
    SFXCTL_3DFrontRightWheelPos *m_pFrontRightWheelPos = nullptr;
    SFXCTL_3DRearRightWheelPos *m_pRearRightWheelPos = nullptr;
    SFXCTL_3DRearLeftWheelPos *m_pRearLeftWheelPos = nullptr;
    bool mDataLoaded = false;

private:
    bool AllWrappers() const;
    int mLogFrame = 0; // --log-sound: the tyres' slip every third frame
};
