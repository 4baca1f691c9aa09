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

    uint32_t mWorldID;
    State mState = S_None;
};
