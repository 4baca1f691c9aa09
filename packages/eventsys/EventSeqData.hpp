#pragma once
// Authored records of the event sequencer as they lie in a resolved data
// image, and the resolvers that check them and turn their tag references
// into pointers (arena offsets).

#include <cstddef>
#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventExpression.hpp"
#include "eventsys/EventPipe.hpp"

namespace EventSys {
namespace Data {

constexpr uint32_t kTagEngine = 0x65452020;  // "eE  ", indexed from 0x65450000
constexpr uint32_t kTagSystem = 0x65532020;  // "eS  "
constexpr uint32_t kTagState = 0x65542020;   // "eT  "
constexpr uint32_t kTagAction = 0x65412020;  // "eA  "
constexpr uint32_t kTagFilter = 0x73662020;  // "sf  "
constexpr uint32_t kTagList = 0x656C2020;    // "el  "
constexpr uint32_t kTagStrings = 0x53747273; // "Strs"
constexpr uint32_t kTagEngineIndexed = 0x65450000;

struct EventSeqSystem;
struct EventSeqState;
struct EventSeqAction;

// Sorted id array lookup: index of `id` among `count` ascending ids, or -1.
int FindSortedId(const uint32_t *ids, uint32_t count, uint32_t id);

struct EventSeqEngine {
    bPtr32<const char> mName;
    uint32_t mNumSystems;
    uint32_t mVersion;
    // mNumSystems ids, then mNumSystems references to EventSeqSystem.

    const uint32_t *SystemIds() const { return reinterpret_cast<const uint32_t *>(this + 1); }
    const bPtr32<const EventSeqSystem> *Systems() const {
        return reinterpret_cast<const bPtr32<const EventSeqSystem> *>(SystemIds() + mNumSystems);
    }
    int FindSystemIndex(uint32_t id) const { return FindSortedId(SystemIds(), mNumSystems, id); }
};
static_assert(sizeof(EventSeqEngine) == 12);

struct EventSeqSystem {
    uint32_t mInitialState;
    uint32_t mDefaultState;
    uint32_t mNumStates;
    // mNumStates ids, then mNumStates references to EventSeqState.

    const uint32_t *StateIds() const { return reinterpret_cast<const uint32_t *>(this + 1); }
    const bPtr32<const EventSeqState> *States() const {
        return reinterpret_cast<const bPtr32<const EventSeqState> *>(StateIds() + mNumStates);
    }
    const EventSeqState *FindState(uint32_t id) const {
        int i = FindSortedId(StateIds(), mNumStates, id);
        return i < 0 ? nullptr : States()[i].get();
    }
};
static_assert(sizeof(EventSeqSystem) == 12);

struct EventSeqResponse {
    uint32_t mEndState;
    bPtr32<const EventSeqAction> mActionSeq;
};
static_assert(sizeof(EventSeqResponse) == 8);

struct EventSeqState {
    uint32_t mNumStimuli;
    bPtr32<const StimulusFilter> mFilter;
    bPtr32<const EventSeqAction> mActionSeq;
    uint32_t mActionFlags;
    // mNumStimuli ids, then mNumStimuli responses.

    const uint32_t *StimulusIds() const { return reinterpret_cast<const uint32_t *>(this + 1); }
    const EventSeqResponse *Responses() const {
        return reinterpret_cast<const EventSeqResponse *>(StimulusIds() + mNumStimuli);
    }
    const EventSeqResponse *FindResponse(uint32_t stimulus) const {
        int i = FindSortedId(StimulusIds(), mNumStimuli, stimulus);
        return i < 0 ? nullptr : Responses() + i;
    }
};
static_assert(sizeof(EventSeqState) == 16);

enum : uint32_t {
    kActionFlag_State = 1u << 0,
    kActionFlag_Loop = 1u << 1,
};

struct EventSeqAction {
    uint32_t mName;
    uint32_t mNumTags;
    uint32_t mNumTimes;
    float mDuration; // negative: no end
    // mNumTags tag ids, mNumTimes times, then mNumTags + mNumTimes event lists.

    const uint32_t *TagIds() const { return reinterpret_cast<const uint32_t *>(this + 1); }
    const float *Times() const { return reinterpret_cast<const float *>(TagIds() + mNumTags); }
    const bPtr32<const EventList> *Lists() const {
        return reinterpret_cast<const bPtr32<const EventList> *>(Times() + mNumTimes);
    }
    int FindTag(uint32_t tag) const { return FindSortedId(TagIds(), mNumTags, tag); }
    // Index of the first time not below t, or -1.
    int GetTimeIndex(float t) const;
};
static_assert(sizeof(EventSeqAction) == 16);

// The filter's size in bytes, which the resolver keeps in its pad word.
inline size_t FilterSize(const StimulusFilter *f) {
    return f ? f->mPad : 0;
}

using ResolverFunc = void (*)(const Pipe::Data *data, const Pipe::Group *group);

struct TagResolverNode {
    uint32_t fTag;
    ResolverFunc fFunc;
};

struct TagReference {
    uint32_t fData;
    // Resolves this field, which lies in a record of `group`, in place.
    void Resolve(const Pipe::Group *group);
};
static_assert(sizeof(TagReference) == 4);

extern uint32_t gDeltaAddress;
extern bool gResolving;

void AddDataTagResolver(uint32_t tag, ResolverFunc func);
void InitResolvers();
void ResolveData(const Pipe::Group *group, const Pipe::Data *data);
// Checks every record of the tree first and refuses the whole tree (false,
// `error` filled) when one of them does not fit its data; otherwise resolves
// the references of every record in place.
bool ResolveTagReferences(Pipe::Group *group, uint32_t delta, char *error = nullptr, size_t errorSize = 0);
// The checks alone, on a tree whose offsets are resolved or not yet: nothing
// is changed.
bool CheckTagReferences(Pipe::Group *group, uint32_t delta, char *error = nullptr, size_t errorSize = 0);

// For resolvers: true while records are only being checked.
bool IsChecking();
// For resolvers: refuses the tree being checked.
void Refuse(const Pipe::Data *data, const char *problem);
// For resolvers: checks (or resolves) a reference at `field` that must name a
// record of `type` (0: a zero-terminated text).
void ResolveReference(const Pipe::Group *group, const Pipe::Data *owner, uint32_t *field, uint32_t type);

} // namespace Data
} // namespace EventSys
