// Fades and gain: sixteen fade slots per track move a property of the
// track's implementation to a target along a curve, pass by pass; the gain
// of tracks and the master gain of tracks to come.

#include "path/source/library/cmn/pathi.hpp"

#include "Nokra/bFloatToInt.hpp"

#include <cstdlib>

using namespace Path;

namespace {

// The property's present value, -1 for a kind without one.
int Current(PATHTRACK *t, int what, int16_t bus) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return what == PATH_FADE_VOLUME ? t->volume : -1;
    int v[4] = {};
    switch (what) {
    case PATH_FADE_VOLUME:
        return imp->GetVolume();
    case PATH_FADE_SFXSENDLEVEL:
        return imp->GetFXSendLevel(0);
    case PATH_FADE_DRYLEVEL:
        return imp->GetDryLevel();
    case PATH_FADE_PITCHMULT:
        return imp->GetPitchMult();
    case PATH_FADE_STRETCHMULT:
        return imp->GetStretchMult();
    case PATH_FADE_CHANNELVOL:
        imp->GetChannelsVolume(bus, v[0], v[1], v[2], v[3]);
        return v[0];
    case PATH_FADE_PANANGLE:
    case PATH_FADE_PANDISTANCE:
    case PATH_FADE_PANSIZE:
    case PATH_FADE_PANTWIST:
        imp->GetChannelsPosition(bus, v[0], v[1], v[2], v[3]);
        // Needs the four pan kinds to be consecutive and in the order in which GetChannelsPosition
        // fills its values.
        return v[what - PATH_FADE_PANANGLE];
    default:
        return -1;
    }
}

void Apply(PATHTRACK *t, int what, int16_t bus, int v) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return;
    switch (what) {
    case PATH_FADE_VOLUME:
        imp->SetVolume(v);
        break;
    case PATH_FADE_SFXSENDLEVEL:
        imp->SetFXSendLevel(t->sfxbus, v);
        break;
    case PATH_FADE_DRYLEVEL:
        imp->SetDryLevel(v);
        break;
    case PATH_FADE_PITCHMULT:
        imp->SetPitchMult(v);
        break;
    case PATH_FADE_STRETCHMULT:
        imp->SetStretchMult(v);
        break;
    case PATH_FADE_CHANNELVOL:
        // Here and in the pan cases, -1 fills the places this kind of fade does not move.
        imp->SetChannelsVolume(bus, v, -1, -1, -1);
        break;
    case PATH_FADE_PANANGLE:
        imp->SetChannelsPosition(bus, v, -1, -1, -1);
        break;
    case PATH_FADE_PANDISTANCE:
        imp->SetChannelsPosition(bus, -1, v, -1, -1);
        break;
    case PATH_FADE_PANSIZE:
        imp->SetChannelsPosition(bus, -1, -1, v, -1);
        break;
    case PATH_FADE_PANTWIST:
        imp->SetChannelsPosition(bus, -1, -1, -1, v);
        break;
    default:
        break;
    }
}

int Clamp(int what, int v) {
    // The range table is indexed by kind, so a kind outside it comes back unclamped instead of
    // reading beyond the table.
    if (what <= PATH_FADE_INVALID || what > PATH_FADE_PANTWIST)
        return v;
    const int lo = kPathFadeRange[what].lo, hi = kPathFadeRange[what].hi;
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

PATHFADESTATS *PATHI_getfadestats(PATHTRACK *t, int what, int16_t bus) {
    // A slot already used for the same property and bus comes first, so a new fade replaces the
    // old one. The slot returned may also be a free one: a caller that wants to know whether a
    // fade is running must look at fadewhat.
    for (PATHFADESTATS &f : t->fades)
        if (f.fadewhat == what && f.fadebus == bus)
            return &f;
    for (PATHFADESTATS &f : t->fades)
        if (f.fadewhat == PATH_FADE_INVALID)
            return &f;
    return nullptr;
}

void PATHI_startfade(PATHTRACK *t, int what, int16_t bus, int to, int time, int curve) {
    PATHFADESTATS *f = PATHI_getfadestats(t, what, bus);
    // When the track's slots are taken by other fades, the new one is dropped.
    if (!f)
        return;
    f->fadewhat = what;
    f->fadebus = bus;
    f->fadetime = static_cast<uint32_t>(time);
    f->fadeto = static_cast<int16_t>(to);
    f->fadestart = milliseconds;
    // A negative curve keeps the one the slot has.
    if (curve >= 0)
        f->fadenum = static_cast<int16_t>(curve);
    // Starts from the value in force now, so a volume fade begun midway through another carries on
    // without a jump.
    f->fadefrom = static_cast<int16_t>(Current(t, what, bus));
    // The track's volume is the target at once, in its range.
    if (what == PATH_FADE_VOLUME)
        t->volume = static_cast<int8_t>(Clamp(what, to));
    f->fadeto = static_cast<int16_t>(Clamp(what, to));
}

int PATHI_calcfade(PATHFADESTATS *slot) {
    const uint32_t elapsed = milliseconds - slot->fadestart;
    float t = slot->fadetime ? static_cast<float>(elapsed) / static_cast<float>(slot->fadetime) : 1.0f;
    if (t >= 1.0f) {
        // Read before Reset clears the slot. A fade time of 0 ends here at once.
        const int to = slot->fadeto;
        slot->Reset();
        return to;
    }
    // For a rising fade t runs down, so that f is the height above the lower end in both
    // directions. A quarter of the way, linear: 20 to 100 gives t 0.75, f 0.25 and 40; 100 to 20
    // gives t 0.25, f 0.75 and 80.
    if (slot->fadeto >= slot->fadefrom)
        t = 1.0f - t;
    float f;
    switch (slot->fadenum) {
    case PATH_FADE_LINEAR:
        f = 1.0f - t;
        break;
    case PATH_FADE_EQPOWER:
        f = 1.0f - t * t;
        break;
    case PATH_FADE_EXPONENTIAL:
        // Above 1 while t is under 0.04, so the start of a falling fade and the end of a rising
        // one give -1 and leave the value alone.
        f = t > 0.0f ? 0.04f / t : 2.0f;
        break;
    default:
        // An unknown curve makes no steps; the value goes to the target when the time is up.
        f = -1.0f;
        break;
    }
    if (f < 0.0f || f > 1.0f)
        return -1;
    const int lo = slot->fadefrom < slot->fadeto ? slot->fadefrom : slot->fadeto;
    return bFloatToInt(static_cast<float>(lo) +
                       static_cast<float>(std::abs(slot->fadeto - slot->fadefrom)) * f);
}

void PATHI_updatefade(PATHTRACK *t, int i) {
    PATHFADESTATS *slot = &t->fades[i];
    // Kind and bus are copied first, since PATHI_calcfade resets the slot on its last step.
    const int what = slot->fadewhat;
    const int16_t bus = slot->fadebus;
    const int v = PATHI_calcfade(slot);
    if (v == -1 || v == Current(t, what, bus))
        return;
    Apply(t, what, bus, v);
}

void PATHI_volume(PATHTRACK *t, int8_t volume) {
    t->volume = volume;
    if (t->trackimp)
        t->trackimp->SetVolume(volume);
    // Without the reset, the next step of a running fade would replace the volume just set.
    if (PATHFADESTATS *f = PATHI_getfadestats(t, PATH_FADE_VOLUME, -1))
        f->Reset();
}

int PATH_gain(int mask, float gain) {
    if (!PATHI_lock("PATH_gain", 0x7FFFFFFF))
        return -18;
    // A NaN fails both comparisons and becomes 0.
    gain = gain > 1.0f ? 1.0f : gain >= 0.0f ? gain : 0.0f;
    if (mask == -1)
        mastergain = gain;
    const uint32_t m = static_cast<uint32_t>(mask);
    int result = -8;
    for (int slot = 0; slot < PATH_MAXPROJECTS; ++slot) {
        if (!PATHI_switchproject(slot, m))
            continue;
        for (int n = 0; n < PATH_MAXTRACKS; ++n) {
            PATHTRACK *t = rwstate->track[n];
            if (!t || !(m & (1u << n)))
                continue;
            result = 0;
            t->gain = gain;
            if (!t->trackimp)
                continue;
            t->trackimp->SetGain(gain);
            // A running volume fade sends its own values on its next step, so the stored volume is
            // sent again just when there is none.
            const PATHFADESTATS *f = PATHI_getfadestats(t, PATH_FADE_VOLUME, -1);
            if (!f || f->fadewhat == PATH_FADE_INVALID)
                t->trackimp->SetVolume(t->volume);
        }
    }
    PATHI_unlock();
    return result;
}
