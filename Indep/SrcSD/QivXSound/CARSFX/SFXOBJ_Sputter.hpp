#pragma once
// Two sound objects of the player car that follow its engine: the spark
// chatter after lifting off (SFXOBJ_Sputter, whose module answers with an
// output instance while the crackle plays) and the damaged engine and
// radiator (SFXOBJ_Damage, banks chosen at random, blown by the gameplay's
// engine-blown message).

#include "QivXSound/CARSFX/CARSFX.hpp"
#include "eventsys/Zodeze.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

#include <cstdint>

class MNotifyEngineBlown;
class SFXCTL_3DCarPos;
class SFXCTL_Drivetrain;
class SFXCTL_Engine;
namespace Attrib::Gen {
class engineaudio;
}
namespace Ruri {
class CAR_Sputter;
class CAR_SputOutput;
class FX_DAMAGE;
class FX_RAD;
} // namespace Ruri

class SFXOBJ_Sputter : public CARSFX {
public:
    enum : uint8_t { kPlaying = 1, kActive = 2, kArmed = 4 };

    // The clients through which the object hears the module's output class.
    struct OutputClients {
        Ruri::ClassConstructorClient constructed;
        Ruri::FunctionClient memberData;
        Ruri::ClassDestructorClient destroyed;
        Ruri::Class *instance = nullptr;
        bool subscribedConstructor = false;
    };

    SFXOBJ_Sputter();
    ~SFXOBJ_Sputter() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_Sputter; }
    const char *GetTypeName() const override { return "SFXOBJ_Sputter"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void UpdateMixerOutputs() override;

    void ReceiveSparkChatterInputs();
    static void SparkChatCreateCallBack(Ruri::Class *instance, Ruri::Parameter *params, void *self);
    static void SparkChatUpdateCallBack(Ruri::Parameter *params, void *self);
    static void SparkChatDestroyCallBack(Ruri::Class *instance, void *self);

    // The id the module's output instances name this object by.
    int32_t ChatterId() const { return objectID; }

    SFXCTL_Drivetrain *m_pShiftingCTL = nullptr;
    SFXCTL_Engine *mEngineCTL = nullptr;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    Ruri::CAR_Sputter *m_pSparkChatterControl = nullptr;
    Ruri::CAR_SputOutput *m_pSparkChatterOutput = nullptr;
    const Attrib::Gen::engineaudio *mAttribs = nullptr;
    uint8_t mFlags = 0;
    int mCarID = 0;
    int mIntensity = 0;
    OutputClients SparkChatOutputClients;

private:
    void Unsubscribe();
};

class SFXOBJ_Damage : public CARSFX {
public:
    SFXOBJ_Damage();
    ~SFXOBJ_Damage() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXOBJ_Damage; }
    const char *GetTypeName() const override { return "SFXOBJ_Damage"; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void InitSFX() override;
    void Destroy() override;
    void ProcessUpdate() override;

    void BlownNotification(const MNotifyEngineBlown &message);

    Ruri::FX_DAMAGE *mDamageSFX = nullptr;
    Ruri::FX_RAD *mRadSFX = nullptr;
    SFXCTL_3DCarPos *m_p3DCarPosCtl = nullptr;
    SFXCTL_Engine *mEngine = nullptr;
    int mDamageSFX_ID = -1;
    int mRadSFX_ID = -1;
    uint8_t mEngineBlown = 0;
    Zodeze::HHANDLER mEngineBlownMsgHandler{};

private:
    bool TwoPlayerMix() const;
    int mLastDamage = 0;
    int mLastRad = 0;
};
