#pragma once
// The race-day editor's outer flow: the entry point gives the play mode
// (1 split screen, 2 online, else solo) and the slot editor runs as its
// child; the editor's result ends this flow.

#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>

class FERaceDayStateManager : public FEStateManager {
public:
    FERaceDayStateManager(FEStateManager *parent, int entryPoint, int8_t slotIndex = -1)
        : FEStateManager(parent, entryPoint), mSlotIndex(slotIndex) {}
    void Start() override;
    void HandleChildFlowDone(int result) override;

    // The slot to open directly, -1 none.
    int8_t mSlotIndex;
};
