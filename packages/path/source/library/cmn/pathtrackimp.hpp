#pragma once
// The track implementation interface: what the engine asks of the object
// that plays a track's nodes (a voice of a sound bank or a region of a
// stream), with the behaviour of its base where it has one.

#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathmap.hpp"
#include "path/source/library/cmn/pathmem.hpp"

// One loaded or loading sub-bank of a bank track.
struct PATHSUBBANKSTATUS {
    Path::PATHSUBBANKINFO info; // copied when the load succeeded
    int subbanknum;             // -1: the slot is free
    int ready;
    int external; // the bank belongs to somebody else
    int bankhandle;
    char *filedata;
    int lastplaytime;
};

namespace Path {

class IPathTrack : public PathAllocated {
public:
    IPathTrack();
    virtual ~IPathTrack() {}
    virtual void SetTrackInfo(const PATHTRACKINFO *info) { mTrackInfo = info; }
    virtual void UpdateStatus() = 0;
    virtual int Stop() = 0;
    virtual int Pause(int on) = 0;
    virtual void CheckStatus() = 0;
    virtual int GetPathStatus(PATHSTATUS *status) = 0;
    virtual int ReadyForNewRequest() = 0;
    virtual int TimeRemaining(int request) = 0;
    virtual int TimeBuffered() = 0;
    virtual int Play(int node, unsigned int offset, int beat, int flags, unsigned int duration) = 0;
    virtual float GetGain() { return mGain; }
    virtual int SetGain(float gain) = 0;
    virtual int GetVolume() { return mVolume; }
    virtual int SetVolume(int volume) = 0;
    virtual void GetChannelsVolume(short set, int &a, int &b, int &c, int &d) = 0;
    virtual void GetChannelsPosition(short set, int &a, int &b, int &c, int &d) = 0;
    virtual int SetChannelsVolume(short set, int a, int b, int c, int d) = 0;
    virtual int SetChannelsPosition(short set, int a, int b, int c, int d) = 0;
    // Pairs (source, target) follow, ended by a negative source.
    virtual void RouteChannels(short set, int first, ...) = 0;
    virtual void RemoveChannelSet(short set) = 0;
    virtual void AddChannelSet(short set, short targets, float front, float rear,
                               ChannelNormalization normalization) = 0;
    virtual int GetDryLevel() { return mDryLevel; }
    virtual int SetDryLevel(int level) = 0;
    virtual int GetFXSendLevel(int) { return mFXSendLevel; }
    virtual int SetFXSendLevel(int bus, int level) = 0;
    virtual int GetPitchMult() = 0;
    virtual int SetPitchMult(int mult) = 0;
    virtual int GetStretchMult() = 0;
    virtual int SetStretchMult(int mult) = 0;
    virtual int GetHandle() { return mHandle; }
    virtual void *GetPlayOpts() { return mPlayOpts; }
    virtual void SetName(const char *name) = 0;
    virtual void SetFilePath(char *) {}
    virtual void StreamCache(char *memory, int size) = 0;
    virtual void GetStreamCache(char *&memory, int &size, int &x) = 0;
    virtual int ModifyHold(int hold) = 0;
    virtual int GetNumSubBanks();
    virtual int GetMaxSubBanks() { return mMaxSubBanks; }
    virtual PATHSUBBANKSTATUS *GetSubBankPtr(int) { return nullptr; }
    virtual PATHSUBBANKSTATUS *GetAvailSubBankPtr() { return nullptr; }
    virtual int AddSubBank(int, void *) { return -8; }
    virtual int AddSubBankDone(int) { return -8; }
    virtual int DetachSubBankHeader(int, int) { return -8; }
    virtual int RemoveSubBank(int) { return -8; }

    int mHandle = 0;
    int mStatusCode = 0;
    int mFXSendLevel = 0;
    float mGain = -1.0f; // not set yet: the first SetGain applies
    int mDryLevel = 127;
    int mVolume = 127;
    int mMaxRequests = 1;
    int mActiveRequests = 0;
    int mUpdateStatus = 1;
    void *mPlayOpts = nullptr;
    PATHSTATUS mStatus;
    const PATHTRACKINFO *mTrackInfo = nullptr;
    int mMaxSubBanks = 0;
    PATHSUBBANKSTATUS *mSubBanks = nullptr;
};

} // namespace Path
