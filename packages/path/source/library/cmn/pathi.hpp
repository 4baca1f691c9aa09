#pragma once
// The engine's own state: the project slots, the track records, the lock
// and the internal routines every part of the engine shares. All of it is
// run-time memory from the engine's allocator; the project images stay
// the caller's.

#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathmap.hpp"
#include "path/source/library/cmn/pathmem.hpp"
#include "path/source/library/cmn/pathtrackimp.hpp"

#include <atomic>
#include <cstdint>

namespace Qiv::Thread {
class Mutex;
}

constexpr int PATH_MAXPROJECTS = 4;
constexpr int PATH_MAXTRACKS = 24;
constexpr int PATH_MAXEVENTS = 16;
constexpr int PATH_EVENTHEAPSIZE = 4096;
constexpr int PATH_MAXFADES = 16;
constexpr uint32_t PATH_TRACKBITS = 0x00FFFFFFu;
constexpr uint32_t PATH_PROJECTBITS = 0x0F000000u;
constexpr uint32_t PATH_INSTANCEBITS = 0xF0000000u;

// One fade slot of a track.
struct PATHFADESTATS {
    int32_t fadewhat; // PATHFADEWHAT; 0 when the slot is free
    int16_t fadebus;
    int16_t fadefrom;
    int16_t fadeto;
    int16_t fadenum; // PATHFADETYPE; -1 when none
    uint32_t fadestart;
    uint32_t fadetime;
    void Reset();
};

// A track of a project. The narrow fields keep the widths of the engine's
// record (control 7 bits, nodebeat and repeat 5 bits signed, sfxbus 3 bits):
// values are stored through PATHI_wrap.
struct PATHTRACK {
    uint8_t trackID;
    int8_t volume;
    uint16_t latency;
    uint16_t sfxlevel;
    uint16_t drylevel;
    int16_t node;
    int16_t repeatnode;
    uint8_t control;
    uint8_t nobranch;
    int8_t nodebeat;
    uint8_t sfxbus;
    int8_t repeat;
    uint8_t paused;
    uint8_t ramtrack;
    uint8_t mainvoice;
    float gain;
    PATHFADESTATS fades[PATH_MAXFADES];
    const Path::ROUTEWEAVENODE *entryinfo;
    uint32_t beattime;
    uint32_t bartime;
    uint32_t nextbeattime;
    uint32_t pauseat;
    uint32_t resumeat;
    int newestrequesthandle;
    char musicfilename[128];
    char trackname[32];
    int loadingsubbank;
    int fileop;
    int loadingfile;
    int freeable;
    Path::IPathTrack *trackimp;
    uint16_t maxsubbanks;
    uint32_t subbankaramuse;
    uint32_t subbankmramuse;
    char *streamcache;
    int streamcachesize;
    int ownstreamcache;
    PATHTRACKPLAYSTATUS status;
};

constexpr int PATH_NOFILEOP = static_cast<int>(0xBEDFACEDu);

// A queued event: the heap number of the project whose heap holds the copy
// (bits 16-31) and the copy's offset in that heap. The project a copy lives
// in is named, not pointed at, so a project moved to another slot keeps its
// copies and every queue that holds them. 0: no event.
typedef uint32_t PATHEVENTREF;

// One loaded project.
struct ROUTEWEAVERSTATE {
    int mastertrack;
    uint32_t masterlatency;
    uint32_t mastersection;
    uint32_t taskinterval;
    uint32_t timerinterval;
    uint32_t idflags;
    uint8_t *pmap;
    const uint8_t *pnodeoffsets;
    const uint8_t *pnodes;
    const uint8_t *peventoffsets;
    const uint8_t *pevents;
    Path::PATHNAMEDVAR *pnamedvars;
    const uint8_t *prouters;
    const uint8_t *ptrackoffsets;
    const uint8_t *ptrackinfos;
    const Path::ROUTEWEAVESAMPLE *psampleoffsets;
    PATHTRACK *track[PATH_MAXTRACKS];
    char *pnamfile;
    int namevents, namparts, namdefines, nameventoffset, nampartoffset, namdefineoffset, namend;
    PATHEVENTREF eventqueue[PATH_MAXEVENTS];
    uint8_t eventheap[PATH_EVENTHEAPSIZE];
    int eventindex;
    // The heap's number in event references, unique among the loaded projects.
    uint16_t heapid;
};

namespace Path {

extern ROUTEWEAVERSTATE *rwstates[PATH_MAXPROJECTS];
extern ROUTEWEAVERSTATE *rwstate;
extern uint8_t inited;
extern uint8_t paused;
extern float mastergain;
extern PATHSONGPROGRESS songprogress;
extern PATHEVENTRELEASE eventrelease;
extern PATHEVENTACTION eventaction;
extern void *(*memalloc)(unsigned int size);
extern void (*memfree)(void *p);
extern unsigned int milliseconds;
extern char bankservice;
extern const char *mutexlockers[32];
extern unsigned int mutexlocktime;
// The words of the random generator, from its constants; nothing reseeds them.
extern uint32_t randomwords[6];

} // namespace Path

extern std::atomic<Qiv::Thread::Mutex *> pathmutex;

// A value kept in `bits` bits, signed or not, as the engine's narrow fields hold it.
inline int PATHI_wrap(int v, int bits, bool sign) {
    const int mask = (1 << bits) - 1;
    v &= mask;
    return sign && v > (mask >> 1) ? v - mask - 1 : v;
}

int PATHI_lock(const char *name, int timeout);
void PATHI_unlock();
int PATHI_init();
uint32_t PATHI_switchproject(int slot, uint32_t mask);
PATHTRACK *PATHI_gettrackptr(uint32_t handle);
int PATHI_switchvoice(uint32_t handle);
void PATHI_sortprojects();
void PATHI_SetDebuggingChannels(int a, int b);
int PATHI_lowestbit(uint32_t bits);

// The image's records of the current project (null when out of range).
const Path::ROUTEWEAVENODE *PATHI_getnode(int node);
int PATHI_numnodes();
const Path::PATHEVENT *PATHI_getevent(int index);
int PATHI_numevents();
const Path::PATHTRACKINFO *PATHI_gettrackinfo(int track);
// The samples of the image: their count, and sample i (null when out of range).
int PATHI_numsamples(const ROUTEWEAVERSTATE *s);
const Path::ROUTEWEAVESAMPLE *PATHI_getsample(int index);

int PATHI_createtrack(uint32_t handle, const char *name);
int PATHI_inittrack(uint32_t handle, const char *name);
int PATHI_bytesperms(int track);
void PATHI_deletetrack(PATHTRACK *t);

// Service passes and track control.
void PATHI_servicetimer();
void PATHI_servicetask();
void PATHI_service(char mode);
void PATHI_statusall(int mode);
void PATHI_getmastertrack();
void PATHI_serviceproject();
int PATHI_stop(PATHTRACK *t);
int PATHI_status(PATHTRACK *t, PATHSTATUS *status);
PATHTRACKPLAYSTATUS PATHI_trackstatus(PATHTRACK *t);

// Node sequencing.
struct PATHBEATINFO {
    uint8_t beats;
    uint8_t notes;
    uint8_t playingbeat;
    uint32_t beatduration;
    uint32_t barduration;
    uint32_t nodeduration;
    uint32_t timetonextbeat;
    uint32_t timetonextbar;
    uint32_t timetonextnode;
};
uint32_t PATHI_sampleoffset(int node);
uint32_t PATHI_sampleduration(int node);
int PATHI_nextnode(int node, int control, bool consume);
int PATHI_pickclosestbranch(int count, int control, const Path::ROUTEWEAVENODE *node);
int PATHI_routenode(int from, int dst);
int PATHI_enternode(int from, int to, int control, bool commit);
int PATHI_seeknextnode(PATHTRACK *t);
int PATHI_queuenode(PATHTRACK *t);
int PATHI_choosesynchtime(int node, const Path::ROUTEWEAVENODE *entry, const PATHBEATINFO *info,
                          uint32_t *when);
int PATHI_beatinfo(PATHTRACK *t, PATHBEATINFO *info);
int PATHI_calcwaitbeat(int every, int note, int offset, const PATHBEATINFO *info);
int PATHI_timeremaining(PATHTRACK *t);
uint32_t PATHI_random();

// The event queue.
uint8_t *PATHI_eventptr(PATHEVENTREF ref);
PATHEVENTREF PATHI_eventref(const uint8_t *copy);
uint8_t *PATHI_copyevent(const Path::PATHEVENT *event);
int PATHI_addevent(uint32_t flags, uint8_t *copy);
void PATHI_releaseevent(int position, PATHEVENTRESULT result);
void PATHI_removeevent(PATHEVENTREF copy);
void PATHI_moveevent(PATHEVENTREF from, PATHEVENTREF to);
int PATHI_serviceeventqueue();
int PATHI_serviceevent(int position);
int PATHI_eventtakespriority(int position);
const Path::PATHEVENT *PATHI_findevent(uint32_t id, uint32_t mask);

// The action interpreter.
int PATHI_serviceaction(uint8_t *event, uint8_t *action);
int PATHI_getvalue(int operand, int type, PATHTRACK *t, uint8_t *event);
void PATHI_setvalue(int target, int type, int value, PATHTRACK *t, uint8_t *event);
void PATHI_conditiondone(uint8_t *event, int action, int mode);
int PATHI_restoretolastwhile(uint8_t *event, int end);
void PATHI_mainvoice(PATHTRACK *t, int on);

// Fades and gain.
void PATHI_volume(PATHTRACK *t, int8_t volume);
PATHFADESTATS *PATHI_getfadestats(PATHTRACK *t, int what, int16_t bus);
void PATHI_startfade(PATHTRACK *t, int what, int16_t bus, int to, int time, int curve);
int PATHI_calcfade(PATHFADESTATS *slot);
void PATHI_updatefade(PATHTRACK *t, int slot);

// Sub-banks.
int PATHI_loadbank(PATHTRACK *t, int subbank);
int PATHI_loadbankdata(PATHTRACK *t, int subbank, int bytes);
int PATHI_subbankready(PATHTRACK *t, int subbank);
int PATHI_unloadbank(PATHTRACK *t, int subbank);
int PATHI_unloadmostneglectedsubbank(PATHTRACK *t);
