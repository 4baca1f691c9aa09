// Packet players: a ring of submitted packets in caller memory, fetched
// channel by channel by the mixer's unpackers; releases and played frames
// are told through callbacks queued while mixing and run after it.

#include "snd/source/library/cmn/sndpktplay.hpp"

#include <cstring>

// Shared by all players: the slots by player number and the one callback queue. A player is
// created in caller memory, started on a set of voices and then fed through submit.
// SNDPKTPLAYI_get takes packets out for each channel on its own, so a ring entry is finished with
// only when every channel has fetched it. SNDPKTPLAYI_get and SNDPKTPLAYI_freeframes queue
// callbacks, which SNDPKTPLAYI_flushcallbackdata delivers.
SNDPACKETSTATE sndpps;

namespace {

SNDPACKETCHAN *Player(int player) {
    // A number out of range and an empty slot both give null, so callers need one test.
    if (player < 0 || player >= 32 || player >= sndgs.sso.set.maxstreams)
        return nullptr;
    return sndpps.ppc[player];
}

SNDPACKETENTRY *Ring(SNDPACKETCHAN *pc) {
    return reinterpret_cast<SNDPACKETENTRY *>(reinterpret_cast<uint8_t *>(pc) + SNDPKTPLAY_HEAD);
}

int Channels(const SNDPACKETCHAN *pc) {
    // Held to 0..6 to stay within the six-element arrays. Until the first start the format is
    // zeroed and this gives 0.
    const int n = pc->sampleformat.channels;
    return n < 0 ? 0 : n > 6 ? 6 : n;
}

// A full queue is run at once rather than overwritten.
void Queue(uint16_t type, int player, uint32_t frames, void *samples) {
    if (sndpps.callbackindex >= SNDPKTPLAY_MAXCALLBACKS)
        SNDPKTPLAYI_flushcallbackdata();
    sndpps.spcb[sndpps.callbackindex++] =
        SNDIPACKETCALLBACK{type, static_cast<uint16_t>(player), frames, samples};
}

} // namespace

// The player record plus its ring: 10 packets take 160 + 10 * 32 = 480 bytes.
int SNDPKTPLAYI_overhead(int maxpackets) {
    return SNDPKTPLAY_HEAD + static_cast<int>(sizeof(SNDPACKETENTRY)) * maxpackets;
}

// The size to hand to SNDPKTPLAY_create, whose block also begins with the platform's share.
int SNDPKTPLAY_overhead(int maxpackets) {
    return SNDPKTPLAYI_overhead(maxpackets) + SNDPLATFORM_packetoverhead();
}

// Returns the player number, or a negative code: -6 for memory that is missing or too small or for
// a platform failure, -9 when no slot is free. The memory remains the caller's and must last until
// the player is destroyed.
int SNDPKTPLAY_create(void (*preleasefunc)(void *, void *), void (*pframesfunc)(int, int, void *),
                      void *pclientdata, void *pmem, int memsize) {
    const int overhead = SNDPLATFORM_packetoverhead();
    // A ring needs two entries: one is always kept free.
    if (!pmem || memsize < overhead + SNDPKTPLAYI_overhead(2))
        return -6;
    SNDSYS_entercritical();
    int player = -9;
    for (int p = 0; p < 32 && p < sndgs.sso.set.maxstreams; ++p)
        if (!sndpps.ppc[p]) {
            player = p;
            break;
        }
    if (player >= 0 && SNDPLATFORM_packetplaycreate() < 0)
        player = -6;
    if (player >= 0) {
        auto *pc = reinterpret_cast<SNDPACKETCHAN *>(static_cast<uint8_t *>(pmem) + overhead);
        std::memset(pc, 0, sizeof(*pc));
        // The ring takes whatever follows the head, in whole entries, and is capped because the
        // ring indices are 16-bit.
        const int packets = (memsize - overhead - SNDPKTPLAY_HEAD) / static_cast<int>(sizeof(SNDPACKETENTRY));
        pc->maxpackets = static_cast<int16_t>(packets > 0x7FFF ? 0x7FFF : packets);
        pc->preleasefunc = preleasefunc;
        pc->pframesfunc = pframesfunc;
        pc->pclientdata = pclientdata;
        pc->pplatformmem = pmem;
        pc->shandle = -1;
        // The slot is filled last, once the record is complete, and still inside the critical
        // section.
        sndpps.ppc[player] = pc;
    }
    SNDSYS_leavecritical();
    return player;
}

// Gives the channel, not the voice, that has the highest voice number: voices 4, 9, 7 give 1. With
// no channels it gives -1.
int SNDPKTPLAYI_gethighchannel(int voice, int channels) {
    if (channels <= 0)
        return -1;
    const CHANPUB &m = sndgs.chan[voice];
    int best = 0;
    for (int c = 1; c < channels && c < 6; ++c)
        if (m.voices[c] > m.voices[best])
            best = c;
    return best;
}

// Sets the player up from scratch and returns the voice handle or a negative code. The ring is
// emptied and packet handles restart at 0, so packets must be submitted after this call.
int SNDPKTPLAY_start(int player, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr, SNDPLAYOPTS *opts) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc || !fmt || !attr || !opts)
        return -8;
    if (fmt->channels < 1 || fmt->channels > 6)
        return -7;
    // A set still playing would hold its voices for ever (priority 101).
    if (pc->shandle >= 0) {
        SNDstop(pc->shandle);
        pc->shandle = -1;
    }
    SNDI_checkplayopts(opts);
    pc->sampleformat = *fmt;
    pc->lastpackethandle = 0;
    pc->outstandingframes = pc->outstandingplatformframes = pc->totalframes = 0;
    pc->masterCurrentPacket = pc->masterReleasePacket = 0;
    pc->submitpacket = pc->releasepacket = 0;
    const int numchan = fmt->channels;
    for (int c = 0; c < 6; ++c) {
        pc->numPacketsProcessed[c] = 0;
        pc->outstandingpackets[c] = 0;
        pc->playpacket[c] = 0;
        // SNDPKTPLAY_stop gives these blocks to SNDMEMI_free, so they must come from the main heap
        // and belong to the player from here on.
        pc->ptsdata[c].Offset = c < numchan ? bArenaOffset(attr->ptsdata[c]) : 0;
    }
    SNDIPATCHHEADER modes{};
    modes.rendermode = attr->rendermode;
    int position = 0;
    // Stands as the answer if there is no mode to try.
    pc->shandle = -9;
    // Tries the render modes in turn until the platform accepts one. A mode without free voices,
    // or one the platform refuses, passes on to the next, and the last error is kept.
    while (const int mode = SNDI_validrendermode(&position, &modes)) {
        int first = 0, last = 0;
        SNDPLATFORM_getvoicerange(mode, &first, &last);
        int handle = 0;
        const int master = SNDVOICEI_alloc(numchan, 101, &handle, first, last);
        if (master < 0) {
            pc->shandle = -9;
            continue;
        }
        pc->shandle = handle;
        // SNDPKTPLAYI_freeframes counts played frames for this one channel alone.
        pc->masterpacketchan = static_cast<int8_t>(SNDPKTPLAYI_gethighchannel(master, numchan));
        CHANPUB &m = sndgs.chan[master];
        m.sustainend = -1;
        m.frames = 0;
        m.samplerate = fmt->samplerate;
        m.samplerep = fmt->samplerep;
        m.numchan = static_cast<uint8_t>(numchan);
        if (numchan == 1)
            m.azimuth = opts->azimuth;
        else
            Snd::Util::SetDefaultAzimuths(master);
        m.builtinazimuth = 0;
        m.bhandle = -1;
        m.initialdetune = attr->detune;
        m.progpitch = opts->pitchmult;
        m.pitchbend = opts->bend;
        m.patchkey = 0;
        m.ismaster = 0;
        m.pbendtable = nullptr;
        m.ppitchlfo = nullptr;
        m.pitchlfolength = 0;
        m.bendrange = static_cast<int16_t>(attr->bendrange * 100);
        m.timemult = opts->timemult;
        const float vol = static_cast<float>(opts->vol) / 127.0f;
        m.programmedVol = vol;
        for (int c = 0; c < numchan; ++c) {
            // Azimuths wrap at 65536. A wanted 8192 against a default of 57344 gives the offset
            // 16384.
            m.azimuthOffsets[c] =
                static_cast<uint16_t>(attr->azimuth[c] - sndgs.srcchancfg3d[numchan - 1][c]);
            CHANPUB &v = sndgs.chan[m.voices[c]];
            v.rendermode = static_cast<uint16_t>(mode);
            v.drylevel = opts->drylevel;
            v.builtinvol = attr->vol;
            v.pvoltable = nullptr;
            v.programmedVol = vol;
            v.fadePer100Hz = 0.0f;
            // One envelope at level 127 with no step per tick and the longest duration: packets
            // play at a steady level until the set is stopped.
            v.numenvelopes = 1;
            v.curenvelope = 0;
            v.releaseenvelope = 0;
            v.envvol = 127 << 16;
            v.envduration = 0x7FFFFFFF;
            v.envpertick = 0;
            v.paenvelope = nullptr;
            v.pvollfo = nullptr;
            v.vollfolength = 0;
            v.finalvol = vol * Snd::gMasterVol;
            // Marks the sixth channel, which Snd::Hal::SetPan sends to output 5 alone instead of
            // panning it.
            v.isLfe = c == 5 ? 1 : 0;
            v.elevation = 0;
            v.progfxlevel = opts->fxlevel0;
            if (v.pFxVolume)
                v.pFxVolume[0] = static_cast<float>(opts->fxlevel0) / 127.0f;
        }
        if (numchan == 1)
            m.elevation = opts->elevation;
        for (int c = 0; c < numchan; ++c) {
            CHANPUB &v = sndgs.chan[m.voices[c]];
            // Adds with the same wrap: 57344 + 16384 comes back round to 8192.
            v.azimuth = static_cast<uint16_t>(v.azimuth + m.azimuthOffsets[c]);
        }
        m.detunepitch = 0;
        iSNDcalcpitch(master);
        const int r = SNDPLATFORM_packetplay(player, master, opts->timemult, opts->lowpasscutoff,
                                             opts->highpasscutoff, fmt, attr);
        if (r >= 0)
            break;
        // The voices of a refused mode go back before the next mode allocates its own.
        for (int c = numchan - 1; c >= 0; --c)
            SNDVOICEI_free(m.voices[c]);
        pc->shandle = r;
    }
    return pc->shandle;
}

// Returns the packet's handle, counted from 0 since the start, or a negative code. Only the sample
// offsets are stored, so the samples must lie in the arena and stay untouched until their release
// is reported.
int SNDPKTPLAY_submit(int player, SNDPACKET *packet) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc || !packet)
        return -8;
    const int numchan = Channels(pc);
    // The channel that is furthest behind decides: if it has maxpackets - 1 packets waiting, the
    // ring is full.
    for (int c = 0; c < numchan; ++c)
        if (pc->outstandingpackets[c] >= pc->maxpackets - 1)
            return -13;
    SNDPACKETENTRY &e = Ring(pc)[pc->submitpacket];
    e.numframes = packet->numframes;
    e.continuation = packet->continuation;
    e.handle = pc->lastpackethandle;
    for (int c = 0; c < 6; ++c)
        e.psamples[c].Offset = c < numchan ? bArenaOffset(packet->psamples[c]) : 0;
    // Counted per channel because each channel fetches the packet in its own time.
    for (int c = 0; c < numchan; ++c)
        ++pc->outstandingpackets[c];
    pc->totalframes += packet->numframes;
    pc->outstandingframes += packet->numframes;
    if (++pc->submitpacket >= pc->maxpackets)
        pc->submitpacket = 0;
    return pc->lastpackethandle++;
}

// Follows the same rule as submit: 10 entries with 3 and 5 packets waiting leave 10 - 1 - 5 = 4.
int SNDPKTPLAY_submitspace(int player) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc)
        return -8;
    int most = 0;
    for (int c = 0; c < Channels(pc); ++c)
        if (pc->outstandingpackets[c] > most)
            most = pc->outstandingpackets[c];
    return pc->maxpackets - 1 - most;
}

// Adds frames still in the ring to frames fetched but not yet played. A fetch moves frames from
// one count to the other, so the sum does not change then.
int SNDPKTPLAY_framesoutstanding(int player) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc)
        return -8;
    return static_cast<int>(pc->outstandingframes + pc->outstandingplatformframes);
}

int SNDPKTPLAY_purge(int, int, int) {
    return -15;
}

// The voices stop first, then the queued callbacks run while the player is still registered. The
// slot is kept, so the player can be started again.
int SNDPKTPLAY_stop(int player) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc)
        return -8;
    if (pc->shandle >= 0)
        SNDstop(pc->shandle);
    SNDPKTPLAYI_flushcallbackdata();
    SNDPKTPLAY_purge(player, 0, 0x7FFFFFFF);
    pc->shandle = -1;
    for (int c = 0; c < 6; ++c)
        if (void *ts = pc->ptsdata[c].get()) {
            SNDMEMI_free(ts);
            // Cleared so that a second stop does not free the block again.
            pc->ptsdata[c].Offset = 0;
        }
    return 0;
}

// Neither stops the voices nor runs callbacks, so SNDPKTPLAY_stop belongs before it. Callbacks
// still queued for an empty slot are skipped by the flush.
int SNDPKTPLAY_destroy(int player) {
    if (!Player(player))
        return -8;
    SNDSYS_entercritical();
    SNDPLATFORM_packetplaydestroy();
    sndpps.ppc[player] = nullptr;
    SNDSYS_leavecritical();
    return 0;
}

// Gives the channel's next packet. Null means that nothing is waiting, while SNDPKTPLAY_NODATA
// means a packet with frames but no samples for this channel.
void *SNDPKTPLAYI_get(int player, int channel, int *frames, int *continuation) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc || channel < 0 || channel >= Channels(pc))
        return nullptr;
    const int numchan = Channels(pc);
    bool all = true;
    // A packet is released once every channel has fetched it. Counts of 1 and 0 hold packet 0
    // back; 1 and 1 let it go. As this runs before the fetch, the release comes in a later call
    // than the last fetch. Each call releases one packet at most.
    for (int c = 0; c < numchan; ++c)
        all = all && pc->numPacketsProcessed[c] > pc->masterReleasePacket;
    if (all) {
        if (pc->preleasefunc)
            Queue(1, player, 0, Ring(pc)[pc->releasepacket].psamples[0].get());
        if (++pc->releasepacket >= pc->maxpackets)
            pc->releasepacket = 0;
        ++pc->masterReleasePacket;
    }
    if (pc->outstandingpackets[channel] <= 0)
        return nullptr;
    const SNDPACKETENTRY &e = Ring(pc)[pc->playpacket[channel]];
    *frames = static_cast<int>(e.numframes);
    *continuation = e.continuation ? -1 : 0;
    ++pc->playpacket[channel];
    ++pc->numPacketsProcessed[channel];
    bool fetched = true;
    // The frames move to the platform's count once per packet, when the last channel has fetched
    // it.
    for (int c = 0; c < numchan; ++c)
        fetched = fetched && pc->numPacketsProcessed[c] > pc->masterCurrentPacket;
    if (fetched) {
        ++pc->masterCurrentPacket;
        pc->outstandingframes -= e.numframes;
        pc->outstandingplatformframes += e.numframes;
    }
    if (pc->playpacket[channel] >= pc->maxpackets)
        pc->playpacket[channel] = 0;
    --pc->outstandingpackets[channel];
    void *samples = e.psamples[channel].get();
    return samples ? samples : SNDPKTPLAY_NODATA;
}

// Other channels are ignored, or a stereo packet's frames would be counted twice.
void SNDPKTPLAYI_freeframes(int player, int channel, int frames) {
    SNDPACKETCHAN *pc = Player(player);
    if (!pc || channel != pc->masterpacketchan)
        return;
    pc->outstandingplatformframes -= static_cast<uint32_t>(frames);
    if (pc->pframesfunc)
        Queue(0, player, static_cast<uint32_t>(frames), nullptr);
}

void SNDPKTPLAYI_flushcallbackdata() {
    // Entries are taken before running them: a callback may queue no more,
    // but it may stop a player, which flushes again.
    const int n = sndpps.callbackindex;
    // Reset before the loop, so a flush from inside a callback does not run the same entries
    // again.
    sndpps.callbackindex = 0;
    for (int i = 0; i < n; ++i) {
        const SNDIPACKETCALLBACK cb = sndpps.spcb[i];
        // Looked up afresh for each entry, since an earlier callback may have destroyed the
        // player.
        SNDPACKETCHAN *pc = cb.chan < 32 ? sndpps.ppc[cb.chan] : nullptr;
        if (!pc)
            continue;
        if (cb.type == 1 && pc->preleasefunc)
            pc->preleasefunc(cb.psamples, pc->pclientdata);
        else if (cb.type == 0 && pc->pframesfunc)
            pc->pframesfunc(cb.chan, static_cast<int>(cb.frames), pc->pclientdata);
    }
}

// Matches the one voice that SNDVOICEI_get gives for a player's handle. Any other voice gives -1.
int SNDPKTPLAYI_voicetopackethandle(int voice) {
    for (int p = 0; p < 32 && p < sndgs.sso.set.maxstreams; ++p)
        if (sndpps.ppc[p] && sndpps.ppc[p]->shandle >= 0 && SNDVOICEI_get(sndpps.ppc[p]->shandle) == voice)
            return p;
    return -1;
}
