// Tracks: the engine's record of each track of a project, its creation and
// naming, the stream implementation the sound adapter makes for it, and the
// base behaviour of every track implementation.

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/snd/pathtosnd.hpp"

#include "Nokra/bFloatToInt.hpp"

#include <cctype>

using namespace Path;

// Creates track records and connects them to the objects that play them. PATH_createstreamtrack
// selects the project named by the handle and fills a record; PATH_createstreamimp, called
// afterwards, has the sound adapter build the player, passing it the peak data rate of the track's
// regions, and hands it the record's settings. Both work on rwstate under the engine lock, since
// the outermost unlock drops that selection. The base constructor clears the status and sets the
// remaining time to -1.
IPathTrack::IPathTrack() {
    std::memset(&mStatus, 0, sizeof(mStatus));
    mStatus.timeremaining = -1;
}

int IPathTrack::GetNumSubBanks() {
    return mTrackInfo ? mTrackInfo->Get(kTrackInfo_numsubbanks) : 0;
}

void PATHFADESTATS::Reset() {
    fadewhat = PATH_FADE_INVALID;
    fadebus = -1;
    fadefrom = -1;
    fadeto = -1;
    fadenum = -1;
    fadestart = 0;
}

namespace {

// The implementation's name: the instance digit (1-4), then the file's base
// name up to its first character that is no letter or digit, in blanks to
// eleven characters.
void TrackName(char out[32], const char *file, int instance) {
    // "music/level1_a.mus" with instance 0 gives "1level1" and four blanks: the path is dropped
    // and the underscore ends the name.
    const char *base = file;
    for (const char *p = file; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    out[0] = "0123456789ABCDEF"[(instance + 1) & 15];
    bool named = true;
    for (int i = 1; i < 11; ++i) {
        const unsigned char c = named ? static_cast<unsigned char>(base[i - 1]) : 0;
        // Once false, named stays false, which also keeps base from being read past its
        // terminator.
        named = named && c && std::isalnum(c);
        out[i] = named ? static_cast<char>(c) : ' ';
    }
    out[11] = 0;
}

} // namespace

// The project must already be current in rwstate. The handle needs track, project and instance
// bits, and only its lowest track bit counts. Returns that track number, or -8 for an incomplete
// handle, -13 if the track exists, -108 when memory runs out.
int PATHI_inittrack(uint32_t handle, const char *name) {
    if (!(handle & PATH_TRACKBITS) || !(handle & PATH_PROJECTBITS) || !(handle & PATH_INSTANCEBITS))
        return -8;
    const int number = PATHI_lowestbit(handle & PATH_TRACKBITS);
    if (rwstate->track[number])
        return -13;
    auto *t = static_cast<PATHTRACK *>(PATHI_memalloc(sizeof(PATHTRACK)));
    if (!t)
        return -108;
    std::memset(static_cast<void *>(t), 0, sizeof(*t));
    t->trackID = static_cast<uint8_t>(number);
    t->volume = 127;
    t->gain = mastergain;
    t->node = -1;
    t->nodebeat = -1;
    t->repeatnode = -1;
    // Run after the memset, because a reset fade is marked by -1 in its fields and not by zeros.
    for (PATHFADESTATS &f : t->fades)
        f.Reset();
    t->sfxbus = 0;
    t->mainvoice = (handle & PATH_INSTANCEBITS) == 0x10000000u;
    t->streamcache = nullptr;
    t->streamcachesize = 0;
    t->ownstreamcache = 0;
    t->fileop = PATH_NOFILEOP;
    t->status = PATHTRACK_STOPPED;
    t->loadingsubbank = -1;
    t->newestrequesthandle = -1;
    if (!name)
        name = "";
    // Longer names are cut: the record holds 127 characters.
    std::strncpy(t->musicfilename, name, sizeof(t->musicfilename) - 1);
    t->musicfilename[sizeof(t->musicfilename) - 1] = 0;
    TrackName(t->trackname, t->musicfilename, PATHI_lowestbit(handle >> 28));
    // Stored last, so the table does not point at a half-filled record.
    rwstate->track[number] = t;
    return number;
}

int PATHI_createtrack(uint32_t handle, const char *name) {
    if (!PATHI_switchvoice(handle))
        return -8;
    const int r = PATHI_inittrack(handle, name);
    return r < 0 ? r : 0;
}

int PATH_createstreamtrack(int handle, const char *name, int latency) {
    if (!PATHI_lock("PATH_createstreamtrack", 0x7FFFFFFF))
        return -18;
    const uint32_t h = static_cast<uint32_t>(handle);
    const int r = PATHI_createtrack(h, name);
    // Relies on the project that PATHI_createtrack left selected, so it has to come before the
    // unlock.
    if (r == 0)
        rwstate->track[PATHI_lowestbit(h & PATH_TRACKBITS)]->latency = static_cast<uint16_t>(latency);
    PATHI_unlock();
    return r;
}

// Returns null unless the track record and the sound adapter both exist and the adapter succeeds.
// The record then holds the player, and PATHI_deletetrack deletes the two together.
IPathTrack *PATH_createstreamimp(int handle, int requests, float seconds) {
    if (!PATHI_lock("PATH_createstreamimp", 0x7FFFFFFF))
        return nullptr;
    const uint32_t h = static_cast<uint32_t>(handle);
    IPathTrack *imp = nullptr;
    const int number = PATHI_lowestbit(h & PATH_TRACKBITS);
    if (PATHI_switchvoice(h) && number >= 0 && rwstate->track[number] && IPathToSnd::sndimp) {
        PATHTRACK *t = rwstate->track[number];
        const int r =
            IPathToSnd::sndimp->CreateStreamTrack(&imp, requests, seconds, PATHI_bytesperms(t->trackID));
        if (imp && r >= 0) {
            t->trackimp = imp;
            imp->SetName(t->trackname);
            imp->SetFilePath(t->musicfilename);
            imp->SetTrackInfo(PATHI_gettrackinfo(t->trackID));
            imp->SetGain(t->gain);
            imp->SetVolume(t->volume);
            if (t->streamcache)
                imp->StreamCache(t->streamcache, t->streamcachesize);
        } else {
            imp = nullptr;
        }
    }
    PATHI_unlock();
    return imp;
}

IPathTrack *PATH_gettrackimp(int handle) {
    PATHTRACK *t = PATHI_gettrackptr(static_cast<uint32_t>(handle));
    return t ? t->trackimp : nullptr;
}

// Finds the highest rate among the regions of a track in the current project, from consecutive
// sample offsets counted in units of 128. Offsets 100 and 400 with a duration of 1000 give 128 *
// 300 / 1000 = 38.4 before rounding.
int PATHI_bytesperms(int track) {
    const PATHTRACKINFO *info = PATHI_gettrackinfo(track);
    if (!info)
        return 0;
    const int numtracks = static_cast<int>(MapGetBits(rwstate->pmap, kHeader_numtracks));
    const int first = info->Get(kTrackInfo_startingsample);
    int end = PATHI_numsamples(rwstate);
    if (track + 1 < numtracks)
        end = PATHI_gettrackinfo(track + 1)->Get(kTrackInfo_startingsample);
    float best = 0.0f;
    // Each length needs the following offset, so the track's last sample only closes the region
    // before it.
    for (int i = first; i + 1 < end; ++i) {
        const ROUTEWEAVESAMPLE *a = PATHI_getsample(i), *b = PATHI_getsample(i + 1);
        const uint32_t from = static_cast<uint32_t>(a->Get(kSample_offset));
        const uint32_t to = static_cast<uint32_t>(b->Get(kSample_offset));
        const uint32_t ms = static_cast<uint32_t>(a->Get(kSample_duration));
        // A region of no length has no rate.
        if (to <= from || ms == 0)
            continue;
        const float rate = 128.0f * static_cast<float>(to - from) / static_cast<float>(ms);
        if (rate > best)
            best = rate;
    }
    return bFloatToInt(best + 0.5f);
}
