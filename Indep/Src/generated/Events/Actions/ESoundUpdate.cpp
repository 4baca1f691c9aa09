#include "generated/Events/ESoundUpdate.hpp"

#include "generated/Events/EAudioWorldTest.hpp"

void ESoundUpdate::OnProcess() {
    EAudioWorldTest::Create();
}
