// Sentence and sample picking: a weighted order of sentences, and for each
// phrase one sample that fits the parameters, the match values, the rules
// and the recent history.

#include "spch/source/library/cmn/spchi.hpp"

#include <cstring>

namespace {

constexpr uint32_t kNoSubBank = 0xFFFFFFFFu;

// pickStart and numPicks mark this phrase's slice of the shared validSamples pool. pickedIndex is
// a position in that pool, not a sample number, so it must be looked up there before use.
struct PhrasePickInfo {
    int32_t bankHandle;
    uint32_t subBankIndex;
    int16_t bankIndex;
    uint8_t pickStart;
    uint8_t numPicks;
    uint8_t pickedIndex;
    uint8_t done;
};

struct SentencePickInfo {
    PhrasePickInfo phrases[SPCH_MAX_PHRASES];
    int numPhrases;
    int pickIndex;
    // One pool for the phrases of a sentence, filled in the order they are resolved. The limit of
    // 255 lets start, count and position fit a byte, and stepping one past the last entry reaches
    // 255 without wrapping to 0.
    uint8_t validSamples[255];
};

// What one trial works on; parameter and match indices are bounded here.
struct Trial {
    uint32_t *parms;
    int numWords;
    VoxSentence *sentence;
    uint32_t *local;
    int numLocal;
    uint8_t *global;
    int numGlobal;

    // Word 0 is the event spec. A word beyond the block reads as 0, so a bit test against it fails
    // instead of reading past the end.
    uint32_t Parm(int k) const { return k >= 0 && k < numWords ? parms[k] : 0; }
    uint32_t Local(int i) const { return i < numLocal ? local[i] : 0; }
    void SetLocal(int i, uint32_t v) {
        if (i < numLocal)
            local[i] = v;
    }
    void AddLocal(int i, uint32_t v) {
        if (i < numLocal)
            local[i] |= v;
    }
};

// 255 has its high bit set but is not a local index; without the exception it would be taken for
// local value 127.
inline bool IsLocal(uint8_t m) {
    return m != 255 && (m & 0x80);
}

// Tests one sample's parameter bytes against the phrase's filters; the first mismatch rejects it,
// and a phrase without filters accepts it. With matchValues 0x0A and a parameter word of 0x08, a
// sample value of 3 passes both masks, while 1 passes the first and fails the second.
bool iSPCH_MatchSample(const Trial &t, VoxPhrase *phrase, const uint8_t *p) {
    PhraseParmInfo *f = iSPCH_Filters(phrase);
    for (int j = 0; j < phrase->numFilters; ++j) {
        const uint8_t v = p[j];
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        if (v >= 32 || !(f[j].matchValues & (1u << v)))
            return false;
        const int k = f[j].eventParmIndex;
        // 254 is no condition here: such a filter publishes the value once the sample is accepted.
        if (k == 0 || k == 254)
            continue;
        if (k <= 253) {
            if (!(t.Parm(k) & (1u << v)))
                return false;
        } else if (IsLocal(f[j].matchParmIndex)) {
            if (!(t.Local(f[j].matchParmIndex & 127) & (1u << v)))
                return false;
        } else {
            // Global match values are plain numbers compared for equality, unlike the local ones,
            // which are bit sets.
            const int g = f[j].matchParmIndex;
            if (g >= t.numGlobal || t.global[g] != v)
                return false;
        }
    }
    return true;
}

// Adds the sample's values to the local sets. During gathering a set is thus the union over the
// candidates: samples with values 1 and 3 leave 0x0A, and a phrase waiting on it accepts either.
// The exact pairing is settled later by iSPCH_TestMatchParms.
void PostLocal(Trial &t, VoxPhrase *phrase, const uint8_t *p) {
    PhraseParmInfo *f = iSPCH_Filters(phrase);
    for (int j = 0; j < phrase->numFilters; ++j)
        if (f[j].eventParmIndex == 254 && IsLocal(f[j].matchParmIndex) && p[j] < 32)
            t.AddLocal(f[j].matchParmIndex & 127, 1u << p[j]);
}

// A phrase's filters judge only the parameter bytes its bank has.
bool FiltersFit(VoxPhrase *phrase, int index) {
    const VOXBANKHDR *h = iSPCH_BankHeader(index);
    return h && phrase->numFilters <= (h->parmFlags & 0x7F);
}

bool HasPostFilter(VoxPhrase *phrase) {
    PhraseParmInfo *f = iSPCH_Filters(phrase);
    for (int j = 0; j < phrase->numFilters; ++j)
        if (f[j].eventParmIndex == 254)
            return true;
    return false;
}

// Appends the samples that fit the phrase to the pool and answers how many. Samples in the bank's
// repeat queue are held back; if nothing else fits, the one queued longest ago is used, so a small
// bank can still speak. An answer of 0 makes the caller give up the sentence.
int iSPCH_ChooseSamples(Trial &t, SentencePickInfo &pick, PhrasePickInfo &pp, VoxPhrase *phrase) {
    const int index = pp.bankIndex;
    const VOXBANKHDR *h = iSPCH_BankHeader(index);
    if (!h || !FiltersFit(phrase, index))
        return 0;
    if (!iSPCH_BankHasUsableSamples(phrase, index, t.parms, t.numWords))
        return 0;
    const bool posts = HasPostFilter(phrase);
    // The bank's layout and the ages of its queued samples, once per phrase.
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(h);
    // 256 entries let whatever byte the queue holds serve as an index. 0 means not queued. Sample
    // numbers stop at 254, so entry 255 is never read below.
    uint8_t ages[256] = {};
    if (h->sampleRepeat) {
        const uint8_t *q = bytes + l.repeatOffset;
        const int n = h->sampleRepeat;
        // Byte 0 is the queue's next write position, and walking backwards from it visits the
        // newest entry first. With three entries and position 1, entries 0, 2 and 1 get ages 1, 2
        // and 3.
        int at = q[0] < n ? q[0] : 0;
        for (int age = 1; age <= n; ++age) {
            at = at == 0 ? n - 1 : at - 1;
            // A sample queued twice keeps its smaller, more recent age.
            if (ages[q[1 + at]] == 0)
                ages[q[1 + at]] = static_cast<uint8_t>(age);
        }
    }
    const bool sub = pp.subBankIndex != kNoSubBank;
    const uint32_t stride = static_cast<uint32_t>(l.numParms) + 2;
    int added = 0, fallback = -1, fallbackAge = 0;
    for (int i = 0; i < h->numSamples; ++i) {
        // Sample records follow the 16-byte header; the first two bytes of each are skipped to
        // reach its parameter bytes.
        const uint8_t *p = bytes + 16 + stride * static_cast<uint32_t>(i) + 2;
        if (!iSPCH_MatchSample(t, phrase, p))
            continue;
        // The existence check is needed just for a sub-bank or a bank with cycles; other banks
        // skip the cost.
        if (sub || l.cycles) {
            if (!iSPCH_SampleExists(index, i, pp.subBankIndex))
                continue;
        }
        const int age = ages[i];
        if (age == 0) {
            if (pick.pickIndex < 255) {
                pick.validSamples[pick.pickIndex++] = static_cast<uint8_t>(i);
                ++added;
            }
            // Values of held-back samples are not posted here, since a waiting phrase would then
            // accept values that no candidate carries.
            if (posts)
                PostLocal(t, phrase, p);
        } else if (age > fallbackAge) {
            fallbackAge = age;
            fallback = i;
        }
    }
    if (added == 0 && fallback >= 0 && pick.pickIndex < 255) {
        pick.validSamples[pick.pickIndex++] = static_cast<uint8_t>(fallback);
        ++added;
        if (posts)
            PostLocal(t, phrase, iSPCH_SampleParms(index, fallback));
    }
    return added;
}

// Finds the bank a phrase draws from. A multi bank is selected by type plus a parameter used as
// sub id, an array bank by type alone with the parameter then naming the sub-bank. False means the
// sentence cannot be spoken with these parameters.
bool BankOfPhrase(const Trial &t, VoxPhrase *phrase, PhrasePickInfo &pp) {
    int handle = -1, index = -1;
    pp.subBankIndex = kNoSubBank;
    switch (phrase->bankType) {
    case kBankType_Single:
        index = iSPCH_FindBankByType(phrase->bankID, &handle);
        break;
    case kBankType_Multi:
        index = iSPCH_FindBankByTypeAndSub(phrase->bankID, t.Parm(phrase->bankIDIndex), &handle);
        break;
    case kBankType_Array: {
        index = iSPCH_FindBankByType(phrase->bankID, &handle);
        const uint32_t sub = t.Parm(phrase->bankIDIndex);
        if (!iSPCH_SubBankValid(index, sub))
            index = -1;
        else
            pp.subBankIndex = sub;
        break;
    }
    default:
        break;
    }
    if (index < 0)
        return false;
    pp.bankHandle = handle;
    pp.bankIndex = static_cast<int16_t>(index);
    return true;
}

// True while a filter compares against a local value that no phrase has posted yet, 0 being the
// unposted state. An index beyond the sentence's local values does not wait; it reads 0 and fails
// in iSPCH_MatchSample.
bool WaitsForLocal(const Trial &t, VoxPhrase *phrase) {
    PhraseParmInfo *f = iSPCH_Filters(phrase);
    for (int j = 0; j < phrase->numFilters; ++j) {
        const uint8_t m = f[j].matchParmIndex;
        if (f[j].eventParmIndex == 255 && IsLocal(m) && (m & 127) < t.numLocal && t.Local(m & 127) == 0)
            return true;
    }
    return false;
}

// Gathers candidates for the phrases, putting off those that need a value another phrase posts. If
// phrase 0 waits on phrase 2, pass 0 resolves 1 and 2 and pass 1 resolves 0, so the pool slices
// need not follow phrase order. One phrase without a bank or a sample fails the sentence.
bool iSPCH_SentenceGetChoices(Trial &t, SentencePickInfo &pick) {
    const int n = t.sentence->bitField >> 2;
    // The count comes from six bits and can reach 63, while the arrays hold 12.
    if (n > SPCH_MAX_PHRASES)
        return false;
    for (int i = 0; i < t.numLocal; ++i)
        t.local[i] = 0;
    pick.numPhrases = n;
    pick.pickIndex = 0;
    for (int i = 0; i < n; ++i)
        pick.phrases[i].done = 0;
    // Phrases that wait on each other never resolve, so the bound on passes is what ends the loop
    // for them.
    for (int pass = 0; pass < 200; ++pass) {
        bool waited = false;
        for (int i = 0; i < n; ++i) {
            PhrasePickInfo &pp = pick.phrases[i];
            if (pp.done)
                continue;
            VoxPhrase *phrase = iSPCH_Phrase(t.sentence, i);
            if (WaitsForLocal(t, phrase)) {
                waited = true;
                continue;
            }
            pp.pickStart = static_cast<uint8_t>(pick.pickIndex);
            if (!BankOfPhrase(t, phrase, pp))
                return false;
            const int added = iSPCH_ChooseSamples(t, pick, pp, phrase);
            if (added == 0)
                return false;
            pp.numPicks = static_cast<uint8_t>(added);
            pp.done = 1;
        }
        if (!waited)
            return true;
    }
    return false;
}

// Publishes the picked samples' values as global match values, against which the filters of later
// sentences are compared. It uses pickedIndex, so it must come after the picks are set.
void PostGlobal(Trial &t, const SentencePickInfo &pick) {
    if (!t.global)
        return;
    for (int i = 0; i < pick.numPhrases; ++i) {
        VoxPhrase *phrase = iSPCH_Phrase(t.sentence, i);
        const PhrasePickInfo &pp = pick.phrases[i];
        const uint8_t *p = iSPCH_SampleParms(pp.bankIndex, pick.validSamples[pp.pickedIndex]);
        if (!p)
            continue;
        PhraseParmInfo *f = iSPCH_Filters(phrase);
        for (int j = 0; j < phrase->numFilters; ++j)
            if (f[j].eventParmIndex == 254 && !(f[j].matchParmIndex & 0x80) &&
                f[j].matchParmIndex < t.numGlobal)
                t.global[f[j].matchParmIndex] = p[j];
    }
}

// Checks whether the picked samples agree on the local match values. The values are rebuilt from
// zero, now from one sample per phrase: a pick with value 3 sets the word to 0x08, and a phrase
// comparing against it must have picked a 3 as well.
bool iSPCH_TestMatchParms(Trial &t, SentencePickInfo &pick) {
    for (int i = 0; i < t.numLocal; ++i)
        t.local[i] = 0;
    for (int i = 0; i < pick.numPhrases; ++i)
        pick.phrases[i].done = 0;
    // When phrases wait on ones later in the list, a chain may settle just one phrase per pass
    // from its end, so the bound grows with the number of phrases.
    for (int pass = 0; pass <= pick.numPhrases; ++pass) {
        bool all = true;
        for (int i = 0; i < pick.numPhrases; ++i) {
            PhrasePickInfo &pp = pick.phrases[i];
            if (pp.done)
                continue;
            pp.done = 1;
            const uint8_t *p = iSPCH_SampleParms(pp.bankIndex, pick.validSamples[pp.pickedIndex]);
            if (!p)
                return false;
            VoxPhrase *phrase = iSPCH_Phrase(t.sentence, i);
            PhraseParmInfo *f = iSPCH_Filters(phrase);
            for (int j = 0; j < phrase->numFilters; ++j) {
                const uint8_t m = f[j].matchParmIndex;
                if (!IsLocal(m) || (m & 127) >= t.numLocal)
                    continue;
                if (f[j].eventParmIndex == 255) {
                    const uint32_t w = t.Local(m & 127);
                    if (w == 0) {
                        // The phrase is tried again in the next pass, but its remaining filters
                        // still run now, so it can post a value while waiting for another.
                        pp.done = 0;
                        all = false;
                        continue;
                    }
                    if (p[j] >= 32 || !(w & (1u << p[j])))
                        return false;
                } else if (f[j].eventParmIndex == 254) {
                    // Assigned, not added: left-over bits from another sample would make a wrong
                    // pairing pass.
                    t.SetLocal(m & 127, p[j] < 32 ? 1u << p[j] : 0);
                }
            }
        }
        if (all)
            return true;
    }
    // Values that wait on each other in a cycle never settle.
    return false;
}

// Settles one sample per phrase. Without local match values the phrases are independent and each
// gets a random draw. Otherwise the slices are shuffled and the combinations tried in turn until
// one agrees; slices of 2 and 3 samples give at most 6 trials.
bool iSPCH_SentenceMakeChoice(Trial &t, SentencePickInfo &pick) {
    const int n = pick.numPhrases;
    if (t.sentence->numMatchParms == 0) {
        for (int i = 0; i < n; ++i) {
            PhrasePickInfo &pp = pick.phrases[i];
            if (pp.numPicks == 0)
                return false;
            // The bank index serves as the history handle of the draw; the shuffle further down
            // passes -1 and leaves the history alone.
            pp.pickedIndex = static_cast<uint8_t>(pp.pickStart + iSPCH_Random(pp.numPicks, pp.bankIndex));
        }
        PostGlobal(t, pick);
        return true;
    }
    for (int i = 0; i < n; ++i) {
        PhrasePickInfo &pp = pick.phrases[i];
        if (pp.numPicks == 0)
            return false;
        uint8_t *c = pick.validSamples + pp.pickStart;
        // Shuffles the slice in place, from the back, swapping each entry with one at or before
        // it. The fixed order of trials below is then still a random choice.
        for (int k = pp.numPicks; k >= 2; --k) {
            const uint32_t j = iSPCH_Random(static_cast<uint32_t>(k), -1);
            const uint8_t tmp = c[k - 1];
            c[k - 1] = c[j];
            c[j] = tmp;
        }
        pp.pickedIndex = pp.pickStart;
    }
    bool found = false;
    while (!found) {
        if (iSPCH_TestMatchParms(t, pick)) {
            found = true;
            break;
        }
        // Counts like an odometer: the last phrase moves fastest, and a phrase that runs out
        // returns to its start and moves the one before it. i drops below 0 once the combinations
        // are used up.
        int i = n - 1;
        for (; i >= 0; --i) {
            PhrasePickInfo &pp = pick.phrases[i];
            if (++pp.pickedIndex < pp.pickStart + pp.numPicks)
                break;
            pp.pickedIndex = pp.pickStart;
        }
        if (i < 0)
            break;
    }
    PostGlobal(t, pick);
    return found;
}

// Stores the pick as the channel's choice, replacing and releasing the old one. If the copy cannot
// be allocated the choice stays empty, and iSPCH_PlayChosen answers 0 for it.
void iSPCH_SaveChosenSentence(int channel, VoxEvent *event, VoxSentence *sentence, int num,
                              const uint32_t *parms, int numWords, const SentencePickInfo &pick) {
    iSPCH_ClearChoice(channel);
    const int words = event->numParms + 1;
    auto *copy = static_cast<uint32_t *>(gSpch.alloc ? gSpch.alloc(4 * words) : nullptr);
    if (!copy)
        return;
    EventChoice &c = gSpch.choice[channel];
    c.event = event;
    c.sentence = sentence;
    c.sentenceNum = static_cast<uint8_t>(num);
    // The copy has the length the event declares: words missing from the block become 0 and
    // surplus ones are dropped.
    for (int k = 0; k < words; ++k)
        copy[k] = k < numWords ? parms[k] : 0;
    c.memParms = copy;
    c.numParmWords = words;
    c.validChoice = 1;
    for (int i = 0; i < pick.numPhrases; ++i) {
        const PhrasePickInfo &pp = pick.phrases[i];
        c.phrases[i] =
            PhraseChoice{pp.bankHandle, pp.subBankIndex, pp.bankIndex, pick.validSamples[pp.pickedIndex]};
    }
    c.numPhrases = static_cast<uint8_t>(pick.numPhrases);
}

// Packs a sentence's rule bytes with byte 0 on top, so rule r lands in bit 31 - r, as in the rule
// state built by iSPCH_ChooseSentence. Bytes 0x80 0x01 give 0x80010000, rules 0 and 15. More than
// four bytes give 0, which leaves the sentence without rule conditions.
uint32_t RuleWord(const uint8_t *bytes, uint32_t ruleBytes) {
    if (ruleBytes > 4)
        return 0;
    uint32_t w = 0;
    for (uint32_t k = 0; k < ruleBytes; ++k)
        w |= static_cast<uint32_t>(bytes[k]) << (24 - 8 * k);
    return w;
}

// A weighted random order of the event's sentences without repetition,
// zero weights last; answers the count.
int iSPCH_OrderSentences(VoxEvent *event, uint8_t *order) {
    const int numSentences = event->numSentences;
    uint32_t weight[255];
    uint32_t sum = 0;
    for (int s = 0; s < numSentences; ++s) {
        const uint8_t e = iSPCH_Sentence(event, s)->expWeight;
        // The largest weight is 31 << 14 = 507904, so the sum over 255 sentences stays within 32
        // bits.
        weight[s] = (e & 31u) << (2 * (e >> 5));
        sum += weight[s];
    }
    int count = 0;
    while (sum > 0) {
        // Signed and wider than the weights, so that subtracting them can go below zero. With
        // weights 3, 0, 1 a draw of 3 goes 0, 0, -1 and takes sentence 2; the next draw, from
        // 0..2, takes sentence 0.
        int64_t d = iSPCH_Random(sum, -1);
        for (int s = 0; s < numSentences; ++s) {
            d -= weight[s];
            if (d < 0) {
                order[count++] = static_cast<uint8_t>(s);
                sum -= weight[s];
                weight[s] = 0;
                break;
            }
        }
    }
    // Reads the record again, because weight[] is now 0 for the drawn sentences too. The two
    // groups do not overlap, so order needs at most one entry per sentence.
    for (int s = 0; s < numSentences; ++s)
        if ((iSPCH_Sentence(event, s)->expWeight & 31) == 0)
            order[count++] = static_cast<uint8_t>(s);
    return count;
}

} // namespace

void iSPCH_ClearChoice(int channel) {
    if (channel < 0 || channel >= SPCH_NUM_CHANNELS)
        return;
    EventChoice &c = gSpch.choice[channel];
    if (c.memParms && gSpch.release)
        gSpch.release(c.memParms);
    c = EventChoice{};
    // Zero is a usable bank index, so an empty phrase is marked with -1.
    for (PhraseChoice &p : c.phrases)
        p = PhraseChoice{-1, kNoSubBank, -1, 0};
}

// Tries the event's sentences in weighted random order and stores the first that passes its
// frequency, contexts, rules, exact match and sample picks. The parameter block is read and
// copied, not kept, so the caller still owns it.
int iSPCH_ChooseSentence(uint32_t *parms, int numWords) {
    if (!parms || numWords < 1)
        return 0;
    const EventSpec spec = parms[0];
    VoxEvent *event = iSPCH_FindEvent(spec);
    const int channel = iSPCH_ChannelOfSpec(spec);
    if (!event || channel < 0)
        return 0;
    const VOXINGAME &g = gSpch.inGame[channel];
    const int limit = event->numRowContexts & 15;
    // With a limit of 2 the event is refused after two plays in a row, until another event has
    // played on the channel. The run is counted in iSPCH_PlayChosen, so choosing alone does not
    // use it up.
    if (event->ID == SPCH_SpecEventID(g.lastEventSpec) && limit > 0 && g.numEventTimes >= limit)
        return 0;
    const EventParts parts = iSPCH_EventParts(event);
    const int datID = SPCH_SpecDatID(spec);
    Trial t{parms, numWords, nullptr, nullptr, 0, nullptr, 0};
    t.global = iSPCH_GlobalMatchParms(spec, &t.numGlobal);

    // Rule state: rules with a parameter first, then those without.
    uint32_t settings = 0, ignore = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < event->numRules && r < 32; ++r) {
            const uint8_t *rule = parts.rules + 3 * r;
            if ((rule[1] != 0) != (pass == 0))
                continue;
            const uint32_t bit = 1u << (31 - r);
            // Each call gets a fresh copy, so a callback writing through the pointer cannot change
            // the spec for the rules after it.
            EventSpec s = spec;
            const int answer =
                gSpch.callbacks.testRule
                    ? gSpch.callbacks.testRule(&s, rule[0], rule[1] ? t.Parm(rule[1]) : 0, datID)
                    : -1;
            // A positive answer sets the rule, 0 leaves it unset and a negative one removes it
            // from the comparison. Without a callback every rule tested here is ignored.
            if (answer > 0)
                settings |= bit;
            else if (answer < 0)
                ignore |= bit;
        }

    // A weighted order without repetition, zero weights last.
    const int numSentences = event->numSentences;
    uint8_t order[255];
    const int count = iSPCH_OrderSentences(event, order);
    if (numSentences == 0)
        return -1;

    uint32_t validMask = 0;
    // Bit k says whether parameter k + 1 carries a value. A game value of 5 followed by a bank id
    // of 0xFFFFFFFF gives mask 0x0001, and just sentences whose stored mask equals it can be used.
    if (event->flags & kEventFlag_ExactMatch)
        for (int k = 0; k < 16; ++k) {
            const uint32_t type = (parts.exactTypes >> (2 * k)) & 3;
            const uint32_t w = t.Parm(k + 1);
            if ((type == kExactMatch_GameValue && w != 0) || (type == kExactMatch_BankID && w != 0xFFFFFFFFu))
                validMask |= 1u << k;
        }

    for (int o = 0; o < count; ++o) {
        const int s = order[o];
        VoxSentence *sentence = iSPCH_Sentence(event, s);
        // A frequency of 0 rules the sentence out and 100 or more lets it through each time.
        if (iSPCH_Random(100, -1) >= sentence->frequency)
            continue;
        const uint32_t *ctx = iSPCH_SentenceContexts(sentence);
        bool ok = true;
        for (int k = 0; k < parts.numRowContexts && k < sentence->numContexts && ok; ++k) {
            uint32_t mask;
            // Copied bytewise, so the masks in the packed data need no alignment. A mask of 0
            // accepts any context.
            std::memcpy(&mask, ctx + k, 4);
            if (mask != 0 && !(mask & t.Parm(parts.rowContexts[3 * k + 1])))
                ok = false;
        }
        if (!ok)
            continue;
        const uint32_t S = RuleWord(parts.settings + s * parts.ruleBytes, parts.ruleBytes);
        // F selects the rules the sentence cares about and S the state it wants. F = 0xC0000000
        // with S = 0x80000000 needs rule 0 set and rule 1 unset; rules that were ignored drop out
        // of F.
        const uint32_t F = RuleWord(parts.flags + s * parts.ruleBytes, parts.ruleBytes) & ~ignore;
        if ((F & settings) != (S & F))
            continue;
        if (event->flags & kEventFlag_ExactMatch) {
            uint16_t m;
            std::memcpy(&m, parts.exactMasks + 2 * s, 2);
            if (m != validMask)
                continue;
        }
        const RuleStatus status = static_cast<RuleStatus>(sentence->bitField & 3);
        if (status == kRuleStatus_Never || status == kRuleStatus_NeverToo)
            continue;
        SentencePickInfo pick;
        t.sentence = sentence;
        t.local = iSPCH_SentenceMatchParms(sentence);
        t.numLocal = sentence->numMatchParms;
        if (!iSPCH_SentenceGetChoices(t, pick) || !iSPCH_SentenceMakeChoice(t, pick))
            continue;
        iSPCH_SaveChosenSentence(channel, event, sentence, s, parms, numWords, pick);
        return 1;
    }
    return 0;
}

// Chooses a sentence for a queued event. On failure the reparm callback gets the slot's own block,
// so words it changes there hold for the next attempt.
int iSPCH_ChooseSingleSentence(int slot) {
    if (slot < 0 || slot >= SPCH_NUM_SLOTS)
        return 0;
    VoxEventItem &item = gSpch.pending.items[slot];
    if (!item.memParms)
        return 0;
    int r = iSPCH_ChooseSentence(item.memParms, item.numParmWords);
    if (r > 0)
        return 1;
    if (r < 0 || !gSpch.callbacks.reparm)
        return 0;
    // A negative answer gives up, 0 allows one last attempt and a positive one allows more. The
    // loop has no limit of its own and relies on the callback to end it.
    for (int retry = 0;; ++retry) {
        const int answer = gSpch.callbacks.reparm(retry, item.memParms);
        if (answer < 0)
            return 0;
        if (iSPCH_ChooseSentence(item.memParms, item.numParmWords) > 0)
            return 1;
        if (answer == 0)
            return 0;
    }
}
