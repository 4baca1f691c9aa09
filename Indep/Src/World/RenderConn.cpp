#include "World/RenderConn.hpp"

#include "World/CarRender.hpp"
#include "World/DynamicSurface.hpp"

namespace RenderConn {

void UpdateServices(float dT) {
    DynamicSurface::Update(dT);
    CarRender_Service(dT);
}

} // namespace RenderConn
