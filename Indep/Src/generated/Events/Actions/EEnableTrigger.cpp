/*
 * Switches on the trigger the event points to, if there is one.
 */
#include "generated/Events/EEnableTrigger.hpp"

#include "World/common/WTrigger.hpp"

void EEnableTrigger::OnProcess() {
    if (fTrigger)
        fTrigger->Enable();
}
