// The sound-module runtime: module instances created through the registry,
// their compiled update routines run by the interpreter on every
// variable-timer tick, and the node functions those routines call.

#include "snd/source/library/cmn/sndaems.hpp"

#include "Host/ee/Interpreter.hpp"

#include <cmath>
#include <cstring>

// Sound modules run here from two lists that start in this object: the loaded banks and the timer
// clients of the running instances. A registry constructor call clones a module's data image into
// an arena block and subscribes the block's input nodes, whose callbacks store values and flags
// there and do no further work. The timer update walks the timer clients and runs their compiled
// routines, which come back through Trap into the node functions. Those read the stored inputs,
// keep their state in the same block and drive the sound handles. Creating and destroying an
// instance both hold the driver's critical section, and a destroy asked for by a routine waits
// until that routine has returned.
SNDAEMS sndaems;

namespace {

using namespace DaruDef;

uint8_t *At(uint32_t offset) {
    return bGetArenaBase() + offset;
}

// Offset 0 stands for null throughout the arena records, so list ends and unset links come back as
// nullptr rather than as the arena base.
template <class T> T *Ptr(uint32_t offset) {
    return offset ? reinterpret_cast<T *>(At(offset)) : nullptr;
}

// Lists linked through LN records at the start of arena records.
void ListPush(uint32_t &head, uint32_t node) {
    LN *n = Ptr<LN>(node);
    n->pprev = 0;
    n->pnext = head;
    if (head)
        Ptr<LN>(head)->pprev = node;
    head = node;
}

// Unlinks a node from either end or the middle. The node must lie in the list that `head` starts,
// because a first node is recognised by its empty pprev and by head pointing at it.
void ListRemove(uint32_t &head, uint32_t node) {
    LN *n = Ptr<LN>(node);
    // With no predecessor the head moves only if it really is this node, so removing a node that
    // is already unlinked leaves the list as it was.
    if (n->pprev)
        Ptr<LN>(n->pprev)->pnext = n->pnext;
    else if (head == node)
        head = n->pnext;
    if (n->pnext)
        Ptr<LN>(n->pnext)->pprev = n->pprev;
    // Cleared links are what make that second removal a no-op.
    n->pnext = n->pprev = 0;
}

// What one node function may touch: its instance block and, read-only, the
// bank's resident part.
struct Scope {
    uint32_t begin, end, bankBegin, bankEnd;
    // The size is compared with end - at, after at < end is known, so a huge `bytes` cannot wrap
    // the sum. With end 0x1100, a state at 0x10F8 may take 8 bytes but not 12. An `at` equal to
    // end is refused even for 0 bytes, and words must be 4-aligned.
    bool In(uint32_t at, uint32_t bytes) const {
        return at >= begin && at < end && end - at >= bytes && at % 4 == 0;
    }
    // Alignment is not asked for here, which is why values from the bank are mostly read with
    // memcpy. A Scope made with a bank range of 0, 0 refuses every bank address.
    bool InBank(uint32_t at, uint32_t bytes) const {
        return at >= bankBegin && at < bankEnd && bankEnd - at >= bytes;
    }
    int32_t *Word(uint32_t at) const { return In(at, 4) ? reinterpret_cast<int32_t *>(At(at)) : nullptr; }
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Float to integer with saturation, since a C++ cast of an out-of-range value or NaN is undefined.
// NaN gives 0.
int32_t Trunc(float f) {
    if (!(f == f))
        return 0;
    // 2147483520 is the largest float below 2^31, so this value and everything above it saturate
    // to INT32_MAX.
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Reinterprets the bits of a state word as a float; no numeric conversion takes place.
float AsFloat(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Looks the offset up in the list of loaded banks before anything is read through it, so a player
// whose pModuleBank is not a loaded bank gets nullptr.
ModuleBank *LoadedBank(uint32_t offset) {
    for (uint32_t b = sndaems.modulebank; b;) {
        if (b == offset)
            return Ptr<ModuleBank>(b);
        b = Ptr<ModuleBank>(b)->ln.pnext;
    }
    return nullptr;
}

// Player nodes.

void ApplyOption(SNDPLAYOPTS *o, int type, int32_t v) {
    switch (type) {
    case 0:
        o->pitchmult = static_cast<uint16_t>(Clamp(v, 0, 65535));
        break;
    case 1:
        o->timemult = static_cast<uint16_t>(Clamp(v, 2048, 8192));
        break;
    case 2:
        // The clamp comes before the division so that the result fits int8_t: 32767 / 256 is 127,
        // and negative input gives 0.
        o->vol = static_cast<int8_t>(Clamp(v, 0, 32767) / 256);
        break;
    case 3:
        // No clamp here: the cast keeps the low 16 bits, so values wrap around, with 65536
        // becoming 0 and -1 becoming 65535.
        o->azimuth = static_cast<uint16_t>(v);
        break;
    case 5:
        o->fxlevel0 = static_cast<int8_t>(Clamp(v, 0, 32767) / 256);
        break;
    case 6:
        o->lowpasscutoff = static_cast<uint16_t>(Clamp(v, 0, 65535));
        break;
    case 7:
        o->highpasscutoff = static_cast<uint16_t>(Clamp(v, 0, 65535));
        break;
    case 8:
        o->drylevel = static_cast<int8_t>(Clamp(v, 0, 32767) / 256);
        break;
    default:
        break;
    }
}

// Applies one player input to a sound that is already playing. A handle that no longer maps to a
// voice is ignored.
void ApplyLive(int handle, int type, int32_t v) {
    const int voice = SNDVOICEI_get(handle);
    if (voice < 0)
        return;
    CHANPUB &m = sndgs.chan[voice];
    switch (type) {
    case 0:
        SNDpitchmult(handle, Clamp(v, 0, 65535));
        break;
    case 1:
        SNDCTRL_timemult(handle, Clamp(v, 2048, 8192));
        break;
    case 2: {
        const float vol = static_cast<float>(Clamp(v, 0, 32767)) / 32767.0f;
        // A sound may span several voices, so the level goes to each of them, up to six. Both the
        // programmed volume and the product with the master volume are stored before the voice's
        // volume is set.
        for (int c = 0; c < m.numchan && c < 6; ++c) {
            CHANPUB &h = sndgs.chan[m.voices[c]];
            h.programmedVol = vol;
            h.finalvol = vol * Snd::gMasterVol;
            Snd::Hal::SetVol(m.voices[c]);
        }
        break;
    }
    case 3:
        // Sounds of more than one channel keep their panning; an azimuth is applied to
        // single-channel sounds alone.
        if (m.numchan == 1) {
            sndgs.chan[m.voices[0]].azimuth = static_cast<uint16_t>(v);
            Snd::Hal::SetPan(m.voices[0]);
        }
        break;
    case 5:
        SNDfxlevel(handle, 0, Clamp(v, 0, 32767) / 256);
        break;
    case 6:
        SNDCTRL_lowpass(handle, Clamp(v, 0, 65535));
        break;
    case 7:
        SNDPLATFORM_highpass(voice, Clamp(v, 0, 65535));
        break;
    case 8:
        SNDCTRL_drylevel(handle, Clamp(v, 0, 32767) / 256);
        break;
    default:
        break;
    }
}

// A typed view of one player node in the instance block. The pointers are filled by MakePlayer
// after its bounds check and are good only as long as the block lives.
struct Player {
    PLAYERSTATE *p;
    PLAYERINPUTSTATE *inputs;
    int32_t *outputs; // timeleft, timecurr (when updateoutputs), then the user outputs
};

// Marks the player as having no sound (sampletype -1) and zeroes its outputs. The handle keeps its
// old value, so sampletype must be tested before the handle is used.
void ResetOutputs(Player &pl) {
    pl.p->sampletype = -1;
    const int n = (pl.p->updateoutputs ? 2 : 0) + pl.p->numuseroutputs;
    for (int i = 0; i < n; ++i)
        pl.outputs[i] = 0;
}

// Starts a bank patch with the node's current inputs as options and returns its handle, or a
// negative value. A missing bank or one without a sample bank gives -8, which UpdatePlayer treats
// like any other failed start.
int PlayBank(const Scope &s, Player &pl, const SAMPLEENTRY &e) {
    ModuleBank *bank = LoadedBank(pl.p->pModuleBank);
    if (!bank || bank->sfxbhandle < 0)
        return -8;
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    // Replaces the default effect level with 0, so that an input of type 5 is what raises it.
    o.fxlevel0 = 0;
    for (int i = 0; i < pl.p->numinputs; ++i) {
        ApplyOption(&o, pl.inputs[i].type, pl.inputs[i].value);
        // Records the value as already applied; otherwise UpdatePlayer would send each input a
        // second time right after the start.
        pl.inputs[i].prevvalue = pl.inputs[i].value;
    }
    (void)s;
    return SNDBANK_play(bank->sfxbhandle, e.patnum, &o);
}

// Sample types other than 0 get no handle from UpdatePlayer, so there is nothing to stop for them.
void StopPlayer(Player &pl) {
    if (pl.p->sampletype == 0)
        SNDstop(pl.p->handle);
}

// Runs a player for one tick and returns its state: 0 for nothing playing, 1 for playing, 2 for
// held. Starting, stopping, holding and resuming happen when playcontrol differs from the last
// tick; input changes and time outputs are handled on each playing tick.
int32_t UpdatePlayer(const Scope &s, Player &pl) {
    PLAYERSTATE *p = pl.p;
    // Out-of-range controls are folded into the three known states, so -5 stops and 7 holds.
    const int c = Clamp(p->playcontrol, 0, 2);
    if (c != p->prevplaycontrol[0]) {
        if (c == 0) {
            StopPlayer(pl);
            ResetOutputs(pl);
        } else if (c == 1) {
            // Going from held to playing with a sound still attached. The hold set pitch and
            // volume to 0, so both have to be restored even when their inputs have not changed.
            if (p->prevplaycontrol[0] == 2 && p->sampletype >= 0) {
                // Used when the node has no pitch or volume input to restore from.
                int32_t pitch = 4096, vol = 32767;
                for (int i = 0; i < p->numinputs; ++i) {
                    if (pl.inputs[i].type == 0)
                        pitch = pl.inputs[i].prevvalue = pl.inputs[i].value;
                    if (pl.inputs[i].type == 2)
                        vol = pl.inputs[i].prevvalue = pl.inputs[i].value;
                }
                ApplyLive(p->handle, 0, pitch);
                ApplyLive(p->handle, 2, vol);
            } else if (!(p->prevplaycontrol[0] == 2 && p->prevplaycontrol[1] == 1)) {
                const SAMPLEENTRY *entries = nullptr;
                int32_t count = 0;
                // The sample group is a count followed by 12-byte entries in the bank's resident
                // part. Both the count and the entries have to lie inside it, or the player is
                // reset.
                if (s.InBank(p->psamplegroup, 4)) {
                    std::memcpy(&count, At(p->psamplegroup), 4);
                    if (count > 0 && s.InBank(p->psamplegroup + 4, static_cast<uint32_t>(count) * 12u) &&
                        count < 4096)
                        entries = reinterpret_cast<const SAMPLEENTRY *>(At(p->psamplegroup + 4));
                }
                if (entries) {
                    // A selection past either end picks the nearest entry: with 3 entries, 9 plays
                    // entry 2 and -1 plays entry 0.
                    const SAMPLEENTRY &e = entries[Clamp(p->sampleselect, 0, count - 1)];
                    p->sampletype = static_cast<int8_t>(e.type);
                    // Only bank patches have player functions.
                    const int handle = e.type == 0 ? PlayBank(s, pl, e) : -1;
                    if (handle < 0)
                        ResetOutputs(pl);
                    else
                        p->handle = handle;
                } else {
                    ResetOutputs(pl);
                }
            }
        } else if (p->sampletype == 0) {
            // Holding leaves the voice allocated and silences it with volume and pitch 0, so the
            // handle stays usable for the resume above.
            SNDvol(p->handle, 0);
            SNDpitchmult(p->handle, 0);
        }
    }
    // The history moves on at every call, not just on changes, so the two entries are the controls
    // of the last two ticks. The older one must be saved before the newer is overwritten.
    p->prevplaycontrol[1] = p->prevplaycontrol[0];
    p->prevplaycontrol[0] = static_cast<int8_t>(c);
    if (p->sampletype < 0)
        return 0;
    if (c != 1)
        return c;
    const int voice = SNDVOICEI_get(p->handle);
    // The sound has ended by itself. Resetting here makes the node report 0 from now on;
    // playcontrol must leave 1 and come back before another sound starts.
    if (voice < 0) {
        ResetOutputs(pl);
        return 0;
    }
    // Sends just the inputs that changed since they were last applied.
    for (int i = 0; i < p->numinputs; ++i)
        if (pl.inputs[i].value != pl.inputs[i].prevvalue) {
            pl.inputs[i].prevvalue = pl.inputs[i].value;
            ApplyLive(p->handle, pl.inputs[i].type, pl.inputs[i].value);
        }
    if (p->updateoutputs) {
        const CHANPUB &m = sndgs.chan[voice];
        // Guards the divisions below against a voice with no sample rate.
        const int rate = m.samplerate ? m.samplerate : 1;
        const int64_t cur = SNDPLATFORM_getcurframe(voice);
        // Frames to milliseconds, multiplied in 64 bits before dividing: 22050 frames at 44100 Hz
        // give 500.
        pl.outputs[1] = static_cast<int32_t>(cur * 1000 / rate);
        // A voice with a sustain end set reports 0 as its time left; others report the frames
        // still to play, in milliseconds.
        pl.outputs[0] = m.sustainend > 0 ? 0 : static_cast<int32_t>((int64_t(m.frames) - cur) * 1000 / rate);
    }
    return 1;
}

// Builds the Player view: the fixed state, then 12 bytes per input, then the outputs. Returns
// false and leaves `pl` untouched if they do not fit in the block.
bool MakePlayer(const Scope &s, uint32_t state, Player *pl) {
    if (!s.In(state, sizeof(PLAYERSTATE)))
        return false;
    auto *p = reinterpret_cast<PLAYERSTATE *>(At(state));
    const uint32_t inputs = state + sizeof(PLAYERSTATE);
    // The input count is read from the state itself, which is why the fixed part has to be checked
    // first.
    const uint32_t outputs = inputs + 12u * p->numinputs;
    const uint32_t nout = (p->updateoutputs ? 2u : 0u) + p->numuseroutputs;
    // One word more than the inputs and outputs take is required, so a player cannot end flush
    // with its block.
    if (!s.In(inputs, 12u * p->numinputs + 4u * nout + 4))
        return false;
    pl->p = p;
    pl->inputs = reinterpret_cast<PLAYERINPUTSTATE *>(At(inputs));
    pl->outputs = reinterpret_cast<int32_t *>(At(outputs));
    return true;
}

// Loads an envelope segment, which is a duration and a target value. The step is the distance
// spread over the duration: from 0 to 1000 in 100 time units with p = 10 gives 100 per tick. A
// duration of 0 gives step 0, and the target is then taken on the next tick because no time
// remains.
void ProgramSegment(float *seg, float *remaining, float *delta, float output, float p) {
    *remaining = seg[0];
    *delta = seg[0] != 0.0f ? (seg[1] - output) / seg[0] * p : 0.0f;
}

// A Ruri class instance named by a node: refused unless it is an instance
// of the node's class living outside the instance block.
Ruri::Class *NodeClass(const Scope &s, uint32_t pClass, const Ruri::ClassHandle *handle) {
    // The range and alignment tests come before the record is read, since pClass is a plain word
    // in the node. The last test refuses any overlap with the instance's own block, which the
    // routine can write.
    if (!pClass || !bArenaContains(At(pClass)) || pClass % 4 != 0 ||
        pClass > bGetArenaSize() - sizeof(Ruri::Class) ||
        (pClass + sizeof(Ruri::Class) > s.begin && pClass < s.end))
        return nullptr;
    auto *c = Ptr<Ruri::Class>(pClass);
    // An offset alone does not show that the object is still there: a released instance or one of
    // another class is turned down here.
    if (c->mRefCount <= 0 || c->mpClassDesc.Offset != handle->mpPrivate.Offset)
        return nullptr;
    return c;
}

} // namespace

// `state` is the arena offset of the node's state, whose layout depends on n. Nodes keep their
// memory there between ticks. `result` is written only when the call succeeds, and an unknown n
// gives false.
bool SNDAEMSI_callnode(uint32_t n, uint32_t state, uint32_t blockBegin, uint32_t blockEnd, uint32_t bankBegin,
                       uint32_t bankEnd, int32_t *result) {
    const Scope s{blockBegin, blockEnd, bankBegin, bankEnd};
    const float p = Snd::gVariableTimerPeriod;
    // Returns nullptr outside the block, so each case calls need() for the words it uses before it
    // dereferences one.
    auto w = [&](uint32_t k) { return s.Word(state + 4 * k); };
    // The first `words` words of the state must lie inside.
    auto need = [&](uint32_t words) { return s.In(state, 4 * words); };
    int32_t out = 0;
    switch (n) {
    case 0: { // class destructor input
        if (!need(5))
            return false;
        // The flag set by the destructor callback is cleared as it is read, so the routine sees
        // one destruction once.
        int32_t *t = w(4);
        out = *t;
        *t = 0;
        break;
    }
    case 1: { // member-data input
        if (!need(6))
            return false;
        // The first member value, which follows the 20-byte ClassDataState.
        out = *w(5);
        break;
    }
    case 2: // global-variable input
        if (!need(7))
            return false;
        out = *w(6);
        break;
    case 3: { // create
        if (!need(1))
            return false;
        // A one-shot: the word comes from the module's data image when the instance is made, is
        // reported on the first call and reads 0 afterwards.
        out = *w(0);
        *w(0) = 0;
        break;
    }
    case 4: { // destroy: done by the caller, which owns the instance
        if (!need(4))
            return false;
        out = 0;
        break;
    }
    case 5: { // call a Ruri function
        if (!need(3))
            return false;
        const uint8_t *b = At(state);
        const bool clamp = b[8] != 0;
        const uint32_t np = b[9];
        const uint32_t pairs = clamp ? np : 0;
        // The state is the handle, a clamp flag and a parameter count, then min/max pairs if
        // clamping, a trigger word and the parameters. With two clamped parameters the pairs are
        // words 3 to 6, the trigger word 7 and the parameters words 8 and 9; without clamping the
        // trigger is word 3.
        if (!need(3 + 2 * pairs + 1 + np))
            return false;
        int32_t *params = w(3 + 2 * pairs + 1);
        for (uint32_t i = 0; i < pairs; ++i)
            params[i] = Clamp(params[i], *w(3 + 2 * i), *w(4 + 2 * i));
        if (*w(3 + 2 * pairs))
            Ruri::Function::CallFast(reinterpret_cast<Ruri::FunctionHandle *>(At(state)), params);
        out = 0;
        break;
    }
    case 6: { // counter: min, max, value, direction; triggered, override
        if (!need(6))
            return false;
        const int32_t mn = *w(0), mx = *w(1);
        const int8_t dir = static_cast<int8_t>(*w(3) & 0xFF);
        const int32_t ov = *w(5);
        // An override inside min..max is returned as it is and the count does not move; any value
        // outside that range switches the override off.
        if (ov >= mn && ov <= mx) {
            out = ov;
            break;
        }
        if (*w(4) > 0) {
            // Computed in 64 bits so that a count at the edge of int32_t wraps to the other limit
            // instead of overflowing. With limits 0 to 3 and direction 1, a value of 3 becomes 0.
            int64_t v = int64_t(*w(2)) + dir;
            if (v > mx)
                v = mn;
            if (v < mn)
                v = mx;
            *w(2) = static_cast<int32_t>(v);
        }
        out = *w(2);
        break;
    }
    case 7: { // random: min, range, current; triggered
        if (!need(4))
            return false;
        if (*w(3)) {
            const uint32_t range = static_cast<uint32_t>(*w(1));
            // A range of 0 has no value to draw: the last one stays.
            if (range != 0)
                *w(2) = static_cast<int32_t>(static_cast<uint32_t>(*w(0)) + iSNDrandom() % range);
        }
        out = *w(2);
        break;
    }
    // Draws entries without repetition. The slots before index have been drawn in this round; a
    // pick from the rest is swapped into slot index, so a full round uses each slot once. Entries
    // are one or two bytes wide, and word 1 is added to the drawn one.
    case 8: { // random shuffle
        if (!need(4))
            return false;
        uint8_t *b = At(state);
        uint16_t inputoffset, index, range;
        std::memcpy(&inputoffset, b, 2);
        std::memcpy(&index, b + 8, 2);
        std::memcpy(&range, b + 10, 2);
        const uint32_t entry = b[2] == 2 ? 2 : 1;
        const int8_t avoid = static_cast<int8_t>(b[3]);
        if (!s.In(state + 16, entry * range) || !s.In(state + (inputoffset & ~3u), 4) || inputoffset % 4 != 0)
            return false;
        if (*s.Word(state + inputoffset) && range > 0) {
            // After a full round the last value drawn sits in the last slot. Leaving that slot out
            // of the first draw of the next round avoids an immediate repeat: with range 4 and
            // index 0, three candidates in slots 0 to 2 remain.
            const int32_t left = int32_t(range) - int32_t(index) - (avoid > 0 ? 1 : 0);
            if (left > 0 && index < range) {
                // A draw with no candidate left keeps the last value.
                const uint32_t j = index + iSNDrandom() % static_cast<uint32_t>(left);
                uint8_t *set = b + 16;
                int32_t drawn = 0;
                if (entry == 1) {
                    std::swap(set[j], set[index]);
                    drawn = set[index];
                } else {
                    uint16_t a, c;
                    std::memcpy(&a, set + 2 * j, 2);
                    std::memcpy(&c, set + 2 * index, 2);
                    std::memcpy(set + 2 * j, &c, 2);
                    std::memcpy(set + 2 * index, &a, 2);
                    drawn = a;
                }
                *w(3) = drawn + *w(1);
            }
            index = static_cast<uint16_t>(index + 1);
            if (index >= range) {
                index = 0;
                // Raises the flag for the first draw of the new round; the draw after that lowers
                // it again.
                b[3] = 1;
            } else {
                b[3] = 0;
            }
            std::memcpy(b + 8, &index, 2);
        }
        out = *w(3);
        break;
    }
    case 9: { // weighted random: ptable, min, range, current; triggered
        if (!need(5))
            return false;
        if (*w(4)) {
            const uint32_t table = static_cast<uint32_t>(*w(0));
            const int32_t range = *w(2);
            if (range > 0 && range <= 4096 && s.InBank(table, 16 + static_cast<uint32_t>(range))) {
                const int8_t *weights = reinterpret_cast<const int8_t *>(At(table + 16));
                // The weights act as percentages. With 50, 30, 20 a draw of 65 passes the sum 50
                // and stops at 80, giving min + 1. If the weights add up to no more than the draw,
                // the last value stays.
                const int32_t r = static_cast<int32_t>(iSNDrandom() % 100u);
                int32_t sum = 0;
                for (int32_t i = 0; i < range; ++i) {
                    sum += weights[i];
                    if (sum > r) {
                        *w(3) = *w(1) + i;
                        break;
                    }
                }
            }
        }
        out = *w(3);
        break;
    }
    case 10: { // range trigger
        if (!need(6))
            return false;
        uint8_t *b = At(state + 16);
        const int32_t in = *w(5);
        out = 0;
        // Fires once on entering the first range and stays latched until the input reaches the
        // second. With ranges 80..100 and 0..50, the inputs 90, 90, 60, 85, 40, 85 give 1, 0, 0,
        // 0, 0, 1.
        if (in >= *w(0) && in <= *w(1)) {
            if (!b[0]) {
                b[0] = 1;
                out = 1;
            }
        } else if (in >= *w(2) && in <= *w(3)) {
            b[0] = 0;
        }
        b[1] = static_cast<uint8_t>(out);
        break;
    }
    case 11: { // delay trigger: curtime, output; triggered, delaytime
        if (!need(4))
            return false;
        float cur = AsFloat(*w(0));
        // A trigger restarts the timer even while it is running, so repeated triggers push the
        // output back.
        if (*w(2))
            cur = 0.0f;
        out = 0;
        if (cur >= 0.0f) {
            // A negative time means idle. With a period of 10 and a delay of 25 the time goes 0,
            // 10, 20, 30 and the output fires on the fourth call; a delay of 0 fires in the same
            // call as the trigger.
            if (cur >= static_cast<float>(*w(3))) {
                out = 1;
                cur = -1.0f;
            } else {
                cur += p;
            }
        }
        std::memcpy(w(0), &cur, 4);
        break;
    }
    case 12: { // state generator
        if (!need(2))
            return false;
        uint8_t *b = At(state);
        uint16_t inputoffset;
        std::memcpy(&inputoffset, b, 2);
        const uint32_t num = b[2];
        if (!need(2 + num) || inputoffset % 4 != 0 || !s.In(state + inputoffset, 4 * num))
            return false;
        // The first non-zero input selects the state, so lower inputs win when several are set.
        // With none set the previous state is returned.
        for (uint32_t i = 0; i < num; ++i)
            if (*s.Word(state + inputoffset + 4 * i)) {
                *w(1) = *w(2 + i);
                break;
            }
        out = *w(1);
        break;
    }
    case 13: { // merge
        if (!need(1))
            return false;
        const uint32_t num = At(state)[0];
        if (!need(1 + num))
            return false;
        // A logical or: the result is 0 or 1 whatever the inputs hold.
        for (uint32_t i = 0; i < num; ++i)
            out = out || *w(1 + i);
        break;
    }
    // A chain of segments steered by a control input: 1 plays, 3 releases, 2 freezes value and
    // time, anything else gives 0. The previous control is kept so that starts and releases act on
    // the change.
    case 14: { // envelope
        if (!need(7))
            return false;
        uint8_t *b = At(state);
        uint16_t inputoffset;
        std::memcpy(&inputoffset, b, 2);
        const int8_t prev = static_cast<int8_t>(b[2]);
        // A reference into the node state: assignments to cur are stored at once, whereas rem,
        // delta and value are written back at the end.
        uint8_t &cur = b[3];
        float rem = AsFloat(*w(1)), delta = AsFloat(*w(2)), value = AsFloat(*w(3));
        const uint32_t numseg = b[16];
        int16_t release;
        std::memcpy(&release, b + 18, 2);
        const float initial = AsFloat(*w(5));
        // The header's 24 bytes are followed by 8 bytes per segment, and the count read from the
        // header must be proved to fit before seg() is used.
        if (!need(6 + 2 * numseg) || inputoffset % 4 != 0 || !s.In(state + inputoffset, 4))
            return false;
        auto seg = [&](uint32_t k) { return reinterpret_cast<float *>(At(state + 24 + 8 * k)); };
        const int32_t control = *s.Word(state + inputoffset);
        // Starting requires the control to have been 0 on the last tick. Going from 2 back to 1
        // therefore continues where the envelope was frozen. The starting tick returns the initial
        // value unchanged.
        if (control == 1 && prev == 0) {
            value = initial;
            cur = 0;
            // Jumps forward to the release segment, starting from the value reached so far so that
            // the level does not leap. An envelope already at or past that segment just carries
            // on.
            if (numseg > 0)
                ProgramSegment(seg(0), &rem, &delta, value, p);
        } else if (control == 3 && prev != 3 && cur < release && release < static_cast<int32_t>(numseg)) {
            cur = static_cast<uint8_t>(release);
            ProgramSegment(seg(cur), &rem, &delta, value, p);
        } else if (control == 1 || control == 3) {
            if (cur < numseg) {
                // With the segment 0 to 1000 in 100 units and p = 10, nine ticks add 100 each and
                // the tenth sets the target exactly, which also drops rounding error gathered on
                // the way. After the last segment the value is 0.
                rem -= p;
                if (rem <= 0.0f) {
                    value = seg(cur)[1];
                    cur = static_cast<uint8_t>(cur + 1);
                    if (cur < numseg)
                        ProgramSegment(seg(cur), &rem, &delta, value, p);
                    else
                        value = 0.0f;
                } else {
                    value += delta;
                }
            } else {
                value = 0.0f;
            }
        } else if (control != 2) {
            value = 0.0f;
        }
        b[2] = static_cast<uint8_t>(control);
        std::memcpy(w(1), &rem, 4);
        std::memcpy(w(2), &delta, 4);
        std::memcpy(w(3), &value, 4);
        out = Trunc(value);
        break;
    }
    case 15: { // table: ptable, previnput, output; input
        if (!need(4))
            return false;
        const int32_t in = *w(3);
        // The lookup is done only when the input changes; otherwise the stored output is returned
        // without touching the bank.
        if (in != *w(1)) {
            *w(1) = in;
            const uint32_t table = static_cast<uint32_t>(*w(0));
            if (!s.InBank(table, 16))
                return false;
            const uint8_t *t = At(table);
            // The table has a 16-byte header: entry width code, entry count, lowest and highest
            // input, and a scale from input to entry index. Width codes other than 1 and 2 mean
            // four-byte entries.
            const uint32_t size = t[0] == 1 ? 1 : t[0] == 2 ? 2 : 4;
            uint16_t count;
            std::memcpy(&count, t + 2, 2);
            int32_t mn, mx;
            float res;
            std::memcpy(&mn, t + 4, 4);
            std::memcpy(&mx, t + 8, 4);
            std::memcpy(&res, t + 12, 4);
            if (count == 0 || !s.InBank(table + 16, size * count) || mx < mn)
                return false;
            auto entry = [&](uint32_t i) -> int32_t {
                // Indexes past the end read the last entry, so a scale too large for the table
                // flattens out instead of reading beyond it.
                if (i >= count)
                    i = count - 1u;
                const uint8_t *e = t + 16 + size * i;
                if (size == 1)
                    return static_cast<int8_t>(e[0]);
                if (size == 2) {
                    int16_t v;
                    std::memcpy(&v, e, 2);
                    return v;
                }
                int32_t v;
                std::memcpy(&v, e, 4);
                return v;
            };
            // The difference is taken in 64 bits because max - min may exceed int32_t.
            const int64_t x = int64_t(Clamp(in, mn, mx)) - mn;
            if (res == 1.0f) {
                *w(2) = entry(static_cast<uint32_t>(x));
            } else {
                // Other scales interpolate between neighbours. With min 0, scale 0.5 and input 5
                // the position is 2.5, so entries of 40 and 60 at indexes 2 and 3 give 50.
                const float pos = static_cast<float>(x) * res;
                const int32_t i = Trunc(pos);
                const uint32_t ii = i < 0 ? 0 : static_cast<uint32_t>(i);
                const uint32_t j = ii + 1 < count ? ii + 1 : count - 1u;
                *w(2) = Trunc(static_cast<float>(entry(ii)) +
                              (pos - static_cast<float>(i)) * static_cast<float>(entry(j) - entry(ii)));
            }
        }
        out = *w(2);
        break;
    }
    // A ring of maxslots words after the three header words. Input is written at inslot and output
    // read at outslot, both moving one slot per tick; the gap between them is the delay.
    case 16: { // delay line
        if (!need(3))
            return false;
        uint8_t *b = At(state);
        uint16_t inputoffset, maxslots, inslot, outslot;
        std::memcpy(&inputoffset, b, 2);
        std::memcpy(&maxslots, b + 2, 2);
        std::memcpy(&inslot, b + 4, 2);
        std::memcpy(&outslot, b + 6, 2);
        if (maxslots == 0 || !need(3 + maxslots) || inputoffset % 4 != 0 || !s.In(state + inputoffset, 8))
            return false;
        const int32_t in = *s.Word(state + inputoffset);
        int32_t delay = *s.Word(state + inputoffset + 4);
        if (delay != *w(2)) {
            *w(2) = delay;
            if (delay < 0)
                delay = 0;
            // The delay is rounded to whole ticks and limited to maxslots - 1. With a period of
            // 10, a delay of 30, 8 slots and outslot 6, inslot becomes 9 - 8 = 1, which outslot
            // reaches three ticks later.
            const float slots = p > 0.0f ? std::nearbyint(static_cast<float>(delay) / p) : 0.0f;
            const int32_t d = Trunc(slots);
            inslot = static_cast<uint16_t>(outslot + (d < maxslots - 1 ? d : maxslots - 1));
            if (inslot >= maxslots)
                inslot = static_cast<uint16_t>(inslot - maxslots);
        }
        if (inslot >= maxslots)
            inslot = 0;
        if (outslot >= maxslots)
            outslot = 0;
        *w(3 + inslot) = in;
        // Read after the write on purpose: with a delay of 0 both indexes name the same slot, and
        // the input passes through in the same tick.
        out = *w(3 + outslot);
        inslot = static_cast<uint16_t>(inslot + 1 >= maxslots ? inslot + 1 - maxslots : inslot + 1);
        outslot = static_cast<uint16_t>(outslot + 1 >= maxslots ? 0 : outslot + 1);
        std::memcpy(b + 4, &inslot, 2);
        std::memcpy(b + 6, &outslot, 2);
        break;
    }
    case 17: { // mux: numinputs; control, values
        if (!need(2))
            return false;
        const uint32_t num = At(state)[0];
        if (!need(2 + num))
            return false;
        const int32_t c = *w(1);
        // Inputs are numbered from 1, so control 1 picks word 2; 0 or a number past the last input
        // gives 0.
        out = c >= 1 && static_cast<uint32_t>(c) <= num ? *w(1 + static_cast<uint32_t>(c)) : 0;
        break;
    }
    case 18: { // demux: numoutputs, prevcontrol; control, value, outputs
        if (!need(3))
            return false;
        uint8_t *b = At(state);
        const uint32_t num = b[0];
        int16_t prev;
        std::memcpy(&prev, b + 2, 2);
        if (!need(3 + num))
            return false;
        // The output used last is cleared before the new one is written, so at most one carries
        // the value. Moving from control 1 to 3 zeroes word 3 and fills word 5. When the control
        // stays the same, the output is cleared and refilled here.
        if (prev >= 1 && static_cast<uint32_t>(prev) <= num)
            *w(2 + static_cast<uint32_t>(prev)) = 0;
        const int32_t c = *w(1);
        if (c >= 1 && static_cast<uint32_t>(c) <= num) {
            *w(2 + static_cast<uint32_t>(c)) = *w(2);
            prev = static_cast<int16_t>(c);
            std::memcpy(b + 2, &prev, 2);
        }
        // The call returns the first output; the others are left in the node's words.
        out = num ? *w(3) : 0;
        break;
    }
    case 19:
    case 20:
    case 22: { // min, max, add of n inputs
        if (!need(1))
            return false;
        const uint32_t num = At(state)[0];
        if (!need(1 + num))
            return false;
        out = num ? *w(1) : 0;
        for (uint32_t i = 1; i < num; ++i) {
            const int32_t v = *w(1 + i);
            // The sum goes through uint32_t so that it wraps on overflow, which signed addition
            // does not define.
            out = n == 19   ? (v < out ? v : out)
                  : n == 20 ? (v > out ? v : out)
                            : static_cast<int32_t>(static_cast<uint32_t>(out) + static_cast<uint32_t>(v));
        }
        break;
    }
    case 21: { // scale of n inputs
        if (!need(2))
            return false;
        const uint32_t num = At(state)[0];
        if (!need(2 + num))
            return false;
        float prod = 1.0f;
        for (uint32_t i = 0; i < num; ++i)
            prod *= static_cast<float>(*w(2 + i));
        // The inputs are multiplied as floats, and Trunc saturates a product too large for
        // int32_t. With no inputs the result is the factor itself.
        out = Trunc(prod * AsFloat(*w(1)));
        break;
    }
    case 30: { // add-max
        if (!need(2))
            return false;
        const uint32_t num = At(state)[0];
        if (!need(2 + num))
            return false;
        // Summed in 64 bits so that a large total reaches the limit instead of wrapping to a
        // negative number first.
        int64_t sum = 0;
        for (uint32_t i = 0; i < num; ++i)
            sum += *w(2 + i);
        out = static_cast<int32_t>(sum < *w(1) ? sum : *w(1));
        break;
    }
    case 31: // subtract-min: min; a, b
        if (!need(3))
            return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(*w(1)) - static_cast<uint32_t>(*w(2)));
        // Keeps the difference from falling below the minimum: 5 - 9 with minimum 0 gives 0.
        out = out > *w(0) ? out : *w(0);
        break;
    case 32: // multiply-max: max; a, b
        if (!need(3))
            return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(*w(1)) * static_cast<uint32_t>(*w(2)));
        out = out < *w(0) ? out : *w(0);
        break;
    case 35: // scale2: factor; a, b
        if (!need(3))
            return false;
        out = Trunc(static_cast<float>(*w(1)) * static_cast<float>(*w(2)) * AsFloat(*w(0)));
        break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 33:
    case 34:
    case 36: { // two inputs a, b
        if (!need(2))
            return false;
        const int32_t a = *w(0), b = *w(1);
        const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
        switch (n) {
        case 23:
            out = static_cast<int32_t>(ua - ub);
            break;
        case 24:
            out = static_cast<int32_t>(ua * ub);
            break;
        case 25: // 0 for b = 0; -a for b = -1 (the most negative value stays)
            out = b == 0 ? 0 : b == -1 ? static_cast<int32_t>(0u - ua) : a / b;
            break;
        case 26:
            // Division by 0 and INT32_MIN % -1 are undefined in C++, and any remainder by -1 is 0,
            // so both divisors are answered without dividing.
            out = b == 0 || b == -1 ? 0 : a % b;
            break;
        case 33:
            out = a < b ? a : b;
            break;
        case 34:
            out = a > b ? a : b;
            break;
        default:
            out = static_cast<int32_t>(ua + ub);
            break;
        }
        break;
    }
    case 27: { // player
        Player pl;
        if (!MakePlayer(s, state, &pl))
            return false;
        out = UpdatePlayer(s, pl);
        break;
    }
    case 28: { // oscillator: waveform, percent; period, amplitude
        if (!need(4))
            return false;
        const uint8_t wave = At(state)[0];
        float pc = AsFloat(*w(1));
        const int32_t period = *w(2), amp = *w(3);
        // A period of 0 or less silences the oscillator and leaves its phase where it was.
        if (period <= 0) {
            out = 0;
            break;
        }
        // The phase is kept in 0 up to 1; a NaN or negative one restarts at 0.
        if (!(pc == pc) || pc < 0.0f)
            pc = 0.0f;
        while (pc >= 1.0f)
            pc -= 1.0f;
        float v;
        if (wave == 0)
            v = static_cast<float>(iSNDsin(Trunc(pc * 1024.0f))) / 65536.0f * static_cast<float>(amp);
        else if (wave == 1)
            v = pc >= 0.5f ? static_cast<float>(amp) : 0.0f;
        else if (wave == 2)
            v = pc * static_cast<float>(amp);
        else
            v = (pc < 0.5f ? 2.0f * pc : 2.0f * (1.0f - pc)) * static_cast<float>(amp);
        // The phase moves after the output is computed, by the tick's share of the period. With p
        // = 10, period 40 and amplitude 100 the phases 0, 0.25, 0.5, 0.75 give 0, 50, 100, 50 for
        // the triangle and 0, 0, 100, 100 for the square wave.
        pc += p / static_cast<float>(period);
        std::memcpy(w(1), &pc, 4);
        out = Trunc(v);
        break;
    }
    case 29: { // ramp: current, delta, prevtarget, prevduration; duration, scale, target
        if (!need(7))
            return false;
        float cur = AsFloat(*w(0)), delta = AsFloat(*w(1));
        const int32_t duration = *w(4), scale = *w(5), target = *w(6);
        const float t = static_cast<float>(target);
        // A new target or duration plans the ramp afresh from the current value, so changing the
        // target midway bends the ramp without a jump.
        if (target != *w(2) || duration != *w(3)) {
            *w(2) = target;
            *w(3) = duration;
            if (duration < 1) {
                cur = t;
                delta = 0.0f;
            } else {
                // Scale 4096 is normal speed. From 0 to 100 in 50 units with p = 10 the step is 20
                // per tick, so the target is reached in five; scale 8192 doubles the step to 40.
                delta = (t - cur) * p / static_cast<float>(duration) / 4096.0f;
            }
        }
        if (cur != t) {
            // A step never passes the target.
            const float step = delta * static_cast<float>(scale);
            float next = cur + step;
            if ((step > 0.0f && next > t) || (step < 0.0f && next < t))
                next = t;
            cur = next;
        }
        std::memcpy(w(0), &cur, 4);
        std::memcpy(w(1), &delta, 4);
        // Once there, the integer target is returned rather than the float, which cannot hold
        // every large int32_t exactly.
        out = cur == t ? target : Trunc(cur);
        break;
    }
    case 37: { // Ruri function input
        if (!need(7))
            return false;
        uint8_t *b = At(state);
        // Byte 25 is FunctionState's triggered flag, set by RuriFunctionCallback. Clearing it on
        // reading makes several calls between two ticks look like one.
        out = b[25];
        b[25] = 0;
        break;
    }
    // Lets a module own an instance of another class. Word 2 holds that instance's arena offset,
    // or 0. After the optional min/max pairs come a create word, a release word and the
    // parameters: with one clamped parameter these are words 4 and 5, then 6, 7 and 8. The result
    // is the instance's reference count, or 0 without one.
    case 38: { // class control
        if (!need(4))
            return false;
        uint8_t *b = At(state);
        auto *handle = reinterpret_cast<Ruri::ClassHandle *>(b);
        const bool clamp = b[12] != 0;
        const uint32_t np = b[13];
        const uint32_t pairs = clamp ? np : 0;
        const uint32_t inputs = 4 + 2 * pairs;
        if (!need(inputs + 2 + np))
            return false;
        int32_t *params = w(inputs + 2);
        // The stored offset is checked again on each call because the instance may have gone since
        // the last tick; a stale offset is forgotten.
        Ruri::Class *c = NodeClass(s, static_cast<uint32_t>(*w(2)), handle);
        if (!c)
            *w(2) = 0;
        auto clampAll = [&] {
            for (uint32_t i = 0; i < pairs; ++i)
                params[i] = Clamp(params[i], *w(4 + 2 * i), *w(5 + 2 * i));
        };
        // Release is tested first and wins when the create word is set too.
        if (*w(inputs + 1)) {
            if (c)
                c->ReleaseFast();
            *w(2) = 0;
            out = 0;
            break;
        }
        // While the create word stays set, an existing instance is neither made again nor updated;
        // its member data follows the parameters once the word is 0.
        if (*w(inputs)) {
            if (!c) {
                clampAll();
                Ruri::Class *made = nullptr;
                if (Ruri::Class::CreateInstanceFast(handle, params, static_cast<int>(np), &made) == 0 && made)
                    *w(2) = static_cast<int32_t>(bArenaOffset(made));
                c = made;
            }
        } else if (c) {
            clampAll();
            c->SetMemberDataFast(params, static_cast<int>(np));
        }
        int count = 0;
        if (c && *w(2))
            c->GetRefCount(&count);
        out = count;
        break;
    }
    case 39: { // set a global variable: handle, min, max, prev; value
        if (!need(6))
            return false;
        const int32_t v = *w(5);
        // Compares the raw value, before clamping, so the global is written when the node's input
        // changes and not on each tick.
        if (v != *w(4)) {
            *w(4) = v;
            Ruri::Parameter param;
            param.intVal = Clamp(v, *w(2), *w(3));
            Ruri::GlobalVariable::SetFast(reinterpret_cast<Ruri::GlobalVariableHandle *>(At(state)), &param);
        }
        out = 0;
        break;
    }
    default:
        return false;
    }
    *result = out;
    return true;
}

namespace {

// The instance an update routine runs for.
struct Run {
    Module *module;
    MODULEINSTANCE *instance;
    uint32_t block, blockEnd, bankBegin, bankEnd;
    // Set when the instance has to go; SNDAEMSI_timerupdate acts on it after the interpreter
    // returns, as freeing the block sooner would pull it from under the routine.
    bool destroy;
};

// Called by the interpreter when a routine invokes node function n, with the node state's arena
// offset in args[0]. Function 4 is settled here, as it concerns the whole instance; the rest go to
// SNDAEMSI_callnode.
bool Trap(void *context, uint32_t n, const uint32_t args[8], uint32_t *v0) {
    auto *run = static_cast<Run *>(context);
    int32_t result = 0;
    if (n == 4) {
        // The destroy node: the instance goes once its routine has returned.
        const Scope s{run->block, run->blockEnd, 0, 0};
        if (!s.In(args[0], sizeof(DESTROYSTATE)))
            return false;
        if (Ptr<DESTROYSTATE>(args[0])->triggered)
            run->destroy = true;
        *v0 = 0;
        return true;
    }
    if (!SNDAEMSI_callnode(n, args[0], run->block, run->blockEnd, run->bankBegin, run->bankEnd, &result))
        return false;
    *v0 = static_cast<uint32_t>(result);
    return true;
}

// Guest stack of the update routines (they run one at a time, on the driver thread).
constexpr int kStackBytes = 16384;
// Allocated on the first tick that needs it, then kept and shared by all instances.
uint8_t *gStack = nullptr;

// The registry-facing inputs at the start of a node area, walked in order.
struct Inputs {
    uint32_t destructor = 0;
    uint32_t globals[64];
    int numGlobals = 0;
    uint32_t classData = 0;
    uint32_t functions[64];
    int numFunctions = 0;
    uint32_t end = 0;
};

// Order and sizes are fixed by the module record: destructor 20 bytes, 28 per global, class data
// 20 plus its values, functions 28 plus their parameters. A destructor, one global, class data
// with two values and one function with one parameter take 20 + 28 + 28 + 32 = 108 bytes. Returns
// false when they do not fit.
bool WalkInputs(const Module &m, uint32_t area, uint32_t blockEnd, Inputs *in) {
    uint32_t at = area;
    auto room = [&](uint32_t bytes) { return at <= blockEnd && blockEnd - at >= bytes; };
    if (m.classDestructorPresent) {
        if (!room(sizeof(ClassDestructorState)))
            return false;
        in->destructor = at;
        at += sizeof(ClassDestructorState);
    }
    // The arrays in Inputs hold 64 entries each, so larger counts are refused before they are
    // filled.
    if (m.numGlobals > 64 || m.numFunctions > 64)
        return false;
    for (int i = 0; i < m.numGlobals; ++i) {
        if (!room(sizeof(GlobalVariableState)))
            return false;
        in->globals[in->numGlobals++] = at;
        at += sizeof(GlobalVariableState);
    }
    if (m.classDataPresent) {
        // The fixed part is checked before its value count is read, and the whole again once the
        // count is known.
        if (!room(sizeof(ClassDataState)))
            return false;
        const uint32_t outputs = Ptr<ClassDataState>(at)->numOutputs;
        if (!room(sizeof(ClassDataState) + 4 * outputs))
            return false;
        in->classData = at;
        at += sizeof(ClassDataState) + 4 * outputs;
    }
    for (int i = 0; i < m.numFunctions; ++i) {
        if (!room(sizeof(FunctionState)))
            return false;
        const uint32_t params = Ptr<FunctionState>(at)->numParameters;
        if (!room(sizeof(FunctionState) + 4 * params))
            return false;
        in->functions[in->numFunctions++] = at;
        at += sizeof(FunctionState) + 4 * params;
    }
    in->end = at;
    return true;
}

} // namespace

// Module records lie inside their bank, so the owner is the bank whose resident range covers the
// record. Returns nullptr if no loaded bank does.
DaruDef::ModuleBank *SNDAEMSI_bankofmodule(const DaruDef::Module *module) {
    const uint32_t at = bArenaOffset(module);
    for (uint32_t b = sndaems.modulebank; b;) {
        ModuleBank *bank = Ptr<ModuleBank>(b);
        if (at >= b && at < b + static_cast<uint32_t>(bank->residentsize))
            return bank;
        b = bank->ln.pnext;
    }
    return nullptr;
}

// Notes the event for node function 0. The instance is not torn down here; that takes a triggered
// destroy node in its own routine.
void SNDAEMSI_SetClassDestructor(Ruri::Class *, void *state) {
    static_cast<ClassDestructorState *>(state)->triggered = 1;
}

// Stores the latest value, so several changes between two ticks leave the last one for the routine
// to read.
void SNDAEMSI_SetGlobalVariable(Ruri::Parameter *value, void *state) {
    static_cast<GlobalVariableState *>(state)->globalValue = value ? value->intVal : 0;
}

void SNDAEMSI_SetClassData(Ruri::Parameter *params, void *state) {
    auto *s = static_cast<ClassDataState *>(state);
    // The length comes from the node, not from the sender; SNDAEMSI_CreateModuleInstance refuses
    // instances whose class has fewer members than this copies.
    if (params)
        std::memcpy(reinterpret_cast<uint8_t *>(s) + sizeof(ClassDataState), params, 4u * s->numOutputs);
}

void RuriFunctionCallback(Ruri::Parameter *params, void *state) {
    auto *s = static_cast<FunctionState *>(state);
    if (params)
        std::memcpy(reinterpret_cast<uint8_t *>(s) + sizeof(FunctionState), params, 4u * s->numParameters);
    // Later calls before the next tick overwrite the parameters, so the routine sees one trigger
    // with the last values.
    s->triggered = 1;
}

// Builds an instance of the module passed as `data` for a new class instance. If the instance
// limit is reached, memory is short or the inputs do not fit, it returns without creating one, and
// nothing has been linked or subscribed by then.
void SNDAEMSI_CreateModuleInstance(Ruri::Class *instance, Ruri::Parameter *, void *data) {
    auto *m = static_cast<Module *>(data);
    ModuleBank *bank = SNDAEMSI_bankofmodule(m);
    if (!bank)
        return;
    SNDSYS_entercritical();
    void *memory = m->curinstances < m->maxinstances ? SNDMEMI_allocz(m->datasize) : nullptr;
    if (!memory) {
        SNDSYS_leavecritical();
        return;
    }
    // The copy must precede WalkInputs, which reads the value and parameter counts from the copied
    // data.
    std::memcpy(memory, At(m->pdata), static_cast<size_t>(m->datasize));
    const uint32_t block = bArenaOffset(memory);
    Inputs fit;
    if (!WalkInputs(*m, block + sizeof(MODULEINSTANCE), block + static_cast<uint32_t>(m->datasize), &fit)) {
        SNDI_message("module bank %d, module %d: its inputs run past its %d bytes of node data",
                     bank->modulebankhandle, m->id, m->datasize);
        SNDMEMI_free(memory);
        SNDSYS_leavecritical();
        return;
    }
    // The member-data input copies its values from every block the instance
    // is sent, which holds only as many as the class's creator gave.
    if (fit.classData && Ptr<ClassDataState>(fit.classData)->numOutputs > instance->mNumMembers) {
        SNDI_message("module bank %d, module %d: its member data takes %d values, more than the %d its "
                     "instance was made with",
                     bank->modulebankhandle, m->id, Ptr<ClassDataState>(fit.classData)->numOutputs,
                     instance->mNumMembers);
        SNDMEMI_free(memory);
        SNDSYS_leavecritical();
        return;
    }
    auto *mi = static_cast<MODULEINSTANCE *>(memory);
    // The data image covers the whole block, header included, so the links are cleared before the
    // block joins any list.
    std::memset(mi, 0, sizeof(*mi));
    // The module's data names where its destroy node lies. It is given the module, the block and
    // the class instance; SNDAEMSI_destroyinstance later finds the owner through pClass.
    auto *destroy = Ptr<DESTROYSTATE>(block + static_cast<uint32_t>(m->destroydataoffset));
    destroy->pModule = bArenaOffset(m);
    destroy->pModuleInstance = block;
    destroy->pClass = bArenaOffset(instance);
    ListPush(m->moduleInstance, block);
    mi->timerclient.pclientfn = m->pcode;
    mi->timerclient.pclientdata = block + sizeof(MODULEINSTANCE);
    // The timer list links the TIMERCLIENT inside the block, not the block itself;
    // SNDAEMSI_timerupdate subtracts the same offset to get back.
    ListPush(sndaems.timerclient, block + offsetof(MODULEINSTANCE, timerclient));
    Inputs in;
    WalkInputs(*m, block + sizeof(MODULEINSTANCE), block + static_cast<uint32_t>(m->datasize), &in);
    // The client records live in the block with 32-bit fields, so the callback is stored as a
    // registry function id and the node state as its data.
    auto client = [](Ruri::ClientRecord &c, uint32_t fn, void *state) {
        c.pClientFunc = fn;
        c.pClientData.set(state);
    };
    if (in.destructor) {
        auto *st = Ptr<ClassDestructorState>(in.destructor);
        client(st->client, Ruri::ClientFunctionId(SNDAEMSI_SetClassDestructor), st);
        instance->SubscribeDestructorFast(&st->client);
    }
    for (int i = 0; i < in.numGlobals; ++i) {
        auto *st = Ptr<GlobalVariableState>(in.globals[i]);
        client(st->client, Ruri::ClientFunctionId(SNDAEMSI_SetGlobalVariable), st);
        Ruri::GlobalVariable::SubscribeFast(&st->globalVariableHandle, &st->client);
    }
    if (in.classData) {
        auto *st = Ptr<ClassDataState>(in.classData);
        client(st->client, Ruri::ClientFunctionId(SNDAEMSI_SetClassData), st);
        instance->SubscribeMemberDataFast(&st->client);
    }
    for (int i = 0; i < in.numFunctions; ++i) {
        auto *st = Ptr<FunctionState>(in.functions[i]);
        client(st->client, Ruri::ClientFunctionId(RuriFunctionCallback), st);
        Ruri::Function::SubscribeFast(&st->functionHandle, &st->client);
    }
    m->curinstances += 1;
    SNDSYS_leavecritical();
}

// Undoes SNDAEMSI_CreateModuleInstance and frees the block. It must not be called while the
// instance's routine is running, and `mi` is invalid afterwards.
void SNDAEMSI_destroyinstance(Module *m, MODULEINSTANCE *mi) {
    SNDSYS_entercritical();
    const uint32_t block = bArenaOffset(mi);
    const uint32_t end = block + static_cast<uint32_t>(m->datasize);
    ListRemove(m->moduleInstance, block);
    ListRemove(sndaems.timerclient, block + offsetof(MODULEINSTANCE, timerclient));
    Inputs in;
    WalkInputs(*m, block + sizeof(MODULEINSTANCE), end, &in);
    // Only the destructor and member-data clients hold a reference on the
    // owner: without them it may be gone already, and is not looked at.
    auto *destroy = Ptr<DESTROYSTATE>(block + static_cast<uint32_t>(m->destroydataoffset));
    Ruri::Class *owner = in.destructor || in.classData
                             ? NodeClass(Scope{block, end, 0, 0}, destroy->pClass, &m->classHandle)
                             : nullptr;
    if (in.destructor && owner)
        owner->UnsubscribeDestructorFast(&Ptr<ClassDestructorState>(in.destructor)->client);
    // The client records sit in the block about to be freed, so each must leave the registry
    // first, or a later change would write into released memory.
    for (int i = 0; i < in.numGlobals; ++i) {
        auto *st = Ptr<GlobalVariableState>(in.globals[i]);
        Ruri::GlobalVariable::UnsubscribeFast(&st->globalVariableHandle, &st->client);
    }
    if (in.classData && owner)
        owner->UnsubscribeMemberDataFast(&Ptr<ClassDataState>(in.classData)->client);
    for (int i = 0; i < in.numFunctions; ++i) {
        auto *st = Ptr<FunctionState>(in.functions[i]);
        Ruri::Function::UnsubscribeFast(&st->functionHandle, &st->client);
    }
    // The 60-byte module record is followed by block offsets, first of the players and then of the
    // class controllers. With two players and one controller the record takes 72 bytes and the
    // controller's offset is entry 2.
    const uint32_t *offsets = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(m) + 60);
    const Scope s{block, end, 0, 0};
    for (int i = 0; i < m->numPlayers; ++i) {
        Player pl;
        // Sounds would otherwise outlive the player that holds their handle.
        if (MakePlayer(s, block + offsets[i], &pl) && pl.p->sampletype >= 0)
            StopPlayer(pl);
    }
    for (int i = 0; i < m->numClassControllers; ++i) {
        const uint32_t at = block + offsets[m->numPlayers + i];
        if (!s.In(at, 12))
            continue;
        auto *handle = Ptr<Ruri::ClassHandle>(at);
        // Word 2 of a class control node is the instance it made. Its reference is given back
        // here, after the same check the node itself uses.
        if (Ruri::Class *c = NodeClass(s, *Ptr<uint32_t>(at + 8), handle))
            c->ReleaseFast();
        *Ptr<uint32_t>(at + 8) = 0;
    }
    m->curinstances -= 1;
    SNDMEMI_free(mi);
    SNDSYS_leavecritical();
}

void SNDAEMSI_timerupdate(void *) {
    // During the stream sync task no routine runs; the missed tick is counted instead.
    if (sndaems.instreamsynctask) {
        sndaems.timerUpdatesSkipped += 1;
        return;
    }
    if (!gStack)
        gStack = static_cast<uint8_t *>(SNDMEMI_allocz(kStackBytes));
    if (!gStack)
        return;
    const uint32_t stack = bArenaOffset(gStack);
    for (uint32_t tc = sndaems.timerclient; tc;) {
        // Read the successor first: the instance may destroy itself.
        const uint32_t next = Ptr<TIMERCLIENT>(tc)->ln.pnext;
        // Back from the embedded timer client to the start of its block, the address that the
        // module's instance list holds.
        const uint32_t block = tc - offsetof(MODULEINSTANCE, timerclient);
        Module *m = nullptr;
        // The module is found from the instance's own list membership.
        for (uint32_t b = sndaems.modulebank; b && !m;) {
            ModuleBank *bank = Ptr<ModuleBank>(b);
            uint32_t mod = b + static_cast<uint32_t>(bank->moduleoffset);
            for (int i = 0; i < bank->nummodules && !m; ++i) {
                Module *candidate = Ptr<Module>(mod);
                for (uint32_t in = candidate->moduleInstance; in; in = Ptr<LN>(in)->pnext)
                    if (in == block) {
                        m = candidate;
                        break;
                    }
                mod += static_cast<uint32_t>(ModuleRecordSize(*candidate));
            }
            b = bank->ln.pnext;
        }
        // A timer client that belongs to no loaded module is passed over, since neither its code
        // nor its block size is known.
        if (!m) {
            tc = next;
            continue;
        }
        ModuleBank *bank = SNDAEMSI_bankofmodule(m);
        const uint32_t bankAt = bArenaOffset(bank);
        const uint32_t end = block + static_cast<uint32_t>(m->datasize);
        Inputs in;
        // Without its inputs' end the routine's windows are unknown: it does not run.
        if (!WalkInputs(*m, block + sizeof(MODULEINSTANCE), end, &in)) {
            SNDI_message("module bank %d, module %d: its inputs run past its %d bytes of node data",
                         bank->modulebankhandle, m->id, m->datasize);
            SNDAEMSI_destroyinstance(m, Ptr<MODULEINSTANCE>(block));
            tc = next;
            continue;
        }
        Run run{m,      Ptr<MODULEINSTANCE>(block),
                block,  end,
                bankAt, bankAt + static_cast<uint32_t>(bank->residentsize),
                false};
        Host::Ee::Call call;
        call.entry = m->pcode;
        // The routine's one argument is its node area, the part of the block after the
        // MODULEINSTANCE header.
        call.args[0] = block + sizeof(MODULEINSTANCE);
        // Code is fetched from the bank's resident part, which the routine may not write.
        call.code = Host::Ee::Window{run.bankBegin, run.bankEnd, false};
        // The instance's header and its registry links are the runtime's:
        // the routine reads them but writes only its nodes.
        call.data[0] = Host::Ee::Window{in.end, end, true};
        call.data[1] = Host::Ee::Window{block + static_cast<uint32_t>(sizeof(MODULEINSTANCE)), in.end, false};
        call.data[2] = Host::Ee::Window{stack, stack + kStackBytes, true};
        call.numData = 3;
        call.stackTop = stack + kStackBytes;
        call.budget = 200000;
        call.trap = Trap;
        call.context = &run;
        call.numTraps = SNDAEMS_NUMFUNCS;
        const Host::Ee::Result r = Host::Ee::Run(call);
        // A routine that stops with an error takes its instance with it, so the same failure is
        // not repeated and reported on each tick.
        if (!r.ok) {
            SNDI_message("module bank %d, module %d: stopped at 0x%08X (0x%X into the bank): %s",
                         bank->modulebankhandle, m->id, r.pc, r.pc - bankAt, r.cause);
            run.destroy = true;
        }
        if (run.destroy)
            SNDAEMSI_destroyinstance(m, run.instance);
        tc = next;
    }
}

// Destroys the instances of all loaded banks whatever the argument is; the banks stay loaded.
// Returns 0.
int SNDAEMSI_stopmodulebanks(int) {
    for (uint32_t b = sndaems.modulebank; b;) {
        ModuleBank *bank = Ptr<ModuleBank>(b);
        uint32_t mod = b + static_cast<uint32_t>(bank->moduleoffset);
        for (int i = 0; i < bank->nummodules; ++i) {
            Module *m = Ptr<Module>(mod);
            // SNDAEMSI_destroyinstance unlinks the head each time, which is what brings this loop
            // to an end.
            while (m->moduleInstance)
                SNDAEMSI_destroyinstance(m, Ptr<MODULEINSTANCE>(m->moduleInstance));
            // Records vary in length with their player and controller counts, so the next one is
            // found by stepping over this one's size.
            mod += static_cast<uint32_t>(ModuleRecordSize(*m));
        }
        b = bank->ln.pnext;
    }
    return 0;
}
