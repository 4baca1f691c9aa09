#pragma once
// The vehicle interfaces: the car itself, its chassis and its reset
// behaviour. Every vehicle is listed in the vehicle lists.

#include <cstdint>

#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

namespace Attrib {
class Instance;
}
namespace Physics {
class Tunings;
}
class ISimable;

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

class IVehicle : public UCOM::IUnknown, public UTL::ListableSet<IVehicle, 4, eVehicleList, VEHICLE_MAX> {
public:
    UCOM_DECLARE_INTERFACE(IVehicle)

    explicit IVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual ISimable *GetSimable() const = 0;
    // Set or clear bits of the force-stop flags.
    virtual void ForceStopOn(uint8_t flags) = 0;
    virtual void ForceStopOff(uint8_t flags) = 0;
    virtual void SetTunings(const Physics::Tunings &tunings) = 0;
    virtual void SetBehaviorOverride(UCrc32 mechanic, UCrc32 behavior) = 0;
    virtual void RemoveBehaviorOverride(UCrc32 mechanic) = 0;
    virtual void CommitBehaviorOverrides() = 0;
    virtual const Attrib::Instance &GetVehicleAttributes() const = 0;
    virtual void Activate() = 0;
    // Selects the drag-staging camera.
    virtual void SetUseDragStagingCamera(bool use) = 0;
    // True: the animation drives the car; false: physics does.
    virtual void SetAnimating(bool animating) = 0;
    // Switch light groups (VehicleFX::ID bits).
    virtual void GlareOn(uint32_t lights) = 0;
    virtual void GlareOff(uint32_t lights) = 0;
};

class IChassis : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IChassis)

    explicit IChassis(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Wheel spin to the car speed (m/s), slip cleared.
    virtual void MatchSpeed(float speed) = 0;
    // World position of a wheel: 0 front left, 1 front right, 2 and 3 rear.
    virtual const UMath::Vector3 &GetWheelPos(unsigned int index) const = 0;
};

class IResetable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IResetable)

    explicit IResetable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual bool ResetVehicle(bool flag) = 0;
    virtual void SetResetPosition(const UMath::Vector3 &position, const UMath::Vector3 &forward) = 0;
};
