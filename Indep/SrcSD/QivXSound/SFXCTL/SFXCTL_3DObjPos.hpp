#pragma once
// The 3D position controllers: each places one sound emitter in the
// listener's world. From the emitter's position (and, when its feeder gives
// them, direction and velocity) it computes every sound frame the distance
// and azimuth to the listening player's car and camera, the approach speeds
// for Doppler and the passed-by flags, as mixer inputs. In split screen the
// nearer player listens.

#include "Nokra/bMathTables.hpp"
#include "Nokra/bVector.hpp"
#include "QivXSound/SndBase.hpp"

#include <cstdint>

// The mixer inputs of a 3D position.
enum eTP3DPosInputs {
    DIST_TO_PLAYER = 0,
    DIST_TO_CAMERA = 1,
    AZIM_TO_PLAYER = 2,
    AZIM_TO_CAMERA = 3,
    AZIM_UNUSED_04 = 4,
    AZIM_UNUSED_05 = 5,
    AZIM_UNUSED_06 = 6,
    PREV_AZIM_TO_PLAYER = 7,
    PREV_AZIM_TO_CAMERA = 8,
    PREV_AZIM_TO_CAMDIR_CARPOS = 9,
    ROT_TO_CAMERA = 10,
    PLAYER_CAR_REF = 11,
    MAX_ROLLOFF_DIST = 12,
    VEL_DELTA_CAR = 13,
    VEL_DELTA_CAM = 14,
    RELATIVE_PARMS = 15,
};

class SFXCTL_3DObjPos : public SFXCTL {
public:
    // RELATIVE_PARMS: the emitter has a position; it passed the car; the camera.
    static constexpr uint32_t kHasPosition = 1u;
    static constexpr uint32_t kPassedCar = 1u << 31;
    static constexpr uint32_t kPassedCamera = 1u << 30;

    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_3DObjPos; }
    const char *GetTypeName() const override { return GetTypeInfo()->typeName; }
    void UpdateParams(float dt) override;

    virtual void Generate3DParams(int player);
    virtual void AssignPositionVector(bVector3 *position) { m_pV3ObjPos = position; }
    virtual void AssignDirectionVector(const bVector3 *direction) { m_pV3ObjDir = direction; }
    virtual void AssignVelocityVector(const bVector3 *velocity) { m_pV3ObjVel = velocity; }
    void SetPlayerRef(int player) { m_PlayerRef = player; }
    void GenerateSinglePlayerMix();
    void UpdateDoppler(int player, float dt);
    void SetCameraAngle();

    bVector3 *m_pV3ObjPos = nullptr;
    const bVector3 *m_pV3ObjDir = nullptr;
    const bVector3 *m_pV3ObjVel = nullptr;
    float m_fDistToRef[2][2] = {}; // [car, camera][current, previous]
    int32_t m_PlayerRef = 0;
    bool m_bIsInTwoPlayerTransitionZone = false;
    bool m_bDirectionClockwise = false;
    bool m_bIsOtherCamRightSide = false;
    float m_fdvelmag_car[2] = {};
    float m_fdvelmag_cam[2] = {};

    static const bVector2 *m_pv2AzimRefDir;
    static const bVector2 *m_pv2AzimRefPos;
    static bAngle m_CameraAngle;
    static bVector2 m_v2ObjPosCopy;
    static bVector2 m_v2ObjDirCopy;
    static int m_PlyrCarAzimToCam[16];
    static int m_PlyrCarLockAzim[16];
    static int m_fDistBetweenPlyrCars[16];
    static int m_CurLeadCar[16];
    static int m_OutTempRefCar[16];
    static int m_OutTempOtherCar[16];
    static float fratio;
    static float fratio_2;
    // 0 one listener, 1 split screen.
    static int POSMIXTYPE;

private:
    void NoPosition();
};

// Each position's own record; who feeds it differs.
#define SND_3DPOS_CLASS(name, base)                                                                          \
    class name : public base {                                                                               \
    public:                                                                                                  \
        const TypeInfo *GetTypeInfo() const override { return &SndTypes::name; }                             \
    };

SND_3DPOS_CLASS(SFXCTL_3DCarPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DRightWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DLeftWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DFrontLeftWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DFrontRightWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DRearRightWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DRearLeftWheelPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DLeftWindPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DRightWindPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DColPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DScrapePos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DWooshPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DFountainPos, SFXCTL_3DObjPos)
SND_3DPOS_CLASS(SFXCTL_3DVoiceActorPos, SFXCTL_3DObjPos)
#undef SND_3DPOS_CLASS

// The car's sound behind it (on every car) or ahead of it, moved with the
// player's view.
class SFXCTL_3DRearPos : public SFXCTL_3DCarPos {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_3DRearPos; }
    void InitSFX() override;
    void UpdateParams(float dt) override;

    bVector3 vRearPos{0.0f, 0.0f, 0.0f};
};

class SFXCTL_3DFrontPos : public SFXCTL_3DCarPos {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_3DFrontPos; }
    void InitSFX() override;
    void UpdateParams(float dt) override;

    bVector3 vFrontPos{0.0f, 0.0f, 0.0f};
};
