#pragma once
// Scenery props that can be woken into physical objects and given back.

#include <cstdint>

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class ISceneryModel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ISceneryModel)

    explicit ISceneryModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Where the scenery draws the prop at rest; false without geometry.
    virtual bool GetSceneryTransform(UMath::Matrix4 &transform) const = 0;
    // Puts the woken model back in place as scenery.
    virtual void RestoreScene() = 0;
    // The spawner's unique ID (0xFFFFFFFF without spawner).
    virtual uint32_t GetSpawnerID() const = 0;
    virtual void WakeUp() = 0;
    // Times the prop became live since it was last put back.
    virtual int GetWakeCount() const = 0;
};

// A model that lays its own prop trigger where it comes to rest.
class ITriggerableModel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITriggerableModel)

    explicit ITriggerableModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) = 0;
};

// Scenery that must outlive the prop made from it: other systems pick it up
// and place it anywhere as a live object.
class IPlaceableScenery : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPlaceableScenery)

    explicit IPlaceableScenery(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void PickUp() = 0;
    // False when snapping finds no ground or no live object can be made.
    virtual bool Place(const UMath::Matrix4 &transform, bool snap_to_ground) = 0;
    virtual void Destroy() = 0;
};
