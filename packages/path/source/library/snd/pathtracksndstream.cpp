// The stream track: a node is a region of the track's stream (its file, or
// a cache of it in memory), queued as a request of one sound-library
// stream; a few requests stand queued at a time.

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

namespace Path {

namespace {

// Plays nodes by queueing regions of a file, or of its cached beginning, on one sound-library
// stream. AttachStreamInstance gives the track its stream and buffer; after that, Play queues a
// region and records it at the front of mRequests. CheckStatus asks the library about each
// recorded request, retires the finished ones and adds up the times. Those times are kept at
// normal speed in mStatus, and GetPathStatus scales a copy by stretch and pitch.
uint32_t Scaled(uint32_t t, double f) {
    const double v = static_cast<double>(t) * f;
    // A double beyond the range of uint32_t has no defined conversion, so it is capped:
    // 3,000,000,000 * 2.0 gives 0xFFFFFFFF.
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

int Scaled(int t, double f) {
    return bFloatToInt(static_cast<double>(t) * f);
}

} // namespace

PathTrackSndStream::PathTrackSndStream(int requests) : PathTrackSnd(6) {
    // At least one entry, because CheckStatus and ModifyHold read mRequests[0] without a test.
    mMaxRequests = requests > 0 ? requests : 1;
    mRequests = static_cast<PATHQUEUEINFO *>(PATHI_memalloc(sizeof(PATHQUEUEINFO) * mMaxRequests));
    if (mRequests)
        for (int i = 0; i < mMaxRequests; ++i)
            mRequests[i] = PATHQUEUEINFO{0, -1, 0, -1, 0};
}

PathTrackSndStream::~PathTrackSndStream() {
    // The stream was created inside mBuffer, so it is destroyed before that memory is freed. The
    // cache memory is not the track's and is left alone.
    if (mHandle >= 0)
        SNDSTRM_destroy(mHandle);
    PATHI_memfree(mBuffer);
    PATHI_memfree(mRequests);
}

// From here on the track owns both stream and buffer, and its destructor releases them. A track
// that already has a stream refuses with -188 and takes neither.
int PathTrackSndStream::AttachStreamInstance(int handle, char *buffer) {
    if (mHandle >= 0)
        return -188;
    mHandle = handle;
    mBuffer = buffer;
    mUpdateStatus = 1;
    return 0;
}

// Hands stream and buffer back to the caller, who must now release them. Without a stream it
// returns -43 and leaves `buffer` untouched.
int PathTrackSndStream::DetachStreamInstance(char *&buffer) {
    if (mHandle < 0)
        return -43;
    buffer = mBuffer;
    const int handle = mHandle;
    mHandle = -1;
    mBuffer = nullptr;
    return handle;
}

int PathTrackSndStream::Stop() {
    // The entries in mRequests stay; the next CheckStatus asks the library about them and frees
    // those that are over.
    SNDSTRM_purge(mHandle);
    mStatus.readyforrequest = 1;
    UpdateStatus();
    return 0;
}

int PathTrackSndStream::Play(int node, unsigned int offset, int beat, int flags, unsigned int duration) {
    // Offsets count units of 128 bytes: 1000 is byte 128,000. The product is made in 64 bits
    // because it can pass the int the library takes; the largest offset accepted is 16,777,215.
    const uint64_t position = static_cast<uint64_t>(offset) * 128u;
    int r;
    if (position > 0x7FFFFFFF)
        r = -8;
    else if (mCacheMem && position < static_cast<uint64_t>(mCacheSize))
        r = SNDSTRM_queuemem(mHandle, flags, mCacheMem, static_cast<int>(position));
    else
        r = SNDSTRM_queuefile(mHandle, flags, mPath, static_cast<int>(position));
    // Returns before the list is shifted, so a request the library refused leaves the recorded
    // ones in place.
    if (r < 0) {
        mUpdateStatus = 1;
        UpdateSendGain();
        return r;
    }
    // Runs from the back so that no entry is overwritten before it is copied; the oldest one drops
    // out.
    for (int i = mMaxRequests - 1; i > 0; --i)
        mRequests[i] = mRequests[i - 1];
    // Counts the new request plus the used entries behind it. With 3 entries and one older
    // request, entry 2 is free and the count is 2; with no free entry it is 3.
    mActiveRequests = mMaxRequests;
    for (int i = 1; i < mMaxRequests; ++i)
        if (mRequests[i].requesthandle < 0) {
            mActiveRequests = i;
            break;
        }
    mRequests[0] = PATHQUEUEINFO{static_cast<int>(duration), r, 0, node, beat - 1};
    // Closed until the next CheckStatus has seen how far the new request is buffered.
    mStatus.readyforrequest = 0;
    mUpdateStatus = 1;
    UpdateSendGain();
    return r;
}

// In the critical section while a stream plays: the timer pass checks on
// the driver's thread, a caller of PATH_trackstatus on its own.
void PathTrackSndStream::CheckStatus() {
    // Without a stream, the zeroed readyforrequest stays 0, so the track takes no request.
    if (mHandle < 0) {
        std::memset(&mStatus, 0, sizeof(mStatus));
        mStatus.playingnode = -1;
        mStatus.currentrequest = -1;
        mStatus.currentnode = -1;
        return;
    }
    PathSndCritical critical;
    std::memset(&mStatus, 0, sizeof(mStatus));
    mStatus.playingnode = -1;
    mStatus.currentrequest = -1;
    mStatus.currentnode = -1;
    mStatus.readyforrequest = 1;
    mUpdateStatus = 1;
    SNDSTREAMSTATUS stream{};
    if (SNDSTRM_status(mHandle, &stream) >= 0 && stream.outstandingrequests >= mMaxRequests)
        mStatus.readyforrequest = 0;
    // Goes from newest to oldest, so the oldest live request writes last and becomes the playing
    // node. If the newest waits with 2000 ms and the older one has 500 left, timeremaining is 2500
    // and timeleftinnode 500.
    for (int i = 0; i < mMaxRequests; ++i) {
        PATHQUEUEINFO &q = mRequests[i];
        if (q.requesthandle < 0)
            continue;
        q.timeremaining = 0;
        SNDREQUESTSTATUS rs{};
        // A request the library cannot report on is treated like a finished one, and its entry is
        // freed below.
        const int state = SNDSTRM_requeststatus(q.requesthandle, &rs) < 0 ? 3 : rs.state;
        if (state == 1) {
            q.timeremaining = q.duration;
            mStatus.timeremaining += q.duration;
            mStatus.timebuffered += rs.timebuffered;
            mStatus.readyforrequest = 0;
        } else if (state == 0 || state == 2) {
            // Both times at 0 mean that there is no position yet; the full duration stands in, so
            // the request does not look finished.
            q.timeremaining = rs.currenttime == 0 && rs.timetoend == 0 ? q.duration : rs.timetoend;
            mStatus.timeremaining += q.timeremaining;
            mStatus.timebuffered += rs.timebuffered;
            mStatus.timeleftinnode = static_cast<unsigned int>(q.timeremaining);
            // While the rest of this request is not fully buffered, the track is not ready for
            // another.
            if (rs.timebuffered < rs.timetoend)
                mStatus.readyforrequest = 0;
        } else {
            q.requesthandle = -1;
            q.node = -1;
        }
        if (q.requesthandle >= 0 && q.node >= 0) {
            mStatus.playingnode = q.node;
            mStatus.playingbeat = q.beat;
        }
    }
    // The current node is the newest one queued, which may still be waiting behind the playing
    // node.
    mStatus.currentnode = mRequests[0].node;
    mStatus.currentrequest = mRequests[0].requesthandle;
    mStatus.nodeduration = static_cast<unsigned int>(mRequests[0].duration);
    const int volume = SNDSTRM_getprogvol(mHandle);
    if (volume >= 0)
        mVolume = volume;
    mUpdateStatus = 0;
}

// Times follow the stream's rate: stretched or pitched, they last longer or shorter.
int PathTrackSndStream::GetPathStatus(PATHSTATUS *status) {
    // A local copy is scaled, because mStatus can be read again without a new check and would
    // otherwise be scaled twice.
    PATHSTATUS s;
    PathTrackSnd::GetPathStatus(&s);
    const int pitch = mSndPlayOpts->pitchmult, stretch = mSndPlayOpts->timemult;
    if (pitch != 4096 || stretch != 4096) {
        // 4096 is normal speed for both. Pitch 8192 with stretch 4096 gives 0.5, so 4000 ms become
        // 2000. At pitch 0, as when paused, the factor is 0 and the times become 0x7FFFFFFF, since
        // the node does not advance.
        const double f = pitch && stretch ? static_cast<double>(stretch) / pitch : 0.0;
        unsigned int *times[] = {&s.nodeduration,   &s.barduration,   &s.beatduration,
                                 &s.timeleftinnode, &s.timeleftinbar, &s.timeleftinbeat};
        for (unsigned int *t : times)
            *t = f == 0.0 ? 0x7FFFFFFFu : Scaled(*t, f);
        s.timebuffered = f == 0.0 ? 0x7FFFFFFF : Scaled(s.timebuffered, f);
        s.timeremaining = f == 0.0 ? 0x7FFFFFFF : Scaled(s.timeremaining, f);
    }
    if (status)
        *status = s;
    return 1;
}

// A negative request asks for the sum over the queue, 0 for the newest request. The times are at
// normal speed, without the scaling of GetPathStatus.
int PathTrackSndStream::TimeRemaining(int request) {
    if (request < 0)
        return mStatus.timeremaining;
    if (request < mMaxRequests && mRequests[request].requesthandle >= 0)
        return mRequests[request].timeremaining;
    return -8;
}

void PathTrackSndStream::UpdateSendGain() {
    if (mHandle < 0)
        return;
    // Gain 1.0, dry level 127 and volume 64 give 64 / 127, about 0.504. This level applies when no
    // channel set is routed.
    const float level =
        GetGain() * static_cast<float>(GetDryLevel()) / 127.0f * static_cast<float>(GetVolume()) / 127.0f;
    PathSndCritical critical;
    if (mNumChannelSets == 0) {
        SNDSTRM_setvol(mHandle, -1, level);
        return;
    }
    for (int i = 0; i < mMaxChannelSets; ++i)
        if (mChannelSets[i].channelset >= 0)
            SetChannelsVolume(static_cast<short>(i), mChannelSets[i].volume, -1, -1, -1);
}

int PathTrackSndStream::SetChannelsVolume(short set, int a, int, int, int) {
    int r = 0;
    PathSndCritical critical;
    for (int i = 0; i < mMaxChannelSets; ++i) {
        // Set -1 addresses every set.
        if (set != -1 && set != i)
            continue;
        SndChannelSet &s = mChannelSets[i];
        for (int c = 0; c < s.numsourcechannels; ++c) {
            // Volume 64 at gain 0.5 gives about 0.252. What is stored below is the 64, without the
            // gain, so a later gain change can start from it again.
            r = SNDSTRM_setvol(mHandle, s.sourcechannels[c], GetGain() * static_cast<float>(a) / 127.0f);
            if (r < 0)
                break;
        }
        s.volume = a;
    }
    return r;
}

// Every source channel of the set takes the set's angle (in 1/16,384 turns).
int PathTrackSndStream::SetChannelsPosition(short set, int a, int, int, int) {
    int r = 0;
    PathSndCritical critical;
    for (int i = 0; i < mMaxChannelSets; ++i) {
        if (set != -1 && set != i)
            continue;
        SndChannelSet &s = mChannelSets[i];
        // A negative angle keeps the stored one and sends it again.
        if (a >= 0)
            s.azimuth = a;
        // 2048 * 360 / 16384 = 45 degrees.
        const float degrees = static_cast<float>(s.azimuth) * 360.0f / 16384.0f;
        for (int c = 0; c < s.numsourcechannels; ++c) {
            r = SNDSTRM_setazimuth(mHandle, s.sourcechannels[c], degrees);
            if (r < 0)
                break;
        }
    }
    return r;
}

int PathTrackSndStream::SetDryLevel(int level) {
    const int r = SNDSTRM_drylevel(mHandle, level);
    mDryLevel = level;
    return r;
}

int PathTrackSndStream::SetFXSendLevel(int bus, int level) {
    const int r = SNDSTRM_fxlevel(mHandle, bus, level);
    mFXSendLevel = level;
    return r;
}

int PathTrackSndStream::SetPitchMult(int mult) {
    // Unchanged is no failure; a multiplier out of range is.
    if (const int checked = PathTrackSnd::SetPitchMult(mult))
        return checked < -1 ? checked : 0;
    const int r = SNDSTRM_pitchmult(mHandle, mult);
    // GetPathStatus scales its times by this value, so it has to change together with the stream's
    // pitch.
    mSndPlayOpts->pitchmult = static_cast<uint16_t>(mult);
    mPitchMult = mult;
    return r;
}

int PathTrackSndStream::SetStretchMult(int mult) {
    if (const int checked = PathTrackSnd::SetStretchMult(mult))
        return checked < -1 ? checked : 0;
    const int r = SNDSTRM_timemult(mHandle, mult);
    mSndPlayOpts->timemult = static_cast<uint16_t>(mult);
    return r;
}

void PathTrackSndStream::SetFilePath(char *path) {
    std::memset(mPath, 0, sizeof(mPath));
    // Copies at most 127 characters; the last byte keeps the zero from the memset, so a longer
    // path is cut but still terminated.
    if (path)
        std::strncpy(mPath, path, sizeof(mPath) - 1);
}

// Keeps the pointer without copying, so the memory must outlive the requests played from it. A
// null pointer sends Play back to the file.
void PathTrackSndStream::StreamCache(char *memory, int size) {
    mCacheMem = memory;
    mCacheSize = size;
}

void PathTrackSndStream::GetStreamCache(char *&memory, int &size, int &x) {
    memory = mCacheMem;
    size = mCacheSize;
    x = 0;
}

int PathTrackSndStream::ModifyHold(int hold) {
    // Acts on the newest request; the older ones in the queue keep their hold.
    return SNDSTRM_modifyhold(mRequests[0].requesthandle, hold);
}

} // namespace Path
