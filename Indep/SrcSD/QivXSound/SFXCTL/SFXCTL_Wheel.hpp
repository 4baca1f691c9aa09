#pragma once
// The wheel controller of the player car's sound state: once a sound frame
// it gathers what the tyre, skid, roll and road-noise sounds need of the four
// wheels (surfaces now and last frame, ground contact, load and its share,
// spring compression, a slip scale per wheel) and where the tyres touch the
// road, and tells the mixer whether each side of the car is on concrete.

#include "Nokra/bVector.hpp"
#include "QivXSound/SndBase.hpp"
#include "Sim/common/SimSurface.hpp"

enum eCTLOUT_ROADNOISE {
    eCTLOUT_ON_PAVEMENT_LEFT = 0,
    eCTLOUT_ON_PAVEMENT_RIGHT = 1,
};

// The tyre-contact distances from the car's centre.
extern float gfTireOffsetDist;
extern float gfTireFwdOffsetDist;
extern float gfTireBackOffsetDist;

class SFXCTL_Wheel : public SFXCTL {
public:
    SFXCTL_Wheel();
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXCTL_Wheel; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Wheel; }
    const char *GetTypeName() const override { return "SFXCTL_Wheel"; }
    void InitSFX() override;
    void UpdateParams(float dt) override;

    // mode 1 the car's position, 2 a front tyre, else side 0 left front,
    // 1 right front, 2 left rear, otherwise right rear.
    bVector3 *GetWheelPos(int side, int mode);

    float m_fLoad[4] = {};
    float mLoadDistribution[4] = {};
    float mCompression[4] = {};
    float mLonSlip[4] = {};
    float mLatSlip[4] = {};
    SimSurface LeftSideTerrain;
    SimSurface RightSideTerrain;
    SimSurface FrontLeftTerrain;
    SimSurface FrontRightTerrain;
    SimSurface RearLeftTerrain;
    SimSurface RearRightTerrain;
    SimSurface PrevLeftSideTerrain;
    SimSurface PrevRightSideTerrain;
    SimSurface PrevFrontLeftTerrain;
    SimSurface PrevFrontRightTerrain;
    SimSurface PrevRearLeftTerrain;
    SimSurface PrevRearRightTerrain;
    bVector3 v3NewPosLeftFront{0.0f, 0.0f, 0.0f};
    bVector3 v3NewPosRightFront{0.0f, 0.0f, 0.0f};
    bVector3 v3NewPosLeftRear{0.0f, 0.0f, 0.0f};
    bVector3 v3NewPosRightRear{0.0f, 0.0f, 0.0f};
    bool LeftSideTouchingGround = true;
    bool RightSideTouchingGround = true;
    bool FLSideTouchingGround = true;
    bool FRSideTouchingGround = true;
    bool RLSideTouchingGround = true;
    bool RRSideTouchingGround = true;
    float mVehicleMass = 1000.0f;

    // The slip scale of one wheel from its car-state values and load factor.
    static float LongitudinalSlip(float slipRatio, float tolerated, float loadFactor);
    static float LateralSlip(float slipAngle, float low, float high, float loadFactor);
    static float LoadFactor(float load, float total);

private:
    void SetAllSurfaces(const SimSurface &s);
    void GenerateWheelPosition();
    void GenerateTerrainTypes();

    bVector3 mCarPos{0.0f, 0.0f, 0.0f};
};

// The roll-effect loop numbers of the surfaces' RollFX_ID.
enum ROLLFX_LOOP {
    ROLLFX_NONE = 0,
    ROLLFX_ASPHALT = 1,
    ROLLFX_CONCRETE = 2,
    ROLLFX_GRASS = 3,
    ROLLFX_SAND = 4,
    ROLLFX_GRAVEL = 5,
    ROLLFX_DIRT = 6,
    ROLLFX_WOOD = 7,
    ROLLFX_BRIDGE = 8,
    MAX_NUM_ROLLFX = 9,
};

// A surface's roll-effect loop and rumble numbers (0 without a surface).
int GetRollFXID(const SimSurface &surface);
int GetRumbleFXID(const SimSurface &surface);
