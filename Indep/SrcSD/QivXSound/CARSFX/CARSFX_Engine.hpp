#pragma once
// The engine sound objects: a car's engine played through the engine bank's
// module, fed each frame from the engine controller and the object's mixer
// channel; the granular kinds add one or two recordings held in phase at the
// engine's speed.

#include "Misc/Timer.hpp"
#include "QivXSound/CARSFX/CARSFX.hpp"

#include <cstdint>

class SFXCTL_3DCarPos;
class SFXCTL_Drivetrain;
class SFXCTL_Engine;
class SFXCTL_HybridMotor;
class SFXCTL_Tunnel;
class SlivraSynthData;
class SlivraSynthesis;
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

// The granular engines: the engine module plus a synthesizer per recording
// (acceleration, and for the dual kind deceleration).
class CARSFX_SlivraEngine : public CARSFX_EngineBase {
public:
    enum SlivraFlags : uint8_t { REDLINE = 1 };

    struct stSlivraData {
        SlivraSynthData *mSynthData = nullptr;
        SlivraSynthesis *mSynth = nullptr;
        void *mSynthBlock = nullptr;
        float mMaxFrequency = 0.0f;
        float mMinFrequency = 0.0f;
        int mSNDhandle = -1;
    };

    ~CARSFX_SlivraEngine() override;
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void InitSFX() override;
    void Detach() override;
    void InitializeEngine() override;
    void SetEngineParams() override;
    virtual void SetSlivraParams() {}

    // The loaded granular data of that name (null when it is not in).
    static void *GetSlivraData(Attrib::StringKey name, int *size = nullptr);
    void StartupSlivra();
    // Slots the engine type uses: 1 for a single, 2 for a dual engine.
    int UsedSlots() const;

    SFXCTL_HybridMotor *m_pHybridEngCtl = nullptr;
    SFXCTL_HybridMotor *m_pHybridNGEngCtl = nullptr;
    SFXCTL_Tunnel *m_pTunnelCtl = nullptr;
    SFXCTL_Drivetrain *m_pShiftingCtl = nullptr;
    bool SlivraInitialized = false;
    int InitCnt = 0;
    stSlivraData m_SlivraData[4];
    float m_SlivraRPM = 0.0f;
    int m_EngAccelVol = 0, m_EngDecelVol = 0, m_ExhAccelVol = 0, m_ExhDecelVol = 0, m_EngVolBias = 0,
        m_ExhVolBias = 0;
    uint8_t mFlags = 0;
    Timer mT_RedlineStart;

protected:
    // The voice settings of slot `i`'s synthesizer, inside the caller's lock.
    void SetVoice(int i, int volume, int azimuth, float ratio, int lowpass, int dry, int effect);

private:
    int mLogFrame = 0;
};

class CARSFX_SingleSlivraEng : public CARSFX_SlivraEngine {
public:
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::CARSFX_SingleSlivraEng; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::CARSFX_SingleSlivraEng; }
    const char *GetTypeName() const override { return "CARSFX_SingleSlivraEng"; }
    void SetupLoadData() override;
    void SetSlivraParams() override;
};

class CARSFX_DualSlivraEng : public CARSFX_SlivraEngine {
public:
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::CARSFX_DualSlivraEng; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::CARSFX_DualSlivraEng; }
    const char *GetTypeName() const override { return "CARSFX_DualSlivraEng"; }
    void SetupLoadData() override;
    void SetSlivraParams() override;
};
