#pragma once
// The environment state's sound object: it places a world sound emitter (a
// fountain) at the object its state is attached to, through the fountain
// position controller; it owns no voice.

#include "Nokra/bVector.hpp"
#include "QivXSound/CARSFX/CARSFX.hpp"

class SFXCTL_3DFountainPos;

// Its mixer outputs.
enum eVOL_WORLDOBJ {
    eAZI_WORLDOBJ_AZI = 0,
    eVOL_WORLDOBJ_FOUNTAIN = 1,
    ePCH_WORLDOBJ_PITCH = 2,
    eCUT_WORLDOBJ_CUTOFF = 3,
};

class SFXObj_WorldObject : public CARSFX {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_WorldObject; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_WorldObject.typeName; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void Detach() override;
    void ProcessUpdate() override {}
    void Destroy() override {}

    bVector3 mObjPos{0.0f, 0.0f, 0.0f};
    SFXCTL_3DFountainPos *m_p3DObjPos = nullptr;
};
