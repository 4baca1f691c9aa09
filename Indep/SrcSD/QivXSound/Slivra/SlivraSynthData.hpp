#pragma once
// One granular engine recording ("Slvr" image) held in memory: a sweep of
// the engine from its lowest to its highest speed, a map from target speed
// to sample position, a map of where each engine cycle starts, and the
// samples in independent 19-byte blocks of 32. The image is not owned; one
// block is kept decoded, so one data object serves one synthesizer.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

// The file's header, little-endian; the maps and blocks follow it.
struct SlivraHeader {
    char id[4];
    uint16_t ver;
    int16_t flags;
    float minFrequency;
    float maxFrequency;
    int32_t segCount;
    int32_t cycleCount;
    int32_t sampleCount;
    int32_t sampleRate;
};
static_assert(sizeof(SlivraHeader) == 32);

class SlivraSynthData : public AudioMemBase {
public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kBlockBytes = 19;
    static constexpr int kBlockSamples = 32;
    // The highest rate whose packet and crossfade fit the standard workspace.
    static constexpr int kMaxSampleRate = 48045;

    // Binds an image of `size` bytes; false (and nothing bound) when the
    // image is not one this reader can play safely (`Problem` says why).
    bool BindToData(void *image, int size);
    const char *Problem() const { return mProblem; }

    float GetMinFrequency() const { return mMinFrequency; }
    float GetMaxFrequency() const { return mMaxFrequency; }
    int GetSampleRate() const { return mSampleRate; }
    int GetSampleCount() const { return mSampleCount; }
    int GetCycleCount() const { return mCycleCount; }

    int FrequencyToSample(float f) const;
    int CycleToSample(float c) const;
    // Length in samples of the cycle at c, interpolated between centred
    // differences.
    float CyclePeriod(float c) const;
    float SampleToCycle(int s) const;
    // Decodes count samples from start; false when the range leaves the
    // recording.
    bool GetSamples(int start, int count, short *out);

    // The 32 samples of one block (silence for a block whose filter is
    // beyond the four predictors).
    static void DecodeBlock(const uint8_t *block, float out[kBlockSamples]);

    float mMinFrequency = 0.0f;
    float mMaxFrequency = 0.0f;
    int mSegCount = 0;
    int mCycleCount = 0;
    int mSampleCount = 0;
    int mSampleRate = 0;
    const int32_t *mFreqPos = nullptr;
    const int32_t *mCyclePos = nullptr;
    const uint8_t *mSampleData = nullptr;
    float mMinPeriod = 0.0f;
    int mCurrentBlock = -1;
    float mSample[kBlockSamples] = {};

private:
    void Clear();
    void DecodeBlock(int block);
    int Freq(int i) const;
    int Cycle(int i) const;

    char mProblem[96] = {};
};
