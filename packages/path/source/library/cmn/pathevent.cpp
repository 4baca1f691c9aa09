// The event queue: copies of the image's events, byte for byte, in each
// project's 4,096-byte heap; up to 16 queued per project, serviced action
// by action in the task pass, released when finished, expired or purged,
// the heap compacted on every release.

#include "path/source/library/cmn/pathi.hpp"

using namespace Path;

namespace {

ROUTEWEAVERSTATE *Owner(PATHEVENTREF ref) {
    // A reference is a heap id in the high 16 bits and an offset in the low 16; 0 stands for no
    // event. Queues hold references because copies move when the heap is compacted.
    const uint16_t heap = static_cast<uint16_t>(ref >> 16);
    for (ROUTEWEAVERSTATE *s : rwstates)
        if (s && s->heapid == heap)
            return s;
    return nullptr;
}

PATHEVENT *Event(uint8_t *copy) {
    return reinterpret_cast<PATHEVENT *>(copy);
}

} // namespace

uint8_t *PATHI_eventptr(PATHEVENTREF ref) {
    ROUTEWEAVERSTATE *s = ref ? Owner(ref) : nullptr;
    return s ? s->eventheap + (ref & 0xFFFF) : nullptr;
}

PATHEVENTREF PATHI_eventref(const uint8_t *copy) {
    for (ROUTEWEAVERSTATE *s : rwstates)
        if (s && copy >= s->eventheap && copy < s->eventheap + PATH_EVENTHEAPSIZE)
            return static_cast<uint32_t>(s->heapid) << 16 | static_cast<uint32_t>(copy - s->eventheap);
    return 0;
}

const PATHEVENT *PATHI_findevent(uint32_t id, uint32_t mask) {
    // Searches from the back, so of two events that match under the mask, the one with the higher
    // index wins.
    for (int e = PATHI_numevents() - 1; e >= 0; --e) {
        const PATHEVENT *event = PATHI_getevent(e);
        if ((static_cast<uint32_t>(event->Get(kEvent_eventID)) & mask) == (id & mask))
            return event;
    }
    return nullptr;
}

uint8_t *PATHI_copyevent(const PATHEVENT *event) {
    const int size = event->Size();
    // Free space begins after the last queued copy: copies of 40 and 24 bytes give 64. A copy is
    // found only through the queue, so each one must go to PATHI_addevent before the next is made,
    // or the next lands on top of it.
    int cursor = 0;
    for (PATHEVENTREF ref : rwstate->eventqueue) {
        uint8_t *p = PATHI_eventptr(ref);
        // Passes over references into other projects' heaps, which this queue can also hold.
        if (!p || p < rwstate->eventheap + cursor || p >= rwstate->eventheap + PATH_EVENTHEAPSIZE)
            continue;
        cursor = static_cast<int>(p - rwstate->eventheap) + Event(p)->Size();
    }
    // The test leaves at least one byte over: with the cursor at 4000, a copy of 96 bytes is
    // refused.
    if (cursor + size >= PATH_EVENTHEAPSIZE)
        return nullptr;
    uint8_t *copy = rwstate->eventheap + cursor;
    std::memcpy(copy, event->bytes, static_cast<size_t>(size));
    Event(copy)->Set(kEvent_project, 0);
    return copy;
}

int PATHI_addevent(uint32_t flags, uint8_t *copy) {
    PATHEVENT *event = Event(copy);
    // Depths for if, A, else, B, end come out as 0, 1, 0, 1, 0; PATHI_conditiondone and
    // PATHI_restoretolastwhile find the parts of a block by them.
    int level = 0;
    for (int a = 0; a < event->Get(kEvent_numactions); ++a) {
        uint8_t *action = event->Action(a);
        if (MapGet(action, kAction_type) == PATHACTION_CONDITION) {
            switch (MapGet(action, kAction_assess)) {
            case 0:
            case 1:
                MapSet(action, kAction_indent, level++);
                break;
            case 2:
            case 3:
                MapSet(action, kAction_indent, level - 1);
                break;
            case 4:
                MapSet(action, kAction_indent, level - 1);
                --level;
                break;
            default:
                break;
            }
        } else {
            MapSet(action, kAction_indent, level);
        }
    }
    const PATHEVENTREF ref = PATHI_eventref(copy);
    int result = -8;
    for (ROUTEWEAVERSTATE *s : rwstates) {
        // A state takes the event when the top byte of flags covers each bit set in its idflags.
        if (!s || (s->idflags & ~(flags & 0xFF000000u)) != 0)
            continue;
        if (s->eventindex >= PATH_MAXEVENTS)
            return -13;
        const int now = static_cast<int>(PATH_milliseconds());
        event->Set(kEvent_queued, now);
        event->Set(kEvent_lastact, now);
        // Queues that take the event share one copy, so its done flags and position advance for
        // them together.
        s->eventqueue[s->eventindex++] = ref;
        result = 0;
    }
    return result;
}

void PATHI_removeevent(PATHEVENTREF ref) {
    for (ROUTEWEAVERSTATE *s : rwstates) {
        if (!s)
            continue;
        for (int i = 0; i < s->eventindex; ++i) {
            if (s->eventqueue[i] != ref)
                continue;
            for (int k = i + 1; k < PATH_MAXEVENTS; ++k)
                s->eventqueue[k - 1] = s->eventqueue[k];
            s->eventqueue[PATH_MAXEVENTS - 1] = 0;
            --s->eventindex;
            break;
        }
    }
}

void PATHI_moveevent(PATHEVENTREF from, PATHEVENTREF to) {
    for (ROUTEWEAVERSTATE *s : rwstates)
        if (s)
            for (PATHEVENTREF &e : s->eventqueue)
                if (e == from)
                    e = to;
}

void PATHI_releaseevent(int position, PATHEVENTRESULT result) {
    const PATHEVENTREF ref = rwstate->eventqueue[position];
    uint8_t *event = PATHI_eventptr(ref);
    if (!event)
        return;
    // Read while the copy is intact; the move below overwrites it.
    const int size = Event(event)->Size();
    PATHI_removeevent(ref);
    if (Owner(ref) != rwstate) {
        // A copy of another project: its owner reclaims the space.
        if ((Event(event)->Get(kEvent_project) & 4) && eventrelease)
            eventrelease(event, result);
        return;
    }
    // The copies after it move down into its space, and every queue follows them.
    const int at = static_cast<int>(ref & 0xFFFF);
    // With copies at 0, 40 and 64, releasing the 24 bytes at 40 moves the third to 40, and
    // references to it drop by 24. Raw pointers to later copies no longer fit after this.
    std::memmove(rwstate->eventheap + at, rwstate->eventheap + at + size,
                 static_cast<size_t>(PATH_EVENTHEAPSIZE - at - size));
    for (ROUTEWEAVERSTATE *s : rwstates) {
        if (!s)
            continue;
        for (PATHEVENTREF &e : s->eventqueue)
            if (e && Owner(e) == rwstate && static_cast<int>(e & 0xFFFF) > at)
                e -= static_cast<uint32_t>(size);
    }
}

int PATHI_eventtakespriority(int i) {
    if (i >= PATH_MAXEVENTS - 1)
        return 1;
    const int p = Event(PATHI_eventptr(rwstate->eventqueue[i]))->Get(kEvent_priority);
    const int P = std::abs(p);
    // An odd priority also beats its equal: 3 gives T = 4 and purges later events of size 1 to 3,
    // while 2 gives T = 2 and purges those of size 1. A negative priority purges none, as the test
    // below asks for p > 0.
    const int T = P + p % 2;
    for (int j = i + 1; j < PATH_MAXEVENTS;) {
        uint8_t *other = j < rwstate->eventindex ? PATHI_eventptr(rwstate->eventqueue[j]) : nullptr;
        const int q = other ? Event(other)->Get(kEvent_priority) : 0;
        if (q == 0) {
            ++j;
            continue;
        }
        const int Q = std::abs(q);
        if (p > 0 && Q < T) {
            // j stays where it is, since the next entry has moved into this position.
            PATHI_releaseevent(j, PATHEVENT_PURGED);
            continue;
        }
        if (q >= 0 && Q <= P) {
            ++j;
            continue;
        }
        // The same rule from the other side: a priority of 2 loses to a later 3, as 2 < 4, but
        // holds against a later -2, as 2 < 2 is false.
        if (P < Q + Q % 2)
            return 0;
        ++j;
    }
    return 1;
}

int PATHI_serviceevent(int position) {
    PATHEVENT *e = Event(PATHI_eventptr(rwstate->eventqueue[position]));
    const uint32_t now = milliseconds;
    // PATHI_serviceaction sets kEvent_lastact a millisecond ahead when a while goes round, and
    // this holds the event until the clock gets there.
    if (now < static_cast<uint32_t>(e->Get(kEvent_lastact)))
        return 0;
    int passed = 0;
    while (e->Get(kEvent_currentaction) < e->Get(kEvent_numactions)) {
        uint8_t *action = e->Action(e->Get(kEvent_currentaction));
        if (!MapGet(action, kAction_done) && !PATHI_serviceaction(e->bytes, action))
            break;
        e->Set(kEvent_currentaction, e->Get(kEvent_currentaction) + 1);
        // A wait in the next action counts from here.
        e->Set(kEvent_lastact, static_cast<int32_t>(now));
        ++passed;
    }
    return passed;
}

int PATHI_serviceeventqueue() {
    int count = 0;
    const uint32_t now = milliseconds;
    for (int i = 0; i < PATH_MAXEVENTS;) {
        if (i >= rwstate->eventindex) {
            rwstate->eventqueue[i++] = 0;
            continue;
        }
        PATHEVENT *e = Event(PATHI_eventptr(rwstate->eventqueue[i]));
        if (!e) {
            ++i;
            continue;
        }
        // Judged before servicing, so an event that runs its last action in this pass is released
        // in the next.
        PATHEVENTRESULT verdict = e->Get(kEvent_currentaction) >= e->Get(kEvent_numactions)
                                      ? PATHEVENT_FINISHED
                                      : PATHEVENT_PENDING;
        const uint32_t expiry = static_cast<uint32_t>(e->Get(kEvent_expiry));
        // An expiry of 0 means none. Queued at 1000 with an expiry of 500, the event expires once
        // now is above 1500.
        if (expiry && static_cast<uint32_t>(e->Get(kEvent_queued)) + expiry < now)
            verdict = PATHEVENT_EXPIRED;
        if (e->Get(kEvent_priority) != 0 && !PATHI_eventtakespriority(i))
            verdict = PATHEVENT_PURGED;
        if (verdict != PATHEVENT_PENDING) {
            PATHI_releaseevent(i, verdict);
            continue;
        }
        count += PATHI_serviceevent(i);
        ++i;
    }
    return count;
}

int PATH_event(int mask, uint32_t id) {
    if (!PATHI_lock("PATH_event", 0x7FFFFFFF))
        return -18;
    int result = -8;
    uint8_t *copy = nullptr;
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, static_cast<uint32_t>(mask)))
            continue;
        // The top byte of the ID has one bit per project: project 2 needs 0x04000000.
        if (!(id & (0x01000000u << MapGetBits(rwstate->pmap, kHeader_projectID))))
            continue;
        const PATHEVENT *event = PATHI_findevent(id, 0xFFFFFF);
        if (!event)
            continue;
        if (event->Get(kEvent_beingFiltered)) {
            result = -8;
            continue;
        }
        // One copy, in the heap of the first project that matches, serves the queues of later
        // projects too.
        if (!copy)
            copy = PATHI_copyevent(event);
        if (!copy)
            continue;
        result = PATHI_addevent(rwstate->idflags, copy);
    }
    PATHI_unlock();
    return result;
}

int PATH_clearallevents(int mask) {
    if (!PATHI_lock("PATH_clearallevents", 0x7FFFFFFF))
        return -18;
    int result = -8;
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, static_cast<uint32_t>(mask)))
            continue;
        result = 0;
        // A release closes the gap at position 0, so the loop keeps taking the first entry. A
        // shared copy leaves the other queues as well.
        while (rwstate->eventindex > 0 && rwstate->eventqueue[0])
            PATHI_releaseevent(0, PATHEVENT_PURGED);
        rwstate->eventindex = 0;
    }
    PATHI_unlock();
    return result;
}
