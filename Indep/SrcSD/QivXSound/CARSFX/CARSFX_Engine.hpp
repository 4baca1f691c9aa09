#pragma once
// The engine sound objects: a car's engine played through the engine bank's
// module, fed each frame from the engine controller and the object's mixer
// channel.

#include "QivXSound/CARSFX/CARSFX.hpp"

class SFXCTL_3DCarPos;
class SFXCTL_Engine;
namespace Ruri {
class CAR;
class CAR_TRANNY;
} // namespace Ruri

class CARSFX_EngineBase : public CARSFX {
public:
    ~CARSFX_EngineBase() override;
    void SetupSFX(CSTATE_Base *state) override { SndBase::SetupSFX(state); }
    void InitSFX() override;
    void Destroy() override {}
    void UpdateParams(float) override {}
    void ProcessUpdate() override { SetEngineParams(); }
    void Detach() override;
    virtual void InitializeEngine() {}
    virtual void SetEngineParams() {}
    virtual void Debug() {}

    Ruri::CAR *m_pcsisCarCtrl = nullptr;
    int SPU_or_EE = 0;
    Ruri::CAR_TRANNY *m_pTranny = nullptr;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    SFXCTL_Engine *m_pEngineCtl = nullptr;
    float PitchMultipli = 1.0f;
    float mThrottleSmoother = 0.0f;

protected:
    // The engine module with the car's class and the object's SPU_or_EE.
    void CreateCar();
    int CarID() const;
};

class CARSFX_DARUEngine : public CARSFX_EngineBase {
public:
    CARSFX_DARUEngine();
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::CARSFX_DARUEngine; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::CARSFX_DARUEngine; }
    const char *GetTypeName() const override { return "CARSFX_DARUEngine"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void SetEngineParams() override;

    // The offset counter every DARU engine shares.
    static int sPitchOffsetCounter;

    int m_iAIPitchOffset = 0;

private:
    int mLogFrame = 0;
};
