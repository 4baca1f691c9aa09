#pragma once
// The event sequencer: authored state machines that turn stimuli into timed
// sequences of events. Engines come from data images; running engine
// instances belong to contexts (cars, models, cinematics) that drive them
// with stimuli, tags and time.

#include <cstdint>

#include "eventsys/EventData.hpp"
#include "eventsys/EventHash.hpp"

namespace UCOM {
class IUnknown;
}

namespace EventSys {
namespace Data {
struct EventSeqEngine;
struct EventSeqSystem;
struct EventSeqState;
struct EventSeqAction;
} // namespace Data
} // namespace EventSys

namespace EventSequencer {

enum QueueMode {
    QUEUE_DISABLE = 0,
    QUEUE_SHALLOW = 1,
    QUEUE_ALLOW = 2,
    QUEUE_FLUSH = 3,
    QUEUE_ABORT = 4,
};

constexpr int kMaxActiveSystems = 1024;
constexpr int kMaxQueuedStimuli = 4;
// Event lists one engine may fire while queue 0 has not drained: a stimulus
// and everything its lists set off, tags firing tags at once or when their
// records are processed.
constexpr int kMaxFiringsPerStimulus = 64;

class System;
class Engine;

class IContext {
public:
    virtual UCOM::IUnknown *GetContextOwner() = 0;
    // Fills the run-time part of events an action fires; false cancels the firing.
    virtual bool GetDynamicData(const System *system, EventSys::DynamicData *data) = 0;
    // false: no name (nothing written).
    virtual bool GetContextDebugName(char *buffer, unsigned int size) = 0;
    virtual ~IContext() {}
};

// A context made from a copy of the dynamic data of an earlier firing.
class DynamicContext : public EventSys::DynamicData, public IContext {
public:
    explicit DynamicContext(const EventSys::DynamicData &data) : EventSys::DynamicData(data) {}
    UCOM::IUnknown *GetContextOwner() override { return nullptr; }
    bool GetDynamicData(const System *system, EventSys::DynamicData *data) override;
    bool GetContextDebugName(char *buffer, unsigned int size) override;
    // Deleted through DynamicData's operator delete.
    ~DynamicContext() override {}
};

class System {
public:
    Engine *mEngine = nullptr;
    const EventSys::Data::EventSeqSystem *mSystem = nullptr;
    const EventSys::Data::EventSeqState *mState = nullptr;
    const EventSys::Data::EventSeqAction *mAction = nullptr;
    float mActionRate = 1.0f;
    float mActionTime = 0.0f;
    float mActionLast = -1.0f;
    uint32_t mActionFlags = 0;
    float mPausedAt = -1.0f;
    uint32_t mCurrentState = 0;
    uint32_t mEndState = 0;
    uint32_t mQueueEndState = 0;
    uint32_t mQueuedStimuli[kMaxQueuedStimuli] = {0, 0, 0, 0};

    System(Engine *engine, const EventSys::Data::EventSeqSystem *data, float rate);
    ~System();
    System(const System &) = delete;
    System &operator=(const System &) = delete;

    uint32_t ID() const;
    IContext *GetContext() const;
    uint32_t GetInitialState() const;
    void SetState(float time, uint32_t state);
    bool IsInAction() const { return mAction != nullptr; }
    bool IsInTransition() const;
    bool IsActionLooping() const;
    bool IsPaused() const { return !(mPausedAt < 0.0f); }
    float GetActionRate() const { return mActionRate; }
    int NumQueuedStimuli() const;

    void Flush();
    void Stop(float time, bool flush, IContext *context);
    void Complete(float time, bool flush, IContext *context);
    void Pause(float time, IContext *context);
    void Resume(float time, IContext *context);
    void Reset(float time, float rate, IContext *context);
    bool ProcessStimulus(uint32_t stimulus, float time, IContext *context, QueueMode mode);
    bool FireEventTag(uint32_t tag, float time, IContext *context);
    bool FireEventTag(uint32_t tag, IContext *context);
    // Advances the action; true when the system left the active list.
    bool Update(int index, float time);
    void Unload();
    int GetActiveIndex() const;

private:
    bool InvokeStimulus(uint32_t stimulus, float time, IContext *context);
    void StartAction(const EventSys::Data::EventSeqAction *action, uint32_t endState, uint32_t flags,
                     IContext *context, float time);
    bool TerminateAction(uint32_t tag, int index, bool flush, IContext *context, float time);
    void FireTimedEvents(float from, float to, float time, IContext *context);
    bool FireActionEventList(uint32_t list, IContext *context);
    uint32_t ExecuteFilter(const EventSys::Data::EventSeqState *state, uint32_t stimulus, IContext *context);
    const EventSys::Data::EventSeqState *FindStateOrDefault(uint32_t id) const;
    void Clear(float rate);
    bool LeaveActiveList(int index);
    void ClearQueue();
};

class IEngine {
public:
    virtual HENGINE GetHandle() const = 0;
    virtual void Release() = 0;
    virtual const char *Name() const = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    virtual IContext *GetContext() const = 0;
    virtual void SetContext(IContext *context) = 0;
    virtual int NumSystems() const = 0;
    virtual uint32_t GetSystemID(int index) const = 0;
    virtual System *GetSystemByIndex(int index) = 0;
    virtual System *FindSystem(uint32_t id) = 0;
    virtual bool AnySystemInAction() const = 0;
    virtual bool ProcessStimulus(uint32_t system, uint32_t stimulus, float time, IContext *context,
                                 QueueMode mode) = 0;
    virtual bool ProcessStimulus(uint32_t stimulus, float time, IContext *context, QueueMode mode) = 0;
    virtual bool Trigger(float time, IContext *context, QueueMode mode) = 0;
    virtual bool FireEventTag(uint32_t tag, IContext *context) = 0;
    virtual void Flush() = 0;
    virtual void Stop(float time, bool flush, IContext *context) = 0;
    virtual void Complete(float time, bool flush, IContext *context) = 0;
    virtual void Pause(float time, IContext *context) = 0;
    virtual void Resume(float time, IContext *context) = 0;
    virtual void Reset(float time) = 0;
    virtual void SetVerbose(bool verbose) = 0;
    virtual bool IsVerbose() const = 0;
    virtual ~IEngine() {}
};

class Engine : public IEngine {
public:
    const EventSys::Data::EventSeqEngine *mEngine;
    IContext *mContext;
    System *mSystems;
    int mNumSystems;
    HENGINE mHandle;
    bool mVerbose = false;
    // Firings since queue 0 last drained (at drain count mFiringDrain), and
    // whether one was dropped since.
    uint32_t mFiringDrain = 0;
    int mFirings = 0;
    bool mFiringsDropped = false;

    Engine(const EventSys::Data::EventSeqEngine *data, IContext *context, HENGINE handle, float rate);
    ~Engine() override;

    // Counts a firing of the list; false (with one message per drain) when
    // the engine has fired its share, or the list's records would take the
    // queue past what data-driven firings may use.
    bool MayFire(const EventSys::Data::EventList *list);

    HENGINE GetHandle() const override { return mHandle; }
    void Release() override;
    const char *Name() const override;
    void Unload() override;
    bool IsLoaded() const override { return mEngine != nullptr; }
    IContext *GetContext() const override { return mContext; }
    void SetContext(IContext *context) override { mContext = context; }
    int NumSystems() const override { return mNumSystems; }
    uint32_t GetSystemID(int index) const override;
    System *GetSystemByIndex(int index) override;
    System *FindSystem(uint32_t id) override;
    bool AnySystemInAction() const override;
    bool ProcessStimulus(uint32_t system, uint32_t stimulus, float time, IContext *context,
                         QueueMode mode) override;
    bool ProcessStimulus(uint32_t stimulus, float time, IContext *context, QueueMode mode) override;
    bool Trigger(float time, IContext *context, QueueMode mode) override;
    bool FireEventTag(uint32_t tag, IContext *context) override;
    void Flush() override;
    void Stop(float time, bool flush, IContext *context) override;
    void Complete(float time, bool flush, IContext *context) override;
    void Pause(float time, IContext *context) override;
    void Resume(float time, IContext *context) override;
    void Reset(float time) override;
    void SetVerbose(bool verbose) override { mVerbose = verbose; }
    bool IsVerbose() const override { return mVerbose; }
};

// Built-in names.
constexpr EventSys::Hash32 kStimulusCreate("create");
constexpr EventSys::Hash32 kStimulusTrigger("trigger");
constexpr EventSys::Hash32 kTagStart("start");
constexpr EventSys::Hash32 kTagEnd("end");
constexpr EventSys::Hash32 kTagStop("stop");
constexpr EventSys::Hash32 kTagPause("pause");
constexpr EventSys::Hash32 kTagResume("resume");
constexpr EventSys::Hash32 kTagUnload("unload");

// The queue mode an authored name (hash) stands for; 0 means QUEUE_ALLOW.
QueueMode QueueModeFromHash(uint32_t hash);

void Init(int limit, bool keepDictionary);
void Reset(float time);
void UpdateDelta(float dt);
void Update(float time);
float GetTime();

// Hands a loaded data image of `size` bytes to the sequencer, or takes it
// back. A damaged image is refused with a message (false).
bool RegisterEngines(void *image, int size);
void UnregisterEngines(void *image, int size);

IEngine *Create(IContext *context, EventSys::Hash32 name, float time, float rate);
IEngine *Find(HENGINE handle);
bool EraseActiveSystem(int index);

// Images registered and not yet unregistered.
int GetRegisteredImageCount();
// Engine names registered, and running engine instances.
int GetRegisteredEngineCount();
int GetInstanceCount();
int GetNumActiveSystems();
// Strings of the dictionary (0 when it is not kept).
int GetDictionarySize();
// Text of a dictionary entry, or null.
const char *LookupDictionary(uint32_t hash);

// Most engine instances that may exist at once (0 before Init).
int GetInstanceLimit();
// Whether the debug strings of loaded images are kept.
bool KeepsDictionary();

} // namespace EventSequencer
