/*
 * Gives each new collision a sound state, or refuses it. EnterWorld builds the pool; after that
 * GetFreeState rates the event with GetCollisionPriority, drops a repeat of a hit that is still
 * playing, and looks for an unused state. When there is none it rates the events being played the
 * same way and takes over the least important, if that one rates below the newcomer.
 */
#include "QivXSound/States/Managers/CSTATEMGR_Collision.hpp"

#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Collision.hpp"

using namespace Sound;

void CSTATEMGR_Collision::EnterWorld(eSndGameMode mode) {
    for (int i = 0; i < kNumStates; ++i)
        if (CSTATE_Base *s = CreateState(0, 1))
            s->Setup(1);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
}

// The flags are tested from most to least important and the first match decides. A wall hit of
// intensity 120 rates 9 on the primary target but 6 on another car. A null event rates 0, below
// every real one, so a state without an event is the first to be taken over.
int CSTATEMGR_Collision::GetCollisionPriority(const CollisionEvent *e) {
    if (!e)
        return 0;
    const unsigned int d = e->Description;
    const bool hard = e->Intensity > 100;
    const bool solid = (d & (COLLISION_WALL | COLLISION_SOLID)) != 0;
    const bool smokable = (d & COLLISION_SMOKABLE) != 0;
    if (d & COLLISION_EVENT)
        return 10;
    if (d & COLLISION_PRIMARY_TARGET)
        return solid ? (hard ? 9 : 8) : smokable ? (hard ? 7 : 6) : 7;
    if (d & COLLISION_CAR)
        return solid ? (hard ? 6 : 5) : smokable ? (hard ? 5 : 4) : 4;
    if ((d & (COLLISION_SMOKABLE | COLLISION_WALL)) == (COLLISION_SMOKABLE | COLLISION_WALL))
        return hard ? 4 : 3;
    return 3;
}

// Returns a state for the caller to attach, or null when the event is null, a repeat, or
// outranked.
CSTATE_Base *CSTATEMGR_Collision::GetFreeState(void *entity) {
    CollisionEvent *event = static_cast<CollisionEvent *>(entity);
    if (!event)
        return nullptr;
    const int priority = GetCollisionPriority(event);
    if (event->Description & COLLISION_SMOKABLE) {
        for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState) {
            const CollisionEvent *old = static_cast<CSTATE_Collision *>(s)->m_pCollisionEvent;
            if (!s->IsAttached() || !old || old->GetAge() > 0.25f ||
                !(old->Description & COLLISION_SMOKABLE) || old->IsScrape())
                continue;
            // A clearly harder hit still gets through: 80 after 60 plays, 80 after 70 is dropped.
            if (event->Intensity > 70 && old->Intensity < 70)
                continue;
            // The pair is compared both ways round, because the two objects may report the same
            // contact in swapped order.
            const WUID a = event->mParams.mObject, b = event->mParams.mOtherObject;
            const WUID oa = old->mParams.mObject, ob = old->mParams.mOtherObject;
            if ((a == oa && b == ob) || (a == ob && b == oa)) {
                SndLog("collision: a repeat of state %d's hit dropped", s->m_InstNum);
                return nullptr;
            }
        }
    }
    if (CSTATE_Base *s = CSTATEMGR_Base::GetFreeState(entity)) {
        SndLog("collision: %s, priority %d, state %d", event->IsScrape() ? "scrape" : "impact", priority,
               s->m_InstNum);
        return s;
    }
    CSTATE_Base *lowest = nullptr;
    int lowestPriority = 0;
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState) {
        if (!s->IsAttached())
            continue;
        const int p = GetCollisionPriority(static_cast<CSTATE_Collision *>(s)->m_pCollisionEvent);
        // The strict comparison keeps the first state in the list among equals.
        if (!lowest || p < lowestPriority) {
            lowest = s;
            lowestPriority = p;
        }
    }
    // An equal priority does not steal: a 5 cannot cut off another 5, but a 6 can.
    if (!lowest || lowestPriority >= priority) {
        SndLog("collision: %s of priority %d dropped: no state plays less",
               event->IsScrape() ? "scrape" : "impact", priority);
        return nullptr;
    }
    lowest->Detach();
    SndLog("collision: %s, priority %d, takes state %d from priority %d",
           event->IsScrape() ? "scrape" : "impact", priority, lowest->m_InstNum, lowestPriority);
    return lowest;
}
