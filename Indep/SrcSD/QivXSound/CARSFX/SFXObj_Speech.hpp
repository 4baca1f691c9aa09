#pragma once
// The main state's speech sound object: it owns no voice; it gives the
// speech system a mixer presence (its outputs are the speech channels'
// levels) and a 3D emitter position for voice actors, and registers with
// the audio root so the speech system can reach it.

#include "Nokra/bVector.hpp"
#include "QivXSound/CARSFX/CARSFX.hpp"
#include "UTL/UTLVector.hpp"
#include "eventsys/Zodeze.hpp"

class MSceneryUpdated;
class SFXCTL_3DVoiceActorPos;

// Its mixer outputs, read by the speech system.
enum eVOL_SPEECH {
    eAZI_CLOSESTCOP_AZI = 0,
    eVOL_FE_SPEECH = 1,
    eVOL_CELL_CALL = 2,
    eVOL_MAIN_COP_1 = 3,
    eVOL_MAIN_COP_2 = 4,
    eVOL_MAIN_COP_3 = 5,
    eVOL_REG_COP_1 = 6,
    eVOL_REG_COP_2 = 7,
    eVOL_REG_COP_3 = 8,
    eVOL_REG_COP_4 = 9,
    eVOL_HELI_COP = 10,
    eVOL_DISPATCH = 11,
    eFLT_SPEECHFILTER_FLT = 12,
    eVOL_CMN_RADIO_VOL = 13,
    eVOL_MISC_SPEECH = 14,
    eVOL_WINGMAN = 15,
    eVOL_RIVAL = 16,
};

// A test emitter for crowd speech, off by default.
extern int PROTOTYPE_CROWD_EMITTER;
extern float PCE_x_coord;
extern float PCE_y_coord;
extern float PCE_z_coord;

class SFXObj_Speech : public CARSFX {
public:
    using EmitterPositions = UTL::Vector<bVector3>;

    SFXObj_Speech();
    ~SFXObj_Speech() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Speech; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_Speech.typeName; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override {}
    void Destroy() override {}
    void MessageNewScenery(const MSceneryUpdated &msg);

    SFXCTL_3DVoiceActorPos *m_pActorPos = nullptr;
    bVector3 fPosition{0.0f, 0.0f, 0.0f};
    EmitterPositions mPositions;
    Zodeze::HHANDLER mMsgNewSection{};
};
