#pragma once
// The render connection of a simulated car (at most 4), found by the car's
// world id.

#include <cstdint>

#include "UTL/UTLListable.hpp"

class VehicleRenderConn : public UTL::Listable<VehicleRenderConn, 4> {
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

    explicit VehicleRenderConn(uint32_t worldID) : mWorldID(worldID) {}
    virtual ~VehicleRenderConn() {}

    static VehicleRenderConn *Find(uint32_t worldID);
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

    uint32_t mWorldID;
    State mState = S_None;
    uint32_t mHiddenParts[8] = {};
    float mSmokeFront = -1.0f;
    float mSmokeBack = -1.0f;
};

// Refreshes the render information of the cars' connections (0: of all)
// after memory they point into has moved. The connections keep none yet.
void RefreshAllRenderInfo(int filter);
