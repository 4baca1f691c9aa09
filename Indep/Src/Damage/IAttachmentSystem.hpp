#pragma once
// A car's breakable-part system: it hears the car's collisions and keeps the
// car's overall damage value. Detachable parts, markers, replay and saved
// data have their places here; the system in use keeps them inert.

#include <cstdint>

#include "Damage/AttachDamageInfo.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

struct bMatrix4;
class AttachBody;

class IAttachmentSystem : public UCOM::IUnknown, public Sim::Collision::IListener {
public:
    UCOM_DECLARE_INTERFACE(IAttachmentSystem)

    enum UpdateMode { NORMAL = 0, PLAYBACK = 1, FORCE = 2 };

    explicit IAttachmentSystem(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IAttachmentSystem() override {}

    virtual int GetID() = 0;
    virtual void Update(bMatrix4 *transform, float dT, UpdateMode *mode) = 0;
    virtual bool Load() = 0;
    virtual bool IsLoaded() = 0;
    // Told after a reset moved the car.
    virtual void OnResetVehiclePosition() = 0;
    virtual uint32_t GetChangedFrame(AttachBody *body) = 0;
    virtual void *GetModelFFD(int model) = 0;
    virtual void *GetModelPartInfo(int model) = 0;
    virtual int GetModelTransform(int model, bMatrix4 &transform) = 0;
    virtual bool IsBodyDetachedForModel(int model) = 0;
    virtual bool HasPartDetachmentOccurred() = 0;
    virtual void SetPartDetachmentHandled() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void StartPlayback() = 0;
    virtual void StopPlayback() = 0;
    virtual void ReplayReset() = 0;
    virtual bool IsPlayback() = 0;
    virtual int ApplySavedGameData(char *data, int size, int slot, uint32_t flags) = 0;
    virtual int GetSavedGameData(char *data, int size, int slot, uint32_t flags) = 0;
    virtual int ApplyData(char *data, int size) = 0;
    virtual int GetData(char *data, int size) = 0;
    // Calls back at once with the answer of the callback.
    virtual int PostLoadRequest(int (*callback)(void *), void *param) = 0;
    virtual int AttachTransform(bMatrix4 *transform) = 0;
    virtual void GetTransform(int index, bMatrix4 *transform) = 0;
    virtual void InitMarker(uint32_t marker, bMatrix4 *transform) = 0;
    virtual bool GetMarkerTransform(uint32_t marker, bMatrix4 *transform) = 0;
    virtual bool GetMarkerOriginalTransform(int index, bMatrix4 *transform) = 0;
    virtual bool GetMarkerOriginalTransform(uint32_t marker, bMatrix4 *transform) = 0;
    virtual void ClearMarkers() = 0;
    // 0 intact; 3 for a car hit while lying on its roof.
    virtual float GetCarDamageValue() = 0;
    virtual const AttachDamageInfo &GetDamageInfo(int index) = 0;
    virtual uint32_t LastChanged(AttachBody *body) = 0;
    virtual void GetCollisionGeometryBB(UMath::Vector3 *min, UMath::Vector3 *max) = 0;
    virtual void SetDamageDisabled(bool disabled) = 0;
    virtual bool IsTotalledInRoll() = 0;
};

// What every attachment system shares beyond the interface.
class AttachmentSystemBase : public IAttachmentSystem {
public:
    explicit AttachmentSystemBase(UCOM::Object *owner) : IAttachmentSystem(owner) {}
    ~AttachmentSystemBase() override {}
};
