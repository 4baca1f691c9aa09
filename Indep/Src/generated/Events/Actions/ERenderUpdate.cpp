/*
 * Passes the event's time step to the render connection services.
 */
#include "generated/Events/ERenderUpdate.hpp"

#include "World/RenderConn.hpp"

void ERenderUpdate::OnProcess() {
    RenderConn::UpdateServices(fTimeDelta);
}
