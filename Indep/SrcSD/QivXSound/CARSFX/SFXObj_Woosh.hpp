#pragma once
// Stitched wooshes: the drive-by woosh of a drive-by state (one sample per
// attachment, at the passing object) and the player car's pre-collision
// woosh, rising while a barrier is ahead and cut when the car hits.

#include "QivXSound/CARSFX/CARSFX.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "eventsys/Zodeze.hpp"

class SFXCTL_3DObjPos;
class MAudioReflection;

// The woosh stitches' families, by speed class and variant.
enum STICH_WHOOSH_TYPE {
    WHOOSH_BRIDGE_FIRST = 0,
    WHOOSH_POST_FIRST = 9,
    WHOOSH_PRE_FIRST = 27,
    WHOOSH_SMACK_FIRST = 33,
    WHOOSH_TRAFFIC_FIRST = 45,
    WHOOSH_TREE_FIRST = 57,
    WHOOSH_TUNNEL_FIRST = 75,
    WHOOSH_TUNNEL_EXIT_FIRST = 84,
    WHOOSH_COUNT = 90,
};

void GetWooshBlockSizeParams(eDRIVE_BY_TYPE type, STICH_WHOOSH_TYPE &first, int &classes,
                             STICH_WHOOSH_TYPE &variants);
// The woosh stitch of a drive-by type at intensity 0-127, advancing `counter`.
SND_Stich *ChooseWoosh(eDRIVE_BY_TYPE type, int intensity, int &counter);
// Intensity 0-127 of a closing speed.
int WooshIntensity(float speed);

// Woosh intensity from closing speed: 0 up to 18, 1 from 45.
extern Slope g_WooshVol_vs_Vel;
// The variant counters: all drive-by wooshes share one, the pre-collision woosh has its own.
extern int gDriveByWooshCounter;
extern int gPreColWooshCounter;

enum eVOL_WOOSH {
    eAZI_WOOSH_AZI = 0,
    eVOL_WOOSH_TREE = 1,
    eVOL_WOOSH_LAMPPOST = 2,
    eVOL_WOOSH_AICAR = 3,
    eVOL_WOOSH_TUNNEL_IN = 4,
    eVOL_WOOSH_TUNNEL_OUT = 5,
    eVOL_WOOSH_OVERPASS_IN = 6,
    eVOL_WOOSH_OVERPASS_OUT = 7,
    eVOL_WOOSH_SMOKABLE = 8,
    eVOL_WOOSH_BRIDGE = 9,
    eVOL_WOOSH_CAMERA_BY = 10,
    TRIG_WOOSH_EVENT = 11,
    TRIG_WOOSH_INTENSITY = 12,
    TRIG_WOOSH_CAMERA_BY = 13,
    ePCH_WOOSH_PITCH = 14,
    eVRB_WOOSH_VERB = 15,
};

class SFXObj_Woosh : public CARSFX {
public:
    ~SFXObj_Woosh() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Woosh; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_Woosh.typeName; }
    int GetController(int i) override { return i == 0 ? 0 : -1; }
    void AttachController(SFXCTL *ctl) override;
    void SetupSFX(CSTATE_Base *state) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Detach() override;
    void Destroy() override;

    SND_Stich *m_pStitchData = nullptr;
    SND_Params m_SndParams{0, 32767, 4096, 0, 0, 0};
    cStichWrapper *m_pWooshStich = nullptr;
    CSTATE_DriveBy *m_pDriveByState = nullptr;
    SFXCTL_3DObjPos *m_p3DPos = nullptr;
};

enum eVOL_PRE_COL_WOOSH {
    eAZI_PRE_COL_WOOSH_AZI = 0,
    eVOL_PRE_COL_WOOSH_WOOSH = 1,
    TRIG_PRE_COL_WOOSH_TRIG = 2,
    eVRB_PRE_COL_WOOSH_VERB = 3,
};

class CARSFX_PreColWoosh : public CARSFX {
public:
    CARSFX_PreColWoosh();
    ~CARSFX_PreColWoosh() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::CARSFX_PreColWoosh; }
    const char *GetTypeName() const override { return SndTypes::CARSFX_PreColWoosh.typeName; }
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Destroy() override;
    void MsgBarrier(const MAudioReflection &msg);
    void MsgBarrierHit(const MAudioReflection &msg);
    void BailOnWoosh();

    bool bBarrierDetected = false;
    bool bGoingToCollide = false;
    bool bBailOnAll = false;
    float mDurationActive = 0.0f;
    float mResetTime = 0.0f;
    cInterpLine WooshFadeOut;
    cStichWrapper *m_pWoosh = nullptr;
    Zodeze::HHANDLER mMsgBarrier{};
    Zodeze::HHANDLER mMsgBarrierHit{};
};
