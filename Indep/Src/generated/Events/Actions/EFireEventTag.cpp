/*
 * Fires a sequencer tag at one of two moments: fDelayed 0 fires on construction, 1 waits for
 * OnProcess, and other values fire nothing.
 */
#include "generated/Events/EFireEventTag.hpp"

#include "eventsys/EventSequencer.hpp"

namespace {

void FireTag(EFireEventTag &e) {
    EventSequencer::IEngine *engine = EventSequencer::Find(e.fEventSeqEngine);
    if (!engine)
        return;
    EventSequencer::DynamicContext context(e.fDynamicData);
    // The tag goes to the whole engine or to one system; an unknown system drops it.
    if (e.fAllSystems != 0) {
        engine->FireEventTag(e.fTag.Value, &context);
    } else if (EventSequencer::System *s = engine->FindSystem(e.fEventSeqSystem.Value)) {
        s->FireEventTag(e.fTag.Value, &context);
    }
}

} // namespace

void EFireEventTag::OnConstruct() {
    if (fDelayed == 0)
        FireTag(*this);
}

void EFireEventTag::OnProcess() {
    if (fDelayed == 1)
        FireTag(*this);
}
