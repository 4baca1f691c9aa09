#pragma once
// The vehicle interfaces: the car itself, its owners' cache and its chassis.
// Every vehicle is listed in the vehicle lists.

#include <cstdint>

#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"
#include "World/VehicleFX.hpp"

namespace Attrib::Gen {
class pvehicle;
}
namespace EventSequencer {
class System;
}
namespace EventSys {
struct DynamicData;
}
namespace Physics {
class Tunings;
namespace Info {
class CorrectedPerformance;
}
} // namespace Physics
class ISimable;
class IVehicleAI;
class SimSurface;
struct VehicleCustomizations;

enum eVehicleList {
    VEHICLE_ALL = 0,
    VEHICLE_PLAYERS = 1,
    VEHICLE_AI = 2,
    VEHICLE_AIRACERS = 3,
    VEHICLE_AICOPS = 4,
    VEHICLE_AITRAFFIC = 5,
    VEHICLE_RACERS = 6,
    VEHICLE_REMOTE = 7,
    VEHICLE_INACTIVE = 8,
    VEHICLE_TRAILERS = 9,
    VEHICLE_ACTIVERACERS = 10,
    VEHICLE_GHOST = 11,
    VEHICLE_MAX = 12,
};

// The race style a car is set up for.
enum DriverStyle {
    STYLE_NONE = -1,
    STYLE_RACING = 0,
    STYLE_DRAG = 1,
    STYLE_DRIFT = 2,
    STYLE_HIGH_SPEED = 3,
    STYLE_TRAFFIC = 4,
    NUM_DRIVER_STYLES = 5,
};

// Who drives a car.
enum DriverClass {
    DRIVER_HUMAN = 0,
    DRIVER_TRAFFIC = 1,
    DRIVER_COP = 2,
    DRIVER_RACER = 3,
    DRIVER_NONE = 4,
    DRIVER_NIS = 5, // driven by an in-game cinematic
    DRIVER_REMOTE = 6,
    DRIVER_REMOTE_RACER = 7,
    DRIVER_GHOST = 8,
    DRIVER_HUB = 9,
    DRIVER_MAX = 10,
};

// The kinds of vehicle, each the name key of its own name.
namespace VehicleClass {
extern const UCrc32 CAR;
extern const UCrc32 SUBMARINE;
extern const UCrc32 CHOPPER;
extern const UCrc32 BIKE;
extern const UCrc32 BOAT;
extern const UCrc32 SNOWMOBILE;
extern const UCrc32 HOVER;
extern const UCrc32 PLANE;
extern const UCrc32 TANK;
extern const UCrc32 TRAILER;
extern const UCrc32 TRAIN;
extern const UCrc32 TRANSPORT;
extern const UCrc32 RC;
extern const UCrc32 TRACTOR;
} // namespace VehicleClass

// Simulation modes of a car.
enum PhysicsMode {
    PHYSICS_MODE_INACTIVE = 0,
    PHYSICS_MODE_SIMULATED = 1,
    PHYSICS_MODE_EMULATED = 2,
};

// The driving aids, each carried by the engine or the chassis.
// int: aid numbers are range-checked as this type.
enum DriverAidType : int {
    TRACTION_CONTROL = 0,
    ANTI_BRAKE_LOCK = 1,
    STABILITY_MANAGEMENT = 2,
    DRIFT_STEERING_ASSIST = 3,
    DRIFT_GLUE_TO_ROAD = 4,
    DRIFT_DYNAMIC_BRAKE = 5,
    DRIFT_SPEED_CONTROL = 6,
    RACELINE_ASSIST = 7,
    BRAKING_ASSIST = 8,
    NUM_DRIVER_AIDS = 9,
};

// The name hash of a car-type record of the car database; 0 for none.
using CarType = uint32_t;

class IVehicle : public UCOM::IUnknown, public UTL::ListableSet<IVehicle, 4, eVehicleList, VEHICLE_MAX> {
public:
    UCOM_DECLARE_INTERFACE(IVehicle)

    explicit IVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IVehicle() override {}

    virtual const ISimable *GetSimable() const = 0;
    virtual ISimable *GetSimable() = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual void SetBehaviorOverride(UCrc32 mechanic, UCrc32 behavior) = 0;
    virtual void RemoveBehaviorOverride(UCrc32 mechanic) = 0;
    virtual void CommitBehaviorOverrides() = 0;
    virtual void ReleaseBehaviorAudio() = 0;
    virtual void SetStaging(bool staging) = 0;
    virtual bool IsStaging() const = 0;
    virtual void SetDragStaging(bool staging) = 0;
    virtual bool IsDragStaging() const = 0;
    virtual void SetUseDragStagingCamera(bool useCamera) = 0;
    virtual bool ShouldUseDragStagingCamera() const = 0;
    virtual void Launch() = 0;
    virtual float GetPerfectLaunch() const = 0;
    virtual void SetDriverStyle(DriverStyle style) = 0;
    virtual DriverStyle GetDriverStyle() const = 0;
    virtual void SetPhysicsMode(PhysicsMode mode) = 0;
    virtual PhysicsMode GetPhysicsMode() const = 0;
    virtual void SetDraftZoneModifier(float modifier) = 0;
    virtual float GetDraftZoneModifier() const = 0;
    virtual CarType GetModelType() const = 0;
    virtual bool IsSpooled() const = 0;
    virtual bool IsLowRez() const = 0;
    virtual const UCrc32 &GetVehicleClass() const = 0;
    virtual const Attrib::Gen::pvehicle &GetVehicleAttributes() const = 0;
    virtual const char *GetVehicleName() const = 0;
    virtual unsigned int GetVehicleKey() const = 0;
    virtual unsigned int GetStockVehicleKey() const = 0;
    virtual void SetDriverClass(DriverClass driverClass) = 0;
    virtual DriverClass GetDriverClass() const = 0;
    virtual bool IsLoading() const = 0;
    virtual float GetOffscreenTime() const = 0;
    virtual float GetOnScreenTime() const = 0;
    virtual bool SetVehicleOnGround(const UMath::Vector3 &resetPos, const UMath::Vector3 &initialVec,
                                    bool resetEverything) = 0;
    // Set or clear bits of the force-stop flags.
    virtual void ForceStopOn(char forceStopBits) = 0;
    virtual void ForceStopOff(char forceStopBits) = 0;
    virtual char GetForceStop() = 0;
    virtual bool InShock() const = 0;
    virtual bool IsDestroyed() const = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool IsActive() const = 0;
    virtual float GetSpeedometer() const = 0;
    virtual float GetSpeed() const = 0;
    virtual void SetSpeed(float speed) = 0;
    // Angles in degrees, relative to the heading.
    virtual void SetVelocity(float speed, float anglePitch, float angleRotation) = 0;
    virtual float GetAbsoluteSpeed() const = 0;
    virtual bool IsGlareOn(VehicleFX::ID glare) = 0;
    virtual void GlareOn(VehicleFX::ID glare) = 0;
    virtual void GlareOff(VehicleFX::ID glare) = 0;
    virtual bool IsCollidingWithSoftBarrier() = 0;
    virtual IVehicleAI *GetAIVehiclePtr() const = 0;
    // Turns.
    virtual float GetSlipAngle() const = 0;
    virtual const UMath::Vector3 &GetLocalVelocity() const = 0;
    virtual void ComputeHeading(UMath::Vector3 *v) = 0;
    virtual bool IsAnimating() const = 0;
    // True: the animation drives the car; false: physics does.
    virtual void SetAnimating(bool animate) = 0;
    virtual bool IsOffWorld() const = 0;
    virtual const VehicleCustomizations *GetCustomizations() const = 0;
    virtual void SetCustomizations(const VehicleCustomizations *customizations) = 0;
    virtual const Physics::Tunings *GetTunings() const = 0;
    virtual void SetTunings(const Physics::Tunings &tunings) = 0;
    virtual bool GetPerformance(Physics::Info::CorrectedPerformance &performance) const = 0;
    virtual const char *GetCacheName() const = 0;
    virtual bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) = 0;
    virtual bool IsDriverAidOn(DriverAidType type) const = 0;
    virtual void SetDriverAidLevel(DriverAidType type, int driverAidLevel, bool persistChanges) = 0;
    virtual int GetDriverAidLevel(DriverAidType type) const = 0;
    virtual int GetDriverAidMaxLevel(DriverAidType type) const = 0;
    virtual void RestoreDriverAidLevels_All() = 0;
    virtual void RestoreDriverAidLevel(DriverAidType type) = 0;
    virtual ISimable *SpawnPart(UCrc32 partName, UCrc32 fCollisionName, UCrc32 fAttributeName) = 0;
    virtual void HidePart(UCrc32 fPartName) = 0;
    virtual void ResetPart(UCrc32 partName) = 0;
};

// The answer of an owner of vehicles about one of them.
enum eVehicleCacheResult {
    VCR_WANT = 0,
    VCR_DONTCARE = 1,
};

// Every owner of vehicles (race activities, scenes, the front end) is
// asked through this which vehicles it still needs, and told before one of
// them is destroyed. At most twelve are registered.
class IVehicleCache : public UCOM::IUnknown, public UTL::Listable<IVehicleCache, 12> {
public:
    UCOM_DECLARE_INTERFACE(IVehicleCache)

    explicit IVehicleCache(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IVehicleCache() override {}

    virtual const char *GetCacheName() const = 0;
    virtual eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                                    const IVehicleCache *requester) const = 0;
    // The vehicle is about to be destroyed: drop every reference to it.
    virtual void OnRemovedVehicleCache(IVehicle *vehicle) = 0;
};

// The parameter block of the suspension behaviours: nothing beyond its type.
struct SuspensionParams : Sim::Param {
    SuspensionParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("SuspensionParams"));
        return key;
    }
};
