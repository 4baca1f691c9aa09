/*
 * Runs state machines described by registered data images and fires their event lists. Registering
 * checks an image, resolves it in place and maps engine names to records that stay inside it;
 * Create builds an Engine with one System per system record. A stimulus passes the current state's
 * filter, picks a response and starts a transition action, whose end enters the next state and
 * releases one queued stimulus. Systems with a running action sit in a shared active list that
 * Update walks with the clock. Init must precede Create, and images must be unregistered before
 * their memory goes.
 */
#include "eventsys/EventSequencer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "eventsys/EventAllocator.hpp"
#include "eventsys/EventSeqData.hpp"
#include "eventsys/EventSys.hpp"

using namespace EventSys::Data;
using EventSys::Internal::RuntimeAlloc;
using EventSys::Internal::RuntimeFree;
using EventSys::Internal::StlAllocator;

namespace EventSequencer {

namespace {

// An entry of the instance list, which stays sorted by Handle so that Find, Create and Release can
// use a binary search.
struct InstanceNode {
    HENGINE Handle;
    Engine *Ref;
};

using EngineMap = std::map<uint32_t, const EventSeqEngine *, std::less<uint32_t>,
                           StlAllocator<std::pair<const uint32_t, const EventSeqEngine *>>>;
using Dictionary = std::multimap<uint32_t, const char *, std::less<uint32_t>,
                                 StlAllocator<std::pair<const uint32_t, const char *>>>;
using InstanceList = std::vector<InstanceNode, StlAllocator<InstanceNode>>;

struct InstanceMap {
    InstanceList mList;
    HENGINE mHandle = 0;
    explicit InstanceMap(const StlAllocator<InstanceNode> &a) : mList(a) {}
};

struct Image {
    void *mImage;
    int mSize;
};
constexpr int kMaxImages = 512;

// Keyed by the hash of the engine name; the records lie inside registered images.
EngineMap *gEngineData = nullptr;
InstanceMap *gInstanceMap = nullptr;
// A multimap, because several images can hold the same string: dropping one image leaves the
// other's copy to be found.
Dictionary *gDictionary = nullptr;
int gInstanceLimit = 0;
bool gKeepDictionary = false;
Image gImages[kMaxImages];
int gNumImages = 0;

// Each system is listed at most once, in order of starting. The pointers are not owned, so a
// System leaves the list in its destructor.
System *gActiveSystemList[kMaxActiveSystems];
int gNumActiveSystems = 0;
float gLastUpdateTime = 0.0f;

// Authored data can make actions start one another at once (zero-length
// transitions, tags that fire tags); past these depths the chain is cut.
constexpr int kMaxStartDepth = 32;
constexpr int kMaxFireDepth = 16;
int gStartDepth = 0;
int gFireDepth = 0;

template <class T> T *Construct(const char *label, auto &&...args) {
    void *p = RuntimeAlloc(sizeof(T), label);
    return new (p) T(args...);
}

int FindImage(const void *image) {
    for (int i = 0; i < gNumImages; ++i) {
        if (gImages[i].mImage == image)
            return i;
    }
    return -1;
}

// The engine records of a resolved image, in index order.
template <class F> void ForEachEngine(EventSys::Pipe::Group *root, F &&f) {
    // The index fills the low 16 bits of the tag, so the loop stops at 0xFFFF: record 2 has tag
    // 0x65450002.
    uint32_t n = root->DataCountType(kTagEngine);
    EventSys::Pipe::Data *end = root->DataEnd();
    for (uint32_t i = 0; i < n && i <= 0xFFFFu; ++i) {
        EventSys::Pipe::Data *d = root->DataLocateTag(kTagEngineIndexed + i);
        // Only engine records had their references checked and resolved; a
        // plain record may carry an engine's tag.
        if (!d || d == end || d->GetType() != kTagEngine || d->GetBytes() < sizeof(EventSeqEngine))
            continue;
        const EventSeqEngine *e = static_cast<const EventSeqEngine *>(d->GetData());
        if (const char *name = e->mName.get())
            f(e, EventSys::Hash32(name).Value);
    }
}

// Every string of the consecutive "Strs" records.
template <class F> void ForEachString(EventSys::Pipe::Group *root, F &&f) {
    EventSys::Pipe::Data *d = root->DataLocateTag(kTagStrings), *end = root->DataEnd();
    for (; d && d != end && d->fTag == kTagStrings; ++d) {
        const char *p = static_cast<const char *>(d->GetData());
        const char *stop = p + d->GetBytes();
        while (p && p < stop) {
            // The bound keeps the scan inside the record. For the bytes 'a', 'b', 0, 0, 'c', 0 the
            // walk reports "ab", steps over the empty string and reports "c".
            size_t len = strnlen(p, static_cast<size_t>(stop - p));
            if (p + len == stop)
                break; // an unterminated tail is not a string
            if (len > 0)
                f(p);
            p += len + 1;
        }
    }
}

void Refused(const void *image, int size, const char *problem) {
    bPrintf("EventSequencer: data image at %p (%d bytes) refused: %s\n", image, size, problem);
}

} // namespace

// ---------------------------------------------------------------------------

bool DynamicContext::GetDynamicData(const System *, EventSys::DynamicData *data) {
    // The whole record, the earlier firing's engine, system and state included.
    *data = *this;
    // True lets the firing go on; FireActionEventList drops the event list when a context answers
    // false.
    return true;
}

bool DynamicContext::GetContextDebugName(char *, unsigned int) {
    return false;
}

// ---------------------------------------------------------------------------

System::System(Engine *engine, const EventSeqSystem *data, float rate)
    : mEngine(engine), mSystem(data), mActionRate(rate) {}

System::~System() {
    LeaveActiveList(-1);
}

// The id is not stored: the position within the engine's array selects it from the sorted ids, so
// the systems must stay in one block, in data order.
uint32_t System::ID() const {
    if (!mEngine || !mSystem)
        return 0;
    return mEngine->GetSystemID(static_cast<int>(this - mEngine->mSystems));
}

IContext *System::GetContext() const {
    return mEngine ? mEngine->mContext : nullptr;
}

uint32_t System::GetInitialState() const {
    return mSystem ? mSystem->mInitialState : 0;
}

// An action without the State flag counts as a transition, which is why InvokeStimulus starts its
// actions with flags 0.
bool System::IsInTransition() const {
    return mAction && !(mActionFlags & kActionFlag_State);
}

bool System::IsActionLooping() const {
    return mAction && (mActionFlags & kActionFlag_State) && (mActionFlags & kActionFlag_Loop);
}

// The queue is packed from the front, so the first 0 gives the count: {A, B, 0} holds 2.
int System::NumQueuedStimuli() const {
    int n = 0;
    while (n < kMaxQueuedStimuli && mQueuedStimuli[n] != 0)
        ++n;
    return n;
}

void System::ClearQueue() {
    for (uint32_t &s : mQueuedStimuli)
        s = 0;
}

int System::GetActiveIndex() const {
    for (int i = 0; i < gNumActiveSystems; ++i) {
        if (gActiveSystemList[i] == this)
            return i;
    }
    return -1;
}

// index is a guess at the slot, with -1 for unknown. The list shifts as systems leave, so a guess
// that names another system is replaced by a search.
bool System::LeaveActiveList(int index) {
    if (index < 0 || index >= gNumActiveSystems || gActiveSystemList[index] != this)
        index = GetActiveIndex();
    return index >= 0 && EraseActiveSystem(index);
}

const EventSeqState *System::FindStateOrDefault(uint32_t id) const {
    if (!mSystem)
        return nullptr;
    const EventSeqState *s = mSystem->FindState(id);
    return s ? s : mSystem->FindState(mSystem->mDefaultState);
}

// Drops action, state and queue without firing a tag, and keeps the engine and its data.
void System::Clear(float rate) {
    LeaveActiveList(-1);
    mActionRate = rate;
    mState = nullptr;
    mAction = nullptr;
    mActionTime = 0.0f;
    mActionLast = -1.0f;
    mPausedAt = -1.0f;
    mActionFlags = 0;
    mCurrentState = mEndState = mQueueEndState = 0;
    ClearQueue();
}

// Moves to the state at once. Stop flushes the queue when an action is running; TerminateAction
// clears mAction before calling here, so stimuli that waited for the transition's end survive.
void System::SetState(float time, uint32_t id) {
    if (!mEngine || !mSystem)
        return;
    Stop(time, true, nullptr);
    // Stopping a transition enters its end state, which may start again.
    for (int guard = 0; mAction && guard < 4; ++guard)
        Stop(time, true, nullptr);
    // The further stops were not enough, so the action is dropped without a tag.
    if (mAction) {
        mAction = nullptr;
        LeaveActiveList(-1);
    }
    const EventSeqState *s = mSystem->FindState(id);
    // An unknown id falls back to the default state, and mCurrentState records that id. When even
    // the default is missing, mState is null and InvokeStimulus refuses stimuli.
    if (!s) {
        id = mSystem->mDefaultState;
        s = mSystem->FindState(id);
    }
    mState = s;
    mCurrentState = id;
    if (s && s->mActionSeq)
        StartAction(s->mActionSeq.get(), 0, s->mActionFlags, nullptr, time);
}

uint32_t System::ExecuteFilter(const EventSeqState *state, uint32_t stimulus, IContext *context) {
    const StimulusFilter *f = state ? state->mFilter.get() : nullptr;
    if (!f)
        return stimulus;
    // The filter gets the owner of the engine's context first, then that of the context sent with
    // the stimulus; either may be null.
    UCOM::IUnknown *a = mEngine && mEngine->mContext ? mEngine->mContext->GetContextOwner() : nullptr;
    UCOM::IUnknown *b = context ? context->GetContextOwner() : nullptr;
    return EventSys::ApplyStimulusFilter(f, FilterSize(f), stimulus, a, b);
}

bool System::InvokeStimulus(uint32_t stimulus, float time, IContext *context) {
    if (!mState)
        return false;
    stimulus = ExecuteFilter(mState, stimulus, context);
    const EventSeqResponse *r = mState->FindResponse(stimulus);
    // The active list is checked before the state's action is ended, so a full list leaves that
    // action running.
    if (!r || gNumActiveSystems >= kMaxActiveSystems)
        return false;
    if (mAction && (mActionFlags & kActionFlag_State))
        TerminateAction(kTagEnd.Value, -1, false, context, time);
    // mCurrentState keeps the old state while the transition runs; mEndState is entered when
    // TerminateAction ends it.
    if (const EventSeqAction *a = r->mActionSeq.get())
        StartAction(a, r->mEndState, 0, context, time);
    else
        SetState(time, r->mEndState); // a response without an action moves at once
    return true;
}

void System::StartAction(const EventSeqAction *action, uint32_t endState, uint32_t flags, IContext *context,
                         float time) {
    if (!mEngine || !action || gNumActiveSystems >= kMaxActiveSystems)
        return;
    // A zero-length transition ends inside the Update call below, and its end state may start the
    // next action, so the calls nest; the count falls as they return.
    if (gStartDepth >= kMaxStartDepth) {
        bReleasePrintf("EventSequencer: %s: actions start each other without end; chain cut\n",
                       mEngine->Name() ? mEngine->Name() : "?");
        return;
    }
    ++gStartDepth;
    LeaveActiveList(-1);
    mEndState = endState;
    mActionFlags = flags;
    mAction = action;
    // Negative values mark an action not yet updated: Update then sets its time to 0 and takes -1
    // as the previous time, so events at time 0 fire.
    mActionLast = -1.0f;
    mActionTime = -1.0f;
    gActiveSystemList[gNumActiveSystems++] = this;
    // The start tag goes before the timed events. The slot is looked up again afterwards, because
    // firing may have changed the list.
    FireEventTag(kTagStart.Value, time, context);
    Update(GetActiveIndex(), time);
    --gStartDepth;
}

// Fires the times after from, up to and including to. With times {0, 0.5, 1}, from 0.5 and to 1,
// the search gives index 1, which is stepped over as already fired, and index 2 fires.
void System::FireTimedEvents(float from, float to, float, IContext *context) {
    const EventSeqAction *a = mAction;
    if (!a)
        return;
    int i = a->GetTimeIndex(from);
    if (i < 0)
        return;
    const float *times = a->Times();
    uint32_t n = a->mNumTimes;
    if (times[i] == from)
        ++i;
    // Lists for tags come before those for times: with 2 tags, time index 1 uses list 3. A firing
    // that replaces the action ends the loop, as these times no longer apply.
    for (uint32_t k = static_cast<uint32_t>(i); k < n && !(times[k] > to) && mAction == a; ++k)
        FireActionEventList(a->mNumTags + k, context);
}

bool System::FireActionEventList(uint32_t list, IContext *context) {
    if (!mEngine || !mAction)
        return false;
    const EventSys::Data::EventList *l = mAction->Lists()[list].get();
    if (!l)
        return false;
    EventSys::DynamicData d{};
    d.fEventSeqEngine = mEngine->mHandle;
    d.fEventSeqSystem = EventSys::Hash32(ID());
    d.fEventSeqState = EventSys::Hash32(mCurrentState);
    // The engine's context fills the record first and the stimulus's context second, so the latter
    // can overwrite it; false from either cancels the firing.
    if (mEngine->mContext && !mEngine->mContext->GetDynamicData(this, &d))
        return false;
    if (context && !context->GetDynamicData(this, &d))
        return false;
    if (!mEngine->MayFire(l))
        return false;
    ++gFireDepth;
    EventSys::Internal::FireEventList(l, &d, mEngine->mVerbose);
    --gFireDepth;
    return true;
}

bool System::FireEventTag(uint32_t tag, float, IContext *context) {
    if (!mAction)
        return false;
    int i = mAction->FindTag(tag);
    if (i < 0)
        return false;
    // The result tells that the action has the tag, even when its list is null or its firing is
    // refused.
    FireActionEventList(static_cast<uint32_t>(i), context);
    return true;
}

bool System::FireEventTag(uint32_t tag, IContext *context) {
    return FireEventTag(tag, gLastUpdateTime, context);
}

// Ends the running action with the given tag; a transition then enters its end state and hands on
// one queued stimulus. Returns whether the system was taken out of the active list, though it may
// be listed again by then.
bool System::TerminateAction(uint32_t tag, int index, bool flush, IContext *context, float time) {
    if (!mEngine)
        return false;
    if (flush)
        ClearQueue();
    if (!mAction)
        return false;
    // Read before SetState, which may start an action and overwrite mActionFlags.
    bool transition = !(mActionFlags & kActionFlag_State);
    // The tag is looked up in mAction, so it has to fire before the pointer is cleared.
    FireEventTag(tag, time, context);
    mAction = nullptr;
    mPausedAt = -1.0f;
    bool left = LeaveActiveList(index);
    if (transition) {
        SetState(time, mEndState);
        if (mQueuedStimuli[0] != 0) {
            uint32_t next = mQueuedStimuli[0];
            // The slot is freed before the stimulus acts: {A, B, 0} becomes {B, 0, 0}, then A is
            // invoked with B still waiting.
            for (int i = 0; i + 1 < kMaxQueuedStimuli; ++i)
                mQueuedStimuli[i] = mQueuedStimuli[i + 1];
            mQueuedStimuli[kMaxQueuedStimuli - 1] = 0;
            InvokeStimulus(next, time, context);
        }
    }
    return left;
}

bool System::Update(int index, float time) {
    // A repeated or earlier time does nothing. StartAction updates the new action itself, so a
    // system met again in the same walk of the active list is not advanced twice.
    if (!mEngine || !mAction || !(mActionLast < time) || IsPaused())
        return false;
    const EventSeqAction *a = mAction;
    float previous = mActionTime;
    // At rate 2, an action started at time 10 and updated at 10.5 goes from 0 to 1 and fires the
    // times in (0, 1].
    if (mActionLast < 0.0f)
        mActionTime = 0.0f;
    else
        mActionTime += (time - mActionLast) * mActionRate;
    mActionLast = time;
    FireTimedEvents(previous, mActionTime, time, nullptr);
    // The events fired may have ended or replaced the action, so its data must not be used
    // further; the answer is whether the system has lost its slot.
    if (mAction != a)
        return GetActiveIndex() != index;
    // A negative duration has no end. A transition is terminated here, a looping state action
    // starts over at 0, and any other state action stays active with its time growing.
    if (!(a->mDuration < 0.0f) && mActionTime >= a->mDuration) {
        if (!(mActionFlags & kActionFlag_State))
            return TerminateAction(kTagEnd.Value, index, false, nullptr, time);
        if (mActionFlags & kActionFlag_Loop)
            mActionTime = 0.0f;
    }
    return false;
}

// Drops waiting stimuli but lets the running action go on; the next one queued is matched against
// that action's end state.
void System::Flush() {
    if (!mEngine)
        return;
    ClearQueue();
    mQueueEndState = mEndState;
}

void System::Stop(float time, bool flush, IContext *context) {
    if (mAction)
        TerminateAction(kTagStop.Value, -1, flush, context, time);
}

void System::Complete(float time, bool flush, IContext *context) {
    if (!mAction)
        return;
    // Fires what is left up to the duration, as if the action had run out. These firings may
    // already have ended it, hence the second test of mAction.
    FireTimedEvents(mActionTime, mAction->mDuration, time, context);
    if (mAction)
        TerminateAction(kTagEnd.Value, -1, flush, context, time);
}

void System::Pause(float time, IContext *context) {
    if (!mEngine || IsPaused())
        return;
    mPausedAt = time;
    FireEventTag(kTagPause.Value, time, context);
}

void System::Resume(float time, IContext *context) {
    if (!mEngine || !IsPaused())
        return;
    // Moves the last update forward by the length of the pause: last 5, paused at 6 and resumed at
    // 9 gives 8, so an update at 9 advances by 1 at rate 1, the part from 5 to 6.
    if (!(mActionLast < 0.0f))
        mActionLast += time - mPausedAt;
    mPausedAt = -1.0f;
    FireEventTag(kTagResume.Value, time, context);
}

void System::Reset(float time, float rate, IContext *context) {
    if (!mEngine)
        return;
    // Clear drops the action before SetState looks for one, so no stop tag is fired.
    Clear(rate);
    SetState(time, GetInitialState());
    ProcessStimulus(kStimulusCreate.Value, time, context, QUEUE_ALLOW);
}

// Acts on the stimulus at once outside a transition; during one it may wait in the queue,
// depending on mode. True means it was acted on or queued.
bool System::ProcessStimulus(uint32_t stimulus, float time, IContext *context, QueueMode mode) {
    if (!mEngine || !mSystem)
        return false;
    if (mode == QUEUE_ABORT && IsInTransition())
        Stop(time, true, context);
    if (mode == QUEUE_FLUSH && NumQueuedStimuli() > 0)
        ClearQueue();
    if (!IsInTransition())
        return InvokeStimulus(stimulus, time, context);
    int queued = NumQueuedStimuli();
    // While a transition runs, QUEUE_SHALLOW admits one waiting stimulus, QUEUE_ALLOW up to
    // kMaxQueuedStimuli, and the remaining modes none.
    if (mode == QUEUE_SHALLOW ? queued != 0 : mode == QUEUE_ALLOW ? queued >= kMaxQueuedStimuli : true)
        return false;
    // A waiting stimulus is tested against the state it is due to meet. In a transition to B, the
    // first needs a response in B; if that leads to C, the second is tested against C.
    const EventSeqState *s = FindStateOrDefault(queued ? mQueueEndState : mEndState);
    if (!s)
        return false;
    uint32_t filtered = ExecuteFilter(s, stimulus, context);
    const EventSeqResponse *r = s->FindResponse(filtered);
    // 0 marks a free slot, so it cannot wait in the queue.
    if (!r || filtered == 0)
        return false;
    mQueuedStimuli[queued] = filtered;
    mQueueEndState = r->mEndState;
    return true;
}

void System::Unload() {
    if (!mEngine)
        return;
    // Fired while the engine and action are still set, as lists and ids are read through them; the
    // null pointers afterwards make later calls return early.
    FireEventTag(kTagUnload.Value, gLastUpdateTime, nullptr);
    Clear(mActionRate);
    mSystem = nullptr;
    mEngine = nullptr;
}

// ---------------------------------------------------------------------------

Engine::Engine(const EventSeqEngine *data, IContext *context, HENGINE handle, float rate)
    : mEngine(data), mContext(context), mSystems(nullptr), mNumSystems(0), mHandle(handle) {
    uint32_t n = data->mNumSystems;
    if (n > 0) {
        // One raw block with the systems built in place, since System::ID derives its index from
        // the address.
        mSystems = static_cast<System *>(RuntimeAlloc(sizeof(System) * n, "EventSequencerSystems"));
        const auto *refs = data->Systems();
        for (uint32_t i = 0; i < n; ++i)
            new (mSystems + i) System(this, refs[i].get(), rate);
        mNumSystems = static_cast<int>(n);
    }
}

Engine::~Engine() {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].~System();
    RuntimeFree(mSystems, sizeof(System) * static_cast<size_t>(mNumSystems), "EventSequencerSystems");
}

// Decides whether one more event list may be fired, limited by nesting depth, by firings since the
// queue last drained and by free space. A refusal is printed once until the next drain.
bool Engine::MayFire(const EventSys::Data::EventList *list) {
    const uint32_t drains = EventSys::Internal::DrainCount(0);
    if (drains != mFiringDrain) {
        mFiringDrain = drains;
        mFirings = 0;
        mFiringsDropped = false;
    }
    const char *problem = nullptr;
    char text[96];
    if (gFireDepth >= kMaxFireDepth) {
        problem = "event lists fire each other without end";
    } else if (mFirings >= kMaxFiringsPerStimulus) {
        problem = "fired its share of event lists before the event queue drained";
    } else {
        // A quarter of the queue stays for the game's own records.
        const EventSys::Internal::Queue *q = EventSys::Internal::GetQueue(0);
        const size_t reserve = q ? q->mEventBufferSize / 4 : 0;
        const size_t need = EventSys::Internal::EventListBytes(list);
        // A 4000-byte queue reserves 1000: a list of 500 bytes needs more than 1500 free, and
        // exactly 1500 is refused.
        if (need + reserve >= EventSys::Internal::FreeBytes(0)) {
            std::snprintf(text, sizeof(text), "an event list of %zu bytes does not fit in the event queue",
                          need);
            problem = text;
        }
    }
    if (!problem) {
        ++mFirings;
        return true;
    }
    if (!mFiringsDropped)
        bReleasePrintf("EventSequencer: %s: %s; further firings dropped\n", Name() ? Name() : "?", problem);
    mFiringsDropped = true;
    return false;
}

// Takes the engine out of the list first, so Find cannot return it, then destroys and frees this
// object. The pointer is invalid after the call.
void Engine::Release() {
    if (gInstanceMap) {
        InstanceList &l = gInstanceMap->mList;
        auto it = std::lower_bound(l.begin(), l.end(), mHandle,
                                   [](const InstanceNode &n, HENGINE h) { return n.Handle < h; });
        if (it != l.end() && it->Ref == this)
            l.erase(it);
    }
    this->~Engine();
    RuntimeFree(this, sizeof(Engine), "EventSequencer::Engine");
}

const char *Engine::Name() const {
    return mEngine ? mEngine->mName.get() : nullptr;
}

// The systems go first, since their unload tags still read ids through mEngine. The instance and
// its handle remain until Release.
void Engine::Unload() {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Unload();
    mEngine = nullptr;
}

uint32_t Engine::GetSystemID(int index) const {
    if (!mEngine || index < 0 || index >= mNumSystems)
        return 0;
    return mEngine->SystemIds()[index];
}

System *Engine::GetSystemByIndex(int index) {
    return index >= 0 && index < mNumSystems ? mSystems + index : nullptr;
}

System *Engine::FindSystem(uint32_t id) {
    if (!mEngine)
        return nullptr;
    // An unknown id gives index -1, which GetSystemByIndex turns into null.
    return GetSystemByIndex(mEngine->FindSystemIndex(id));
}

bool Engine::AnySystemInAction() const {
    for (int i = 0; i < mNumSystems; ++i) {
        if (mSystems[i].IsInAction())
            return true;
    }
    return false;
}

bool Engine::ProcessStimulus(uint32_t system, uint32_t stimulus, float time, IContext *context,
                             QueueMode mode) {
    System *s = FindSystem(system);
    return s && s->ProcessStimulus(stimulus, time, context, mode);
}

bool Engine::ProcessStimulus(uint32_t stimulus, float time, IContext *context, QueueMode mode) {
    bool any = false;
    // The call stands left of ||, so a system gets the stimulus even after another has accepted
    // it.
    for (int i = 0; mEngine && i < mNumSystems; ++i)
        any = mSystems[i].ProcessStimulus(stimulus, time, context, mode) || any;
    return any;
}

bool Engine::Trigger(float time, IContext *context, QueueMode mode) {
    return ProcessStimulus(kStimulusTrigger.Value, time, context, mode);
}

bool Engine::FireEventTag(uint32_t tag, IContext *context) {
    bool any = false;
    for (int i = 0; mEngine && i < mNumSystems; ++i)
        any = mSystems[i].FireEventTag(tag, context) || any;
    return any;
}

void Engine::Flush() {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Flush();
}

void Engine::Stop(float time, bool flush, IContext *context) {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Stop(time, flush, context);
}

void Engine::Complete(float time, bool flush, IContext *context) {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Complete(time, flush, context);
}

void Engine::Pause(float time, IContext *context) {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Pause(time, context);
}

void Engine::Resume(float time, IContext *context) {
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Resume(time, context);
}

void Engine::Reset(float time) {
    if (!mEngine)
        return;
    for (int i = 0; i < mNumSystems; ++i)
        mSystems[i].Reset(time, mSystems[i].GetActionRate(), nullptr);
    ProcessStimulus(kStimulusCreate.Value, time, nullptr, QUEUE_ALLOW);
}

// ---------------------------------------------------------------------------

void Init(int limit, bool keepDictionary) {
    if (gEngineData)
        return;
    gInstanceLimit = limit > 0 ? limit : 0;
    gKeepDictionary = keepDictionary;
    gEngineData = Construct<EngineMap>(
        "EventSequencer::DataMap", std::less<uint32_t>(),
        StlAllocator<std::pair<const uint32_t, const EventSeqEngine *>>("EventSequencer::stl"));
    gInstanceMap =
        Construct<InstanceMap>("EventSequencer::stl", StlAllocator<InstanceNode>("EventSequencer::stl"));
    // Room for the limit is taken up front; Create refuses beyond it, so insertions do not
    // reallocate. A limit of 0 or less allows no instances.
    gInstanceMap->mList.reserve(static_cast<size_t>(gInstanceLimit));
    if (keepDictionary)
        gDictionary = Construct<Dictionary>(
            "EventSequencer::Dictionary", std::less<uint32_t>(),
            StlAllocator<std::pair<const uint32_t, const char *>>("EventSequencer::Dictionary"));
    gNumActiveSystems = 0;
    gLastUpdateTime = 0.0f;
}

void Reset(float time) {
    // Sets the clock without touching the active systems; unlike Update it can also move time
    // back.
    gLastUpdateTime = time;
}

void UpdateDelta(float dt) {
    if (dt > 0.0f)
        Update(gLastUpdateTime + dt);
}

void Update(float time) {
    if (!(time > gLastUpdateTime))
        return;
    for (int i = 0; i < gNumActiveSystems;) {
        System *s = gActiveSystemList[i];
        s->Update(i, time);
        // A system that left the list has its successor moved into its place.
        if (i < gNumActiveSystems && gActiveSystemList[i] == s)
            ++i;
    }
    gLastUpdateTime = time;
}

float GetTime() {
    return gLastUpdateTime;
}

QueueMode QueueModeFromHash(uint32_t hash) {
    static constexpr struct {
        EventSys::Hash32 name;
        QueueMode mode;
    } kModes[] = {
        {EventSys::Hash32("QUEUE_DISABLE"), QUEUE_DISABLE},
        {EventSys::Hash32("QUEUE_SHALLOW"), QUEUE_SHALLOW},
        {EventSys::Hash32("QUEUE_ALLOW"), QUEUE_ALLOW},
        {EventSys::Hash32("QUEUE_FLUSH"), QUEUE_FLUSH},
        {EventSys::Hash32("QUEUE_ABORT"), QUEUE_ABORT},
    };
    for (const auto &m : kModes) {
        if (m.name.Value == hash)
            return m.mode;
    }
    // An unknown name is treated as no name.
    return QUEUE_ALLOW;
}

// On success the image is resolved in place and referenced from here, so it must not move until
// UnregisterEngines. One without engine records can be registered before Init.
bool RegisterEngines(void *image, int size) {
    char error[192];
    if (!image || size < static_cast<int>(sizeof(EventSys::Pipe::Group))) {
        Refused(image, size, "smaller than its root group");
        return false;
    }
    if (FindImage(image) >= 0) {
        Refused(image, size, "already registered");
        return false;
    }
    if (gNumImages >= kMaxImages) {
        Refused(image, size, "too many images registered");
        return false;
    }
    // Everything is checked before anything is resolved: a refused image
    // keeps its bytes, and loading it again gives the same refusal.
    if (!EventSys::Pipe::Check(image, static_cast<uint32_t>(size), 0, error, sizeof(error))) {
        Refused(image, size, error);
        return false;
    }
    EventSys::Pipe::Group *unresolved = static_cast<EventSys::Pipe::Group *>(image);
    if (!CheckTagReferences(unresolved, 0, error, sizeof(error))) {
        Refused(image, size, error);
        return false;
    }
    // Tested before resolving, because the engine map is written without a null check below.
    if (unresolved->DataCountType(kTagEngine) > 0 && !gEngineData) {
        Refused(image, size, "the sequencer is not started");
        return false;
    }
    EventSys::Pipe::Group *root =
        EventSys::Pipe::Deserialize(image, static_cast<uint32_t>(size), true, 0, error, sizeof(error));
    if (!root || !ResolveTagReferences(root, 0, error, sizeof(error))) {
        Refused(image, size, error);
        return false;
    }
    // A later engine of the same name replaces the earlier entry; instances already made keep the
    // record they were built from.
    ForEachEngine(root, [](const EventSeqEngine *e, uint32_t hash) { (*gEngineData)[hash] = e; });
    if (gDictionary)
        ForEachString(root, [](const char *s) { gDictionary->emplace(EventSys::Hash32(s).Value, s); });
    gImages[gNumImages++] = Image{image, size};
    return true;
}

void UnregisterEngines(void *image, int size) {
    // An address that is not registered, such as a refused image, is ignored, since its records
    // may not be resolved.
    int at = FindImage(image);
    if (at < 0)
        return;
    EventSys::Pipe::Group *root = static_cast<EventSys::Pipe::Group *>(image);
    ForEachEngine(root, [](const EventSeqEngine *e, uint32_t hash) {
        // Live instances lose their pointers into the image here, but stay in the list until
        // Release.
        if (gInstanceMap) {
            for (InstanceNode &n : gInstanceMap->mList) {
                if (n.Ref->mEngine == e)
                    n.Ref->Unload();
            }
        }
        // A later image may have replaced the name: remove only this image's entry.
        if (gEngineData) {
            auto it = gEngineData->find(hash);
            if (it != gEngineData->end() && it->second == e)
                gEngineData->erase(it);
        }
    });
    if (gDictionary) {
        const char *lo = static_cast<const char *>(image), *hi = lo + size;
        // Entries are told apart by address, so an equal string from another image stays.
        for (auto it = gDictionary->begin(); it != gDictionary->end();) {
            if (it->second >= lo && it->second < hi)
                it = gDictionary->erase(it);
            else
                ++it;
        }
    }
    gImages[at] = gImages[--gNumImages];
}

IEngine *Create(IContext *context, EventSys::Hash32 name, float time, float rate) {
    if (!gEngineData || !gInstanceMap || gInstanceMap->mList.size() >= static_cast<size_t>(gInstanceLimit))
        return nullptr;
    auto it = gEngineData->find(name.Value);
    if (it == gEngineData->end())
        return nullptr;
    // Handles count up; when the counter wraps to 0 it is stepped once more, since Find treats 0
    // as no engine.
    HENGINE handle = ++gInstanceMap->mHandle;
    if (handle == 0)
        handle = ++gInstanceMap->mHandle;
    Engine *e = Construct<Engine>("EventSequencer::Engine", it->second, context, handle, rate);
    InstanceList &l = gInstanceMap->mList;
    auto pos = std::lower_bound(l.begin(), l.end(), handle,
                                [](const InstanceNode &n, HENGINE h) { return n.Handle < h; });
    // Listed before any system starts, so a handle carried by the first events can already be
    // found.
    l.insert(pos, InstanceNode{handle, e});
    // Two passes: all systems enter their initial state before the first receives the create
    // stimulus.
    for (int i = 0; i < e->mNumSystems; ++i)
        e->mSystems[i].SetState(time, e->mSystems[i].GetInitialState());
    for (int i = 0; i < e->mNumSystems; ++i)
        e->mSystems[i].ProcessStimulus(kStimulusCreate.Value, time, nullptr, QUEUE_ALLOW);
    return e;
}

IEngine *Find(HENGINE handle) {
    if (!gInstanceMap || handle == 0)
        return nullptr;
    InstanceList &l = gInstanceMap->mList;
    auto it = std::lower_bound(l.begin(), l.end(), handle,
                               [](const InstanceNode &n, HENGINE h) { return n.Handle < h; });
    return it != l.end() && it->Handle == handle ? it->Ref : nullptr;
}

// Shifts the later entries down to keep the order, which Update's walk relies on: erasing slot 1
// from {A, B, C} leaves {A, C}, and the walk goes on at slot 1 with C.
bool EraseActiveSystem(int index) {
    if (index < 0 || index >= gNumActiveSystems)
        return false;
    for (int i = index; i + 1 < gNumActiveSystems; ++i)
        gActiveSystemList[i] = gActiveSystemList[i + 1];
    --gNumActiveSystems;
    return true;
}

int GetRegisteredImageCount() {
    return gNumImages;
}
// Counts names, not records: engines that share a name count once.
int GetRegisteredEngineCount() {
    return gEngineData ? static_cast<int>(gEngineData->size()) : 0;
}
int GetInstanceCount() {
    return gInstanceMap ? static_cast<int>(gInstanceMap->mList.size()) : 0;
}
int GetNumActiveSystems() {
    return gNumActiveSystems;
}
int GetDictionarySize() {
    return gDictionary ? static_cast<int>(gDictionary->size()) : 0;
}
// The text lies in a registered image, so the pointer must not be kept past that image's
// unregistering.
const char *LookupDictionary(uint32_t hash) {
    if (!gDictionary)
        return nullptr;
    auto it = gDictionary->find(hash);
    return it == gDictionary->end() ? nullptr : it->second;
}
int GetInstanceLimit() {
    return gInstanceLimit;
}
bool KeepsDictionary() {
    return gKeepDictionary;
}

} // namespace EventSequencer
