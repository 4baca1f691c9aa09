#pragma once
// A body as the contact response and the joints see it: its pose, its
// velocities and its mass properties.

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

namespace Dynamics {

class IEntity {
public:
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual void SetPosition(const UMath::Vector3 &position) = 0;
    virtual const UMath::Vector3 &GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const UMath::Vector3 &w) = 0;
    virtual const UMath::Vector3 &GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const UMath::Vector3 &v) = 0;
    // Rows 0 to 2 are the body axes in world space.
    virtual const UMath::Matrix4 &GetRotation() const = 0;
    virtual void SetRotation(const UMath::Matrix4 &m) = 0;
    virtual const UMath::Vector4 &GetOrientation() const = 0;
    virtual void SetOrientation(const UMath::Vector4 &q) = 0;
    // Principal moments, body frame.
    virtual const UMath::Vector3 &GetPrincipalInertia() const = 0;
    virtual float GetMass() const = 0;
    // Body frame, relative to the position.
    virtual const UMath::Vector3 &GetCenterOfGravity() const = 0;
    virtual bool IsImmobile() const = 0;

protected:
    ~IEntity() {}
};

} // namespace Dynamics

class IDynamicsEntity : public UCOM::IUnknown, public Dynamics::IEntity {
public:
    UCOM_DECLARE_INTERFACE(IDynamicsEntity)

    explicit IDynamicsEntity(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};
