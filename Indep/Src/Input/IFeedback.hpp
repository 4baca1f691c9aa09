/*
 * Defines the calls that carry a car's state to a device that can shake: pause and reset, surface
 * and tire reports, engine and gear reports, and collisions. All of them are pure virtual, so an
 * implementer must answer each one, with an empty body where it has no use for the report.
 */
#pragma once
// Rumble reports from the local player's car, mixed by the pad device.

#include "Interfaces/Simables/IEngine.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UVector3.hpp"

namespace Attrib::Gen {
// A forward declaration is enough because the reports take the surface by reference; code that
// reads its fields needs the full type.
class simsurface;
}
class IDrafter;

// Rumble forced on whatever the player's settings say; rumble allowed at all.
extern bool bForceRumbleOn;
extern bool bRumbleEnabled;

class IFeedback : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IFeedback)

    explicit IFeedback(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IFeedback() override {}

    virtual void PauseEffects() = 0;
    virtual void ResumeEffects() = 0;
    virtual void ResetEffects() = 0;
    virtual void BeginUpdate() = 0;
    // GameDevice leaves this empty, so nothing the pad needs may depend on it.
    virtual void EndUpdate() = 0;
    virtual void UpdateRoadNoise(bool flag, const Attrib::Gen::simsurface &surface, float k) = 0;
    virtual void UpdateTireSkid(const Attrib::Gen::simsurface &surface, float s, float a, float b,
                                float e) = 0;
    virtual void UpdateTireSlip(const Attrib::Gen::simsurface &surface, float s, float a) = 0;
    virtual void UpdateRPM(float, float, float) = 0;
    virtual void UpdateShiftPotential(ShiftPotential p) = 0;
    virtual void UpdateNOS(bool on, float x) = 0;
    virtual void UpdateEngineBlown(bool on) = 0;
    virtual void UpdateShifting(bool on) = 0;
    virtual void UpdateDrafting(const IDrafter &drafter) = 0;
    virtual void UpdateDrifSlip(const Attrib::Gen::simsurface &surface, float s, float a) = 0;
    virtual void UpdateDrifSkid(const Attrib::Gen::simsurface &surface, float angle, float lo, float hi) = 0;
    virtual void UpdateSteering(float) = 0;
    virtual void UpdateShockDigression(int wheel, float v, const Attrib::Gen::simsurface &surface) = 0;
    virtual void ReportCollision(const Sim::Collision::Info &info, bool isA, UVector3 v) = 0;
};
