#pragma once
// The race-day editor's event flow. What other flows read of it: the slot
// of the custom race day being edited, which only this flow sets.

#include <cstdint>

class FERaceDayEventManageStateManager {
public:
    static inline uint8_t mRaceDaySlotId = 0;
};
