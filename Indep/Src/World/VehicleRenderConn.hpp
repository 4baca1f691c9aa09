#pragma once
// The render connection of a simulated vehicle (a car or the helicopter),
// found by the vehicle's world id. It owns the vehicle's ride and render
// record, drives the car loader until the ride is resident, and each frame
// pulls a packet from the vehicle: a served packet shows the vehicle for
// that frame, an unserved one hides it. The table holds 4 connections, the
// simulation's limit of vehicles; a fifth is refused by the factory.

#include <cstdint>

#include "Generated/AttribSys/ecar.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UTL/UTLListable.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"

class AcidEffect;
class CBasicCharacterAnimEntity;
class CarRenderInfo;
class RideInfo;
class View;
class WCollider;

class VehicleRenderConn : public Sim::Connection, public UTL::Listable<VehicleRenderConn, 4> {
public:
    static constexpr std::size_t kMaxConnections = 4;

    enum EventID {
        E_MISS_SHIFT = 0,
        E_PERFECT_SHIFT = 1,
        E_PERFECT_LAUNCH = 2,
        E_UPSHIFT = 3,
        E_DOWNSHIFT = 4,
    };
    enum eState {
        S_None = 0,
        S_Loading = 1,
        S_Loaded = 2,
        S_Updated = 3,
    };

    // A looping or one-shot particle effect placed relative to the vehicle.
    class Effect : public bTNode<Effect> {
    public:
        explicit Effect(const bMatrix4 &local) : mLocalMatrix(local) {}
        ~Effect();
        Effect(const Effect &) = delete;
        Effect &operator=(const Effect &) = delete;
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);

        // Plays the emitter group of emitterkey (0: none) as a loop at the
        // local matrix times worldmatrix (the local matrix alone when null).
        void Update(const bMatrix4 *worldmatrix, unsigned int emitterkey, float dT, float emitter_intensity,
                    const bVector3 *inherit_velocity);
        void Stop();
        void SetLocalWorld(const bMatrix4 &m);
        void Fire(const bMatrix4 *worldmatrix, unsigned int emitterkey, float emitter_intensity,
                  const bVector3 *inherit_velocity);
        AcidEffect *GetEffect() const { return mAcidEffect; }
        unsigned int GetKey() const { return mKey; }

        bMatrix4 mLocalMatrix;

    private:
        void Release();
        void World(const bMatrix4 *worldmatrix, bMatrix4 &out) const;
        static void OnDeleted(void *self, AcidEffect *effect);

        AcidEffect *mAcidEffect = nullptr;
        unsigned int mKey = 0;
    };

    // A connection no vehicle serves (the vehicle's events still reach it).
    explicit VehicleRenderConn(uint32_t worldID);
    VehicleRenderConn(const Sim::ConnectionData &data, int carType);
    ~VehicleRenderConn() override;

    // True (with one message naming the class) when the table has no room:
    // the factory then answers null and the vehicle is not drawn.
    static bool RefuseWhenFull(const char *className);
    static VehicleRenderConn *Find(uint32_t worldID);
    // Every connection still loading whose ride the car loader has loaded
    // gets its render record.
    static void UpdateLoading();
    // Lets every connection pull this frame's packet, in table order.
    static void FetchData(float dT);
    static void RenderAll(View *view, int reflection, unsigned int renderFlags);
    // Each drawn car's lamps' glows, after its dynamic lights follow it.
    static void RenderFlares(View *view, int reflection, int renderFlareFlags);
    // The head and tail light of every drawn car placed on its body.
    static void UpdateDynamicLights();
    static void RenderNames(View *view);
    static void FireOneShotEffect(const bMatrix4 &localWorldMatrix, unsigned int emitterkey,
                                  float emitter_intensity, const bVector3 *inherit_velocity);

    // False (nothing changes) with a render record or without a car type.
    bool Load(uint32_t worldID, CarRenderUsage usage, bool commit,
              const VehicleCustomizations *customizations, bool low_rez);
    void Unload();
    void SetupLoading(bool commit);
    void RefreshRenderInfo();
    void SetAttributes(uint32_t key);

    bool CanUpdate() const { return mState >= S_Loaded; }
    bool CanRender() const { return !mHide && mState == S_Updated; }
    // After a served packet: shown, updated this frame.
    void Update(float dT);
    void HandleEvent(EventID id) {
        if (CanUpdate())
            OnEvent(id);
    }
    // The body matrix less the model offset rotated into the world.
    virtual void GetRenderMatrix(bMatrix4 *out) const;
    bool IsViewAnchor(const View *view) const;
    bool IsViewAnchor() const;
    bool CheckForRain(const View *view) const;
    bool CheckForRain() const;
    CarRenderUsage GetUsage() const;

    // Part access of cinematics and damage; negative slots are ignored.
    uint32_t FindPart(int slot) const;
    // The cinematics' animated occupants, kept in the render record;
    // nothing (null) without one.
    void SetAnimatedDriver(CBasicCharacterAnimEntity *driver, CBasicCharacterAnimEntity *passenger);
    CBasicCharacterAnimEntity *GetAnimatedDriver() const;
    // The body colour (bytes R, G, B, A from the lowest up); 0 without a
    // render record or a body paint.
    uint32_t GetBasePaintColor() const;
    virtual void HidePart(int slot) {
        if (slot >= 0 && slot < 256)
            mHiddenParts[slot / 32] |= 1u << (slot % 32);
    }
    virtual void ShowPart(int slot) {
        if (slot >= 0 && slot < 256)
            mHiddenParts[slot / 32] &= ~(1u << (slot % 32));
    }
    bool IsPartHidden(int slot) const {
        return slot >= 0 && slot < 256 && (mHiddenParts[slot / 32] >> (slot % 32) & 1u);
    }
    // Tyre smoke override; -1 ends it.
    virtual void DoSetSmokeOverride(float front, float back) {
        mSmokeFront = front;
        mSmokeBack = back;
    }

    WUID GetWorldID() const { return mWorldRef.GetWorldID(); }
    // The vehicle's body as the simulation publishes it; null while unlocked.
    const bMatrix4 *GetBodyMatrix() const { return mWorldRef.GetMatrix(); }
    const bVector3 *GetBodyVelocity() const { return mWorldRef.GetVelocity(); }
    const bVector3 *GetBodyAcceleration() const { return mWorldRef.GetAcceleration(); }
    CarRenderInfo *GetRenderInfo() const { return mRenderInfo; }
    int GetSkinSlot() const { return mSkinSlot; }
    eState GetState() const { return mState; }

    // Free composite-skin slots, bit n-1 for slot n.
    static inline uint32_t mOpenSkinSlots = 0x3FFFFFFFu;

    Attrib::Gen::ecar mAttributes;
    eState mState = S_None;
    int mCarType = 0;
    WorldConn::Reference mWorldRef;
    RideInfo *mRideInfo = nullptr;
    CarRenderInfo *mRenderInfo = nullptr;
    bVector4 mModelOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool mHide = true;
    WCollider *mWCollider = nullptr;
    int mSkinSlot = 0;
    IAttachmentSystem *mAttachmentSystem = nullptr;
    // Slots hidden by cinematics and damage until the render record draws parts.
    uint32_t mHiddenParts[8] = {};
    float mSmokeFront = -1.0f;
    float mSmokeBack = -1.0f;

protected:
    virtual void PreRender(View *, int) {}
    virtual void OnRender(View *, int, unsigned int) {}
    virtual void OnFetch(float) {}
    virtual void OnLoaded(CarRenderInfo *info);
    virtual void OnEvent(EventID) {}
    virtual void RenderDriverName(View *) {}
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return CanUpdate() ? Sim::CONNSTATUS_READY : Sim::CONNSTATUS_CONNECTING; }
    bool IsAnchorOf(const View *view) const;
};

// Refreshes the render information of the vehicles' connections (0: of all)
// after memory they point into has moved.
void RefreshAllRenderInfo(int worldId);
