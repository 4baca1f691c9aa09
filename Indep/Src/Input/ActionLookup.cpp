/*
 * Builds the name lookup on first use, so getActionIDString needs no earlier ActionInit call.
 */
#include "Input/ActionNames.hpp"

namespace {
StringToNumber *gActionNames = nullptr;
}

void ActionInit() {
    if (!gActionNames) {
        gActionNames = new StringToNumber(GameActionToStringTable);
    }
}

const char *getActionIDString(int id) {
    ActionInit();
    return gActionNames->ConvertNumberToString(id);
}
