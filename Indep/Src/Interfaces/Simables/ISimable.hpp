#pragma once
// The simulated-object interface. Every simulated physical object is listed
// under its handle in one table of at most 160; events and other objects
// keep the handle and look the object up when they act, so a deleted object
// is simply not found.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLInstanceable.hpp"

namespace Attrib {
class Instance;
}
namespace EventSequencer {
class IEngine;
}
namespace Sim {
class Attachments;
class IEntity;
} // namespace Sim
class IModel;
class IPlayer;
class IRigidBody;
class WWorldPos;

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
    ~ISimable() override {}

    virtual SimableType GetSimableType() const = 0;
    // Marks the object for deletion at the next tick.
    virtual void Kill() = 0;
    virtual bool Attach(UCOM::IUnknown *object) = 0;
    virtual bool Detach(UCOM::IUnknown *object) = 0;
    virtual const Sim::Attachments *GetAttachments() const = 0;
    virtual void AttachEntity(Sim::IEntity *entity) = 0;
    virtual void DetachEntity() = 0;
    virtual IPlayer *GetPlayer() const = 0;
    virtual bool IsPlayer() const = 0;
    virtual bool IsOwnedByPlayer() const = 0;
    virtual Sim::IEntity *GetEntity() const = 0;
    virtual void DebugObject() = 0;
    virtual HSIMABLE GetOwnerHandle() const = 0;
    // The owner by handle; null when none or gone.
    virtual ISimable *GetOwner() const = 0;
    virtual bool IsOwnedBy(ISimable *queryObject) const = 0;
    virtual void SetOwnerObject(ISimable *pOwner) = 0;
    virtual const Attrib::Instance &GetAttributes() const = 0;
    virtual WWorldPos &GetWPos() = 0;
    virtual const WWorldPos &GetWPos() const = 0;
    virtual IRigidBody *GetRigidBody() = 0;
    virtual const IRigidBody *GetRigidBody() const = 0;
    virtual bool IsRigidBodySimple() const = 0;
    virtual bool IsRigidBodyComplex() const = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual void GetTransform(UMath::Matrix4 &transform) const = 0;
    virtual void GetLinearVelocity(UMath::Vector3 &velocity) const = 0;
    virtual void GetAngularVelocity(UMath::Vector3 &velocity) const = 0;
    virtual unsigned int GetWorldID() const = 0;
    virtual EventSequencer::IEngine *GetEventSequencer() = 0;
    // Hands a stimulus key to the object's event sequencer; false without one.
    virtual bool ProcessStimulus(unsigned int stimulus) = 0;
    virtual IModel *GetModel() = 0;
    virtual const IModel *GetModel() const = 0;
    virtual void SetCausality(HCAUSE cause, float time) = 0;
    virtual HCAUSE GetCausality() const = 0;
    virtual float GetCausalityTime() const = 0;
};

// The object registered under a handle, or null for 0 or a stale handle.
inline ISimable *FindSimable(HSIMABLE handle) {
    return handle != HSIMABLE{} ? ISimable::FindInstance(handle) : nullptr;
}
