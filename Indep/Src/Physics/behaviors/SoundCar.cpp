/*
 * Reports a car's state to the sound system by filling a service packet from the interfaces found
 * on the owning physics object. SoundCar looks those interfaces up, opens the connection and, when
 * a packet for it arrives, copies in engine, input and wheel values. SoundRacer adds engine
 * damage, induction, drafting and bent wheels, and updates a car's damage level on damage and
 * repair messages. The interface pointers are borrowed and may be null, so they are looked up
 * again when behaviors change and tested before the fill steps use them.
 */
#include "Physics/behaviors/SoundCar.hpp"

#include "Damage/IAttachmentSystem.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyCarRepaired.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IDrafter.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Physics/PhysicsObject.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kTwoPi = 6.28318531f;

float Clamp(float v, float lo, float hi) {
    // With NaN both comparisons fail and it comes out unchanged.
    return v < lo ? lo : (v > hi ? hi : v);
}

// The packet numbers the rear wheels right then left.
Sound::WheelConfig WheelConfigOf(unsigned int wheel) {
    static constexpr Sound::WheelConfig kConfig[4] = {Sound::QivX4WD_FL, Sound::QivX4WD_FR, Sound::QivX4WD_RL,
                                                      Sound::QivX4WD_RR};
    // The mask keeps any number inside the table, so 5 would read entry 1; FillWheels itself stops
    // after wheel 3.
    return kConfig[wheel & 3u];
}

// An angle beyond a quarter turn either way is the tyre running backwards.
float FoldSlipAngle(float a) {
    // The sign is kept and the size is measured from the nearer end of the tyre's axis: 3.0
    // becomes about 0.14 and -3.0 about -0.14. This expects angles within half a turn either way.
    const float m = a < 0.0f ? -a : a;
    if (m <= kHalfPi)
        return a;
    return a < 0.0f ? -(kPi - m) : kPi - m;
}

UCrc32 TougeGoal() {
    static const UCrc32 key(stringhash32("AIGoalTougeRace"));
    return key;
}

void SetFlag(uint32_t &flags, uint32_t bit, bool on) {
    // Clears as well as sets, so a bit already in the packet does not outlive the state it stands
    // for.
    flags = on ? (flags | bit) : (flags & ~bit);
}

} // namespace

// SoundCar.

SoundCar::SoundCar(const BehaviorParams &bp, Sound::Context context)
    : VehicleBehavior(bp, 0), ICarAudio(bp.fowner), IAudible(bp.fowner), mSoundService(nullptr),
      mEngine(nullptr), mInput(nullptr), mTransmission(nullptr), mChassis(nullptr), mAI(nullptr),
      mHumanAI(nullptr), mNIS(nullptr), mSoundRPM(0.0f), mIdle(0.0f), mRedline(0.0f), mMaxRPM(0.0f),
      mContext(context) {
    PhysicsObject *owner = Behavior::GetOwner();
    mEngine = owner->Find<IEngine>();
    // The maximum RPM is not read here; it stays zero, which FillEngine takes as the sign to fetch
    // it on first use.
    if (mEngine) {
        mSoundRPM = mEngine->GetRPM();
        mIdle = mEngine->GetMinRPM();
        mRedline = mEngine->GetRedline();
    }
    mInput = owner->Find<IInput>();
    mTransmission = owner->Find<ITransmission>();
    mChassis = owner->Find<IChassis>();
    mAI = owner->Find<IVehicleAI>();
    mHumanAI = owner->Find<IHumanAI>();
    mNIS = owner->Find<INISCarControl>();

    SoundConn::Pkt_Car_Open open;
    open.m_VehicleSpec = GetIOwner()->GetAttributes().GetConstCollection();
    open.mWorldID = GetIOwner()->GetWorldID();
    open.mCarContext = context;
    // A missing vehicle reads as false for both this and the low resolution flag.
    open.mSpoolLoad = GetVehicle() && GetVehicle()->IsSpooled();
    open.mLowRez = GetVehicle() && GetVehicle()->IsLowRez();
    open.mHandle = GetIOwner()->GetInstanceHandle();
    // The open packet must be complete by now, since its address goes out with the request. The
    // returned handle is what OnService compares incoming calls with.
    mSoundService = OpenService(UCrc32(SoundConn::kSoundServer), &open);
}

SoundCar::~SoundCar() {
    if (mSoundService)
        CloseService(mSoundService);
    mSoundService = nullptr;
}

bool SoundCar::IsAudible() const {
    // Holding a handle is not enough: the connection must also have reached the ready state.
    return mSoundService && CheckService(mSoundService) == Sim::CONNSTATUS_READY;
}

void SoundCar::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject *owner = Behavior::GetOwner();
    const uint32_t m = mechanic.GetValue();
    // Each mechanic refreshes the interfaces tied to it: engine also covers the transmission, AI
    // covers the input, and suspension covers the NIS control. A pointer left out here would keep
    // naming the behavior that was there before.
    if (m == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mEngine = owner->Find<IEngine>();
        // When no engine is found the old RPM figures stay, but FillEngine is then skipped and
        // does not use them.
        if (mEngine) {
            mSoundRPM = mEngine->GetRPM();
            mIdle = mEngine->GetMinRPM();
            mRedline = mEngine->GetRedline();
            mMaxRPM = mEngine->GetMaxRPM();
        }
        mTransmission = owner->Find<ITransmission>();
    } else if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mInput = owner->Find<IInput>();
        mAI = owner->Find<IVehicleAI>();
        mHumanAI = owner->Find<IHumanAI>();
    } else if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mChassis = owner->Find<IChassis>();
        mNIS = owner->Find<INISCarControl>();
    }
}

bool SoundCar::OnService(HSIMSERVICE service, Sim::Packet *packet) {
    // The type test is what makes the downcast below valid. A paused car returns false and leaves
    // the packet untouched.
    if (!service || service != mSoundService || IsPaused() || !packet ||
        packet->Type() != SoundConn::Pkt_Car_Service::SType())
        return false;
    OnService(*static_cast<SoundConn::Pkt_Car_Service *>(packet));
    return true;
}

void SoundCar::FillEngine(SoundConn::Pkt_Car_Service &packet) {
    // Needs both mEngine and mTransmission, which OnService checks before calling.
    if (mMaxRPM == 0.0f)
        mMaxRPM = mEngine->GetMaxRPM();
    packet.mEngineTorqueRatio = mEngine->GetTorqueRatio();
    // A manual gearbox lets the engine sing up to its limit.
    const float top = mInput && !mInput->IsAutomaticShift() ? mMaxRPM : mRedline;
    // The audible percentage comes in with the packet and is turned back into RPM for this object:
    // 0.5 with idle 1000 and top 7000 gives 4000.
    mSoundRPM = packet.mAudibleRPMPct * (top - mIdle) + mIdle;
    const float range = top - mIdle;
    // The real RPM goes out on the same scale: 5500 between 1000 and 7000 gives 0.75. An empty or
    // negative range gives 0 instead of a division by zero.
    packet.mRPMPercent = range > 1e-6f ? Clamp((mEngine->GetRPM() - mIdle) / range, 0.0f, 1.0f) : 0.0f;
    const float split = mTransmission->GetTorqueSplit();
    // A split above 0 marks the front wheels as driven and one below 1 the rear, so 0 is rear
    // drive, 1 is front drive and 0.4 marks all four.
    packet.mIsTractionWheel[Sound::QivX4WD_FL] = packet.mIsTractionWheel[Sound::QivX4WD_FR] = split > 0.0f;
    packet.mIsTractionWheel[Sound::QivX4WD_RR] = packet.mIsTractionWheel[Sound::QivX4WD_RL] = split < 1.0f;
    const DriverClass dc = GetVehicle() ? GetVehicle()->GetDriverClass() : DRIVER_NONE;
    // A driver that is not human and follows this goal has its NOS flag held down, though the
    // capacity is still reported. A car without a vehicle interface counts as not human.
    const bool touge = mAI && dc != DRIVER_HUMAN && mAI->GetGoalName() == TougeGoal();
    packet.mNOSFlag = mEngine->IsNOSEngaged() && !touge;
    packet.mNOSCapacity = mEngine->GetNOSCapacity();
    packet.mGear = mTransmission->GetGear();
    packet.mClutchPos = mTransmission->GetClutchPosition();
    packet.mClutchState = mTransmission->GetClutchState();
    packet.mShiftDuration = mTransmission->GetTotalShiftTime();
    packet.mShiftTimeLeft = mTransmission->GetTimeUntilTransition();
    packet.mClutchGrind = mTransmission->GetClutchGrind();
}

void SoundCar::FillInput(SoundConn::Pkt_Car_Service &packet) const {
    // The input can exist without an engine, in which case the throttle field keeps the value it
    // came with.
    if (mEngine)
        packet.mThrottlePercent = mEngine->GetThrottle();
    packet.mBrakePercent = Clamp(mInput->GetControlBrake(), 0.0f, 1.0f);
    // The handbrake is reported as all or nothing, so a pull of 0.2 already reads as 1.
    packet.mEBrakePercent = mInput->GetControlHandBrake() != 0.0f ? 1.0f : 0.0f;
    packet.mSteering = Clamp(mInput->GetControlSteering(), -1.0f, 1.0f);
    const DriverClass dc = GetVehicle() ? GetVehicle()->GetDriverClass() : DRIVER_NONE;
    // The order sets the priority: an NIS control outranks everything, then a remote driver, then
    // a human who has not handed over to the AI. If no case fits, the field is left as it came.
    if (mNIS)
        packet.mControlSource = Sound::CONTROL_NIS;
    else if (dc == DRIVER_REMOTE || dc == DRIVER_REMOTE_RACER)
        packet.mControlSource = Sound::CONTROL_ONLINE;
    else if (mHumanAI && !mHumanAI->GetAiControl())
        packet.mControlSource = Sound::CONTROL_HUMAN;
    else if (mAI)
        packet.mControlSource = Sound::CONTROL_AI;
}

void SoundCar::FillWheels(SoundConn::Pkt_Car_Service &packet) {
    const int n = mChassis->GetNumWheels();
    // The packet is filled for four wheels at most; with fewer, the entries of the absent ones are
    // not written.
    for (int w = 0; w < n && w < 4; ++w) {
        const unsigned int i = static_cast<unsigned int>(w);
        const Sound::WheelConfig c = WheelConfigOf(i);
        packet.mWheelTerrain[c] = mChassis->GetWheelRoadSurface(i);
        packet.mWheelOnGround[c] = mChassis->IsWheelOnGround(i);
        // Chassis getters take the chassis wheel number, while the packet is indexed by the
        // converted one. Mixing them up would swap the rear wheels.
        packet.mWheelSlipAngle[c] = FoldSlipAngle(mChassis->GetWheelDynamicSlipAngle(i));
        packet.mWheelEdgeOfControlSlipAngleLow[c] = mChassis->GetWheelEdgeOfControlSlipAngleLow(w);
        packet.mWheelEdgeOfControlSlipAngleHigh[c] = mChassis->GetWheelEdgeOfControlSlipAngleHigh(w);
        packet.mWheelSlipRatio[c] = mChassis->GetWheelSlipRatio(i);
        packet.mWheelToleratedSlipRatio[c] = mChassis->GetWheelToleratedSlipRatio(w);
        packet.mWheelTorqueRatio[c] = mChassis->GetWheelTorqueRatio(i);
        packet.mWheelLoad[c] = mChassis->GetWheelLoad(i);
        packet.mWheelSlip[c][0] = mChassis->GetWheelSlip(i);
        // The second slip component carries the skid with its sign reversed.
        packet.mWheelSlip[c][1] = -mChassis->GetWheelSkid(i);
        packet.mSpringComp[c] = mChassis->GetCompression(i);
        OnServiceTire(packet, i, c);
    }
}

void SoundCar::OnService(SoundConn::Pkt_Car_Service &packet) {
    packet.mContext = mContext;
    // FillEngine reads both interfaces without testing them, so one alone is not enough.
    if (mEngine && mTransmission)
        FillEngine(packet);
    if (mInput)
        FillInput(packet);
    // The factor converts turns to radians: 0.25 becomes about 1.57.
    packet.mSlipAngle = GetVehicle() ? GetVehicle()->GetSlipAngle() * kTwoPi : 0.0f;
    if (!mChassis)
        return;
    // While stability management is on, ABS is reported as off, so the two flags are never set
    // together.
    packet.mIsABSOn = mChassis->IsAntiBrakeLockOn() && !mChassis->IsStabilityManagementOn();
    if (mEngine)
        packet.mIsTractionControlOn = mEngine->IsTractionControlOn();
    packet.mIsStabilitySystemOn = mChassis->IsStabilityManagementOn();
    FillWheels(packet);
}

// SoundRacer.

Behavior *SoundRacer::Construct(const BehaviorParams &bp) {
    const IVehicle *vehicle = bp.fowner ? bp.fowner->Find<IVehicle>() : nullptr;
    if (!vehicle)
        return nullptr;
    // Every driver class other than human, remote ones included, starts in the racer context. The
    // choice is made again at each service.
    const Sound::Context context =
        vehicle->GetDriverClass() == DRIVER_HUMAN ? Sound::CONTEXT_PLAYER : Sound::CONTEXT_AIRACER;
    return new SoundRacer(bp, context);
}

SoundRacer::SoundRacer(const BehaviorParams &bp, Sound::Context context)
    : SoundCar(bp, context), mEngineDamage(nullptr), mInduction(nullptr), mWheel(nullptr),
      mDrafter(nullptr), mDamageMsgHandler{}, mRepairMsgHandler{} {
    // Both handlers hold this object's address, so they must be destroyed with it; the destructor
    // does that for each.
    mDamageMsgHandler =
        Zodeze::Handler::MemberHandler<MNotifyCarDamage, SoundRacer>(this, &SoundRacer::DamageNotification)
            ._AddToPort("OverallDamage");
    mRepairMsgHandler =
        Zodeze::Handler::MemberHandler<MNotifyCarRepaired, SoundRacer>(this, &SoundRacer::RepairNotification)
            ._AddToPort("Gameplay");
    LookUpInterfaces();
}

SoundRacer::~SoundRacer() {
    Zodeze::Handler::Destroy(mDamageMsgHandler);
    Zodeze::Handler::Destroy(mRepairMsgHandler);
}

void SoundRacer::LookUpInterfaces() {
    PhysicsObject *owner = Behavior::GetOwner();
    mEngineDamage = owner->Find<IEngineDamage>();
    mWheel = owner->Find<IWheelDamage>();
    mInduction = owner->Find<IInductable>();
    mDrafter = owner->Find<IDrafter>();
}

void SoundRacer::OnBehaviorChange(const UCrc32 &mechanic) {
    SoundCar::OnBehaviorChange(mechanic);
    // Whatever changed, the engine's and the damage's interfaces stay
    // theirs: dropping them would silence the blower, the blown engine,
    // the drafting and the bent wheels.
    LookUpInterfaces();
}

void SoundRacer::OnService(SoundConn::Pkt_Car_Service &packet) {
    // Must come before the base call, which copies mContext into the packet; a change of driver
    // then shows in the same packet.
    mContext = GetVehicle() && GetVehicle()->GetDriverClass() == DRIVER_HUMAN ? Sound::CONTEXT_PLAYER
                                                                              : Sound::CONTEXT_AIRACER;
    SoundCar::OnService(packet);
    if (mEngineDamage) {
        // Sabotage is tested last and so overrides blown: an engine that is both reports 2. With
        // neither, the field is not written.
        if (mEngineDamage->IsBlown())
            packet.mEngineBlown = 1;
        if (mEngineDamage->IsSabotaged())
            packet.mEngineBlown = 2;
    }
    if (mInduction) {
        Sound::Blower &b = packet.mBlower;
        b.mType = mInduction->GetInductionType();
        b.mSpool = mInduction->GetSpool();
        b.mBoost = mInduction->GetCurrentPSI();
        b.mRelTorqueGain = mInduction->GetRelativeTorqueGain();
        b.mBypassPos = mInduction->GetBypassPosition();
        SetFlag(b.mFlags, Sound::BLOWOFF_PRESENT, mInduction->HasBlowoffValve());
        SetFlag(b.mFlags, Sound::BYPASS_PRESENT, mInduction->HasBypassValve());
        SetFlag(b.mFlags, Sound::BLOWOFF_OPEN, mInduction->IsBlowoffOpened());
        SetFlag(b.mFlags, Sound::WASTEGATE_OPEN, mInduction->IsWastegateOpened());
    }
    if (mDrafter)
        packet.mDraftingValue = mDrafter->GetDraftingValue();
}

void SoundRacer::OnServiceTire(SoundConn::Pkt_Car_Service &packet, unsigned int wheel,
                               Sound::WheelConfig config) {
    const bool bent = mWheel && mWheel->GetWheelDamage(wheel) == WHEEL_DAMAGE_BENT;
    // Written for every serviced wheel, so a wheel that is no longer bent goes back to 0. Other
    // kinds of wheel damage also read as 0.
    packet.mBlownTires[config] = bent ? Sound::SFX_WHEEL_BENT : 0;
}

// Every live racer's sound sets the named car's level; each sets the same.
static void SetCarDamageLevel(HSIMABLE racer) {
    ISimable *car = FindSimable(racer);
    // The car may no longer exist when the message arrives; its level then stays as it was.
    IAttachmentSystem *attachments = car ? car->QueryInterface<IAttachmentSystem>() : nullptr;
    for (QivX_CarState *state : QivX_CarState::GetList())
        if (state->mHandle == racer) {
            // A damage value of 1.5 becomes a level of 0.5, and 3 becomes 1. The search ends at
            // the first state with this handle, whether or not it was updated.
            if (attachments)
                state->mDamageLevel = attachments->GetCarDamageValue() / 3.0f;
            return;
        }
}

void SoundRacer::DamageNotification(const MNotifyCarDamage &message) {
    // The message supplies just the car; the level is read afresh from its attachments, which is
    // why a repair can take the same path.
    SetCarDamageLevel(message.GetRacer());
}

void SoundRacer::RepairNotification(const MNotifyCarRepaired &message) {
    SetCarDamageLevel(message.GetRacer());
}
