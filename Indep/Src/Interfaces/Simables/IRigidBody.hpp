#pragma once
// Rigid-body interfaces of simulated objects.

#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

// Every rigid body is listed while it exists (at most 160).
class IRigidBody : public UCOM::IUnknown, public UTL::Listable<IRigidBody, 160> {
public:
    UCOM_DECLARE_INTERFACE(IRigidBody)

    explicit IRigidBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRigidBody() override {}

    virtual const UMath::Vector3 &GetPosition() const = 0;
    // Moves the body there.
    virtual void SetPosition(const UMath::Vector3 &position) = 0;

    // Turns a body-space vector into world space (isPoint adds the position).
    virtual void ConvertLocalToWorld(UMath::Vector3 &v, bool isPoint) const = 0;
    virtual float GetMass() const = 0;
    // A world-space force at the centre of mass for this tick.
    virtual void ResolveForce(const UMath::Vector3 &force) = 0;
    virtual void GetUpVector(UMath::Vector3 &up) const = 0;
    virtual const UMath::Vector3 &GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const UMath::Vector3 &v) = 0;
    virtual void SetAngularVelocity(const UMath::Vector3 &v) = 0;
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

    virtual bool IsSleeping() const = 0;

    virtual void EnableModeling() = 0;
    virtual void DisableModeling() = 0;
    virtual void EnableCollisionGeometries(UCrc32 name, bool enable) = 0;
};
