#pragma once
// A sound state: follows one thing that sounds (the menus, a car, a passing
// object, the music). It creates its sound objects and controllers once,
// wires controllers to the objects that ask for them and drives both every
// frame while attached; detaching keeps them for the next attach.

#include "Nokra/bVector.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

class SndBase;
class SFX_Base;
class SFXCTL;
class CSTATEMGR_Base;
class QivX_CarState;
class QivXCar;

class CSTATE_Base : public AudioMemBase {
public:
    struct StateInfo {
        // Bits 15-0 the instance type, 23-16 the slot, 27-24 the AllocatorType.
        int StateID;
        const char *stateName;
        const StateInfo *baseStateInfo;
        CSTATE_Base *(*createState)(unsigned allocator);

        int InstanceType() const { return StateID & 0xFFFF; }
        int Slot() const { return (StateID & 0xFF0000) >> 16; }
        unsigned Allocator() const { return (static_cast<unsigned>(StateID) >> 24) & 0xF; }
        bool IsA(const StateInfo *other) const;
    };
    // The sort's bound: controllers per state and controller indexes.
    static constexpr int kMaxControllers = 64;

    CSTATE_Base();
    ~CSTATE_Base() override;
    virtual void Setup(int sfxFlags);
    virtual void PreLoadAssets() {}
    virtual void Attach(void *entity);
    virtual void LoadData();
    virtual void UpdateParams(float dt);
    virtual void ProcessUpdate();
    virtual bool Detach();
    virtual void Destroy();
    virtual const StateInfo *GetStateInfo() const { return &s_StateInfo; }
    virtual const char *GetStateName() const { return GetStateInfo()->stateName; }

    // The first sound object or controller of that object index, or null.
    SFX_Base *GetSFXObject(int index);
    SndBase *GetSndBaseObject(int index);
    SFXCTL *GetSFXCTLObject(int index);
    // Creates controller i for every set bit i of the mask.
    void ForceCreateSFXCtrls(int mask);
    bool IsDataLoaded();
    void SafeConnectOrphanObjects();
    QivX_CarState *GetPhysCar() const { return m_pCar; }
    float GetCurTime() const { return t_CurTime; }
    float GetDeltaTime() const { return t_DeltaTime; }
    bool IsAttached() const { return bIsAttached != 0; }
    bool IsAttachedToThis(void *entity) const { return bIsAttached && m_pAttachment == entity; }
    SndBase *GetHeadSFXOBJ() const { return m_pHeadSFXObj; }

    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    CSTATE_Base *m_pNextState = nullptr;
    CSTATE_Base *m_pPreviousState = nullptr;
    CSTATEMGR_Base *m_pStateMgr = nullptr;
    int m_InstNum = 0;
    int m_eStateType = 0;
    int m_StateInstType = 0;
    void *m_pAttachment = nullptr;
    SndBase *m_pHeadSFXCTL = nullptr;
    SndBase *m_pHeadSFXObj = nullptr;
    int m_SFXFlags = 0;
    int m_NumLoadedSFXObj = 0;
    int m_NumLoadedSFXCTL = 0;
    QivX_CarState *m_pCar = nullptr;
    int32_t bIsAttached = 0;
    float t_CurTime = 0.0f;
    float t_DeltaTime = 0.0f;

protected:
    void CreateSFXObjs();
    void CreateSFXCtrls();
    void NewSFXObj(int index);
    SFXCTL *NewSFXCtrl(int index);
    SFXCTL *HasCtrlBeenAdded(int index);
    void SortSFXCtl();
    static void Append(SndBase *&head, SndBase *object);
};

class CSTATE_Main : public CSTATE_Base {
public:
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;
};

class CSTATE_Music : public CSTATE_Base {
public:
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;
};

enum eDRIVE_BY_TYPE {
    DRIVE_BY_UNKNOWN = 0,
    DRIVE_BY_TREE = 1,
    DRIVE_BY_LAMPPOST = 2,
    DRIVE_BY_SMOKABLE = 3,
    DRIVE_BY_TUNNEL_IN = 4,
    DRIVE_BY_TUNNEL_OUT = 5,
    DRIVE_BY_OVERPASS_IN = 6,
    DRIVE_BY_OVERPASS_OUT = 7,
    DRIVE_BY_AI_CAR = 8,
    DRIVE_BY_TRAFFIC = 9,
    DRIVE_BY_BRIDGE = 10,
    DRIVE_BY_PRE_COL = 11,
    DRIVE_BY_CAMERA_BY = 12,
    DRIVE_BY_POLE_SKINNY = 13,
    DRIVE_BY_SUPPORT_OVERPASS = 14,
    DRIVE_BY_BILLBOARD = 15,
    DRIVE_BY_STRUCTURE = 16,
    DRIVE_BY_STAGING = 17,
    MAX_DRIVE_BY_TYPES = 18,
};

// One passing object heard as a drive-by.
struct stDriveByInfo {
    eDRIVE_BY_TYPE eDriveByType = DRIVE_BY_UNKNOWN;
    QivXCar *pQivXCar = nullptr;
    float ClosingVelocity = 0.0f;
    bVector3 vLocation{0.0f, 0.0f, 0.0f};
    uint32_t UniqueID = 0;
};

class CSTATE_DriveBy : public CSTATE_Base {
public:
    CSTATE_DriveBy();
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    // Keeps its own copy of the info: the caller may reuse its record.
    void Attach(void *info) override;
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    stDriveByInfo m_DriveByInfo;
};

class CSTATE_WorldObject : public CSTATE_Base {
public:
    ~CSTATE_WorldObject() override { mSndAttachment = nullptr; }
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    void Attach(void *entity) override;
    bool Detach() override;
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    void *mSndAttachment = nullptr;
};
