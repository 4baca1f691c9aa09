#pragma once
// The collision manager (slot 6): ten collision states; a new event takes a
// free one or the one whose event matters least, and near-simultaneous
// duplicate smackable hits are dropped.

#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

namespace Sound {
class CollisionEvent;
}

class CSTATEMGR_Collision : public CSTATEMGR_Base {
public:
    static constexpr int kNumStates = 10;
    void EnterWorld(eSndGameMode mode) override;
    CSTATE_Base *GetFreeState(void *event) override;
    // 3 (least) to 10.
    static int GetCollisionPriority(const Sound::CollisionEvent *event);
};
