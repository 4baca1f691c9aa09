#pragma once
// The race-day editor's event flow. Until its screens are built it keeps
// the slot being edited for the flows that save it and goes back to the
// slot editor at once, as a back-out without saving does.

#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>

class FERaceDayEventManageStateManager : public FEStateManager {
public:
    // The slot of the custom race day being edited; only this flow sets it.
    static inline uint8_t mRaceDaySlotId = 0;

    FERaceDayEventManageStateManager(FEStateManager *parent, FERaceDayManageScreenOptions *slot,
                                     uint8_t slotId)
        : FEStateManager(parent), mRaceDayData(slot) {
        mRaceDaySlotId = slotId;
    }
    void Start() override { Exit(1, false); }

    FERaceDayManageScreenOptions *mRaceDayData;
};
