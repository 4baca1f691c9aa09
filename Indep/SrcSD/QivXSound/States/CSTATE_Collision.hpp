#pragma once
// A collision sound state: holds one collision event (an impact or a held
// scrape) while its object plays it; detaching releases the event.

#include "QivXSound/States/CSTATE_Base.hpp"

namespace Sound {
class CollisionEvent;
}

class CSTATE_Collision : public CSTATE_Base {
public:
    ~CSTATE_Collision() override;
    const StateInfo *GetStateInfo() const override { return &s_StateInfo; }
    const char *GetStateName() const override { return "CSTATE_Collision"; }
    void Attach(void *event) override;
    bool Detach() override;
    static CSTATE_Base *CreateState(unsigned allocator);
    static const StateInfo s_StateInfo;

    Sound::CollisionEvent *m_pCollisionEvent = nullptr;

private:
    void ReleaseEvent();
};
