/*
 * Switches off the trigger the event points to; null is ignored.
 */
#include "generated/Events/EDisableTrigger.hpp"

#include "World/common/WTrigger.hpp"

void EDisableTrigger::OnProcess() {
    if (fTrigger)
        fTrigger->Disable();
}
