/*
 * Prepares the world timestep, then updates the world services by the same delta.
 */
#include "generated/Events/EWorldUpdate.hpp"

#include "Misc/Timer.hpp"
#include "World/WorldConn.hpp"

void EWorldUpdate::OnProcess() {
    PrepareWorldTimestep(fTimeDelta);
    WorldConn::UpdateServices(fTimeDelta);
}
