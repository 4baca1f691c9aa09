/*
 * Keeps four tyres behind raw pointers and answers the wheel queries of the chassis interface
 * straight from their fields, so a query returns whatever the latest step left there. The tick is
 * split into public steps that take one State by const reference; steering hands its wheel
 * directions back through reference arguments, while the other steps can pass results on just
 * through members, the tyres and the objects they point to. The inline queries dereference the
 * tyres without a test, which makes a null result from Missing() the precondition for calling
 * them.
 */
#pragma once
// The chassis of computer-driven cars and traffic: one spring-damper per
// wheel with inline anti-roll bars, a slip-speed tyre with a friction
// circle, Ackermann steering whose range widens under braking, drive torque
// split between the axles, extra rear grip while the body slides and a push
// away from walls.

#include "Physics/Wheel.hpp"
#include "Physics/behaviors/Chassis.hpp"
#include "Physics/behaviors/SuspensionSimple.hpp"
#include "Sim/common/SimCollision.hpp"

class ICheater;
class IRigidBody;

// Inertia of a wheel spinning in the air.
extern float WheelMomentOfInertia;

class ChassisSimple : public Chassis, public Sim::Collision::IListener, public IAttributeable {
public:
    // The chassis getters read these public fields directly. Compression, air time, force and
    // position live in the Wheel base, hence the small accessors below.
    class Tire : public Wheel {
    public:
        Tire(float radius, int wheelIndex, const Attrib::Gen::vehicle *vehicleInfo);

        static void *operator new(std::size_t size);
        // The class has its own allocation pair, and the size given here must match the one
        // allocated. Deleting through a Tire pointer, the type mTires holds, ensures that.
        static void operator delete(void *p, std::size_t size);

        void BeginFrame(float maxSlip, float gripBoost, float tractionBoost);
        // The slip angle in turns and, above 1 m/s forward, its sine.
        struct Slip {
            float angle;
            float sine;
        };
        // Static, so it reads no tyre state and a caller can work the slip out first, then hand it
        // to the second UpdateLoaded. An angle of 0.125 turns is 45 degrees.
        static Slip SlipOf(float lat_vel, float fwd_vel);
        // The lateral force of a wheel on the ground.
        float UpdateLoaded(float lat_vel, float fwd_vel, float body_speed, float load, float dT,
                           float drag_reduction);
        // With the slip of SlipOf(lat_vel, fwd_vel), worked out beforehand.
        float UpdateLoaded(float lat_vel, float fwd_vel, float body_speed, float load, float dT,
                           float drag_reduction, const Slip &slip);
        void UpdateFree(float dT);
        void Reset();
        void MatchSpeed(float speed);

        float GetCompression() const { return mCompression; }
        void SetCompression(float x) { mCompression = x; }
        float GetAirTime() const { return mAirTime; }
        void SetAirTime(float t) { mAirTime = t; }
        const UMath::Vector3 &GetForce() const { return mForce; }
        void SetForce(const UMath::Vector3 &f) { mForce = f; }
        void SetPosition(const UMath::Vector3 &p) { mPosition = p; }

        float mRadius;
        float mBrake;
        float mEBrake;
        float mAV;
        float mLoad;
        float mLateralForce;
        float mLongitudeForce;
        float mAppliedTorque;
        float mTractionBoost;
        float mSlip;
        float mLateralSpeed;
        int mWheelIndex;
        float mRoadSpeed;
        // A plain pointer: the attributes it refers to have to outlive the tyre.
        const Attrib::Gen::vehicle *mVehicleInfo;
        float mSlipAngle;
        int mAxleIndex;
        float mTraction;
        bool mBrakeLocked;
        bool mAllowSlip;
        float mLastTorque;
        float mAngularAcc;
        float mMaxSlip;
        float mGripBoost;

        // Read once; the surface's grips whenever the surface changes.
        float mMu;
        const Attrib::Collection *mGripSurface;
        float mDriveGrip, mLateralGrip, mRollingResistance;

    private:
        void UpdateGrips();
        float LongitudinalForce(float s, float body_speed, float mu, bool limited);
        void Spin(float q, float roadAcc, float dT);
    };

    ChassisSimple(const BehaviorParams &bp, const SuspensionParams &sp);
    ~ChassisSimple() override;

    // The factory function of "ChassisSimple".
    static Behavior *Construct(const BehaviorParams &bp);
    // What the chassis could not get, or null.
    const char *Missing() const {
        // One null pointer among the four is enough to return the text; three good tyres do not
        // count as a usable set.
        return mTires[0] && mTires[1] && mTires[2] && mTires[3] ? nullptr : "its tyres";
    }

    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnCollision(const Sim::Collision::Info &info) override;
    // The empty body means that a change of attributes alters nothing here, so values already
    // copied out of them stay as they were read.
    void OnAttributeChange(const Attrib::Collection *, unsigned int) override {}

    // IChassis
    float GetWheelTraction(unsigned int w) const override { return mTires[w & 3]->mTraction; }
    float GetWheelSlipRatio(unsigned int w) const override;
    float GetDragBoost() const override { return 0.0f; }
    int GetNumWheels() const override { return 4; }
    // Masking with 3 keeps the index inside mTires: 5 reads wheel 1. An index out of range
    // therefore yields another wheel's value and no error.
    const UMath::Vector3 &GetWheelPos(unsigned int w) const override { return mTires[w & 3]->GetPosition(); }
    const UMath::Vector3 &GetWheelLocalPos(unsigned int w) const override {
        return mTires[w & 3]->GetLocalArm();
    }
    UMath::Vector3 GetWheelCenterPos(unsigned int w) const override;
    float GetWheelLoad(unsigned int w) const override { return mTires[w & 3]->mLoad; }
    // The fourth component of the ground normal carries a height, not a direction. ChassisSpline
    // adds the ride height to the same component to get a compression.
    float GetWheelRoadHeight(unsigned int w) const override { return mTires[w & 3]->GetNormal().w; }
    // Contact is derived from the compression, while GetNumWheelsOnGround() returns a separately
    // stored count. Code that changes one has to refresh the other, or the two answers disagree.
    bool IsWheelOnGround(unsigned int w) const override { return mTires[w & 3]->GetCompression() > 0.0f; }
    float GetCompression(unsigned int w) const override { return mTires[w & 3]->GetCompression(); }
    float GetWheelSlip(unsigned int w) const override { return mTires[w & 3]->mSlip; }
    float GetToleratedSlip(unsigned int w) const override { return mTires[w & 3]->mMaxSlip; }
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
    int GetNumWheelsOnGround() const override { return static_cast<int>(mNumWheelsOnGround); }
    uint32_t GetNumWheelsOnBand() const override { return 4; }
    // The index is signed here, and the mask still lands in range: -1 gives wheel 3.
    float GetWheelAngularVelocity(int w) const override { return mTires[w & 3]->mAV; }
    void SetWheelAngularVelocity(int w, float v) override { mTires[w & 3]->mAV = v; }
    float GetWheelSteer(unsigned int w) const override;
    // False tells the caller that nothing was computed; the structure passed in is left untouched
    // and holds no result.
    bool CalculateFFBSteeringState(FFBSteeringState &) const override { return false; }
    float GetSuspensionDigression(unsigned int) const override { return 0.0f; }
    float GetWheelLateralForce(unsigned int w) const override { return mTires[w & 3]->mLateralForce; }
    float GetWheelRadius(unsigned int w) const override { return mTires[w & 3]->mRadius; }
    // The field is in degrees and the result in turns: 45 degrees come out as 0.125, the unit in
    // which ChassisSpline clamps its steering.
    float GetMaxSteering() const override { return mMaxSteering / 360.0f; }
    void MatchSpeed(float speed) override;

    // Hands out a reference into the chassis, valid just as long as the tyre itself, so it should
    // not be kept across a rebuild of the tyres.
    const Tire &GetTire(unsigned int w) const { return *mTires[w & 3]; }
    float GetSleepTime() const { return mSleepTime; }
    float GetAgainstWall() const { return mAgainstWall; }
    float GetTimeInAir() const { return mTimeInAir; }

    // The steps of a tick.
    void DoSteering(const State &state, UMath::Vector4 &right, UMath::Vector4 &left);
    void DoWallSteer(const State &state);
    void DoDriveForces(const State &state);
    void DoWheelForces(const State &state);

private:
    void LoadSpecs();
    void CreateTires();
    void SlideAssist(const State &state);

protected:
    BehaviorSpecsPtr<Attrib::Gen::vehicle> mVehicleInfo;
    // The collision body, input and gearbox are the base's.
    IRigidBody *mRB;
    ICheater *mCheater;
    float mFrictionBoost;
    float mDraft;
    bool mPowerSliding;
    float mWheelSteer[2];
    float mYawControlMultiplier;
    unsigned int mNumWheelsOnGround;
    float mAgainstWall;
    Degrees mMaxSteering;
    float mTimeInAir;
    float mSleepTime;
    bool mDriftPhysics;
    // Each slot is tested by Missing(); the getters above rely on that test and make none of their
    // own.
    Tire *mTires[4];
    SuspensionSimple mSuspension;
    float mSteering;
    float mYawSpeed;
};
