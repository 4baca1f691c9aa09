/*
 * Resets the event sequencer engine found by handle to the current simulation time.
 */
#include "generated/Events/EResetSequencer.hpp"

#include "Sim/common/Sim.hpp"
#include "eventsys/EventSequencer.hpp"

void EResetSequencer::OnProcess() {
    if (EventSequencer::IEngine *engine = EventSequencer::Find(fEventSeqEngine))
        engine->Reset(Sim::GetTime());
}
