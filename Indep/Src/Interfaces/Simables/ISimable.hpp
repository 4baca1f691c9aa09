#pragma once
// The simulated-object interface. Every simulated object is listed under its
// handle in one table of at most 160; events keep the handle and look the
// object up when they act, so a deleted object is simply not found.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLInstanceable.hpp"

namespace Attrib {
class Collection;
}
class IRigidBody;
class IPlayer;

enum SimableType {
    SIMABLE_INVALID = 0,
    SIMABLE_VEHICLE = 1,
    SIMABLE_SMACKABLE = 2,
    SIMABLE_EXPLOSION = 3,
    SIMABLE_HUMAN = 4,
    SIMABLE_WEAPON = 5,
    SIMABLE_NEWTON = 6,
    SIMABLE_SENTRY = 7,
    SIMABLE_FRAGMENT = 8,
};

class ISimable : public UCOM::IUnknown, public UTL::Instanceable<HSIMABLE, ISimable, 160> {
public:
    UCOM_DECLARE_INTERFACE(ISimable)

    explicit ISimable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual SimableType GetSimableType() const = 0;
    virtual void Kill() = 0;
    virtual bool IsPlayer() const = 0;
    virtual IPlayer *GetPlayer() const = 0;
    virtual IRigidBody *GetRigidBody() const = 0;
    virtual void GetTransform(UMath::Matrix4 &matrix) const = 0;
    virtual uint32_t GetWorldID() const = 0;
    virtual const Attrib::Collection *GetAttributes() const = 0;
    // The entity that owns the object; a player's car offers IPlayer there.
    virtual UCOM::Object *GetEntity() const = 0;
    // Hands a stimulus hash to the object's event sequencer.
    virtual void ProcessStimulus(uint32_t stimulus) = 0;
    virtual HCAUSE GetCausality() const = 0;
    virtual void GetLinearVelocity(UMath::Vector3 &velocity) const = 0;
};

// The object registered under a handle, or null for 0 or a stale handle.
inline ISimable *FindSimable(HSIMABLE handle) {
    return handle != HSIMABLE{} ? ISimable::FindInstance(handle) : nullptr;
}
