#include "generated/Events/ECrowdUpdate.hpp"

#include "World/Crowds.hpp"

void ECrowdUpdate::OnProcess() {
    TheCrowdManager.UpdateCamera(fTimeDelta);
}
