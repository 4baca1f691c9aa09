#pragma once
// The track implementations on the sound library: their common base (levels,
// pitch, stretch, pause, status arithmetic, channel sets), the bank track
// that plays a node as a patch of a sub-bank, and the stream track that
// plays a node as a region of the track's stream. Every call on a playing
// voice or stream is made inside the sound library's critical section: the
// timer pass runs on the sound driver's thread.

#include "path/source/library/cmn/pathtrackimp.hpp"

#include <cstdint>

struct SNDPLAYOPTS;

namespace Path {

// The sound library's critical section for the life of the object.
struct PathSndCritical {
    PathSndCritical();
    ~PathSndCritical();
    PathSndCritical(const PathSndCritical &) = delete;
    PathSndCritical &operator=(const PathSndCritical &) = delete;
};

class ChannelSet {
public:
    ChannelSet();
    virtual ~ChannelSet() {}
    virtual void Reset();

    int16_t channelset = -1; // -1: free; else the first source channel routed
    uint8_t numsourcechannels = 0;
    uint8_t numtargetchannels = 0;
    uint8_t sourcechannels[64] = {};
    uint8_t targetchannels[64] = {};
    float frontAngle = 45.0f;
    float rearAngle = 135.0f;
    ChannelNormalization normalization = CHANNELNORM_UNIT;
};

// Angles in 1/16,384 of a turn (2048 = 45 degrees).
class SndChannelSet : public ChannelSet {
public:
    int volume = 0;
    int azimuth = 0;
    int frontangle = 2048;
    int rearangle = 6144;
};

class PathTrackSnd : public IPathTrack {
public:
    explicit PathTrackSnd(int channelsets);
    ~PathTrackSnd() override;
    // False when the track could not get its play options or channel sets.
    bool IsMade() const { return mSndPlayOpts && mChannelSets; }

    void UpdateStatus() override { mUpdateStatus = 1; }
    int Pause(int on) override;
    int GetPathStatus(PATHSTATUS *status) override;
    int ReadyForNewRequest() override;
    int TimeBuffered() override { return mStatus.timebuffered; }
    int SetGain(float gain) override;
    int SetVolume(int volume) override;
    void GetChannelsVolume(short set, int &a, int &b, int &c, int &d) override;
    void GetChannelsPosition(short set, int &a, int &b, int &c, int &d) override;
    void RouteChannels(short set, int first, ...) override;
    void RemoveChannelSet(short set) override;
    void AddChannelSet(short set, short targets, float front, float rear,
                       ChannelNormalization normalization) override;
    int SetDryLevel(int) override { return 0; }
    int SetFXSendLevel(int, int) override { return 0; }
    int GetPitchMult() override;
    int SetPitchMult(int mult) override;
    int GetStretchMult() override;
    int SetStretchMult(int mult) override;
    void SetName(const char *name) override;
    void StreamCache(char *, int) override {}
    void GetStreamCache(char *&, int &, int &) override {}
    int ModifyHold(int) override { return -1; }
    virtual void UpdateSendGain() {}

    char mName[16];
    char mPath[128];
    SNDPLAYOPTS *mSndPlayOpts = nullptr;
    int mPitchMult = 0;
    char *mBuffer = nullptr;
    SndChannelSet *mChannelSets = nullptr;
    int mMaxChannelSets = 0;
    int mNumChannelSets = 0;

protected:
    SndChannelSet *Set(short set) { return set >= 0 && set < mMaxChannelSets ? &mChannelSets[set] : nullptr; }
};

// One play request of a track.
struct PATHQUEUEINFO {
    int duration;
    int requesthandle; // -1: free
    int timeremaining;
    int node;
    int beat;
};

class PathTrackSndBank : public PathTrackSnd {
public:
    explicit PathTrackSndBank(int subbanks);
    ~PathTrackSndBank() override;
    bool IsMade() const { return PathTrackSnd::IsMade() && (mMaxSubBanks == 0 || mSubBanks); }

    int Stop() override;
    void CheckStatus() override;
    int TimeRemaining(int request) override;
    int Play(int node, unsigned int offset, int beat, int flags, unsigned int duration) override;
    int SetChannelsVolume(short, int, int, int, int) override { return -8; }
    int SetChannelsPosition(short, int, int, int, int) override { return -8; }
    int SetDryLevel(int level) override;
    int SetFXSendLevel(int bus, int level) override;
    int SetPitchMult(int mult) override;
    int SetStretchMult(int mult) override;
    PATHSUBBANKSTATUS *GetSubBankPtr(int n) override;
    PATHSUBBANKSTATUS *GetAvailSubBankPtr() override;
    int AddSubBank(int n, void *data) override;
    int AddSubBankDone(int n) override;
    int DetachSubBankHeader(int n, int freeable) override;
    int RemoveSubBank(int n) override;
    void UpdateSendGain() override;
    virtual int AttachSubBank(int n, int bankhandle);
    virtual int DetachSubBank(int n);

    int mPatchNum = -1;
    int mFXBus = 0;
    PATHQUEUEINFO mRequest{0, -1, 0, -1, 0};
};

class PathTrackSndStream : public PathTrackSnd {
public:
    explicit PathTrackSndStream(int requests);
    ~PathTrackSndStream() override;
    bool IsMade() const { return PathTrackSnd::IsMade() && mRequests; }

    int Stop() override;
    void CheckStatus() override;
    int GetPathStatus(PATHSTATUS *status) override;
    int TimeRemaining(int request) override;
    int Play(int node, unsigned int offset, int beat, int flags, unsigned int duration) override;
    int SetChannelsVolume(short set, int a, int b, int c, int d) override;
    int SetChannelsPosition(short set, int a, int b, int c, int d) override;
    int SetDryLevel(int level) override;
    int SetFXSendLevel(int bus, int level) override;
    int SetPitchMult(int mult) override;
    int SetStretchMult(int mult) override;
    void SetFilePath(char *path) override;
    void StreamCache(char *memory, int size) override;
    void GetStreamCache(char *&memory, int &size, int &x) override;
    int ModifyHold(int hold) override;
    void UpdateSendGain() override;
    virtual int AttachStreamInstance(int handle, char *buffer);
    virtual int DetachStreamInstance(char *&buffer);

    PATHQUEUEINFO *mRequests = nullptr; // index 0 is the newest
    char *mCacheMem = nullptr;
    int mCacheSize = 0;
};

} // namespace Path
