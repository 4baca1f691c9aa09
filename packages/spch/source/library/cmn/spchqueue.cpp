// The speech event queue: 16 slots shared by the channels, the choice of
// the best pending event and the playback of the chosen sentence.

#include "spch/source/library/cmn/spchi.hpp"

#include <cstdarg>

namespace {

VoxPendingEvents &Q() {
    return gSpch.pending;
}

// Finds room for a new event: a free slot, else an expired event on whichever channel, else the
// first event of the same channel whose priority is not higher. An answer of -1 means the new
// event is dropped.
int FindSlot(int priority, int channel) {
    for (int i = 0; i < SPCH_NUM_SLOTS; ++i)
        if (!Q().items[i].pending)
            return i;
    const uint32_t now = SPCHEXT_gettick();
    for (int i = 0; i < SPCH_NUM_SLOTS; ++i) {
        const VoxEventItem &it = Q().items[i];
        // Unsigned subtraction gives the right age across a wrap of the tick counter: entry
        // 0xFFFFFFF0 and now 0x10 make 32. An expiryTime of 0 means the event does not expire.
        if (it.event && it.event->expiryTime != 0 && now - it.entryTime > it.event->expiryTime) {
            iSPCH_ClearSlot(i);
            return i;
        }
    }
    for (int i = 0; i < SPCH_NUM_SLOTS; ++i) {
        VoxEventItem &it = Q().items[i];
        if (it.channel == channel && it.event && it.event->priority <= priority) {
            // The old parameter block stays in the slot here; iSPCH_AddEvent releases it before
            // storing the new one.
            it.pending = 0;
            if (Q().numPending[channel] > 0)
                Q().numPending[channel] -= 1;
            return i;
        }
    }
    return -1;
}

// Answers the channel's best pending slot or -1: highest priority first, then the newest entry,
// then the later one within a tick. Expired events met on the way are cleared, so a search can
// change the queue. With a follow list, events not on it are passed over.
int Search(int channel, const SPCHType_FollowData *follow) {
    // Looking ahead by the preload time makes events expire earlier: with an expiry of 100 and a
    // preload of 10, an event is cleared once it is more than 90 ticks old.
    const uint32_t now = SPCHEXT_gettick() + gSpch.preloadTicks;
    int best = -1;
    for (int i = 0; i < SPCH_NUM_SLOTS; ++i) {
        VoxEventItem &it = Q().items[i];
        if (!it.pending || it.channel != channel || !it.event)
            continue;
        if (it.event->expiryTime != 0 && it.event->expiryTime < now - it.entryTime) {
            iSPCH_ClearSlot(i);
            continue;
        }
        if (follow) {
            bool listed = false;
            // The ids are read byte by byte, low byte first, so 0x34 0x12 is event 0x1234 whatever
            // the alignment of the list.
            for (int k = 0; k < follow->count && !listed; ++k)
                listed = (follow->ids[2 * k] | follow->ids[2 * k + 1] << 8) == it.event->ID;
            if (!listed)
                continue;
        }
        if (best < 0) {
            best = i;
            continue;
        }
        const VoxEventItem &b = Q().items[best];
        if (it.event->priority != b.event->priority) {
            if (it.event->priority > b.event->priority)
                best = i;
            continue;
        }
        const uint32_t ageI = now - it.entryTime, ageB = now - b.entryTime;
        if (ageI != ageB) {
            if (ageI < ageB)
                best = i;
            continue;
        }
        if (it.subTicks > b.subTicks)
            best = i;
    }
    return best;
}

// If the last event played names followers, a pending follower wins even over events of higher
// priority. When none is pending the search is open to the whole channel.
int iSPCH_ChooseEvent(int channel) {
    const VOXINGAME &g = gSpch.inGame[channel];
    if (SPCH_SpecEventID(g.lastEventSpec) != 0xFFFF) {
        const VoxEvent *last = iSPCH_FindEvent(g.lastEventSpec);
        if (last && (last->flags & kEventFlag_Follow)) {
            const EventParts p = iSPCH_EventParts(last);
            const SPCHType_FollowData follow{p.followCount, p.follow};
            const int found = Search(channel, &follow);
            if (found >= 0)
                return found;
        }
    }
    return Search(channel, nullptr);
}

// Tells whether parameter k had a part in the sentence, through a phrase's bank or through a
// filter. iSPCH_RuleSet uses it to leave out rules whose parameter was not spoken.
bool UsesParm(VoxSentence *s, int k) {
    for (int i = 0; i < (s->bitField >> 2); ++i) {
        VoxPhrase *ph = iSPCH_Phrase(s, i);
        if (ph->bankIDIndex == k)
            return true;
        PhraseParmInfo *f = iSPCH_Filters(ph);
        for (int j = 0; j < ph->numFilters; ++j)
            if (f[j].eventParmIndex == k)
                return true;
    }
    return false;
}

// Reports the parameters the sentence used to the rule callback, for rules of the variable and
// bank id types.
void iSPCH_RuleSet(EventChoice &c, EventSpec spec, int datID) {
    const EventParts parts = iSPCH_EventParts(c.event);
    auto parm = [&](int k) { return k >= 0 && k < c.numParmWords ? c.memParms[k] : 0u; };
    if (gSpch.callbacks.setRule) {
        for (int r = 0; r < c.event->numRules; ++r) {
            const uint8_t *rule = parts.rules + 3 * r;
            if ((rule[2] == kParmType_Variable || rule[2] == kParmType_BankID) &&
                UsesParm(c.sentence, rule[1])) {
                EventSpec s = spec;
                gSpch.callbacks.setRule(&s, rule[0], parm(rule[1]), datID);
            }
        }
    }
}

// Reports values that came from the chosen samples instead of the parameters. A sample value of 4
// is passed as the bit 0x10, the same form in which parameter words are matched.
void iSPCH_ConstantRuleSet(EventChoice &c, EventSpec spec, int datID) {
    const EventParts parts = iSPCH_EventParts(c.event);
    if (gSpch.callbacks.setRule) {
        for (int i = 0; i < c.numPhrases; ++i) {
            VoxPhrase *ph = iSPCH_Phrase(c.sentence, i);
            const int index = iSPCH_BankIndexOfHandle(c.phrases[i].bankHandle);
            // The bank is looked up again by handle, and p is tested in the loop condition, so a
            // phrase whose sample cannot be found reports nothing.
            const uint8_t *p = iSPCH_SampleParms(index, c.phrases[i].sampleIndex);
            PhraseParmInfo *f = iSPCH_Filters(ph);
            for (int j = 0; j < ph->numFilters && p; ++j)
                if (f[j].ruleIndex != 255 && f[j].ruleIndex < c.event->numRules && p[j] < 32) {
                    EventSpec s = spec;
                    gSpch.callbacks.setRule(&s, parts.rules[3 * f[j].ruleIndex], 1u << p[j], datID);
                }
        }
    }
}

// Sends one request per phrase, in spoken order, after making sure the database and the banks are
// still there.
void iSPCH_MakeSampleRequests(EventChoice &c, int channel, EventSpec spec, int datID) {
    if (gSpch.callbacks.request && iSPCH_FindDat(spec) >= 0) {
        bool gone = false;
        for (int i = 0; i < c.numPhrases; ++i) {
            PhraseChoice &pc = c.phrases[i];
            // Banks may have moved since the choice was made. A stale index is found again by
            // handle; if one bank is gone nothing is requested, so no partial sentence is heard.
            if (pc.bankIndex < 0 || pc.bankIndex >= gSpch.bankCount ||
                gSpch.banks[pc.bankIndex].bankHandle != pc.bankHandle) {
                const int index = iSPCH_BankIndexOfHandle(pc.bankHandle);
                if (index < 0)
                    gone = true;
                pc.bankIndex = static_cast<int16_t>(index);
            }
        }
        for (int i = 0; i < c.numPhrases && !gone; ++i) {
            const PhraseChoice &pc = c.phrases[i];
            iSPCH_ClearCycleBit(pc.bankIndex, pc.sampleIndex);
            int32_t offset = 0, bytes = 0;
            if (!iSPCH_SampleSize(pc.bankIndex, pc.sampleIndex, pc.subBankIndex, &offset, &bytes))
                continue;
            SPCHType_SampleRequestData req{};
            req.bankNum = pc.bankHandle;
            req.sampleOffset = offset;
            req.numBytes = bytes;
            req.eventSpec = spec;
            req.channel = channel;
            req.subID = static_cast<int32_t>(iSPCH_BankHeader(pc.bankIndex)->subID);
            req.datID = datID;
            // The flag goes with the first phrase alone, so the later phrases do not interrupt
            // their own sentence.
            req.interruptFlag = i == 0 && (c.event->flags & kEventFlag_Interrupt) ? 1 : 0;
            gSpch.callbacks.request(&req);
            // Queued after the request, so a sample skipped for lack of a size does not count as
            // recently played.
            iSPCH_RepeatAdd(pc.bankIndex, pc.sampleIndex);
        }
    }
}

// Plays the stored choice and answers its number of phrases, 0 if there was none. Rules are
// reported before the samples are requested, and the choice is cleared at the end, so it plays
// once.
int iSPCH_PlayChosen(int channel) {
    if (channel < 0 || channel >= SPCH_NUM_CHANNELS)
        return 0;
    EventChoice &c = gSpch.choice[channel];
    if (!c.validChoice) {
        iSPCH_ClearChoice(channel);
        return 0;
    }
    const EventSpec spec = c.memParms[0];
    const int datID = SPCH_SpecDatID(spec);
    iSPCH_RuleSet(c, spec, datID);
    iSPCH_ConstantRuleSet(c, spec, datID);
    iSPCH_MakeSampleRequests(c, channel, spec, datID);
    VOXINGAME &g = gSpch.inGame[channel];
    // Compares event ids, not whole specs. Playing A, A, B, A leaves counts of 1, 2, 1 and 1,
    // which iSPCH_ChooseSentence holds against the event's limit.
    if (SPCH_SpecEventID(spec) == SPCH_SpecEventID(g.lastEventSpec)) {
        g.numEventTimes += 1;
    } else {
        g.lastEventSpec = spec;
        g.numEventTimes = 1;
    }
    // Read before the clear, which resets it to 0.
    const int phrases = gSpch.choice[channel].numPhrases;
    iSPCH_ClearChoice(channel);
    return phrases;
}

} // namespace

void iSPCH_ClearSlot(int slot) {
    if (slot < 0 || slot >= SPCH_NUM_SLOTS)
        return;
    VoxEventItem &it = Q().items[slot];
    if (it.memParms && gSpch.release)
        gSpch.release(it.memParms);
    it.memParms = nullptr;
    it.numParmWords = 0;
    // The counters change just for a slot that was pending, so clearing a slot twice does not
    // count it down twice.
    const bool was = it.pending != 0;
    it.pending = 0;
    if (was && it.channel < SPCH_NUM_CHANNELS) {
        if (Q().lastAddedEvent[it.channel] == slot)
            Q().lastAddedEvent[it.channel] = -1;
        if (Q().numPending[it.channel] > 0)
            Q().numPending[it.channel] -= 1;
    }
}

void iSPCH_ResetQueue() {
    for (VoxEventItem &it : Q().items) {
        if (it.memParms && gSpch.release)
            gSpch.release(it.memParms);
        it = VoxEventItem{};
        // Outside the channel range, so an unused slot matches no channel and iSPCH_ClearSlot does
        // not use it as an index.
        it.channel = 255;
    }
    for (int c = 0; c < SPCH_NUM_CHANNELS; ++c) {
        Q().numPending[c] = 0;
        Q().lastAddedEvent[c] = -1;
    }
    gSpch.adding = false;
    gSpch.playing = false;
}

int iSPCH_AddEvent(uint32_t *parms, int numWords) {
    // The flag stays set while an interrupting event plays below, so a callback that adds another
    // event from there is refused.
    if (gSpch.adding || !parms || numWords < 1)
        return 0;
    gSpch.adding = true;
    VoxEvent *event = iSPCH_FindEvent(parms[0]);
    const int channel = iSPCH_ChannelOfSpec(parms[0]);
    int slot = -1;
    // A frequency of 40 accepts draws 0 to 40, that is 41 in 100.
    if (event && channel >= 0 && !(event->frequency < static_cast<int>(iSPCH_Random(100, -1))))
        slot = FindSlot(event->priority, channel);
    if (slot < 0) {
        gSpch.adding = false;
        return 0;
    }
    const uint32_t t = SPCHEXT_gettick();
    // Counts up within a tick and restarts at 0 on a new one, giving events with equal entry times
    // an order.
    gSpch.lastSubTick = t == gSpch.lastTick ? gSpch.lastSubTick + 1 : 0;
    gSpch.lastTick = t;
    VoxEventItem &it = Q().items[slot];
    it.event = event;
    it.channel = static_cast<uint8_t>(channel);
    it.subTicks = static_cast<uint16_t>(gSpch.lastSubTick);
    it.entryTime = t;
    // Releases the block of an event that was displaced by priority in FindSlot.
    if (it.memParms && gSpch.release)
        gSpch.release(it.memParms);
    it.memParms = parms;
    it.numParmWords = numWords;
    Q().numPending[channel] += 1;
    it.pending = 1;
    Q().lastAddedEvent[channel] = slot;
    // Plays at once instead of waiting for SPCH_Play. The slot and its block are then already
    // released, yet the answer is 1, so the caller must not touch the block again. If something is
    // being played the event stays queued.
    if (event->flags & kEventFlag_Interrupt)
        SPCH_PlayLastEvent(channel);
    gSpch.adding = false;
    return 1;
}

// Builds the parameter block with the spec in word 0; three arguments make 16 bytes. The arguments
// are read as 32-bit unsigned values, so wider or floating-point ones must not be passed.
int SPCH_AddEventV(EventSpec spec, int numArgs, ...) {
    if (numArgs < 0 || numArgs > 64 || !gSpch.alloc)
        return 0;
    auto *block = static_cast<uint32_t *>(gSpch.alloc(4 + 4 * numArgs));
    if (!block)
        return 0;
    block[0] = spec;
    va_list args;
    va_start(args, numArgs);
    for (int i = 0; i < numArgs; ++i)
        block[1 + i] = va_arg(args, uint32_t);
    va_end(args);
    if (iSPCH_AddEvent(block, numArgs + 1))
        return 1;
    // The queue refused the block, so it still belongs to this function.
    gSpch.release(block);
    return 0;
}

// Stores a choice for the channel without playing it, replacing an earlier one. Each failed round
// clears the slot it tried, so the loop ends when the channel has nothing left.
int SPCH_Choose(int channel) {
    if (channel < 0 || channel >= SPCH_NUM_CHANNELS || Q().numPending[channel] <= 0)
        return 0;
    for (;;) {
        const int slot = iSPCH_ChooseEvent(channel);
        if (slot < 0)
            return 0;
        VoxEventItem &it = Q().items[slot];
        EventSpec spec = it.memParms ? it.memParms[0] : 0;
        if (gSpch.callbacks.eventRule && gSpch.callbacks.eventRule(&spec) != kSPCH_EventRule_OK) {
            iSPCH_ClearSlot(slot);
            continue;
        }
        iSPCH_ClearChoice(channel);
        if (!iSPCH_ChooseSingleSentence(slot)) {
            iSPCH_ClearSlot(slot);
            continue;
        }
        for (int i = 0; i < SPCH_NUM_SLOTS; ++i) {
            const VoxEventItem &o = Q().items[i];
            if (i == slot || !o.pending || o.channel != channel || !o.event)
                continue;
            // Events that arrived before the chosen one are dropped unless flagged as kept; later
            // ones stay queued.
            const bool earlier =
                o.entryTime < it.entryTime || (o.entryTime == it.entryTime && o.subTicks < it.subTicks);
            if (earlier && !(o.event->flags & kEventFlag_Kept))
                iSPCH_ClearSlot(i);
        }
        // The choice holds its own copy of the parameters, so the slot can go now.
        iSPCH_ClearSlot(slot);
        return 1;
    }
}

// Plays the stored choice, or makes one first if there is none. Callbacks run while playing is
// set, so a nested call answers 0, and each exit after this point has to reset the flag.
int SPCH_Play(int channel) {
    if (gSpch.playing || channel < 0 || channel >= SPCH_NUM_CHANNELS)
        return 0;
    gSpch.playing = true;
    if (!gSpch.choice[channel].validChoice && !SPCH_Choose(channel)) {
        gSpch.playing = false;
        return 0;
    }
    const int phrases = iSPCH_PlayChosen(channel);
    gSpch.playing = false;
    return phrases;
}

// Plays the channel's newest event ahead of the rest, without the priority search or the eventRule
// callback. A stored choice not yet played is discarded.
void SPCH_PlayLastEvent(int channel) {
    if (gSpch.playing || channel < 0 || channel >= SPCH_NUM_CHANNELS || Q().lastAddedEvent[channel] < 0)
        return;
    gSpch.playing = true;
    const int slot = Q().lastAddedEvent[channel];
    iSPCH_ClearChoice(channel);
    const int chosen = iSPCH_ChooseSingleSentence(slot);
    // Cleared whether or not a sentence was found, so a failed event is not tried again. This also
    // resets lastAddedEvent, which is why the slot number was read beforehand.
    iSPCH_ClearSlot(slot);
    if (chosen)
        iSPCH_PlayChosen(channel);
    gSpch.playing = false;
}
