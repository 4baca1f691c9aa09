/*
 * Serialises sequencer records into byte vectors and hands them to one shared TaggedDataWriter.
 * The Add methods for linked records draw a fresh tag, write the record and return the tag for a
 * parent to store, so children are added before the records that refer to them. Keyed entries are
 * sorted first and written as parallel arrays. A filter takes a separate path:
 * ExpressionWriter::Bytes supplies the expression, WriteStimulusFilter wraps it with its queries,
 * and AddFilter stores the result.
 */
#include "tools/lib/SequencerWriter.hpp"

#include <algorithm>
#include <cstring>

#include "eventsys/EventHash.hpp"
#include "eventsys/BTree.hpp"

namespace {

// Copies the value in the host's own byte order.
void Append32(std::vector<uint8_t> &out, uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void AppendF(std::vector<uint8_t> &out, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Append32(out, u);
}

// Indexes both kBases and mNext, so the order here must match the order of the bases.
enum Kind { kText, kList, kAction, kFilter, kState, kSystem };
// The low 16 bits of each base are zero, leaving room for the counter that Next ORs in.
constexpr uint32_t kBases[] = {
    0x74780000 /* "tx" */, 0x656C0000, 0x65410000, 0x73660000, 0x65540000, 0x65530000};

} // namespace

// Returning the event lets fields be chained: Named("x").U32(5).F32(1.0f) holds 12 bytes, id
// included.
SequencerWriter::Event &SequencerWriter::Event::U32(uint32_t v) {
    Append32(bytes, v);
    return *this;
}
SequencerWriter::Event &SequencerWriter::Event::F32(float v) {
    AppendF(bytes, v);
    return *this;
}
SequencerWriter::Event &SequencerWriter::Event::Hash(const char *name) {
    return U32(EventSys::Hash32(name).Value);
}
// The id has to be the first field, since AddEventList reads it back from the first four bytes.
SequencerWriter::Event SequencerWriter::Event::Id(uint32_t id) {
    Event e;
    e.U32(id);
    return e;
}
SequencerWriter::Event SequencerWriter::Event::Named(const char *eventName) {
    return Id(EventSys::Hash32(eventName).Value);
}

// Tags count up separately per kind: the first text gets 0x74780000, the second 0x74780001. The
// mask keeps the counter out of the base, so a kind has 65536 distinct tags.
uint32_t SequencerWriter::Next(int kind, uint32_t base) {
    return base | (mNext[kind]++ & 0xFFFFu);
}

uint32_t SequencerWriter::AddText(const std::string &text) {
    uint32_t tag = Next(kText, kBases[kText]);
    std::vector<uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    mWriter.AddData(0, tag, b, true);
    return tag;
}

// Writes a 16-byte header, a 16-byte descriptor per event, then the event bytes, each padded to
// four. A descriptor's offset counts from the descriptor itself. Two events of 4 and 12 bytes
// start at 48 and 52, so their offsets are 48 - 16 = 32 and 52 - 32 = 20.
uint32_t SequencerWriter::AddEventList(const std::vector<Event> &events, uint32_t nameHash) {
    uint32_t tag = Next(kList, kBases[kList]);
    std::vector<uint8_t> b;
    Append32(b, static_cast<uint32_t>(events.size()));
    Append32(b, nameHash);
    Append32(b, 0);
    Append32(b, 0);
    size_t table = 16 + 16 * events.size();
    size_t data = table;
    std::vector<size_t> at;
    for (const Event &e : events) {
        at.push_back(data);
        data += (e.bytes.size() + 3) & ~size_t(3);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        uint32_t id = 0;
        // An event too short to hold an id is listed with id 0.
        if (events[i].bytes.size() >= 4)
            std::memcpy(&id, events[i].bytes.data(), 4);
        Append32(b, id);
        Append32(b, static_cast<uint32_t>(events[i].bytes.size()));
        Append32(b, static_cast<uint32_t>(at[i] - (16 + 16 * i)));
        Append32(b, 0);
    }
    for (const Event &e : events) {
        b.insert(b.end(), e.bytes.begin(), e.bytes.end());
        // This padding must match the rounding used for the offsets above. Header and descriptors
        // are multiples of four, so rounding the total rounds each event. The descriptor's size
        // stays unpadded.
        b.resize((b.size() + 3) & ~size_t(3), 0);
    }
    mWriter.AddData(0, tag, b, true);
    return tag;
}

// After four header words come all tags, all times, the tags' lists and the times' lists. Sorting
// beforehand keeps entry i of a key array paired with entry i of its list array. Times sort
// stably, so simultaneous lists keep the caller's order; equal tags have no such promise.
uint32_t SequencerWriter::AddAction(float duration, std::vector<TagList> tags, std::vector<TimeList> times,
                                    uint32_t name) {
    uint32_t tag = Next(kAction, kBases[kAction]);
    std::sort(tags.begin(), tags.end(), [](const TagList &a, const TagList &b) { return a.tag < b.tag; });
    std::stable_sort(times.begin(), times.end(),
                     [](const TimeList &a, const TimeList &b) { return a.time < b.time; });
    std::vector<uint8_t> b;
    Append32(b, name);
    Append32(b, static_cast<uint32_t>(tags.size()));
    Append32(b, static_cast<uint32_t>(times.size()));
    AppendF(b, duration);
    for (const TagList &t : tags)
        Append32(b, t.tag);
    for (const TimeList &t : times)
        AppendF(b, t.time);
    for (const TagList &t : tags)
        Append32(b, t.list);
    for (const TimeList &t : times)
        Append32(b, t.list);
    mWriter.AddData(0, tag, b, true);
    return tag;
}

uint32_t SequencerWriter::AddFilter(const std::vector<uint8_t> &filter) {
    uint32_t tag = Next(kFilter, kBases[kFilter]);
    mWriter.AddData(0, tag, filter, true);
    return tag;
}

// The stimuli form one array, followed by pairs of end state and action. With three responses, the
// second has its stimulus at byte 16 + 4 = 20 and its pair at 16 + 12 + 8 = 36.
uint32_t SequencerWriter::AddState(uint32_t action, uint32_t flags, std::vector<Response> responses,
                                   uint32_t filter) {
    uint32_t tag = Next(kState, kBases[kState]);
    std::sort(responses.begin(), responses.end(),
              [](const Response &a, const Response &b) { return a.stimulus < b.stimulus; });
    std::vector<uint8_t> b;
    Append32(b, static_cast<uint32_t>(responses.size()));
    Append32(b, filter);
    Append32(b, action);
    Append32(b, flags);
    for (const Response &r : responses)
        Append32(b, r.stimulus);
    for (const Response &r : responses) {
        Append32(b, r.endState);
        Append32(b, r.action);
    }
    mWriter.AddData(0, tag, b, true);
    return tag;
}

// initialState and defaultState are state ids, matching the tag member of an entry in states; the
// record tags from AddState go in the list member.
uint32_t SequencerWriter::AddSystem(uint32_t initialState, uint32_t defaultState,
                                    std::vector<TagList> states) {
    uint32_t tag = Next(kSystem, kBases[kSystem]);
    std::sort(states.begin(), states.end(), [](const TagList &a, const TagList &b) { return a.tag < b.tag; });
    std::vector<uint8_t> b;
    Append32(b, initialState);
    Append32(b, defaultState);
    Append32(b, static_cast<uint32_t>(states.size()));
    for (const TagList &s : states)
        Append32(b, s.tag);
    for (const TagList &s : states)
        Append32(b, s.list);
    mWriter.AddData(0, tag, b, true);
    return tag;
}

// Engines count in mEngines, apart from mNext. The name becomes a text record of its own, and the
// engine stores only its tag.
uint32_t SequencerWriter::AddEngine(const std::string &name, std::vector<TagList> systems, uint32_t version) {
    uint32_t tag = 0x65450000u | (mEngines++ & 0xFFFFu);
    uint32_t nameTag = AddText(name);
    std::sort(systems.begin(), systems.end(),
              [](const TagList &a, const TagList &b) { return a.tag < b.tag; });
    std::vector<uint8_t> b;
    Append32(b, nameTag);
    Append32(b, static_cast<uint32_t>(systems.size()));
    Append32(b, version);
    for (const TagList &s : systems)
        Append32(b, s.tag);
    for (const TagList &s : systems)
        Append32(b, s.list);
    mWriter.AddData(0, tag, b, true);
    return tag;
}

// Strings are packed with a zero after each and no padding: "ab" and "c" take five bytes. The tag
// is fixed, so a second call writes another record under the same one.
void SequencerWriter::AddStrings(const std::vector<std::string> &strings) {
    std::vector<uint8_t> b;
    for (const std::string &s : strings) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    mWriter.AddData(0, 0x53747273 /* "Strs" */, b);
}

// The caller picks the tag; it is not checked against those Next hands out, nor does it advance a
// counter.
void SequencerWriter::AddRaw(uint32_t tag, const std::vector<uint8_t> &bytes, bool indexed) {
    mWriter.AddData(0, tag, bytes, indexed);
}

ExpressionWriter &ExpressionWriter::Literal(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return LiteralBits(u);
}
// Literals, inputs and functions each add one parameter along with their code, while Op adds only
// a code. The parameters therefore follow the order of the codes that use them.
ExpressionWriter &ExpressionWriter::LiteralBits(uint32_t v) {
    mParams.push_back(v);
    mCodes.push_back(1);
    return *this;
}
ExpressionWriter &ExpressionWriter::Input(uint32_t name) {
    mParams.push_back(name);
    mCodes.push_back(2);
    return *this;
}
ExpressionWriter &ExpressionWriter::Op(uint8_t code) {
    mCodes.push_back(code);
    return *this;
}
// The arity is folded into the code: a function of two arguments gets 18 + 2 = 20.
ExpressionWriter &ExpressionWriter::Func(unsigned arity, const char *name) {
    mParams.push_back(EventSys::Hash32(name).Value);
    mCodes.push_back(static_cast<uint8_t>(18 + arity));
    return *this;
}
// Parameters precede the one-byte codes, which keeps them on four-byte boundaries. Three codes and
// two parameters take 8 + 8 + 3 = 19 bytes, padded to 20; the stored count remains 3.
std::vector<uint8_t> ExpressionWriter::Bytes() const {
    std::vector<uint8_t> b;
    Append32(b, static_cast<uint32_t>(mCodes.size()));
    Append32(b, static_cast<uint32_t>(mParams.size()));
    for (uint32_t p : mParams)
        Append32(b, p);
    b.insert(b.end(), mCodes.begin(), mCodes.end());
    b.resize((b.size() + 3) & ~size_t(3), 0);
    return b;
}

std::vector<uint8_t> WriteStimulusFilter(const std::vector<FilterQuery> &queries,
                                         const std::vector<uint8_t> &expression) {
    std::vector<size_t> sorted(queries.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    // Indices are sorted rather than the queries, so that a descriptor can still find its static
    // data by original position.
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return queries[a].input < queries[b].input; });
    std::vector<size_t> tree(queries.size());
    EventSys::BTree::Build(sorted.data(), static_cast<unsigned>(sorted.size()), tree.data());
    std::vector<uint8_t> b;
    Append32(b, static_cast<uint32_t>(queries.size()));
    // The slot count is the highest end of a query's range, not a sum: slots 0 to 0 and 1 to 3
    // give 4.
    uint32_t inputs = 0;
    for (const FilterQuery &q : queries)
        inputs = std::max(inputs, q.index + q.count);
    Append32(b, inputs);
    Append32(b, static_cast<uint32_t>(expression.size()));
    Append32(b, 0);
    // Offsets count from the start of the static data, in the original query order. Data of 5 and
    // 4 bytes gets offsets 0 and 8.
    uint32_t dataOffset = 0;
    std::vector<uint32_t> offsets(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        offsets[i] = dataOffset;
        dataOffset += static_cast<uint32_t>((queries[i].staticData.size() + 3) & ~size_t(3));
    }
    for (size_t k : tree) {
        const FilterQuery &q = queries[k];
        Append32(b, q.query);
        Append32(b, q.input);
        Append32(b, q.index);
        Append32(b, q.count);
        Append32(b, offsets[k]);
    }
    // The expression's length must be a multiple of four, as ExpressionWriter::Bytes makes it.
    // Otherwise the padding below, which rounds the whole buffer, would no longer agree with the
    // offsets.
    b.insert(b.end(), expression.begin(), expression.end());
    for (const FilterQuery &q : queries) {
        b.insert(b.end(), q.staticData.begin(), q.staticData.end());
        b.resize((b.size() + 3) & ~size_t(3), 0);
    }
    return b;
}
