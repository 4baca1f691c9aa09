/*
 * Delivers a stimulus to an event sequencer engine found by handle, either to one named system or,
 * when the name comes out as 0, to the engine itself.
 */
#include "generated/Events/EProcessStimulus.hpp"

#include "Sim/common/Sim.hpp"
#include "eventsys/EventSequencer.hpp"

void EProcessStimulus::OnProcess() {
    EventSequencer::IEngine *engine = EventSequencer::Find(fEventSeqEngine);
    if (!engine)
        return;
    uint32_t name = fSystemName == EventSys::Hash32("this") ? fEventSeqSystem.Value : fSystemName.Value;
    EventSequencer::QueueMode mode = EventSequencer::QueueModeFromHash(fQueueMode.Value);
    float time = Sim::GetTime();
    if (name != 0) {
        // An unknown name drops the stimulus; it does not fall back to the engine.
        if (EventSequencer::System *s = engine->FindSystem(name))
            s->ProcessStimulus(fStimulus.Value, time, nullptr, mode);
    } else {
        engine->ProcessStimulus(fStimulus.Value, time, nullptr, mode);
    }
}
