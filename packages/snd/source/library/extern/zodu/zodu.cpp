// QivXA ADPCM and MT decoding.

#include "snd/source/library/extern/zodu/zodu.hpp"

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/extern/zodu/zodutables.hpp"
#include "snd/source/library/mix/sfilter.hpp"

#include <cstring>
#include <new>

namespace Snd {

// Decodes two compressed sample formats into floats, one fed block at a time. Feed takes a block
// and refuses another while samples of the last one are owed; Decode hands them out in amounts of
// any size and keeps what is left over for the next call. QivXA works on blocks of 28 samples, MT
// builds frames of 432 from a bit stream. Both give silence where the data runs out. The decoder
// objects are allocated through the two hooks below, which must be set first, or new yields null.
void *(*ZODUNew)(unsigned int) = nullptr;
void (*ZODUDelete)(void *) = nullptr;

void ZODUSetNew(void *(*fn)(unsigned int)) {
    ZODUNew = fn;
}

void ZODUSetDelete(void (*fn)(void *)) {
    ZODUDelete = fn;
}

namespace {

void *Allocate(size_t size) {
    // Null when the hook's heap is full: the caller refuses the voice.
    return ZODUNew ? ZODUNew(static_cast<unsigned>(size)) : nullptr;
}

void Release(void *block) {
    if (block && ZODUDelete)
        ZODUDelete(block);
}

int16_t Be16(const uint8_t *p) {
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

} // namespace

// QivXA.

void decodexac(MXAPACKETF *p) {
    // Each round writes a full 28 samples, so numframes must be a multiple of 28 and pdst must
    // have room for it.
    while (p->numframes > 0) {
        p->numframes -= 28;
        const uint8_t *b = p->psrc;
        const ptrdiff_t left = p->psrcend - b;
        // Raw block: marker, two history samples, 28 samples, 61 bytes in all. 0xEE cannot be
        // mistaken for a compressed header, whose filter number would be 14 while 3 is the
        // highest.
        if (left >= 61 && b[0] == 0xEE) {
            p->sample1 = Be16(b + 1);
            p->sample2 = Be16(b + 3);
            for (int i = 0; i < 28; ++i)
                p->pdst[i] = Be16(b + 5 + 2 * i);
            p->psrc += 61;
            p->pdst += 28;
            continue;
        }
        // Past the data there is no header byte to read.
        const int f = left >= 15 ? b[0] >> 4 : 15, s = left >= 15 ? b[0] & 15 : 15;
        if (left < 15 || f > 3 || s > 12) {
            // Outside the format (or past the data): a silent block.
            std::memset(p->pdst, 0, 28 * sizeof(float));
            p->sample1 = p->sample2 = 0.0f;
            p->psrc = left >= 15 ? b + 15 : p->psrcend;
            p->pdst += 28;
            continue;
        }
        const float k0 = xafilterf[f], k1 = xafilterf[4 + f];
        float s1 = p->sample1, s2 = p->sample2;
        for (int i = 0; i < 28; ++i) {
            // Fourteen data bytes hold the 28 codes, high nibble first. With s at 0 the code -8
            // gives -32768; s above 12 was refused earlier, so the shift is never negative.
            const int byte = b[1 + i / 2];
            const int nib = (i & 1) ? (byte & 15) : (byte >> 4);
            const int c = nib >= 8 ? nib - 16 : nib;
            const float d = static_cast<float>(c * (1 << (12 - s)));
            const float out = d + k0 * s1 + k1 * s2;
            s2 = s1;
            s1 = out;
            p->pdst[i] = out;
        }
        p->sample1 = s1;
        p->sample2 = s2;
        p->psrc += 15;
        p->pdst += 28;
    }
}

CQivXABLKDecf::CQivXABLKDecf() : decodexa(decodexac), xav{}, xap{} {}

void *CQivXABLKDecf::operator new(size_t size) noexcept {
    return Allocate(size);
}

void CQivXABLKDecf::operator delete(void *block) {
    Release(block);
}

// Only the pointer is kept, so src must outlive the decoding. sample1 and sample2 are not reset,
// and the new block continues from the last one's history.
int CQivXABLKDecf::Feed(void *src, int datasize, int numsamples) {
    if (!src || xav.numsamples > 0)
        return -1;
    xap.psrc = static_cast<const uint8_t *>(src);
    xap.psrcend = xap.psrc + (datasize > 0 ? datasize : 0);
    xav.sampledatasize = datasize;
    xav.numsamples = numsamples;
    xav.residual = 0;
    return 0;
}

// Serves the leftover first, then whole blocks straight into the output, then part of one more
// block through xablock. With 100 samples fed, asking for 40 gives 28 plus 12 and leaves 16;
// asking for 40 again gives those 16 plus 24 and leaves 4.
int CQivXABLKDecf::Decode(float **dst, int n) {
    float *out = *dst;
    if (xav.numsamples <= 0 || n <= 0)
        return 0;
    if (n > xav.numsamples)
        n = xav.numsamples;
    int written = 0;
    if (xav.residual > 0) {
        const int k = n < xav.residual ? n : xav.residual;
        std::memcpy(out, xav.presidue, static_cast<size_t>(k) * sizeof(float));
        xav.presidue += k;
        xav.residual -= k;
        xav.numsamples -= k;
        n -= k;
        written += k;
    }
    const int m = (n / 28) * 28;
    if (m > 0) {
        xap.numframes = m;
        xap.pdst = out + written;
        decodexa(&xap);
        xav.numsamples -= m;
        written += m;
    }
    const int r = n - m;
    if (r > 0) {
        xap.numframes = 28;
        xap.pdst = xav.xablock + 2;
        decodexa(&xap);
        std::memcpy(out + written, xav.xablock + 2, static_cast<size_t>(r) * sizeof(float));
        xav.residual = 28 - r;
        xav.presidue = xav.xablock + 2 + r;
        xav.numsamples -= r;
        written += r;
    }
    if (xav.numsamples <= 0)
        xav.residual = 0;
    return written;
}

XAFSTATE CQivXABLKDecf::GetState() const {
    return XAFSTATE{xap.sample1, xap.sample2};
}

void CQivXABLKDecf::SetState(const XAFSTATE *state) {
    xap.sample1 = state->sample1;
    xap.sample2 = state->sample2;
}

// MT.

CMTBLKDecf::CMTBLKDecf()
    : mutstate{}, mbufframes(0), mpSrc(nullptr), mpDst(nullptr), mRawframes(0), mOffset(0),
      mRemainingSamples(0), mSampleDataSize(0), mdoWholeInit(0), mHasPCMData(0), mCodecVersion(1),
      mpEnd(nullptr), mOverrun(0), mPhantom(0) {}

void *CMTBLKDecf::operator new(size_t size) noexcept {
    return Allocate(size);
}

void CMTBLKDecf::operator delete(void *block) {
    Release(block);
}

void CMTBLKDecf::StartBits(const uint8_t *at) {
    UTALKSTATE_ZODU &s = mutstate;
    // Bytes past the data read as 0; only using their bits is an overrun.
    if (at >= mpEnd) {
        s.shiftreg = 0;
        s.dataptr = mpEnd;
        mPhantom = 1;
    } else {
        s.shiftreg = at[0];
        s.dataptr = at + 1;
        mPhantom = 0;
    }
    s.bitcount = 8;
}

// At least 8 bits are in the register before and after each call, lowest first, so n may be 8 at
// most. That reserve also lets readsamples look at 8 bits without using them up.
uint32_t CMTBLKDecf::ReadBits(int n) {
    UTALKSTATE_ZODU &s = mutstate;
    const uint32_t v = s.shiftreg & bitmask[n];
    s.shiftreg >>= n;
    s.bitcount -= n;
    // Made-up zero bytes sit on top of the real bits. With one of them and 11 bits loaded, 3 are
    // real: reading 3 leaves 8 and is fine, reading 4 leaves 7 and marks the overrun.
    if (s.bitcount < 8 * mPhantom)
        mOverrun = 1;
    if (s.bitcount < 8) {
        uint32_t byte = 0;
        if (s.dataptr < mpEnd)
            byte = *s.dataptr;
        else
            ++mPhantom;
        s.shiftreg |= byte << s.bitcount;
        ++s.dataptr;
        s.bitcount += 8;
    }
    return v;
}

void CMTBLKDecf::initmut() {
    UTALKSTATE_ZODU &s = mutstate;
    // Only SetState raises this flag, so a new decoder needs it before its first Feed, or the step
    // table stays zero. The fields below are read in stream order.
    if (!mdoWholeInit)
        return;
    mdoWholeInit = 0;
    s.mode = static_cast<int32_t>(ReadBits(1));
    s.voicing_threshold = 32 - static_cast<int32_t>(ReadBits(4));
    float *step = s.stepval();
    step[0] = static_cast<float>((ReadBits(4) + 1) * 8);
    const float r = static_cast<float>(ReadBits(6));
    const float growth = r * 0.001f + 1.04f;
    for (int i = 1; i < 64; ++i)
        step[i] = step[i - 1] * growth;
    std::memset(s.coeff(), 0, 12 * sizeof(float));
    std::memset(s.output(), 0, 12 * sizeof(float));
    std::memset(s.history(), 0, MT_HISTORY * sizeof(float));
}

int CMTBLKDecf::Feed(void *src, int datasize, int numsamples) {
    if (!src || mRemainingSamples > 0)
        return -1;
    mRemainingSamples = numsamples;
    mSampleDataSize = datasize;
    mbufframes = 0;
    mpSrc = static_cast<const uint8_t *>(src);
    mpEnd = mpSrc + (datasize > 0 ? datasize : 0);
    mOverrun = 0;
    const uint8_t *start = mpSrc;
    if (mCodecVersion == 1) {
        mHasPCMData = start < mpEnd && *start == 0xEE;
        ++start;
    }
    StartBits(start);
    initmut();
    return 0;
}

void CMTBLKDecf::readsamples(float *work, int count, int stride, bool table) {
    int i = 0;
    if (!table) {
        while (i < count) {
            float v = 0.0f;
            if (ReadBits(1))
                v = ReadBits(1) ? 2.0f : -2.0f;
            work[stride * i++] = v;
        }
        return;
    }
    int state = 0;
    while (i < count) {
        // The next 8 bits and the state pick the entry, but only e.bits of them are used up.
        // Entries 0 and 1 are escapes for large values, 2 and 3 are runs of 7 to 70 zeros.
        const MTDECODEENTRY &e = decode_table[index_table[state][mutstate.shiftreg & 0xFF]];
        ReadBits(e.bits);
        const int entry = static_cast<int>(&e - decode_table);
        if (entry >= 2 && entry <= 3) {
            int zeros = static_cast<int>(ReadBits(6)) + 7;
            while (zeros-- > 0 && i < count)
                work[stride * i++] = 0.0f;
        } else if (entry <= 1) {
            // After the code, bits 1, 1, 0, 1 give 9: two steps up from 7, the stop bit, and a
            // plus sign.
            int n = 7;
            // Bounded: past the data only 0 bits come.
            while (ReadBits(1))
                ++n;
            work[stride * i++] = ReadBits(1) ? static_cast<float>(n) : -static_cast<float>(n);
        } else {
            work[stride * i++] = e.value;
        }
        state = e.next;
    }
}

// Sends an impulse through the lattice filter and records the 12 samples of its response that
// follow. Each a[j] is what remains of h[j] after the earlier coefficients' share is removed.
void reftolpc(const float *k, float *a) {
    float s[12], h[12];
    s[0] = 1.0f;
    for (int m = 0; m <= 10; ++m)
        s[m + 1] = k[m];
    for (int j = 0; j < 12; ++j) {
        float t = -k[11] * s[11];
        for (int m = 10; m >= 0; --m) {
            t = t - k[m] * s[m];
            s[m + 1] = k[m] * t + s[m];
        }
        s[0] = t;
        h[j] = t;
        float acc = 0.0f;
        for (int m = 0; m < j; ++m)
            acc += a[m] * h[j - 1 - m];
        a[j] = t - acc;
    }
}

void CMTBLKDecf::decodemut() {
    UTALKSTATE_ZODU &s = mutstate;
    float *coeff = s.coeff(), *data = s.data();
    float delta[12];
    const int i0 = static_cast<int>(ReadBits(6));
    // The coefficients move to their targets in four equal steps. i0 is kept because it also
    // chooses the sample coding below.
    delta[0] = (coeff_table[i0] - coeff[0]) / 4.0f;
    for (int k = 1; k < 4; ++k)
        delta[k] = (coeff_table[ReadBits(6)] - coeff[k]) / 4.0f;
    for (int k = 4; k < 12; ++k)
        delta[k] = (coeff_table[16 + ReadBits(5)] - coeff[k]) / 4.0f;
    const bool table = i0 < s.voicing_threshold;
    const float *exc = s.history();
    for (int j = 0; j < 4; ++j) {
        const int lag = static_cast<int>(ReadBits(8));
        const float g = static_cast<float>(ReadBits(4)) / 15.0f;
        float step = s.stepval()[ReadBits(6)];
        // Five guard cells at each end keep the interpolation inside.
        float padded[5 + 108 + 5] = {};
        float *work = padded + 5;
        if (s.mode == 0) {
            readsamples(work, 108, 1, table);
        } else {
            const int phase = static_cast<int>(ReadBits(1));
            const bool fill = ReadBits(1) != 0;
            readsamples(work + phase, 54, 2, table);
            if (!fill) {
                // The gaps lean only on samples at odd distances, which are the coded ones, so
                // filling in place does not feed on itself.
                for (int i = 1 - phase; i < 108; i += 2)
                    work[i] = 0.59738594f * (work[i - 1] + work[i + 1]) -
                              0.11459156f * (work[i - 3] + work[i + 3]) +
                              0.01803268f * (work[i - 5] + work[i + 5]);
                step = step / 2.0f;
            }
        }
        // The copied excitation lies 108 to 363 samples back, so it never touches the subframe
        // being built. In the first subframe a lag above 216 starts below history, in the
        // neighbouring parts of mem, so their order there matters.
        for (int i = 0; i < 108; ++i)
            data[108 * j + i] = g * exc[MT_HISTORY + 108 * j + i - (lag + 108)] + step * work[i];
    }
    // Must come before the filter, which turns the excitation in data into sound in place, while
    // later frames need the excitation itself.
    if (Zodu::gpMemCpy)
        Zodu::gpMemCpy(s.history(), s.history() + MT_FRAME, MT_HISTORY * sizeof(float));
    else
        std::memcpy(s.history(), s.history() + MT_FRAME, MT_HISTORY * sizeof(float));
    float a[12];
    // Counted in blocks of 12 samples: three steps of 12 each and the last over 396, 432 together.
    const int starts[4] = {0, 12, 24, 36}, blocks[4] = {1, 1, 1, 33};
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 12; ++k)
            coeff[k] += delta[k];
        reftolpc(coeff, a);
        mtfilter5900(blocks[q], a, s.output(), data + starts[q]);
    }
}

void CMTBLKDecf::Trailer() {
    UTALKSTATE_ZODU &s = mutstate;
    // The register always holds the last loaded byte whole, so dataptr - 1 is the first unread
    // byte; at most 7 bits of the byte before it are dropped as padding.
    const uint8_t *p = s.dataptr - 1;
    if (mHasPCMData) {
        mHasPCMData = 0;
        if (mpEnd - p < 4) {
            mOverrun = 1;
            return;
        }
        mOffset = Be16(p);
        mRawframes = Be16(p + 2);
        // As unsigned values, 0xFFFF is 65535 and fails the bound instead of passing as -1.
        const int offset = static_cast<uint16_t>(mOffset), count = static_cast<uint16_t>(mRawframes);
        if (offset + count > MT_FRAME || mpEnd - (p + 4) < 2 * count) {
            mOverrun = 1;
            return;
        }
        for (int i = 0; i < count; ++i)
            s.data()[offset + i] = Be16(p + 4 + 2 * i);
        p += 4 + 2 * count;
    }
    if (p >= mpEnd) {
        // The data ends with this frame: no marker follows.
        StartBits(mpEnd);
        return;
    }
    mHasPCMData = *p == 0xEE;
    StartBits(p + 1);
}

int CMTBLKDecf::Decode(float **dst, int n) {
    float *out = *dst;
    if (n > mRemainingSamples)
        n = mRemainingSamples;
    if (n <= 0)
        return 0;
    int written = 0;
    // mbufframes counts the unread samples at the end of the frame. Asking a fresh block for 500
    // copies 0, decodes, copies 432, decodes, copies 68 and leaves 364. After an overrun the count
    // is still met, with zeros.
    while (written < n) {
        int k = n - written;
        if (k > static_cast<int>(mbufframes))
            k = static_cast<int>(mbufframes);
        if (mOverrun)
            std::memset(out + written, 0, static_cast<size_t>(k) * sizeof(float));
        else
            std::memcpy(out + written, mutstate.data() + MT_FRAME - mbufframes,
                        static_cast<size_t>(k) * sizeof(float));
        mbufframes -= static_cast<uint32_t>(k);
        written += k;
        if (written < n) {
            if (!mOverrun) {
                decodemut();
                if (mCodecVersion == 1 && !mOverrun)
                    Trailer();
            }
            mbufframes = MT_FRAME;
        }
    }
    mRemainingSamples -= written;
    return written;
}

MTFSTATE CMTBLKDecf::GetState() const {
    return MTFSTATE{mutstate.shiftreg, mbufframes, mdoWholeInit};
}

// Feed sets shiftreg and mbufframes anew, so of the three values only doWholeInit lasts into the
// next block.
void CMTBLKDecf::SetState(const MTFSTATE *state, int) {
    mutstate.shiftreg = state->shiftreg;
    mbufframes = state->bufframes;
    mdoWholeInit = state->doWholeInit;
}

void CMTBLKDecf::SetCodecVersion(int version) {
    mCodecVersion = version;
}

} // namespace Snd
