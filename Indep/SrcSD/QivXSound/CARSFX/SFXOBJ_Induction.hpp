#pragma once
// The player car's turbocharger or supercharger: the blower's whine and
// spool, the blow-off valve and its flutter, through one blower module
// instance fed by the induction and engine controllers. Only a car with
// blower sound data has one.

#include "QivXSound/CARSFX/CARSFX.hpp"

class SFXCTL_3DCarPos;
class SFXCTL_Engine;
class SFXCTL_Induction;
namespace Ruri {
class FX_BLOWER;
}

enum eSFXOBJ_INDUCTION_MIXOUT {
    eAZI_BLOWER_POS = 0,
    eVOL_BLOWER_LOOP = 1,
    eVOL_BOV = 2,
    ePCH_BLOWER = 3,
    eVOL_BOV_WET = 4,
    eFLT_LOPASS_BLOWER = 5,
    eFLT_HIPASS_BLOWER = 6,
};

class SFXOBJ_Induction : public CARSFX {
public:
    ~SFXOBJ_Induction() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_Induction; }
    const char *GetTypeName() const override { return "SFXOBJ_Induction"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;

    // The blower number of a bank: the two characters before its
    // four-character extension.
    static int BlowerNumberOf(const char *bankName);

    SFXCTL_Induction *mBlowerCtl = nullptr;
    SFXCTL_Engine *mEngineCtl = nullptr;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    Ruri::FX_BLOWER *mBlower = nullptr;
    int mFlutterAmp = 0;
    int mFlutterPeriod = 0;
    int mBlowerVol = 0;
    int mBlowoffVol = 0;
    int mBlowerID = 0;

private:
    bool HasBlowerData() const;
    int mLastBlowoff = 0;
};
