/*
 * Queues a message, sent as a hash of its text, to the named overlay package; an empty name or
 * message is dropped.
 */
#include "generated/Events/ENISOverlayMessage.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

void ENISOverlayMessage::OnConstruct() {
    if (!fOverlayName || !fOverlayName[0] || !fOverlayMessage || !fOverlayMessage[0] || !cFEng::mInstance)
        return;
    cFEng::mInstance->QueuePackageMessage(FEHashUpper(fOverlayMessage), fOverlayName, nullptr);
}
