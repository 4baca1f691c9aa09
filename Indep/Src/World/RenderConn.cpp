/*
 * Runs the render updates in a fixed order, with surfaces, animation time and any emitter system
 * ahead of cars and smackables, and forwards the loading step to the vehicle connections.
 */
#include "World/RenderConn.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Render/EmitterSystem.hpp"

#include "World/CarRender.hpp"
#include "World/DynamicSurface.hpp"
#include "World/SmackableRenderConn.hpp"
#include "World/VehicleRenderConn.hpp"

namespace RenderConn {

void UpdateServices(float dT) {
    DynamicSurface::Update(dT);
    TheAnimPlayer.UpdateTime(dT);
    if (gEmitterSystem)
        gEmitterSystem->Update(dT);
    CarRender_Service(dT);
    SmackableRender_Service(dT);
}

void UpdateLoading() {
    VehicleRenderConn::UpdateLoading();
}

} // namespace RenderConn
