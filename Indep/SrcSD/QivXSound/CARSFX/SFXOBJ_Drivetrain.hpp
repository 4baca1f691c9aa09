#pragma once
// The player car's gearbox and driveline: the shift clunks, the brake-mash
// one-shot, the clutch and throttle sweeteners (one-shots the drivetrain
// controller triggers), the gear whine and the transmission whir. It also
// loads the car's sweetener and gear-shift banks.

#include "QivXSound/CARSFX/CARSFX.hpp"

class SFXCTL_3DCarPos;
class SFXCTL_Drivetrain;
class SFXCTL_Engine;
namespace Ruri {
class CAR_SWTN;
class CAR_TRANNY;
class CAR_WHINE;
class FX_SHIFTING_01;
} // namespace Ruri

enum eSFXOBJ_DRIVETRAIN_MIXOUT {
    eAZI_DRIVETRAIN_AZI = 0,
    eAZI_DRIVETRAIN_REAR_AZI = 1,
    eVOL_DRIVETRAIN_UPSHIFT = 2,
    eVOL_DRIVETRAIN_DOWNSHIFT = 3,
    eVOL_DRIVETRAIN_ENGAGE = 4,
    eVOL_DRIVETRAIN_RELEASE = 5,
    eVOL_DRIVETRAIN_ACCEL = 6,
    eVOL_DRIVETRAIN_DECEL = 7,
    eVOL_DRIVETRAIN_WHINE = 8,
    eVRB_DRIVETRAIN_VERB = 9,
    eVOL_DRIVETRAIN_BRAKEMASH = 10,
    eVOL_DRIVETRAIN_TRANNY = 11,
    eVOL_DRIVETRAIN_GRIND = 12,
};

// The one-shots of FX_SHIFTING_01 and CAR_SWTN by id.
enum eDARU_SHIFTING {
    DARU_SHIFTING_DOWN = 0,
    DARU_SHIFTING_UP = 1,
    DARU_BREAKING = 2,
};
enum eDARU_ENG_SWEET {
    DARU_ENG_SWEET_DISENG = 0,
    DARU_ENG_SWEET_ENGAGE = 1,
};

// Non-zero: every car gets the transmission voice.
extern int TRANNY_ON_ALL_CARS;

class SFXOBJ_Drivetrain : public CARSFX {
public:
    ~SFXOBJ_Drivetrain() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_Drivetrain; }
    const char *GetTypeName() const override { return "SFXOBJ_Drivetrain"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void UpdateMixerOutputs() override {}

    void PlayShiftSFX();
    void PlayBrakesMashed();
    void PlayEngageSFX();
    void PlayGearWhine();
    void PlayTrannySFX();

    Ruri::FX_SHIFTING_01 *m_ShiftGear = nullptr;
    Ruri::FX_SHIFTING_01 *m_BrakePedal = nullptr;
    Ruri::CAR_SWTN *mSweetener = nullptr;
    Ruri::CAR_WHINE *m_Whine = nullptr;
    Ruri::CAR_TRANNY *m_pTranny = nullptr;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    SFXCTL_Drivetrain *mDrivetrain = nullptr;
    SFXCTL_Engine *mEngine = nullptr;
    int mCarID = 0;

private:
    int Pov() const;
    int EngineRPM() const;
};
