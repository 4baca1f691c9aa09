#pragma once
// The base of every chassis kind (the suspension mechanic): the per-tick
// snapshot of the car, centre-of-gravity placement, steering geometry, the
// sleep test, speed-dependent grip scales, aerodynamics, wind and drafting.
// A kind runs its own tick and calls these steps in its own order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IDrafter.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/BehaviorSpecsPtr.hpp"
#include "Physics/Drafter.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

class ICollisionBody;
class IEngine;
class IEngineDamage;
class IInput;
class ISpikeable;
class ITransmission;
class WCollider;
class Wind;
struct SuspensionParams;

// Zero enables the chassis aerodynamics.
extern int Tweak_DisableAerodynamics;

class Chassis : public VehicleBehavior, public IChassis, public IDrafter {
public:
    struct State {
        enum Flags {
            IS_STAGING = 1,
            IS_DESTROYED = 2,
        };

        UMath::Matrix4 matrix; // rows right, up, forward; position in row 3 with w 1
        UMath::Vector3 local_vel;
        float gas_input;
        UMath::Vector3 linear_vel;
        float brake_input;
        UMath::Vector3 angular_vel;
        float ground_effect; // wheels on the ground x 0.25
        UMath::Vector3 cog;
        float ebrake_input;
        UMath::Vector3 dimension;
        float steer_input; // turns
        UMath::Vector3 local_angular_vel;
        float slipangle; // turns
        UMath::Vector3 inertia;
        float mass;
        UMath::Vector3 world_cog;
        float speed;
        float time;
        int flags;
        short driver_style;
        short driver_class;
        short gear;
        short blown_tires;
        float nos_boost;
        float shift_boost;
        float torque_split;
        float clutch_engaged;
        float drive_torque;
        float engine_braking_torque;
        float drafting_coefficient;
        float drafted_coefficient;
        float esc_wheel_brakes_on[4];
        float esc_wheel_torque_on[4];
        int abs_level;
        float perfect_launch_error;
        const WCollider *collider;
        float over_steer_input;

        UMath::Vector3 GetPosition() const { return Row(matrix.v3); }
        UMath::Vector3 GetRightVector() const { return Row(matrix.v0); }
        UMath::Vector3 GetUpVector() const { return Row(matrix.v1); }
        UMath::Vector3 GetForwardVector() const { return Row(matrix.v2); }

    private:
        static UMath::Vector3 Row(const UMath::Vector4 &r) { return UMath::Vector3(r.x, r.y, r.z); }
    };

    enum SleepState {
        SS_NONE = 0,
        SS_ALL = 1,
        SS_LATERAL = 2,
    };

    Chassis(const BehaviorParams &bp, bool dontSendToRigidBody);
    ~Chassis() override;

    void OnTaskSimulate(float) override {}
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    virtual void OnDebugDraw() {}

    // IChassis: the base answers.
    float GuessCompression(unsigned int wheel, float load) const override;
    float CalculateUndersteerFactor() const override;
    float CalculateOversteerFactor() const override;
    float GetRideHeight(unsigned int wheel) const override;
    float GetDriveshaftTorqueEffect() const override;
    float GetRenderMotion() const override { return mAttributes.RENDER_MOTION(); }
    int GetAntiBrakeLockLevel() const override { return mABSLevel; }
    void SetAntiBrakeLockLevel(int level) override;
    float GetDragCoefficient() const override { return mAttributes.DRAG_COEFFICIENT(); }
    float GetDownCoefficient() const override { return mAttributes.AERO_COEFFICIENT(); }
    void SetWindCondition(float minSpeed, float maxSpeed, float orientation) override;
    void SetAttributes(const Attrib::Gen::pvehicle &attributes) override;

    // IDrafter
    void UpdateDraftZone() override;
    bool IsBeingDrafted() const override { return mState.drafted_coefficient > 0.0f; }
    bool IsDrafting() const override { return mState.drafting_coefficient > 0.0f; }
    void UpdateDrafting(float dT) override;
    float GetDraftingValue() const override { return mState.drafting_coefficient; }
    float GetDraftingValueInDraftedZone(HSIMABLE other) const override;
    float GetDraftedValue() const override { return mState.drafted_coefficient; }
    void UpdateDrafted(const IDrafter *self, float dT) override;
    const DraftZone &GetDraftZone() const override { return mDraftZone; }
    const SituationInDraftZone &GetSituationInDraftZone(const IDrafter &other) const override;
    void UpdateSituationInDraftZone(HSIMABLE other, float dT) override;
    void ComputeDraftingForce(UMath::Vector3 &force) const override;
    ISimable *GetSimable() const override { return GetIOwner(); }

    // Steps for the chassis kinds.
    void ComputeState(float dT, State &state);
    void SetCOG(const State &state, float extra_bias, float extra_ride, float extra_side, float extra_shift);
    SleepState DoSleep(const State &state) const;
    // steering in turns; left and right get the wheels' world headings and,
    // in w, their angles. Answers the steering angle in radians.
    static float ComputeAckerman(float steering, const State &state, float wheelBase, float trackWidth,
                                 UMath::Vector4 *left, UMath::Vector4 *right, float frontToe);
    float ComputeAckerman(float steering, const State &state, UMath::Vector4 *left, UMath::Vector4 *right,
                          float frontToe) const;
    static Radians ComputeAckerman(Radians steering, const UMath::Matrix4 &bodyMatrix, Meters wheelBase,
                                   Meters trackWidth, Radians frontToe, UMath::Vector3 &left,
                                   UMath::Vector3 &right, Radians &angleLeft, Radians &angleRight);
    static Mps ComputeMaxSlip(const State &state);
    static float ComputeLateralGripScale(const State &state);
    static float ComputeTractionScale(const State &state);
    void DoAerodynamics(const State &state, float drag_pct, float aero_pct, float aero_front_z,
                        float aero_rear_z, const Physics::Tunings *tunings, float body_ride_height,
                        float front_rear_height_ratio);
    void DoJumpStabilizer(const State &) {}

    const State &GetState() const { return mState; }
    bool IsCornerSaving() const { return mIsCornerSaving; }
    void SetCornerSaving(bool on) { mIsCornerSaving = on; }
    std::size_t GetSituationCount() const { return mIDrafterSituationInDraftZoneMap.size(); }

    // The situation of a car in no cone and never met.
    static const SituationInDraftZone &StartSituation();

    // The situations of the other cars, by handle in ascending order, each
    // with the car and its drafter as last found. A found car is still there
    // while no simable has gone since, and its drafter is the same while no
    // drafter has come or gone: the searches are needed only after either.
    // The drafting pass asks about the cars in the order of their handles,
    // so a lookup tries the entry after the last one found first.
    class SituationMap {
    public:
        struct Entry {
            HSIMABLE key;
            SituationInDraftZone situation;
            ISimable *simable;
            const IDrafter *drafter;
            uint64_t aliveAt;   // simables gone when the car was last found
            uint64_t drafterAt; // drafter changes when its drafter was last found
        };
        using iterator = std::vector<Entry>::iterator;
        using const_iterator = std::vector<Entry>::const_iterator;

        iterator begin() { return mEntries.begin(); }
        iterator end() { return mEntries.end(); }
        const_iterator begin() const { return mEntries.begin(); }
        const_iterator end() const { return mEntries.end(); }
        std::size_t size() const { return mEntries.size(); }
        iterator find(HSIMABLE key) { return mEntries.begin() + static_cast<std::ptrdiff_t>(Locate(key)); }
        const_iterator find(HSIMABLE key) const {
            return mEntries.begin() + static_cast<std::ptrdiff_t>(Locate(key));
        }
        iterator erase(iterator at) { return mEntries.erase(at); }
        // A new entry for a car found now with its drafter.
        void emplace(HSIMABLE key, const SituationInDraftZone &s, ISimable *simable, const IDrafter *drafter);

        // Whether the entry's car is still there.
        static bool IsAlive(Entry &e);
        // The drafter of the entry's car, which is still there; null without one.
        static const IDrafter *GetDrafter(Entry &e);

    private:
        // The index of the key's entry, else the size.
        std::size_t Locate(HSIMABLE key) const {
            const std::size_t i = mNext;
            if (i < mEntries.size() && mEntries[i].key == key) {
                mNext = i + 1;
                return i;
            }
            return Search(key);
        }
        std::size_t Search(HSIMABLE key) const;
        std::size_t LowerBound(HSIMABLE key) const;

        std::vector<Entry> mEntries;
        mutable std::size_t mNext = 0;
    };

protected:
    // The attributes every tick reads, in SI units, refreshed with the
    // attributes: lookups by key cost more than the tick's arithmetic.
    struct Specs {
        float wheelBase, frontAxle, frontTrack;
        float ride[2], spring[2], progression[2];
        float aeroMaxGroundEffect, aeroMaxLift, aero90DegLoss, groundEffectHeightRatio, liftHeightRatio;
    };
    void LoadSpecs();

    static float Axle(const AxlePair &pair, unsigned int wheel) { return wheel < 2 ? pair.Front : pair.Rear; }
    void ApplyForce(const State &state, const UMath::Vector3 &bodyForce, const UMath::Vector3 &bodyPoint,
                    bool forceInWorld);

    void *mDraftControl;
    ICollisionBody *mRBComplex;
    IInput *mInput;
    IEngine *mEngine;
    ITransmission *mTransmission;
    IEngineDamage *mEngineDamage;
    ISpikeable *mSpikeDamage;
    BehaviorSpecsPtr<Attrib::Gen::vehicle> mAttributes;
    Seconds mJumpTime;
    Meters mJumpAlititude;
    float mTireHeat;
    int mABSLevel;
    int mABSMaxLevel;
    BehaviorSpecsPtr<Attrib::Gen::vehicle> mTranyInfo;
    Wind *mWind;
    bool mDontSendToRigidBody;
    State mState;
    DraftZone mDraftZone;
    SituationMap mIDrafterSituationInDraftZoneMap;
    bool mIsCornerSaving;
    Specs mSpecs;
};

// Makes a chassis of kind T from its owner's suspension parameter block. It
// is refused, with a message naming the kind, when the block is of another
// type or when the new chassis says what it could not get (T::Missing(): a
// text, or null when it has everything).
template <class T, class Params = SuspensionParams>
Behavior *ConstructChassis(const BehaviorParams &bp, const char *kind) {
    const Params *sp = bp.fparams.template Fetch<Params>();
    if (!sp) {
        bPrintf("Physics: %s refused: its parameter block is of another type\n", kind);
        return nullptr;
    }
    T *chassis = new T(bp, *sp);
    if (const char *missing = chassis ? chassis->Missing() : nullptr) {
        bPrintf("Physics: %s refused: no room for %s\n", kind, missing);
        delete chassis;
        return nullptr;
    }
    return chassis;
}
