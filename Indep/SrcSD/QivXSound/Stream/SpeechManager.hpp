#pragma once
// The speech manager: starts the speech library for a speech mode, binds the
// game speech module's data, takes the announcer's scheduled events and hands
// them to the library, which chooses a sentence and asks for its samples.
// Only static members: there is one manager in the program.

#include "QivXSound/SND_GEN/SpeechEvents.hpp"
#include "spch/source/library/cmn/spch.hpp"

#include "Misc/Timer.hpp"

#include <cstdint>

class SFX_Base;
class VoiceActor;
struct SlotPool;
namespace Attrib::Gen {
class speech;
}

namespace Speech {

class Module;
class PersistantSpeechData;

enum SPEECH_MODE {
    SPEECH_NONE_MODE = 0,
    SPEECH_GAME_MODE = 1,
    SPEECH_FRONTEND_MODE = 2,
    SPEECH_SPLITSCREEN_MODE = 3,
    NUM_SPEECH_MODES = 4,
};

enum SpeechModuleIndex {
    NISSFX_MODULE = 0,
    PA_SPEECH_MODULE = 1,
    UCAPSPEECH_MODULE = 2,
    NUM_SPEECH_MODULES = 3
};
enum SPEECH_CHANNEL { GAME_CHANNEL = 0, FRONTEND_CHANNEL = 1, NISSFX_CHANNEL = 2, UCAP_CHANNEL = 3 };

// Seconds of track loading behind which speech samples wait.
inline float TRACKSTREAMER_BACKLOG_THRESH = 1.0f;

// Answers of the second scheduling stage.
enum ScheduleSpeechReturnCode {
    eINVALID_SED_PARAM = -7,
    eSPEECH_DISABLED = -6,
    eSPEECH_SLOTS_FULL = -5,
    eREDUNDANT_EVENT_UPDATED = -4,
    eDROPOUT_EVENT = -3,
    eNO_EVENT_CREATED = -2,
    eNO_RACE_STATUS = -1,
    eSUCCESSFULLY_SCHEDULED_EVENT = 0,
};

enum SchedSpeechEventTypes {
    kRequests = 0,
    kFiltered = 1,
    kPlayback = 2,
    kInterrupts = 3,
    MAX_SPCHEVT_TYPES = 4
};
enum SpeechEventFlags { BW_DEFERRED = 1, DELAYED = 2 };

enum SpeechValRtnType {
    kKeepEvt = 0,
    kIntEvt = 1,
    kDitchEvt = 2,
    kEvtNotFound = 3,
    kDeferEvt = 4,
    MAX_RETURN_TYPES = 5
};

// The tests of PostValidate.
enum FilterMask : unsigned int {
    EXPIRY = 1,
    MAXPLAY = 2,
    DEADAIR = 4,
    INTERVAL = 8,
    RANGE = 16,
    DEPENDANCY = 32,
    RENDERED = 64,
    LOS = 128,
    HEAT = 256,
    SPEED = 512,
    ALL = 0xFFFFFFFFu
};

// One cached speech sample: where it lies in the speech file.
struct SpeechSampleData {
    uint32_t size;
    bool ready;
    int age;
    int speakerID;
    SPCHType_1_EventID eventID;
    int HSTRM;
    bool lock;
    bool cached;
    Timer t_req, t_load, t_play;
    uint32_t dataoffset;

    // Ends the record without freeing its slot: the sample cache returns it.
    static void Destruct(SpeechSampleData *p) {
        if (p)
            p->~SpeechSampleData();
    }
};

// A speech event waiting for or in playback; its parameter block holds the
// event's Ruri structure (speaker first).
class ScheduledSpeechEvent {
public:
    static constexpr int kMaxSamples = 7;
    static constexpr unsigned int kDataBytes = 64;

    ScheduledSpeechEvent(const Ruri::InterfaceId *iid, Ruri::FunctionHandle *fh);
    ~ScheduledSpeechEvent();
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);

    void *GetData(unsigned int *size) {
        if (size)
            *size = kDataBytes;
        return mData;
    }
    void AddSample(SpeechSampleData *sample, unsigned char index);
    // The playback order: higher priority, then the earlier entry, then the
    // earlier made in the frame.
    static bool sort_nested_priority(const ScheduledSpeechEvent *a, const ScheduledSpeechEvent *b);

    const Ruri::InterfaceId *iid;
    Ruri::FunctionHandle *fh;
    SPCHType_1_EventID ID = kSPCH1_EventID_MaxEventID;
    VoiceActor *actor = nullptr;
    Timer entry_time, playback_time, finish_time;
    SpeechSampleData *assoc_samples[kMaxSamples] = {};
    uint8_t assoc_samples_count = 0;
    uint8_t assoc_samples_prep = 0;
    uint8_t curndx = 0;
    uint8_t priority = 0;
    int16_t frameindex = 0;
    int16_t flags = 0;
    uint32_t mData[kDataBytes / 4] = {};
};

// A bank of the speech file: its header, then the library's bank number,
// and where its samples start in the file.
struct SPEECH_BANK {
    uint8_t *mem;
    int bank;
    int offset;
};

// The clump index: the speech file's bank directory.
struct CLUMP_ITEMtag {
    uint32_t key; // bank type << 24 | bank number
    uint32_t size;
    uint32_t header;
    uint32_t sample;
};
struct CLUMP_IDX_FILEtag {
    uint32_t numtypes;
    uint32_t numbanks[20];
    uint32_t count;
    // count items follow
};
static_assert(sizeof(CLUMP_ITEMtag) == 16 && sizeof(CLUMP_IDX_FILEtag) == 88);

// The containers of the manager, fixed in size and made empty before main.
constexpr int kMaxSpeechEvents = kSPCH1_EventID_MaxEventID;

// A queue of scheduled events.
struct SchedSpchEvents {
    ScheduledSpeechEvent *items[200];
    int count;
};

// The last completed event ids, newest first.
struct SPCHEventList {
    SPCHType_1_EventID ids[11];
    int count;
};

struct SpeechEventPair {
    uint32_t hash;
    SPCHType_1_EventID id;
};
// Collection key to event id, sorted by id.
struct SpeechHashIDMap {
    // After every pair of an equal or smaller id.
    void Add(unsigned int hash, SPCHType_1_EventID id);
    // kSPCH1_EventID_MaxEventID when absent.
    SPCHType_1_EventID GetID(unsigned int hash) const;
    // The first pair's hash of that id, else 0.
    unsigned int GetHash(SPCHType_1_EventID id) const;
    bool empty() const { return count == 0; }

    SpeechEventPair pairs[kMaxSpeechEvents];
    int count;
};

struct History {
    Timer time;
    uint16_t count;
    uint16_t speakers; // bit n: speaker n (below 5) has said it
};
struct HistoryPair {
    SPCHType_1_EventID id;
    History history;
};
// Completions of every event, sorted by id.
struct EventHistory {
    // An entry for the event (after those of an equal or smaller id); false
    // when the table is full.
    bool Insert(SPCHType_1_EventID id);
    // An entry for every collection of the speech class, then Reset.
    void Init();
    History *Find(SPCHType_1_EventID id);
    // -1 without an entry.
    int GetCount(SPCHType_1_EventID id);
    Timer GetTime(SPCHType_1_EventID id);
    History *Touch(SPCHType_1_EventID id, unsigned short speaker);
    void Reset();

    HistoryPair pairs[kMaxSpeechEvents];
    int count;
};

struct SPCHSampleRequest {
    SPCHType_SampleRequestData data;
    ScheduledSpeechEvent *owner;
    uint32_t offset;
    uint8_t sample_index;
};
// Pending sample requests.
struct SampleReqList {
    SPCHSampleRequest items[20];
    int count;
};

// The sample cache: the records (from the sample pool) by the sample's key,
// probed from its home slot.
struct SpchSampleMap {
    struct Entry {
        uint64_t key;
        SpeechSampleData *data;
    };
    Entry slots[150];
    int count;
};

class Manager {
public:
    static void Init(int mode);
    // The two pools, each when absent.
    static void MakePools();
    static void Init2();
    static void Destroy();
    static void Update(float dt);
    static void Deduce();
    static void ClearPlayback();
    static void AttachSFXOBJ(int module, int type, SFX_Base *object);
    static Module *GetSpeechModule(int n);
    static void ResetGlobalHistory();
    // Clears the actor from every queued event and the playing one.
    static int FlushSpeechForActor(VoiceActor *actor);
    static bool IsCopSpeechPlaying(SPCHType_1_EventID id);
    static bool IsCopSpeechBusy();
    // Now while module n is absent or playing, else when it last finished.
    static Timer GetTimeSinceLastEvent(int n);
    static float GetDeadAir() { return m_deadair; }
    static float GetStep() { return m_timestep; }
    static int16_t GetLastSpeakerID() { return mLastSpeakerID; }
    static EventHistory &GetHistory() { return mGlobalHistory; }
    static SpeechHashIDMap &GetHashIDMap() { return mHashMap; }
    static void CalcProbPlayback() { mProbPlayback = 1.0f; }

    // Validation and the queues' steps.
    static bool CanPlayback(const Attrib::Gen::speech &tune);
    static SpeechValRtnType PreValidate(ScheduledSpeechEvent *ev);
    static SpeechValRtnType PostValidate(ScheduledSpeechEvent *ev, unsigned int mask);
    static void ServiceFilteredEvents();
    static bool ServiceInterruptEvents();
    static ScheduledSpeechEvent *GetNextEvent();
    static float IsEventDead(ScheduledSpeechEvent *ev);
    static void NotifyEventCompletion(ScheduledSpeechEvent *ev, bool notifyOnly);
    static void Expire(ScheduledSpeechEvent *ev);
    // queue 4: all four.
    static bool IsQueued(SPCHType_1_EventID id, int queue);
    static bool RecallSpeechEvent(SPCHType_1_EventID id);
    // The collection key of an event's tuning.
    static unsigned int TuneKey(const ScheduledSpeechEvent *ev);
    // The module's stream plays (set by its owner while no stream is built).
    static bool IsPlaying(int module) {
        return module >= 0 && module < NUM_SPEECH_MODULES && mPlaying[module];
    }
    static void SetPlaying(int module, bool playing) {
        if (module >= 0 && module < NUM_SPEECH_MODULES)
            mPlaying[module] = playing;
    }

    template <class S>
    static ScheduleSpeechReturnCode ScheduleSpeech(S &data, const Ruri::InterfaceId &id,
                                                   Ruri::FunctionHandle &fh, VoiceActor *actor) {
        return ScheduleSpeechPartII(sizeof(S), &data, id, fh, actor);
    }
    static ScheduleSpeechReturnCode ScheduleSpeechPartII(unsigned int dataSize, void *data,
                                                         const Ruri::InterfaceId &iid,
                                                         Ruri::FunctionHandle &fh, VoiceActor *actor);
    static int IndirectSpeechEvent(ScheduledSpeechEvent *ev, bool chooseOnly);

    // The id map from the speech class's collections, when it is empty.
    static void PopulateHashMap();
    static int LoadSpeechBank(CLUMP_IDX_FILEtag *idx, int size, int type, int number, SPEECH_BANK *out);
    static int AddHeaders(char **block, SPEECH_BANK *banks, int n, Module *module);

    // The speech library's callbacks.
    static void SampleRequestCallback(SPCHType_SampleRequestData *req);
    static int TestSentenceRuleCallback(EventSpec *spec, int rule, uint32_t value, int datID);
    static void SetSentenceRuleCallback(EventSpec *spec, int rule, uint32_t value, int datID);
    static SPCHType_EventRuleResult EventRuleCallback(EventSpec *spec);
    static int ReparmCallback(int retry, uint32_t *parms);
    static uint32_t GetTicker();
    static void SpchLibAbort(const char *format, ...);

    static SpeechSampleData *GetUncachedSample(Module *module, SPCHType_SampleRequestData *req);
    static uint64_t GenUniqueKey(int bankNum, int sampleOffset);
    // Takes the record out of the cache; the other keys stay reachable.
    static void DropSample(SpeechSampleData *sample);

    static ScheduledSpeechEvent *GetCurrentSpeechEvent() { return mCurrentEvent; }
    static int GetNumQueued(int queue);
    // The table record of an interface id (null for one not in the table).
    static const SpeechEventRecord *FindEvent(const Ruri::InterfaceId *iid);

    static inline int16_t m_frameindex = 0;
    static PersistantSpeechData &mPersistantSpeechData;
    // Slots of scheduled events (a fixed number, made with each start and
    // gone with Destroy) and of sample records (growing, kept).
    static inline SlotPool *mEventPool = nullptr;
    static inline SlotPool *mSamplePool = nullptr;
    static inline Module *m_SpeechModule[NUM_SPEECH_MODULES] = {};
    static inline int m_speechMode = SPEECH_NONE_MODE;
    static inline int m_numberSpeechBanks = 0;
    static inline bool m_SPEECH_initted = false;
    static inline uint8_t *m_SPEECH_bankPtrMem = nullptr;
    static inline bool m_speechDisable = false;
    static inline int m_gameSpeechInitted = 0;
    static inline float m_clock_in_ms = 0.0f;
    static inline float m_timestep = 0.0f;
    static inline float m_deadair = 0.0f;
    static inline float mProbPlayback = 1.0f;
    static inline int16_t mLastSpeakerID = 0;
    static inline bool m_seeded = false;
    static inline int m_seed = 0;
    static inline ScheduledSpeechEvent *mCurrentEvent = nullptr;
    static inline bool mPlaying[NUM_SPEECH_MODULES] = {};
    static inline char mAbortText[256] = {};

    // Slots of the event pool and of the sample pool at first (and of the
    // sample index).
    static constexpr int kEventSlots = 200;
    static constexpr int kSampleSlots = 150;
    static SchedSpchEvents mEvents[MAX_SPCHEVT_TYPES];
    static SPCHEventList mEvtHistory;
    static SpeechHashIDMap mHashMap;
    static EventHistory mGlobalHistory;
    static SampleReqList mSampleRequests;
    static SpchSampleMap mSampleIndex;
    static inline Timer mSampleReqTimer{};
    static inline char *mNames = nullptr; // the interface names, while bound
};

} // namespace Speech
