/*
 * Hands a stimulus to the gameplay trigger with the given key, already on construction.
 */
#include "generated/Events/EGTriggerInternal.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EGTriggerInternal::OnConstruct() {
    ISimable *simable = FindSimable(fhSimable);
    // Traffic cars do not set off gameplay triggers.
    if (!simable || simable->QueryInterface<ITrafficAI>() || !GManagerBase::mObj)
        return;
    // A key that finds nothing, or something other than a GTrigger, gives null and is ignored.
    if (GTrigger *trigger = dynamic_cast<GTrigger *>(GManagerBase::mObj->FindInstance(fTriggerKey)))
        trigger->NotifySimableTrigger(simable, fTriggerStimulus);
}
