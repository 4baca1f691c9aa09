#pragma once
// The main state's front-end and heads-up-display sound object: it owns no
// module instance; it registers with the audio root so that the one-shot
// players read their loudness from its mixer outputs, and it feeds the
// game-flow sound states to the mixer as its inputs 0 to 14.

#include "QivXSound/CARSFX/CARSFX.hpp"

// Its mixer outputs.
enum eVOL_FEHUD {
    eAZI_FE_AZI = 0,
    eVOL_COMMON = 1,
    eVOL_FRONTEND = 2,
    eVOL_COMMON_DRIFT = 3,
    eVOL_RADAR = 4,
    eTRG_NEW_ZONE = 5,
};

class SFXObj_FEHUD : public CARSFX {
public:
    ~SFXObj_FEHUD() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_FEHUD; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_FEHUD.typeName; }
    void InitSFX() override;
    void UpdateMixerOutputs() override;
};
