/*
 * Restores the world's props when the event is processed.
 */
#include "generated/Events/EResetProps.hpp"

#include "World/WorldProps.hpp"

void EResetProps::OnProcess() {
    World_RestoreProps();
}
