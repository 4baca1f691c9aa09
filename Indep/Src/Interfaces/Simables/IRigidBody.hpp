#pragma once
// Rigid-body interfaces of simulated objects. A body's interfaces sit in its
// owner's interface list, so the owner's other interfaces find them.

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

    // A light body (sphere, no full collision).
    virtual bool IsSimple() const = 0;
    virtual float GetMass() const = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual const UMath::Vector3 &GetLinearVelocity() const = 0;
    virtual const UMath::Vector3 &GetAngularVelocity() const = 0;
    // m/s
    virtual float GetSpeed() const = 0;
    virtual void GetForwardVector(UMath::Vector3 &forward) const = 0;
    virtual void GetUpVector(UMath::Vector3 &up) const = 0;
    // Rows side, up and forward; the position is kept apart.
    virtual void GetMatrix4(UMath::Matrix4 &matrix) const = 0;
    // Half extents.
    virtual const UMath::Vector3 &GetDimension() const = 0;
    // The body's cached world region, or null.
    virtual const WCollider *GetWCollider() const = 0;
    virtual void GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const = 0;
    virtual void SetPosition(const UMath::Vector3 &position) = 0;
    virtual void SetLinearVelocity(const UMath::Vector3 &v) = 0;
    virtual void SetAngularVelocity(const UMath::Vector3 &v) = 0;
    // A world-space force at the centre of mass for this tick.
    virtual void ResolveForce(const UMath::Vector3 &force) = 0;
    // A world-space force at a world point.
    virtual void ResolveForce(const UMath::Vector3 &force, const UMath::Vector3 &point) = 0;
    // Puts the body at rest there.
    virtual void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) = 0;
    // In place; isPoint adds (or takes away) the position.
    virtual void ConvertLocalToWorld(UMath::Vector3 &v, bool isPoint) const = 0;
    virtual void ConvertWorldToLocal(UMath::Vector3 &v, bool isPoint) const = 0;
    virtual void Debug() = 0;
};

class IRBVehicle : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRBVehicle)

    explicit IRBVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The mass the car presents in collisions; 0 ends an override.
    virtual void SetCollisionMass(float mass) = 0;
};

// Every collision body is listed while it exists (at most 160).
class ICollisionBody : public UCOM::IUnknown, public UTL::Listable<ICollisionBody, 160> {
public:
    UCOM_DECLARE_INTERFACE(ICollisionBody)

    explicit ICollisionBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ICollisionBody() override {}

    virtual bool IsModeling() const = 0;
    virtual void DisableModeling() = 0;
    virtual void EnableModeling() = 0;
    virtual void DisableTriggering() = 0;
    virtual bool IsSleeping() const = 0;
    // Body-space offset of the centre of gravity.
    virtual void SetCenterOfGravity(const UMath::Vector3 &cog) = 0;
    virtual bool HasHadObjectCollision() const = 0;
    virtual void EnableCollisionGeometries(UCrc32 name, bool enable) = 0;
    // The centre of gravity from the collision shapes; false without any.
    virtual bool DistributeMass() = 0;
    virtual bool IsAttachedToWorld() const = 0;
    virtual void AttachedToWorld(bool attached, float detachForce) = 0;
    virtual int GetNumContactPoints() const = 0;
    virtual void GetMatrix4(UMath::Matrix4 &matrix) const = 0;
    virtual void EnableTriggering() = 0;
    virtual void GetForwardVector(UMath::Vector3 &forward) const = 0;
    // The strength of the gravity on the body (m/s^2, positive).
    virtual float GetGravity() const = 0;
    // An animated body follows its animation instead of its forces.
    virtual void SetAnimating(bool animating) = 0;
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
    // The bodies it overlapped in the last pass, or null.
    virtual const SimCollisionMap *GetCollisionMap() const = 0;
    virtual SimCollisionMap *GetCollisionMap() = 0;
};
