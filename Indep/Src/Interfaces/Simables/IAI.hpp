#pragma once
// AI interfaces of simulated objects and models.

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

class ISimable;
namespace Attrib::Gen {
class vehicle;
}

class IPursuitAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPursuitAI)

    explicit IPursuitAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void EndPursuit() = 0;
    virtual void StartPursuit(ISimable *target, ISimable *player) = 0;
    virtual void StartRoadBlock() = 0;
};

// The driver of a computer-driven car (answered by the AI behaviours).
class IVehicleAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IVehicleAI)

    explicit IVehicleAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void SetDriverStyle(DriverStyle style) = 0;
    virtual bool GetForceBrakeLightsOn() const = 0;
    virtual bool IsOnHighway() const { return false; }
    // The drive-to road navigator; null without one.
    virtual WRoadNav *GetDriveToNav() { return nullptr; }
    // The drive gates; null without any.
    virtual const gate_vector<78> *GetGateVector() const { return nullptr; }
    // Signed curvature of the road ahead: 0 on a straight.
    virtual float GetRoadCurvature() const { return 0.0f; }
    // Signed sideways offset from the road centre, in road widths.
    virtual float GetRoadOffset() const { return 0.0f; }
    // Drift help of a human's car, each tick in drift style.
    virtual void DriftHelp(const Attrib::Gen::vehicle &, bool, float, float) {}
    // The key of the driver's current goal; the null key without one.
    virtual UCrc32 GetGoalName() const { return UCrc32::kNull; }
    // 0 to 1: how readily the driver takes a revealed shortcut.
    virtual float GetShortcutSkill() const { return 0.0f; }
};

// The driver of a human's car.
class IHumanAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IHumanAI)

    explicit IHumanAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The computer drives the car for the human.
    virtual bool GetAiControl() const = 0;
    // The human steers unless the computer has taken over.
    virtual bool IsPlayerSteering() const { return !GetAiControl(); }
};

// The driver of a car the police may chase.
class IPerpetrator : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPerpetrator)

    explicit IPerpetrator(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The pursuit heat of the driver.
    virtual void SetHeat(float heat) = 0;
};

// The catch-up help a computer driver gets.
class ICheater : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ICheater)

    explicit ICheater(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // 0 (none) to 1.
    virtual float GetCatchupCheat() const = 0;
};

class ITrafficAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITrafficAI)

    explicit ITrafficAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

namespace AI {

class IAvoidable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAvoidable)

    explicit IAvoidable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Whether AI drivers are to avoid the object.
    virtual void MakeAIAvoidable(bool avoidable) = 0;
    virtual bool IsAIAvoidable() const = 0;
};

} // namespace AI

// The parameter block of the AI behaviours: nothing beyond its type.
struct AIParams : Sim::Param {
    AIParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("AIParams"));
        return key;
    }
};
