// Node sequencing: a track walks its project's node graph by branches,
// routers and control nodes, and queues the node it reaches on its
// implementation, bank tracks in step with the beat of the master track.

#include "path/source/library/cmn/pathi.hpp"

#include "Nokra/bFloatToInt.hpp"

#include <cstdlib>

using namespace Path;

namespace Path {
// State of PATHI_random, kept for the whole program: each draw changes these words, so the same
// start gives the same sequence of numbers.
uint32_t randomwords[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
}

namespace {

// Looks in the track table of the project that rwstate points to, so that project must be switched
// in first. The answer is null for a number past the table or an empty slot, and callers test for
// it.
PATHTRACK *TrackOf(const ROUTEWEAVENODE *node) {
    const int t = node->Get(kNode_trackID);
    return t < PATH_MAXTRACKS ? rwstate->track[t] : nullptr;
}

// Beats per bar of a node; a node with beats and no bars is played as one
// without beats.
int BeatsOf(const ROUTEWEAVENODE *node) {
    return node->Get(kNode_bars) ? node->Get(kNode_beats) : 0;
}

// Node numbers travel in 16 bits: 0xFFFF becomes -1 here, so that a test for a negative number
// finds "no node".
int Signed16(int v) {
    return static_cast<int16_t>(v & 0xFFFF);
}

} // namespace

// Adds each word to the one before it, from the last to the first, using the words already changed
// in this draw. A sum that comes out below the word added has wrapped and carries one into the
// next word up.
uint32_t PATHI_random() {
    uint32_t *w = randomwords;
    const uint32_t w4 = w[4] + w[5];
    uint32_t c = w4 < w[5] || w4 < w[4];
    w[4] = w4;
    for (int i = 3; i >= 0; --i) {
        const uint32_t added = w[i + 1];
        w[i] = w[i] + added + c;
        c = w[i] < added;
    }
    // Counts the state up by one; a higher word moves only when the one below it wraps to zero.
    // Without this step a state of all zeros would stay at zero.
    if (++w[5] == 0 && ++w[4] == 0 && ++w[3] == 0 && ++w[2] == 0 && ++w[1] == 0)
        ++w[0];
    return w[0];
}

// Measures from the control to the nearer end of each range, even when the control lies inside it.
// With control 50 and the ranges 0 to 20 and 60 to 80 the distances are 30 and 10, so the second
// branch is taken. Equal distances keep the earlier branch.
int PATHI_pickclosestbranch(int count, int control, const ROUTEWEAVENODE *node) {
    if (count <= 0)
        return -1;
    int best = 127, choice = 0;
    for (int b = 0; b < count; ++b) {
        const uint8_t *branch = node->Branch(b);
        const int lo = std::abs(MapGet(branch, kBranch_controlmin) - control);
        const int hi = std::abs(MapGet(branch, kBranch_controlmax) - control);
        const int distance = lo < hi ? lo : hi;
        if (distance < best) {
            best = distance;
            choice = b;
        }
    }
    // The number comes back unsigned, so a stored -1 is returned as 65535; PATHI_enternode narrows
    // it again with Signed16. Only a node without branches gives a negative result here.
    return static_cast<uint16_t>(MapGet(node->Branch(choice), kBranch_dstnode));
}

// Picks the destination of node n by its branches, without routing it. With `consume` false the
// repeat count is left alone, so the choice can be looked up without advancing the track.
int PATHI_nextnode(int n, int control, bool consume) {
    const ROUTEWEAVENODE *node = PATHI_getnode(n);
    PATHTRACK *t = node ? TrackOf(node) : nullptr;
    if (!t)
        return -1;
    // While the track repeats this node, the count left stands in for the caller's control, so the
    // branch ranges decide when the loop is left. The control is taken before the count goes down;
    // a count of -1 ends the repeat.
    if (t->repeatnode == n) {
        control = t->repeat & 127;
        if (node->Get(kNode_repeat) > 0 && consume) {
            t->repeat = static_cast<int8_t>(PATHI_wrap(t->repeat - 1, 5, true));
            if (t->repeat == -1)
                t->repeatnode = -1;
        }
    }
    const int count = node->Get(kNode_numbranches);
    for (int b = 0; b < count; ++b) {
        const uint8_t *branch = node->Branch(b);
        if (MapGet(branch, kBranch_controlmin) <= control && control <= MapGet(branch, kBranch_controlmax)) {
            const int dst = Signed16(MapGet(branch, kBranch_dstnode));
            // The first range holding the control decides. If it leads nowhere, later ranges are
            // not tried and the closest branch is used instead.
            if (dst >= 0)
                return dst;
            break;
        }
    }
    return PATHI_pickclosestbranch(count, control, node);
}

// Applies the router of the node being left, not of the one being entered. Router numbers start at
// 1, and 0 means no routing.
int PATHI_routenode(int from, int dst) {
    const ROUTEWEAVENODE *node = from >= 0 ? PATHI_getnode(from) : nullptr;
    const int router = node ? node->Get(kNode_routerID) : 0;
    if (router == 0)
        return dst;
    // The table holds start indexes: the entries of router r run from value r - 1 up to, but not
    // including, value r.
    const int32_t first = static_cast<int32_t>(MapU32(rwstate->prouters + 4 * (router - 1)));
    const int32_t end = static_cast<int32_t>(MapU32(rwstate->prouters + 4 * router));
    for (int32_t w = first; w < end; ++w) {
        const uint32_t entry = MapU32(rwstate->pmap + 4 * static_cast<uint32_t>(w));
        // The upper half of an entry is the node to replace, the lower half its replacement. The
        // search goes on with the new number, so the entries 5 to 8 and then 8 to 12 turn 5 into
        // 12; in the reverse order 5 ends at 8.
        if ((entry >> 16) == (static_cast<uint32_t>(dst) & 0xFFFF))
            dst = static_cast<int>(entry & 0xFFFF);
    }
    return dst;
}

// Follows control nodes, those with an index below 1, until a node with an index of 1 or more is
// reached, and returns that one or a negative number. Routing uses `from` throughout, the node the
// track is leaving, not the control nodes passed on the way.
int PATHI_enternode(int from, int to, int control, bool commit) {
    if (to < 0)
        return -1;
    int n = Signed16(PATHI_routenode(from, to));
    const ROUTEWEAVENODE *node = n >= 0 ? PATHI_getnode(n) : nullptr;
    if (!node)
        return -1;
    PATHTRACK *t = TrackOf(node);
    // Routing the result once more also follows an entry that stands earlier in the router's list
    // than the one that led here.
    if (node->Get(kNode_index) >= 1)
        return Signed16(PATHI_routenode(from, n));
    int c = control;
    int stopped = -1;
    // A walk through more control nodes than the project has goes round in a circle.
    for (int steps = 0; steps <= PATHI_numnodes(); ++steps) {
        // Only a committed walk has effects: it draws random numbers, loads repeats, queues events
        // and reports progress. A walk without commit may therefore end at a different node.
        if (commit) {
            switch (node->Get(kNode_index)) {
            case 0:
                if (t)
                    t->entryinfo = node;
                if (node->Get(kNode_controller) == 1)
                    c = static_cast<int>(PATHI_random() & 127);
                if (songprogress)
                    songprogress(static_cast<int>(rwstate->idflags), n);
                break;
            case -1:
                // The count is loaded only on first arrival. Loading it again each time the loop
                // comes back to this node would keep the repeat from running out.
                if (t && node->Get(kNode_repeat) != 0 && t->repeatnode != n) {
                    t->repeat = static_cast<int8_t>(node->Get(kNode_repeat));
                    t->repeatnode = static_cast<int16_t>(n);
                }
                break;
            case -2:
                c = static_cast<int>(PATHI_random() & 127);
                break;
            case -3:
                if (const PATHEVENT *event =
                        PATHI_findevent(static_cast<uint32_t>(node->Get(kExtra_sendevent_eventID)), 0xFFFFFF))
                    if (uint8_t *copy = PATHI_copyevent(event))
                        PATHI_addevent(rwstate->idflags | PATH_INSTANCEBITS, copy);
                break;
            default:
                break;
            }
        }
        const int next = PATHI_nextnode(n, c, commit);
        if (next < 0) {
            stopped = next;
            break;
        }
        const int routed = Signed16(PATHI_routenode(from, next));
        if (routed < 0) {
            stopped = routed;
            break;
        }
        node = PATHI_getnode(routed);
        if (!node)
            return -1;
        n = routed;
        // A random control serves only the node that drew it; the next node starts from the
        // caller's control again.
        c = control;
        if (node->Get(kNode_index) >= 1)
            return Signed16(PATHI_routenode(from, n));
    }
    if (commit && from >= 0 && songprogress)
        songprogress(static_cast<int>(rwstate->idflags), stopped);
    return -1;
}

// Either stays on the node for its next beat or walks on to the next node, then queues the result.
// The copy of the track and the event index are taken first because the walk changes both before
// the request is known to succeed.
int PATHI_seeknextnode(PATHTRACK *t) {
    const int eventindex = rwstate->eventindex;
    const PATHTRACK saved = *t;
    if (t->node < 0)
        return 0;
    const int beat = t->nodebeat;
    int nodebeat = t->ramtrack ? 1 : -1;
    const ROUTEWEAVENODE *node = PATHI_getnode(t->node);
    // A node played by beats is queued once per beat: with 4 beats and 2 bars, beats 1 to 8 stay
    // on it. PATHI_queuenode sets the beat to 0 after the last one, which fails this test and lets
    // the walk go on.
    if (beat >= 1 && node && node->Get(kExtra_beat_playbeats) &&
        beat <= BeatsOf(node) * node->Get(kNode_bars)) {
        nodebeat = beat;
    } else {
        const int next = PATHI_nextnode(t->node, t->control, true);
        if (next < 0 && songprogress)
            songprogress(static_cast<int>(rwstate->idflags), next);
        t->node = static_cast<int16_t>(next < 0 ? next : PATHI_enternode(t->node, next, t->control, true));
    }
    t->nodebeat = static_cast<int8_t>(t->node >= 0 ? PATHI_wrap(nodebeat, 5, true) : -1);
    const int r = PATHI_queuenode(t);
    // -9999 means "not yet" rather than failure, so the new position is kept.
    if (r >= 0 || r == -9999)
        return r;
    // The request failed: everything the walk changed is undone for the next pass.
    rwstate->eventindex = eventindex;
    *t = saved;
    return r;
}

// Returns the handle of the request, a negative number if it was not made, or 0 when the track has
// no node or only a start time was set.
int PATHI_queuenode(PATHTRACK *t) {
    PATHTRACK *master = rwstate->mastertrack >= 0 ? rwstate->track[rwstate->mastertrack] : nullptr;
    const ROUTEWEAVENODE *node = t->node >= 0 ? PATHI_getnode(t->node) : nullptr;
    if (!node) {
        t->node = -1;
        t->nodebeat = -1;
        t->entryinfo = nullptr;
        t->newestrequesthandle = -1;
        return 0;
    }
    t->entryinfo = PATHI_getnode(node->Get(kNode_partID));
    const uint32_t d = PATHI_sampleduration(t->node);
    const uint32_t bars = static_cast<uint32_t>(node->Get(kNode_bars));
    const uint32_t beats = static_cast<uint32_t>(BeatsOf(node));
    // A duration of 8000 with 2 bars of 4 beats gives a bar of 4000 and a beat of 1000. Without
    // bars or beats the whole duration stands in, which also avoids dividing by zero.
    t->beattime = t->bartime = d;
    if (bars)
        t->bartime = d / bars;
    if (beats)
        t->beattime = d / (beats * bars);
    const uint32_t offset = PATHI_sampleoffset(t->node);
    int r;
    if (!t->ramtrack) {
        t->nodebeat = -1;
        r = t->trackimp->Play(t->node, offset, 0, 0, d);
    } else {
        const ROUTEWEAVENODE *entry = t->entryinfo;
        const bool othermaster = master && master != t;
        const bool forced = entry && entry->Get(kExtra_beat_forcesynch) && othermaster;
        const bool bybeat = entry && entry->Get(kExtra_beat_playbeats);
        PATHBEATINFO info{};
        if (othermaster)
            PATHI_beatinfo(master, &info);
        const uint32_t interval = rwstate->timerinterval;
        // A negative beat marks a start not yet placed. This call only works out the beat and the
        // time, and requests nothing.
        if (t->nodebeat < 0 && entry && entry->Get(kNode_synch) != 0 && othermaster) {
            uint32_t when = t->nextbeattime;
            t->nodebeat =
                static_cast<int8_t>(PATHI_wrap(PATHI_choosesynchtime(t->node, entry, &info, &when), 5, true));
            // Due a few timer passes early; never wrapped round to a time that does not come.
            t->nextbeattime = when > 5 * interval ? when - 5 * interval : 1;
            return 0;
        }
        // Too early for the coming beat of the master. With a beat of 500 and an interval of 10,
        // 240 left has to wait, while 300 or 5 goes ahead.
        if (t->nodebeat >= 0 && forced && info.timetonextbeat >= interval &&
            info.timetonextbeat < info.beatduration / 2)
            return -9999;
        if (t->nodebeat <= 0)
            t->nodebeat = 1;
        const int play = t->nodebeat;
        t->nextbeattime = 0;
        if (forced && info.beatduration != 0) {
            uint32_t next = info.timetonextbeat;
            // A beat less than one timer pass away is too close to aim at, so the one after it is
            // taken.
            if (next < interval)
                next += info.beatduration;
            t->nextbeattime = next + milliseconds - 5 * interval;
        }
        const uint32_t count = beats * bars;
        if (bybeat)
            t->nodebeat =
                static_cast<int8_t>(PATHI_wrap(static_cast<uint32_t>(play) < count ? play + 1 : 0, 5, true));
        else
            t->nodebeat = 0;
        const uint32_t length = bybeat && count ? d / count : d;
        r = t->trackimp->Play(t->node, offset, play, 0, length);
    }
    t->newestrequesthandle = r;
    return r;
}

// Returns the beat to start on and sets `when` to the clock time for it, reckoned from the
// master's position in its node. If the node or entry is missing the answer is beat 1 and `when`
// is left as it was.
int PATHI_choosesynchtime(int n, const ROUTEWEAVENODE *entry, const PATHBEATINFO *info, uint32_t *when) {
    const ROUTEWEAVENODE *node = n >= 0 ? PATHI_getnode(n) : nullptr;
    if (!node || !entry || Signed16(entry->Get(kNode_partID)) < 0)
        return 1;
    const float length = static_cast<float>(PATHI_sampleduration(n));
    const int beats = BeatsOf(node);
    float beat = length;
    if (beats)
        beat = length / static_cast<float>(beats * node->Get(kNode_bars));
    if (node->Get(kExtra_beat_forcesynch))
        beat = static_cast<float>(info->beatduration);
    const uint32_t left = info->timetonextnode;
    const uint32_t elapsed = info->nodeduration - left;
    const int B = beat > 0.0f ? bFloatToInt(static_cast<float>(left) / beat) : 0;
    const int E = beat > 0.0f ? bFloatToInt(static_cast<float>(elapsed) / beat) : 0;
    // Modes 1 and 2 count beats; a node without them counts one to a bar.
    const int per = beats > 0 ? beats : 1;
    int result = -1;
    switch (entry->Get(kNode_synch)) {
    case 2: {
        // Aligns the end with the master's node: with beats of 500 and 1200 left, two whole beats
        // remain, so the start is 200 away and, in a bar of 4, on beat 3.
        const uint32_t span = bFloatToUInt(static_cast<float>(B) * beat);
        *when = span ? left % span : 0;
        result = beats - (B % per) + 1;
        break;
    }
    case 1:
    case 3:
        *when = bFloatToUInt(static_cast<float>(E + 1) * beat - static_cast<float>(elapsed));
        // With beats of 500 and 1200 elapsed, the next beat is 300 away. Mode 1 joins the master's
        // count there, on beat 4 of 4; mode 3 starts on beat 1.
        result = entry->Get(kNode_synch) == 1 ? (E + 1) % per + 1 : 1;
        break;
    default:
        break;
    }
    if (*when != 0)
        *when += milliseconds;
    return result;
}

// `info` may be null when only the playing beat is wanted. On -1 it is not written, so callers
// clear it beforehand.
int PATHI_beatinfo(PATHTRACK *t, PATHBEATINFO *info) {
    if (t->node < 0 || !t->trackimp)
        return -1;
    PATHSTATUS s{};
    t->trackimp->GetPathStatus(&s);
    if (info) {
        const ROUTEWEAVENODE *node = PATHI_getnode(t->node);
        info->beats = node ? static_cast<uint8_t>(BeatsOf(node)) : 0;
        info->notes = node ? static_cast<uint8_t>(node->Get(kNode_notes)) : 0;
        info->playingbeat = static_cast<uint8_t>(s.playingbeat);
        info->beatduration = s.beatduration;
        info->barduration = s.barduration;
        info->nodeduration = s.nodeduration;
        info->timetonextbeat = s.timeleftinbeat;
        info->timetonextbar = s.timeleftinbar;
        info->timetonextnode = s.timeleftinnode;
    }
    return s.playingbeat;
}

// Returns the wait from the current place in the bar to the next point of a grid. With a bar of
// 2000, a step of 1500, no offset and 1600 gone, the next point would be 3000; that is past the
// bar, so the next bar's start is used and the wait is 400.
int PATHI_calcwaitbeat(int every, int note, int offset, const PATHBEATINFO *info) {
    // Every 0 would never reach the next beat: it is the next beat.
    if (every <= 0)
        every = 1;
    const float u = note ? static_cast<float>(info->notes) / static_cast<float>(note) : 0.0f;
    const int64_t o = bFloatToInt(u * static_cast<float>(offset) * static_cast<float>(info->beatduration));
    const int64_t step = bFloatToInt(u * static_cast<float>(every) * static_cast<float>(info->beatduration));
    const int64_t bar = info->barduration;
    const int64_t pos = bar - static_cast<int64_t>(info->timetonextbar);
    int64_t t = o;
    // A `note` of 0 makes the step 0, and the loop would then never end.
    if (t < pos && step > 0) {
        while (t < bar) {
            t += step;
            if (t > pos)
                break;
        }
    }
    if (t > bar)
        t = bar + o;
    return static_cast<int>(t - pos);
}

// Adds up the time of the requests from 0 on, until the first negative answer or 64 of them.
int PATHI_timeremaining(PATHTRACK *t) {
    if (!t->trackimp)
        return 0;
    int total = 0;
    for (int k = 0; k < 64; ++k) {
        const int r = t->trackimp->TimeRemaining(k);
        if (r < 0)
            break;
        total += r;
    }
    return total;
}
