// The filter-node graph and its nodes: sources, the two-input mixer, the
// splitter, the 16-bit output converter, gain, 9-tap FIR filters, the RC
// low pass, the resonator, the resampler and the MT synthesis filter.

#include "snd/source/library/mix/sfilter.hpp"

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/mix/mix.hpp"

#include <cmath>
#include <cstring>

namespace {

// Renders sound by pulling: a consumer calls its input's filterfn, which first renders that node's
// own input, so one call on the last node runs the whole chain for a block. The two buffers
// usually swap roles at each step down, one taking the output and the other serving as scratch. A
// result of 0 or less ends the block and is handed up unchanged. Creating a node sets its
// callbacks and drops its links, so it comes before SFILTER_connect; the modify functions then
// turn integer parameters into coefficients. Samples kept in the states join one block to the
// next.
constexpr float kPi = 3.14159265358979f;

// Resets only the callbacks and the four links; priority, requester and the rest of the
// surrounding state keep their values.
void Clear(SFILTERNODE *n, SFILTERFN fn) {
    n->filterfn = fn;
    n->restorefn = nullptr;
    n->pfnnext = n->pfnnext2 = n->pfnprev1 = n->pfnprev2 = nullptr;
}

// A private buffer of at least `frames` floats, allocated anew when too small.
bool Private(float **buffer, int *size, int frames) {
    // Sizes count floats, not bytes. A buffer that is large enough is reused, so blocks of a
    // constant size allocate only once.
    if (*buffer && *size >= frames)
        return true;
    // The pointer must be null or an earlier allocation from here, so a state has to start out
    // zeroed. The old samples are not carried over.
    SNDI_Delete(*buffer);
    *buffer = static_cast<float *>(SNDI_New(static_cast<unsigned>(frames) * sizeof(float)));
    *size = *buffer ? frames : 0;
    if (!*buffer)
        SNDI_message("mixer: no memory for a node's buffer of %d frames", frames);
    // After a failure the pointer is null and the size 0, so the next block tries again.
    return *buffer != nullptr;
}

} // namespace

// The graph.

void SFILTER_add(SFILTERNODE **head, SFILTERNODE *node) {
    // Keeps the list in ascending priority, and a new node goes before its equals: adding 5 to 3,
    // 5, 9 gives 3, new 5, old 5, 9. Pulling follows pfnnext, so the head, with the lowest
    // priority, processes last.
    SFILTERNODE *prev = nullptr;
    SFILTERNODE *at = *head;
    while (at && at->priority < node->priority) {
        prev = at;
        at = at->pfnnext;
    }
    node->pfnnext = at;
    node->pfnprev1 = prev;
    if (at)
        at->pfnprev1 = node;
    if (prev)
        prev->pfnnext = node;
    else
        *head = node;
}

// The node must be in this list, as its own links are used to join its neighbours. Only the pair
// that SFILTER_add uses is cleared.
void SFILTER_remove(SFILTERNODE **head, SFILTERNODE *node) {
    SFILTERNODE *prev = node->pfnprev1;
    SFILTERNODE *next = node->pfnnext;
    if (*head == node)
        *head = next;
    else if (prev)
        prev->pfnnext = next;
    if (next)
        next->pfnprev1 = prev;
    node->pfnnext = node->pfnprev1 = nullptr;
}

// Inputs and outputs are numbered from 1. On the consumer pfnnext and pfnnext2 are its inputs; on
// the producer pfnprev1 and pfnprev2 are the consumers of its outputs. These are the same fields
// SFILTER_add links through.
int SFILTER_connect(SFILTERNODE *producer, SFILTERNODE *consumer, int output, int input) {
    if (!producer || !consumer || output < 1 || output > 2 || input < 1 || input > 2)
        return -1;
    SFILTERNODE *&in = input == 1 ? consumer->pfnnext : consumer->pfnnext2;
    // An input takes one producer; adding signals together needs a mixer node.
    if (in)
        return -1;
    in = producer;
    (output == 1 ? producer->pfnprev1 : producer->pfnprev2) = consumer;
    // SFILTER_pull passes this number on, telling the producer which of its outputs is being asked
    // for.
    consumer->requester = static_cast<uint8_t>(output);
    return 0;
}

// Common nodes.

int SFILTER_createSOURCE(SRCSTATE *state) {
    Clear(&state->sfn, SFILTER_src);
    return 0;
}

// The samples are borrowed and must outlive the rendering. Null data makes SFILTER_src answer 0,
// which consumers read as the end.
void SFILTER_initSOURCE(SRCSTATE *state, float *data, int frames) {
    state->pdata = data;
    state->pdataend = data ? data + frames : nullptr;
}

int SFILTER_src(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<SRCSTATE *>(node);
    if (!s->pdata)
        return 0;
    // A source that runs dry pads with zeros and still reports a full block: with 512 samples left
    // and 516 asked for, 4 zeros follow. Running out is therefore silence, not an end.
    const ptrdiff_t left = s->pdataend - s->pdata;
    const int n = left < frames ? static_cast<int>(left < 0 ? 0 : left) : frames;
    std::memcpy(b, s->pdata, static_cast<size_t>(n) * sizeof(float));
    if (n < frames)
        std::memset(b + n, 0, static_cast<size_t>(frames - n) * sizeof(float));
    s->pdata += n;
    return frames;
}

int SFILTER_createMIX(MIXERSTATE *state) {
    Clear(&state->sfn, SFILTER_mixer);
    state->sfn.restorefn = SFILTER_mixerrestore;
    return 0;
}

int SFILTER_mixer(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<MIXERSTATE *>(node);
    SFILTERNODE *in1 = s->sfn.pfnnext, *in2 = s->sfn.pfnnext2;
    // The first input renders straight into the output buffer, with a as its scratch, so no copy
    // is needed. Without one, b is zeroed because the second input is added to it.
    if (in1) {
        const int r = in1->filterfn(in1, frames, a, b, 1);
        if (r <= 0)
            return r;
    } else {
        std::memset(b, 0, static_cast<size_t>(frames) * sizeof(float));
    }
    // Without memory for the second input, the first is still played alone.
    if (!in2 || !Private(&s->ptempbuf, &s->tempbufframes, frames))
        return frames;
    // The second input needs a buffer of its own, since b already holds the first signal and a is
    // scratch.
    const int r = in2->filterfn(in2, frames, a, s->ptempbuf, 2);
    if (r <= 0)
        return r;
    for (int i = 0; i < frames; ++i)
        b[i] += s->ptempbuf[i];
    return frames;
}

// Frees only the buffer. The node stays usable, as the next block with a second input allocates
// again.
void SFILTER_mixerrestore(void *node) {
    auto *s = static_cast<MIXERSTATE *>(node);
    SNDI_Delete(s->ptempbuf);
    s->ptempbuf = nullptr;
    s->tempbufframes = 0;
}

int SFILTER_createSPLIT(SPLITSTATE *state) {
    Clear(&state->sfn, SFILTER_splitter);
    state->sfn.restorefn = SFILTER_splitrestore;
    state->isempty = 1;
    state->mustempty = 0;
    return 0;
}

// Feeds two consumers from one rendering of its input. The first call of a block pulls and stores
// the samples, the second replays them, and the third starts a new block. Both consumers must
// therefore read once per block and ask for the same number of frames.
int SFILTER_splitter(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<SPLITSTATE *>(node);
    if (s->mustempty) {
        s->mustempty = 0;
        s->isempty = 1;
    }
    if (!Private(&s->pdatabuf, &s->sizebuf, frames))
        return 0;
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    if (s->isempty) {
        const int r = SFILTER_pull(&s->sfn, frames, a, b);
        // The store stays marked empty here, so the second consumer pulls the input again.
        if (r <= 0)
            return r;
        std::memcpy(b, a, bytes);
        std::memcpy(s->pdatabuf, a, bytes);
        s->isempty = 0;
    } else {
        std::memcpy(b, s->pdatabuf, bytes);
        // Emptying is put off until the next call, which then pulls fresh input.
        s->mustempty = 1;
    }
    return frames;
}

void SFILTER_splitrestore(void *node) {
    auto *s = static_cast<SPLITSTATE *>(node);
    SNDI_Delete(s->pdatabuf);
    s->pdatabuf = nullptr;
    s->sizebuf = 0;
}

int SFILTER_ft16init(FT16STATE *state) {
    Clear(&state->sfn, SFILTER_ft16);
    return 0;
}

void SNDMIXI_ftos16(int count, const float *in, int16_t *out) {
    for (int i = 0; i < count; ++i) {
        const float v = in[i];
        // A NaN (a graph that ran away) fails both bounds and is written as silence.
        out[i] = v >= 32767.0f    ? int16_t(32767)
                 : v <= -32768.0f ? int16_t(-32768)
                 : !std::isnan(v) ? static_cast<int16_t>(v)
                                  : int16_t(0);
    }
}

// Without an input, a is taken as samples the caller has already rendered. The 16-bit result fills
// only the first half of the space that frames floats take in b.
int SFILTER_ft16(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<FT16STATE *>(node);
    if (s->sfn.pfnnext) {
        const int r = SFILTER_pull(&s->sfn, frames, a, b);
        if (r <= 0)
            return r;
    }
    SNDMIXI_ftos16(frames, a, reinterpret_cast<int16_t *>(b));
    return frames;
}

// Gain.

int SFILTER_createAMPLF(AMPLFSTATE *state) {
    Clear(&state->sfn, SFILTER_amplf);
    return 0;
}

void SFILTER_modifyAMPLF(AMPLFSTATE *state, const int *params) {
    // The gain is in 1/256 steps: 256 gives 1.0 and 128 gives 0.5.
    state->gain = static_cast<float>(params[0]) / 256.0f;
}

int SFILTER_amplf(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<AMPLFSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    const float g = s->gain;
    for (int i = 0; i < frames; ++i)
        b[i] = a[i] * g;
    return frames;
}

// 9-tap FIR filters.

void calcFIRCoeffs(SNDFIRSTATE *fir, int kind) {
    fir->resetVU0coef = 1;
    if (kind != 2 && fir->cutLow > 0.8f)
        fir->cutLow = 0.8f;
    float *c = fir->coef;
    if (kind == 4) {
        const float width = fir->cutHigh - fir->cutLow, centre = fir->cutHigh + fir->cutLow;
        c[4] = width;
        for (int k = 1; k <= 4; ++k) {
            const float kpi = static_cast<float>(k) * kPi;
            // This product equals the low pass at cutHigh minus the one at cutLow, as sin x - sin
            // y = 2 sin((x - y)/2) cos((x + y)/2).
            c[4 - k] = 2.0f * SNDI_sin(width * kpi / 2.0f) * SNDI_cos(centre * kpi / 2.0f) / kpi;
        }
    } else {
        const float cut = kind == 2 ? fir->cutHigh : fir->cutLow;
        c[4] = cut;
        for (int k = 1; k <= 4; ++k) {
            const float kpi = static_cast<float>(k) * kPi;
            // Samples of the ideal low-pass response: a cut of 0.5 gives 0.5 at the centre, then
            // about 0.318, then 0.
            c[4 - k] = SNDI_sin(cut * kpi) / kpi;
        }
    }
    float sum = 0.0f;
    for (int n = 0; n <= 4; ++n) {
        // A Hamming window tapers the taps, from 0.08 at the outermost to 1 at the centre.
        const float cosine = SNDI_cos(static_cast<float>(n) * kPi / 4.0f);
        if (kind == 3) {
            // The high pass is a unit impulse minus the low pass: the window is negated here and 1
            // is added to the centre below. Its sum alternates in sign to measure the gain at half
            // the sample rate, where the low pass instead measures it at 0 Hz.
            c[n] = c[n] * (0.46f * cosine - 0.54f);
            sum = (n % 2 == 0) ? sum + c[n] : sum - c[n];
        } else {
            c[n] = c[n] * (0.54f - 0.46f * cosine);
            sum += c[n];
        }
    }
    if (kind == 3) {
        c[4] += 1.0f;
        sum += 1.0f;
    }
    // The four outer taps occur twice in the full filter and the centre once, hence the
    // subtraction.
    const float total = std::fabs(2.0f * sum - c[4]);
    for (int n = 0; n <= 4; ++n)
        c[n] = c[n] / total;
}

void SNDI_fir8init(SNDFIRSTATE *fir) {
    std::memset(fir->history, 0, sizeof(fir->history));
    std::memset(fir->VU0coef, 0, sizeof(fir->VU0coef));
}

// Handles whole groups of 4; samples beyond the last group are neither filtered nor written. Each
// group is copied before its output is stored, so in and out may be the same buffer.
void SNDI_fir8(SNDFIRSTATE *fir, int count, const float *in, float *out) {
    if (fir->resetVU0coef) {
        float h[9];
        for (int k = 0; k <= 4; ++k)
            h[k] = h[8 - k] = fir->coef[k];
        // Row r belongs to sample s[r] and column j to output j, so each column holds the nine
        // taps shifted down by j. This is rebuilt only after calcFIRCoeffs has set the flag.
        for (int r = 0; r < 12; ++r)
            for (int j = 0; j < 4; ++j)
                fir->VU0coef[r][j] = (r - j >= 0 && r - j <= 8) ? h[r - j] : 0.0f;
        fir->resetVU0coef = 0;
    }
    // Eight past samples followed by four new ones. Output j spans s[j] to s[j + 8], centred on
    // s[j + 4], which delays the signal by 4 samples.
    float s[12];
    std::memcpy(s, fir->history, sizeof(fir->history));
    for (int at = 0; at + 4 <= count; at += 4) {
        std::memcpy(s + 8, in + at, 4 * sizeof(float));
        for (int j = 0; j < 4; ++j) {
            float acc = 0.0f;
            for (int r = j; r <= j + 8; ++r)
                acc += fir->VU0coef[r][j] * s[r];
            out[at + j] = acc;
        }
        std::memmove(s, s + 4, 8 * sizeof(float));
    }
    std::memcpy(fir->history, s, sizeof(fir->history));
}

namespace {
int CreateFir(LPFSTATE *state, SFILTERFN fn) {
    Clear(&state->sfn, fn);
    SNDI_fir8init(&state->fir);
    return 0;
}
float Edge(int value, int rate) {
    // Both values are in 1/256 Hz steps and lose their fraction. An edge of 12000 Hz at a rate of
    // 48000 Hz gives 0.5.
    const int f = value / 256, r = rate / 256;
    return r > 0 ? 2.0f * static_cast<float>(f) / static_cast<float>(r) : 0.0f;
}
// High and band pass filter what their input delivered, in whole groups of 4.
int FirCount(const SFILTERNODE *n, int r, int frames) {
    if (!n->pfnnext)
        return frames;
    // An input that delivered 511 of 512 frames yields 508.
    return (r < frames ? r : frames) & ~3;
}
} // namespace

int SFILTER_createLPFFIR8(LPFSTATE *state) {
    return CreateFir(state, SFILTER_lpfFIR8);
}

void SFILTER_modifyLPFFIR8(LPFSTATE *state, const int *params) {
    state->fir.cutHigh = Edge(params[0], params[1]);
    calcFIRCoeffs(&state->fir, 2);
}

int SFILTER_lpfFIR8(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<LPFSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    SNDI_fir8(&s->fir, frames, a, b);
    return frames;
}

int SFILTER_createHPFFIR8(HPFSTATE *state) {
    return CreateFir(state, SFILTER_hpfFIR8);
}

void SFILTER_modifyHPFFIR8(HPFSTATE *state, const int *params) {
    state->fir.cutLow = Edge(params[0], params[1]);
    calcFIRCoeffs(&state->fir, 3);
}

int SFILTER_hpfFIR8(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<HPFSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    const int n = FirCount(&s->sfn, r, frames);
    SNDI_fir8(&s->fir, n, a, b);
    // May be less than frames, and is 0 when the input delivered fewer than 4 samples.
    return n;
}

int SFILTER_createBPFFIR8(BPFSTATE *state) {
    return CreateFir(state, SFILTER_bpfFIR8);
}

void SFILTER_modifyBPFFIR8(BPFSTATE *state, const int *params) {
    state->fir.cutLow = Edge(params[0], params[2]);
    state->fir.cutHigh = Edge(params[1], params[2]);
    calcFIRCoeffs(&state->fir, 4);
}

int SFILTER_bpfFIR8(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<BPFSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    const int n = FirCount(&s->sfn, r, frames);
    SNDI_fir8(&s->fir, n, a, b);
    return n;
}

// RC low pass.

int SFILTER_createLPFRC(LPFRCSTATE *state) {
    Clear(&state->sfn, SFILTER_lpfRC);
    return 0;
}

void SFILTER_modifyLPFRC(LPFRCSTATE *state, const int *params) {
    // The common scale of frequency and rate cancels out, so neither is divided by 256. With 6000,
    // 48000 and a gain of 256, a is 0.25, leakage 0.75 and inverse 0.25. A rate of 0 leaves no
    // feedback, just the gain.
    const float a =
        params[1] != 0 ? 2.0f * static_cast<float>(params[0]) / static_cast<float>(params[1]) : 1.0f;
    const float g = static_cast<float>(params[2]);
    state->lpf.leakage = (1.0f - a) * g / 256.0f;
    state->lpf.inverse = a * g / 256.0f;
}

int SFILTER_lpfRC(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<LPFRCSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    float acc = s->lpf.accumulator;
    const float leak = s->lpf.leakage, inv = s->lpf.inverse;
    for (int i = 0; i < frames; ++i) {
        acc = acc * leak + inv * a[i];
        b[i] = acc;
    }
    // Carried over so that the next block continues without a step.
    s->lpf.accumulator = acc;
    return frames;
}

// Resonator.

int SFILTER_createRESON(RESONSTATE *state) {
    Clear(&state->sfn, SFILTER_reson);
    return 0;
}

void SFILTER_modifyRESON(RESONSTATE *state, const int *params) {
    const int f = params[0] / 256, p = params[1] / 256, b = params[2] / 256;
    const float g = static_cast<float>(params[3]);
    state->samplerate = p;
    state->resonfreq = static_cast<float>(f);
    state->bw = static_cast<float>(b);
    // The other coefficients stay as they were, but resonx87 then copies its input through, as no
    // frequency lies below half of such a rate.
    if (p <= 0)
        return;
    const float fp = static_cast<float>(p);
    const float r = 1.0f - kPi * state->bw / fp;
    const float theta = 2.0f * kPi * state->resonfreq / fp;
    state->r = r;
    // The peak of a two-pole resonator does not lie exactly at its pole angle; this factor moves
    // the poles so that the peak falls on resonfreq. The a0 below scales the peak to the requested
    // gain, whatever the bandwidth.
    state->costheta = (2.0f * r / (1.0f + r * r)) * SNDI_cos(theta);
    state->a0 = (1.0f - r * r) * (g / 256.0f) * SNDI_rootof1plusx(-(state->costheta * state->costheta));
}

void resonx87(RESONSTATE *s, int frames, const float *in, float *out) {
    const int rate = s->samplerate;
    // The bandwidth limit keeps r above -1, and the frequency must lie between 0 and half the
    // rate. Outside these ranges the sound passes unfiltered.
    if (!(s->bw < 2.0f * static_cast<float>(rate) / kPi) || !(s->resonfreq > 0.0f) ||
        !(s->resonfreq < static_cast<float>(rate / 2))) {
        if (out != in)
            std::memcpy(out, in, static_cast<size_t>(frames) * sizeof(float));
        return;
    }
    const float twoRCos = 2.0f * s->r * s->costheta, rr = s->r * s->r, a0 = s->a0;
    float y1 = s->ynminus1, y2 = s->ynminus2;
    for (int i = 0; i < frames; ++i) {
        // The tiny offset keeps the decaying feedback from sinking into denormal numbers, which
        // can be very slow to compute.
        const float x = in[i] + 1e-20f;
        const float y = a0 * x + twoRCos * y1 - rr * y2;
        out[i] = y;
        y2 = y1;
        y1 = y;
    }
    s->ynminus1 = y1;
    s->ynminus2 = y2;
}

int SFILTER_reson(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<RESONSTATE *>(node);
    const int r = SFILTER_pull(&s->sfn, frames, a, b);
    if (r <= 0)
        return r;
    resonx87(s, frames, a, b);
    return frames;
}

// Resampler.

int SFILTER_rsfinit(RSFSTATE *state, int, int) {
    Clear(&state->sfn, SFILTER_rsf);
    state->acc16_16 = 0;
    state->firstdone = 0;
    state->centersample = 0;
    std::memset(state->history, 0, sizeof(state->history));
    // Steps are 16.16 fixed point, so 65536 is 1.0: one input sample per output sample.
    state->incr16_16 = 65536;
    return 0;
}

// Position and history are kept, so the pitch can change between blocks without a break.
void SFILTER_rsfsetpitch(RSFSTATE *state, uint32_t step) {
    state->incr16_16 = step;
}

// Interpolates linearly at a 16.16 position. It reads 4 samples ahead on the first block and
// carries 4 over after each one, so the interpolation finds its right-hand neighbour. Both buffers
// therefore need room for 4 floats more than the larger of the input and output counts.
int SFILTER_rsf(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<RSFSTATE *>(node);
    SFILTERNODE *in = s->sfn.pfnnext;
    if (!in)
        return 0;
    const int req = s->sfn.requester;
    // Forgets the carried samples, so a restarted input is primed with 4 extra samples again.
    auto ended = [&](int r) {
        s->firstdone = 0;
        std::memset(s->history, 0, sizeof(s->history));
        return r;
    };
    // At step 1.0 the input renders directly into b, behind the carried samples. History is left
    // in the same form as on the other path, so the two can alternate.
    if (s->incr16_16 == 65536) {
        int r;
        if (!s->firstdone) {
            r = in->filterfn(in, frames + 4, a, b, req);
        } else {
            std::memcpy(b, s->history, sizeof(s->history));
            r = in->filterfn(in, frames, a, b + 4, req);
        }
        if (r <= 0)
            return ended(r);
        s->firstdone = 1;
        std::memcpy(s->history, b + frames, sizeof(s->history));
        return frames;
    }
    const uint32_t step = s->incr16_16;
    // The whole input samples this block uses up: step 98304 (1.5) with 256 frames and no fraction
    // gives 384. The sum is 32 bits wide, so a block must use fewer than 65536.
    const int n = static_cast<int>((step * static_cast<uint32_t>(frames) + s->acc16_16) >> 16);
    int r;
    if (!s->firstdone) {
        r = in->filterfn(in, n + 4, b, a, req);
    } else {
        std::memcpy(a, s->history, sizeof(s->history));
        // A block that needs no new input (a voice held at step 0, as a
        // paused stream is) plays from the carried samples: an input asked
        // for nothing answers 0, which would read as its end.
        r = n > 0 ? in->filterfn(in, n, b, a + 4, req) : frames;
    }
    if (r <= 0)
        return ended(r);
    s->firstdone = 1;
    uint32_t p = s->acc16_16;
    for (int i = 0; i < frames; ++i, p += step) {
        const uint32_t k = p >> 16;
        const float x0 = a[k];
        b[i] = x0 + (a[k + 1] - x0) * static_cast<float>(p & 0xFFFF) / 65536.0f;
    }
    const uint32_t end = s->acc16_16 + step * static_cast<uint32_t>(frames);
    // The carry starts at the first input sample the next block needs; only the fraction of the
    // position remains.
    std::memcpy(s->history, a + (end >> 16), sizeof(s->history));
    s->acc16_16 = end & 0xFFFF;
    return frames;
}

// MT synthesis: a 12th-order all-pole filter run in place.

void mtfilter5900(int blocks, const float *c, float *state, float *x) {
    float y[12];
    std::memcpy(y, state, sizeof(y));
    for (int n = 0; n < blocks * 12; ++n) {
        float acc = x[n];
        for (int k = 0; k < 12; ++k)
            acc += c[k] * y[k];
        std::memmove(y + 1, y, 11 * sizeof(float));
        y[0] = acc;
        x[n] = acc;
    }
    std::memcpy(state, y, sizeof(y));
}
