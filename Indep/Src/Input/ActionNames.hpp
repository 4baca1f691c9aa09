#pragma once
// Action names: the table and the lookup built from it once.

#include "Input/ActionID.hpp"
#include "UTL/StringToNumber.hpp"

extern const StringToNumberEntry GameActionToStringTable[];

// Builds the lookup; later calls do nothing.
void ActionInit();
// The name of an action, or null for an id without a row.
const char *getActionIDString(int id);
