#pragma once
// The part slots of a car, by number and by name.

#include "UCOM/UCrc32.hpp"

enum {
    CARSLOTID_INVALID = -1,
    CARSLOTID_NUM = 165,
};

int GetNumCarSlotIDNames();
// The slot name (without "CARSLOTID_"), null out of range.
const char *GetCarSlotNameFromID(int slot);
// The slot by string comparison, -1 when none.
int GetCarSlotIDFromName(const char *name);
// The slot whose name's stringhash32 is the key, -1 when none.
int GetCarSlotIDFromHashName(UCrc32 key);
