#pragma once
// Transform queries of a simulated body, for readers that only need where a
// thing is and how it moves (cameras, avoidance).

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

namespace Attrib {
class Instance;
}

class IBody : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IBody)

    explicit IBody(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IBody() override {}

    virtual void GetTransform(UMath::Matrix4 &transform) const = 0;
    virtual void GetLinearVelocity(UMath::Vector3 &velocity) const = 0;
    virtual void GetAngularVelocity(UMath::Vector3 &velocity) const = 0;
    // Half extents.
    virtual void GetDimension(UMath::Vector3 &dimension) const = 0;
    virtual const Attrib::Instance &GetAttributes() const = 0;
    virtual unsigned int GetWorldID() const = 0;
};
