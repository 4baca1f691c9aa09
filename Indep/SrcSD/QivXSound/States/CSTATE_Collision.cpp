/*
 * Keeps hold of one collision event from attach until detach or destruction, whichever comes
 * first, and leaves the rest to the base state.
 */
#include "QivXSound/States/CSTATE_Collision.hpp"

#include "QivXSound/AudioEvent.hpp"

#include <new>

const CSTATE_Base::StateInfo CSTATE_Collision::s_StateInfo = {
    0x60000, "CSTATE_Collision", &CSTATE_Base::s_StateInfo, &CSTATE_Collision::CreateState};

CSTATE_Base *CSTATE_Collision::CreateState(unsigned allocator) {
    return new (s_StateInfo.stateName, allocator != 0) CSTATE_Collision();
}

CSTATE_Collision::~CSTATE_Collision() {
    ReleaseEvent();
}

void CSTATE_Collision::Attach(void *event) {
    m_pCollisionEvent = static_cast<Sound::CollisionEvent *>(event);
    CSTATE_Base::Attach(event);
}

bool CSTATE_Collision::Detach() {
    const bool r = CSTATE_Base::Detach();
    ReleaseEvent();
    return r;
}

// The pointer is cleared before the event is touched, so a detach followed by destruction releases
// the event once and an empty state does nothing.
void CSTATE_Collision::ReleaseEvent() {
    Sound::CollisionEvent *e = m_pCollisionEvent;
    m_pCollisionEvent = nullptr;
    if (e) {
        e->SetOwner(nullptr);
        e->Release();
    }
}
