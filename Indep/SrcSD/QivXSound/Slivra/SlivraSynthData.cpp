/*
 * Checks a granular recording in memory and converts between its scales: speed to sample by one
 * map, sample to engine cycle and back by the other. BindToData has to succeed first; it tests
 * every map entry, and the lookups then read the maps through Freq and Cycle without testing them
 * again. GetSamples decodes ADPCM blocks into mSample and remembers the block number in
 * mCurrentBlock, so reading samples changes the object while the position lookups do not.
 */
#include "QivXSound/Slivra/SlivraSynthData.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The four predictor pairs of CD-ROM XA ADPCM, in 64ths.
constexpr float kK1[4] = {0.0f / 64.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f};
constexpr float kK2[4] = {0.0f / 64.0f, 0.0f / 64.0f, -52.0f / 64.0f, -55.0f / 64.0f};

// Builds the value byte by byte, so neither the alignment of p nor the byte order of the machine
// matters; the memcpy keeps the bits of a negative number.
int32_t ReadS32(const uint8_t *p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    int32_t s;
    std::memcpy(&s, &v, sizeof(s));
    return s;
}

// Rounds to the nearest integer, halves away from zero.
int Round(float v) {
    return static_cast<int>(std::round(v));
}

// Truncates toward zero into the 16-bit range.
short ToSample(float v) {
    // Written as a negated comparison so that a NaN also ends here and never reaches the cast to
    // int.
    if (!(v > -32768.0f))
        return -32768;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<short>(static_cast<int>(v));
}

// The packet and crossfade of a rate, as the synthesizer sizes them.
int PacketAndOverlap(int rate) {
    // At 44100 Hz this is 485 + 22 = 507 samples; at kMaxSampleRate it is 528 + 24 = 552, the
    // limit BindToData tests.
    return Round(static_cast<float>(rate) * 0.011f) + Round(static_cast<float>(rate) * 0.0005f);
}

} // namespace

// Leaves mProblem alone, so the reason a refusal has just written survives the reset.
void SlivraSynthData::Clear() {
    mMinFrequency = mMaxFrequency = 0.0f;
    mSegCount = mCycleCount = mSampleCount = mSampleRate = 0;
    mFreqPos = mCyclePos = nullptr;
    mSampleData = nullptr;
    mMinPeriod = 0.0f;
    mCurrentBlock = -1;
}

// The map pointers are used for address arithmetic only; the read goes through ReadS32 because the
// image may not be aligned.
int SlivraSynthData::Freq(int i) const {
    return ReadS32(reinterpret_cast<const uint8_t *>(mFreqPos + i));
}

int SlivraSynthData::Cycle(int i) const {
    return ReadS32(reinterpret_cast<const uint8_t *>(mCyclePos + i));
}

bool SlivraSynthData::BindToData(void *image, int size) {
    Clear();
    mProblem[0] = 0;
    auto refuse = [this](const char *what) {
        std::snprintf(mProblem, sizeof(mProblem), "%s", what);
        Clear();
        return false;
    };
    const auto *p = static_cast<const uint8_t *>(image);
    if (!p || size < kHeaderSize)
        return refuse("shorter than its header");
    SlivraHeader h;
    std::memcpy(&h, p, sizeof(h));
    if (std::memcmp(h.id, "Slvr", 4) != 0 || p[4] != '2')
        return refuse("not granular data of version 2");
    const float minF = h.minFrequency, maxF = h.maxFrequency;
    const int32_t n = h.segCount, c = h.cycleCount, samples = h.sampleCount, rate = h.sampleRate;
    if (n < 1 || c < 1 || samples < 1)
        return refuse("no segments, cycles or samples");
    if (rate < 1 || rate > kMaxSampleRate || PacketAndOverlap(rate) > 552)
        return refuse("a sample rate the synthesizer cannot play");
    if (!std::isfinite(minF) || !std::isfinite(maxF) || !(maxF > minF))
        return refuse("its highest frequency is not above its lowest");
    // Sizes in 64 bits: counts near the limit must not wrap.
    const int64_t maps = 4 * (static_cast<int64_t>(n) + 1) + 4 * (static_cast<int64_t>(c) + 1);
    // Rounds up, since a partly used last block is still stored whole: 33 samples take 2 blocks,
    // 38 bytes.
    const int64_t blocks = (static_cast<int64_t>(samples) + kBlockSamples - 1) / kBlockSamples;
    if (kHeaderSize + maps + blocks * kBlockBytes > size)
        return refuse("its maps or sample blocks run past the end of the file");
    const uint8_t *freq = p + kHeaderSize;
    // The size check above has passed, so these int offsets are no larger than `size` and cannot
    // overflow.
    const uint8_t *cyc = freq + 4 * (n + 1);
    for (int i = 0; i <= n; ++i) {
        const int32_t e = ReadS32(freq + 4 * i);
        if (e < 0 || e >= samples)
            return refuse("a frequency map entry outside the samples");
    }
    // Starts at an upper bound: no cycle can be longer than the whole recording.
    float minPeriod = static_cast<float>(samples);
    for (int i = 0; i <= c; ++i) {
        const int32_t e = ReadS32(cyc + 4 * i);
        // A cycle entry may equal the sample count, unlike a frequency entry: the last one marks
        // the end of the last cycle, not a sample to play.
        if (e < 0 || e > samples)
            return refuse("a cycle map entry outside the samples");
        if (i > 0) {
            const int32_t prev = ReadS32(cyc + 4 * (i - 1));
            // Strict ascent makes every cycle at least one sample long, so the divisions by a
            // cycle length or by mMinPeriod in the lookups never divide by zero.
            if (e <= prev)
                return refuse("its cycle map does not ascend");
            const float d = static_cast<float>(e - prev);
            if (d < minPeriod)
                minPeriod = d;
        }
    }
    mMinFrequency = minF;
    mMaxFrequency = maxF;
    mSegCount = n;
    mCycleCount = c;
    mSampleCount = samples;
    mSampleRate = rate;
    mFreqPos = reinterpret_cast<const int32_t *>(freq);
    mCyclePos = reinterpret_cast<const int32_t *>(cyc);
    mSampleData = cyc + 4 * (c + 1);
    mMinPeriod = minPeriod;
    mCurrentBlock = -1;
    return true;
}

int SlivraSynthData::FrequencyToSample(float f) const {
    if (mSegCount < 1)
        return 0;
    if (!(f > mMinFrequency))
        return Freq(0);
    if (f >= mMaxFrequency)
        return Freq(mSegCount);
    // Segments are equally wide in frequency. With a range of 1000 to 7000 and 3 segments, 4000
    // gives x = 1.5, halfway between entries 1 and 2.
    const float x = static_cast<float>(mSegCount) * (f - mMinFrequency) / (mMaxFrequency - mMinFrequency);
    int i = static_cast<int>(std::floor(x));
    // Rounding can lift x to mSegCount for a frequency just under the highest; entry i + 1 would
    // then lie past the map.
    if (i >= mSegCount)
        i = mSegCount - 1;
    const int a = Freq(i), b = Freq(i + 1);
    return a + Round((x - static_cast<float>(i)) * static_cast<float>(b - a));
}

// Inverse of SampleToCycle, up to rounding to a whole sample. If cycle 2 starts at 1000 and cycle
// 3 at 1200, c = 2.25 gives 1050. Values outside the map are held at its ends.
int SlivraSynthData::CycleToSample(float c) const {
    if (mCycleCount < 1)
        return 0;
    if (!(c > 0.0f))
        return Cycle(0);
    if (c >= static_cast<float>(mCycleCount))
        return Cycle(mCycleCount);
    int i = static_cast<int>(std::floor(c));
    if (i >= mCycleCount)
        i = mCycleCount - 1;
    const int a = Cycle(i), b = Cycle(i + 1);
    return a + Round((c - static_cast<float>(i)) * static_cast<float>(b - a));
}

float SlivraSynthData::CyclePeriod(float c) const {
    const int C = mCycleCount;
    if (C < 1)
        return 0.0f;
    // One cycle has one length.
    if (C == 1)
        return static_cast<float>(Cycle(1) - Cycle(0));
    if (!(c > 0.0f))
        c = 0.0f;
    int i = static_cast<int>(std::floor(c));
    float p0, p1;
    // Each whole cycle number gets the mean of the lengths on its two sides, and c is blended
    // between two such values. With starts 0, 100, 220 and 360, c = 1.5 blends 110 and 130 to 120.
    // The first and last boundaries have a neighbour on one side only and use that cycle's own
    // length.
    if (i < 1) {
        p0 = static_cast<float>(Cycle(1) - Cycle(0));
        p1 = static_cast<float>(Cycle(2) - Cycle(0)) / 2.0f;
    } else if (i < C - 1) {
        p0 = static_cast<float>(Cycle(i + 1) - Cycle(i - 1)) / 2.0f;
        p1 = static_cast<float>(Cycle(i + 2) - Cycle(i)) / 2.0f;
    } else {
        if (i >= C) {
            c = static_cast<float>(C);
            i = C - 1;
        }
        p0 = static_cast<float>(Cycle(C) - Cycle(C - 2)) / 2.0f;
        p1 = static_cast<float>(Cycle(C) - Cycle(C - 1));
    }
    return p0 + (c - static_cast<float>(i)) * (p1 - p0);
}

float SlivraSynthData::SampleToCycle(int s) const {
    const int C = mCycleCount;
    if (C < 1 || s <= Cycle(0))
        return 0.0f;
    if (s >= Cycle(C))
        return static_cast<float>(C);
    // Interpolation search: s lies in [e(lo), e(hi)); no cycle is shorter
    // than the shortest, which bounds each step.
    int lo = 0, hi = C, g = 0;
    // Each pass guesses g in proportion to the distance and, on a miss, drops at least cycle g
    // from the range, so the pass count is bounded. With starts 0, 100, 220 and 360, s = 150
    // guesses 1.25, hits cycle 1 at once and returns 1 + 50/120, about 1.42.
    for (int pass = 0; pass <= C; ++pass) {
        const float span = static_cast<float>(Cycle(hi) - Cycle(lo));
        g = lo + static_cast<int>(
                     std::floor(static_cast<float>(s - Cycle(lo)) / span * static_cast<float>(hi - lo)));
        if (g < lo)
            g = lo;
        if (g > hi - 1)
            g = hi - 1;
        if (Cycle(g) <= s && s < Cycle(g + 1))
            break;
        if (Cycle(g + 1) <= s) {
            lo = g + 1;
            // The extra 1 is needed because hi must start strictly after s, and s may fall exactly
            // on a boundary.
            const int reach =
                g + static_cast<int>(std::ceil(static_cast<float>(s - Cycle(g)) / mMinPeriod)) + 1;
            if (reach < hi)
                hi = reach;
        } else {
            const int back = g - static_cast<int>(std::ceil(static_cast<float>(Cycle(g) - s) / mMinPeriod));
            if (back > lo)
                lo = back;
            hi = g;
        }
        // Keeps the range at least one cycle wide, so the next span is not zero.
        if (hi <= lo)
            hi = lo + 1;
    }
    return static_cast<float>(g) +
           static_cast<float>(s - Cycle(g)) / static_cast<float>(Cycle(g + 1) - Cycle(g));
}

// A block is 4 header bytes and 15 bytes holding 30 four-bit codes. The first two samples are
// stored directly, so prediction needs nothing from the block before and blocks can be decoded in
// any order.
void SlivraSynthData::DecodeBlock(const uint8_t *b, float out[kBlockSamples]) {
    const int filter = b[0] & 0x0F;
    if (filter > 3) {
        for (int k = 0; k < kBlockSamples; ++k)
            out[k] = 0.0f;
        return;
    }
    const int shift = b[2] & 0x0F;
    // The low half of this byte is the filter number, so the stored sample loses its lowest 4
    // bits: bytes 0x31, 0x12 give filter 1 and sample 0x1230, or 4656.
    out[0] = static_cast<float>(static_cast<int8_t>(b[1]) * 256 + (b[0] & 0xF0));
    out[1] = static_cast<float>(static_cast<int8_t>(b[3]) * 256 + (b[2] & 0xF0));
    const float k1 = kK1[filter], k2 = kK2[filter];
    for (int k = 2; k < kBlockSamples; ++k) {
        const uint8_t byte = b[4 + (k - 2) / 2];
        const int nibble = (k & 1) ? byte & 0x0F : byte >> 4;
        const int code = nibble >= 8 ? nibble - 16 : nibble;
        // Shifts of 13 to 15 would need a negative shift count, so they add nothing and leave the
        // prediction alone.
        const float d = shift <= 12 ? static_cast<float>(code * (1 << (12 - shift))) : 0.0f;
        // History stays in unrounded, unclamped floats; ToSample limits only what is handed out.
        // With filter 1, shift 8, code -1 and a previous sample of 640, the result is -16 + 600 =
        // 584.
        out[k] = d + k1 * out[k - 1] + k2 * out[k - 2];
    }
}

void SlivraSynthData::DecodeBlock(int block) {
    DecodeBlock(mSampleData + static_cast<int64_t>(block) * kBlockBytes, mSample);
    mCurrentBlock = block;
}

bool SlivraSynthData::GetSamples(int start, int count, short *out) {
    if (!mSampleData || start < 0 || count < 0 || static_cast<int64_t>(start) + count - 1 >= mSampleCount)
        return false;
    int block = start / kBlockSamples, at = start % kBlockSamples;
    // A request that begins in the block decoded last, as consecutive reads often do, uses it
    // again. After BindToData the number is -1, which matches no block.
    if (block != mCurrentBlock)
        DecodeBlock(block);
    for (int k = 0; k < count; ++k) {
        if (at == kBlockSamples) {
            DecodeBlock(++block);
            at = 0;
        }
        out[k] = ToSample(mSample[at++]);
    }
    return true;
}
