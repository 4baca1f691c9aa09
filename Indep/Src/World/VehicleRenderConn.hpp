#pragma once
// The render connection of a simulated car (at most 4), found by the car's
// world id. Each frame FetchData lets every connection pull its packet from
// the car; a served packet marks the connection updated, an unserved one
// hides the car for that frame.

#include <cstdint>

#include "Sim/common/SimPacket.hpp"
#include "UTL/UTLListable.hpp"
#include "World/RenderConn.hpp"

struct bMatrix4;

class RideInfo;

class VehicleRenderConn : public Sim::Connection, public UTL::Listable<VehicleRenderConn, 4> {
public:
    enum EventID {
        E_MISS_SHIFT = 0,
        E_PERFECT_SHIFT = 1,
        E_PERFECT_LAUNCH = 2,
        E_UPSHIFT = 3,
        E_DOWNSHIFT = 4,
    };
    enum State {
        S_None = 0,
        S_Loading = 1,
        S_Loaded = 2,
        S_Updated = 3,
    };

    // A connection no car serves (the car's events still reach it).
    explicit VehicleRenderConn(uint32_t worldID) : VehicleRenderConn(Sim::ConnectionData{}, worldID) {}
    VehicleRenderConn(const Sim::ConnectionData &data, uint32_t worldID)
        : Sim::Connection(data), mWorldID(worldID) {}
    ~VehicleRenderConn() override {}

    static VehicleRenderConn *Find(uint32_t worldID);
    // Every connection still loading whose ride the car loader has loaded
    // goes on to OnLoaded.
    static void UpdateLoading();
    // Lets every connection pull this frame's packet, in table order.
    static void FetchData(float dT);
    bool CanUpdate() const { return mState >= S_Loaded; }
    bool CanRender() const { return !mHide && mState == S_Updated; }
    // After a served packet: shown, updated this frame.
    void Update(float dT);
    // Passes a car event to the connection.
    virtual void HandleEvent(EventID id) { (void)id; }
    // Negative slots are ignored.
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

    CarRenderUsage GetUsage() const { return mUsage; }
    State GetState() const { return mState; }
    // The car as drawn; null until its body reports a matrix.
    const bMatrix4 *GetRenderMatrix() const { return mWorldMatrix; }

    uint32_t mWorldID;
    State mState = S_None;
    CarRenderUsage mUsage = CarRenderUsage_Player;
    // The car's world matrix as the simulation publishes it; null until the
    // car's body reports one.
    const bMatrix4 *mWorldMatrix = nullptr;
    bool mHide = true;
    uint32_t mHiddenParts[8] = {};
    float mSmokeFront = -1.0f;
    float mSmokeBack = -1.0f;
    // The car's configuration, loaded by the car loader (null: nothing to load).
    RideInfo *mRideInfo = nullptr;

protected:
    virtual void OnLoaded() { mState = S_Loaded; }
    virtual void OnFetch(float) {}
    void OnClose() override {}
    int OnStatusCheck() override { return CanUpdate() ? Sim::CONNSTATUS_READY : Sim::CONNSTATUS_CONNECTING; }
};

// Refreshes the render information of the cars' connections (0: of all)
// after memory they point into has moved. The connections keep none yet.
void RefreshAllRenderInfo(int filter);
