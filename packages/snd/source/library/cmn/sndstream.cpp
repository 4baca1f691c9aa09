// Sound streams: chunks from the chunked stream engine parsed into headers
// and packets for the stream's packet player, request after request; and
// stopping a voice handle, and the default channel layout of a voice set.

#include "snd/source/library/cmn/sndstream.hpp"

#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/cmn/sndstreamtables.hpp"

#include "Nokra/bPtr32.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"

#include <cstdio>
#include <cstring>

// Queued requests become sound here: the server calls the service function, which pulls chunks
// from the stream engine. A header chunk settles the format and starts the packet player, and a
// data chunk becomes a packet whose sample pointers lead straight into the chunk. Two player
// callbacks close the loop: one hands chunks back to the engine, the other counts played frames
// and retires finished requests. Each stream lives in memory given by the caller and is found
// through this table, whose index is the stream handle; creating, purging, destroying and
// servicing work on it inside the critical section.
SNDSTREAMSTATE sndstrms;

namespace {

// Compared with a chunk's type read as a native int, so the four letters lie in memory in reading
// order on a little-endian machine. The third tag is only passed to the engine when a request is
// queued; a chunk carrying it is released unread.
constexpr int32_t kSCHl = 0x6C484353; // "SCHl"
constexpr int32_t kSCDl = 0x6C444353; // "SCDl"
constexpr int32_t kSCEl = 0x6C454353; // "SCEl"

// The send levels, padded so that the request records after them keep
// their pointers aligned.
int FxLevelBytes() {
    const int bytes = 4 * Snd::gMaxFxBuses;
    const int align = static_cast<int>(alignof(SNDSTREAMREQUEST));
    // Rounds up to the alignment: with 3 buses and an alignment of 8, 12 bytes become (12 + 7) / 8
    // * 8 = 16.
    return (bytes + align - 1) / align * align;
}

// Bounds each walk over the stream table; the cap of 32 is the size of its array, whatever the
// settings ask for.
int MaxStreams() {
    const int n = sndgs.sso.set.maxstreams;
    return n < 32 ? n : 32;
}

// The cast holds only while the node is the first member of SNDSTREAMREQUEST. A null node gives a
// null request.
SNDSTREAMREQUEST *Request(SNDLINKNODE *node) {
    return reinterpret_cast<SNDSTREAMREQUEST *>(node);
}

// New requests are pushed at the tail, so the head is the oldest one, whose frames are being
// played. Null when nothing is queued.
SNDSTREAMREQUEST *Head(SNDSTREAMCHANNEL *s) {
    return Request(s->allocatedrequests.phead);
}

// Frames of a chunk's channel data, as bytes the unpacker reads at least.
int64_t LeastBytes(int samplerep, uint32_t frames) {
    // Representation 10 packs 28 frames into 15 bytes and rounds up to whole blocks: 29 frames
    // need 30 bytes. The 0 for other representations means no minimum is known, so the caller can
    // check only where their data starts.
    switch (samplerep) {
    case 8:
        return 2 * int64_t(frames);
    case 10:
        return (int64_t(frames) + 27) / 28 * 15;
    default:
        return 0;
    }
}

// Copied bytewise because the address need not be aligned for a 32-bit read.
uint32_t ReadWord(const uint8_t *p, bool bigEndian) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return bigEndian ? __builtin_bswap32(v) : v;
}

// Frees the time-stretch data of the pending format only. A pointer also held by the current
// attributes is still in use, so it is dropped here without being freed. The channel count comes
// from newsf, so this has to run before newsf is cleared or overwritten.
void FreeTimeStretch(SNDSTREAMCHANNEL *s) {
    const int channels = s->newsf.channels < 6 ? s->newsf.channels : 6;
    for (int c = 0; c < channels; ++c) {
        if (s->newsa.ptsdata[c] && s->newsa.ptsdata[c] != s->cursa.ptsdata[c])
            SNDMEMI_free(s->newsa.ptsdata[c]);
        s->newsa.ptsdata[c] = nullptr;
    }
}

// Clearing parsingrequest matters: the record may soon be reused, and data arriving before the
// next header must not be counted on it. The next header then starts from the head of the list
// again.
void RemoveRequest(SNDSTREAMCHANNEL *s, SNDSTREAMREQUEST *r) {
    SNDLINKI_remove(&s->allocatedrequests, &r->node);
    SNDLINKI_push(&s->freerequests, &r->node);
    if (s->parsingrequest == r)
        s->parsingrequest = nullptr;
}

// Expects cursf and cursa to hold the format to play. The levels, azimuths and filter kept in the
// stream are applied again here, because each start gives the stream a new voice handle.
void StartStream(SNDSTREAMCHANNEL *s) {
    s->shandle = SNDPKTPLAY_start(s->packetinstancehandle, &s->cursf, &s->cursa, &s->po);
    const int voice = SNDVOICEI_get(s->shandle);
    const int channels = s->cursf.channels;
    if (voice >= 0 && channels >= 1 && channels <= 6) {
        CHANPUB &m = sndgs.chan[voice];
        for (int i = 0; i < channels && i < m.numchan; ++i) {
            // The table row is picked by channel count and maps a voice's index to its source
            // channel; a negative entry means no source channel feeds that voice.
            const int src = Snd::gVoiceIndexToChannelLut[channels - 1][i];
            if (src < 0)
                continue;
            const Snd::StreamSourceChannelState &cs = s->sourceChannelState[src];
            const int h = m.voices[i];
            CHANPUB &v = sndgs.chan[h];
            if (v.pFxVolume)
                for (int b = 0; b < Snd::gMaxFxBuses; ++b)
                    v.pFxVolume[b] = s->pFxVolume[b];
            v.programmedVol = cs.vol;
            // The programmed volume is kept apart from the master volume: 0.5 under a master of
            // 0.8 gives a final volume of 0.4.
            v.finalvol = cs.vol * Snd::gMasterVol;
            Snd::Hal::SetVol(h);
        }
        // With the old behaviour, which Create switches on, the azimuths stay as the player start
        // left them.
        if (!s->useOldAzimuthBehaviour) {
            for (int i = 0; i < channels && i < m.numchan; ++i) {
                const int src = Snd::gVoiceIndexToChannelLut[channels - 1][i];
                if (src < 0)
                    continue;
                const Snd::StreamSourceChannelState &cs = s->sourceChannelState[src];
                const int h = m.voices[i];
                CHANPUB &v = sndgs.chan[h];
                // Azimuth fields count 65536 to a turn and the tables 256, hence the factor: a
                // table value of 64 becomes 16384, a quarter turn. A set azimuth is offset by the
                // channel's spacing unless the source channel is marked direct.
                if (cs.azimuth == Snd::kAzimuthUnset)
                    v.azimuth = static_cast<uint16_t>(
                        Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][channels - 1][i] * 256);
                else
                    v.azimuth = static_cast<uint16_t>(
                        Snd::StreamAzimuth(cs.azimuth) +
                        (cs.isDirect ? 0 : Snd::gAzimuthSpacingsLut[channels - 1][i] * 256));
                Snd::Hal::SetPan(h);
            }
        }
    }
    if (s->filter.filter)
        SNDCTRL_filteradd(s->shandle, &s->filter);
    s->state = 1;
}

// A chunk taken from the engine has to be given back on each path that does not submit it, or its
// buffer space stays occupied.
void Refuse(SNDSTREAMCHANNEL *s, STREAMCHUNKHDR *chunk, const char *what) {
    SNDI_message("stream chunk refused: %s", what);
    STREAM_release(s->streamhandle, chunk);
}

// Returns 1 when the header was refused and the service may go on to the next chunk, and 0 when it
// was accepted, which ends this stream's turn. The header belongs to the request after the one
// being parsed, or to the head if none is; if that successor is null, the chunk is refused.
int ParseHeader(SNDSTREAMCHANNEL *s, STREAMCHUNKHDR *chunk) {
    SNDSTREAMREQUEST *r = s->parsingrequest ? Request(s->parsingrequest->node.pnext) : Head(s);
    char problem[160];
    const uint8_t *payload = reinterpret_cast<const uint8_t *>(chunk) + 8;
    if (!r) {
        Refuse(s, chunk, "a header with no request queued for it");
        return 1;
    }
    // The chunk's size counts its own 8 bytes of type and size, so the payload is 8 shorter. The
    // check comes first because the parser below is given no length to stop at.
    if (SNDSTRMI_checkheader(payload, static_cast<int>(chunk->size) - 8, problem, sizeof(problem)) < 0) {
        Refuse(s, chunk, problem);
        return 1;
    }
    FreeTimeStretch(s);
    // Advanced only after the tag check, so a header failing that check does not use up a request.
    s->parsingrequest = r;
    SNDSAMPLEDESC desc;
    unsigned char isgen = 0;
    SNDI_patchtohdr(reinterpret_cast<uint8_t *>(chunk) + 8, reinterpret_cast<TAGGEDPATCH *>(chunk + 1),
                    &s->newsf, &s->newsa, &desc, &isgen);
    r->isgeneric = isgen;
    // Marks the request's next packet as its first; ParseData sets it to 1 once that packet is
    // submitted.
    r->continuation = 0;
    r->totalframes = static_cast<int>(desc.totalframes);
    // Three- and five-channel layouts have no table rows: such a header
    // would leave its channels unplaced.
    const int ch = s->newsf.channels;
    // A zero sample rate is refused as well, because a zero rate in cursf is the sign that no
    // format is set yet.
    if (ch < 1 || ch > 6 || Snd::gVoiceIndexToChannelLut[ch - 1][0] < 0 || s->newsf.samplerate == 0) {
        std::snprintf(problem, sizeof(problem), "a header of %d channels at %d Hz", ch, s->newsf.samplerate);
        // The new format goes back to the current one, so nothing of the refused header stays
        // behind as a pending format.
        FreeTimeStretch(s);
        s->newsf = s->cursf;
        s->newsa = s->cursa;
        // Its data is dropped, and it owes no frames.
        r->refused = 1;
        // A total of 0 lets FramesCallback retire the request as soon as it reaches the head, and
        // a hold time of 0 keeps it from holding up the requests behind it.
        r->totalframes = 0;
        r->holdtime = 0;
        Refuse(s, chunk, problem);
        return 1;
    }
    // Clients get the pointers while the chunk is still held. Clearing the entries keeps them out
    // of cursa and out of the comparison below, where a different pointer would look like a change
    // of format.
    for (int u = 0; u < 4 && s->newsa.puserdata[u]; ++u) {
        SNDUSERDATACBINFO info{3, s->newsa.puserdata[u], s->newsa.userdatasize[u], -1, r};
        s->newsa.puserdata[u] = nullptr;
        s->newsa.userdatasize[u] = 0;
        for (int k = 0; k < sndgs.numuserdataclients; ++k)
            sndgs.userdataclient[k](&info);
    }
    STREAM_release(s->streamhandle, chunk);
    r->avgdatarate = SNDSTRMI_calcdatarate(&s->newsf);
    // Time-stretch data forces a restart even if the rest of the format matches.
    bool hasStretch = false;
    for (int c = 0; c < 6; ++c)
        hasStretch = hasStretch || s->newsa.ptsdata[c];
    if (std::memcmp(&s->newsf, &s->cursf, sizeof(s->cursf)) == 0 &&
        std::memcmp(&s->newsa, &s->cursa, sizeof(s->cursa)) == 0 && !hasStretch) {
        // The same format: played on without a restart.
    } else if (s->cursf.samplerate != 0) {
        // The old format is still playing, so the switch waits until the service finds no frames
        // outstanding. Returning 0 keeps the new request's data from being parsed with the old
        // format.
        s->state = 2;
        return 0;
    } else {
        // First header since creation or a purge: nothing is playing, so the format takes effect
        // at once.
        s->cursf = s->newsf;
        s->cursa = s->newsa;
        s->newsa.ptsdata[0] = nullptr;
    }
    if (s->state != 1)
        StartStream(s);
    return 0;
}

// The packet points into the chunk, so a submitted chunk is not released here but by
// ReleaseCallback. The other ways out release it on the spot.
void ParseData(SNDSTREAMCHANNEL *s, STREAMCHUNKHDR *chunk) {
    SNDSTREAMREQUEST *r = s->parsingrequest;
    uint8_t *base = reinterpret_cast<uint8_t *>(chunk);
    const int64_t size = chunk->size;
    const int channels = s->cursf.channels;
    if (r && r->refused) {
        STREAM_release(s->streamhandle, chunk);
        return;
    }
    if (!r || s->cursf.samplerate == 0 || channels < 1 || channels > 6) {
        Refuse(s, chunk, "data with no header before it");
        return;
    }
    // The layout is type and size, the frame count at byte 8, then a 4-byte offset per channel
    // from byte 12. A stereo chunk therefore needs at least 20 bytes.
    if (size < 12 + 4 * channels) {
        Refuse(s, chunk, "data shorter than its channel table");
        return;
    }
    const bool big = r->isgeneric != 0;
    const uint32_t frames = ReadWord(base + 8, big) & 0x7FFFFFFF;
    if (frames == 0) {
        STREAM_release(s->streamhandle, chunk);
        return;
    }
    // The MT unpacker bounds its decoder by four bytes a frame, counted in an int.
    const int rep = s->cursf.samplerep;
    // The limit is 536870911 frames, the largest count whose fourfold still fits in an int.
    if ((rep == 4 || rep == 22) && frames > (0x7FFFFFFFu - 1) / 4) {
        char problem[96];
        std::snprintf(problem, sizeof(problem), "MT data of %u frames, more than a chunk can hold", frames);
        Refuse(s, chunk, problem);
        return;
    }
    const int64_t dataStart = 12 + 4 * channels;
    void *samples[6] = {};
    int64_t starts[6];
    for (int c = 0; c < channels; ++c) {
        // Offsets count from the end of the table: in a stereo chunk, offset 0 is byte 20. The
        // 64-bit sum cannot wrap, so a huge offset fails the range test below.
        starts[c] = dataStart + ReadWord(base + 12 + 4 * c, big);
        // 16-bit samples are read as such: their data starts on a 2-byte boundary.
        if (s->cursf.samplerep == 8 && starts[c] % 2 != 0) {
            Refuse(s, chunk, "16-bit data off a 2-byte boundary");
            return;
        }
        // The second test is for representations whose minimum is 0: their data must at least
        // start inside the chunk.
        if (starts[c] + LeastBytes(s->cursf.samplerep, frames) > size || starts[c] >= size) {
            char problem[96];
            std::snprintf(problem, sizeof(problem), "channel %d's data of %u frames lies outside the chunk",
                          c, frames);
            Refuse(s, chunk, problem);
            return;
        }
        samples[c] = base + starts[c];
    }
    // For 16-bit data of 100 frames, 200 bytes a channel, starts at 20 and 120 are refused while
    // 20 and 220 pass. Equal starts pass too, so channels may share the same samples.
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < channels; ++k)
            if (starts[k] > starts[c] && starts[k] - starts[c] < LeastBytes(s->cursf.samplerep, frames)) {
                Refuse(s, chunk, "two channels' data overlap");
                return;
            }
    // The release callback finds the chunk from the word before channel 0's
    // data, and its stream from the low byte of the type word.
    const uint32_t self = bArenaOffset(chunk);
    // If channel 0's offset is 0, this overwrites the last entry of the offset table, so it must
    // come after all offsets are read.
    std::memcpy(base + starts[0] - 4, &self, 4);
    // The request handle carries the stream's index in its low byte. From here on the chunk no
    // longer has its data tag.
    chunk->type = r->sndrequesthandle;
    // Counted before the submit, so FramesCallback cannot be told of frames that the request does
    // not know yet.
    r->outstandingframes += frames;
    SNDPACKET packet{};
    packet.ssf = s->cursf;
    packet.numframes = frames;
    packet.continuation = r->continuation;
    packet.sizeofsamples = static_cast<int>(size - dataStart);
    for (int c = 0; c < channels; ++c)
        packet.psamples[c] = samples[c];
    SNDPKTPLAY_submit(s->packetinstancehandle, &packet);
    r->continuation = 1;
}

// Returns 0 if the service should stop taking chunks from this stream for now. Chunks of other
// types, the end tag among them, are released and skipped.
int ParseChunk(SNDSTREAMCHANNEL *s, STREAMCHUNKHDR *chunk) {
    if (chunk->type == kSCDl) {
        ParseData(s, chunk);
        return 1;
    }
    if (chunk->type == kSCHl)
        return ParseHeader(s, chunk);
    STREAM_release(s->streamhandle, chunk);
    return 1;
}

// Spreads the played frames over the requests from the oldest on. With 500 frames and 300
// outstanding at the head, the head takes 300 and, if that completes its total, is retired; the
// remaining 200 go to the next request.
void FramesCallback(int, int frames, void *data) {
    auto *s = static_cast<SNDSTREAMCHANNEL *>(data);
    uint32_t left = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    for (int round = 0; left > 0; ++round) {
        SNDSTREAMREQUEST *r = Head(s);
        if (!r)
            return;
        // A head with nothing outstanding that is still short of its total takes no frames, so the
        // loop would spin without end. After 200 rounds it is retired and the rest of the count is
        // dropped.
        if (round == 200) {
            RemoveRequest(s, r);
            return;
        }
        const uint32_t take = left < r->outstandingframes ? left : r->outstandingframes;
        r->currentframe += take;
        r->outstandingframes -= take;
        left -= take;
        if (r->currentframe >= static_cast<uint32_t>(r->totalframes))
            RemoveRequest(s, r);
    }
}

// Undoes what ParseData wrote: the word before channel 0's samples leads to the chunk, and the
// chunk's type to the stream. Addresses outside the arena, and offsets that do not lead to a chunk
// before the samples, are ignored.
void ReleaseCallback(void *samples, void *) {
    auto *p = static_cast<uint8_t *>(samples);
    if (!bArenaContains(p) || !bArenaContains(p - 4))
        return;
    uint32_t offset;
    std::memcpy(&offset, p - 4, 4);
    auto *chunk = bPtr32<STREAMCHUNKHDR>{offset}.get();
    if (!chunk || reinterpret_cast<uint8_t *>(chunk) >= p)
        return;
    const int stream = chunk->type & 0xFF;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (s)
        STREAM_release(s->streamhandle, chunk);
}

// Splits the caller's memory in order into the stream, its effect levels, the request records, the
// packet player and, unless tapping, the engine with the rest as its buffer. SNDSTRM_overheadtap
// must add up the same parts. Returns the slot as the stream handle, or a negative error.
int Create(int tap, SNDPLAYOPTS *opts, int maxrequests, int maxpackets, void *memory, int size,
           bool fromtap) {
    if (!opts || !memory || maxrequests < 1 || maxpackets < 2)
        return -9;
    const int overhead = SNDSTRM_overheadtap(maxrequests, maxpackets);
    if (size < overhead)
        return -9;
    SNDSYS_entercritical();
    int slot = -9;
    // Takes the lowest free slot; if none is free, slot keeps its -9.
    for (int i = 0; i < MaxStreams(); ++i)
        if (!sndstrms.pstrm[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        SNDSYS_leavecritical();
        return -9;
    }
    auto *mem = static_cast<uint8_t *>(memory);
    auto *s = new (mem) SNDSTREAMCHANNEL();
    std::memset(static_cast<void *>(s), 0, sizeof(*s));
    s->pFxVolume = reinterpret_cast<float *>(mem + sizeof(SNDSTREAMCHANNEL));
    auto *requests = reinterpret_cast<SNDSTREAMREQUEST *>(mem + sizeof(SNDSTREAMCHANNEL) + FxLevelBytes());
    SNDLINKI_init(&s->allocatedrequests);
    SNDLINKI_init(&s->freerequests);
    for (int i = 0; i < maxrequests; ++i) {
        std::memset(&requests[i], 0, sizeof(requests[i]));
        SNDLINKI_pushtail(&s->freerequests, &requests[i].node);
    }
    uint8_t *player = reinterpret_cast<uint8_t *>(requests + maxrequests);
    const int playerBytes = SNDPKTPLAY_overhead(maxpackets);
    s->packetinstancehandle = SNDPKTPLAY_create(ReleaseCallback, FramesCallback, s, player, playerBytes);
    if (s->packetinstancehandle < 0) {
        const int error = s->packetinstancehandle;
        SNDSYS_leavecritical();
        return error;
    }
    if (fromtap) {
        // The engine belongs to the caller: purging does not kill it and destroying the stream
        // leaves it alive.
        s->streamhandle = tap;
        s->fromtap = 1;
    } else {
        // These counts must match those in SNDSTRM_overhead, which tells callers how much memory
        // to bring.
        s->streamhandle = STREAM_create(maxrequests + 2, 1, 1, player + playerBytes, size - overhead);
        if (!s->streamhandle) {
            SNDPKTPLAY_destroy(s->packetinstancehandle);
            SNDSYS_leavecritical();
            return -9;
        }
    }
    s->lastsndrequesthandle = 0;
    s->shandle = -1;
    s->po = *opts;
    // The factor is 1/127, so level 127 becomes 1.0. Each bus starts from the same option.
    for (int b = 0; b < Snd::gMaxFxBuses; ++b)
        s->pFxVolume[b] = static_cast<float>(opts->fxlevel0) * 0.007874016f;
    for (int c = 0; c < 6; ++c) {
        Snd::StreamSourceChannelState &cs = s->sourceChannelState[c];
        cs.azimuth = Snd::kAzimuthUnset;
        cs.isDirect = 0;
        cs.sourceChannel = static_cast<uint8_t>(c);
        cs.vol = static_cast<float>(opts->vol) / 127.0f;
    }
    s->useOldAzimuthBehaviour = 1;
    // Tested before the slot is filled, so 0 means this is the first stream and the service has to
    // be registered. SNDSTRM_destroy reverses it with the last one.
    if (SNDSTRMI_numcreated() == 0) {
        iSNDserveraddclient(SNDSTRMI_service);
        sndgs.streamrestore = [] { SNDSTRMI_destroyall(); };
    }
    sndstrms.pstrm[slot] = s;
    if (!fromtap)
        STREAM_setgreedylevel(s->streamhandle, STREAM_buffersize(s->streamhandle) / 3);
    s->newsa.ptsdata[0] = nullptr;
    // The purge finds the stream by its index, so the slot must be filled first. It enters the
    // critical section a second time, which therefore has to nest.
    SNDSTRM_purge(slot);
    SNDSYS_leavecritical();
    return slot;
}

// Mode 0 queues a file, mode 1 a memory region, and mode 2 takes a request id the caller already
// has. Returns the sound request handle, -8 for no such stream, -13 for no free record, or -1 if
// the id is 0.
int Queue(int stream, int holdtime, int mode, const char *name, uint8_t *address, int value) {
    // Decides whether the lock spans the engine call as well or only the list changes after it.
    const bool lockAround = Snd::System::IsLockedAroundCallsToSTREAM_Queuefile();
    if (lockAround)
        SNDSYS_entercritical();
    int result = -8;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    // Checked before the engine is asked, so that it does not take on a request with no record
    // here. Without the outer lock another thread may still take the last record, hence the second
    // test after the pop.
    if (s && s->freerequests.items == 0)
        result = -13;
    else if (s) {
        int id = value;
        if (mode == 0)
            id = STREAM_queuefile(s->streamhandle, name, value, kSCEl);
        else if (mode == 1)
            id = STREAM_queuemem(s->streamhandle, address, 0, kSCEl);
        if (id == 0) {
            result = -1;
        } else {
            if (!lockAround)
                SNDSYS_entercritical();
            auto *r = Request(SNDLINKI_pop(&s->freerequests));
            if (!r) {
                result = -13;
            } else {
                std::memset(r, 0, sizeof(*r));
                // The tail keeps the records in queueing order, which ParseHeader relies on when
                // it steps to the next request for each header.
                SNDLINKI_pushtail(&s->allocatedrequests, &r->node);
                r->streamrequestid = id;
                s->lastsndrequesthandle += 256;
                if (s->lastsndrequesthandle < 0)
                    s->lastsndrequesthandle = 0;
                // A counter sits above the low byte and the stream index in it: the third request
                // on stream 2 is 0x300 | 2 = 0x302.
                r->sndrequesthandle = s->lastsndrequesthandle | stream;
                r->holdtime = holdtime;
                result = r->sndrequesthandle;
            }
            if (!lockAround)
                SNDSYS_leavecritical();
        }
    }
    if (lockAround)
        SNDSYS_leavecritical();
    return result;
}

} // namespace

// Tells whether the parsed request must wait for more buffered data. A negative hold time waits
// until SNDSTRM_modifyhold changes it; a data rate of 0 cannot be turned into time, so it does not
// hold.
bool SNDSTRMI_isheld(SNDSTREAMCHANNEL *s) {
    SNDSTREAMREQUEST *r = s->parsingrequest;
    if (!r || r->avgdatarate == 0 || r->holdtime == 0)
        return false;
    if (r->holdtime < 0)
        return true;
    // The cap keeps the product below within 32 bits: 4000000 * 1000 is 4000000000, under
    // 4294967295.
    uint32_t gettable = static_cast<uint32_t>(STREAM_gettable(s->streamhandle));
    if (gettable > 4000000)
        gettable = 4000000;
    // Milliseconds of sound: 88200 bytes at 176400 bytes a second are 500.
    const uint32_t buffered = gettable * 1000u / r->avgdatarate;
    const int state = STREAM_state(s->streamhandle);
    // Waiting also ends when no more data can be expected: the engine has stopped, or it is idle
    // with no record left to queue another request. Setting the hold time to 0 makes the release
    // final, even if the buffer runs low later.
    if (buffered >= static_cast<uint32_t>(r->holdtime) || state == STREAM_STOPPED ||
        (s->freerequests.items == 0 && state == STREAM_IDLE)) {
        r->holdtime = 0;
        return false;
    }
    return true;
}

// Returns the master voice, or the negative lookup result if the handle has no voice.
int SNDstop(int handle) {
    const int master = SNDVOICEI_get(handle);
    if (master < 0)
        return master;
    // The sets are found first: stopping one may clear the key the walk follows.
    int sets[256];
    int count = 0;
    int iter = -1;
    while (count < 256 && iSNDpatchkey(master, &iter))
        sets[count++] = iter;
    for (int i = 0; i < count; ++i)
        SNDPLATFORM_stop(sets[i]);
    return master;
}

// Voices with fewer than 1 or more than 6 channels have no table row and are left alone.
void Snd::Util::SetDefaultAzimuths(int voice) {
    const CHANPUB &m = sndgs.chan[voice];
    if (m.numchan < 1 || m.numchan > 6)
        return;
    for (int i = 0; i < m.numchan; ++i)
        sndgs.chan[m.voices[i]].azimuth =
            static_cast<uint16_t>(gAzimuthFoldDownLut[gFoldDownTarget][m.numchan - 1][i] * 256);
}

// The factor is 65536 / 360: 90 degrees give 16384, and -90 give -16384, which wraps to 49152.
uint16_t Snd::StreamAzimuth(float degrees) {
    const float turns = degrees * 182.04445f;
    // Truncated toward zero, then taken modulo a full turn.
    const int64_t v = turns >= -9.2e18f && turns <= 9.2e18f ? static_cast<int64_t>(turns) : 0;
    return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF);
}

SNDSTREAMCHANNEL *SNDSTRMI_getstreamptr(int stream) {
    if (stream < 0 || stream >= MaxStreams())
        return nullptr;
    return sndstrms.pstrm[stream];
}

// The low byte picks the stream and the whole handle must then match a queued record, so the
// handle of a retired request gives null.
SNDSTREAMREQUEST *SNDSTRMI_getrequestptr(int request) {
    if (request < 0)
        return nullptr;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(request & 0xFF);
    if (!s)
        return nullptr;
    for (SNDLINKNODE *n = s->allocatedrequests.phead; n; n = n->pnext)
        if (Request(n)->sndrequesthandle == request)
            return Request(n);
    return nullptr;
}

int SNDSTRMI_numcreated() {
    int n = 0;
    for (int i = 0; i < MaxStreams(); ++i)
        n += sndstrms.pstrm[i] != nullptr;
    return n;
}

// Empty slots just return an error, which is ignored.
int SNDSTRMI_destroyall() {
    for (int i = 0; i < MaxStreams(); ++i)
        SNDSTRM_destroy(i);
    return 0;
}

// Bytes a second, from a per-format factor in 256ths of a byte per sample: a factor of 512 at
// 44100 Hz stereo gives 176400. An unlisted format gives 0, which SNDSTRMI_isheld takes as no
// hold.
uint32_t SNDSTRMI_calcdatarate(const SNDSAMPLEFORMAT *sf) {
    if (sf->samplerep == 16 || sf->samplerep == 23)
        return sf->channels * 8u;
    for (const Snd::StreamRateFactor &f : Snd::gStreamRateFactors)
        if (f.samplerep == sf->samplerep)
            return static_cast<uint32_t>(sf->samplerate) * sf->channels * f.factor / 256u;
    return 0;
}

// Walks the tags without storing anything. In the bytes P T 0 0 10 01 02 FF (hex after the
// letters), the walk starts at 4, reads tag 10 with size 1, jumps to 7 and ends at FF with 0.
int SNDSTRMI_checkheader(const uint8_t *payload, int bytes, char *problem, int problemSize) {
    auto fail = [&](const char *what) {
        if (problem && problemSize > 0)
            std::snprintf(problem, static_cast<size_t>(problemSize), "header: %s", what);
        return -7;
    };
    if (!payload || bytes < 4)
        return fail("shorter than its identifier");
    const bool generic = bytes >= 8 && std::memcmp(payload, "GSTR", 4) == 0;
    if (!generic && !(payload[0] == 'P' && payload[1] == 'T'))
        return fail("neither \"PT\" nor \"GSTR\"");
    int at = generic ? 8 : 4;
    for (;;) {
        // FC bytes are skipped as filler between tags.
        while (at < bytes && payload[at] == 0xFC)
            ++at;
        if (at >= bytes)
            return fail("its tags run past the chunk without an end tag");
        const int type = payload[at++];
        if (type == 0xFF || (generic && type == 0xFE))
            return 0;
        // These tags have no size byte; FE gets here only in a "PT" header, since it ends a
        // generic one.
        if (type == 0xFD || type == 0xFE)
            continue;
        if (at >= bytes)
            return fail("a tag has no size");
        int64_t length = payload[at++];
        // A size byte of FF means that the real length follows in four bytes. The length is
        // 64-bit, so adding it to the position cannot overflow before the bounds test.
        if (length == 0xFF) {
            if (at + 4 > bytes)
                return fail("a tag has no size");
            length = static_cast<uint32_t>(SNDI_getb(payload + at, 4));
            at += 4;
        }
        if (at + length > bytes)
            return fail("a tag's value runs past the chunk");
        at += static_cast<int>(length);
    }
}

// Gives each stream with queued requests one turn: finish a pending format change, respect the
// hold, then parse chunks.
void SNDSTRMI_service() {
    SNDSYS_entercritical();
    for (int i = 0; i < MaxStreams(); ++i) {
        SNDSTREAMCHANNEL *s = sndstrms.pstrm[i];
        if (!s || s->allocatedrequests.items == 0)
            continue;
        // The player is restarted only once the old format's last frames are played; until then no
        // further chunks are taken.
        if (s->state == 2) {
            if (SNDPKTPLAY_framesoutstanding(s->packetinstancehandle) > 0)
                continue;
            s->cursf = s->newsf;
            s->cursa = s->newsa;
            s->newsa.ptsdata[0] = nullptr;
            SNDPKTPLAY_stop(s->packetinstancehandle);
            StartStream(s);
        }
        if (SNDSTRMI_isheld(s))
            continue;
        // While playing, the free packet slots are the limit, as a data chunk fills at most one.
        // Before the start, up to 8 chunks are taken in search of a header.
        int budget = s->state == 1 ? SNDPKTPLAY_submitspace(s->packetinstancehandle) : 8;
        bool parsed = false;
        while (budget-- > 0) {
            STREAMCHUNKHDR *chunk = STREAM_get(s->streamhandle);
            if (!chunk)
                break;
            parsed = true;
            // After an accepted header the turn ends, so the new request's hold time is checked
            // before its data is parsed on the next call.
            if (ParseChunk(s, chunk) == 0)
                break;
        }
        (void)parsed;
    }
    SNDSYS_leavecritical();
}

// The size a tap needs, and the smallest Create accepts; for a stream with its own engine,
// SNDSTRM_overhead adds the engine's share.
int SNDSTRM_overheadtap(int maxrequests, int maxpackets) {
    return static_cast<int>(sizeof(SNDSTREAMCHANNEL)) + FxLevelBytes() +
           static_cast<int>(sizeof(SNDSTREAMREQUEST)) * maxrequests + SNDPKTPLAY_overhead(maxpackets);
}

int SNDSTRM_overhead(int maxrequests, int maxpackets) {
    return SNDSTRM_overheadtap(maxrequests, maxpackets) + STREAM_overhead(maxrequests + 2, 1, 1);
}

int SNDSTRM_create(SNDPLAYOPTS *opts, int maxrequests, int maxpackets, void *memory, int size) {
    return Create(0, opts, maxrequests, maxpackets, memory, size, false);
}

int SNDSTRM_createtap(int tap, SNDPLAYOPTS *opts, int maxrequests, int maxpackets, void *memory, int size) {
    return Create(tap, opts, maxrequests, maxpackets, memory, size, true);
}

int SNDSTRM_queuefile(int stream, int holdtime, const char *name, int offset) {
    if (!name)
        return -1;
    return Queue(stream, holdtime, 0, name, nullptr, offset);
}

// The offset is applied to the address here, while SNDSTRM_queuefile passes its offset on to the
// engine.
int SNDSTRM_queuemem(int stream, int holdtime, void *address, int offset) {
    if (!address)
        return -1;
    return Queue(stream, holdtime, 1, nullptr, static_cast<uint8_t *>(address) + offset, 0);
}

int SNDSTRM_queuerequestid(int stream, int holdtime, int requestid) {
    return Queue(stream, holdtime, 2, nullptr, nullptr, requestid);
}

// A hold time of 0 lets the request go on at the next service, and a negative one holds it until
// changed again. Returns -8 if the request is no longer queued.
int SNDSTRM_modifyhold(int request, int holdtime) {
    SNDSYS_entercritical();
    SNDSTREAMREQUEST *r = SNDSTRMI_getrequestptr(request);
    if (r)
        r->holdtime = holdtime;
    SNDSYS_leavecritical();
    return r ? 0 : -8;
}

// Brings the stream back to its state after creation, keeping its memory, player and engine, so
// new requests can be queued at once. Handles of the dropped requests are no longer found.
int SNDSTRM_purge(int stream) {
    SNDSYS_entercritical();
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s) {
        SNDSYS_leavecritical();
        return -8;
    }
    if (s->shandle >= 0)
        SNDPKTPLAY_stop(s->packetinstancehandle);
    s->shandle = -1;
    if (!s->fromtap)
        STREAM_kill(s->streamhandle);
    FreeTimeStretch(s);
    while (SNDLINKNODE *n = SNDLINKI_pop(&s->allocatedrequests))
        SNDLINKI_push(&s->freerequests, n);
    s->state = 0;
    s->parsingrequest = nullptr;
    // The zero sample rate marks that no format is set, so the next header starts playback
    // directly and does not wait as a format change.
    std::memset(&s->cursf, 0, sizeof(s->cursf));
    std::memset(&s->newsf, 0, sizeof(s->newsf));
    std::memset(&s->cursa, 0, sizeof(s->cursa));
    std::memset(&s->newsa, 0, sizeof(s->newsa));
    SNDSYS_leavecritical();
    return 0;
}

int SNDSTRM_destroy(int stream) {
    SNDSYS_entercritical();
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s) {
        SNDSYS_leavecritical();
        return -8;
    }
    SNDSTRM_purge(stream);
    Snd::StreamRemoveFaders(s);
    // This stream still fills its slot, so a count of 1 means it is the last one and the service
    // can go.
    if (SNDSTRMI_numcreated() == 1) {
        iSNDserverremoveclient(SNDSTRMI_service);
        sndgs.streamrestore = nullptr;
    }
    // The player goes before the slot is cleared, because ReleaseCallback needs the slot to find
    // the engine for chunks handed back.
    SNDPKTPLAY_destroy(s->packetinstancehandle);
    sndstrms.pstrm[stream] = nullptr;
    // Read while still locked; a tap gives 0, as its engine is the caller's to destroy.
    const int engine = s->fromtap ? 0 : s->streamhandle;
    SNDSYS_leavecritical();
    if (engine)
        STREAM_destroy(engine);
    return 0;
}

// On a tap this changes the caller's own engine, whose level Create leaves as it was.
int SNDSTRM_setgreedylevel(int stream, int level) {
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    STREAM_setgreedylevel(s->streamhandle, level);
    return 0;
}
