#include "World/VehicleRenderConn.hpp"

VehicleRenderConn *VehicleRenderConn::Find(uint32_t worldID) {
    for (VehicleRenderConn *c : GetList())
        if (c->mWorldID == worldID)
            return c;
    return nullptr;
}

void RefreshAllRenderInfo(int) {}
