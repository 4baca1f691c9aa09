#include "World/VehicleRenderConn.hpp"

#include <cstddef>

#include "World/CarLoader.hpp"
#include "World/RideInfo.hpp"

VehicleRenderConn *VehicleRenderConn::Find(uint32_t worldID) {
    for (VehicleRenderConn *c : GetList())
        if (c->mWorldID == worldID)
            return c;
    return nullptr;
}

void VehicleRenderConn::FetchData(float dT) {
    // A connection may close itself while fetching: walk a copy.
    VehicleRenderConn *list[4];
    std::size_t n = 0;
    for (VehicleRenderConn *c : GetList())
        list[n++] = c;
    for (std::size_t i = 0; i < n; ++i)
        list[i]->OnFetch(dT);
}

void VehicleRenderConn::UpdateLoading() {
    for (VehicleRenderConn *c : GetList())
        if (c->mState == S_Loading && c->mRideInfo &&
            TheCarLoader.IsLoaded(c->mRideInfo->GetCarLoaderHandle()))
            c->OnLoaded();
}

void VehicleRenderConn::Update(float) {
    if (!CanUpdate())
        return;
    mHide = false;
    mState = S_Updated;
}

void RefreshAllRenderInfo(int) {}
