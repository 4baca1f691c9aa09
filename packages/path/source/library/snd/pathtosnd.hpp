#pragma once
// The sound adapter: registers the engine's timer pass with the sound
// driver and makes the track implementations that play through the sound
// library.

#include "path/source/library/cmn/pathmem.hpp"

namespace Path {

class IPathTrack;

class IPathToSnd : public PathAllocated {
public:
    virtual ~IPathToSnd() {}
    virtual int CreateStreamTrack(IPathTrack **out, int requests, float seconds, int bytesperms) = 0;
    virtual int CreateBankTrack(IPathTrack **out, int subbanks) = 0;
    virtual void GetDefaultPlayOpts(void *opts) = 0;

    static IPathToSnd *sndimp;
};

class PathToSnd : public IPathToSnd {
public:
    PathToSnd();
    ~PathToSnd() override;
    int CreateStreamTrack(IPathTrack **out, int requests, float seconds, int bytesperms) override;
    int CreateBankTrack(IPathTrack **out, int subbanks) override;
    void GetDefaultPlayOpts(void *opts) override;
};

} // namespace Path
