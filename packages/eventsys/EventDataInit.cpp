/*
 * Turns the references stored in sequencer data records into arena offsets, in place, after first
 * checking the whole group tree. RunResolvers walks the tree once or twice; for each group the
 * Resolver hands the records to ResolveData, which picks a function by record type, and that
 * function feeds its reference fields to ResolveReference. A non-zero delta means the fields
 * already hold offsets that only need shifting, while 0 means they hold record tags to look up.
 * The mode, the delta and the first refusal are shared globals, so only one run may be under way
 * at a time.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Nokra/FastMem.hpp"
#include "eventsys/EventData.hpp"
#include "Generated/QueryDefs.hpp"
#include "eventsys/EventRegistry.hpp"
#include "eventsys/EventSeqData.hpp"

namespace EventSys {

void *DynamicData::operator new(size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "EventSys::DynamicData");
}

void DynamicData::operator delete(void *p, size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "EventSys::DynamicData");
}

namespace Data {

uint32_t gDeltaAddress = 0;
bool gResolving = false;

namespace {

constexpr int kMaxResolvers = 16;
TagResolverNode gDataResolverMap[kMaxResolvers];
int gNumResolvers = 0;
bool gResolversReady = false;

// While this is set, the resolver functions may refuse a record but must not write to it.
bool gChecking = false;
bool gRefused = false;
char gRefusal[192];

uint32_t *MutableWords(const Pipe::Data *d) {
    return static_cast<uint32_t *>(d->GetData());
}

// Room for `words` 32-bit words at the start of the payload.
bool Holds(const Pipe::Data *d, uint64_t words) {
    // The count is 64-bit so that a caller's 3 + n * 2 cannot wrap for a huge n and pass the test.
    if (d->GetBytes() >= words * 4)
        return true;
    Refuse(d, "is shorter than its counts say");
    return false;
}

// The record a stored reference names, or null; `self` when it names the group.
const Pipe::Data *Target(const Pipe::Group *group, uint32_t value, bool *self) {
    *self = false;
    if (value == 0)
        return nullptr;
    Pipe::Data *d = group->GetDataArray(), *end = group->DataEnd();
    if (gDeltaAddress != 0) {
        uint32_t moved = value + gDeltaAddress;
        if (moved == bArenaOffset(group)) {
            *self = true;
            return nullptr;
        }
        for (; d && d != end; ++d) {
            if (d->GetBytes() > 0 && bArenaOffset(d->GetData()) == moved)
                return d;
        }
        return nullptr;
    }
    if (value == 0xFFFFFFFFu) {
        *self = true;
        return nullptr;
    }
    const Pipe::Data *t = group->DataLocateTag(value);
    return t == end ? nullptr : t;
}

// w[0] is a text reference and w[1] the count n; from w[3] on come n words left as they are, then
// n system references. With n = 2 the references are w[5] and w[6], and the record needs 7 words,
// or 28 bytes.
void ResolveEngine(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 3))
        return;
    uint32_t *w = MutableWords(d);
    uint32_t n = w[1];
    if (!Holds(d, 3 + uint64_t(n) * 2))
        return;
    ResolveReference(g, d, &w[0], 0);
    for (uint32_t i = 0; i < n; ++i)
        ResolveReference(g, d, &w[3 + n + i], kTagSystem);
}

// Same shape as an engine record, except that the count is w[2], w[0] is left alone and the
// references name states.
void ResolveSystem(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 3))
        return;
    uint32_t *w = MutableWords(d);
    uint32_t n = w[2];
    if (!Holds(d, 3 + uint64_t(n) * 2))
        return;
    for (uint32_t i = 0; i < n; ++i)
        ResolveReference(g, d, &w[3 + n + i], kTagState);
}

// After four header words come n words left alone, then n pairs whose second word names an action.
// With n = 2 those references are w[7] and w[9], in a record of at least 10 words.
void ResolveState(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 4))
        return;
    uint32_t *w = MutableWords(d);
    uint32_t n = w[0];
    if (!Holds(d, 4 + uint64_t(n) * 3))
        return;
    ResolveReference(g, d, &w[1], kTagFilter);
    ResolveReference(g, d, &w[2], kTagAction);
    for (uint32_t i = 0; i < n; ++i)
        ResolveReference(g, d, &w[4 + n + 2 * i + 1], kTagAction);
}

void ResolveAction(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 4))
        return;
    uint32_t *w = MutableWords(d);
    // The two counts share one run of references, and adding them in 64 bits keeps the sum from
    // wrapping.
    uint64_t n = uint64_t(w[1]) + w[2];
    if (!Holds(d, 4 + n * 2))
        return;
    for (uint64_t i = 0; i < n; ++i)
        ResolveReference(g, d, &w[4 + n + i], kTagList);
}

void ResolveFilter(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 4))
        return;
    uint32_t *w = MutableWords(d);
    const StimulusFilter *f = reinterpret_cast<const StimulusFilter *>(w);
    uint64_t bytes = d->GetBytes();
    // The parts lie in the order header, query descriptors, expression, static data; dataAt is
    // where the last one starts.
    uint64_t dataAt =
        sizeof(StimulusFilter) + uint64_t(f->mNumQueries) * sizeof(QueryDesc) + f->mExpressionSize;
    if (dataAt > bytes || bytes > 0xFFFFFFFFu) {
        Refuse(d, "stimulus filter runs past its record");
        return;
    }
    const QueryDesc *q = reinterpret_cast<const QueryDesc *>(f + 1);
    for (uint32_t i = 0; i < f->mNumQueries; ++i) {
        // An entry without a query name has no static data to resolve; ApplyStimulusFilter gives
        // it the stimulus instead.
        if (q[i].mQueryName == 0)
            continue;
        if (uint64_t(q[i].mIndex) + q[i].mCount > Internal::kFilterInputSlots) {
            Refuse(d, "stimulus filter query has more results than input slots");
            return;
        }
        // The resolver reads at least the query id at the head of the static data.
        if (!gChecking && dataAt + q[i].mDataOffset + sizeof(Query::StaticData) <= bytes)
            Query::ResolveStaticData(reinterpret_cast<const uint8_t *>(w) + dataAt + q[i].mDataOffset, g);
    }
    // The evaluator needs the filter's size; the pad word keeps it.
    if (!gChecking)
        w[3] = static_cast<uint32_t>(bytes);
}

void ResolveEventList(const Pipe::Data *d, const Pipe::Group *g) {
    if (!Holds(d, 4))
        return;
    uint8_t *base = static_cast<uint8_t *>(d->GetData());
    uint64_t bytes = d->GetBytes();
    uint32_t n = reinterpret_cast<const EventList *>(base)->fNumEvents;
    uint64_t table = sizeof(EventList) + uint64_t(n) * sizeof(EventData);
    if (table > bytes) {
        Refuse(d, "event list has more entries than bytes");
        return;
    }
    EventData *entries = reinterpret_cast<EventData *>(base + sizeof(EventList));
    struct Range {
        uint64_t lo, hi;
    };
    std::vector<Range> ranges;
    if (gChecking)
        ranges.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const EventData &e = entries[i];
        // The offset counts from the entry itself, not from the record. With two entries the table
        // ends at 48, so entry 1, which sits at 32, needs an offset of at least 16.
        uint64_t at = sizeof(EventList) + uint64_t(i) * sizeof(EventData) + e.fDataOffset;
        if (gChecking) {
            // The static data lies behind the table, inside the record, and
            // starts with the entry's own id.
            if (at < table || e.fEventSize < 4 || at > bytes || e.fEventSize > bytes - at || at % 4 != 0) {
                Refuse(d, "event list entry's static data lies outside its record");
                return;
            }
            uint32_t id;
            std::memcpy(&id, base + at, 4);
            if (id != e.fEventID) {
                Refuse(d, "event list entry's static data names another event");
                return;
            }
            ranges.push_back({at, at + e.fEventSize});
        }
        const EventDef *def = Registry::LookupEvent(Hash32(e.fEventID));
        if (!def)
            continue;
        if (def->Construct && e.fEventSize < def->StaticDataSize) {
            Refuse(d, "event list entry is shorter than its event's data");
            return;
        }
        if (!(def->Properties & kEventDef_IsTagged))
            continue;
        // Fields follow the 4-byte event id packed, so each offset is the sum of the sizes before
        // it.
        uint64_t off = 4;
        for (uint32_t f = 0; f < def->StaticFieldsCount; ++f) {
            const FieldDef &fd = def->StaticFields[f];
            if ((fd.Properties & kFieldDef_IsTagReference) && off + 4 <= e.fEventSize)
                ResolveReference(g, d, reinterpret_cast<uint32_t *>(base + at + off), 0);
            off += fd.Size;
        }
    }
    if (gChecking) {
        // Once sorted by start, comparing neighbours is enough to find an overlap: [48, 60) and
        // [56, 64) are refused, [48, 56) and [56, 64) are not. A reference in shared bytes would
        // be resolved twice.
        std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.lo < b.lo; });
        for (size_t i = 1; i < ranges.size(); ++i) {
            if (ranges[i].lo < ranges[i - 1].hi) {
                Refuse(d, "event list entries share static data");
                return;
            }
        }
    }
}

class Resolver : public Pipe::Group::Processor {
public:
    uint32_t fDeltaAddress = 0;
    bool StartGroup(Pipe::Group *group) override {
        if (gRefused)
            return false;
        gDeltaAddress = fDeltaAddress;
        gResolving = true;
        Pipe::Data *d = group->GetDataArray();
        for (uint32_t i = 0; d && i < group->fDataCount && !gRefused; ++i)
            ResolveData(group, d + i);
        gResolving = false;
        SkipData();
        return true;
    }
};

} // namespace

// The ids must be ascending. In 3, 7, 9 the id 7 gives 1, and 8 gives -1.
int FindSortedId(const uint32_t *ids, uint32_t count, uint32_t id) {
    const uint32_t *end = ids + count;
    const uint32_t *p = std::lower_bound(ids, end, id);
    return p != end && *p == id ? static_cast<int>(p - ids) : -1;
}

// Gives the index of the first time not earlier than t, or -1 when t is past the last. The times
// must ascend: with 0, 0.5, 1, a t of 0.3 gives 1, and so does 0.5.
int EventSeqAction::GetTimeIndex(float t) const {
    const float *times = Times(), *end = times + mNumTimes;
    const float *p = std::lower_bound(times, end, t);
    return p == end ? -1 : static_cast<int>(p - times);
}

bool IsChecking() {
    return gChecking;
}

void Refuse(const Pipe::Data *data, const char *problem) {
    if (gRefused)
        return;
    gRefused = true;
    char name[16];
    UDataGroupEncodeTag(data->fTag, data->IsIndexed(), name);
    std::snprintf(gRefusal, sizeof(gRefusal), "record %s %s", name, problem);
}

// Checks or rewrites one field, depending on gChecking. In the check, a type of 0 asks for a
// terminated text and any other value for a record of that type; rewriting does not look at the
// type.
void ResolveReference(const Pipe::Group *group, const Pipe::Data *owner, uint32_t *field, uint32_t type) {
    if (gRefused)
        return;
    bool self;
    const Pipe::Data *t = Target(group, *field, &self);
    if (gChecking) {
        if (*field == 0)
            return;
        if (self)
            return Refuse(owner, "refers to its group where a record is expected");
        if (!t) {
            // An absent tag reads as no reference; only a moved pointer must land.
            if (gDeltaAddress != 0)
                Refuse(owner, "holds a moved reference that names no record");
            return;
        }
        if (type == 0) {
            const char *s = static_cast<const char *>(t->GetData());
            uint64_t n = t->GetBytes();
            if (!s || n == 0 || !std::memchr(s, 0, static_cast<size_t>(n)))
                Refuse(owner, "names a text that is not terminated");
        } else if (t->GetType() != type) {
            Refuse(owner, "names a record of the wrong kind");
        }
        return;
    }
    if (*field == 0)
        return;
    // A shifted field needs no lookup: 0x1000 with a delta of 0x200 becomes 0x1200.
    if (gDeltaAddress != 0) {
        *field += gDeltaAddress;
        return;
    }
    *field = t ? bArenaOffset(t->GetData()) : 0;
}

// Unlike ResolveReference, this accepts 0xFFFFFFFF as a name for the group itself, and it refuses
// nothing: a tag that is not found becomes 0.
void TagReference::Resolve(const Pipe::Group *group) {
    if (fData == 0)
        return;
    if (gDeltaAddress != 0) {
        fData += gDeltaAddress;
        return;
    }
    if (fData == 0xFFFFFFFFu) {
        fData = bArenaOffset(group);
        return;
    }
    bool self;
    const Pipe::Data *t = Target(group, fData, &self);
    fData = t ? bArenaOffset(t->GetData()) : 0;
}

// Has to run before the sort in InitResolvers, since a later entry would be appended out of order
// and the binary search needs the order. A full table drops the registration without notice.
void AddDataTagResolver(uint32_t tag, ResolverFunc func) {
    if (gNumResolvers < kMaxResolvers)
        gDataResolverMap[gNumResolvers++] = TagResolverNode{tag, func};
}

void InitResolvers() {
    if (gResolversReady)
        return;
    gResolversReady = true;
    AddDataTagResolver(kTagEngine, ResolveEngine);
    AddDataTagResolver(kTagSystem, ResolveSystem);
    AddDataTagResolver(kTagState, ResolveState);
    AddDataTagResolver(kTagAction, ResolveAction);
    AddDataTagResolver(kTagFilter, ResolveFilter);
    AddDataTagResolver(kTagList, ResolveEventList);
    std::sort(gDataResolverMap, gDataResolverMap + gNumResolvers,
              [](const TagResolverNode &a, const TagResolverNode &b) { return a.fTag < b.fTag; });
}

void Init() {
    InitResolvers();
}

void ResolveData(const Pipe::Group *group, const Pipe::Data *data) {
    InitResolvers();
    uint32_t type = data->GetType();
    const TagResolverNode *end = gDataResolverMap + gNumResolvers;
    const TagResolverNode *n =
        std::lower_bound(static_cast<const TagResolverNode *>(gDataResolverMap), end, type,
                         [](const TagResolverNode &a, uint32_t t) { return a.fTag < t; });
    if (n != end && n->fTag == type)
        n->fFunc(data, group);
}

namespace {

// Pass 0 checks every record, pass 1 (when asked) resolves them.
bool RunResolvers(Pipe::Group *group, uint32_t delta, int passes, char *error, size_t errorSize) {
    if (error && errorSize)
        error[0] = 0;
    if (!group)
        return false;
    InitResolvers();
    gRefused = false;
    // The check finishes for the whole tree before anything is written, so an image refused in
    // pass 0 is left unchanged.
    for (int pass = 0; pass < passes; ++pass) {
        gChecking = pass == 0;
        Resolver r;
        r.fDeltaAddress = delta;
        group->ProcessBreadthFirst(&r);
        if (gRefused)
            break;
    }
    // Reset so that a ResolveData or TagReference::Resolve called outside a run rewrites its
    // fields and reads them as tags.
    gChecking = false;
    gDeltaAddress = 0;
    if (gRefused) {
        if (error && errorSize)
            std::snprintf(error, errorSize, "%s", gRefusal);
        gRefused = false;
        return false;
    }
    return true;
}

} // namespace

// Run this once per image: a second run with a delta of 0 would look up the offsets written by the
// first as if they were tags.
bool ResolveTagReferences(Pipe::Group *group, uint32_t delta, char *error, size_t errorSize) {
    return RunResolvers(group, delta, 2, error, errorSize);
}

bool CheckTagReferences(Pipe::Group *group, uint32_t delta, char *error, size_t errorSize) {
    return RunResolvers(group, delta, 1, error, errorSize);
}

} // namespace Data
} // namespace EventSys
