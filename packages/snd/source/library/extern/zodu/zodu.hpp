#pragma once
// The block decoders of the mixer's compressed samples: QivXA ADPCM (28
// samples per 15-byte block, or 61-byte raw blocks) and MT linear
// prediction (432-sample frames). Each is fed one block of data with the
// samples it holds and drained in any amounts; neither reads past the data
// it was fed.

#include <cstddef>
#include <cstdint>

namespace Snd {

extern void *(*ZODUNew)(unsigned int size);
extern void (*ZODUDelete)(void *block);
void ZODUSetNew(void *(*fn)(unsigned int));
void ZODUSetDelete(void (*fn)(void *));

struct QIVXAVARSF {
    int32_t residual;
    int32_t numsamples;
    int32_t sampledatasize;
    float *presidue;
    float xablockprev[2];
    float xablock[30];
};

struct MXAPACKETF {
    int32_t numframes;
    float sample1;
    float sample2;
    const uint8_t *psrc;
    float *pdst;
    const uint8_t *psrcend; // the end of the fed data
};

struct XAFSTATE {
    float sample1;
    float sample2;
};
static_assert(sizeof(XAFSTATE) == 8);

void decodexac(MXAPACKETF *p);

class CQivXABLKDecf {
public:
    CQivXABLKDecf();
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block);
    int Feed(void *src, int datasize, int numsamples);
    int Decode(float **dst, int n);
    XAFSTATE GetState() const;
    void SetState(const XAFSTATE *state);

private:
    void (*decodexa)(MXAPACKETF *);
    QIVXAVARSF xav;
    MXAPACKETF xap;
};

struct MTFSTATE {
    uint32_t shiftreg;
    uint32_t bufframes;
    int32_t doWholeInit;
};
static_assert(sizeof(MTFSTATE) == 12);

constexpr int MT_FRAME = 432;
constexpr int MT_HISTORY = 324;

struct UTALKSTATE_ZODU {
    const uint8_t *dataptr;
    uint32_t shiftreg;
    int32_t bitcount;
    int32_t mode;
    int32_t voicing_threshold;
    // stepval (64), coeff (12), output (12), history (324) and data (432)
    // in one array: the excitation of long pitch lags reaches below history.
    float mem[64 + 12 + 12 + MT_HISTORY + MT_FRAME];
    float *stepval() { return mem; }
    float *coeff() { return mem + 64; }
    float *output() { return mem + 76; }
    float *history() { return mem + 88; }
    float *data() { return mem + 88 + MT_HISTORY; }
};

class CMTBLKDecf {
public:
    CMTBLKDecf();
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block);
    int Feed(void *src, int datasize, int numsamples);
    int Decode(float **dst, int n);
    MTFSTATE GetState() const;
    void SetState(const MTFSTATE *state, int unused);
    void SetCodecVersion(int version);

    // The decoder's parts, open to the tests.
    void initmut();
    void decodemut();
    uint32_t ReadBits(int n);
    void StartBits(const uint8_t *at);

private:
    void readsamples(float *work, int count, int stride, bool table);
    void Trailer();

    UTALKSTATE_ZODU mutstate;
    uint32_t mbufframes;
    const uint8_t *mpSrc;
    [[maybe_unused]] float *mpDst; // kept in the decoder's state record; not read by this decoder
    int16_t mRawframes;
    int16_t mOffset;
    int32_t mRemainingSamples;
    int32_t mSampleDataSize;
    int32_t mdoWholeInit;
    int32_t mHasPCMData;
    int32_t mCodecVersion;
    const uint8_t *mpEnd; // the end of the fed data
    int32_t mOverrun;     // the stream ran past it: silence from there on
    int32_t mPhantom;     // bytes past the end in the bit register
};

// Reflection coefficients to the 12 predictor coefficients of the synthesis filter.
void reftolpc(const float *k, float *a);

} // namespace Snd
