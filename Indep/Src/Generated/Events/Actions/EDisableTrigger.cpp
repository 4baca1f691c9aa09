/*
 * Disables the event's trigger when processed; a null trigger is ignored.
 */
#include "Generated/Events/EDisableTrigger.hpp"

#include "World/WTrigger.hpp"

void EDisableTrigger::OnProcess() {
    if (fTrigger)
        fTrigger->Disable();
}
