// The service passes: the timer pass, a 100 Hz client of the sound driver,
// and the task pass, a synchronous task of the main loop. Each only tries
// the lock and leaves its work to the next pass when the lock is held. Both
// bring the implementations' status up to date, choose each project's
// master track, run fades and timed pauses and queue the next node of the
// tracks running low; the task pass also runs the event queue, stream
// tracks and sub-bank loads, the timer pass bank tracks. And the entry
// points that pause, stop and ask the tracks' status.

#include "path/source/library/cmn/pathi.hpp"

using namespace Path;

void PATHI_statusall(int mode) {
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, 0xFFFFFFFFu))
            continue;
        for (PATHTRACK *t : rwstate->track) {
            if (!t || !t->trackimp)
                continue;
            if (mode == 0)
                t->trackimp->CheckStatus();
            else
                t->trackimp->UpdateStatus();
        }
    }
}

namespace {

bool Positioned(const PATHTRACK *t) {
    return t->node >= 0 && t->entryinfo;
}

} // namespace

void PATHI_getmastertrack() {
    rwstate->mastertrack = -1;
    rwstate->masterlatency = 0;
    rwstate->mastersection = 0;
    for (int n = 0; n < PATH_MAXTRACKS; ++n) {
        const PATHTRACK *t = rwstate->track[n];
        if (!t || t->paused || !Positioned(t) || t->latency <= rwstate->masterlatency)
            continue;
        rwstate->mastertrack = n;
        rwstate->masterlatency = t->latency;
        rwstate->mastersection = static_cast<uint32_t>(t->entryinfo->Get(kNode_sectionID));
    }
}

// Event services in a row while they make progress; a project whose events
// keep queueing each other is left for the next pass after a bounded number.
constexpr int kEventRounds = PATH_MAXEVENTS * 64;

void PATHI_serviceproject() {
    const bool task = bankservice != 'B';
    const uint32_t half = (task ? rwstate->taskinterval : rwstate->timerinterval) / 2;
    const uint32_t now = milliseconds;
    if (task)
        PATHI_serviceeventqueue();
    for (PATHTRACK *t : rwstate->track) {
        if (!t || !t->trackimp)
            continue;
        const bool positioned = Positioned(t);
        if (positioned)
            for (int i = 0; i < PATH_MAXFADES; ++i)
                if (t->fades[i].fadenum >= 0)
                    PATHI_updatefade(t, i);
        if (t->pauseat && now + half >= t->pauseat) {
            t->trackimp->Pause(1);
            t->pauseat = 0;
            t->paused = 1;
        }
        if (t->resumeat && t->resumeat <= now + half) {
            t->trackimp->Pause(0);
            t->resumeat = 0;
            t->paused = 0;
        }
        if (task && t->loadingsubbank >= 0)
            PATHI_subbankready(t, t->loadingsubbank);
        if (static_cast<bool>(t->ramtrack) == task)
            continue;
        if (!positioned || t->paused || t->loadingsubbank >= 0 || !t->trackimp->ReadyForNewRequest())
            continue;
        if (t->nextbeattime ? now < t->nextbeattime : PATHI_timeremaining(t) >= static_cast<int>(t->latency))
            continue;
        PATHI_seeknextnode(t);
    }
    if (task)
        for (int round = 0; round < kEventRounds && PATHI_serviceeventqueue(); ++round) {
        }
}

void PATHI_service(char mode) {
    bankservice = mode;
    milliseconds = PATH_milliseconds();
    PATHI_statusall(0);
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, 0xFFFFFFFFu))
            continue;
        PATHI_getmastertrack();
        PATHI_serviceproject();
    }
    PATHI_statusall(1);
}

void PATHI_servicetimer() {
    if (paused || !PATHI_lock("PATHI_servicetimer", 0))
        return;
    PATHI_service('B');
    PATHI_unlock();
}

void PATHI_servicetask() {
    if (paused || !PATHI_lock("PATHI_servicetask", 0))
        return;
    PATHI_service(' ');
    PATHI_unlock();
}

int PATHI_stop(PATHTRACK *t) {
    if (t->trackimp)
        t->trackimp->Stop();
    t->node = -1;
    t->nodebeat = -1;
    return 0;
}

namespace {

// Calls `act` on every track of every project the mask matches.
template <typename Act> int EachTrack(uint32_t mask, Act act) {
    int result = -8;
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, mask))
            continue;
        for (int n = 0; n < PATH_MAXTRACKS; ++n) {
            PATHTRACK *t = rwstate->track[n];
            if (!t || !(mask & (1u << n)))
                continue;
            result = 0;
            act(t);
        }
    }
    return result;
}

} // namespace

int PATH_pause(int mask, uint8_t on) {
    if (!PATHI_lock("PATH_pause", 0x7FFFFFFF))
        return -18;
    if (mask == -1)
        paused = on;
    const int result = EachTrack(static_cast<uint32_t>(mask), [on](PATHTRACK *t) {
        if (t->trackimp)
            t->trackimp->Pause(on);
        t->paused = on & 1;
    });
    PATHI_unlock();
    return result;
}

int PATH_stop(int mask) {
    if (!PATHI_lock("PATH_stop", 0x7FFFFFFF))
        return -18;
    const int result = EachTrack(static_cast<uint32_t>(mask), [](PATHTRACK *t) { PATHI_stop(t); });
    PATHI_unlock();
    return result;
}

int PATHI_status(PATHTRACK *t, PATHSTATUS *status) {
    return t->trackimp ? t->trackimp->GetPathStatus(status) : -14;
}

int PATH_status(int handle, PATHSTATUS *status) {
    if (!PATHI_lock("PATH_status", 0x7FFFFFFF))
        return -18;
    const uint32_t h = static_cast<uint32_t>(handle);
    PATHTRACK *t = PATHI_gettrackptr(h);
    const int r = t && PATHI_switchvoice(h) ? PATHI_status(t, status) : -8;
    PATHI_unlock();
    return r;
}

PATHTRACKPLAYSTATUS PATHI_trackstatus(PATHTRACK *t) {
    if (!t)
        return PATHTRACK_INVALID;
    PATHTRACKPLAYSTATUS s = PATHTRACK_STOPPED;
    if (t->paused) {
        s = PATHTRACK_PAUSED;
    } else if (t->node >= 0) {
        s = PATHTRACK_PLAYING;
        IPathTrack *imp = t->trackimp;
        const bool ready = t->loadingsubbank < 0 && imp && imp->ReadyForNewRequest();
        if (ready && PATHI_timeremaining(t) <= static_cast<int>(t->latency))
            s = PATHTRACK_READYFORNEXT;
        else if (imp && imp->TimeBuffered() < imp->TimeRemaining(-1))
            s = PATHTRACK_QUEUEING;
        const PATHFADESTATS *f = PATHI_getfadestats(t, PATH_FADE_VOLUME, -1);
        if (f && f->fadewhat != PATH_FADE_INVALID)
            s = PATHTRACK_FADING;
    }
    t->status = s;
    return s;
}

PATHTRACKPLAYSTATUS PATH_trackstatus(int handle) {
    return PATHI_trackstatus(PATHI_gettrackptr(static_cast<uint32_t>(handle)));
}
