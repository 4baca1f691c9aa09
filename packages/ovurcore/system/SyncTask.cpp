/*
 * Keeps a fixed table of callbacks and, on the main thread, calls those whose tick has come. An
 * entry is in use while its function is not null. The function is also its key, so adding it again
 * resets the same entry and deleting searches for it.
 */
#include "ovurcore/system/SyncTask.hpp"

#include <atomic>

#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

SYSTEMTASKSUB systemtasksubs[SYNCTASK_MAXTASKS];
unsigned int lastsystemtask;

namespace {
int addNesting = 0;
std::atomic<bool> wakeRequested{false};
} // namespace

void SYNCTASK_wake() {
    wakeRequested.store(true, std::memory_order_release);
}

SYSTEMTASKSUB *SYNCTASK_add(SYNCTASKFUNC function, int period, int delay, void *data) {
    if (!function)
        return nullptr;
    // Adds in progress each hold a free slot; a nested add skips them.
    int skip = addNesting++;
    SYSTEMTASKSUB *slot = nullptr;
    for (SYSTEMTASKSUB &task : systemtasksubs) {
        if (task.function == function) {
            slot = &task;
            break;
        }
    }
    if (!slot) {
        for (SYSTEMTASKSUB &task : systemtasksubs) {
            if (task.function == nullptr && skip-- == 0) {
                slot = &task;
                break;
            }
        }
    }
    if (slot) {
        slot->data = data;
        // A period of -1 is stored as 0, which is due again at the next run; 0 becomes 1 tick.
        slot->period = period == -1 ? 0 : (period == 0 ? 1 : period);
        slot->next = OvurSystem::TimerLibTicks() + unsigned(delay);
        slot->busy = 0;
        slot->function = function;
    }
    addNesting--;
    return slot;
}

void SYNCTASK_del(SYNCTASKFUNC function) {
    for (SYSTEMTASKSUB &task : systemtasksubs) {
        if (task.function == function) {
            task.function = nullptr;
            return;
        }
    }
}

void SYNCTASK_run() {
    if (!THREAD_iscurrent(nullptr))
        return;
    lastsystemtask = OvurSystem::TimerLibTicks();
    // Taken before the loop, so a wake that arrives during this pass is kept for the next one.
    bool woken = wakeRequested.exchange(false, std::memory_order_acq_rel);
    for (SYSTEMTASKSUB &task : systemtasksubs) {
        unsigned int now = OvurSystem::TimerLibTicks();
        // The signed difference survives counter wrap: now 5 and next 0xFFFFFFFE give 7, so the
        // task is due. The busy flag stops a task that itself calls SYNCTASK_run from being
        // entered again.
        if (!task.function || task.busy || (!woken && int(now - task.next) < 0))
            continue;
        task.busy = 1;
        task.function(task.data, int(now - task.next));
        // Counted from this run, so missed periods are not made up: due at 100, run at 103 with
        // period 10, next is 113.
        task.next = now + unsigned(task.period);
        task.busy = 0;
    }
}
