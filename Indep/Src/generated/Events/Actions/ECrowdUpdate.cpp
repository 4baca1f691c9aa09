/*
 * Passes the event's time step to the crowd manager's camera update.
 */
#include "generated/Events/ECrowdUpdate.hpp"

#include "World/CrowdManager.hpp"

void ECrowdUpdate::OnProcess() {
    TheCrowdManager.UpdateCamera(fTimeDelta);
}
