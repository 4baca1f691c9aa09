#pragma once
// Scenery props that can be woken into physical objects and given back.

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class ISceneryModel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ISceneryModel)

    explicit ISceneryModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void WakeUp() = 0;
    virtual int GetWakeCount() const = 0;
    // Puts the woken model back in place as scenery.
    virtual void RestoreScene() = 0;
};

// A model that lays its own prop trigger where it comes to rest.
class ITriggerableModel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITriggerableModel)

    explicit ITriggerableModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) = 0;
};

// Scenery that must outlive the prop made from it.
class IPlaceableScenery : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPlaceableScenery)

    explicit IPlaceableScenery(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};
