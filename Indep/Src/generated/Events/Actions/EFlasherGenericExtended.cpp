/*
 * Shows a localised flasher with one text parameter, which is upper-cased before it goes in.
 */
#include "generated/Events/EFlasherGenericExtended.hpp"

#include <cctype>

#include "generated/Events/Actions/FlasherText.hpp"

using namespace EventActions;

void EFlasherGenericExtended::OnProcess() {
    const char *text = LocalisedLabel(fString);
    if (!text)
        return;
    // The parameter "Ace" becomes "ACE" and a newline; without fStringParam an empty string is
    // filled in.
    char param[kFlasherTextSize] = "";
    if (fStringParam) {
        Localize::SubstituteParams(param, sizeof(param), "%s\n", fStringParam, 0);
        for (char *c = param; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    char message[kFlasherTextSize];
    // The localised text is data: only its parameter is filled in.
    Localize::SubstituteParams(message, sizeof(message), text, param, 0);
    RequestFlasher(fPlayerIndex, message, fIconHash, fScript, fMessageMode, fMessagePlacement,
                   fMessagePriority);
}
