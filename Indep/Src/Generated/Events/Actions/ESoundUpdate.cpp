/*
 * Does no sound work itself: processing it creates an EAudioWorldTest event.
 */
#include "Generated/Events/ESoundUpdate.hpp"

#include "Generated/Events/EAudioWorldTest.hpp"

void ESoundUpdate::OnProcess() {
    EAudioWorldTest::Create();
}
