#pragma once
// Granular playback of one engine recording: the voice plays the recording
// at its own rate in 11 ms packets of a packet player; whenever the played
// position drifts a whole engine cycle from the wanted one, playback jumps
// by whole cycles with a 0.5 ms crossfade, so the wave stays in phase.
//
// The release callback runs on the sound driver's thread. The main thread
// changes the shared fields inside the sound library's lock; what the
// callback reads without it and the main thread writes is atomic.

#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

#include <atomic>

class SlivraSynthesis : public AudioMemBase {
public:
    SlivraSynthesis(void *workspace, int size);
    ~SlivraSynthesis() override;

    static int GetMemblockSize();

    bool SetSynthData(SlivraSynthData &data);
    int StartSynthesis(float frequency, void *workspace, int size);
    int UpdateFrequency(float frequency, float glideMs);
    float GetCurrentPitch() const;
    int StopSynthesis();
    void SetStereo(bool stereo) { mStereo = stereo; }

    static void PacketReleaseCallback(void *packetBuffer, void *self);
    void HandlePacketRelease(short *buffer);

    short *mPacketData[2] = {nullptr, nullptr};
    int mMaxPacketSize = 0;
    int mNoJumpSize = 0;
    int mPacketSize = 0;
    int mOverlapSize = 0;
    int mPacketHandle = -1;
    int mSndHandle = -1;
    std::atomic<int> mSampleRate{0};
    SlivraSynthData *mSynthData = nullptr;
    int mPlaybackPos = 0;
    int mCurrentPos = 0;
    std::atomic<int> mTargetPos{0};
    std::atomic<int> mPacketCountdown{1};
    int mNoJumpRemaining = 0;
    std::atomic<float> mCurrentCycle{0.0f};
    bool mStereo = false;

private:
    void Submit(short *buffer, int samples);
};
