/*
 * Updates the sound connection services, then queues an EAudioWorldTest.
 */
#include "generated/Events/ESoundUpdate.hpp"

#include "QivXSound/SoundConn.hpp"
#include "generated/Events/EAudioWorldTest.hpp"

void ESoundUpdate::OnProcess() {
    SoundConn::UpdateServices(fTimeDelta);
    EAudioWorldTest::Create();
}
