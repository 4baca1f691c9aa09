// The sound adapter and the base of the sound-library tracks.

#include "path/source/library/snd/pathtosnd.hpp"

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

#include <cstdarg>
#include <new>

namespace Path {

// Installs one adapter between the track engine and the sound library in sndimp, and gives the
// bank and stream tracks their shared base. While the adapter lives, the engine's timer pass is
// registered with the sound driver. Its create calls hand out a completely built track, or null
// with a negative code. The track base checks levels and multipliers and keeps the channel sets,
// while the derived classes pass values on to a playing voice or stream. Status flows the other
// way: a derived CheckStatus fills mStatus, and the base works out bar and beat times from it.
IPathToSnd *IPathToSnd::sndimp = nullptr;

// The stream track enters this section again while already holding it (UpdateSendGain calls
// SetChannelsVolume), so enter and leave must nest.
PathSndCritical::PathSndCritical() {
    SNDSYS_entercritical();
}

PathSndCritical::~PathSndCritical() {
    SNDSYS_leavecritical();
}

PathToSnd::PathToSnd() {
    SNDSYS_add100hzclient(PATHI_servicetimer);
}

// Must name the same function as the constructor, or the driver would go on calling the timer pass
// after the adapter is gone.
PathToSnd::~PathToSnd() {
    SNDSYS_remove100hzclient(PATHI_servicetimer);
}

void PathToSnd::GetDefaultPlayOpts(void *opts) {
    SNDplaysetdef(static_cast<SNDPLAYOPTS *>(opts));
}

int PathToSnd::CreateBankTrack(IPathTrack **out, int subbanks) {
    auto *t = new PathTrackSndBank(subbanks);
    // IsMade is not virtual: it has to be asked through the concrete track type, or the check of
    // the sub-bank table is skipped.
    if (t && !t->IsMade()) {
        delete t;
        t = nullptr;
    }
    *out = t;
    return t ? 0 : -108;
}

int PathToSnd::CreateStreamTrack(IPathTrack **out, int requests, float seconds, int bytesperms) {
    *out = nullptr;
    auto *t = new PathTrackSndStream(requests);
    if (!t)
        return -108;
    if (!t->IsMade()) {
        delete t;
        return -108;
    }
    // With 0 seconds the track is made without a stream; its handle stays -1 until
    // AttachStreamInstance gives it one.
    if (seconds != 0.0f) {
        // For 2 seconds and no byte rate given: count is 2 * 15 + 1 = 31, the rate falls back to
        // 48 bytes per millisecond, and size is 2 * 48 * 1000 = 96,000 bytes.
        const int count = bFloatToInt(seconds * 15.0f) + 1;
        const int rate = bytesperms ? bytesperms : 48;
        int size = bFloatToInt(seconds * static_cast<float>(rate) * 1000.0f);
        if (IPathToOvur::ovurimp && size < IPathToOvur::ovurimp->GetMinStreamBufferSize(requests))
            size = IPathToOvur::ovurimp->GetMinStreamBufferSize(requests);
        // Added after the minimum has been applied, so the minimum holds for the buffer without
        // the library's overhead.
        size += SNDSTRM_overhead(requests, count);
        auto *memory = static_cast<char *>(PATHI_memalloc(static_cast<unsigned int>(size)));
        if (!memory) {
            delete t;
            return -108;
        }
        const int handle = SNDSTRM_create(t->mSndPlayOpts, requests, count, memory, size);
        if (handle < 0) {
            // The track does not own the memory until AttachStreamInstance, so deleting the track
            // would not free it here.
            PATHI_memfree(memory);
            delete t;
            return handle;
        }
        t->AttachStreamInstance(handle, memory);
    }
    *out = t;
    return 0;
}

ChannelSet::ChannelSet() {
    Reset();
}

// Clears the routing alone: the volume, azimuth and angles that SndChannelSet adds keep their
// values.
void ChannelSet::Reset() {
    // A set that is reset is free again, so that routing it counts it anew.
    channelset = -1;
    numsourcechannels = 0;
    numtargetchannels = 0;
    sourcechannels[0] = 0;
    targetchannels[0] = 0;
}

PathTrackSnd::PathTrackSnd(int channelsets) {
    std::memset(mName, 0, sizeof(mName));
    std::memset(mPath, 0, sizeof(mPath));
    mSndPlayOpts = static_cast<SNDPLAYOPTS *>(PATHI_memalloc(sizeof(SNDPLAYOPTS)));
    if (mSndPlayOpts) {
        if (IPathToSnd::sndimp)
            IPathToSnd::sndimp->GetDefaultPlayOpts(mSndPlayOpts);
        else
            SNDplaysetdef(mSndPlayOpts);
        mPitchMult = mSndPlayOpts->pitchmult;
    }
    mPlayOpts = mSndPlayOpts;
    mHandle = -1;
    auto *sets = static_cast<SndChannelSet *>(PATHI_memalloc(sizeof(SndChannelSet) * channelsets));
    if (sets) {
        // The block is raw memory and the sets have virtual methods, so each one is constructed in
        // place; the destructor ends them by hand in the same way.
        for (int i = 0; i < channelsets; ++i)
            new (&sets[i]) SndChannelSet();
        mChannelSets = sets;
        // Set only once the sets exist. It stays 0 when the allocation fails, so Set() gives null
        // and the destructor's loop does not run.
        mMaxChannelSets = channelsets;
    }
}

PathTrackSnd::~PathTrackSnd() {
    PATHI_memfree(mSndPlayOpts);
    for (int i = 0; i < mMaxChannelSets; ++i)
        mChannelSets[i].~SndChannelSet();
    PATHI_memfree(mChannelSets);
}

int PathTrackSnd::SetGain(float gain) {
    // Written as a negated range test so that a NaN is refused too.
    if (!(gain >= 0.0f && gain <= 1.0f))
        return -8;
    if (gain != mGain) {
        mGain = gain;
        UpdateSendGain();
    }
    return 0;
}

int PathTrackSnd::SetVolume(int volume) {
    if (volume < 0 || volume > 127)
        return -8;
    if (volume != GetVolume()) {
        mVolume = volume;
        UpdateSendGain();
    }
    return 0;
}

int PathTrackSnd::GetPitchMult() {
    return mSndPlayOpts->pitchmult;
}

int PathTrackSnd::GetStretchMult() {
    return mSndPlayOpts->timemult;
}

// Checks without applying: -8 is out of range, -1 unchanged, 0 tells the derived track to go
// ahead. 0 is a legal pitch because Pause uses it.
int PathTrackSnd::SetPitchMult(int mult) {
    if (mult < 0 || mult > 16384)
        return -8;
    return mult == GetPitchMult() ? -1 : 0;
}

int PathTrackSnd::SetStretchMult(int mult) {
    if (mult < 2048 || mult > 8192)
        return -8;
    return mult == GetStretchMult() ? -1 : 0;
}

// Paused by pitch: the pitch to come back to is kept while the derived
// track applies 0.
int PathTrackSnd::Pause(int on) {
    // The derived SetPitchMult overwrites mPitchMult, hence the copy and the write back. From
    // 4096, Pause(1) applies 0 but leaves 4096 in mPitchMult, and Pause(0) then applies 4096
    // again.
    if (mPitchMult > 0) {
        const int keep = mPitchMult;
        SetPitchMult(on ? 0 : keep);
        mPitchMult = keep;
    } else if (on) {
        const int keep = mSndPlayOpts->pitchmult;
        SetPitchMult(0);
        mPitchMult = keep;
    } else {
        SetPitchMult(mPitchMult);
    }
    return 0;
}

int PathTrackSnd::GetPathStatus(PATHSTATUS *status) {
    if (mUpdateStatus)
        CheckStatus();
    const uint32_t d = mStatus.nodeduration;
    uint32_t bar = d, beat = d;
    // A node of 8000 ms with 4 bars of 4 beats gives bars of 2000 and beats of 500. Without a
    // node, or with no bars, the whole node counts as one bar and one beat.
    if (const ROUTEWEAVENODE *node = PATHI_getnode(mStatus.playingnode)) {
        const uint32_t bars = static_cast<uint32_t>(node->Get(kNode_bars));
        const uint32_t beats = static_cast<uint32_t>(node->Get(kNode_beats));
        if (bars) {
            bar = d / bars;
            mStatus.barduration = bar;
            if (beats) {
                beat = d / (beats * bars);
                mStatus.beatduration = beat;
            }
        }
    }
    // With 4700 of those 8000 ms left, the beat is 3300 / 500 + 1 = 7, counted from 1 over the
    // whole node; 700 ms are left in the bar and 200 in the beat. An unknown beat length gives
    // beat 0.
    mStatus.playingbeat =
        mStatus.beatduration ? static_cast<int>((d - mStatus.timeleftinnode) / mStatus.beatduration + 1) : 0;
    mStatus.timeleftinbar = bar ? mStatus.timeleftinnode % bar : 0;
    mStatus.timeleftinbeat = beat ? mStatus.timeleftinnode % beat : 0;
    if (status)
        *status = mStatus;
    return 1;
}

int PathTrackSnd::ReadyForNewRequest() {
    if (mUpdateStatus)
        CheckStatus();
    return mStatus.readyforrequest;
}

void PathTrackSnd::SetName(const char *name) {
    std::memset(mName, 0, sizeof(mName));
    if (name)
        std::memcpy(mName, name, strnlen(name, sizeof(mName)));
}

void PathTrackSnd::RouteChannels(short set, int first, ...) {
    SndChannelSet *s = Set(set);
    if (!s)
        return;
    // Routing a set that is already in use must not count it twice; UpdateSendGain of the stream
    // track chooses its path by this count.
    if (s->channelset < 0)
        ++mNumChannelSets;
    s->channelset = static_cast<int16_t>(first);
    va_list args;
    va_start(args, first);
    int source = first;
    int pairs = 0;
    // The arguments are source and target pairs ended by a negative source: 0, 2, 1, 3, -1 routes
    // 0 to 2 and 1 to 3. The limit of 64 is the size of both arrays.
    while (source >= 0 && pairs < 64) {
        const int target = va_arg(args, int);
        s->sourcechannels[pairs] = static_cast<uint8_t>(source);
        s->targetchannels[pairs] = static_cast<uint8_t>(target);
        ++pairs;
        source = va_arg(args, int);
    }
    va_end(args);
    s->numsourcechannels = static_cast<uint8_t>(pairs);
}

void PathTrackSnd::RemoveChannelSet(short set) {
    SndChannelSet *s = Set(set);
    if (!s)
        return;
    // A free set is not counted, so removing a set twice leaves the count right.
    if (s->channelset >= 0)
        --mNumChannelSets;
    s->Reset();
}

void PathTrackSnd::AddChannelSet(short set, short, float front, float rear, ChannelNormalization) {
    if (SndChannelSet *s = Set(set)) {
        s->frontangle = bFloatToInt(front);
        s->rearangle = bFloatToInt(rear);
    }
}

void PathTrackSnd::GetChannelsVolume(short set, int &a, int &b, int &c, int &d) {
    const SndChannelSet *s = Set(set);
    a = s ? s->volume : 0;
    b = c = d = 0;
}

void PathTrackSnd::GetChannelsPosition(short set, int &a, int &b, int &c, int &d) {
    const SndChannelSet *s = Set(set);
    a = s ? s->azimuth : 0;
    b = c = d = 0;
}

} // namespace Path

using namespace Path;

IPathToSnd *PATH_vectortosnd() {
    // The old adapter goes first, so its destructor takes the timer pass off the driver before the
    // new one registers it.
    delete IPathToSnd::sndimp;
    IPathToSnd::sndimp = nullptr;
    IPathToSnd::sndimp = new PathToSnd();
    return IPathToSnd::sndimp;
}
