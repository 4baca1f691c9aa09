/*
 * Holds four heap-allocated tyres and answers the chassis queries mostly by reading them, while a
 * cinematic feeds in placements, steering, burnout and brake locks through INISCarControl. The
 * setters written out here just store a value for later use, so calling one moves nothing by
 * itself. Queries with no counterpart in this model return constants. The tyre queries dereference
 * their pointer without a test, so they may be called only once Missing() has returned null.
 */
#pragma once
// The chassis a car uses while a cinematic drives it along recorded
// placements. The cinematic gives the horizontal motion and the heading;
// the suspension, the ride height and the tilt (within a constraint angle)
// stay physical. There is no drive or tyre-force model: the wheels only hold
// the body on its springs and damp its pitch and roll.

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Wheel.hpp"
#include "Physics/behaviors/Chassis.hpp"
#include "Physics/behaviors/SuspensionSimple.hpp"

class IRigidBody;

// Aerodynamics the spline chassis applies while a cinematic drives the car
// (on when above 0).
extern float gNIS_AeroDynamics;

class ChassisSpline : public Chassis, public INISCarControl {
public:
    static constexpr const char *kName = "ChassisSpline";

    // One wheel's state on top of what Wheel keeps. The fields are public because the chassis
    // getters hand them out directly, so a change in the meaning of a field changes what IChassis
    // callers receive.
    class Tire : public Wheel {
    public:
        explicit Tire(float radius);

        // Tyres have their own allocation pair. A plain delete on a Tire pointer picks the
        // matching sized operator by itself, so the two must be changed together.
        static void *operator new(std::size_t size);
        static void operator delete(void *p, std::size_t size);

        void BeginFrame();
        void UpdateLoaded(float lat_vel, float fwd_vel, float load, float dT);
        void UpdateFree(float dT);
        void MatchSpeed(float speed);

        float GetCompression() const { return mCompression; }
        void SetCompression(float x) { mCompression = x; }
        float GetAirTime() const { return mAirTime; }
        void SetAirTime(float t) { mAirTime = t; }
        const UMath::Vector3 &GetForce() const { return mForce; }
        void SetForce(const UMath::Vector3 &f) { mForce = f; }
        void SetPosition(const UMath::Vector3 &p) { mPosition = p; }

        bool mLocked;
        float mBurnout;
        float mRadius;
        float mAV;
        float mSlip;
        float mRoadSpeed;
        Angle mSlipAngle;
        float mLateralSpeed;
        float mLoad;
    };

    ChassisSpline(const BehaviorParams &bp, const SuspensionParams &sp);
    ~ChassisSpline() override;

    // The factory function of "ChassisSpline".
    static Behavior *Construct(const BehaviorParams &bp);
    // What the chassis could not get, or null.
    const char *Missing() const {
        // One null tyre out of four is enough to report a failure. The result is a string for a
        // message and not a count, and null means that everything is there.
        return mTires[0] && mTires[1] && mTires[2] && mTires[3] ? nullptr : "its tyres";
    }

    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    virtual void NISCarTweaks(float dT);

    // INISCarControl
    float GetBurnout() const override { return mBurnout; }
    void SetBurnout(float speed) override { mBurnout = speed; }
    // The locks are per axle and not per wheel, and each call replaces both flags, so locking the
    // rear alone also releases the front.
    void SetBrakeLock(bool front, bool rear) override {
        mBrakeLockFront = front;
        mBrakeLockRear = rear;
    }
    void SetConstraintAngle(Degrees angle) override;
    void SetSteering(float angle, float weight) override;
    bool SetNISPosition(const UMath::Matrix4 &position, bool initial, float dT) override;
    void RestoreState() override;
    void FullAnimationControl(int flag) override { mFullAnimationControl = flag; }
    // Only the value 1 counts as full control. A flag of 2 is stored and returned by
    // GetFullAnimationControl(), but it gives false here.
    bool IsUnderFullAnimationControl() const override { return mFullAnimationControl == 1; }
    void SetAnimPitch(float dip, float time) override;
    void SetAnimRoll(float dip, float time) override;
    void SetAnimShake(float dip, float cycleRate, float cycleRamp, float time) override;
    float GetAnimPitch() const override { return mAnimatedPitch; }
    float GetAnimRoll() const override { return mAnimatedRoll; }
    float GetAnimShake() const override { return mAnimatedShake; }

    // IChassis
    float GetWheelTraction(unsigned int w) const override { return mTires[w & 3]->mLocked ? 0.0f : 1.0f; }
    float GetWheelSlipRatio(unsigned int w) const override;
    float GetDragBoost() const override { return 0.0f; }
    int GetNumWheels() const override { return 4; }
    // The mask folds any index into 0 ... 3, so index 5 reads tyre 1 and does not run past the
    // array. A bad index therefore shows up as another wheel's data and not as an error.
    const UMath::Vector3 &GetWheelPos(unsigned int w) const override { return mTires[w & 3]->GetPosition(); }
    const UMath::Vector3 &GetWheelLocalPos(unsigned int w) const override {
        return mTires[w & 3]->GetLocalArm();
    }
    UMath::Vector3 GetWheelCenterPos(unsigned int w) const override;
    float GetWheelLoad(unsigned int w) const override { return mTires[w & 3]->mLoad; }
    // The road height travels in the fourth component of the tyre's normal, the same vector
    // GetWheelRoadNormal() returns. Code that rewrites the normal must keep w intact.
    float GetWheelRoadHeight(unsigned int w) const override { return mTires[w & 3]->GetNormal().w; }
    // A compression of exactly 0 means the wheel is off the ground.
    bool IsWheelOnGround(unsigned int w) const override { return mTires[w & 3]->GetCompression() > 0.0f; }
    float GetCompression(unsigned int w) const override { return mTires[w & 3]->GetCompression(); }
    float GetWheelSlip(unsigned int w) const override { return mTires[w & 3]->mSlip; }
    float GetToleratedSlip(unsigned int) const override { return 0.5f; }
    float GetWheelSkid(unsigned int w) const override { return mTires[w & 3]->mLateralSpeed; }
    float GetWheelSlipAngle(unsigned int w) const override { return mTires[w & 3]->mSlipAngle; }
    const UMath::Vector4 &GetWheelRoadNormal(unsigned int w) const override {
        return mTires[w & 3]->GetNormal();
    }
    const SimSurface &GetWheelRoadSurface(unsigned int w) const override {
        return mTires[w & 3]->GetSurface();
    }
    const UMath::Vector3 &GetWheelVelocity(unsigned int w) const override {
        return mTires[w & 3]->GetVelocity();
    }
    // Returns the stored count and does not test the four compressions, so it is as fresh as the
    // last write to mNumWheelsOnGround.
    int GetNumWheelsOnGround() const override { return static_cast<int>(mNumWheelsOnGround); }
    uint32_t GetNumWheelsOnBand() const override { return 4; }
    float GetWheelAngularVelocity(int w) const override { return mTires[w & 3]->mAV; }
    // Requests from outside to spin a wheel are dropped, and GetWheelAngularVelocity() goes on
    // returning the tyre's own mAV.
    void SetWheelAngularVelocity(int, float) override {}
    // Wheels 0 and 1 steer, and the rest report 0. The index is not masked here, so index 4 gives
    // 0 although the tyre getters would read wheel 0 for it.
    float GetWheelSteer(unsigned int w) const override { return w < 2 ? mSteering : 0.0f; }
    // False tells the caller that no state was produced; the output argument is left untouched.
    bool CalculateFFBSteeringState(FFBSteeringState &) const override { return false; }
    float GetSuspensionDigression(unsigned int) const override { return 0.0f; }
    float GetWheelLateralForce(unsigned int) const override { return 0.0f; }
    float GetWheelRadius(unsigned int w) const override { return mTires[w & 3]->mRadius; }
    float GetMaxSteering() const override { return mMaxSteering; }
    void MatchSpeed(float speed) override;

    // Half width and half length of the body; either may be null.
    void GetWheelBase(float *width, float *length) const;

    const Tire &GetTire(unsigned int w) const { return *mTires[w & 3]; }
    float GetTimeInAir() const { return mTimeInAir; }
    Degrees GetConstraintAngle() const { return mConstraint; }
    float GetNISSteering() const { return mNISSteering; }
    float GetNISSteeringWeight() const { return mNISSteeringWeight; }
    int GetFullAnimationControl() const { return mFullAnimationControl; }

    // The steps of a tick.
    void DoSteering(const State &state, UMath::Vector4 &right, UMath::Vector4 &left);
    void DoWheelForces(const State &state);

private:
    void CreateTires();
    void FollowCinematic(const UMath::Matrix4 &position, float dT);
    static float Triangle(float parameter, float elapsed, float length);

    BehaviorSpecsPtr<Attrib::Gen::vehicle> mVehicleInfo;
    // The collision body, input and engine are the base's.
    IRigidBody *mRB;
    unsigned int mNumWheelsOnGround;
    Angle mMaxSteering;
    Angle mSteering;
    // The cinematic's steering and its weight are kept apart from mSteering, which is the angle
    // GetWheelSteer() reports for the front wheels.
    Angle mNISSteering;
    float mNISSteeringWeight;
    float mTimeInAir;
    float mBurnout;
    bool mBrakeLockFront;
    bool mBrakeLockRear;
    Degrees mConstraint;
    UMath::Matrix4 mNISPosition;
    float mAnimatedPitchLength, mAnimatedPitch, mAnimatedPitchDelta, mAnimatedPitchTime;
    float mAnimatedRollLength, mAnimatedRoll, mAnimatedRollDelta, mAnimatedRollTime;
    float mAnimatedShakeLength, mAnimatedShakeCycleRate, mAnimatedShakeRamp, mAnimatedShake,
        mAnimatedShakeDelta, mAnimatedShakeTime;
    int mFullAnimationControl;
    // The order matters, because GetWheelSteer() takes 0 and 1 as the steered pair. These are raw
    // pointers, so the tyres are not freed with the array and need an explicit delete.
    Tire *mTires[4];
    SuspensionSimple mSuspension;
};
