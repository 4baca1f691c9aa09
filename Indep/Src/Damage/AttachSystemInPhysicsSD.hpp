/*
 * Answers the whole attachment interface while keeping very little state: the part, marker,
 * playback and saved-data calls return fixed neutral values. The live state is the damage value
 * and its records, the paused and disabled flags, and the request to rebuild the skin. Collisions
 * enter through OnCollision, readers use GetCarDamageValue and GetDamageInfo, and ResetDamage is
 * reached through the separate IDamageReset interface.
 */
#pragma once
// The attachment system of a car in the physics: no detachable parts, one
// overall damage value grown by the car's collisions and announced with
// MNotifyCarDamage on "OverallDamage".

#include "Damage/AttachDamageInfo.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "UCOM/UCOM.hpp"
#include "eventsys/Zodeze.hpp"

class AttachSystemInPhysicsSD : public UCOM::Object, public AttachmentSystemBase, public IDamageReset {
public:
    static constexpr int kBodySlot = 7;

    // The interfaces go to the owner, or to the system itself without one.
    explicit AttachSystemInPhysicsSD(UCOM::Object *owner);
    ~AttachSystemInPhysicsSD() override {}

    // IAttachmentSystem
    int GetID() override { return 0; }
    void Update(bMatrix4 *, float, UpdateMode *) override {}
    // Load and IsLoaded both answer false for good, so a caller must not wait for IsLoaded to turn
    // true before using the damage calls.
    bool Load() override { return false; }
    bool IsLoaded() override { return false; }
    void OnResetVehiclePosition() override {}
    uint32_t GetChangedFrame(AttachBody *) override { return 0; }
    void *GetModelFFD(int) override { return nullptr; }
    void *GetModelPartInfo(int) override { return nullptr; }
    // Answers -1 rather than the 0 of the other integer calls, and leaves the caller's matrix
    // unwritten.
    int GetModelTransform(int, bMatrix4 &) override { return -1; }
    bool IsBodyDetachedForModel(int) override { return false; }
    bool HasPartDetachmentOccurred() override { return false; }
    void SetPartDetachmentHandled() override {}
    void SetPaused(bool paused) override { m_Paused = paused; }
    void StartPlayback() override {}
    void StopPlayback() override {}
    void ReplayReset() override {}
    bool IsPlayback() override { return false; }
    int ApplySavedGameData(char *, int, int, uint32_t) override { return 0; }
    int GetSavedGameData(char *, int, int, uint32_t) override { return 0; }
    int ApplyData(char *, int) override { return 0; }
    int GetData(char *, int) override { return 0; }
    // The callback runs inside this call, so param only has to live until it returns. A null
    // callback gives 0.
    int PostLoadRequest(int (*callback)(void *), void *param) override {
        return callback ? callback(param) : 0;
    }
    int AttachTransform(bMatrix4 *) override { return 0; }
    void GetTransform(int, bMatrix4 *) override {}
    void InitMarker(uint32_t, bMatrix4 *) override {}
    bool GetMarkerTransform(uint32_t, bMatrix4 *) override { return false; }
    bool GetMarkerOriginalTransform(int, bMatrix4 *) override { return false; }
    bool GetMarkerOriginalTransform(uint32_t, bMatrix4 *) override { return false; }
    void ClearMarkers() override {}
    float GetCarDamageValue() override;
    const AttachDamageInfo &GetDamageInfo(int index) override;
    uint32_t LastChanged(AttachBody *) override { return 0; }
    void GetCollisionGeometryBB(UMath::Vector3 *, UMath::Vector3 *) override {}
    void SetDamageDisabled(bool disabled) override { mDisableDamage = disabled; }
    bool IsTotalledInRoll() override { return false; }

    // Sim::Collision::IListener
    void OnCollision(const Sim::Collision::Info &cinfo) override;

    // IDamageReset
    void ResetDamage() override;

    // Clears the damage value alone; the skin request, the damage records and the two flags keep
    // their state.
    void Init() { mDamageValue = 0.0f; }
    // Polled by whoever builds the skin. The answer stays true until SkinCreatedNotify is called,
    // so the builder must call that once the new skin exists or it will be asked to build again.
    bool NeedReCreateSkin() const { return mNeedReCreateSkin; }
    void SkinCreatedNotify() { mNeedReCreateSkin = false; }
    void SpawnAllParts() {}

    // Hands out the system's own list by reference, so it must not be kept beyond the life of the
    // system.
    const AttachDamageInfoList &GetDamageInfoList() const { return mDamageInfoList; }

private:
    UCOM::Object *mSystemOwner;
    bool mLoaded;
    float mTime;
    bool mNeedReCreateSkin;
    float mDamageValue;
    Zodeze::HHANDLER mTestMsgDamageNotify;
    bool m_Paused;
    AttachDamageInfoList mDamageInfoList;
    bool mDisableDamage;
    // Each system answers with its own record.
    AttachDamageInfo mDamageInfo;
};
