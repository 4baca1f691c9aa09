// The console voice layer: a voice's pitch, volumes, sends and start on its
// device (the sound processor's command block, the I/O processor's voices,
// or the software mixer), and the global effects.

#include "snd/source/library/cmn/sndglobalfx.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstring>

namespace {

// Indexes the shared channel table with no range check, so the caller must pass a valid number;
// ForSet and SNDPLATFORM_stop check the numbers they read from a master's list.
CHANPUB &Chan(int v) {
    return sndgs.chan[v];
}

// Voices are numbered sound processor first, then I/O processor, then mixer. With 24 and 8 voices
// on the first two, voice 40 is mixer voice 8.
int MixerVoice(int v) {
    return v - sndgs.sso.set.voicesspu - sndgs.sso.set.voicesiopcpu;
}

// Negative for a sound processor voice, which IopIndex then rejects: with 24 of those, voice 26
// gives 2 and voice 10 gives -14.
int IopVoice(int v) {
    return v - sndgs.sso.set.voicesspu;
}

// Also asked about voice + 24, the twin that a doubled output drives, which can lie past the end
// although the voice itself does not.
bool HardwareIndex(int v) {
    return v >= 0 && v < SNDDRV_HWVOICES;
}

bool IopIndex(int i) {
    return i >= 0 && i < SNDDRV_IOPVOICES;
}

// Calls fn with a voice number and its channel, for at most six channels. The channel is the
// position in the master's list, so it still picks the right per-channel data when an earlier
// entry was skipped as invalid.
template <class F> void ForSet(int master, F fn) {
    const CHANPUB &m = Chan(master);
    for (int c = 0; c < m.numchan && c < 6; ++c)
        if (m.voices[c] >= 0 && m.voices[c] < sndgs.voicestotal)
            fn(m.voices[c], c);
}

// The shift is done in 64 bits because a twin voice can have a number of 32 or more: voice 10 has
// its twin at bit 34. Numbers outside 0 to 63 change nothing.
void SetBit(uint64_t &bits, int v, bool on) {
    if (v < 0 || v >= 64)
        return;
    if (on)
        bits |= uint64_t(1) << v;
    else
        bits &= ~(uint64_t(1) << v);
}

// The balances a voice starts with, and the phase memory that goes with them.
void StartBalances(int v) {
    SNDDRVVOICE &d = snddrv.voice[v];
    SNDI_aztospkrvol(Chan(v).azimuth, d.balances);
    // A balance of 0.5 becomes 16383. Balance 1 feeds the left memory and balance 0 the right, the
    // same order in which SetVolInternal fills vol[0] and vol[1] when the output is not doubled.
    d.prevlvol = static_cast<int16_t>(d.balances[1] * 32767.0f);
    d.prevrvol = static_cast<int16_t>(d.balances[0] * 32767.0f);
}

// A device volume byte: truncated toward zero and kept in range, since a
// caller's volumes are not bounded.
int8_t Vol8(float v) {
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // becomes 0, while -200 becomes -128. Both limits must be tested before the cast, since
    // converting an out-of-range float to an integer is undefined.
    if (!(v > -128.0f))
        return v != v ? 0 : -128;
    if (v > 127.0f)
        return 127;
    return static_cast<int8_t>(static_cast<int>(v));
}

// An effect return level, 32767 = 1.0, kept in range.
int16_t Level16(float level) {
    // Uses the same NaN and range handling as Vol8: 0.5 gives 16383 and 1.5 is held at 32767.
    const float v = level * 32767.0f;
    return !(v > -32768.0f) ? (v != v ? 0 : -32768)
           : v > 32767.0f   ? 32767
                            : static_cast<int16_t>(static_cast<int>(v));
}

// A mixer voice set whose voices are set up: their directions, the set's
// pitch, time and filters, then every voice plays.
int StartMixerSet(int master, int timemult, int lowpass, int highpass) {
    ForSet(master, [&](int v, int) {
        StartBalances(v);
        Snd::Hal::SetPan(v);
    });
    // These setters take the master and walk the set themselves, so they stand outside the
    // per-voice loop.
    SNDPLATFORM_setpitch(master);
    SNDPLATFORM_timemult(master, timemult);
    SNDPLATFORM_lowpass(master, lowpass);
    SNDPLATFORM_highpass(master, highpass);
    // Starting is a separate last pass, so the whole set has its pitch, time factor and filters
    // before its first voice plays.
    ForSet(master, [&](int v, int) { MIX_play(MixerVoice(v)); });
    return 0;
}

// A set the mixer refused: its voices that did start are taken back.
int StopMixerSet(int master, int result) {
    // The stop goes to each voice of the set, refused or not, and the error code comes back
    // unchanged for the caller to return.
    ForSet(master, [&](int v, int) { MIX_stop(MixerVoice(v)); });
    return result;
}

uint32_t ReadSlot(const uint8_t *slot) {
    uint32_t v;
    // Copied bytewise because the slot is a byte pointer with no promise of alignment. The value
    // is in native byte order, as SNDPLATFORM_asyncresolvetimbre stores it.
    std::memcpy(&v, slot, 4);
    return v;
}

} // namespace

// Works out one value from the master's rate and pitch and gives it to the whole set. A finalpitch
// of 4096 means unchanged pitch, so a 24000 Hz sample played at 48000 Hz gets 2048 on a device
// voice. The 64-bit types leave room for the shifted rate and the product.
void SNDPLATFORM_setpitch(int master) {
    const CHANPUB &m = Chan(master);
    const int64_t rate = m.samplerate;
    const int64_t p = m.finalpitch;
    if (SNDDRVI_ishardware(m)) {
        int64_t value = (((rate << 12) / 48000) * p) >> 12;
        // Holds the pitch to 14 bits: a 48000 Hz sample with a finalpitch of 20480 would give
        // 20480 and gets 16383.
        if (value > 16383)
            value = 16383;
        ForSet(master, [&](int v, int) {
            if (!HardwareIndex(v))
                return;
            snddrv.peetoiop->sv[v].pitch = static_cast<uint16_t>(value);
            // The twin voice gets the same pitch so that both halves of a doubled voice run at one
            // speed.
            if (SNDDRVI_doubled() && HardwareIndex(v + 24))
                snddrv.peetoiop->sv[v + 24].pitch = static_cast<uint16_t>(value);
        });
    } else if (SNDDRVI_isiop(m)) {
        // An output rate of zero falls back to 48000, which also keeps the division below from
        // dividing by zero.
        const int64_t iop = sndgs.sso.set.outputrateiopcpu ? sndgs.sso.set.outputrateiopcpu : 48000;
        const int64_t value = (((rate << 12) / iop) * p) >> 12;
        ForSet(master, [&](int v, int) {
            if (IopIndex(IopVoice(v)))
                snddrv.peetoiop->iv[IopVoice(v)].pitch = static_cast<uint16_t>(value);
        });
    } else {
        const int64_t out = sndgs.sso.set.outputrate ? sndgs.sso.set.outputrate : 48000;
        // Shifts by 8 instead of 12, so the mixer's step has 16 fraction bits: a sample at the
        // output rate with unchanged pitch gives 65536, where a device voice gets 4096.
        const int64_t step = (((rate << 12) / out) * p) >> 8;
        ForSet(master, [&](int v, int) { MIX_setpitch(MixerVoice(v), static_cast<int>(step)); });
    }
}

void Snd::Hal::SetVolInternal(int voice) {
    const CHANPUB &c = Chan(voice);
    const float *b = snddrv.voice[voice].balances;
    if (SNDDRVI_ishardware(c)) {
        if (!HardwareIndex(voice))
            return;
        // The dry level is not part of this product; for hardware voices SetDry turns it into an
        // on or off bit. A finalvol of 0.5 with a balance of 1.0 gives 63.
        const float v = c.finalvol * 127.0f;
        SNDDRVEETOIOP &cmd = *snddrv.peetoiop;
        if (!SNDDRVI_doubled()) {
            cmd.sv[voice].vol[0] = Vol8(b[1] * v);
            cmd.sv[voice].vol[1] = Vol8(b[0] * v);
        } else if (HardwareIndex(voice + 24)) {
            // Front and rear pairs on the two cores.
            const bool five = sndgs.sso.set.outputchannels == 5;
            // With five channels the two pairs use balances 4 and 1, then 3 and 2; otherwise 3 and
            // 0, then 2 and 1.
            cmd.sv[voice].vol[0] = Vol8(b[five ? 4 : 3] * v);
            cmd.sv[voice].vol[1] = Vol8(b[five ? 1 : 0] * v);
            cmd.sv[voice + 24].vol[0] = Vol8(b[five ? 3 : 2] * v);
            cmd.sv[voice + 24].vol[1] = Vol8(b[five ? 2 : 1] * v);
        }
    } else if (SNDDRVI_isiop(c)) {
        const int i = IopVoice(voice);
        if (!IopIndex(i))
            return;
        // The dry level scales the gain directly here, so a drylevel of 127 with finalvol and
        // balance at 1.0 reaches the full byte value, 127.
        const float v = c.finalvol * static_cast<float>(c.drylevel);
        for (int k = 0; k < Snd::gTotalOutputChannels && k < 6; ++k)
            snddrv.peetoiop->iv[i].drybusgain[k] = Vol8(b[k] * v);
    } else {
        const float v = c.finalvol * static_cast<float>(c.drylevel);
        // The same product as for the I/O processor, divided by 127 because the mixer takes float
        // gains: a drylevel of 127 at full volume gives 1.0.
        for (int k = 0; k < Snd::gTotalOutputChannels && k < 6; ++k)
            SNDMIX_setdrygain(MixerVoice(voice), k, b[k] * v / 127.0f);
    }
}

void Snd::Hal::SetVol(int voice) {
    SetVolInternal(voice);
    const CHANPUB &c = Chan(voice);
    // Effect sends on the mixer and the I/O processor are scaled by finalvol, so a volume change
    // has to write them again. The mixer has a send for each bus, while the devices use bus 0
    // alone.
    if (!SNDDRVI_ishardware(c) && !SNDDRVI_isiop(c)) {
        for (int bus = 0; bus < gMaxFxBuses; ++bus)
            SNDPLATFORM_setfxlevel(voice, bus);
    } else {
        SNDPLATFORM_setfxlevel(voice, 0);
    }
}

void Snd::Hal::SetDry(int voice) {
    const CHANPUB &c = Chan(voice);
    if (SNDDRVI_ishardware(c)) {
        // Hardware voices have only a switch for the dry path, so a drylevel of 1 and one of 127
        // have the same effect.
        SetBit(snddrv.peetoiop->drybusbits, voice, c.drylevel != 0);
        if (SNDDRVI_doubled())
            SetBit(snddrv.peetoiop->drybusbits, voice + 24, c.drylevel != 0);
    } else {
        // The other devices fold the dry level into their bus gains, so the gains have to be
        // worked out again.
        SetVol(voice);
    }
}

void SNDPLATFORM_setfxlevel(int voice, int bus) {
    if (bus < 0 || bus >= Snd::gMaxFxBuses)
        return;
    const CHANPUB &c = Chan(voice);
    const float s = c.pFxVolume[bus];
    if (SNDDRVI_ishardware(c)) {
        // The send is a switch too: a level of 0.01 and one of 1.0 both set the bit, and finalvol
        // plays no part.
        SetBit(snddrv.peetoiop->wetbusbits, voice, s != 0.0f);
        if (SNDDRVI_doubled())
            SetBit(snddrv.peetoiop->wetbusbits, voice + 24, s != 0.0f);
    } else if (SNDDRVI_isiop(c)) {
        const int i = IopVoice(voice);
        // The I/O processor's voices have one effect bus.
        if (IopIndex(i) && bus == 0)
            snddrv.peetoiop->iv[i].wetbusgain[0] = Vol8(c.finalvol * s * 127.0f);
    } else {
        SNDMIX_setwetgain(MixerVoice(voice), bus, c.finalvol * s);
    }
}

int SNDPLATFORM_stop(int master) {
    // A copy rather than a reference, so the channel count and voice list stay fixed for the loop
    // whatever the calls inside it change in the channel table.
    const CHANPUB m = Chan(master);
    for (int c = 0; c < m.numchan && c < 6; ++c) {
        const int v = m.voices[c];
        if (v < 0 || v >= sndgs.voicestotal)
            continue;
        const CHANPUB &voice = Chan(v);
        if (SNDDRVI_ishardware(voice)) {
            // A device voice is stopped by zeroing its start address in the command block; the
            // mixer's voices need a call instead.
            if (HardwareIndex(v))
                snddrv.peetoiop->sv[v].startaddr = 0;
            if (SNDDRVI_doubled() && HardwareIndex(v + 24))
                snddrv.peetoiop->sv[v + 24].startaddr = 0;
        } else if (SNDDRVI_isiop(voice)) {
            if (IopIndex(IopVoice(v)))
                snddrv.peetoiop->iv[IopVoice(v)].startaddr = 0;
        } else {
            MIX_stop(MixerVoice(v));
        }
        // Freed last, once its device has been told to stop.
        SNDVOICEI_free(v);
    }
    return 0;
}

// Device voices accept the call and ignore it, returning 0 as for a mixer set. The two pass
// filters do the same, but SNDPLATFORM_filteradd answers -7.
int SNDPLATFORM_timemult(int master, int factor) {
    if (SNDDRVI_ishardware(Chan(master)) || SNDDRVI_isiop(Chan(master)))
        return 0;
    ForSet(master, [&](int v, int) { MIX_settimemult(MixerVoice(v), factor); });
    return 0;
}

int SNDPLATFORM_lowpass(int master, int cutoff) {
    if (SNDDRVI_ishardware(Chan(master)) || SNDDRVI_isiop(Chan(master)))
        return 0;
    // The low-pass cutoff goes to the mixer as a fraction of half the output rate, so 12000 at
    // 48000 Hz gives 0.5. The high-pass cutoff is passed on unscaled.
    const float half = static_cast<float>(sndgs.sso.set.outputrate) * 0.5f;
    ForSet(master, [&](int v, int) { MIX_setlowpass(MixerVoice(v), static_cast<float>(cutoff) / half); });
    return 0;
}

int SNDPLATFORM_highpass(int master, int cutoff) {
    if (SNDDRVI_ishardware(Chan(master)) || SNDDRVI_isiop(Chan(master)))
        return 0;
    ForSet(master, [&](int v, int) { MIX_sethighpass(MixerVoice(v), cutoff); });
    return 0;
}

int SNDPLATFORM_filteradd(int master, SNDFILTERDEF *def) {
    if (SNDDRVI_ishardware(Chan(master)) || SNDDRVI_isiop(Chan(master)))
        return -7;
    ForSet(master, [&](int v, int c) { MIX_filteradd(MixerVoice(v), c, def); });
    return 0;
}

int SNDPLATFORM_getcurframe(int voice) {
    const CHANPUB &c = Chan(voice);
    if (SNDDRVI_ishardware(c)) {
        if (!HardwareIndex(voice))
            return -1;
        // The distance travelled in bytes becomes frames at 28 frames for each 16 bytes, so 1600
        // bytes give 2800 frames. The 64-bit difference keeps its sign and leaves room for the
        // multiplication.
        const int64_t at = int64_t(snddrv.ioptoee.sv[voice].curaddr) - snddrv.voice[voice].sampleaddr;
        return static_cast<int>(at * 28 / 16);
    }
    if (SNDDRVI_isiop(c))
        return IopIndex(IopVoice(voice)) ? snddrv.ioptoee.iv[IopVoice(voice)].curframe : -1;
    return MIX_getframe(MixerVoice(voice));
}

// Device sets start by writing addresses into the command block and do not use base; mixer sets
// are given pointers into base. Returns -7 when a device sample has no address slot, -9 when a
// voice lies outside its device's range, and otherwise 0 or the mixer's first refusal.
int SNDPLATFORM_playtimbre(SNDIPATCHHEADER *hdr, void *base, int master, int timemult, int lowpass,
                           int highpass) {
    CHANPUB &m = Chan(master);
    const bool hardware = SNDDRVI_ishardware(m);
    if (hardware || SNDDRVI_isiop(m)) {
        // Device samples are found through the address the bank was resolved to.
        if (!hdr->paudioramaddr)
            return -7;
        const uint32_t address = ReadSlot(hdr->paudioramaddr);
        SNDPLATFORM_setpitch(master);
        bool ok = true;
        ForSet(master, [&](int v, int c) {
            SNDPLATFORM_setfxlevel(v, 0);
            if (hardware)
                Snd::Hal::SetDry(v);
            StartBalances(v);
            Snd::Hal::SetPan(v);
            SNDDRVVOICE &d = snddrv.voice[v];
            // The resolved address is that of channel 0, so the other channels are placed by their
            // distance from it: offsets 0x1000 and 0x1800 put channel 1 at address + 0x800.
            d.sampleaddr = address + static_cast<uint32_t>(hdr->sampleoffset[c] - hdr->sampleoffset[0]);
            // The bits above the low 23 act as a start counter, so playing the same sample twice
            // in a row still writes a different word: 0x5000 goes out as 0x805000, then 0x1005000.
            // The plain address stays in sampleaddr, which SNDPLATFORM_getcurframe subtracts.
            snddrv.startaddrsync += 0x800000;
            const uint32_t start = (d.sampleaddr & 0x7FFFFF) | snddrv.startaddrsync;
            if (hardware) {
                if (!HardwareIndex(v)) {
                    ok = false;
                    return;
                }
                snddrv.peetoiop->sv[v].startaddr = start;
                // Set to the sample's start so that SNDPLATFORM_getcurframe reads 0, not a
                // position left from the voice's last sample, until a new position arrives.
                snddrv.ioptoee.sv[v].curaddr = d.sampleaddr;
                if (SNDDRVI_doubled() && HardwareIndex(v + 24)) {
                    snddrv.peetoiop->sv[v + 24].startaddr = start;
                    snddrv.ioptoee.sv[v + 24].curaddr = d.sampleaddr;
                }
            } else {
                const int i = IopVoice(v);
                if (!IopIndex(i)) {
                    ok = false;
                    return;
                }
                snddrv.peetoiop->iv[i].startaddr = start;
                snddrv.ioptoee.iv[i].curframe = 0;
            }
        });
        return ok ? 0 : -9;
    }
    const uint8_t *b = static_cast<const uint8_t *>(base);
    int refused = 0;
    ForSet(master, [&](int v, int c) {
        // The sample offset counts from base, but the loop offset counts from channel 0's sample,
        // hence the extra sampleoffset[0] in the second pointer.
        const int r = MIX_playinit(MixerVoice(v), hdr->samplerep, 1, b + hdr->sampleoffset[c],
                                   b + hdr->sampleoffset[0] + hdr->loopoffset[c], hdr->ptimestretchdata[c],
                                   m.numchan, static_cast<int>(m.frames), hdr->sustainstart, hdr->sustainend,
                                   0, 0, hdr->platformver, c);
        // Keeps the first error while the rest of the set is still tried. One refusal is enough to
        // stop the whole set, so a sound never plays with channels missing.
        if (r < 0 && refused == 0)
            refused = r;
    });
    if (refused < 0)
        return StopMixerSet(master, refused);
    return StartMixerSet(master, timemult, lowpass, highpass);
}

int SNDPLATFORM_asyncresolvetimbre(SNDIPATCHHEADER *hdr, uint32_t block, int *first) {
    // The caller passes the same first, starting at 0, for all patches of a bank. Each patch then
    // keeps its distance from the first one: offsets 0x200 and 0xA00 in a block at 0x5000 resolve
    // to 0x5000 and 0x5800.
    if (*first == 0)
        *first = hdr->sampleoffset[0];
    if (!hdr->paudioramaddr)
        return -7;
    const uint32_t address = block + static_cast<uint32_t>(hdr->sampleoffset[0] - *first);
    std::memcpy(hdr->paudioramaddr, &address, 4);
    return 0;
}

int SNDPLATFORM_packetplay(int, int master, int timemult, int lowpass, int highpass, SNDSAMPLEFORMAT *fmt,
                           SNDSAMPLEATTR *attr) {
    CHANPUB &m = Chan(master);
    // Only main processor voices take packets; other sets return 0 with nothing started.
    if (SNDDRVI_ishardware(m) || !(m.rendermode & SNDRENDER_MAINCPU))
        return 0;
    int refused = 0;
    ForSet(master, [&](int v, int c) {
        // No sample or loop pointers exist yet, so both are null, and the sustain points are -1.
        const int r = MIX_playinit(MixerVoice(v), fmt->samplerep, 0, nullptr, nullptr, attr->ptsdata[c],
                                   m.numchan, static_cast<int>(m.frames), -1, -1, 0, 0, attr->platformver, c);
        if (r < 0 && refused == 0)
            refused = r;
    });
    if (refused < 0)
        return StopMixerSet(master, refused);
    return StartMixerSet(master, timemult, lowpass, highpass);
}

// Packet play keeps no state in this layer, so the overhead is zero and the create and destroy
// calls have nothing to do.
int SNDPLATFORM_packetoverhead() {
    return 0;
}

int SNDPLATFORM_packetplaycreate() {
    return 0;
}

int SNDPLATFORM_packetplaydestroy() {
    return 0;
}

// Global effects.

void SNDDRV_setspuvol(Snd::GlobalFxProcessorData *data) {
    snddrv.peetoiop->effectvolleft = Level16(data->fxBusOutputLevel[0]);
    snddrv.peetoiop->effectvolright = Level16(data->fxBusOutputLevel[1]);
}

void SNDDRV_setiopvol(Snd::GlobalFxProcessorData *data) {
    // The I/O processor takes a single output level, read from entry 0, where the sound processor
    // takes a left and a right one.
    snddrv.peetoiop->effectOutputLevelIop = Vol8(data->fxBusOutputLevel[0] * 127.0f);
}

void SNDDRV_setiopfx(void *description) {
    if (sndgs.sso.set.routemaincpufxtoiopcpu) {
        sndmix.fxaddiop = SNDMIXI_fxadd;
    }
    const uint8_t *d = static_cast<const uint8_t *>(description);
    // The description carries its own length in the four bytes at offset 4, so it must be at least
    // eight bytes long.
    const int length = SNDI_getb(d + 4, 4);
    SNDDRV_rpc(2, description, length);
}

int Snd::Hal::SetPresetFx(GlobalFxProcessorData *data, int preset) {
    hwFxBusID = data->busId;
    SNDSYS_entercritical();
    // A preset missing from the table keeps type 0, the type that Reset also sets.
    int type = 0;
    for (const SNDFXPRESETTYPE &p : sndfxpresettypes)
        if (p.preset == preset)
            type = p.type;
    // Moves the start of the reverb area to suit the type, which changes how much sound RAM later
    // allocations can use.
    SNDDRV_setspufxmem(type);
    snddrv.peetoiop->effecttype = static_cast<int8_t>(type);
    snddrv.peetoiop->effectdelay = 0;
    snddrv.peetoiop->effectfeedback = 0;
    SNDDRV_setspuvol(data);
    SNDSYS_leavecritical();
    return 0;
}

int Snd::Hal::SetCustomFx(GlobalFxProcessorData *data, void *description) {
    SNDSYS_entercritical();
    int result = 0;
    if (data->device == DEVICE_MAIN) {
        // The instance is a heap block: its handle is its 32-bit arena offset.
        result = static_cast<int>(
            bArenaOffset(MIX_initreverb(sndgs.sso.set.outputrate, data->busId, description)));
    } else if (data->device == DEVICE_IOP) {
        SNDDRV_setiopfx(description);
        // Reset undoes this and the mixer hook under the same setting, so the setting must not
        // change in between; SNDPLATFORM_outputset leaves it alone while the system runs.
        if (sndgs.sso.set.routemaincpufxtoiopcpu)
            MIX_inbufInit(data->busId);
        SNDDRV_setiopvol(data);
    }
    SNDSYS_leavecritical();
    return result;
}

// Undoes SetPresetFx or SetCustomFx for the effect's device. Each case must end in a break, not a
// return, so that the critical section is left at the bottom.
int Snd::Hal::Reset(GlobalFxProcessorData *data) {
    SNDSYS_entercritical();
    int result = 0;
    switch (data->device) {
    case DEVICE_MAIN:
        // Turns the handle from SetCustomFx back into a pointer by adding the arena base; a handle
        // of 0 means no instance and is passed as null.
        result = MIX_restorereverb(
            data->busId, data->instanceHandle
                             ? reinterpret_cast<BUSNODE_INSTANCE *>(bGetArenaBase() + data->instanceHandle)
                             : nullptr);
        break;
    case DEVICE_IOP: {
        static const uint8_t off[4] = {0x46, 0x58, 0x0A, 0x00};
        SNDDRV_rpc(2, off, sizeof(off));
        if (sndgs.sso.set.routemaincpufxtoiopcpu) {
            sndmix.fxaddiop = nullptr;
            MIX_inbufRestore(data->busId);
        }
        break;
    }
    case DEVICE_HARDWARE:
        SNDDRV_setspufxmem(0);
        snddrv.peetoiop->effecttype = 0;
        hwFxBusID = -1;
        break;
    default:
        result = -10;
        break;
    }
    SNDSYS_leavecritical();
    return result;
}
