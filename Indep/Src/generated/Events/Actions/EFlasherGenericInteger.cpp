#include "generated/Events/EFlasherGenericInteger.hpp"

#include "generated/Events/Actions/FlasherText.hpp"

using namespace EventActions;

void EFlasherGenericInteger::OnProcess() {
    const char *text = LocalisedLabel(fString);
    if (!text)
        return;
    char message[kFlasherTextSize];
    // The localised text is data: only its number is filled in.
    Localize::SubstituteParams(message, sizeof(message), text, nullptr, fIntegerParam);
    RequestFlasher(fPlayerIndex, message, fIconHash, fScript, fMessageMode, fMessagePlacement,
                   fMessagePriority);
}
