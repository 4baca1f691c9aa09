/*
 * Holds what the sounds of one car share. Code outside writes torque, engine speed, gear and
 * throttle through the setters, and others read them back through the getters, so the state serves
 * as a meeting point and computes none of these itself. Attach supplies the attribute pointers,
 * and the virtual hooks do nothing or return fixed values until a derived class overrides them.
 * Discrete events such as gear changes arrive through SFXMessage instead.
 */
#pragma once
// The car sound states: a sound state that follows one car. Its objects are
// the car's engine, turbo, skids, wind and the rest; its controllers turn the
// car's inputs (its QivX_CarState, the attachment) into their parameters.
// QivXTunerCar follows a player's car, QivXAITunerCar a computer racer.

#include "QivXSound/States/CSTATE_Base.hpp"

#include <cstdint>

struct emEvent;
class SFXCTL_Physics;
namespace Attrib::Gen {
class caraudio;
class engineaudio;
} // namespace Attrib::Gen

// Chosen in QivXCar::Attach from the sound objects present; DARU is the fallback when neither of
// the other two is found.
enum eSLIVRA_ENG_TYPE {
    eSLIVRA_ENG_DARU = 0,
    eSLIVRA_ENG_SINGLE = 1,
    eSLIVRA_ENG_DUAL = 2,
};

// Kinds of message for SFXMessage, whose two numbers depend on the kind. SFX_BOTTOMOUT carries its
// intensity above the low eight bits of the second number, SFX_TRUNKBOUNCE the bits of a float in
// it.
enum eSFXMessageType {
    SFX_NONE = 0,
    SFX_CHANGEGEAR = 1,
    SFX_SHIFT_UP = 2,
    SFX_SHIFT_DOWN = 3,
    SFX_NITROUS = 4,
    SFX_BOTTOMOUT = 5,
    SFX_TRUNKBOUNCE = 6,
    SFX_NIS_PATTERN = 7,
    SFX_NIS_REV = 8,
};

class QivXCar : public CSTATE_Base {
public:
    // No driving camera in the player's view.
    static constexpr int kNoDriveCameraPov = 9;

    // Each class returns its own static record, so a derived class that leaves this out would
    // report its parent's kind.
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    void PreLoadAssets() override {}
    void Attach(void *carRecord) override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    bool Detach() override;

    virtual void ProcessSoundSphere(unsigned int, int, bVector3 *, float) {}
    virtual void UpdateCarPhysics() {}
    virtual void StartHonkHorn() {}
    virtual void StopHonkHorn() {}
    virtual bool IsHonking() { return false; }
    // The return value is 0 for every message here, and derived classes end with this call for
    // messages they do not finish themselves.
    virtual int SFXMessage(eSFXMessageType, unsigned int, unsigned int) { return 0; }
    // QivXCar::UpdateParams does not call this or UpdateRotation; QivXTunerCar calls both after
    // its base update, so the sounds updated there still see the view of the update before.
    virtual void UpdatePov() { m_IsDriveCamera = 0; }
    virtual int UpdateRotation() {
        m_Rotation = 512;
        return 0;
    }

    float GetVelocityMagnitudeMPH() const;
    void SetPhysicsCTLPtr(SFXCTL_Physics *ctl) { m_pPhysicsCTL = ctl; }
    SFXCTL_Physics *GetPhysicsCTL() const { return m_pPhysicsCTL; }
    float GetPhysTRQ() const { return PhysTRQ; }
    float GetPhysRPM() const { return PhysRPM; }
    bool IsAccelerating() const { return bIsAccelerating; }
    int GetCurGear() const { return CurGear; }
    float GetThrottle() const { return fTrottle; }
    // The setters store values as given, without limiting them.
    void SetPhysTRQ(float t) { PhysTRQ = t; }
    void SetPhysRPM(float r) { PhysRPM = r; }
    void SetIsAccelerating(bool a) { bIsAccelerating = a; }
    void SetCurGear(int g) { CurGear = g; }
    void SetThrottle(float t) { fTrottle = t; }
    void SetFinalAudioRPM(float r) { m_fAudioRPM = r; }
    float GetFinalAudioRPM() const { return m_fAudioRPM; }
    int GetPOV() const { return m_PovType; }
    // View 0 is the bumper and 1 the hood. The value for no driving camera, 9, fails both tests.
    bool IsBumperCameraOn() const { return m_PovType == 0; }
    bool IsHoodCameraOn() const { return m_PovType == 1; }
    bool IsRearCameraOn() const { return false; }
    int GetRotation() const { return m_Rotation; }
    const Attrib::Gen::caraudio *GetCarAudioAttributes() const { return mCarAudioInfo; }
    const Attrib::Gen::engineaudio *GetEngineAttributes() const { return mEngineInfo; }

    static const StateInfo s_StateInfo;

    int m_nHornState = 0;
    // Not owned: this class stores the pointer and does not delete it. Null until SetPhysicsCTLPtr
    // is called.
    SFXCTL_Physics *m_pPhysicsCTL = nullptr;
    float PhysTRQ = 0.0f;
    float PhysRPM = 0.0f;
    bool bIsAccelerating = false;
    // Starts in 1, not 0, so a reader before the first SetCurGear sees gear 1.
    int CurGear = 1;
    float fTrottle = 0.0f;
    float m_fAudioRPM = 0.0f;
    float t_CurTime = 0.0f;
    float t_DeltaTime = 0.0f;
    bool m_bIsInSoundSphere = false;
    bVector3 m_v3CurSpherePos{0.0f, 0.0f, 0.0f};
    float m_fSphereRadius = 0.0f;
    void *m_pDriverInfo = nullptr;
    int m_EngineType = eSLIVRA_ENG_DARU;
    // Starts as no driving camera, and only an UpdatePov override changes it.
    int m_PovType = kNoDriveCameraPov;
    int m_IsDriveCamera = 0;
    int m_Rotation = 0;
    // Both are borrowed from the car record at Attach and are null before it, or when attached to
    // null; check them before use.
    const Attrib::Gen::caraudio *mCarAudioInfo = nullptr;
    const Attrib::Gen::engineaudio *mEngineInfo = nullptr;
};

// A player's car.
class QivXTunerCar : public QivXCar {
public:
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    void PreLoadAssets() override {}
    void UpdateParams(float dt) override;
    void UpdateCarPhysics() override {}
    int SFXMessage(eSFXMessageType type, unsigned int a, unsigned int b) override;
    void UpdatePov() override;
    int UpdateRotation() override {
        m_Rotation = 0;
        return 0;
    }
    virtual int Play(void *) { return 0; }
    // The first update after creation only, not after each attach.
    void FirstUpdate(float) { bFirstUpdate = false; }

    // A nonzero allocator is passed on to operator new as true.
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    int m_playerID = 0;
    float m_fCarVolume = 0.0f;
    // SFXMessage raises the flag and stores the strength next to it; a second message before
    // anyone reads it overwrites the strength.
    bool BottomOutPlay = false;
    int BottomOutIntensity = 0;
    bool TrunkBouncePlay = false;
    float TrunkBounceInstensity = 0.0f;
    bool PlayBackFire = false;
    // Starts true and is cleared by the first update that has a car attached, so later attachments
    // do not count as first.
    bool bFirstUpdate = true;
};

// A computer racer's car.
class QivXAITunerCar : public QivXCar {
public:
    // Registers an event handler that the destructor removes.
    QivXAITunerCar();
    ~QivXAITunerCar() override;
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    void UpdateParams(float dt) override;
    void UpdateCarPhysics() override;
    int SFXMessage(eSFXMessageType type, unsigned int a, unsigned int b) override;
    // The drive-by of this car past the nearest player's car.
    void UpdatAIDriveBy(float dt);
    static void ProcessEvent(emEvent *) {}

    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    int m_PitchOffset = 0;
    // Raised by SFX_CHANGEGEAR and lowered at the end of the next update with a car attached.
    // While no car is attached the update returns early and the flag stays up.
    bool mPhysicsChangedGear = false;
};
