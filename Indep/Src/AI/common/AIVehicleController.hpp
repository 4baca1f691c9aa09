/*
 * Steers and drives an AI car through small interchangeable controls that a controller owns as a
 * list of base pointers. The controller holds one parameter block by value, and a control keeps
 * only a reference to such a block, so a refresh of the block reaches the controls without
 * rebuilding them. Reset and Update are not virtual on the controller: what sets one controller
 * apart is the list it holds, not its own tick code. Controls do the opposite and override Update
 * and CanProcess, sending their result out through the SetControl calls. The block must exist
 * before a control is made from it and must outlive that control.
 */
#pragma once
// The motion controller of an AI car: an ordered list of controls that turn
// the drive target, speed and flags into steering, gas, brake and hand brake
// each tick. Controllers and controls are made by name.

#include <cstddef>
#include <list>

#include "AI/common/AdaptivePIDControllerSimple.hpp"
#include "Math/Average.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class AIVehicle;
class IChassis;
class ISimable;
class ITransmission;
class IVehicle;
class IVehicleAI;

// The interfaces the controls of one controller read, found again each tick.
class AIVehicleControlParams {
public:
    // The default member initialisers have already set the interface pointers to null when Refresh
    // runs, so it starts from a known state with only the owner filled in.
    explicit AIVehicleControlParams(AIVehicle *owner) : mOwner(owner) { Refresh(); }
    void Refresh();

    AIVehicle *GetOwner() const { return mOwner; }
    ISimable *GetSimable() const { return mSimable; }
    IVehicle *GetVehicle() const { return mVehicle; }
    IVehicleAI *GetVehicleAI() const { return mVehicleAI; }
    IChassis *GetSuspension() const { return mChassis; }
    ITransmission *GetTransmission() const { return mTransmission; }

    AIVehicle *mOwner;
    // This pointer and the four below are a snapshot from the last Refresh. The getters hand them
    // out as they stand, null included, so code that uses one has to test it first.
    ISimable *mSimable = nullptr;
    IVehicle *mVehicle = nullptr;
    IVehicleAI *mVehicleAI = nullptr;
    IChassis *mChassis = nullptr;
    ITransmission *mTransmission = nullptr;
};

// Abstract: a concrete control has to supply GetHash, Update and CanProcess. The factory arguments
// say that a control is built from a params reference and looked up by a UCrc32.
class AIVehicleControl : public UCOM::Factory<AIVehicleControlParams &, AIVehicleControl, UCrc32> {
public:
    typedef std::list<AIVehicleControl *> List;

    // Stores the reference and copies nothing, so the params object has to outlive the control.
    explicit AIVehicleControl(AIVehicleControlParams &params) : mParams(params) {}
    // Virtual because controls are held as base pointers: deleting one that way must still reach
    // destructors such as those of the two PID controls.
    virtual ~AIVehicleControl() {}

    // Being noexcept, this may report failure by returning null. The new expression in Construct
    // then skips the constructor and yields null, so a maker of controls has to allow for a null
    // result.
    static void *operator new(std::size_t size) noexcept;
    // Because the destructor is virtual, the size passed in is that of the most derived class, not
    // of this base.
    static void operator delete(void *p, std::size_t size);

    virtual const char *GetName() const { return ""; }
    virtual unsigned int GetHash() const = 0;
    virtual void Reset() {}
    virtual void Update(float dt) = 0;
    virtual bool CanProcess() const = 0;

    AIVehicleControlParams &GetParams() const { return mParams; }
    AIVehicle *GetOwner() const { return mParams.mOwner; }
    ISimable *GetSimable() const { return mParams.mSimable; }
    IVehicle *GetVehicle() const { return mParams.mVehicle; }
    IVehicleAI *GetVehicleAI() const { return mParams.mVehicleAI; }
    IChassis *GetSuspension() const { return mParams.mChassis; }
    ITransmission *GetTransmission() const { return mParams.mTransmission; }
    bool CanSteer() const;
    bool CanReverse() const;
    bool CanThrottle() const;
    // The setters are const and the class has no mutable field, so a command cannot be kept in the
    // control itself; it has to go out through what the params point to.
    void SetControlSteering(float v) const;
    void SetControlThrottle(float v) const;
    void SetControlBrake(float v) const;
    void SetControlHandBrake(float v) const;
    void SetControlNOS(bool v) const;

protected:
    AIVehicleControlParams &mParams;
};

class AIVehicleController : public UCOM::Factory<AIVehicle *, AIVehicleController, UCrc32> {
public:
    // The list is built empty first, then the params, whose constructor already runs Refresh. The
    // body of a derived constructor therefore starts with both ready for AddControl.
    explicit AIVehicleController(AIVehicle *owner) : mControls(), mControlParams(owner) {}
    // Clearing in the destructor body comes before the members are destroyed, so mControlParams is
    // still alive while the controls that refer to it are let go.
    virtual ~AIVehicleController() { ClearControls(); }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual const char *GetName() const { return ""; }
    virtual unsigned int GetHash() const = 0;

    void Reset();
    void Update(float dt);
    void ClearControls();
    // Appends the control made by that name; nothing for an unknown name.
    void AddControl(const char *name);
    const AIVehicleControl::List &GetControls() const { return mControls; }
    // The owner's interfaces are found again on the next tick.
    void OnBehaviorChange(const UCrc32 &) { mControlParams.Refresh(); }

    AIVehicle *GetOwner() const { return mControlParams.mOwner; }
    ISimable *GetSimable() const { return mControlParams.mSimable; }
    IVehicle *GetVehicle() const { return mControlParams.mVehicle; }
    IVehicleAI *GetVehicleAI() const { return mControlParams.mVehicleAI; }
    IChassis *GetSuspension() const { return mControlParams.mChassis; }
    ITransmission *GetTransmission() const { return mControlParams.mTransmission; }

protected:
    AIVehicleControl::List mControls;
    // Controls built from this block keep its address, so the controller must not be moved or
    // copied over while they live.
    AIVehicleControlParams mControlParams;
};

// The registered controls and controllers; each names itself by its hash.
#define AI_NAMED_CLASS(Class, Base, Param)                                                                   \
    static Base *Construct(Param p) {                                                                        \
        return new Class(p);                                                                                 \
    }                                                                                                        \
    unsigned int GetHash() const override;

class AIVehicleControlNone : public AIVehicleControl {
public:
    explicit AIVehicleControlNone(AIVehicleControlParams &p) : AIVehicleControl(p) {}
    AI_NAMED_CLASS(AIVehicleControlNone, AIVehicleControl, AIVehicleControlParams &)
    void Update(float) override {}
    bool CanProcess() const override { return false; }
};

// This control and the plain steering and throttle ones below add no fields, so the inherited
// empty Reset is enough for them.
class AIVehicleControlReverse : public AIVehicleControl {
public:
    explicit AIVehicleControlReverse(AIVehicleControlParams &p) : AIVehicleControl(p) {}
    AI_NAMED_CLASS(AIVehicleControlReverse, AIVehicleControl, AIVehicleControlParams &)
    void Update(float dt) override;
    bool CanProcess() const override;
};

class AIVehicleControlSteering : public AIVehicleControl {
public:
    explicit AIVehicleControlSteering(AIVehicleControlParams &p) : AIVehicleControl(p) {}
    AI_NAMED_CLASS(AIVehicleControlSteering, AIVehicleControl, AIVehicleControlParams &)
    void Update(float dt) override;
    bool CanProcess() const override;
};

class AIVehicleControlThrottle : public AIVehicleControl {
public:
    explicit AIVehicleControlThrottle(AIVehicleControlParams &p) : AIVehicleControl(p) {}
    AI_NAMED_CLASS(AIVehicleControlThrottle, AIVehicleControl, AIVehicleControlParams &)
    void Update(float dt) override;
    bool CanProcess() const override;
};

// Steers along the owner's drive line: a near tangent and a far point ahead
// on the gates give four heading angles, weighted by speed into one error
// that a PID turns into steering.
class AIVehicleControlSteeringPid : public AIVehicleControl {
public:
    explicit AIVehicleControlSteeringPid(AIVehicleControlParams &p);
    ~AIVehicleControlSteeringPid() override;
    AI_NAMED_CLASS(AIVehicleControlSteeringPid, AIVehicleControl, AIVehicleControlParams &)
    void Reset() override {}
    void Update(float dt) override;
    bool CanProcess() const override;
    // Dereferences the pointer without a test, so it may be called only while the error object
    // exists.
    const PidError &GetHeadingError() const { return *mHeadingError; }

private:
    // Sends zero steering without touching either PidError, so their contents are the same
    // afterwards.
    void StraightenSteering() { SetControlSteering(0.0f); }

    PidError *mBodyError;
    PidError *mHeadingError;
    float mResponsiveness;
};

// Gas, brake, hand brake, gears and (wheelie drags) nitrous: an adaptive PID
// on the drive speed in ordinary driving, a feathered engine before the
// start, the staging, launch and shifts of drag races, and chance-based
// shifting for a manual gearbox.
class AIVehicleControlThrottlePid : public AIVehicleControl {
public:
    explicit AIVehicleControlThrottlePid(AIVehicleControlParams &p);
    ~AIVehicleControlThrottlePid() override;
    AI_NAMED_CLASS(AIVehicleControlThrottlePid, AIVehicleControl, AIVehicleControlParams &)
    void Reset() override;
    void Update(float dt) override;
    bool CanProcess() const override;

    float GetThrottleBrake() const { return mThrottleBrake; }
    const AdaptivePIDControllerSimple &GetSpeedController() const { return *mThrottleBrakeController; }
    unsigned int GetNumTimesChecked() const { return mNumTimesChecked; }
    double GetTotalThreshold() const { return mTotalThreshold; }
    void SetLastCheckRPM(float rpm) { mLastCheckRPM = rpm; }
    // The manual shift check, on its own.
    void DoManualAIShifting();

private:
    void ResetThrottleController();
    void InitFeatherPattern();
    void FeatherThrottle(float dt);
    void DoDragStagingThrottle(float dt);
    void DoDragThrottleGear(float dt);
    bool DoWheelieNOS();
    void AdvanceFeatherStep();

    // The fields from here on live from one Update to the next, so two ticks with the same inputs
    // can give different commands.
    float mThrottleBrake;
    float mPrevDesiredSpeed;
    PidError *mVelocityError;
    AdaptivePIDControllerSimple *mThrottleBrakeController;
    float mLastCheckRPM;
    unsigned int mNumTimesChecked;
    bool mRPMReved;
    float mDragStagingDelayStartTime;
    unsigned int mNumberOfShifts;
    unsigned int mTotalTries;
    double mTotalThreshold;
    float mDragThrottle;
    bool bFeatherUp;
    int mFeatherPatternStep;
    float mRevStepDuration;
    // This array and the two below have four entries each, so an index shared between them must
    // stay within 0 to 3.
    float mMinRPMPct[4];
    float mMaxRPMPct[4];
    float mRevUPThrottle[4];
    bool mGoFullThrottleFromTheStart;
    bool mUseWheelieNOS;
    bool mShiftEarly;
    bool bLastShiftUp;
    float mNoShiftTimer;
    bool bNeedGearShiftDelay;
    float mShiftDelay;
    int mMaxShiftMistakeCount;
    float prevWheelieAngle;
};

// Adds no controls of its own, so the list stays empty unless AddControl is called from outside.
class AIVehicleControllerNone : public AIVehicleController {
public:
    explicit AIVehicleControllerNone(AIVehicle *owner) : AIVehicleController(owner) {}
    AI_NAMED_CLASS(AIVehicleControllerNone, AIVehicleController, AIVehicle *)
};

// Like the Pid and Drift controllers below, this adds no fields and overrides only GetHash, so its
// difference has to be made in its constructor.
class AIVehicleControllerSimple : public AIVehicleController {
public:
    explicit AIVehicleControllerSimple(AIVehicle *owner);
    AI_NAMED_CLASS(AIVehicleControllerSimple, AIVehicleController, AIVehicle *)
};

class AIVehicleControllerPid : public AIVehicleController {
public:
    explicit AIVehicleControllerPid(AIVehicle *owner);
    AI_NAMED_CLASS(AIVehicleControllerPid, AIVehicleController, AIVehicle *)
};

class AIVehicleControllerDrift : public AIVehicleController {
public:
    explicit AIVehicleControllerDrift(AIVehicle *owner);
    AI_NAMED_CLASS(AIVehicleControllerDrift, AIVehicleController, AIVehicle *)
};

#undef AI_NAMED_CLASS
