/*
 * Gives readers of a simulated car one set of questions that works for any chassis, however much
 * or little of it is modelled. Nearly every method has a body that answers zero, false or a fixed
 * number, and nearly every setter has one that does nothing, so a chassis kind overrides just what
 * it simulates. Only the world position of a wheel and the matching of wheel spin to speed are
 * pure and must be supplied. The interface stores no values itself, so what is set can be read
 * back only if the chassis overrides both sides.
 */
#pragma once
// The chassis interface (answered by the suspension behaviour): wheels,
// handling state and driving aids, read by cameras, AI, the heads-up
// display, sound, effects and gameplay.

#include <cstdint>

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

namespace Attrib::Gen {
// Used only by reference below, so a forward declaration is enough here; code that looks inside
// the type must include its full definition.
class pvehicle;
}
class SimSurface;

// What the steering model tells the force feedback.
struct FFBSteeringState {
    // No member has an initialiser, so a locally declared block holds indeterminate values until
    // something fills it.
    bool isCounterSteering;
    float currenSteering;
    float idealSteeringRange;
    float absoluteMaxSteering;
};

// The game pad is 0, so a zero-initialised value and the default answer of GetSteeringType agree.
enum SteeringType {
    kGamePad = 0,
    kWheelSpeedSensitive = 1,
    kWheelSpeedInsensitive = 2,
    kWiiRemote = 3,
};

// The chassis and its driving aids (answered by the suspension behaviour).
// Wheels: 0 front left, 1 front right, 2 and 3 rear. A chassis kind answers
// what it models; the rest answer nothing.
class IChassis : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IChassis)

    explicit IChassis(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IChassis() override {}

    // The defaults ignore the wheel index, so even index 4 answers zero here. That promises
    // nothing about an override: keep the index below GetNumWheels().
    virtual float GetWheelTraction(unsigned int) const { return 0.0f; }
    virtual float GetWheelDynamicSlipAngle(unsigned int) const { return 0.0f; }
    virtual float GetWheelSlipRatio(unsigned int) const { return 0.0f; }
    virtual float GetDragBoost() const { return 0.0f; }
    // With the default of 0, a loop bounded by this count never runs, so the placeholder answers
    // of the per-wheel queries are not taken for real wheels.
    virtual int GetNumWheels() const { return 0; }
    // World position of a wheel.
    virtual const UMath::Vector3 &GetWheelPos(unsigned int index) const = 0;
    // Position of a wheel in the car's frame.
    virtual const UMath::Vector3 &GetWheelLocalPos(unsigned int) const { return UMath::Vector3::kZero; }
    // Returned by value, unlike the two positions above, so an override may compute it on the
    // spot. Those return references and need storage that outlives the call.
    virtual UMath::Vector3 GetWheelCenterPos(unsigned int) const { return UMath::Vector3::kZero; }
    virtual float GetWheelTorque(unsigned int) const { return 0.0f; }
    virtual float GetWheelBrakeTorque(unsigned int) const { return 0.0f; }
    virtual float GetWheelLoad(unsigned int) const { return 0.0f; }
    virtual float GetWheelRoadHeight(unsigned int) const { return 0.0f; }
    virtual bool IsWheelOnGround(unsigned int) const { return false; }
    virtual float GetCompression(unsigned int) const { return 0.0f; }
    // Suspension compression under a load.
    virtual float GuessCompression(unsigned int, float) const { return 0.0f; }
    virtual void ForceCompression(unsigned int, float) {}
    virtual float GetWheelSlip(unsigned int) const { return 0.0f; }
    virtual float GetToleratedSlip(unsigned int) const { return 0.0f; }
    virtual float GetWheelSkid(unsigned int) const { return 0.0f; }
    virtual float GetWheelSlipAngle(unsigned int) const { return 0.0f; }
    // The default is the zero vector, which has no direction; a reader that normalises it must
    // allow for length 0.
    virtual const UMath::Vector4 &GetWheelRoadNormal(unsigned int) const { return UMath::Vector4::kZero; }
    // Neither pure nor given a body: SimSurface is incomplete at this point, and the default
    // answer needs a definition in a source file.
    virtual const SimSurface &GetWheelRoadSurface(unsigned int) const;
    virtual const UMath::Vector3 &GetWheelVelocity(unsigned int) const { return UMath::Vector3::kZero; }
    // Not derived from IsWheelOnGround: a chassis that overrides one must override the other too,
    // or the two disagree.
    virtual int GetNumWheelsOnGround() const { return 0; }
    virtual uint32_t GetNumWheelsOnBand() const { return 0; }
    // The index is a signed int here and in some later wheel queries. An override must repeat that
    // exact type; with unsigned int it would declare a new function and leave the default in use.
    virtual float GetWheelAngularVelocity(int) const { return 0.0f; }
    virtual void SetWheelAngularVelocity(int, float) {}
    virtual void SetWheelMaxAngularVelocity(int, float) {}
    virtual float GetWheelSteer(unsigned int) const { return 0.0f; }
    // The default returns false and leaves the block untouched, so read the block only after true.
    virtual bool CalculateFFBSteeringState(FFBSteeringState &) const { return false; }
    virtual float GetSuspensionDigression(unsigned int) const { return 0.0f; }
    virtual float GetWheelLateralForce(unsigned int) const { return 0.0f; }
    virtual float CalculateUndersteerFactor() const { return 0.0f; }
    virtual float CalculateOversteerFactor() const { return 0.0f; }
    virtual float GetRideHeight(unsigned int) const { return 0.0f; }
    virtual float GetWheelRadius(unsigned int) const { return 0.0f; }
    virtual float GetMaxSteering() const { return 0.0f; }
    // Wheel spin to the car speed (m/s), slip cleared.
    virtual void MatchSpeed(float speed) = 0;
    virtual float GetDriveshaftTorqueEffect() const { return 0.0f; }
    virtual float GetRenderMotion() const { return 0.0f; }
    virtual SteeringType GetSteeringType() const { return kGamePad; }
    virtual float GetWheelTorqueRatio(unsigned int) const { return 0.0f; }
    virtual float GetWheelIdealTorque(unsigned int) const { return 0.0f; }
    virtual void SetWheelRemoved(unsigned int, bool) {}
    virtual void SetWheelMaximumTorqueRatio(unsigned int, float) {}
    // Each driving aid has an on query, a level query and a level setter, with nothing linking
    // them here. If a chassis overrides none of them, SetAntiBrakeLockLevel(2) is dropped and
    // GetAntiBrakeLockLevel still answers 0.
    virtual bool IsAntiBrakeLockOn() const { return false; }
    virtual int GetAntiBrakeLockLevel() const { return 0; }
    virtual void SetAntiBrakeLockLevel(int) {}
    virtual bool IsStabilityManagementOn() const { return false; }
    virtual int GetStabilityManagementLevel() const { return 0; }
    virtual void SetStabilityManagementLevel(int) {}
    virtual bool IsDriftAsssistOn() const { return false; }
    virtual int GetDriftAssistLevel() const { return 0; }
    virtual void SetDriftAssistLevel(int) {}
    virtual bool IsDriftGlueToRoadOn() const { return false; }
    virtual int GetDriftGlueToRoadLevel() const { return 0; }
    virtual void SetDriftGlueToRoadLevel(int) {}
    virtual bool IsDriftDynamicBrakeOn() const { return false; }
    virtual int GetDriftDynamicBrakeLevel() const { return 0; }
    virtual void SetDriftDynamicBrakeLevel(int) {}
    virtual bool IsDriftSpeedControlOn() const { return false; }
    virtual int GetDriftSpeedControlLevel() const { return 0; }
    virtual void SetDriftSpeedControlLevel(int) {}
    virtual bool IsRacelineAssistOn() const { return false; }
    virtual int GetRacelineAssistLevel() const { return 0; }
    virtual void SetRacelineAssistLevel(int) {}
    virtual bool IsBrakingAssistOn() const { return false; }
    virtual int GetBrakingAssistLevel() const { return 0; }
    virtual void SetBrakingAssistLevel(int) {}
    virtual float GetWheelEdgeOfControlSlipAngleLow(int) const { return 0.0f; }
    virtual float GetWheelEdgeOfControlSlipAngleHigh(int) const { return 0.0f; }
    virtual float GetWheelToleratedSlipRatio(int) const { return 0.0f; }
    // Not zero like its neighbours: a chassis without an answer of its own reports its peak at a
    // ratio of 0.15.
    virtual float GetWheelPeakLongForceSlipRatio(int) const { return 0.15f; }
    virtual float GetDragCoefficient() const { return 0.0f; }
    virtual float GetDownCoefficient() const { return 0.0f; }
    // The speed is ignored, so the default is 0.8 at a standstill and at top speed alike.
    virtual float GetStaticGripForSpeed(float) const { return 0.8f; }
    virtual void SetClutchKickExtraTireSpin(float) {}
    virtual float GetHydraulicsCompression(unsigned int) const { return 0.0f; }
    // By default the request is ignored and IsSlotCar stays false, so check that query rather than
    // assume the change happened.
    virtual void ChangeSlot(bool) {}
    virtual bool IsSlotCar() const { return false; }
    virtual float GetWheelieAngle() const { return 0.0f; }
    virtual bool IsStaticResetCondition() const { return false; }
    // Minimum and maximum wind speed (m/s) and its heading (degrees).
    virtual void SetWindCondition(float, float, float) {}
    // No query here reports this override, so a caller cannot tell whether the chassis took it.
    virtual void SetAICatchOverride(bool) {}
    // Switches to the physics of another car.
    virtual void SetAttributes(const Attrib::Gen::pvehicle &) {}
};
