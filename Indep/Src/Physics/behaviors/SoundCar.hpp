#pragma once
// The sound behaviour of cars: the car's side of its sound connection. Once
// per sound update it fills the sound packet from the car's engine,
// gearbox, controls, chassis, induction, drafting and damage; it tells the
// game the engine speed the car is heard at, and the sound side the car's
// damage when the car is damaged or repaired.

#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/ICarAudio.hpp"
#include "Physics/Behavior.hpp"
#include "QivXSound/SoundConn.hpp"
#include "eventsys/Zodeze.hpp"

class IChassis;
class IDrafter;
class IEngine;
class IEngineDamage;
class IHumanAI;
class IInductable;
class IInput;
class INISCarControl;
class ITransmission;
class IVehicleAI;
class IWheelDamage;
class MNotifyCarDamage;
class MNotifyCarRepaired;

class SoundCar : public VehicleBehavior, public ICarAudio, public IAudible {
public:
    SoundCar(const BehaviorParams &bp, Sound::Context context);
    ~SoundCar() override;

    // Behavior
    void Reset() override {}
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    // The car's sound service: none while paused.
    bool OnService(HSIMSERVICE service, Sim::Packet *packet) override;
    virtual void OnService(SoundConn::Pkt_Car_Service &packet);
    virtual void OnServiceTire(SoundConn::Pkt_Car_Service &, unsigned int, Sound::WheelConfig) {}

    // ICarAudio
    float GetRPM() const override { return mSoundRPM; }
    // IAudible
    bool IsAudible() const override;

    HSIMSERVICE GetSoundService() const { return mSoundService; }

protected:
    HSIMSERVICE mSoundService;
    IEngine *mEngine;
    IInput *mInput;
    ITransmission *mTransmission;
    IChassis *mChassis;
    IVehicleAI *mAI;
    IHumanAI *mHumanAI;
    INISCarControl *mNIS;
    float mSoundRPM;
    float mIdle;
    float mRedline;
    float mMaxRPM;
    Sound::Context mContext;

private:
    void FillEngine(SoundConn::Pkt_Car_Service &packet);
    void FillInput(SoundConn::Pkt_Car_Service &packet) const;
    void FillWheels(SoundConn::Pkt_Car_Service &packet);
};

class SoundRacer : public SoundCar {
public:
    SoundRacer(const BehaviorParams &bp, Sound::Context context);
    ~SoundRacer() override;

    // The factory function of "SoundRacer": none without a vehicle.
    static Behavior *Construct(const BehaviorParams &bp);

    using SoundCar::OnService;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnService(SoundConn::Pkt_Car_Service &packet) override;
    void OnServiceTire(SoundConn::Pkt_Car_Service &packet, unsigned int wheel,
                       Sound::WheelConfig config) override;

    void DamageNotification(const MNotifyCarDamage &message);
    void RepairNotification(const MNotifyCarRepaired &message);

private:
    void LookUpInterfaces();

    IEngineDamage *mEngineDamage;
    IInductable *mInduction;
    IWheelDamage *mWheel;
    IDrafter *mDrafter;
    Zodeze::HHANDLER mDamageMsgHandler;
    Zodeze::HHANDLER mRepairMsgHandler;
};
