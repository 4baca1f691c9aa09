#pragma once
// Two presence-only objects of the main state: the background ambience
// (a mixer channel the ambience follows, registered with the audio root)
// and the movie object, whose record is not registered, so no state makes
// it: movie sound needs nothing of the mixer here.

#include "QivXSound/CARSFX/CARSFX.hpp"

// The ambience object's mixer output.
enum eVOL_AMBIENCE {
    eVOL_BACKGROUND = 0,
};

class SFXObj_Ambience : public CARSFX {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Ambience; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_Ambience.typeName; }
    void InitSFX() override;
};

class SFXObj_Movies : public CARSFX {
public:
    const TypeInfo *GetTypeInfo() const override { return &s_TypeInfo; }
    const char *GetTypeName() const override { return s_TypeInfo.typeName; }
    int GetController(int) override { return -1; }
    void AttachController(SFXCTL *) override {}
    void SetupLoadData() override {}
    void InitSFX() override {}
    void UpdateParams(float) override {}

    static const TypeInfo s_TypeInfo;
};
