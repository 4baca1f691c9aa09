// The action interpreter: an event's actions run one by one, each for the
// tracks it names, until one waits; conditions nest into if, else-if, else
// and while blocks by their depth.

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"

#include <cstdlib>

using namespace Path;

namespace {

int Field(const uint8_t *action, MapField f) {
    return MapGet(action, f);
}

// The flag sits in the event copy's own bytes, so it outlives a pass. PATHI_serviceevent steps
// over an action whose flag is set, which is how a skipped block is passed without being run.
bool Done(const uint8_t *action) {
    return MapGet(action, kAction_done) != 0;
}

void SetDone(uint8_t *action, bool done) {
    MapSet(action, kAction_done, done ? 1 : 0);
}

PATHEVENT *Event(uint8_t *e) {
    return reinterpret_cast<PATHEVENT *>(e);
}

int ActionIndex(uint8_t *e, const uint8_t *action) {
    return static_cast<int>((action - Event(e)->Action(0)) / kSize_PATHACTION);
}

bool Compare(int l, int r, int comparison, bool previous) {
    switch (comparison) {
    case PATH_COMPARE_INVALID:
        return true;
    case PATH_COMPARE_EQUALS:
        return l == r;
    case PATH_COMPARE_NOT_EQUAL:
        return l != r;
    case PATH_COMPARE_GREATER_THAN:
        return l > r;
    case PATH_COMPARE_LESS_THAN:
        return l < r;
    case PATH_COMPARE_GREATER_OR_EQUAL:
        return l >= r;
    case PATH_COMPARE_LESS_OR_EQUAL:
        return l <= r;
    // A comparison code outside the list keeps the answer the caller hands in, which is the
    // action's done flag.
    default:
        return previous;
    }
}

// Signed 32-bit arithmetic that wraps; a division or remainder by 0 leaves
// the value.
int Calculate(int l, int op, int r) {
    // Unsigned sums wrap where signed overflow would be undefined: 2147483647 + 1 gives
    // -2147483648.
    const uint32_t a = static_cast<uint32_t>(l), b = static_cast<uint32_t>(r);
    switch (op) {
    case PATH_OPERATOR_ADD:
        return static_cast<int>(a + b);
    case PATH_OPERATOR_SUB:
        return static_cast<int>(a - b);
    case PATH_OPERATOR_MULT:
        return static_cast<int>(a * b);
    case PATH_OPERATOR_DIV:
        if (r == 0)
            return l;
        // Division by -1 is done as a negation, because the lowest int has no positive counterpart
        // and l / r would overflow; here -2147483648 wraps back to itself.
        return r == -1 ? static_cast<int>(0u - a) : l / r;
    case PATH_OPERATOR_MOD:
        if (r == 0)
            return l;
        return r == -1 ? 0 : l % r;
    default:
        return l;
    }
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

int NamedValues(const ROUTEWEAVERSTATE *s) {
    return static_cast<int>(MapGetBits(s->pmap, kHeader_numnamedvars));
}

int StatusField(PATHTRACK *t, unsigned int PATHSTATUS::*field) {
    PATHSTATUS s{};
    PATHI_status(t, &s);
    return static_cast<int>(s.*field);
}

int PlayingNode(PATHTRACK *t) {
    PATHSTATUS s{};
    // Preset to -1 because 0 is a valid node number and would pass for one if PATHI_status did not
    // fill the field.
    s.playingnode = -1;
    PATHI_status(t, &s);
    return s.playingnode;
}

int ChannelSetOf(int n) {
    const ROUTEWEAVENODE *node = PATHI_getnode(n);
    return node && node->Get(kNode_channelbranching) ? node->Get(kExtra_channelbranch_channelset) : -1;
}

int Special(int v, PATHTRACK *t, uint8_t *e) {
    const ROUTEWEAVENODE *node = PATHI_getnode(t->node);
    IPathTrack *imp = t->trackimp;
    switch (v) {
    case PATH_CONTROLLER:
        return t->control;
    case PATH_CURRENTNODE:
        return t->node;
    case PATH_CURRENTPART:
        return node ? node->Get(kNode_partID) : -1;
    case PATH_CURRENTSECTION:
        return node ? node->Get(kNode_sectionID) : -1;
    case PATH_EVENTEXPIRY:
        return Event(e)->Get(kEvent_expiry);
    case PATH_EVENTPRIORITY:
        return Event(e)->Get(kEvent_priority);
    case PATH_FXBUS:
        return t->sfxbus;
    case PATH_FXDRYLEVEL:
        return t->drylevel;
    case PATH_FXSENDLEVEL:
        return t->sfxlevel;
    case PATH_MAINVOICE:
        return t->mainvoice;
    case PATH_NEXTNODE:
        return PATHI_enternode(t->node, PATHI_nextnode(t->node, t->control, false), t->control, false);
    case PATH_NOBRANCHING:
        return t->nobranch;
    case PATH_NODEDURATION:
        return StatusField(t, &PATHSTATUS::nodeduration);
    case PATH_PAUSE:
        return t->paused;
    case PATH_PITCHMULT:
        return imp ? imp->GetPitchMult() : 1;
    case PATH_PLAYINGNODE:
        return PlayingNode(t);
    case PATH_PLAYSTATUS:
        return PATHI_trackstatus(t);
    case PATH_RANDOMSHORT:
        return static_cast<int>((PATHI_random() / 23) & 0xFFFF);
    case PATH_TIMENOW:
        return static_cast<int>(PATH_milliseconds());
    case PATH_TIMETONEXTBEAT:
        return StatusField(t, &PATHSTATUS::timeleftinbeat);
    case PATH_TIMETONEXTBAR:
        return StatusField(t, &PATHSTATUS::timeleftinbar);
    case PATH_TIMETONEXTNODE:
        return StatusField(t, &PATHSTATUS::timeleftinnode);
    case PATH_VOLUME:
        return imp && PATHI_getfadestats(t, PATH_FADE_VOLUME, -1) ? imp->GetVolume() : t->volume;
    case PATH_TIMESTRETCH:
        return imp ? imp->GetStretchMult() : 1;
    case PATH_BARDURATION:
        return StatusField(t, &PATHSTATUS::barduration);
    case PATH_BEATDURATION:
        return StatusField(t, &PATHSTATUS::beatduration);
    case PATH_CURRENTCHANNELSET:
        return ChannelSetOf(t->node);
    case PATH_PLAYINGCHANNELSET:
        return ChannelSetOf(PlayingNode(t));
    default:
        return v;
    }
}

void SetSpecial(int v, int x, PATHTRACK *t, uint8_t *e) {
    IPathTrack *imp = t->trackimp;
    const int c = Clamp(x, 0, 127);
    switch (v) {
    case PATH_CONTROLLER:
        // Wraps instead of clamping: 130 becomes 2.
        t->control = static_cast<uint8_t>(x & 127);
        break;
    case PATH_EVENTPRIORITY:
        Event(e)->Set(kEvent_priority, Clamp(x, -7, 7));
        break;
    case PATH_FXBUS:
        t->sfxbus = static_cast<uint8_t>(x & 7);
        break;
    case PATH_FXDRYLEVEL:
        t->drylevel = static_cast<uint16_t>(c);
        if (imp)
            imp->SetDryLevel(c);
        break;
    case PATH_FXSENDLEVEL:
        // The level goes to the bus held in t->sfxbus at this moment, so an event that changes
        // both must set the bus first; the PATH_FXBUS case does not send the level again.
        if (imp)
            imp->SetFXSendLevel(t->sfxbus, c);
        t->sfxlevel = static_cast<uint16_t>(c);
        break;
    case PATH_MAINVOICE:
        PATHI_mainvoice(t, x);
        break;
    case PATH_NOBRANCHING:
        t->nobranch = x != 0;
        break;
    case PATH_PAUSE:
        t->paused = x != 0;
        if (imp)
            imp->Pause(x != 0);
        break;
    case PATH_PITCHMULT:
        if (imp)
            imp->SetPitchMult(x);
        break;
    case PATH_VOLUME:
        // Goes through PATHI_volume because that also resets a volume fade, whose next step would
        // overwrite the new value.
        PATHI_volume(t, static_cast<int8_t>(c));
        break;
    case PATH_TIMESTRETCH:
        if (imp)
            imp->SetStretchMult(x);
        break;
    default:
        break;
    }
}

// The n-th entry node (from 1) of a section, in node order; -1 when none.
int EntryOfSection(int n, int section) {
    if (n <= 0)
        return -1;
    for (int i = 0; i < PATHI_numnodes(); ++i) {
        const ROUTEWEAVENODE *node = PATHI_getnode(i);
        // The order of the tests matters: n drops just for an entry node of this section, so with
        // n = 2 the first match is passed over and the second returned.
        if (node->Get(kNode_index) == 0 && node->Get(kNode_sectionID) == section && --n == 0)
            return i;
    }
    return -1;
}

// BRANCHTO: true when the track took the branch, false to try again.
bool BranchTo(uint8_t *e, uint8_t *action, PATHTRACK *t) {
    // Taken before anything changes: the stop, nodebeat and node below may have altered the track
    // by the time the request is refused, and the next try has to start from the same state.
    const PATHTRACK saved = *t;
    const int eventindex = rwstate->eventindex;
    int n = PATHI_getvalue(Field(action, kAct_branch_node), Field(action, kAction_leftvaluetype), t, e);
    const int s =
        PATHI_getvalue(Field(action, kAct_branch_ofsection), Field(action, kAction_rightvaluetype), t, e);
    if (n < -1 || n >= PATHI_numnodes())
        n = -1;
    int target = n;
    if (n >= 0) {
        // With a section given, n is a position among its entry nodes, not a node number: node 2
        // of section 5 means the second entry node of section 5. Otherwise n is the node itself.
        if (s >= 0)
            target = EntryOfSection(n, s);
        const ROUTEWEAVENODE *node = PATHI_getnode(target);
        if (!node || node->Get(kNode_trackID) != t->trackID)
            return false;
    }
    // Tested ahead of PATHI_stop, so a track with branching switched off is not stopped while the
    // action waits.
    if (t->nobranch)
        return false;
    const int start = t->node;
    if (Field(action, kAct_branch_immediate))
        PATHI_stop(t);
    // trackimp is used unchecked here and in Run; PATHI_serviceaction passes over tracks without
    // one.
    const bool ready = t->loadingsubbank < 0 && t->trackimp->ReadyForNewRequest();
    int r = -1;
    if (ready) {
        t->nodebeat = -1;
        t->node = static_cast<int16_t>(PATHI_enternode(start, target, t->control, true));
        r = PATHI_queuenode(t);
    }
    if (!ready || r < 0) {
        *t = saved;
        // Cutting the count back drops queue entries appended during the attempt;
        // PATHI_serviceeventqueue zeroes the slots beyond the count.
        rwstate->eventindex = eventindex;
        return false;
    }
    return true;
}

// One action for one track; false while it waits.
bool Run(uint8_t *e, uint8_t *a, PATHTRACK *t, uint32_t handle) {
    const uint32_t now = milliseconds;
    const int left = Field(a, kAction_leftvaluetype), right = Field(a, kAction_rightvaluetype);
    switch (Field(a, kAction_type)) {
    case PATHACTION_WAITTIME: {
        const int operand = Field(a, kAct_waittime_millisecs);
        int v = PATHI_getvalue(operand, right, t, e);
        int lowest = Field(a, kAct_waittime_lowest);
        // The field holds the least time left seen on earlier passes. Time left that has grown
        // means the boundary went by between two passes: 40 ms before and 480 now ends the wait by
        // making v 0.
        if (lowest > 0 && lowest < v)
            v = 0;
        if (right == PATH_VALUE_SPECIAL && (operand == PATH_TIMETONEXTBEAT || operand == PATH_TIMETONEXTBAR ||
                                            operand == PATH_TIMETONEXTNODE)) {
            if (lowest == 0 || v < lowest) {
                lowest = v;
                MapSet(a, kAct_waittime_lowest, v);
            }
            // Time left is not a duration to count from kEvent_lastact, so a positive one is
            // swapped for a figure the elapsed time does not reach; the wait ends when the time
            // left is 0 or jumps up.
            if (v > 0)
                v = static_cast<int>(now) + 3000;
        }
        const int waited =
            static_cast<int>(PATH_milliseconds() - static_cast<uint32_t>(Event(e)->Get(kEvent_lastact)));
        if (waited < v)
            return false;
        // Cleared so that a later round of a while block starts its own minimum.
        MapSet(a, kAct_waittime_lowest, 0);
        return true;
    }
    case PATHACTION_WAITBEAT: {
        // The field doubles as state: 0 means not yet worked out, 0xFFFF means already waited, and
        // a number between them is the wait in milliseconds.
        const uint32_t ms = static_cast<uint32_t>(Field(a, kAct_waitbeat_millisecs));
        if (ms == 0xFFFF)
            return true;
        if (ms == 0) {
            t->trackimp->UpdateStatus();
            PATHBEATINFO info{};
            if (PATHI_beatinfo(t, &info) < 0)
                return true;
            // The note field is a power of two: 2 is passed on as 4.
            const int wait =
                PATHI_calcwaitbeat(Field(a, kAct_waitbeat_every), 1 << Field(a, kAct_waitbeat_note),
                                   Field(a, kAct_waitbeat_offset), &info);
            // The clamp keeps the stored wait off both markers: 0 is kept as 1, and 70000 as
            // 65534.
            MapSet(a, kAct_waitbeat_millisecs, Clamp(wait, 1, 0xFFFE));
            return false;
        }
        if (PATH_milliseconds() - static_cast<uint32_t>(Event(e)->Get(kEvent_lastact)) < ms)
            return false;
        MapSet(a, kAct_waitbeat_millisecs, -1);
        return true;
    }
    case PATHACTION_BRANCHTO:
        return BranchTo(e, a, t);
    case PATHACTION_FADE:
    case PATHACTION_DRYLEVELFADE:
    case PATHACTION_SFXFADE: {
        const int kind = Field(a, kAction_type) == PATHACTION_FADE           ? PATH_FADE_VOLUME
                         : Field(a, kAction_type) == PATHACTION_DRYLEVELFADE ? PATH_FADE_DRYLEVEL
                                                                             : PATH_FADE_SFXSENDLEVEL;
        PATHI_startfade(t, kind, -1, Field(a, kAct_fade_tovol),
                        PATHI_getvalue(Field(a, kAct_fade_ms), right, t, e), Field(a, kAct_fade_id));
        return true;
    }
    case PATHACTION_PITCHFADE:
    case PATHACTION_STRETCHFADE:
        PATHI_startfade(
            t, Field(a, kAction_type) == PATHACTION_PITCHFADE ? PATH_FADE_PITCHMULT : PATH_FADE_STRETCHMULT,
            -1, Field(a, kAct_pitchfade_tovol), PATHI_getvalue(Field(a, kAct_pitchfade_ms), right, t, e),
            Field(a, kAct_pitchfade_id));
        return true;
    case PATHACTION_SETVALUE: {
        const int v = PATHI_getvalue(Field(a, kAct_setval_towhat), right, t, e);
        SetDone(a, true);
        PATHI_setvalue(Field(a, kAct_setval_setwhat), left, v, t, e);
        return true;
    }
    case PATHACTION_EVENT: {
        const int operand = Field(a, kAct_event_eventid);
        const int v = PATHI_getvalue(operand, left, t, e);
        // An ID that came out of a named or special value, and so differs from the operand, is
        // matched on its low 16 bits; a literal one is matched on 24.
        const PATHEVENT *event = PATHI_findevent(static_cast<uint32_t>(v), v != operand ? 0xFFFF : 0xFFFFFF);
        // With no such event, or no room in the heap, nothing is queued and the action still
        // counts as done. PATH_INSTANCEBITS in the flags lets states that differ from this one in
        // just those bits queue the copy too.
        if (event)
            if (uint8_t *copy = PATHI_copyevent(event))
                PATHI_addevent(rwstate->idflags | PATH_INSTANCEBITS, copy);
        return true;
    }
    case PATHACTION_CALLBACK: {
        const int id = PATHI_getvalue(Field(a, kAct_callback_id), right, t, e);
        const int value = PATHI_getvalue(Field(a, kAct_callback_value), left, t, e);
        if (eventaction)
            eventaction(static_cast<int>(handle), id, value);
        return true;
    }
    case PATHACTION_CALC: {
        const int operand = Field(a, kAct_calc_value);
        const int l = PATHI_getvalue(operand, left, t, e);
        const int r = PATHI_getvalue(Field(a, kAct_calc_by), right, t, e);
        SetDone(a, true);
        // The result goes back to where the left operand came from; for a literal there is no such
        // place and PATHI_setvalue stores nothing. The sum runs once per track, so adding 1 to a
        // named value for two tracks adds 2.
        PATHI_setvalue(operand, left, Calculate(l, Field(a, kAct_calc_op), r), t, e);
        return true;
    }
    case PATHACTION_PAUSE: {
        const int when = PATHI_getvalue(Field(a, kAct_pause_when), right, t, e);
        const bool on = Field(a, kAct_pause_on) != 0;
        // A positive time just sets a deadline: 500 at 10000 stores 10500. Zero or less pauses or
        // resumes at once.
        if (when > 0) {
            (on ? t->pauseat : t->resumeat) = now + static_cast<uint32_t>(when);
        } else {
            t->paused = on;
            t->trackimp->Pause(on);
        }
        return true;
    }
    case PATHACTION_LOADBANK: {
        const int n = PATHI_getvalue(Field(a, kAct_loadbank_subbanknum), right, t, e);
        // A load that meets a running one waits for it, rather than being lost.
        const int r = Field(a, kAct_loadbank_unload) ? PATHI_unloadbank(t, n) : PATHI_loadbank(t, n);
        // -9999 is the one result that is tried again; other failures finish the action.
        return r != -9999;
    }
    default:
        return true;
    }
}

} // namespace

int PATHI_getvalue(int operand, int type, PATHTRACK *t, uint8_t *event) {
    if (type == PATH_VALUE_VARIABLE) {
        // A named value the image does not have reads 0.
        if (operand < 0 || operand >= NamedValues(rwstate))
            return 0;
        return rwstate->pnamedvars[operand].Get(kNamedVar_value);
    }
    if (type == PATH_VALUE_SPECIAL && t)
        return Special(operand, t, event);
    return operand;
}

void PATHI_setvalue(int target, int type, int value, PATHTRACK *t, uint8_t *event) {
    if (type == PATH_VALUE_VARIABLE) {
        const uint32_t projects = rwstate->idflags & PATH_PROJECTBITS;
        // Reads use the current state alone, so a write goes to each state with the same project
        // bits to keep them in step. The index is tested against each state's own count.
        for (ROUTEWEAVERSTATE *s : rwstates)
            if (s && (s->idflags & PATH_PROJECTBITS) == projects && target >= 0 && target < NamedValues(s))
                s->pnamedvars[target].Set(kNamedVar_value, value);
        return;
    }
    if (type == PATH_VALUE_SPECIAL && t && target >= PATH_CONTROLLER && target <= PATH_TIMESTRETCH)
        SetSpecial(target, value, t, event);
}

// Mode 0 follows a failed test, mode 1 one that held. For if, A, else, B, end, mode 0 marks A done
// and stops at the else, so B can run; mode 1 leaves A alone and marks else, B and end. It relies
// on the depths set by PATHI_addevent.
void PATHI_conditiondone(uint8_t *e, int index, int mode) {
    PATHEVENT *event = Event(e);
    const int depth = Field(event->Action(index), kAction_indent);
    for (int i = index + 1; i < event->Get(kEvent_numactions); ++i) {
        uint8_t *a = event->Action(i);
        const bool same = Field(a, kAction_indent) == depth;
        if (same && Field(a, kAction_type) == PATHACTION_CONDITION && Field(a, kAction_assess) == 4) {
            SetDone(a, true);
            return;
        }
        if (same) {
            if (mode == 0)
                return;
            SetDone(a, true);
            mode = 0;
        } else if (mode == 0) {
            SetDone(a, true);
        }
    }
}

// Called for the end of a block. The nearest earlier condition at the same depth decides: a while
// (assess 0) sends the event back to it and gives 1, another kind gives 0 and the event goes on.
int PATHI_restoretolastwhile(uint8_t *e, int end) {
    PATHEVENT *event = Event(e);
    const int depth = Field(event->Action(end), kAction_indent);
    for (int i = end - 1; i >= 0; --i) {
        const uint8_t *a = event->Action(i);
        if (Field(a, kAction_type) != PATHACTION_CONDITION || Field(a, kAction_indent) != depth)
            continue;
        if (Field(a, kAction_assess) != 0)
            return 0;
        event->Set(kEvent_currentaction, i);
        // The flags of the whole loop are cleared, nested blocks included; one left set would have
        // its action skipped in the next round.
        for (int k = i; k <= end; ++k)
            SetDone(event->Action(k), false);
        return 1;
    }
    return 0;
}

// Passes the role between the tracks with this ID in the loaded states. With on = 1 this track
// takes it and the others lose it. With on = 0 the first other track found gets it, and if there
// is none this track keeps it.
void PATHI_mainvoice(PATHTRACK *t, int on) {
    t->mainvoice = on != 0;
    bool f = on > 0;
    for (ROUTEWEAVERSTATE *s : rwstates) {
        PATHTRACK *other = s ? s->track[t->trackID] : nullptr;
        if (!other || other == t)
            continue;
        other->mainvoice = !f;
        f = true;
    }
    if (!f)
        t->mainvoice = 1;
}

int PATHI_serviceaction(uint8_t *e, uint8_t *a) {
    const uint32_t track = static_cast<uint32_t>(MapGet(a, MapField{0, 0, 32, false}));
    const bool main = MapGet(a, kAction_track_bit28) != 0;
    const bool notmain = MapGet(a, kAction_track_bits29_31) != 0;
    const int type = Field(a, kAction_type);
    for (int n = 0; n < PATH_MAXTRACKS; ++n) {
        if (!(track & (1u << n)))
            continue;
        const uint32_t handle =
            (((track & PATH_PROJECTBITS) | PATH_INSTANCEBITS) & rwstate->idflags) | (1u << n);
        PATHTRACK *t = PATHI_gettrackptr(handle);
        if (!t || !t->trackimp)
            continue;
        if (main && !t->mainvoice)
            continue;
        // When both flags are set, main wins and this one is ignored.
        if (notmain && !main && t->mainvoice)
            continue;
        if (type == PATHACTION_CONDITION) {
            const int assess = Field(a, kAction_assess);
            if (assess == 3) {
                SetDone(a, true);
                return 1;
            }
            if (assess == 4) {
                SetDone(a, true);
                if (PATHI_restoretolastwhile(e, ActionIndex(e, a))) {
                    // Round again in a later pass, not in this one.
                    if (static_cast<uint32_t>(Event(e)->Get(kEvent_lastact)) == milliseconds)
                        Event(e)->Set(kEvent_lastact, static_cast<int32_t>(milliseconds + 1));
                    SetDone(a, false);
                }
                // After a jump back the flag is clear and this returns 0. PATHI_serviceevent then
                // breaks off before it adds 1 to kEvent_currentaction, which now points at the
                // while.
                return Done(a);
            }
            const int leftType = Field(a, kAction_leftvaluetype);
            const int l = PATHI_getvalue(Field(a, kAct_only_value), leftType, t, e);
            const int r =
                PATHI_getvalue(Field(a, kAct_only_compareValue), Field(a, kAction_rightvaluetype), t, e);
            if (leftType == PATH_VALUE_SPECIAL && Field(a, kAct_only_value) == PATH_PLAYSTATUS &&
                r == PATHTRACK_READYFORNEXT && PATHI_trackstatus(t) == PATHTRACK_STOPPED)
                SetDone(a, true);
            const bool result = Compare(l, r, Field(a, kAction_comparison), Done(a));
            SetDone(a, result);
            if (assess == 0) {
                if (!result)
                    PATHI_conditiondone(e, ActionIndex(e, a), 0);
                // A while is decided by the first track that gets this far. If its test holds, the
                // flag stays clear; if not, the body and end are already marked and the while is
                // marked too. The returned 1 moves the event on in both cases.
                SetDone(a, !Done(a));
                return 1;
            }
            PATHI_conditiondone(e, ActionIndex(e, a), result ? 1 : 0);
            // Done even when the test failed: the outcome has already gone into the flags of the
            // actions that follow.
            SetDone(a, true);
            continue;
        }
        // One track that gets through marks the action done for the others too; a track that
        // returned false in that pass is not tried again. With no eligible track the flag stays
        // clear and the event waits here.
        if (Run(e, a, t, handle))
            SetDone(a, true);
    }
    return Done(a) ? 1 : 0;
}
