// Sample unpackers, the source nodes of voice chains: 16-bit PCM, QivXA
// and MT, each one-shot, looped or fed by a packet player.

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/extern/zodu/zodu.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include <cstring>

using Snd::CMTBLKDecf;
using Snd::CQivXABLKDecf;

// Turns stored or streamed sample data into blocks of floats at the head of a voice's chain. An
// init function fills a node's state and chooses its filter function, which then writes each block
// into its second buffer. The compressed kinds feed a decoder that the node owns and that Restore
// deletes, while the streamed kinds share PacketRun for fetching packets and giving frames back.
// The MIXI functions at the end enter the inits and state sizes in the mixer's tables. 16-bit
// values keep their scale, so 32767 becomes 32767.0.
void SNDI_s16tofunaligned(int count, const int16_t *source, float *destination) {
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void decode16x87(int count, const int16_t *source, float *destination) {
    SNDI_s16tofunaligned(count, source, destination);
}

namespace {

// An empty or reversed range does nothing, so callers can pass the count they got without checking
// whether the block is full.
void Zero(float *b, int from, int to) {
    if (to > from)
        std::memset(b + from, 0, static_cast<size_t>(to - from) * sizeof(float));
}

// Without bits16 the source already holds floats and its bytes are copied unchanged.
void Convert(const int16_t *from, int n, float *to, bool bits16) {
    if (bits16)
        decode16x87(n, from, to);
    else
        std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
}

// The state every packet unpacker shares.
struct PACKETCOMMON {
    int player;
    // Counts silent frames too, since they also belong to the player's packets.
    int unpacked; // frames handed on by the previous call
    int packetframes;
    // Position within the current packet, not within the whole sound.
    int curframe;
    int samplechan;
    const uint8_t *pdata; // the current packet, null for a silent one
};

void PacketInit(PACKETCOMMON &p, const UNPACKINITPARAMS *params) {
    p.player = SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(params->voice));
    p.samplechan = SNDDRV_getsamplechan(params->voice);
    // With curframe at 0, a length of -1 makes the first PacketRun fetch a packet before it reads
    // anything.
    p.packetframes = -1;
    p.curframe = 0;
    p.unpacked = 0;
    p.pdata = nullptr;
}

// The packet loop: `start`(data, frames, continuation) takes a fetched
// packet, `take`(out, n) produces n samples of it.
template <class Start, class Take>
int PacketRun(PACKETCOMMON &p, int frames, float *b, Start start, Take take) {
    // Frames go back to the player one call late: what the previous call handed on is released
    // here, before new frames are taken. The count must be cleared at once, or the same frames
    // would be released twice.
    if (p.unpacked > 0) {
        SNDPKTPLAYI_freeframes(p.player, p.samplechan, p.unpacked);
        p.unpacked = 0;
    }
    int produced = 0;
    while (produced < frames) {
        // Also true after a packet of zero frames, which is thus passed over and the next one
        // fetched.
        if (p.curframe >= p.packetframes) {
            int n = 0, continuation = 0;
            void *data = SNDPKTPLAYI_get(p.player, p.samplechan, &n, &continuation);
            if (!data) {
                // With nothing produced the block is left untouched and 0 reports that no data was
                // there. If 200 of 512 frames were produced, the other 312 become silence and 200
                // is returned; the next call tries the player again.
                if (produced == 0)
                    return 0;
                Zero(b, produced, frames);
                return produced;
            }
            // A packet without data for this channel is silence.
            p.pdata = data == SNDPKTPLAY_NODATA ? nullptr : static_cast<const uint8_t *>(data);
            p.packetframes = n < 0 ? 0 : n;
            p.curframe = 0;
            // For a silent packet start is not called, so a decoder keeps what it had until a
            // packet with data comes.
            if (p.pdata)
                start(p.pdata, p.packetframes, continuation);
            continue;
        }
        // A step ends at the packet's end or the block's end, whichever comes first, so one block
        // can draw on several packets.
        int n = p.packetframes - p.curframe;
        if (n > frames - produced)
            n = frames - produced;
        if (p.pdata)
            take(b + produced, n);
        else
            Zero(b, produced, produced + n);
        p.curframe += n;
        produced += n;
        p.unpacked += n;
    }
    return produced;
}

// 16-bit.

struct UNPACKFSTATE {
    SFILTERNODE sfn;
    const int16_t *psample;
    int curframe;
    int totalframes;
    int bits16;
};

// Plays the sample once. The position moves by whole blocks: with 1000 frames and blocks of 512,
// the second call copies 488, pads 24 with silence and leaves curframe at 1024, and the third
// returns -1 for the end.
int SFILTER_unpackf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKFSTATE *>(node);
    if (s->curframe >= s->totalframes)
        return -1;
    int n = s->totalframes - s->curframe;
    if (n > frames)
        n = frames;
    Convert(s->psample + s->curframe, n, b, s->bits16 != 0);
    Zero(b, n, frames);
    s->curframe += frames;
    return 1;
}

struct UNPACKLFSTATE {
    SFILTERNODE sfn;
    const int16_t *psample;
    int curframe;
    int sustainstart;
    // The last frame of the loop, itself included, hence the + 1 wherever a length is worked out.
    int sustainend;
    int bits16;
};

// A loop must lie inside the sample; one that does not plays its sample once.
void LoopBounds(const UNPACKINITPARAMS *p, int *start, int *end) {
    *start = p->sustainstart;
    *end = p->sustainend < p->totalframes ? p->sustainend : p->totalframes - 1;
    // A start one past the end marks that there is no loop. With 1000 frames and a start of 1200,
    // the end becomes at most 999 and a bad start becomes end + 1, so the loop length works out as
    // 0.
    if (*start < 0 || *start > *end)
        *start = *end + 1;
}

// Plays up to sustainend, then goes back to sustainstart as often as the block needs. With a loop
// from 100 to 299 the first pass gives 300 frames and each later one 200. It returns 1 even when
// only silence is left, so it does not report an end.
int SFILTER_unpacklf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKLFSTATE *>(node);
    int produced = 0;
    while (produced < frames) {
        int n = s->sustainend - s->curframe + 1;
        if (n <= 0) {
            Zero(b, produced, frames);
            break;
        }
        if (n > frames - produced)
            n = frames - produced;
        Convert(s->psample + s->curframe, n, b + produced, s->bits16 != 0);
        produced += n;
        s->curframe += n;
        // Without a loop the position stays past sustainend, and the next round finds no frames
        // and fills with silence.
        if (s->curframe > s->sustainend && s->sustainstart <= s->sustainend)
            s->curframe = s->sustainstart;
    }
    return 1;
}

struct UNPACKPFSTATE {
    SFILTERNODE sfn;
    PACKETCOMMON p;
    int bits16;
};

// The packet's data is read in place, so there is nothing to do when a new packet starts.
int SFILTER_unpackpf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKPFSTATE *>(node);
    return PacketRun(
        s->p, frames, b, [](const uint8_t *, int, int) {},
        [&](float *out, int n) {
            Convert(reinterpret_cast<const int16_t *>(s->p.pdata) + s->p.curframe, n, out, s->bits16 != 0);
        });
}

// QivXA.

struct UNPACKXAFSTATE {
    SFILTERNODE sfn;
    CQivXABLKDecf *decoder;
    const uint8_t *psample;
    int totalframes;
    int curframe;
};

// The init has fed the whole sample already, so this only decodes. The position advances by the
// full block even if the decoder gave less, which guarantees that the end is reached.
int SFILTER_unpackxaf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKXAFSTATE *>(node);
    if (s->curframe >= s->totalframes)
        return -1;
    const int got = s->decoder->Decode(&b, frames);
    s->curframe += frames;
    Zero(b, got, frames);
    return frames;
}

struct UNPACKXALFSTATE {
    SFILTERNODE sfn;
    CQivXABLKDecf *decoder;
    int curframe;
    int sustainstart;
    int sustainend;
    // Used from platformver 3 on, where the loop has data of its own; below that the loop is found
    // inside psample.
    const uint8_t *ploop;
    int platformver;
    const uint8_t *psample;
    int totalframes;
    // Set once saved holds the decoder state from just before the block in which the loop starts.
    int captured;
    // Set once the blocks before the loop have been fed, which must happen a single time.
    int introfed;
    int ss, se;
    Snd::XAFSTATE saved;
};

// Decodes until the block is full and feeds the loop again each time the decoder runs dry. Below
// platformver 3 the data comes in blocks of 28 samples in 15 bytes, and a loop may start in the
// middle of one, so the decoder has to restart at the block's edge and drop the samples before the
// loop.
int SFILTER_unpackxalf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKXALFSTATE *>(node);
    const int loop = s->sustainend - s->sustainstart + 1;
    // An empty range, which the init also sets when data is absent, gives silence rather than an
    // end.
    if (loop <= 0) {
        Zero(b, 0, frames);
        return frames;
    }
    if (s->platformver < 3 && !s->introfed) {
        // Only whole blocks ahead of the loop are fed here. With a loop start of 100 that is 84
        // samples; samples 84 to 99 come with the first feed of the loop.
        const int before = (s->ss / 28) * 28;
        s->decoder->Feed(const_cast<uint8_t *>(s->psample), before * 4, before);
        s->introfed = 1;
    }
    int produced = 0;
    int dry = 0;
    while (produced < frames) {
        float *at = b + produced;
        const int got = s->decoder->Decode(&at, frames - produced);
        produced += got;
        s->curframe += got;
        if (produced >= frames)
            break;
        // Two feeds in a row that give nothing: no loop to play.
        if (got == 0 && ++dry > 2) {
            Zero(b, produced, frames);
            break;
        }
        if (got > 0)
            dry = 0;
        if (s->platformver >= 3) {
            s->curframe = s->sustainstart;
            s->decoder->Feed(const_cast<uint8_t *>(s->ploop), loop * 4, loop);
            continue;
        }
        // For a loop from 100 to 299, r is 16 and start is 84, so the feed begins at byte 45 and
        // covers 216 samples.
        const int r = s->ss % 28, start = s->ss - r;
        s->curframe = start;
        const int count = s->se - start + 1;
        s->decoder->Feed(const_cast<uint8_t *>(s->psample) + (start / 28) * 15, count * 4, count);
        if (!s->captured) {
            // The first time round, the state is taken before any of the loop's blocks is decoded,
            // and the 16 samples ahead of the loop are played, as they still belong to the intro.
            s->saved = s->decoder->GetState();
            s->captured = 1;
        } else {
            // On later passes the decoder must have the same state as at the first, since its
            // output depends on the samples before. The samples ahead of the loop are then decoded
            // into skip, which leaves 200 per pass and puts curframe back on the loop start.
            s->decoder->SetState(&s->saved);
            float skip[28];
            float *p = skip;
            s->curframe += s->decoder->Decode(&p, r);
        }
    }
    return produced;
}

struct UNPACKXAPFSTATE {
    SFILTERNODE sfn;
    CQivXABLKDecf *decoder;
    PACKETCOMMON p;
    int platformver;
};

// Each packet is fed whole when it starts, and PacketRun then draws from the decoder in pieces. If
// the decoder gives less than asked, the gap is filled with silence, so that the frame count still
// matches the player's.
int SFILTER_unpackxapf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKXAPFSTATE *>(node);
    return PacketRun(
        s->p, frames, b,
        [&](const uint8_t *data, int n, int) {
            // Up to platformver 2 a packet opens with two 16-bit values for the decoder's state.
            // They are copied out rather than read in place, so the packet need not be aligned,
            // and the sample data begins after these four bytes.
            if (s->platformver <= 2) {
                int16_t h[2];
                std::memcpy(h, data, 4);
                const Snd::XAFSTATE st{static_cast<float>(h[0]), static_cast<float>(h[1])};
                s->decoder->SetState(&st);
                data += 4;
            }
            // A packet's undelivered samples are dropped for the new one.
            float sink[64];
            for (float *p = sink; s->decoder->Decode(&p, 64) > 0;) {
            }
            s->decoder->Feed(const_cast<uint8_t *>(data), n * 4, n);
        },
        [&](float *out, int n) {
            const int got = s->decoder->Decode(&out, n);
            Zero(out, got, n);
        });
}

// MT.

struct UNPACKMTFSTATE {
    SFILTERNODE sfn;
    int totalframes;
    int curframe;
    int platformver;
    CMTBLKDecf *decoder;
};

// Reads the state and writes it back with one flag changed, so the other fields keep the decoder's
// own values.
void WholeInit(CMTBLKDecf *d) {
    Snd::MTFSTATE st = d->GetState();
    st.doWholeInit = 1;
    d->SetState(&st, 0);
}

int SFILTER_unpackmtf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKMTFSTATE *>(node);
    // Compared as unsigned, a negative position counts as past the end as well.
    if (static_cast<unsigned>(s->curframe) >= static_cast<unsigned>(s->totalframes))
        return -1;
    const int got = s->decoder->Decode(&b, frames);
    s->curframe += frames;
    Zero(b, got, frames);
    return 1;
}

struct UNPACKMTLFSTATE {
    SFILTERNODE sfn;
    CMTBLKDecf *decoder;
    int curframe;
    int sustainstart;
    int sustainend;
    const uint8_t *ploop;
};

// Plays what the init fed, up to the loop start, and then feeds the loop data each time the
// decoder runs dry.
int SFILTER_unpackmtlf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKMTLFSTATE *>(node);
    const int loop = s->sustainend - s->sustainstart + 1;
    int produced = 0, dry = 0;
    while (produced < frames) {
        float *at = b + produced;
        const int got = s->decoder->Decode(&at, frames - produced);
        produced += got;
        s->curframe += got;
        if (produced >= frames)
            break;
        // This comes after the decoding, so a sound without a loop still plays what was fed before
        // it falls silent. One empty answer is normal when the fed data ended exactly with the
        // last block; only the third in a row gives up.
        if (loop <= 0 || (got == 0 && ++dry > 2)) {
            Zero(b, produced, frames);
            break;
        }
        if (got > 0)
            dry = 0;
        s->curframe = s->sustainstart;
        // The decoder gets a newly built state before each pass, so that the loop data is not
        // decoded as a continuation of what was just played.
        const Snd::MTFSTATE st{0, 0, 1};
        s->decoder->SetState(&st, 0);
        s->decoder->Feed(const_cast<uint8_t *>(s->ploop), loop * 4, loop);
    }
    return 1;
}

struct UNPACKMTPFSTATE {
    SFILTERNODE sfn;
    PACKETCOMMON p;
    int platformver;
    CMTBLKDecf *decoder;
};

int SFILTER_unpackmtpf(void *node, int frames, float *, float *b, int) {
    auto *s = static_cast<UNPACKMTPFSTATE *>(node);
    return PacketRun(
        s->p, frames, b,
        [&](const uint8_t *data, int n, int continuation) {
            float sink[64];
            // What is left of the previous packet is decoded and dropped before the state is read
            // below.
            for (float *p = sink; s->decoder->Decode(&p, 64) > 0;) {
            }
            Snd::MTFSTATE st = s->decoder->GetState();
            // A packet that continues the one before keeps the decoder's history; any other starts
            // anew, and from platformver 3 on it also drops the buffered frames.
            st.doWholeInit = continuation == 0 ? 1 : 0;
            if (s->platformver >= 3 && continuation == 0)
                st.bufframes = 0;
            s->decoder->SetState(&st, 0);
            s->decoder->SetCodecVersion(s->platformver < 3 ? 0 : 1);
            // The first byte of the packet is not part of what the decoder is fed.
            s->decoder->Feed(const_cast<uint8_t *>(data) + 1, n * 4, n);
        },
        [&](float *out, int n) {
            const int got = s->decoder->Decode(&out, n);
            Zero(out, got, n);
        });
}

// Current frames and restores.

int SFILTER_unpackfgetframe(void *node) {
    // Can read higher than the sample's length, because the last block counts in full.
    return static_cast<UNPACKFSTATE *>(node)->curframe;
}
int SFILTER_unpacklfgetframe(void *node) {
    return static_cast<UNPACKLFSTATE *>(node)->curframe;
}
int SFILTER_unpackgetframexaf(void *node) {
    return static_cast<UNPACKXAFSTATE *>(node)->curframe;
}
int SFILTER_unpackgetframexalf(void *node) {
    // If a block ends exactly at the loop's end, this reads one past sustainend until the next
    // call feeds the loop again.
    return static_cast<UNPACKXALFSTATE *>(node)->curframe;
}
int SFILTER_unpackgetframemtf(void *node) {
    return static_cast<UNPACKMTFSTATE *>(node)->curframe;
}
int SFILTER_unpackgetframemtlf(void *node) {
    return static_cast<UNPACKMTLFSTATE *>(node)->curframe;
}

// Frees the decoder but not the state itself, whose storage belongs to the caller. Works for each
// state type with a decoder member.
template <class S> void Restore(void *node) {
    auto *s = static_cast<S *>(node);
    delete s->decoder;
    s->decoder = nullptr;
}

// Inits.

void Node(void *state, SFILTERFN fn, SFILTERRESTOREFN restore) {
    // This cast relies on the SFILTERNODE being the first member of each state struct, so it must
    // stay there. The link to the next node is left alone.
    auto *n = static_cast<SFILTERNODE *>(state);
    n->filterfn = fn;
    n->restorefn = restore;
}

int SFILTER_unpackfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKFSTATE *>(state);
    Node(s, SFILTER_unpackf, nullptr);
    s->psample = static_cast<const int16_t *>(p->psample);
    // Without data the length is 0, and the first call reports the end without touching psample.
    s->totalframes = p->psample ? p->totalframes : 0;
    s->bits16 = p->bits16;
    s->curframe = 0;
    p->unpackgetframe = SFILTER_unpackfgetframe;
    return 0;
}

int SFILTER_unpacklfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKLFSTATE *>(state);
    Node(s, SFILTER_unpacklf, nullptr);
    s->psample = static_cast<const int16_t *>(p->psample);
    LoopBounds(p, &s->sustainstart, &s->sustainend);
    // With curframe at 0, an end of -1 leaves no frames to read, so the node gives silence and
    // does not touch the null pointer.
    if (!p->psample)
        s->sustainend = -1;
    s->bits16 = p->bits16;
    s->curframe = 0;
    p->unpackgetframe = SFILTER_unpacklfgetframe;
    return 0;
}

// Like the other packet inits it leaves p->unpackgetframe as the caller set it, since curframe
// counts within a packet here.
int SFILTER_unpackpfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKPFSTATE *>(state);
    Node(s, SFILTER_unpackpf, nullptr);
    PacketInit(s->p, p);
    s->bits16 = p->bits16;
    return 0;
}

int SFILTER_unpackxafinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKXAFSTATE *>(state);
    Node(s, SFILTER_unpackxaf, Restore<UNPACKXAFSTATE>);
    s->decoder = new CQivXABLKDecf;
    if (!s->decoder)
        return -6;
    s->psample = static_cast<const uint8_t *>(p->psample);
    s->totalframes = p->psample ? p->totalframes : 0;
    s->curframe = 0;
    if (p->psample)
        s->decoder->Feed(const_cast<void *>(p->psample), p->totalframes * 4, p->totalframes);
    p->unpackgetframe = SFILTER_unpackgetframexaf;
    return 0;
}

int SFILTER_unpackxalfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKXALFSTATE *>(state);
    Node(s, SFILTER_unpackxalf, Restore<UNPACKXALFSTATE>);
    s->decoder = new CQivXABLKDecf;
    if (!s->decoder)
        return -6;
    LoopBounds(p, &s->sustainstart, &s->sustainend);
    // Without the data the loop needs, an end just before the start makes its length 0, which the
    // filter checks before it reads any pointer.
    if (!p->psample || (p->platformver >= 3 && !p->ploopstart))
        s->sustainend = s->sustainstart - 1;
    s->ss = s->sustainstart;
    s->se = s->sustainend;
    s->ploop = static_cast<const uint8_t *>(p->ploopstart);
    s->psample = static_cast<const uint8_t *>(p->psample);
    s->platformver = p->platformver;
    s->totalframes = p->totalframes;
    s->curframe = 0;
    // From platformver 3 on the intro is fed here, up to the loop start. For older data the filter
    // feeds it on its first call, cut at a block's edge.
    if (p->platformver >= 3 && p->psample)
        s->decoder->Feed(const_cast<void *>(p->psample), s->sustainstart * 4, s->sustainstart);
    p->unpackgetframe = SFILTER_unpackgetframexalf;
    return 0;
}

int SFILTER_unpackxapfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKXAPFSTATE *>(state);
    Node(s, SFILTER_unpackxapf, Restore<UNPACKXAPFSTATE>);
    s->decoder = new CQivXABLKDecf;
    if (!s->decoder)
        return -6;
    PacketInit(s->p, p);
    s->platformver = p->platformver;
    return 0;
}

int SFILTER_unpackmtfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKMTFSTATE *>(state);
    Node(s, SFILTER_unpackmtf, Restore<UNPACKMTFSTATE>);
    s->decoder = new CMTBLKDecf;
    if (!s->decoder)
        return -6;
    // There is nothing to carry on from, so the first decode must set up everything.
    WholeInit(s->decoder);
    s->decoder->SetCodecVersion(p->platformver < 3 ? 0 : 1);
    s->totalframes = p->psample ? p->totalframes : 0;
    s->platformver = p->platformver;
    s->curframe = 0;
    if (p->psample)
        s->decoder->Feed(const_cast<void *>(p->psample), p->totalframes * 4, p->totalframes);
    p->unpackgetframe = SFILTER_unpackgetframemtf;
    return 0;
}

int SFILTER_unpackmtlfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKMTLFSTATE *>(state);
    Node(s, SFILTER_unpackmtlf, Restore<UNPACKMTLFSTATE>);
    s->decoder = new CMTBLKDecf;
    if (!s->decoder)
        return -6;
    WholeInit(s->decoder);
    LoopBounds(p, &s->sustainstart, &s->sustainend);
    if (!p->psample || !p->ploopstart)
        s->sustainend = s->sustainstart - 1;
    s->ploop = static_cast<const uint8_t *>(p->ploopstart);
    s->curframe = 0;
    // Only the frames before the loop are fed; the loop follows from ploop. If LoopBounds found no
    // loop, sustainstart is one past the last frame, so this feeds the whole sample and it plays
    // once.
    if (p->psample)
        s->decoder->Feed(const_cast<void *>(p->psample), s->sustainstart * 4, s->sustainstart);
    p->unpackgetframe = SFILTER_unpackgetframemtlf;
    return 0;
}

int SFILTER_unpackmtpfinit(void *state, UNPACKINITPARAMS *p) {
    auto *s = static_cast<UNPACKMTPFSTATE *>(state);
    Node(s, SFILTER_unpackmtpf, Restore<UNPACKMTPFSTATE>);
    s->decoder = new CMTBLKDecf;
    if (!s->decoder)
        return -6;
    PacketInit(s->p, p);
    s->platformver = p->platformver;
    return 0;
}

// The second index is the way of playing: 0 for one-shot, 1 for looped, 2 for packets. Each init
// casts the storage it is given to its own state type, so the size must be entered in the same
// column as its init.
void Install(int family, UNPACKINITFN f, int fs, UNPACKINITFN l, int ls, UNPACKINITFN pk, int ps) {
    sndmix.filterunpackinit[family][0] = f;
    sndmix.filterunpackinit[family][1] = l;
    sndmix.filterunpackinit[family][2] = pk;
    sndmix.filterunpacksize[family][0] = fs;
    sndmix.filterunpacksize[family][1] = ls;
    sndmix.filterunpacksize[family][2] = ps;
}

} // namespace

void MIXI_initunpack16() {
    Install(UNPACKTYPE_16BIT, SFILTER_unpackfinit, sizeof(UNPACKFSTATE), SFILTER_unpacklfinit,
            sizeof(UNPACKLFSTATE), SFILTER_unpackpfinit, sizeof(UNPACKPFSTATE));
}

void MIXI_initunpackxa() {
    Install(UNPACKTYPE_QIVXA, SFILTER_unpackxafinit, sizeof(UNPACKXAFSTATE), SFILTER_unpackxalfinit,
            sizeof(UNPACKXALFSTATE), SFILTER_unpackxapfinit, sizeof(UNPACKXAPFSTATE));
}

void MIXI_initunpackmt() {
    // Both families share the same functions; the data's variant is told apart by platformver.
    for (int family : {int(UNPACKTYPE_MT10), int(UNPACKTYPE_MT5)})
        Install(family, SFILTER_unpackmtfinit, sizeof(UNPACKMTFSTATE), SFILTER_unpackmtlfinit,
                sizeof(UNPACKMTLFSTATE), SFILTER_unpackmtpfinit, sizeof(UNPACKMTPFSTATE));
}
