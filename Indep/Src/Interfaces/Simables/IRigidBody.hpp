#pragma once
// Rigid-body interfaces of simulated objects. A body's interfaces sit in its
// owner's interface list, so the owner's other interfaces find them.

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

class WCollider;
struct SimCollisionMap;

// Every rigid body is listed while it exists (at most 160).
class IRigidBody : public UCOM::IUnknown, public UTL::Listable<IRigidBody, 160> {
public:
    UCOM_DECLARE_INTERFACE(IRigidBody)

    explicit IRigidBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRigidBody() override {}

    virtual ISimable *GetOwner() const = 0;
    // A light body (sphere, no full collision).
    virtual bool IsSimple() const = 0;
    // The body's slot in its pool.
    virtual unsigned int GetIndex() const = 0;
    virtual SimableType GetSimableType() const = 0;
    virtual float GetRadius() const = 0;
    virtual float GetMass() const = 0;
    virtual float GetOOMass() const = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual const UMath::Vector3 &GetLinearVelocity() const = 0;
    virtual const UMath::Vector3 &GetAngularVelocity() const = 0;
    // m/s
    virtual float GetSpeed() const = 0;
    virtual float GetSpeedXZ() const = 0;
    virtual void GetForwardVector(UMath::Vector3 &forward) const = 0;
    virtual void GetRightVector(UMath::Vector3 &right) const = 0;
    virtual void GetUpVector(UMath::Vector3 &up) const = 0;
    // Rows side, up and forward; the position is kept apart.
    virtual void GetMatrix4(UMath::Matrix4 &matrix) const = 0;
    virtual const UMath::Vector4 &GetOrientation() const = 0;
    // Half extents.
    virtual void GetDimension(UMath::Vector3 &dimension) const = 0;
    virtual const UMath::Vector3 &GetDimension() const = 0;
    virtual unsigned int GetTriggerFlags() const = 0;
    // The body's cached world region, or null.
    virtual const WCollider *GetWCollider() const = 0;
    virtual void GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const = 0;
    // These overwrite the state and nothing else; the body is not woken.
    virtual void SetPosition(const UMath::Vector3 &position) = 0;
    virtual void SetLinearVelocity(const UMath::Vector3 &v) = 0;
    virtual void SetAngularVelocity(const UMath::Vector3 &v) = 0;
    virtual void SetRadius(float radius) = 0;
    virtual void SetMass(float mass) = 0;
    virtual void SetOrientation(const UMath::Vector4 &orientation) = 0;
    virtual void SetOrientation(const UMath::Matrix4 &orientation) = 0;
    virtual void ModifyXPos(float d) = 0;
    virtual void ModifyYPos(float d) = 0;
    virtual void ModifyZPos(float d) = 0;
    virtual bool IsIntegrating() const = 0;
    virtual void DisableIntegration() = 0;
    virtual void EnableIntegration() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetActive(bool active) = 0;
    // World-space forces and torques, integrated at the start of the next tick.
    virtual void Resolve(const UMath::Vector3 &force, const UMath::Vector3 &torque) = 0;
    virtual void ResolveForce(const UMath::Vector3 &force) = 0;
    virtual void ResolveTorque(const UMath::Vector3 &torque) = 0;
    virtual void ResolveTorque(const UMath::Vector3 &force, const UMath::Vector3 &point) = 0;
    // A world-space force at a world point.
    virtual void ResolveForce(const UMath::Vector3 &force, const UMath::Vector3 &point) = 0;
    // Puts the body at rest there.
    virtual void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) = 0;
    virtual void Accelerate(const UMath::Vector3 &a, float dT) = 0;
    // In place; isPoint adds (or takes away) the position.
    virtual void ConvertLocalToWorld(UMath::Vector3 &v, bool isPoint) const = 0;
    virtual void ConvertWorldToLocal(UMath::Vector3 &v, bool isPoint) const = 0;
    virtual void Debug() = 0;
    virtual bool IsTumbling() const = 0;
};

namespace Attrib::Gen {
class collisionreactions;
}

// Why a car passes through other bodies for a while.
enum eInvulnerablitiy {
    INVULNERABLE_NONE = 0,
    INVULNERABLE_FROM_MANUAL_RESET = 1,
    INVULNERABLE_FROM_RESET = 2,
    INVULNERABLE_FROM_CONTROL_SWITCH = 3,
    INVULNERABLE_FROM_PHYSICS_SWITCH = 4,
};

// A car's body as the AI, race, reset and cinematic code set it up.
class IRBVehicle : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRBVehicle)

    explicit IRBVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRBVehicle() override {}

    // Jumps there after the next integration.
    virtual void SetTargetPosition(const UMath::Vector3 &pos) = 0;
    // The mass the car presents in collisions; 0 ends an override.
    virtual void SetCollisionMass(float mass) = 0;
    // Added to the centre of gravity of every collision with a body.
    virtual void SetCollisionCOG(const UMath::Vector3 &offset) = 0;
    virtual void EnableObjectCollisions(bool enable) = 0;
    virtual bool AreObjectCollisionsEnabled() const = 0;
    virtual void SetInvulnerability(eInvulnerablitiy state, float seconds) = 0;
    virtual eInvulnerablitiy GetInvulnerability() const = 0;
    // How the car answers hits from cars of that class.
    virtual void SetReactions(DriverClass dc, const Attrib::Gen::collisionreactions &reactions) = 0;
    virtual const Attrib::Gen::collisionreactions &GetReactions(DriverClass dc) const = 0;
};

// Every collision body is listed while it exists (at most 160).
class ICollisionBody : public UCOM::IUnknown, public UTL::Listable<ICollisionBody, 160> {
public:
    UCOM_DECLARE_INTERFACE(ICollisionBody)

    explicit ICollisionBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ICollisionBody() override {}

    typedef bool (*PrimitiveCallback)(HCOLPRIM handle, void *context);

    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual const UMath::Vector3 &GetLinearVelocity() const = 0;
    virtual const UMath::Vector3 &GetAngularVelocity() const = 0;
    virtual const UMath::Vector3 &GetDimension() const = 0;
    // Velocities and accumulators times 1 - amount.
    virtual void Damp(float amount) = 0;
    virtual void SetAnimating(bool animating) = 0;
    virtual bool IsModeling() const = 0;
    virtual void DisableModeling() = 0;
    virtual void EnableModeling() = 0;
    virtual bool IsTriggering() const = 0;
    virtual void DisableTriggering() = 0;
    virtual void EnableTriggering() = 0;
    virtual bool IsSleeping() const = 0;
    // Body-space offset of the centre of gravity.
    virtual void SetCenterOfGravity(const UMath::Vector3 &cog) = 0;
    virtual const UMath::Vector3 &GetCenterOfGravity() const = 0;
    virtual bool HasHadCollision() const = 0;
    virtual bool HasHadWorldCollision() const = 0;
    virtual bool HasHadObjectCollision() const = 0;
    virtual bool HasHadGroundCollision() const = 0;
    virtual void EnableCollisionGeometries(UCrc32 name, bool enable) = 0;
    // The centre of gravity from the collision shapes; false without any.
    virtual bool DistributeMass() = 0;
    virtual const UMath::Vector4 &GetWorldMomentScale() const = 0;
    virtual const UMath::Vector4 &GetGroundMomentScale() const = 0;
    virtual bool IsAttachedToWorld() const = 0;
    virtual void AttachedToWorld(bool attached, float detachForce) = 0;
    virtual bool IsAnchored() const = 0;
    virtual void SetAnchored(bool anchored) = 0;
    virtual void SetInertiaTensor(const UMath::Vector3 &moments) = 0;
    virtual const UMath::Vector3 &GetInertiaTensor() const = 0;
    virtual float GetOrientToGround() const = 0;
    virtual bool IsInGroundContact() const = 0;
    virtual int GetNumContactPoints() const = 0;
    virtual const UMath::Vector4 &GetGroundNormal() const = 0;
    virtual void SetForce(const UMath::Vector3 &force) = 0;
    virtual void SetTorque(const UMath::Vector3 &torque) = 0;
    virtual const UMath::Vector3 &GetForce() const = 0;
    virtual const UMath::Vector3 &GetTorque() const = 0;
    virtual float GetGravity() const = 0;
    virtual const UMath::Vector3 &GetForwardVector() const = 0;
    virtual const UMath::Vector3 &GetRightVector() const = 0;
    virtual const UMath::Vector3 &GetUpVector() const = 0;
    virtual const UMath::Matrix4 &GetMatrix4() const = 0;
    // The previous mask.
    virtual unsigned int SetWorldCollisionMask(unsigned int mask) = 0;
    // Calls back in list order until the callback says false; the number of calls.
    virtual int EnumPrimitiveHandles(PrimitiveCallback callback, void *context) const = 0;
    // A foreign handle leaves every output as it was.
    virtual void GetPrimitive(HCOLPRIM handle, UMath::Matrix4 *matrix, UCrc32 *name,
                              UMath::Vector3 *dimension, Sim::Collision::Shape *shape) const = 0;
    virtual void BeginModifyPrimitives() = 0;
    virtual void ModifyPrimitive(HCOLPRIM handle, const UMath::Matrix4 *matrix,
                                 const UMath::Vector3 *dimension) = 0;
    virtual void EndModifyPrimitives() = 0;
};

// The light sphere body's own interface (at most 96 live).
class ISimpleBody : public UCOM::IUnknown, public UTL::Listable<ISimpleBody, 96> {
public:
    UCOM_DECLARE_INTERFACE(ISimpleBody)

    explicit ISimpleBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ISimpleBody() override {}

    // flags = (flags AND NOT remove) OR add. 0x1 no collisions with light
    // bodies, 0x2 none with full ones, 0x100 may set off triggers, 0x4000 none
    // with a light body of the same simable type, 0x8000 an explosion.
    virtual void ModifyFlags(unsigned int remove, unsigned int add) = 0;
    virtual bool CanCollideWithSRB() const = 0;
    virtual bool CanCollideWithRB() const = 0;
    virtual bool CanHitTrigger() const = 0;
    // The bodies it overlapped in the last pass.
    virtual const SimCollisionMap *GetCollisionMap() const = 0;
    virtual SimCollisionMap *GetCollisionMap() = 0;
};
