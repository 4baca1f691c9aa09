// The engine's frame: its one recursive lock, the four project slots, the
// flags and handles through which callers name projects, instances and
// tracks, named values, and the life of the library from the first project
// to the shutdown.

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtosnd.hpp"

#include "QivThread/QivMutex.hpp"
#include "QivThread/QivThread.hpp"

#include <new>

namespace Path {

// Keeps loaded projects in slots and finds them, and their tracks, from bit-coded handles.
// PATH_addmapfile checks an image and builds a state over it; PATHI_switchproject later makes one
// state current in rwstate, which the track code works on. That selection lasts only while the
// lock is held, since the outermost PATHI_unlock clears it. The allocator hooks must be set before
// the first blocking lock, because the mutex itself comes from PATHI_memalloc. Tracks have to be
// destroyed before PATH_shutdown can finish.
ROUTEWEAVERSTATE *rwstates[PATH_MAXPROJECTS];
ROUTEWEAVERSTATE *rwstate;
uint8_t inited;
uint8_t paused;
float mastergain = 1.0f;
PATHSONGPROGRESS songprogress;
PATHEVENTRELEASE eventrelease;
PATHEVENTACTION eventaction;
void *(*memalloc)(unsigned int size);
void (*memfree)(void *p);
unsigned int milliseconds;
char bankservice;
const char *mutexlockers[32];
unsigned int mutexlocktime;

} // namespace Path

std::atomic<Qiv::Thread::Mutex *> pathmutex{nullptr};

using namespace Path;

void *PATHI_memalloc(unsigned int size) {
    return memalloc ? memalloc(size) : nullptr;
}

void PATHI_memfree(void *p) {
    if (memfree && p)
        memfree(p);
}

// Because this is noexcept, a null return makes the new expression yield null without running the
// constructor, so callers must test the pointer.
void *PathAllocated::operator new(std::size_t size) noexcept {
    return PATHI_memalloc(static_cast<unsigned int>(size));
}

void PathAllocated::operator delete(void *p) noexcept {
    PATHI_memfree(p);
}

int PATHI_lowestbit(uint32_t bits) {
    return bits ? __builtin_ctz(bits) : -1;
}

// A timeout of 0 tries once, 1 to 9999 is a span added to the current thread time, 0x7FFFFFFF
// waits without limit, and other values reach the mutex unchanged as a deadline. Returns 1 when
// the lock is taken, and each success needs its own PATHI_unlock.
int PATHI_lock(const char *name, int timeout) {
    Qiv::Thread::Mutex *m = pathmutex.load(std::memory_order_acquire);
    if (!m) {
        // A pass never makes the lock: nothing is loaded before an entry point made it.
        if (timeout == 0)
            return 0;
        void *place = PATHI_memalloc(sizeof(Qiv::Thread::Mutex));
        if (!place)
            return 0;
        m = new (place) Qiv::Thread::Mutex();
        pathmutex.store(m, std::memory_order_release);
    }
    const uint32_t now = Qiv::Thread::GetThreadTime();
    uint32_t deadline = static_cast<uint32_t>(timeout);
    if (timeout > 0 && timeout < 10000)
        deadline = now + static_cast<uint32_t>(timeout);
    else if (timeout >= 0x7FFFFFFF)
        deadline = Qiv::Thread::kNoDeadline; // waits parked, not polling
    if (timeout == 0 && m->GetLockCount() > 0)
        return 0;
    if (m->Lock(deadline) <= 0)
        return 0;
    const int depth = m->GetLockCount();
    // Deeper levels than the table holds are not recorded.
    if (depth >= 1 && depth <= 32)
        mutexlockers[depth - 1] = name;
    if (depth == 1)
        mutexlocktime = now;
    return 1;
}

void PATHI_unlock() {
    Qiv::Thread::Mutex *m = pathmutex.load(std::memory_order_acquire);
    if (!m)
        return;
    const int depth = m->GetLockCount();
    if (depth >= 1 && depth <= 32)
        mutexlockers[depth - 1] = nullptr;
    // Both are cleared while the mutex is still owned; after Unlock another thread could have
    // selected its own project, and a late write would wipe that choice.
    if (depth == 1) {
        rwstate = nullptr;
        mutexlocktime = 0;
    }
    m->Unlock();
}

int PATHI_init() {
    if (inited)
        return -13;
    for (ROUTEWEAVERSTATE *&s : rwstates)
        s = nullptr;
    rwstate = nullptr;
    inited = 1;
    paused = 0;
    return 0;
}

void PATHI_SetDebuggingChannels(int, int) {}

void PATH_setdebugchannels(int a, int b) {
    PATHI_SetDebuggingChannels(a, b);
}

void PATH_callbacks(PATHSONGPROGRESS progress, PATHEVENTRELEASE release, PATHEVENTACTION action) {
    songprogress = progress;
    eventrelease = release;
    eventaction = action;
}

unsigned int PATH_milliseconds() {
    return IPathToOvur::ovurimp ? static_cast<unsigned int>(IPathToOvur::ovurimp->GetMilliseconds()) : 0;
}

namespace {

// A heap number no loaded project has.
uint16_t NewHeapId() {
    static uint16_t last = 0;
    for (;;) {
        if (++last == 0)
            last = 1;
        bool used = false;
        for (const ROUTEWEAVERSTATE *s : rwstates)
            used = used || (s && s->heapid == last);
        if (!used)
            return last;
    }
}

// Builds the state for an image and returns its project ID, or -1. The image is not copied: the
// state's tables point into it, so it must stay in place while the project is loaded, and
// PATH_destroy does not free it.
int AddMapFile(uint8_t *image) {
    if (!image)
        return -1;
    const uint32_t projectID = MapGetBits(image, kHeader_projectID);
    int freeslot = -1;
    int instance = 0;
    for (int i = 0; i < PATH_MAXPROJECTS; ++i) {
        const ROUTEWEAVERSTATE *s = rwstates[i];
        if (!s) {
            if (freeslot < 0)
                freeslot = i;
            continue;
        }
        if (MapGetBits(s->pmap, kHeader_projectID) != projectID)
            continue;
        if (MapGetBits(s->pmap, kHeader_generateID) != MapGetBits(image, kHeader_generateID))
            return -1;
        ++instance;
    }
    if (freeslot < 0 || PATHI_checkmapfile(image, MapGetBits(image, kHeader_mapfilelen), nullptr, 0) < 0)
        return -1;
    auto *s = static_cast<ROUTEWEAVERSTATE *>(PATHI_memalloc(sizeof(ROUTEWEAVERSTATE)));
    if (!s)
        return -1;
    std::memset(static_cast<void *>(s), 0, sizeof(*s));
    s->mastertrack = -1;
    s->pmap = image;
    // A second copy of project 2 has instance 1, giving 0x20000000 | 0x04000000 = 0x24000000.
    s->idflags = (0x10000000u << instance) | (0x01000000u << projectID);
    s->heapid = NewHeapId();
    s->pnodeoffsets = image + MapGetBits(image, kHeader_nodeoffsets);
    s->pnodes = image + MapGetBits(image, kHeader_nodedata);
    s->peventoffsets = image + MapGetBits(image, kHeader_eventoffsets);
    s->pevents = image + MapGetBits(image, kHeader_eventdata);
    s->pnamedvars = reinterpret_cast<PATHNAMEDVAR *>(image + MapGetBits(image, kHeader_namedvars));
    s->prouters = image + MapGetBits(image, kHeader_noderouters);
    s->ptrackoffsets = image + MapGetBits(image, kHeader_trackoffsets);
    s->ptrackinfos = image + MapGetBits(image, kHeader_trackinfos);
    s->psampleoffsets =
        reinterpret_cast<const ROUTEWEAVESAMPLE *>(image + MapGetBits(image, kHeader_sampleoffsets));
    for (PATHEVENTREF &e : s->eventqueue)
        e = 0;
    s->taskinterval = 50;
    s->timerinterval = 10;
    rwstates[freeslot] = s;
    rwstate = s;
    return static_cast<int>(projectID);
}

} // namespace

int PATH_addmapfile(void *image) {
    if (!PATHI_lock("PATH_addmapfile", 0x7FFFFFFF))
        return -18;
    if (!inited)
        PATHI_init();
    const int r = AddMapFile(static_cast<uint8_t *>(image));
    PATHI_unlock();
    return r;
}

// Selects the slot's project if the mask names it and returns its idflags, or returns 0 and leaves
// rwstate as it was. A mask without instance bits fits any instance, but one without project bits
// fits nothing.
uint32_t PATHI_switchproject(int slot, uint32_t mask) {
    if (slot < 0 || slot >= PATH_MAXPROJECTS)
        return 0;
    ROUTEWEAVERSTATE *s = rwstates[slot];
    if (!s || !s->pmap)
        return 0;
    if ((mask & PATH_INSTANCEBITS) && !(s->idflags & mask & PATH_INSTANCEBITS))
        return 0;
    if (!(s->idflags & mask & PATH_PROJECTBITS))
        return 0;
    rwstate = s;
    return s->idflags;
}

// Leaves rwstate alone. Unlike PATHI_switchproject it needs instance bits as well as project bits,
// and the result is null for an empty track slot.
PATHTRACK *PATHI_gettrackptr(uint32_t handle) {
    for (ROUTEWEAVERSTATE *s : rwstates) {
        if (!s || !(s->idflags & handle & PATH_INSTANCEBITS) || !(s->idflags & handle & PATH_PROJECTBITS))
            continue;
        const int t = PATHI_lowestbit(handle & PATH_TRACKBITS);
        if (t >= 0)
            return s->track[t];
    }
    return nullptr;
}

int PATHI_switchvoice(uint32_t handle) {
    for (int i = 0; i < PATH_MAXPROJECTS; ++i) {
        // A handle without project bits is tried on each slot with the bit of that slot's index:
        // 0x10000001 becomes 0x14000001 for slot 2.
        const uint32_t h = (handle & PATH_PROJECTBITS) ? handle : handle | (0x01000000u << i);
        if (PATHI_switchproject(i, h))
            return 1;
    }
    return 0;
}

// The project bits select slots by index here, not by the ID in idflags; PATH_destroy uses that to
// ask about a single slot.
int PATH_numtracks(int mask) {
    int n = 0;
    for (int i = 0; i < PATH_MAXPROJECTS; ++i) {
        const ROUTEWEAVERSTATE *s = rwstates[i];
        if (!s || !(static_cast<uint32_t>(mask) & (0x01000000u << i)))
            continue;
        for (const PATHTRACK *t : s->track)
            n += t != nullptr;
    }
    return n;
}

int PATH_setnamedvalue(int mask, const char *name, int value) {
    if (!name)
        return -8;
    char key[17] = {};
    // Setting bit 0x20 folds capitals, 'A' (0x41) to 'a' (0x61), and leaves digits as they are.
    // Stored names are compared without folding, so they match only if they are kept in that form.
    for (int i = 0; i < 16 && name[i]; ++i)
        key[i] = static_cast<char>(name[i] | 0x20);
    int result = -8;
    for (ROUTEWEAVERSTATE *s : rwstates) {
        if (!s || !s->pmap || !(s->idflags & static_cast<uint32_t>(mask) & PATH_PROJECTBITS))
            continue;
        const int count = static_cast<int>(MapGetBits(s->pmap, kHeader_numnamedvars));
        for (int v = 0; v < count; ++v) {
            PATHNAMEDVAR &named = s->pnamedvars[v];
            if (named.bytes[0] == 0 || std::strncmp(key, named.Name(), 16) != 0)
                continue;
            // The search goes on after a hit, so the value reaches each matching entry in each
            // selected project. It is written into the map image itself.
            named.Set(kNamedVar_value, value);
            result = 0;
        }
    }
    return result;
}

// Orders the loaded projects by idflags, where instance bits weigh more than project bits:
// 0x12000000 comes before 0x21000000. Empty slots stay where they are.
void PATHI_sortprojects() {
    for (int i = 0; i < PATH_MAXPROJECTS; ++i) {
        for (int j = i + 1; j < PATH_MAXPROJECTS; ++j) {
            if (!rwstates[i] || !rwstates[j])
                continue;
            // The state moves whole: its heap and its number go with it, so
            // every queued reference to its copies stays valid.
            if (rwstates[j]->idflags < rwstates[i]->idflags) {
                ROUTEWEAVERSTATE *s = rwstates[i];
                rwstates[i] = rwstates[j];
                rwstates[j] = s;
            }
        }
    }
}

// The caller must first take the record out of its project's track table. The stream cache is
// freed only when the track owns it.
void PATHI_deletetrack(PATHTRACK *t) {
    delete t->trackimp;
    if (t->ownstreamcache)
        PATHI_memfree(t->streamcache);
    PATHI_memfree(t);
}

// Deletes the tracks whose bits are set in the matching projects and returns how many. 0x11000003
// takes tracks 0 and 1 of project 0, first instance.
int PATH_destroy(int mask) {
    if (!PATHI_lock("PATH_destroy", 0x7FFFFFFF))
        return -18;
    if (!inited) {
        PATHI_unlock();
        return 0;
    }
    int count = 0;
    const uint32_t m = static_cast<uint32_t>(mask);
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, m))
            continue;
        ROUTEWEAVERSTATE *s = rwstates[slot];
        for (int t = 0; t < PATH_MAXTRACKS; ++t) {
            PATHTRACK *track = s->track[t];
            if (!track || !(m & (1u << t)))
                continue;
            s->track[t] = nullptr;
            PATHI_deletetrack(track);
            ++count;
        }
        // A project goes only once it has no track left, so a mask without track bits, as
        // PATH_shutdown passes, frees just the projects that are already empty.
        if (PATH_numtracks(static_cast<int>(0x01000000u << slot)) == 0) {
            // An outer lock may keep rwstate in use after this call, so it must not point at the
            // freed state.
            if (rwstate == s)
                rwstate = nullptr;
            rwstates[slot] = nullptr;
            PATHI_memfree(s);
        }
    }
    // Sorting waits until the loop is over, since moving states between slots during it could skip
    // one or visit it twice.
    PATHI_sortprojects();
    PATHI_unlock();
    return count;
}

int PATH_shutdown() {
    if (!PATHI_lock("PATH_shutdown", 0x7FFFFFFF))
        return -18;
    if (inited)
        PATH_destroy(0x0F000000);
    if (PATH_numtracks(0x0F000000) != 0) {
        PATHI_unlock();
        return inited ? 0 : 1;
    }
    delete IPathToOvur::ovurimp;
    IPathToOvur::ovurimp = nullptr;
    delete IPathToSnd::sndimp;
    IPathToSnd::sndimp = nullptr;
    PATHI_unlock();
    // The mutex is unlocked before it is destroyed, and with the pointer cleared the next blocking
    // lock makes a new one. It was built in place, hence the explicit destructor call before its
    // memory is freed.
    Qiv::Thread::Mutex *m = pathmutex.exchange(nullptr, std::memory_order_acq_rel);
    if (m) {
        m->~Mutex();
        PATHI_memfree(m);
    }
    inited = 0;
    return 1;
}
