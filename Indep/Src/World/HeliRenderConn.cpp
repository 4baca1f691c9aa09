/*
 * Draws the helicopter for the simulation through two callbacks that share state. OnRender notes
 * the frame of each draw attempt, the frame the model was last visible and its nearest camera
 * distance. OnFetch sends those back in a service packet and takes the matrix and shadow scale
 * from the reply, so the simulation hears about earlier rendering.
 */
#include "World/HeliRenderConn.hpp"

#include <cmath>

#include "Camera/Camera.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"

extern int eFrameCounter;

namespace {

Sim::ConnectionFactory::Prototype gHeliRenderConn(RenderConn::Pkt_Heli_Open::SConnectionClass(),
                                                  &HeliRenderConn::Construct);

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

} // namespace

Sim::Connection *HeliRenderConn::Construct(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != RenderConn::Pkt_Heli_Open::SType())
        return nullptr;
    const auto &open = *static_cast<const RenderConn::Pkt_Heli_Open *>(data.pkt);
    const CarType type = CarPartDB.GetCarType(open.mModelHash);
    if (!ValidCarType(type) || VehicleRenderConn::RefuseWhenFull("HeliRenderConn"))
        return nullptr;
    return new HeliRenderConn(data, static_cast<int>(type), open);
}

HeliRenderConn::HeliRenderConn(const Sim::ConnectionData &data, int carType,
                               const RenderConn::Pkt_Heli_Open &open)
    : VehicleRenderConn(data, carType), mGeomMatrix(kIdentity) {
    for (bMatrix4 &m : mMatrices)
        m = kIdentity;
    Load(open.mWorldID, CarRenderUsage_AIHeli, !open.mSpoolLoad, nullptr, false);
}

void *HeliRenderConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "HeliRenderConn");
}

void HeliRenderConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "HeliRenderConn");
}

void HeliRenderConn::OnFetch(float dT) {
    RenderConn::Pkt_Heli_Service packet;
    // True when the latest frame with a draw attempt also got through to the end of OnRender:
    // attempts in frame 57 with the last visible frame at 56 give false. The zero test covers a
    // connection not yet rendered.
    packet.mInView = mLastVisibleFrame >= mLastRenderFrame && mLastRenderFrame != 0;
    packet.mDistanceToView = mDistanceToView;
    if (Service(&packet))
        Update(packet, dT);
    else
        mHide = true;
}

void HeliRenderConn::Update(const RenderConn::Pkt_Heli_Service &packet, float dT) {
    if (!CanUpdate() || !mRenderInfo)
        return;
    mShadowScale = packet.mShadowScale;
    VehicleRenderConn::GetRenderMatrix(&mGeomMatrix);
    VehicleRenderConn::Update(dT);
}

void HeliRenderConn::OnRender(View *view, int reflection, unsigned int) {
    // The first call of a frame resets the distance; later calls in that frame can lower it,
    // leaving the nearest player camera's.
    if (mLastRenderFrame != static_cast<uint32_t>(eFrameCounter))
        mDistanceToView = 999999.0f;
    mLastRenderFrame = static_cast<uint32_t>(eFrameCounter);
    if (!CanRender() || !view)
        return;
    CameraMover *mover = view->GetFirstCameraMover();
    // The view riding on this helicopter doesn't draw it from an inside camera.
    if (mover && !mover->IsOutsidePOV() && IsAnchorOf(view))
        return;
    const int id = view->GetID();
    if (mover && mover->GetCamera() &&
        (id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 || id == EVIEW_PLAYER1_RVM)) {
        const bVector3 &c = mover->GetCamera()->GetCurrentKey().Position;
        const float dx = c.x - mGeomMatrix.v3.x, dy = c.y - mGeomMatrix.v3.y, dz = c.z - mGeomMatrix.v3.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < mDistanceToView)
            mDistanceToView = d;
    }
    if (!mRenderInfo)
        return;
    // A reflection is drawn just for player one's reflection view, and in view modes below
    // EVIEWMODE_TWOH.
    if (reflection && (id != EVIEW_PLAYER1_REFLECTION || ViewMode::GetCurrent() >= EVIEWMODE_TWOH))
        return;
    // The car renderer draws from here once it lands; the frame records the helicopter.
    FrameTraceNote("CarRenderInfo::Render", id, static_cast<int>(GetWorldID()));
    // Views numbered 4 and up don't count as seeing the helicopter.
    if (id < 4)
        mLastVisibleFrame = static_cast<uint32_t>(eFrameCounter);
}
