/*
 * Signals the cinematic start to the sound AI, then triggers the announcer's speech event if an
 * announcer exists.
 */
#include "generated/Events/ENISSoundEvent.hpp"

#include "Speech/SoundAI.hpp"

void ENISSoundEvent::OnProcess() {
    SoundAI *ai = SoundAI::mInstance;
    if (!ai)
        return;
    ai->NISStartTrigger();
    if (ai->mPAAnnouncer)
        ai->mPAAnnouncer->TriggerNISSpeech(fSpeechEventID);
}
