/*
 * Fires the events that playback passes as it moves from one time to another, for two kinds of
 * record that share one stepping routine. Binding a record resets the cursor and checks the
 * record's tables against its bank, so evaluation indexes them without testing again. EvalEvent
 * then hands the evaluator's cursor and last time to the record's Eval, which moves them and calls
 * the handlers. Sound events first have their bit-packed parameters unpacked into a block for the
 * handler.
 */
#include "QivGL4Anim/FnEventChannel.hpp"

#include "QivGL4Anim/AnimImage.hpp"

namespace QivGL4Anim {

namespace {

// The playback step both kinds share; fire(i) fires event i.
template <class TimeOf, class Fire>
void Step(int count, float p, float t, int &index, float &lastTime, TimeOf timeOf, Fire fire) {
    if (count <= 0)
        return;
    if (index < 0 || index > count)
        index = 0;
    // Jumped back: to one past the last event at or before p.
    if (p < lastTime)
        while (index > 0 && timeOf(index - 1) > p)
            --index;
    // Events at or before p count as fired already, so a step covers the times after p up to and
    // including t. With events at 0, 5 and 10, a step from 4 to 5 fires the second, and the next
    // from 5 to 10 just the third.
    while (index < count && timeOf(index) <= p)
        ++index;
    // A step of no length would cover nothing, so the index backs up over events at exactly t and
    // the loop below fires them.
    if (t == p) {
        if (index >= count)
            index = count - 1;
        while (index > 0 && timeOf(index - 1) >= t)
            --index;
    } else if (t < p) {
        // Wrapped round: the rest, then from the start.
        for (; index < count; ++index)
            fire(index);
        // With events at 2 and 8, a step from 7 to 3 fires the one at 8, starts over here and
        // fires the one at 2 below.
        index = 0;
    }
    for (; index < count && timeOf(index) <= t; ++index)
        fire(index);
    if (index == count)
        index = count - 1;
    lastTime = t;
}

// Null for a missing table, an id outside it or an empty entry; the callers drop the event in each
// case.
EventHandler *HandlerOf(EventHandler **handlers, int id) {
    return handlers && id >= 0 && id < kNumEventHandlers ? handlers[id] : nullptr;
}

} // namespace

// ---- raw events ----

void RawEventChannel::Eval(float previousTime, float time, int &index, float &lastTime,
                           EventHandler **handlers, void *userData) const {
    const Event *events = GetEvents();
    Step(
        mNumEvents, previousTime, time, index, lastTime, [&](int i) { return events[i].triggerTime; },
        [&](int i) {
            // The handler gets the time playback has reached; the event's own trigger time is in
            // the record.
            if (EventHandler *h = HandlerOf(handlers, events[i].eventId))
                h->HandleEvent(time, events[i], userData);
        });
}

// The evaluator is unbound first, so a record that fails a check leaves it empty and EvalEvent
// returns false.
void FnRawEventChannel::SetAnimMemoryMap(AnimMemoryMap *map) {
    mCurrentIdx = 0;
    mCurrentTime = 0.0f;
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const RawEventChannel *r = reinterpret_cast<const RawEventChannel *>(map);
    // The sign is tested before the cast, which would turn a count of -1 into a huge size.
    if (!image.Holds(r, sizeof(RawEventChannel), 4) || r->mNumEvents < 0 ||
        !image.HoldsArray(r->GetEvents(), static_cast<size_t>(r->mNumEvents))) {
        if (map)
            ReportBadRecord(map, "its events run past its bank");
        return;
    }
    for (int i = 0; i < r->mNumEvents; ++i)
        if (r->GetEvents()[i].eventId < 0 || r->GetEvents()[i].eventId >= kNumEventHandlers) {
            ReportBadRecord(map, "event %d's id %d is past the %d handlers", i, r->GetEvents()[i].eventId,
                            kNumEventHandlers);
            return;
        }
    mpAnim = map;
}

bool FnRawEventChannel::EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
    if (!mpAnim)
        return false;
    reinterpret_cast<const RawEventChannel *>(mpAnim)->Eval(previousTime, time, mCurrentIdx, mCurrentTime,
                                                            handlers, userData);
    return true;
}

void FnRawEventChannel::Eval(float previousTime, float time, float *values) {
    (void)previousTime, (void)time, (void)values;
}

// ---- sound events ----

void RuriEventChannel::HandleEvents(int event, float time, EventHandler **handlers, void *userData) const {
    const RuriEvent &e = GetEvents()[event];
    const RuriDictionary *dict = mRuriDict.get();
    const RuriMetaData &m = dict->GetMetaData()[e.mGlobalIndex];
    const Event record{m.mEventId, e.triggerTime, 0.0f, 0.0f};
    // The block lives on the stack and mParams points into it, so a handler that needs the values
    // later has to copy them. The caller's own pointer travels inside as mUserData.
    RuriEventParameters block;
    block.mUserData = userData;
    block.mInterfaceCRC = m.mInterfaceCRC;
    block.mNumParams = m.mNumParams;
    block.mParams = block.mValues;
    // The parameters' bits, least significant first, carried from one to the next.
    // No data is bound only when no parameter has a bit.
    const uint8_t *bits = mRuriData.get() ? mRuriData.get() + mRuriDataIndex.get()[e.mLocalIndex] : nullptr;
    int bit = 0;
    // With widths 5 and 6 and the bytes 0xB3, 0x05, the first value takes the low 5 bits, 19. The
    // second takes the 3 bits left, 5, then 3 bits of the next byte, 5 << 3, which makes 45.
    for (int k = 0; k < m.mNumParams; ++k) {
        const int n = dict->mParamNumBits.get()[m.mParamIdx + k];
        uint32_t value = 0;
        for (int got = 0; got < n;) {
            const int take = n - got < 8 - bit ? n - got : 8 - bit;
            value |= ((static_cast<uint32_t>(*bits) >> bit) & ((1u << take) - 1u)) << got;
            got += take;
            bit += take;
            if (bit == 8) {
                bit = 0;
                ++bits;
            }
        }
        // The packed bits are an offset from the parameter's start value; a parameter of no bits
        // is the start value itself.
        block.mValues[k] = dict->mParamStartValue.get()[m.mParamIdx + k] + static_cast<int32_t>(value);
    }
    if (EventHandler *h = HandlerOf(handlers, m.mEventId))
        h->HandleEvent(time, record, &block);
}

void RuriEventChannel::Eval(float previousTime, float time, int &index, float &lastTime,
                            EventHandler **handlers, void *userData) const {
    const RuriEvent *events = GetEvents();
    Step(
        mNumEvents, previousTime, time, index, lastTime, [&](int i) { return events[i].triggerTime; },
        [&](int i) { HandleEvents(i, time, handlers, userData); });
}

// Follows each event through the tables HandleEvents reads, so an index or table newly used there
// needs its check here too.
void FnRuriEventChannel::SetAnimMemoryMap(AnimMemoryMap *map) {
    mCurrentIdx = 0;
    mCurrentTime = 0.0f;
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const RuriEventChannel *r = reinterpret_cast<const RuriEventChannel *>(map);
    auto fail = [&](const char *what) {
        if (map)
            ReportBadRecord(map, "%s", what);
    };
    if (!image.Holds(r, sizeof(RuriEventChannel), 4) || r->mNumEvents < 0 ||
        !image.HoldsArray(r->GetEvents(), static_cast<size_t>(r->mNumEvents)))
        return fail("its events run past its bank");
    const RuriDictionary *dict = RecordIn(image, r->mRuriDict);
    // A channel without events may lack a dictionary, since the loop below then never touches
    // dict.
    if (r->mNumEvents > 0 && (!dict || dict->mNumRuri < 0 ||
                              !image.HoldsArray(dict->GetMetaData(), static_cast<size_t>(dict->mNumRuri))))
        return fail("its sound-event dictionary lies outside its bank");
    const uint16_t *dataIndex = r->mRuriDataIndex.get();
    const uint8_t *data = r->mRuriData.get();
    for (int i = 0; i < r->mNumEvents; ++i) {
        const RuriEvent &e = r->GetEvents()[i];
        if (e.mGlobalIndex >= dict->mNumRuri)
            return fail("an event is not one of its dictionary's");
        const RuriMetaData &m = dict->GetMetaData()[e.mGlobalIndex];
        if (m.mEventId < 0 || m.mEventId >= kNumEventHandlers)
            return fail("an event's id is past the handler table");
        // mValues has a fixed size; this limit keeps HandleEvents from writing past it.
        if (m.mNumParams > RuriEventParameters::kMaxParams)
            return fail("an event has more than 256 parameters");
        // A table the record does not point at is refused before any index
        // is added to it.
        if (m.mParamIdx < 0 || !dict->mParamStartValue.get() || !dict->mParamNumBits.get() || !dataIndex ||
            !image.HoldsArray(dict->mParamStartValue.get() + m.mParamIdx, m.mNumParams) ||
            !image.HoldsArray(dict->mParamNumBits.get() + m.mParamIdx, m.mNumParams) ||
            !image.HoldsArray(dataIndex + e.mLocalIndex, 1))
            return fail("an event's parameter slots lie outside its bank");
        size_t total = 0;
        for (int k = 0; k < m.mNumParams; ++k) {
            const int n = dict->mParamNumBits.get()[m.mParamIdx + k];
            if (n > 32)
                return fail("a parameter is wider than 32 bits");
            total += static_cast<size_t>(n);
        }
        // Bits are rounded up to whole bytes, so 11 take 2. An event whose parameters have no bits
        // needs no data.
        if (total && (!data || !image.Holds(data + dataIndex[e.mLocalIndex], (total + 7) / 8)))
            return fail("an event's parameter bits lie outside its bank");
    }
    mpAnim = map;
}

bool FnRuriEventChannel::EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
    if (!mpAnim)
        return false;
    reinterpret_cast<const RuriEventChannel *>(mpAnim)->Eval(previousTime, time, mCurrentIdx, mCurrentTime,
                                                             handlers, userData);
    return true;
}

void FnRuriEventChannel::Eval(float previousTime, float time, float *values) {
    (void)previousTime, (void)time, (void)values;
}

} // namespace QivGL4Anim
