/*
 * Enables the event's trigger when processed; a null trigger is ignored.
 */
#include "Generated/Events/EEnableTrigger.hpp"

#include "World/WTrigger.hpp"

void EEnableTrigger::OnProcess() {
    if (fTrigger)
        fTrigger->Enable();
}
