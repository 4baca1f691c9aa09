#pragma once

// Periodic tasks run on the main thread from the main loop and from waits.

typedef void (*SYNCTASKFUNC)(void *data, int lateness);

struct SYSTEMTASKSUB {
    SYNCTASKFUNC function;
    void *data;
    int period; // ticks
    unsigned int next;
    int busy;
};

constexpr int SYNCTASK_MAXTASKS = 16;

extern SYSTEMTASKSUB systemtasksubs[SYNCTASK_MAXTASKS];
extern unsigned int lastsystemtask;

SYSTEMTASKSUB *SYNCTASK_add(SYNCTASKFUNC function, int period, int delay, void *data);
void SYNCTASK_del(SYNCTASKFUNC function);
void SYNCTASK_run();
// The game's own name for one run of the synchronous tasks.
inline void bSyncTaskRun() { SYNCTASK_run(); }
// From any thread: the next SYNCTASK_run runs every task, due or not (a
// device thread that needs the main thread's help asks this way).
void SYNCTASK_wake();
