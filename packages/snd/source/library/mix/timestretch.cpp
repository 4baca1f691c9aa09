// Time stretch by splices chosen offline: per window the node keeps it,
// repeats a splice (longer) or cuts one out of two windows (shorter),
// cross-fading linearly, so that the output length follows the ratio.

#include "snd/source/library/mix/timestretch.hpp"

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include <cmath>
#include <cstring>

// Changes the length of a sound window by window and hands it out in blocks of the size asked for.
// SFILTER_timestretch asks stretchframesneeded how much input a block takes, fetches that from the
// next node in one call, and lets stretch do the splicing. Both of those walk the side band
// through determineaction in the same way, so a change to one loop must be made in the other too.
// Output that does not fit a block waits in the state, and so does a window read ahead but not yet
// used up.
int SFILTER_timestretchbytes(int half, uint32_t frames) {
    const int w = 2 * half;
    if (w <= 0)
        return TIMESTRETCH_HEADER;
    return TIMESTRETCH_HEADER + static_cast<int>(frames / static_cast<uint32_t>(w)) + 1;
}

void SFILTER_timestretchinit(TIMESTRETCHSTATE *s, const void *sideband, int voice) {
    s->sfn.filterfn = SFILTER_timestretch;
    s->sfn.restorefn = SFILTER_timestretchrestore;
    s->packetinstancehandle = voice >= 0 ? SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(voice)) : -1;
    const auto *sb = static_cast<const uint8_t *>(sideband);
    s->psideband = sb + TIMESTRETCH_HEADER;
    s->stretchratio = 1.0f;
    s->sampleerror = 0.0f;
    // Twice a byte is at most 510, which is the size of input; output has room for two such
    // windows.
    s->windowsize = 2 * sb[1];
    s->framesleft = static_cast<int>(
        (uint32_t(sb[2]) << 24 | uint32_t(sb[3]) << 16 | uint32_t(sb[4]) << 8 | sb[5]) & 0x7FFFFFFF);
    s->psidebandend = sb + SFILTER_timestretchbytes(sb[1], static_cast<uint32_t>(s->framesleft));
    // Without frames left each call takes the pass-through path, so no loop runs with a window of
    // zero.
    if (s->windowsize == 0)
        s->framesleft = 0;
    s->inputsamples = s->outputsamples = s->outputstart = 0;
    s->plocalsrc = nullptr;
    s->srcBufSize = 0;
    s->staticPingPongBufSize = 4184;
}

void SFILTER_timestretchsetratio(TIMESTRETCHSTATE *s, int multiplier) {
    // 4096 means unchanged length: 8192 gives 2.0, twice as long, and 2048 gives 0.5. A new ratio
    // counts from the next window chosen; output already made keeps its length.
    s->stretchratio = static_cast<float>(multiplier) / 4096.0f;
}

void SFILTER_timestretchrestore(void *node) {
    auto *s = static_cast<TIMESTRETCHSTATE *>(node);
    if (s->plocalsrc)
        SNDMEMI_free(s->plocalsrc);
    s->plocalsrc = nullptr;
    s->srcBufSize = 0;
}

// Picks the choice that leaves the smaller running error, where a positive error means too much
// output so far. With w 200, a side band value of 20 (a = 120), ratio 1.5 and no error, keeping
// leaves -100 and adding leaves 320 - 300 = 20, so it returns 120 and carries 20 over. On a tie
// the splice wins.
int determineaction(int w, float ratio, const uint8_t **sideband, float *error) {
    const int a = **sideband + w / 2;
    const float keep = (static_cast<float>(w) + *error) - ratio * static_cast<float>(w);
    if (ratio < 1.0f) {
        // A cut joins two windows, so it is measured against the target for both and uses up two
        // side band values. With a 120 and ratio 0.75, keeping leaves 50 and cutting leaves 280 -
        // 300 = -20, so it cuts.
        const float cut = (static_cast<float>(2 * w - a) + *error) - 2.0f * ratio * static_cast<float>(w);
        if (std::fabs(keep) < std::fabs(cut)) {
            *error = keep;
            *sideband += 1;
            return 0;
        }
        *error = cut;
        *sideband += 2;
        return -a;
    }
    const float add = (static_cast<float>(w + a) + *error) - ratio * static_cast<float>(w);
    *sideband += 1;
    if (std::fabs(keep) < std::fabs(add)) {
        *error = keep;
        return 0;
    }
    *error = add;
    return a;
}

// Treats p1 and p2 as one run and fades between that run and the same run k samples later. A
// positive off starts on the later one and ends on the plain one; a negative off does the reverse.
// Expects k to be at most n, since p2 supplies the last k samples.
void crossfade(const float *p1, const float *p2, float *out, int n, int off) {
    const int k = off < 0 ? -off : off;
    const float step = 1.0f / static_cast<float>(n);
    float w = off > 0 ? 1.0f : 0.0f;
    const float d = off > 0 ? -step : step;
    for (int i = 0; i < n - k; ++i, w += d)
        out[i] = w * p1[i + k] + (1.0f - w) * p1[i];
    for (int j = 0; j < k; ++j, w += d)
        out[n - k + j] = w * p2[j] + (1.0f - w) * p1[n - k + j];
}

namespace {

// The side band's next choice, or a plain copy when it holds no more values.
int Action(TIMESTRETCHSTATE *s, const uint8_t **sb, float *error) {
    const int need = s->stretchratio < 1.0f ? 2 : 1;
    if (s->psidebandend - *sb < need)
        return 0;
    return determineaction(s->windowsize, s->stretchratio, sb, error);
}

// Fills output from the start, so it must be empty on entry; stretch calls it only after Transfer
// has drained it. A saved window serves as the first one, and then the new input begins with the
// second.
void Apply(TIMESTRETCHSTATE *s, const float **in, int action) {
    const int w = s->windowsize;
    const float *f, *sec;
    const float *after;
    if (s->inputsamples > 0) {
        f = s->input;
        sec = *in;
        after = *in;
    } else {
        f = *in;
        sec = *in + w;
        after = *in + w;
    }
    int count;
    if (action == 0) {
        std::memcpy(s->output, f, static_cast<size_t>(w) * sizeof(float));
        count = w;
        s->framesleft -= w;
        *in = after;
    } else if (action > 0) {
        // With w 200 and action 120 this gives 320 samples: the first 120, then a fade that goes
        // on from sample 120 and ends where the window ends. The second window is read for the
        // fade but not used up.
        std::memcpy(s->output, f, static_cast<size_t>(action) * sizeof(float));
        crossfade(f, sec, s->output + action, w, action);
        count = w + action;
        s->framesleft -= w;
        *in = after;
    } else {
        // With w 200 and a 120 the fade slides 120 samples ahead within 200, then the last 80 of
        // the second window follow: 280 samples out of 400.
        const int a = -action;
        crossfade(f, sec, s->output, w, action);
        std::memcpy(s->output + w, sec + a, static_cast<size_t>(w - a) * sizeof(float));
        count = 2 * w - a;
        s->framesleft -= 2 * w;
        *in = sec + w;
    }
    s->inputsamples = 0;
    s->outputstart = 0;
    s->outputsamples = count;
}

int Transfer(TIMESTRETCHSTATE *s, float **out, int wanted) {
    const int n = s->outputsamples < wanted ? s->outputsamples : wanted;
    std::memcpy(*out, s->output + s->outputstart, static_cast<size_t>(n) * sizeof(float));
    s->outputstart += n;
    s->outputsamples -= n;
    *out += n;
    return n;
}

} // namespace

int stretch(TIMESTRETCHSTATE *s, int frames, const float *in, float *out) {
    const int w = s->windowsize;
    int produced = Transfer(s, &out, frames);
    bool lengthened = false;
    bool acted = false;
    while (produced < frames && s->framesleft >= w) {
        // A splice reads a second window, so the last whole window can only be copied.
        const int action = s->framesleft >= 2 * w ? Action(s, &s->psideband, &s->sampleerror) : 0;
        Apply(s, &in, action);
        acted = true;
        lengthened = action > 0;
        produced += Transfer(s, &out, frames - produced);
    }
    // The last splice read a window ahead that the next node will not deliver again, so it is kept
    // for the next call. After earlier splices the loop itself went on to that window.
    if (acted && lengthened) {
        std::memcpy(s->input, in, static_cast<size_t>(w) * sizeof(float));
        s->inputsamples = w;
        in += w;
    }
    // The rest, shorter than a window, is copied without a splice.
    if (produced < frames && s->framesleft > 0 && s->framesleft < w) {
        int n = s->framesleft < frames - produced ? s->framesleft : frames - produced;
        const float *from = in;
        if (s->inputsamples > 0) {
            // A window saved at the end of the covered frames goes first.
            if (n > s->inputsamples)
                n = s->inputsamples;
            from = s->input;
            std::memmove(s->input, s->input + n, static_cast<size_t>(s->inputsamples - n) * sizeof(float));
        }
        std::memcpy(out, from, static_cast<size_t>(n) * sizeof(float));
        if (from == s->input)
            s->inputsamples -= n;
        s->framesleft -= n;
        produced += n;
    }
    return produced;
}

// Runs the choices of stretch on copies of the side band position, error and frames left, so the
// state stays as it was. With w 200, a 120, ratio 1.5 and an empty output, 512 frames take two
// splices of 320 and one window ahead: 600 frames.
int stretchframesneeded(TIMESTRETCHSTATE *s, int frames) {
    int need = frames - s->outputsamples;
    if (need <= 0)
        return 0;
    const int w = s->windowsize;
    const uint8_t *sb = s->psideband;
    float error = s->sampleerror;
    int left = s->framesleft;
    int consumed = 0;
    bool lengthened = false, acted = false;
    while (need > 0 && left >= w) {
        const int action = left >= 2 * w ? Action(s, &sb, &error) : 0;
        if (action < 0) {
            consumed += 2 * w;
            need -= 2 * w + action;
            left -= 2 * w;
        } else {
            consumed += w;
            need -= w + action;
            left -= w;
        }
        acted = true;
        lengthened = action > 0;
    }
    if (acted && lengthened)
        consumed += w;
    if (need > 0 && left > 0 && left < w)
        consumed += left < need ? left : need;
    consumed -= s->inputsamples;
    return consumed < 0 ? 0 : consumed;
}

int SFILTER_timestretch(void *node, int frames, float *a, float *b, int) {
    auto *s = static_cast<TIMESTRETCHSTATE *>(node);
    SFILTERNODE *in = s->sfn.pfnnext;
    if (!in)
        return 0;
    const int req = s->sfn.requester;
    // Past the side band the input passes through unchanged.
    if (s->framesleft <= 0 && s->outputsamples == 0 && s->inputsamples == 0)
        return in->filterfn(in, frames, a, b, req);
    const int needed = stretchframesneeded(s, frames);
    // Returning before anything is fetched or changed lets the same block be asked for again once
    // more packets are in.
    if (s->packetinstancehandle >= 0 && SNDPKTPLAY_framesoutstanding(s->packetinstancehandle) < needed)
        return 0;
    float *buf = a;
    if (needed > 0) {
        if (needed * 4 > s->staticPingPongBufSize) {
            // Rounds up past the need in steps of 64, so that 1100 becomes 1152 and small changes
            // in need do not grow the buffer each time.
            const int want = (needed & ~63) + 64;
            void *p = s->plocalsrc;
            int count = s->srcBufSize;
            if (Snd::Util::ReallocBuf(&p, &count, want, static_cast<int>(sizeof(float))) < 0)
                return 0;
            s->plocalsrc = static_cast<float *>(p);
            s->srcBufSize = count;
            buf = s->plocalsrc;
        }
        // The buffers change places: the next node writes into buf, with b as its other buffer,
        // because stretch then writes the result into b.
        const int r = in->filterfn(in, needed, b, buf, req);
        if (r <= 0)
            return r;
    }
    const int got = stretch(s, frames, buf, b);
    if (got < frames)
        std::memset(b + got, 0, static_cast<size_t>(frames - got) * sizeof(float));
    return frames;
}
