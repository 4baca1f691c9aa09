#pragma once
// What the tyres roll over, one voice set per side of the car: the road roll
// and wobble, the surface transitions (paved to unpaved and back, asphalt to
// concrete and back) and the rumble strips (SFXOBJ_RollFX), and the stones
// kicked against the body (SFXOBJ_BodyFX).

#include "QivXSound/CARSFX/CARSFX.hpp"

#include <cstdint>

class SFXCTL_Wheel;
class SFXCTL_3DLeftWheelPos;
class SFXCTL_3DRightWheelPos;
namespace Ruri {
class FX_BODY;
class FX_ROLL;
class FX_ROLL_TRANS;
class FX_RUMBLE;
} // namespace Ruri

enum eSFXOBJ_ROLLFX_MIXOUT {
    eAZI_ROLLFX_LEFT = 0,
    eAZI_ROLLFX_RIGHT = 1,
    eVOL_ROLL_LEFT_DRY = 2,
    eVOL_ROLL_RIGHT_DRY = 3,
    eVOL_TRANS_LEFT_DRY = 4,
    eVOL_TRANS_RIGHT_DRY = 5,
    eVOL_RUMBLE_LEFT_DRY = 6,
    eVOL_RUMBLE_RIGHT_DRY = 7,
    eVOL_TERRAIN_LEFT_DRY = 8,
    eVOL_TERRAIN_RIGHT_DRY = 9,
    ePCH_ROLLFX = 10,
    eVOL_ROLL_WET = 11,
    eVOL_TRANS_WET = 12,
    eVOL_RUMBLE_WET = 13,
    eVOL_TERRAIN_WET = 14,
};

enum eSFXOBJ_ROLLFX_MIXINPUTS {
    eCTLOUT_ROLLFX_TRANSITION_LEFT = 0,
    eCTLOUT_ROLLFX_TRANSITION_RIGHT = 1,
};

enum eSFXOBJ_BODYFX_MIXOUT {
    eAZI_BODYFX_LEFT = 0,
    eAZI_BODYFX_RIGHT = 1,
    eVOL_ROCKS_LEFT_DRY = 2,
    eVOL_ROCKS_RIGHT_DRY = 3,
    eVOL_ROCKS_WET = 4,
    ePCH_ROCKS = 5,
};

// The side objects' common steps, on their wheel controller and car state.
namespace SideFX {
int GetController(int i);
// The leading wheel of a side (0 left, 1 right): the front one, the rear one
// in a rear view.
int LeadingWheel(const SndBase &o, int side);
// The side's slips and share of the load as the roll and body modules take them.
int LatSlip(const SndBase &o, const SFXCTL_Wheel *w, int side);
int LonSlip(const SFXCTL_Wheel *w, int side);
int Load(const SFXCTL_Wheel *w, int side);
} // namespace SideFX

class SFXOBJ_RollFX : public CARSFX {
public:
    ~SFXOBJ_RollFX() override;
    int GetController(int i) override { return SideFX::GetController(i); }
    void AttachController(SFXCTL *ctl) override;
    void Detach() override { Destroy(); }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_RollFX; }
    const char *GetTypeName() const override { return "SFXOBJ_RollFX"; }
    void SetupLoadData() override { InitSFX(); }
    void InitSFX() override;
    void Destroy() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Transition();

    // A wheel going from loop p to loop c crossed a kind of surface.
    static bool IsCrossing(int c, int p);

    static constexpr uint32_t kLeftAlt = 0x80;
    static constexpr uint32_t kRightAlt = 0x100;

    uint32_t mFlags = 0;
    int mSurfID[2] = {1, 1};
    int mRumbleID[2] = {0, 0};
    SFXCTL_Wheel *mWheelCtl = nullptr;
    SFXCTL_3DLeftWheelPos *mLeftSidePos = nullptr;
    SFXCTL_3DRightWheelPos *mRightSidePos = nullptr;
    Ruri::FX_ROLL *mRollFX[2] = {};
    Ruri::FX_ROLL_TRANS *mTransFX[2] = {};
    Ruri::FX_RUMBLE *mRumbleFX[2] = {};
};

class SFXOBJ_BodyFX : public CARSFX {
public:
    ~SFXOBJ_BodyFX() override;
    int GetController(int i) override { return SideFX::GetController(i); }
    void AttachController(SFXCTL *ctl) override;
    void Detach() override { Destroy(); }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_BodyFX; }
    const char *GetTypeName() const override { return "SFXOBJ_BodyFX"; }
    void SetupLoadData() override { InitSFX(); }
    void InitSFX() override;
    void Destroy() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;

    uint32_t mFlags = 0;
    int16_t mSqueakIntensity[2] = {};
    SFXCTL_Wheel *mWheelCtl = nullptr;
    SFXCTL_3DLeftWheelPos *mLeftSidePos = nullptr;
    SFXCTL_3DRightWheelPos *mRightSidePos = nullptr;
    Ruri::FX_BODY *mBodyFX[2] = {};
    int mSurfID[2] = {1, 1};
};
