#include "World/RenderConn.hpp"

#include "World/DynamicSurface.hpp"

namespace RenderConn {

void UpdateServices(float dT) {
    DynamicSurface::Update(dT);
}

} // namespace RenderConn
