// Speech event databases: checking, binding, lookups and the registry
// client through which game modules raise events.

#include "spch/source/library/cmn/spchi.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Validates speech event images, binds them to channels and finds events inside them by their
// spec. SPCH_AddEventDB runs the full check first, because the lookups afterwards follow the
// image's offsets without testing them again. It then takes a free slot in gSpch.dat and
// subscribes the image's binding records with the registry. When a subscribed function fires,
// RuriClient works back from the record to the event and queues it through iSPCH_AddEvent. The
// checker and iSPCH_EventParts walk the same packed layout, so a change to one needs the same
// change in the other.
inline uint32_t Pad4(uint32_t n) {
    return (n + 3) & ~3u;
}

// Copies the bytes out, so the source needs no particular alignment.
template <class T> T Read(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Carries the image's bounds and the findings of one check. The methods are const, so what they
// collect is mutable.
struct Checker {
    const uint8_t *base;
    uint32_t size;
    char *problem;
    int problemSize;
    mutable uint32_t recordsEnd; // end of the furthest record: the bindings follow it
    // The bytes the library reads as records, and the sentence-local match
    // words it writes while choosing: a write may land on no record.
    mutable std::vector<uint8_t> read;
    mutable std::vector<uint32_t> written; // offset, length pairs
    void Reach(uint32_t end) const {
        if (end > recordsEnd)
            recordsEnd = end;
    }
    // Does no bounds check of its own: callers pass the range through Fits first. The byte map is
    // created on first use.
    void Record(uint32_t off, uint32_t len) const {
        if (read.size() != size)
            read.assign(size, 0);
        std::memset(read.data() + off, 1, len);
    }
    // The first written range that covers a record byte, or -1.
    long Overlap() const {
        if (read.empty())
            return -1;
        // Running totals let each range be tested with one comparison, since equal totals at both
        // ends mean no record byte between them. With a record in bytes 4 to 7, a range of 4 bytes
        // at 6 has totals 2 and 4, so it overlaps.
        std::vector<uint32_t> marked(size + 1, 0);
        for (uint32_t i = 0; i < size; ++i)
            marked[i + 1] = marked[i] + read[i];
        for (size_t k = 0; k < written.size(); k += 2)
            if (marked[written[k] + written[k + 1]] != marked[written[k]])
                return static_cast<long>(written[k]);
        return -1;
    }

    // Returns false so that a check can report and leave in one statement; a null problem buffer
    // just drops the text.
    bool Fail(const char *what, long a, long b = 0) const {
        if (problem && problemSize > 0)
            std::snprintf(problem, static_cast<size_t>(problemSize), what, a, b);
        return false;
    }
    // Subtracting instead of adding keeps a huge offset from wrapping: 0xFFFFFFF0 + 0x20 would
    // come out as 0x10 and seem to fit.
    bool Fits(uint32_t off, uint32_t len) const { return off <= size && len <= size - off; }
};

bool CheckSentence(const Checker &c, uint32_t at, int e, int s) {
    // The fixed part has to fit before the counts that give the full length can be read from it.
    if (!c.Fits(at, 8))
        return c.Fail("event %ld sentence %ld lies outside the image", e, s);
    const auto *sen = reinterpret_cast<const VoxSentence *>(c.base + at);
    const uint32_t numPhrases = sen->bitField >> 2;
    const uint32_t len = 8 + Pad4(numPhrases) + 4u * sen->numContexts + 4u * sen->numMatchParms;
    if (!c.Fits(at, len))
        return c.Fail("event %ld sentence %ld runs past the image's end", e, s);
    c.Reach(at + len);
    // The match words are the sentence's tail. They go on the written list, not into the record
    // map, or each sentence would overlap itself.
    const uint32_t words = 4u * sen->numMatchParms;
    c.Record(at, len - words);
    if (words) {
        c.written.push_back(at + len - words);
        c.written.push_back(words);
    }
    for (uint32_t i = 0; i < numPhrases; ++i) {
        // A phrase offset is one byte counting 4-byte words from the sentence's start, so a phrase
        // begins at most 1020 bytes in.
        const uint32_t ph = at + 4u * c.base[at + 8 + i];
        if (!c.Fits(ph, 8))
            return c.Fail("event %ld sentence %ld has a phrase outside the image", e, s);
        const auto *phrase = reinterpret_cast<const VoxPhrase *>(c.base + ph);
        if (phrase->numFilters < 0 || !c.Fits(ph + 8, 8u * static_cast<uint32_t>(phrase->numFilters)))
            return c.Fail("event %ld sentence %ld has a phrase whose filters run past the image", e, s);
        c.Reach(ph + 8 + 8u * static_cast<uint32_t>(phrase->numFilters));
        c.Record(ph, 8 + 8u * static_cast<uint32_t>(phrase->numFilters));
    }
    return true;
}

bool CheckEvent(const Checker &c, uint32_t at, int e) {
    if (!c.Fits(at, 12))
        return c.Fail("event %ld lies outside the image (offset %ld)", e, at);
    const auto *ev = reinterpret_cast<const VoxEvent *>(c.base + at);
    if (ev->numParms < 0)
        return c.Fail("event %ld has a negative parameter count %ld", e, ev->numParms);
    // One bit per rule, rounded up to whole bytes: 9 rules take 2.
    const uint32_t ruleBytes = (ev->numRules + 7u) / 8u;
    uint32_t p = at + 12;
    const uint32_t sentenceTable = p;
    p += Pad4(2u * ev->numSentences);
    p += Pad4(3u * ev->numRules);
    // The factor 2 covers two bit tables per event, settings and flags, padded together as one
    // block.
    p += Pad4(2u * ev->numSentences * ruleBytes);
    p += Pad4(3u * (ev->numRowContexts >> 4));
    if (ev->flags & kEventFlag_ExactMatch)
        p += Pad4(4 + 2u * ev->numSentences);
    // This has to pass before the follow group is looked at, because it bounds p for the read of
    // the group's count byte.
    if (!c.Fits(at, p - at))
        return c.Fail("event %ld runs past the image's end (%ld bytes)", e, p - at);
    if (ev->flags & kEventFlag_Follow) {
        // The group's length depends on its own first byte, so two bytes are tested first and then
        // the whole: a count of 2 gives 6 bytes, padded to 8.
        if (!c.Fits(p, 2) || !c.Fits(p, Pad4(2 + 2u * c.base[p])))
            return c.Fail("event %ld's follow group runs past the image's end", e);
        p += Pad4(2 + 2u * c.base[p]);
    }
    c.Reach(p);
    c.Record(at, p - at);
    for (int s = 0; s < ev->numSentences; ++s) {
        // Sentence offsets count 4-byte words from the event, not from the image.
        const uint32_t off = at + 4u * Read<uint16_t>(c.base + sentenceTable + 2u * s);
        if (!CheckSentence(c, off, e, s))
            return false;
    }
    return true;
}

} // namespace

const uint16_t *iSPCH_EventTable(const VoxData *d) {
    return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(d) + 24);
}

// The global match bytes follow the padded event table. With 5 events that is 24 + 12 = 36.
static uint32_t GlobalMatchOffset(const VoxData *d) {
    return 24 + Pad4(2u * d->numEvents);
}

int SPCH_CheckEventDB(const void *image, int size, char *problem, int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    Checker c{static_cast<const uint8_t *>(image),
              static_cast<uint32_t>(size < 0 ? 0 : size),
              problem,
              problemSize,
              0,
              {},
              {}};
    if (!image || size < 24)
        return c.Fail("the image of %ld bytes is shorter than its header", size), 0;
    if (reinterpret_cast<uintptr_t>(image) & 3)
        return c.Fail("the image is not 4-byte aligned (%ld)", 0), 0;
    const auto *d = static_cast<const VoxData *>(image);
    if (Read<uint16_t>(c.base) != 0x1503)
        return c.Fail("revision 0x%04lx, not 0x1503", Read<uint16_t>(c.base)), 0;
    const uint32_t gm = GlobalMatchOffset(d);
    if (!c.Fits(gm, d->numGlobalMatchParms))
        return c.Fail("its event table of %ld entries runs past the image's end", d->numEvents), 0;
    c.Reach(gm + d->numGlobalMatchParms);
    // The library writes into the global match values and the bindings:
    // neither may lie over a record.
    for (int e = 0; e < d->numEvents; ++e) {
        const uint32_t at = 4u * iSPCH_EventTable(d)[e];
        // Keeps events clear of the global match bytes, which SPCH_ClearMatchParmSettings
        // overwrites.
        if (at < gm + d->numGlobalMatchParms)
            return c.Fail("event %ld lies over the image's header or tables (offset %ld)", e, at), 0;
        if (!CheckEvent(c, at, e))
            return 0;
    }
    // This waits until every event has been walked, since a later record may cover an earlier
    // sentence's words.
    if (const long w = c.Overlap(); w >= 0)
        return c.Fail("a sentence's match words at %ld lie over a record", w), 0;
    // Only an unresolved table is checked, because Subscribe replaces the name offsets in it with
    // resolved pointers.
    if (d->ruriOffset != 0 && !d->ruriResolved) {
        const uint32_t ruri = static_cast<uint32_t>(d->ruriOffset);
        // The table must start at or after the end of the furthest record, since Subscribe writes
        // into it, and needs 32 bytes per event.
        if (ruri < c.recordsEnd || (ruri & 3) || !c.Fits(ruri, 32u * d->numEvents))
            return c.Fail("its binding table at %ld lies outside the image", d->ruriOffset), 0;
        const uint32_t names = ruri + 32u * d->numEvents;
        for (int e = 0; e < d->numEvents; ++e) {
            const uint32_t name = Read<uint32_t>(c.base + ruri + 32u * e);
            // The first test keeps the length given to memchr from wrapping; the second makes sure
            // the name ends inside the image.
            if (name >= c.size - names || !std::memchr(c.base + names + name, 0, c.size - names - name))
                return c.Fail("binding %ld's name lies outside the image or has no end", e), 0;
        }
    }
    return 1;
}

void SPCH_GetEventDatInfo(const void *image, uint8_t *projectID, uint8_t *datID) {
    const auto *d = static_cast<const VoxData *>(image);
    if (projectID)
        *projectID = d->projectID;
    if (datID)
        *datID = d->datID;
}

// Sets the global match bytes of every database on the channel to 0xFF, so binding a second
// database to a channel also resets those of the first.
void SPCH_ClearMatchParmSettings(int channel) {
    for (EventDatInfo &info : gSpch.dat) {
        if (!info.image || info.channel != channel)
            continue;
        auto *base = reinterpret_cast<uint8_t *>(info.image);
        std::memset(base + GlobalMatchOffset(info.image), 0xFF, info.image->numGlobalMatchParms);
    }
}

namespace {

// The client data of each subscription is its own binding record; the
// image that holds it gives the event.
void RuriClient(Ruri::Parameter *params, void *data) {
    const auto *rec = static_cast<const uint8_t *>(data);
    for (const EventDatInfo &info : gSpch.dat) {
        if (!info.image || info.image->ruriOffset == 0)
            continue;
        const auto *table = reinterpret_cast<const uint8_t *>(info.image) + info.image->ruriOffset;
        // Finds the owner by address: the record must lie inside this image's binding table.
        if (rec < table || rec >= table + 32u * info.image->numEvents)
            continue;
        // Binding records and event table entries run in parallel, so a record 64 bytes into the
        // table belongs to event 2.
        const int i = static_cast<int>((rec - table) / 32);
        const auto *base = reinterpret_cast<const uint8_t *>(info.image);
        const auto *ev = reinterpret_cast<const VoxEvent *>(base + 4u * iSPCH_EventTable(info.image)[i]);
        const EventSpec spec = SPCH_MakeEventSpec(info.image->projectID, info.image->datID, ev->ID);
        const VoxEvent *found = iSPCH_FindEvent(spec);
        if (!found || !gSpch.alloc)
            return;
        const int n = found->numParms;
        // The block holds the spec followed by one word per parameter, hence n + 1 words.
        auto *block = static_cast<uint32_t *>(gSpch.alloc(4 * (n + 1)));
        if (!block)
            return;
        block[0] = spec;
        // An event structure is at most 16 bytes: copy no more than that.
        constexpr int kMaxStructWords = 4;
        // An event with 6 parameters gets four copied words, and the last two are 0.
        for (int k = 0; k < n; ++k)
            block[1 + k] = (params && k < kMaxStructWords) ? static_cast<uint32_t>(params[k].intVal) : 0;
        // Once the queue accepts the block it is no longer ours; a refused block is released here
        // or it would leak.
        if (!iSPCH_AddEvent(block, n + 1))
            gSpch.release(block);
        return;
    }
}

void Subscribe(VoxData *d) {
    // Resolving works in place, so a second pass would read pointers as name offsets. The flag set
    // at the end prevents that.
    if (!d || d->ruriOffset == 0 || d->ruriResolved)
        return;
    auto *base = reinterpret_cast<uint8_t *>(d);
    auto *recs = reinterpret_cast<RURI_Data *>(base + d->ruriOffset);
    // The name strings start right behind the last record.
    char *names = reinterpret_cast<char *>(recs + d->numEvents);
    const uint32_t fn = Ruri::ClientFunctionId(RuriClient);
    for (int i = 0; i < d->numEvents; ++i) {
        RURI_Data &r = recs[i];
        r.interfaceID.pString.set(names + r.interfaceID.pString.Offset);
        r.handle = Ruri::FunctionHandle{};
        // The handle is built from the interface ID, so the name has to be resolved first.
        r.handle.Set(&r.interfaceID);
        r.client = Ruri::FunctionClient{};
        r.client.pClientFunc = fn;
        // The record passes itself as client data, which is how RuriClient can tell which event
        // fired.
        r.client.pClientData.set(&r);
        Ruri::Function::Subscribe(&r.handle, &r.client);
    }
    d->ruriResolved = 1;
}

void Refuse(const char *problem) {
    std::printf("SPCH: speech database refused: %s\n", problem);
}

} // namespace

int SPCH_AddEventDB(void *image, int size, int channel) {
    if (channel < 0 || channel >= SPCH_NUM_CHANNELS)
        return 0;
    char problem[128];
    if (!SPCH_CheckEventDB(image, size, problem, sizeof(problem))) {
        Refuse(problem);
        return 0;
    }
    auto *d = static_cast<VoxData *>(image);
    // Both the first and the last byte are tested, so an image that begins in the arena but runs
    // out of it is refused.
    if (d->ruriOffset != 0 && !d->ruriResolved &&
        (!bArenaContains(image) || !bArenaContains(static_cast<uint8_t *>(image) + size - 1))) {
        Refuse("an image with bindings must lie in the arena");
        return 0;
    }
    // Lookups take the first image with a matching project and dat ID, so a second one with the
    // same pair could never be reached.
    for (const EventDatInfo &info : gSpch.dat)
        if (info.image && info.image->datID == d->datID && info.image->projectID == d->projectID)
            return 0;
    int slot = -1;
    for (int i = 0; i < SPCH_NUM_DATABASES && slot < 0; ++i)
        if (!gSpch.dat[i].image)
            slot = i;
    if (slot >= 0)
        gSpch.dat[slot] = EventDatInfo{d, size, channel};
    // Comes after the slot is filled, so the new image's match bytes are reset too. With a full
    // table the channel's other databases are still reset, although the call returns 0.
    SPCH_ClearMatchParmSettings(channel);
    if (slot < 0)
        return 0;
    Subscribe(d);
    return 1;
}

// Uses only the project and dat parts of the spec, so any event ID leads to the same slot.
int iSPCH_FindDat(EventSpec spec) {
    for (int i = 0; i < SPCH_NUM_DATABASES; ++i) {
        const VoxData *d = gSpch.dat[i].image;
        if (d && d->datID == SPCH_SpecDatID(spec) && d->projectID == SPCH_SpecProjectID(spec))
            return i;
    }
    return -1;
}

// Scans the event table in order, so IDs need not be sorted and the first match wins. Null means
// either no such database or no such event.
VoxEvent *iSPCH_FindEvent(EventSpec spec) {
    const int i = iSPCH_FindDat(spec);
    if (i < 0)
        return nullptr;
    VoxData *d = gSpch.dat[i].image;
    auto *base = reinterpret_cast<uint8_t *>(d);
    for (int e = 0; e < d->numEvents; ++e) {
        auto *ev = reinterpret_cast<VoxEvent *>(base + 4u * iSPCH_EventTable(d)[e]);
        if (ev->ID == SPCH_SpecEventID(spec))
            return ev;
    }
    return nullptr;
}

int iSPCH_ChannelOfSpec(EventSpec spec) {
    const int i = iSPCH_FindDat(spec);
    return i < 0 ? -1 : gSpch.dat[i].channel;
}

// The pointer leads into the bound image, so writes through it change the image. An unknown
// database gives null and a count of 0.
uint8_t *iSPCH_GlobalMatchParms(EventSpec spec, int *count) {
    const int i = iSPCH_FindDat(spec);
    if (i < 0) {
        if (count)
            *count = 0;
        return nullptr;
    }
    VoxData *d = gSpch.dat[i].image;
    if (count)
        *count = d->numGlobalMatchParms;
    return reinterpret_cast<uint8_t *>(d) + GlobalMatchOffset(d);
}

// Turns the packed event into pointers by adding up the padded table sizes. Exact-match and follow
// fields stay null or 0 when their flag is off.
EventParts iSPCH_EventParts(const VoxEvent *e) {
    EventParts p{};
    const auto *base = reinterpret_cast<const uint8_t *>(e);
    uint32_t at = 12;
    p.sentences = reinterpret_cast<const uint16_t *>(base + at);
    at += Pad4(2u * e->numSentences);
    p.rules = base + at;
    at += Pad4(3u * e->numRules);
    p.ruleBytes = (e->numRules + 7u) / 8u;
    p.settings = base + at;
    // The second bit table follows the first without padding: 3 sentences with 9 rules use 6 bytes
    // for settings, and the flags start 6 bytes later.
    p.flags = base + at + e->numSentences * p.ruleBytes;
    at += Pad4(2u * e->numSentences * p.ruleBytes);
    p.numRowContexts = e->numRowContexts >> 4;
    p.rowContexts = base + at;
    at += Pad4(3u * static_cast<uint32_t>(p.numRowContexts));
    if (e->flags & kEventFlag_ExactMatch) {
        std::memcpy(&p.exactTypes, base + at, 4);
        p.exactMasks = base + at + 4;
        at += Pad4(4 + 2u * e->numSentences);
    }
    if (e->flags & kEventFlag_Follow) {
        p.followCount = base[at];
        // Entries begin after the count byte and one more byte, matching the 2 in the checker's
        // size.
        p.follow = base + at + 2;
    }
    return p;
}

// The caller must keep s below numSentences; beyond it the offset would come from other tables.
VoxSentence *iSPCH_Sentence(VoxEvent *e, int s) {
    const EventParts p = iSPCH_EventParts(e);
    uint16_t off;
    std::memcpy(&off, p.sentences + s, 2);
    return reinterpret_cast<VoxSentence *>(reinterpret_cast<uint8_t *>(e) + 4u * off);
}

VoxPhrase *iSPCH_Phrase(VoxSentence *s, int i) {
    auto *base = reinterpret_cast<uint8_t *>(s);
    return reinterpret_cast<VoxPhrase *>(base + 4u * base[8 + i]);
}

// The contexts start after the padded phrase offset bytes: 5 phrases put them at 8 + 8 = 16.
uint32_t *iSPCH_SentenceContexts(VoxSentence *s) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(s) + 8 + Pad4(s->bitField >> 2));
}

// Points at the same tail that CheckSentence lists as written, numMatchParms words long.
uint32_t *iSPCH_SentenceMatchParms(VoxSentence *s) {
    return iSPCH_SentenceContexts(s) + s->numContexts;
}
