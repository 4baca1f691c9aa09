/*
 * Resets one system of an event sequencer to the current simulation time, keeping its action rate.
 */
#include "generated/Events/EResetSystem.hpp"

#include "Sim/common/Sim.hpp"
#include "eventsys/EventSequencer.hpp"

void EResetSystem::OnProcess() {
    EventSequencer::IEngine *engine = EventSequencer::Find(fEventSeqEngine);
    if (!engine)
        return;
    uint32_t name = fSystemName == EventSys::Hash32("this") ? fEventSeqSystem.Value : fSystemName.Value;
    // Unlike in EProcessStimulus, 0 does not address the whole engine.
    if (name == 0)
        return;
    if (EventSequencer::System *s = engine->FindSystem(name))
        s->Reset(Sim::GetTime(), s->GetActionRate(), nullptr);
}
