#include "generated/Events/EDeleteChildManager.hpp"

#include "Frontend/StateManagers/FEStateManager.hpp"

// The manager was replaced while it could still be running; it goes now.
void EDeleteChildManager::OnProcess() {
    delete fChild;
    fChild = nullptr;
}
