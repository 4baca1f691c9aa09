// The service passes: the timer pass, a 100 Hz client of the sound driver,
// and the task pass, a synchronous task of the main loop. Each only tries
// the lock and leaves its work to the next pass when the lock is held.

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

void PATHI_service(char mode) {
    bankservice = mode;
    milliseconds = PATH_milliseconds();
    PATHI_statusall(0);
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
