#pragma once
// The player car's nitrous: a continuous hiss while the engine's nitrous is
// on, stopped when it goes off, and a one-shot purge when the bottle runs
// empty. In-game cinematics keep its mixer triggers at 0.

#include "QivXSound/CARSFX/CARSFX.hpp"
#include "QivXSound/SndUtilities.hpp"

class SFXCTL_3DCarPos;
namespace Ruri {
class FX_NITROUS;
class FX_PURGE;
} // namespace Ruri

enum eVOL_NITROUS {
    eAZI_NITROUS_AZ = 0,
    eVOL_NITROUS_MAIN = 1,
    eVOL_NITROUS_PURGE = 2,
    ePCH_NITROUS_PCH = 3,
    eFLT_NITROUS_FLTR = 4,
    eVRB_NITROUS_VERB = 5,
};

enum eSFX_NITROUS {
    SFX_NITROUS_NONE = 0,
    SFX_NITROUS_ON = 1,
};

class CARSFX_Nitrous : public CARSFX {
public:
    ~CARSFX_Nitrous() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::CARSFX_Nitrous; }
    const char *GetTypeName() const override { return "CARSFX_Nitrous"; }
    int GetController(int i) override { return i == 0 ? SFXCTL_3DCARPOS : -1; }
    void AttachController(SFXCTL *ctl) override;
    void SetupSFX(CSTATE_Base *state) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;

    void Play(int id);
    void Stop();
    void PlayPurge();

    Ruri::FX_NITROUS *m_NitrousControl = nullptr;
    Ruri::FX_PURGE *m_NitrousPurge = nullptr;
    eSFX_NITROUS eNitrousState = SFX_NITROUS_NONE;
    int m_NitrousPlayHandle = 0;
    int CurVol = 0;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    cInterpLine m_NitrousPitchBoost;
};
