#pragma once
// The AI-car sound state manager: the race's computer cars. Its states come
// with the car sound states; what the race start asks of it is here.

#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

class CSTATEMGR_AICar : public CSTATEMGR_Base {
public:
    // Before the bank slots are sized: one DARU engine slot per AI car state
    // in a one-player game.
    static void QueueSlots();
    static bool bUsingSlivra;
};
