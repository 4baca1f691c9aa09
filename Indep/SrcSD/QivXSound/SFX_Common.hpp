#pragma once
// The main state's common one-shot sound object: it asks for the common
// module banks whose classes the menu and heads-up-display one-shots and
// the game's miscellaneous effects are played through (the front end's bank
// in the front end, the drift bank in a drift race), and plays those
// effects when gameplay asks for them by number (MMiscSound on "Snd"),
// each instance following the object's mixer channel until the module lets
// it go.

#include "QivXSound/SndBase.hpp"
#include "eventsys/Zodeze.hpp"

class MMiscSound;
namespace Ruri {
class FX_Camera;
class FX_UVES;
} // namespace Ruri

// The effects of MMiscSound::fSoundID.
enum eMiscSoundId {
    eMISC_SND_UVES = 1,
    eMISC_SND_CAMERA_SHOT = 2,
    eMISC_SND_PURSUIT_BREAK_START = 3,
    eMISC_SND_PURSUIT_BREAK_END = 4,
};

class SFX_Common : public SFX_Base {
public:
    SFX_Common();
    ~SFX_Common() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFX_Common; }
    const char *GetTypeName() const override { return SndTypes::SFX_Common.typeName; }
    void SetupLoadData() override;
    void InitSFX() override {}
    void AttachController(SFXCTL *) override {}
    void Destroy() override;
    void UpdateParams(float) override {}
    void ProcessUpdate() override;

    void MsgPlayMiscSound(const MMiscSound &message);

    Ruri::FX_Camera *m_pcsisCameraShot = nullptr;
    Ruri::FX_UVES *m_pUves = nullptr;
    Ruri::FX_UVES *m_pPursuitBreakStart = nullptr;
    Ruri::FX_UVES *m_pPursuitBreakEnd = nullptr;
    Zodeze::HHANDLER mMsgMiscSound{};
};
