#pragma once
// The interactive-music library (version 5.03.00): music projects, each one
// image loaded by the caller, in four slots; up to 24 tracks per project,
// each walking the project's node graph and playing through a track
// implementation of the sound adapter; events whose small action programs
// steer the tracks on the beat. Entry points answer 0 or a handle for
// success and a negative code otherwise; the library owns no files and
// prints nothing.
//
// Masks and track handles: bits 0-23 tracks, 24-27 project ids 0-3, 28-31
// instances 0-3; -1 selects everything.

#include "path/source/library/cmn/pathtables.hpp"

#include <cstdint>

namespace Qiv::Allocator {
class IAllocator;
struct TagValuePair;
} // namespace Qiv::Allocator

namespace Path {
class IPathTrack;
class IPathToOvur;
class IPathToSnd;
} // namespace Path

// What a track implementation reports of its play position.
struct PATHSTATUS {
    int playingnode;
    int playingbar;
    int playingbeat;
    int currentnode;
    int currentrequest;
    int readyforrequest;
    unsigned int nodeduration;
    unsigned int barduration;
    unsigned int beatduration;
    unsigned int timeleftinnode;
    unsigned int timeleftinbar;
    unsigned int timeleftinbeat;
    int timebuffered;
    int timeremaining;
    int numbars;
    int numbeats;
};
static_assert(sizeof(PATHSTATUS) == 64);

// Song progress: (project flags, entry node entered, or a negative value when a song ends).
typedef void (*PATHSONGPROGRESS)(int idflags, int node);
// An event left the queue.
typedef void (*PATHEVENTRELEASE)(void *event, PATHEVENTRESULT result);
// A CALLBACK action: (track handle, id, value).
typedef void (*PATHEVENTACTION)(int handle, int id, int value);

void PATH_setallocator(Qiv::Allocator::IAllocator *allocator, const Qiv::Allocator::TagValuePair *tags);
Path::IPathToOvur *PATH_vectortoovur6();
Path::IPathToSnd *PATH_vectortosnd();
void PATH_callbacks(PATHSONGPROGRESS songprogress, PATHEVENTRELEASE eventrelease,
                    PATHEVENTACTION eventaction);
void PATH_setdebugchannels(int a, int b);

// The project id of the image (which stays where it is, owned by the
// caller), or -1 (no slot, not an image of this version, another build of a
// loaded project, a damaged image, no memory), -18.
int PATH_addmapfile(void *image);
int PATH_createstreamtrack(int handle, const char *name, int latency);
Path::IPathTrack *PATH_createstreamimp(int handle, int requests, float seconds);
Path::IPathTrack *PATH_gettrackimp(int handle);

int PATH_event(int mask, uint32_t id);
int PATH_clearallevents(int mask);
int PATH_gain(int mask, float gain);
int PATH_pause(int mask, uint8_t on);
int PATH_stop(int mask);
int PATH_status(int handle, PATHSTATUS *status);
PATHTRACKPLAYSTATUS PATH_trackstatus(int handle);
int PATH_setnamedvalue(int mask, const char *name, int value);
unsigned int PATH_milliseconds();
int PATH_numtracks(int mask);
int PATH_destroy(int mask);
int PATH_shutdown();
