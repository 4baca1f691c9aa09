#pragma once
// Writes event-sequencer data images: engines, systems, states, actions,
// event lists, stimulus filters and strings as tagged data records whose
// links are tag references, ready for the sequencer to register.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/TaggedDataWriter.hpp"

class SequencerWriter {
public:
    // One authored event: its id, then its fields packed without padding.
    struct Event {
        std::vector<uint8_t> bytes;
        Event &U32(uint32_t v);
        Event &F32(float v);
        Event &Hash(const char *name);
        static Event Id(uint32_t id);
        static Event Named(const char *eventName);
    };
    struct Response {
        uint32_t stimulus, endState, action; // action: tag from AddAction
    };
    struct TagList {
        uint32_t tag, list; // list: tag from AddEventList (0 none)
    };
    struct TimeList {
        float time;
        uint32_t list;
    };

    // Each returns the tag under which the record was written.
    uint32_t AddText(const std::string &text);
    uint32_t AddEventList(const std::vector<Event> &events, uint32_t nameHash = 0);
    uint32_t AddAction(float duration, std::vector<TagList> tags, std::vector<TimeList> times,
                       uint32_t name = 0);
    uint32_t AddFilter(const std::vector<uint8_t> &filter);
    uint32_t AddState(uint32_t action, uint32_t flags, std::vector<Response> responses, uint32_t filter = 0);
    // states: id and the tag from AddState.
    uint32_t AddSystem(uint32_t initialState, uint32_t defaultState, std::vector<TagList> states);
    // systems: id and the tag from AddSystem.
    uint32_t AddEngine(const std::string &name, std::vector<TagList> systems, uint32_t version = 1);
    void AddStrings(const std::vector<std::string> &strings);
    // A record of any kind, as it stands.
    void AddRaw(uint32_t tag, const std::vector<uint8_t> &bytes, bool indexed = false);

    std::vector<uint8_t> Bytes() const { return mWriter.Bytes(); }
    TaggedDataWriter &Writer() { return mWriter; }

private:
    TaggedDataWriter mWriter;
    uint32_t mNext[8] = {};
    uint32_t mEngines = 0;
    uint32_t Next(int kind, uint32_t base);
};

// Builds a compiled expression: parameters and one-byte operation codes.
class ExpressionWriter {
public:
    ExpressionWriter &Literal(float v);
    ExpressionWriter &LiteralBits(uint32_t v);
    ExpressionWriter &Input(uint32_t name);
    ExpressionWriter &Op(uint8_t code);
    ExpressionWriter &Func(unsigned arity, const char *name);
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint32_t> mParams;
    std::vector<uint8_t> mCodes;
};

// A stimulus filter: the query descriptors (laid out as the search tree by
// input name), the expression, then the queries' static data.
struct FilterQuery {
    uint32_t query; // hash of the query, 0: the stimulus itself
    uint32_t input; // input name used by the expression
    uint32_t index; // first input slot
    uint32_t count; // values
    std::vector<uint8_t> staticData;
};
std::vector<uint8_t> WriteStimulusFilter(const std::vector<FilterQuery> &queries,
                                         const std::vector<uint8_t> &expression);
