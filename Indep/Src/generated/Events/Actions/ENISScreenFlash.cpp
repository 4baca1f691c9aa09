/*
 * Triggers a visual treatment pulse of the given length, if a treatment exists.
 */
#include "generated/Events/ENISScreenFlash.hpp"

#include "World/VisualTreatment.hpp"

void ENISScreenFlash::OnConstruct() {
    if (IVisualTreatment *treatment = IVisualTreatment::Get())
        treatment->TriggerPulse(fLength);
}
