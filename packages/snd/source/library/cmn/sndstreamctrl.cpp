// Stream controls and status. Each control keeps its value in the stream
// record, so that every restart applies it, and sets the playing voice at
// once. The controls and the faders run inside the critical section: the
// fader list is shared with the driver thread.

#include "snd/source/library/cmn/sndstream.hpp"

#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/cmn/sndstreamtables.hpp"

#include "QivXSound/OvurStream/src/stream.hpp"

#include <cstddef>
#include <cstring>

namespace {

// Resolves a stream handle to its record and, when the stream has a sounding voice, to that
// voice's per-channel entries in sndgs.chan, so that a change reaches both. Source channels and
// voice channels are numbered differently, and gChannelToVoiceIndexLut converts between them.
// Timed volume changes run as clients of gVariableTimerList: SNDSTRM_autovol links one for each
// source channel that has to move, and StreamFader steps it and unlinks it at the target. A
// non-zero incrementPerUpdate is how the code tells that a fader is linked. The two status calls
// read the request queue and turn frame counts into milliseconds.
struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
};

// -1 selects every channel, 0 to 5 one source channel. The setters index six-entry arrays with the
// number, so this check has to come first.
bool ValidChannel(int channel) {
    return channel >= -1 && channel <= 5;
}

// SetVol receives just the voice index, so both volumes are stored before the call. Faders pass
// always as true to skip the comparison with the last programmed volume.
void SetVoiceVol(int h, float vol, bool always) {
    CHANPUB &v = sndgs.chan[h];
    if (!always && v.programmedVol == vol)
        return;
    v.programmedVol = vol;
    v.finalvol = vol * Snd::gMasterVol;
    Snd::Hal::SetVol(h);
}

void Unlink(Snd::StreamSourceChannelState &cs) {
    SNDLINKI_remove(&Snd::gVariableTimerList, &cs.fader.variableTimerClient.ln);
}

// Clearing the increment along with the unlinking keeps a later SNDSTRM_autovol from unlinking the
// same node again.
void StopFader(Snd::StreamSourceChannelState &cs) {
    if (cs.fader.incrementPerUpdate != 0.0f) {
        Unlink(cs);
        cs.fader.incrementPerUpdate = 0.0f;
    }
}

// Walks from an array element back to the record that contains it. With sourceChannel 2 it steps
// back two entries to element 0, then subtracts the array's offset. It holds only while
// sourceChannel equals the element's own index.
SNDSTREAMCHANNEL *Owner(Snd::StreamSourceChannelState *cs) {
    auto *first = cs - cs->sourceChannel;
    return reinterpret_cast<SNDSTREAMCHANNEL *>(reinterpret_cast<uint8_t *>(first) -
                                                offsetof(SNDSTREAMCHANNEL, sourceChannelState));
}

} // namespace

void Snd::StreamFader(void *data) {
    auto *cs = static_cast<StreamSourceChannelState *>(data);
    Fader &f = cs->fader;
    cs->vol += f.incrementPerUpdate;
    // The sign of the step decides which side counts as arrived. Snapping to targetVol removes any
    // overshoot, and the zero increment marks the fade as finished for the test at the end.
    if ((f.incrementPerUpdate < 0.0f && cs->vol <= f.targetVol) ||
        (f.incrementPerUpdate >= 0.0f && f.targetVol <= cs->vol)) {
        cs->vol = f.targetVol;
        f.incrementPerUpdate = 0.0f;
    }
    SNDSTREAMCHANNEL *s = Owner(cs);
    const int voice = SNDVOICEI_get(s->shandle);
    if (voice >= 0) {
        const CHANPUB &m = sndgs.chan[voice];
        // The channel count selects a table row, so anything outside 1 to 6 must not reach the
        // lookup.
        if (m.numchan >= 1 && m.numchan <= 6) {
            const int h = gChannelToVoiceIndexLut[m.numchan - 1][cs->sourceChannel];
            if (h != -128)
                SetVoiceVol(m.voices[h], cs->vol, true);
        }
    }
    // Unlinking from inside the callback works because SNDSYSI_variabletimerservice reads the next
    // node before it calls the client.
    if (f.incrementPerUpdate == 0.0f)
        Unlink(*cs);
}

void Snd::StreamRemoveFaders(SNDSTREAMCHANNEL *s) {
    Critical lock;
    for (StreamSourceChannelState &cs : s->sourceChannelState)
        if (cs.fader.incrementPerUpdate != 0.0f)
            Unlink(cs);
}

int SNDSTRM_setvol(int stream, int channel, float vol) {
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s || !ValidChannel(channel))
        return -8;
    // A running fade is stopped as the volume is stored, or its next step would move the channel
    // away from the new value.
    for (int c = 0; c < 6; ++c)
        if (channel == -1 || channel == c) {
            s->sourceChannelState[c].vol = vol;
            StopFader(s->sourceChannelState[c]);
        }
    // Without a voice the stored volume is all there is to set, and the call still succeeds.
    const int voice = SNDVOICEI_get(s->shandle);
    if (voice < 0)
        return 0;
    const CHANPUB &m = sndgs.chan[voice];
    if (m.numchan < 1 || m.numchan > 6)
        return 0;
    if (channel == -1) {
        for (int i = 0; i < m.numchan; ++i)
            SetVoiceVol(m.voices[i], vol, false);
        return 0;
    }
    // For a two-channel voice, source channel 2 gives voice channel 1, while source channel 0
    // gives -128: it is not carried, so its volume stays in the record alone.
    const int h = Snd::gChannelToVoiceIndexLut[m.numchan - 1][channel];
    if (h == -128)
        return 0;
    sndgs.chan[m.voices[h]].fadePer100Hz = 0.0f;
    SetVoiceVol(m.voices[h], vol, false);
    return 0;
}

int SNDSTRM_autovol(int stream, int ms, int vol) {
    const float target = static_cast<float>(vol) / 127.0f;
    // Handled before the lock is taken, and it keeps a zero ms out of the division below.
    if (ms <= 0)
        return SNDSTRM_setvol(stream, -1, target);
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    for (Snd::StreamSourceChannelState &cs : s->sourceChannelState) {
        Snd::Fader &f = cs.fader;
        // The node may still be linked from an earlier fade and must leave the list before it is
        // pushed again.
        if (f.incrementPerUpdate != 0.0f)
            Unlink(cs);
        f.targetVol = target;
        // The step is the whole distance times the share of the fade that one timer period covers.
        // From 0.5 to 1.0 over 500 ms with a period of 10, it is 0.5 * 10 / 500 = 0.01, so about
        // 50 steps. A channel already at the target gets 0 and is not linked.
        f.incrementPerUpdate = (target - cs.vol) * Snd::gVariableTimerPeriod / static_cast<float>(ms);
        if (f.incrementPerUpdate != 0.0f) {
            f.variableTimerClient.pClientFunc = Snd::StreamFader;
            f.variableTimerClient.pClientData = &cs;
            SNDLINKI_push(&Snd::gVariableTimerList, &f.variableTimerClient.ln);
        }
    }
    return 0;
}

int SNDSTRM_getprogvol(int stream) {
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    const int v = SNDCTRL_getprogvol(s->shandle);
    if (v >= 0)
        return v;
    // With no result from the voice, source channel 0 stands for the stream. The fraction is cut
    // off: 0.5 gives 63.
    return static_cast<int>(s->sourceChannelState[0].vol * 127.0f);
}

int SNDSTRM_setazimuth(int stream, int channel, float degrees) {
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s || !ValidChannel(channel))
        return -8;
    s->useOldAzimuthBehaviour = 0;
    const bool unset = degrees == Snd::kAzimuthUnset;
    if (channel == -1) {
        for (Snd::StreamSourceChannelState &cs : s->sourceChannelState) {
            cs.azimuth = degrees;
            cs.isDirect = 0;
        }
    } else {
        s->sourceChannelState[channel].azimuth = degrees;
        s->sourceChannelState[channel].isDirect = unset ? 0 : 1;
    }
    const int voice = SNDVOICEI_get(s->shandle);
    if (voice < 0)
        return 0;
    const CHANPUB &m = sndgs.chan[voice];
    const int n = m.numchan;
    if (n < 1 || n > 6)
        return 0;
    const int target = Snd::gFoldDownTarget;
    if (channel == -1) {
        // The spacing row follows the current source format when its channel count is usable,
        // otherwise the voice's own count.
        const int rows = s->cursf.channels >= 1 && s->cursf.channels <= 6 ? s->cursf.channels : n;
        for (int i = 0; i < n; ++i) {
            CHANPUB &v = sndgs.chan[m.voices[i]];
            // Table bytes are 1/256 turns, so times 256 they become 16-bit turns. The cast wraps a
            // sum past a full turn: 16384 plus 224 * 256 is 73728, which becomes 8192.
            v.azimuth = unset ? static_cast<uint16_t>(Snd::gAzimuthFoldDownLut[target][n - 1][i] * 256)
                              : static_cast<uint16_t>(Snd::StreamAzimuth(degrees) +
                                                      Snd::gAzimuthSpacingsLut[rows - 1][i] * 256);
            Snd::Hal::SetPan(m.voices[i]);
        }
        return 0;
    }
    const int h = Snd::gChannelToVoiceIndexLut[n - 1][channel];
    if (h == -128)
        return 0;
    CHANPUB &v = sndgs.chan[m.voices[h]];
    // A single channel is placed at exactly the given direction, without the spacing added when
    // all channels turn together.
    v.azimuth = unset ? static_cast<uint16_t>(Snd::gAzimuthFoldDownLut[target][n - 1][h] * 256)
                      : Snd::StreamAzimuth(degrees);
    Snd::Hal::SetPan(m.voices[h]);
    return 0;
}

int SNDSTRM_fxlevel(int stream, int bus, int level) {
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    // SNDSYSI_chanpubinit gives a voice gMaxFxBuses levels, so a larger bus would land in the next
    // voice's levels.
    if (!s || bus < 0 || bus >= Snd::gMaxFxBuses)
        return -8;
    // The factor is 1/127, so level 127 becomes 1.0.
    const float value = static_cast<float>(level) * 0.007874016f;
    s->pFxVolume[bus] = value;
    const int voice = SNDVOICEI_get(s->shandle);
    if (voice < 0)
        return 0;
    const CHANPUB &m = sndgs.chan[voice];
    for (int i = 0; i < s->cursf.channels && i < m.numchan && i < 6; ++i)
        if (float *fx = sndgs.chan[m.voices[i]].pFxVolume)
            fx[bus] = value;
    SNDfxlevel(s->shandle, bus, level);
    return 0;
}

int SNDSTRM_drylevel(int stream, int level) {
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    // The record keeps a signed byte while the voice gets the full int, so level must fit a byte
    // for both to agree.
    s->po.drylevel = static_cast<int8_t>(level);
    SNDCTRL_drylevel(s->shandle, level);
    return 0;
}

int SNDSTRM_lowpass(int stream, int cutoff) {
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    s->po.lowpasscutoff = static_cast<uint16_t>(cutoff);
    SNDCTRL_lowpass(s->shandle, cutoff);
    return 0;
}

int SNDSTRM_pitchmult(int stream, int mult) {
    if (mult > 16384)
        mult = 16384;
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    // The voice receives the stored value, so both see the same range of 0 to 16384; -5 becomes 0.
    s->po.pitchmult = static_cast<uint16_t>(mult < 0 ? 0 : mult);
    SNDpitchmult(s->shandle, s->po.pitchmult);
    return 0;
}

int SNDSTRM_timemult(int stream, int mult) {
    // Limits the value to 2048 to 8192 before it is narrowed to 16 bits: 1000 becomes 2048.
    mult = mult < 2048 ? 2048 : mult > 8192 ? 8192 : mult;
    Critical lock;
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s)
        return -8;
    s->po.timemult = static_cast<uint16_t>(mult);
    SNDCTRL_timemult(s->shandle, mult);
    return 0;
}

int SNDSTRM_status(int stream, SNDSTREAMSTATUS *status) {
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(stream);
    if (!s || !status)
        return -8;
    Critical lock;
    std::memset(status, 0, sizeof(*status));
    status->outstandingrequests = s->allocatedrequests.items;
    // The cast from list node to request relies on the node being the first member of
    // SNDSTREAMREQUEST.
    auto *head = reinterpret_cast<SNDSTREAMREQUEST *>(s->allocatedrequests.phead);
    if (!head)
        return 0;
    status->currentrequest = head->sndrequesthandle;
    if (s->cursf.samplerate != 0) {
        const uint32_t frames = static_cast<uint32_t>(SNDPKTPLAY_framesoutstanding(s->packetinstancehandle));
        // The product is formed in 64 bits because 32 bits overflow beyond 4294967 frames. 24000
        // frames at 48000 Hz give 500 ms.
        status->timebuffered = static_cast<int>(static_cast<uint64_t>(frames) * 1000u / s->cursf.samplerate);
        if (status->timebuffered == 0 && head->avgdatarate) {
            uint32_t gettable = static_cast<uint32_t>(STREAM_gettable(s->streamhandle));
            // Capped so that the product with 1000 stays at 4000000000, which still fits in 32
            // bits. 32000 bytes at a rate of 16000 give 2000 ms.
            if (gettable > 4000000)
                gettable = 4000000;
            status->timebuffered = static_cast<int>(gettable * 1000u / head->avgdatarate);
        }
    }
    return 0;
}

int SNDSTRM_requeststatus(int request, SNDREQUESTSTATUS *status) {
    if (!status)
        return -8;
    std::memset(status, 0, sizeof(*status));
    if (request < 0)
        return -8;
    Critical lock;
    // The low byte of a request handle is the handle of its stream.
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(request & 0xFF);
    if (!s)
        return -8;
    SNDSTREAMREQUEST *r = SNDSTRMI_getrequestptr(request);
    if (!r) {
        // A request that can no longer be found reports state 3 and success, with all times zero.
        status->state = 3;
        return 0;
    }
    if (!r->continuation) {
        status->state = 0;
        return 0;
    }
    const bool head = s->allocatedrequests.phead == &r->node;
    status->state = head ? 2 : 1;
    // The head of the queue is timed by the current format, a waiting request by the new one.
    const int rate = head ? s->cursf.samplerate : s->newsf.samplerate;
    if (rate <= 0)
        return 0;
    const float ms = 1000.0f / static_cast<float>(rate);
    const uint32_t total = static_cast<uint32_t>(r->totalframes);
    // A stream's frame counts come from its file: times past what an int
    // holds stay at the largest, and a position past the end leaves nothing.
    auto millis = [ms](uint32_t frames) {
        // 2147483520 is the largest float below 2^31; the next one up would overflow the
        // conversion to int.
        const float t = static_cast<float>(frames) * ms;
        return t >= 2147483520.0f ? 0x7FFFFFFF : static_cast<int>(t);
    };
    // At 32000 Hz a frame lasts 0.03125 ms: frame 16000 of 48000 gives 500 ms played and 1000 ms
    // to the end.
    status->currenttime = millis(r->currentframe);
    status->timetoend = total > r->currentframe ? millis(total - r->currentframe) : 0;
    status->timebuffered = millis(r->outstandingframes);
    return 0;
}
