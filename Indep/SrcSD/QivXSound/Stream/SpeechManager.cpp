/*
 * Decides which speech lines are spoken and when. ScheduleSpeechPartII turns a request into a
 * pooled event in kRequests; Deduce sorts requests into plain and interrupting ones and has the
 * speech library choose a sentence, whose sample requests come back through SampleRequestCallback
 * and attach to mCurrentEvent. Chosen events wait in kPlayback until GetNextEvent finds one ready,
 * and NotifyEventCompletion records it in the histories that later validation reads. All of this
 * state is static and shared. Init comes first, Init2 once the module's data is loaded, and
 * Destroy undoes both.
 */
#include "QivXSound/Stream/SpeechManager.hpp"

#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "Speech/PersistantSpeechData.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Generated/AttribSys/speech.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "eventsys/EventHash.hpp"
#include "eventsys/Zodeze.hpp"

#include "QivXSound/SndControlState.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Math/SimRandom.hpp"
#include "Sim/common/Sim.hpp"
#include "World/TrackStreamer.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/VoiceActor.hpp"

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <functional>
#include <cstdio>
#include <cstring>
#include <new>

namespace Speech {

PersistantSpeechData &Manager::mPersistantSpeechData = PersistantSpeechData::sInstance;
// Made empty at static start-up, before the persistent speech data.
SchedSpchEvents Manager::mEvents[MAX_SPCHEVT_TYPES] = {};
SPCHEventList Manager::mEvtHistory = {};
SpeechHashIDMap Manager::mHashMap = {};
EventHistory Manager::mGlobalHistory = {};
SampleReqList Manager::mSampleRequests = {};
SpchSampleMap Manager::mSampleIndex = {};

namespace {

// The game's common message port, where scripts listen.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);

// The pools' memory: the audio pool, else the main pool.
int PoolMemory() {
    return AudioMemoryPool < 0 ? 0 : AudioMemoryPool;
}

// The allocator Init hands to the speech library; a size of zero or less yields null instead of an
// allocation.
void *RURIAllocatorMemAlloc(int size) {
    if (size <= 0)
        return nullptr;
    return g_RURICoreAllocator.Alloc(static_cast<size_t>(size), g_pcsRURIAllocString, 0);
}

void RURIAllocatorMemFree(void *p) {
    if (p)
        g_RURICoreAllocator.Free(p, 0);
}

// Closes the gap and keeps the order of the rest: taking index 1 out of 4 moves 4 - 1 - 1 = 2
// pointers. The event is not deleted; ownership passes to the caller.
bool RemoveFromQueue(SchedSpchEvents &q, ScheduledSpeechEvent *ev) {
    for (int i = 0; i < q.count; ++i)
        if (q.items[i] == ev) {
            std::memmove(&q.items[i], &q.items[i + 1],
                         sizeof(q.items[0]) * static_cast<size_t>(q.count - i - 1));
            --q.count;
            return true;
        }
    return false;
}

// The speech event of a career race day: scheduling needs one.
bool CareerRaceDay() {
    if (!GRaceStatus::Exists() || !GTorquewayGame::mObj)
        return false;
    GHub *hub = GTorquewayGame::mObj->GetCurrentHub();
    return hub && hub->IsCareerHub() && !hub->GetPracticeMode() && !hub->IsCustomHub() &&
           !GIMessageAdapter::IsOnlineIntended();
}

float SpeechVolume() {
    float v = 1.0f;
    // An option that can't be read counts as full volume, so a failed lookup never disables
    // speech.
    if (!gTheDALManager.GetFloat(DAL_OPTIONS_SPEECH_VOL, v, -1, -1, -1))
        v = 1.0f;
    return v;
}

const char *EventName(const Ruri::InterfaceId *iid) {
    const SpeechEventRecord *r = Manager::FindEvent(iid);
    return r ? r->name : "?";
}

} // namespace

// Scheduled events.

ScheduledSpeechEvent::ScheduledSpeechEvent(const Ruri::InterfaceId *i, Ruri::FunctionHandle *f)
    : iid(i), fh(f), entry_time(WorldTimer), playback_time(WorldTimer), finish_time(0),
      frameindex(Manager::m_frameindex++) {}

// Clears the references that would dangle: the current event and the sample requests it owns. Its
// sample records are only unlocked, since mSampleIndex owns them. The queues are not searched, so
// whoever deletes an event must also take it out of its queue.
ScheduledSpeechEvent::~ScheduledSpeechEvent() {
    if (Manager::mCurrentEvent == this)
        Manager::mCurrentEvent = nullptr;
    SampleReqList &list = Manager::mSampleRequests;
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
        if (list.items[i].owner != this)
            list.items[kept++] = list.items[i];
    list.count = kept;
    for (SpeechSampleData *&s : assoc_samples) {
        if (s)
            s->lock = false;
        s = nullptr;
    }
    assoc_samples_prep = 0;
    curndx = 0;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor. ScheduleSpeechPartII relies on this to report eNO_EVENT_CREATED.
void *ScheduledSpeechEvent::operator new(std::size_t size) noexcept {
    SlotPool *pool = Manager::mEventPool;
    if (!pool || size > static_cast<std::size_t>(pool->SlotSize))
        return nullptr;
    return bOMalloc(pool);
}

void ScheduledSpeechEvent::operator delete(void *p) {
    // An event of a pool gone with an earlier Destroy is not returned to the new one.
    if (p && Manager::mEventPool && bGetSlotNumber(Manager::mEventPool, p) >= 0)
        bFree(Manager::mEventPool, p);
}

void ScheduledSpeechEvent::AddSample(SpeechSampleData *sample, unsigned char index) {
    if (!sample)
        return;
    // Index 255 means the next place in order. A null sample has returned before this, so it uses
    // up no place.
    const int at = index == 255 ? curndx++ : index;
    if (at < 0 || at >= kMaxSamples)
        return;
    sample->lock = true;
    assoc_samples[at] = sample;
}

// Higher priority goes first, then the earlier entry time. frameindex breaks the remaining ties in
// order of creation, as events made within one frame can share the same world time.
bool ScheduledSpeechEvent::sort_nested_priority(const ScheduledSpeechEvent *a,
                                                const ScheduledSpeechEvent *b) {
    if (a->priority != b->priority)
        return a->priority > b->priority;
    if (a->entry_time.PackedTime != b->entry_time.PackedTime)
        return a->entry_time.PackedTime < b->entry_time.PackedTime;
    return a->frameindex < b->frameindex;
}

// The id tables.

void SpeechHashIDMap::Add(unsigned int hash, SPCHType_1_EventID id) {
    if (count >= kMaxSpeechEvents)
        return;
    int at = count;
    while (at > 0 && static_cast<int>(pairs[at - 1].id) > static_cast<int>(id))
        --at;
    std::memmove(&pairs[at + 1], &pairs[at], sizeof(pairs[0]) * static_cast<size_t>(count - at));
    pairs[at] = SpeechEventPair{hash, id};
    ++count;
}

// The table is sorted by id and not by hash, so this has to look at the pairs one by one.
// kSPCH1_EventID_MaxEventID is the answer for an unknown hash.
SPCHType_1_EventID SpeechHashIDMap::GetID(unsigned int hash) const {
    for (int i = 0; i < count; ++i)
        if (pairs[i].hash == hash)
            return pairs[i].id;
    return kSPCH1_EventID_MaxEventID;
}

namespace {

// Finds the first pair whose id is not below the one sought, or count if there is none. Looking
// for 8 in 3, 7, 9: mid 1 holds 7, so lo becomes 2; mid 2 holds 9, so hi becomes 2, and 2 is
// returned. The caller must still check that the id there matches.
template <class P> int LowerBound(const P *pairs, int count, SPCHType_1_EventID id) {
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (static_cast<int>(pairs[mid].id) < static_cast<int>(id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

// An unknown id gives 0, a key with which TuneOf falls back on the default collection.
unsigned int SpeechHashIDMap::GetHash(SPCHType_1_EventID id) const {
    const int at = LowerBound(pairs, count, id);
    return at < count && pairs[at].id == id ? pairs[at].hash : 0;
}

// Same sorted insertion as SpeechHashIDMap::Add, but a full table is reported so that Init can
// count the refusals.
bool EventHistory::Insert(SPCHType_1_EventID id) {
    if (count >= kMaxSpeechEvents)
        return false;
    int at = count;
    while (at > 0 && static_cast<int>(pairs[at - 1].id) > static_cast<int>(id))
        --at;
    std::memmove(&pairs[at + 1], &pairs[at], sizeof(pairs[0]) * static_cast<size_t>(count - at));
    pairs[at] = HistoryPair{id, History{}};
    ++count;
    return true;
}

// The pointer leads into the sorted array, so a later Insert may shift another entry under it.
// Don't keep it across one.
History *EventHistory::Find(SPCHType_1_EventID id) {
    const int at = LowerBound(pairs, count, id);
    return at < count && pairs[at].id == id ? &pairs[at].history : nullptr;
}

// Tells an event that was never played (0) from one without an entry (-1). CanPlayback lets only
// the first skip its random test.
int EventHistory::GetCount(SPCHType_1_EventID id) {
    const History *h = Find(id);
    return h ? h->count : -1;
}

Timer EventHistory::GetTime(SPCHType_1_EventID id) {
    const History *h = Find(id);
    return h ? h->time : Timer(0);
}

History *EventHistory::Touch(SPCHType_1_EventID id, unsigned short speaker) {
    History *h = Find(id);
    if (!h)
        return nullptr;
    h->time = WorldTimer;
    ++h->count;
    // Speakers 0 to 4 each have a bit, so speaker 3 sets 8. A higher number leaves the mask alone,
    // though the time and count above have already been updated.
    if (speaker < 5)
        h->speakers = static_cast<uint16_t>(h->speakers | (1u << speaker));
    return h;
}

namespace {

// Calls f with the key and speech id of each speech collection. Without the database or its speech
// class f is never called, and the tables stay as they were.
template <class F> void EachSpeechCollection(F f) {
    const Attrib::Class *c = Attrib::Database::sThis
                                 ? Attrib::Database::sThis->GetClass(Attrib::Gen::speech::ClassKey())
                                 : nullptr;
    if (c)
        c->ForEachCollection([&](Attrib::Key key, const Attrib::Collection *col) {
            const Attrib::Gen::speech tune(col);
            f(key, static_cast<SPCHType_1_EventID>(tune.SpeechID()));
        });
}

} // namespace

// Adds to whatever entries are there, so Manager::Init sets the count to 0 first; otherwise each
// start would insert the ids again.
void EventHistory::Init() {
    int refused = 0;
    EachSpeechCollection([this, &refused](Attrib::Key, SPCHType_1_EventID id) { refused += !Insert(id); });
    if (refused > 0)
        bPrintf("AUD: %d speech collections past the %d the speech tables hold are refused\n", refused,
                kMaxSpeechEvents);
    Reset();
}

void Manager::PopulateHashMap() {
    // Filled once and left alone by Destroy, so later starts reuse it. If the collections weren't
    // there yet the map is still empty, and the next Init tries again.
    if (mHashMap.empty())
        EachSpeechCollection([](Attrib::Key key, SPCHType_1_EventID id) { mHashMap.Add(key, id); });
}

// Clears times, counts and speakers but keeps the ids, so Find works on the reset entries.
void EventHistory::Reset() {
    for (int i = 0; i < count; ++i)
        pairs[i].history = History{};
}

// Lifecycle.

void Manager::MakePools() {
    if (!mEventPool) {
        mEventPool = bNewSlotPool(static_cast<int>(sizeof(ScheduledSpeechEvent)), kEventSlots,
                                  "ScheduledSpeechEvent slotpool", PoolMemory());
        // A full pool refuses the event (-5).
        if (mEventPool)
            mEventPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
    }
    if (!mSamplePool)
        mSamplePool = bNewSlotPool(static_cast<int>(sizeof(SpeechSampleData)), kSampleSlots,
                                   "SpeechSampleData slotpool", PoolMemory());
}

void Manager::Init(int mode) {
    if (!IsSoundEnabled || !IsSpeechEnabled)
        return;
    // The queues are emptied by their counts alone. Deleting the events in them is ClearPlayback's
    // work, which Destroy does before it drops their pool.
    for (SchedSpchEvents &q : mEvents)
        q.count = 0;
    // The sample index keeps the records it holds.
    mSampleRequests.count = 0;
    mEvtHistory.count = 0;
    mGlobalHistory.count = 0;
    mCurrentEvent = nullptr;
    m_numberSpeechBanks = 0;
    m_speechMode = mode;
    m_gameSpeechInitted = 0;
    MakePools();
    const int rate = SPCH_GetSampleDataRate(22050, 16, kSPCH_Compression_Quellar);
    SPCHType_ExtVecs *ext = SPCH_GetExtVecs();
    ext->spchAbortMessage = SpchLibAbort;
    ext->spchGetTick = GetTicker;
    // The game number: the audio root's random number on the first start,
    // one more on each start after.
    m_seed = m_seeded ? m_seed + 1 : QivXSound::Random(-1);
    m_seeded = true;
    // Installed before SPCH_Init, so that what the library allocates from its start onward goes
    // through the audio allocator.
    SPCH_SetMemCallbacks(RURIAllocatorMemAlloc, RURIAllocatorMemFree);
    // The seed is widened to 64 bits before it is negated, so even the lowest int has a positive
    // counterpart: -5 becomes 5, and -2147483648 becomes 2147483648, which still fits in 32
    // unsigned bits.
    SPCH_Init(SampleRequestCallback,
              static_cast<uint32_t>(m_seed < 0 ? -static_cast<int64_t>(m_seed) : m_seed), rate);
    SPCH_InitRuleCallbacks(TestSentenceRuleCallback, SetSentenceRuleCallback);
    SPCH_InitEventRuleCallback(EventRuleCallback);
    SPCH_InitReparmCallback(ReparmCallback);
    SndLog("speech library started: mode %d, game number %u, %d bytes a second", mode, SPCH_GetGameNumber(),
           rate);
    if (mode == SPEECH_GAME_MODE) {
        // A start without a Destroy before it: the old module goes first.
        delete m_SpeechModule[PA_SPEECH_MODULE];
        auto *speech = new ("AUD:GameSpeech") GameSpeech();
        m_SpeechModule[PA_SPEECH_MODULE] = speech;
        if (speech)
            speech->Init(0);
    }
    // Both tables come from the same speech collections: the map turns names into ids, the history
    // counts what each id has played.
    PopulateHashMap();
    mGlobalHistory.Init();
}

// The second stage of the start. In game mode it returns without effect until the module's data is
// loaded, so it may be called repeatedly. Names, interface image, event bindings and event
// database are then set up once, and the bank table follows.
void Manager::Init2() {
    if (!IsSoundEnabled || !IsSpeechEnabled)
        return;
    Module *m = m_SpeechModule[PA_SPEECH_MODULE];
    if (m_speechMode == SPEECH_GAME_MODE && m && m->IsDataLoaded() && m_gameSpeechInitted == 0) {
        m_numberSpeechBanks += m->GetNumBanks();
        // The interface ids name their functions through the arena.
        if (!mNames) {
            // One block holds all the names, each with its terminator: names of 2 and 3 letters
            // need 3 + 4 = 7 bytes. Each interface id then points into this block, so it must live
            // as long as the ids are in use.
            int bytes = 0;
            for (const SpeechEventRecord &r : kSpeechEvents)
                bytes += static_cast<int>(std::strlen(r.name)) + 1;
            mNames = gAudioMemoryManager.AllocateMemoryChar(bytes, "AUD: Speech event names", false);
            char *at = mNames;
            for (const SpeechEventRecord &r : kSpeechEvents) {
                if (!at)
                    break;
                std::strcpy(at, r.name);
                r.iid->pString.set(at);
                at += std::strlen(r.name) + 1;
            }
        }
        // Each image is checked first, so that a refusal names its file.
        char problem[128] = {};
        // Stays 0 when the image was subscribed on an earlier start, which the test further down
        // takes as success.
        int subscribed = 0;
        if (!GameSpeech::m_ruriSubscribed) {
            subscribed =
                Ruri::System::Check(m->GetCSIptr(), GameSpeech::m_ruriDataSize, problem, sizeof(problem));
            if (subscribed < 0)
                bPrintf("AUD: the speech interface image %s is refused: %s\n",
                        GameSpeech::m_paths[GAMESPEECH_CSI_LOAD], problem);
            else
                subscribed = Ruri::System::Subscribe(m->GetCSIptr(), GameSpeech::m_ruriDataSize);
        }
        if (subscribed == 0)
            GameSpeech::m_ruriSubscribed = true;
        // Counts the handles that found their function. A handle that fails here is not given up:
        // IndirectSpeechEvent binds it again when its call fails.
        int bound = 0;
        for (const SpeechEventRecord &r : kSpeechEvents)
            bound += r.handle->Set(r.iid) == 0;
        int added = 0;
        if (!SPCH_CheckEventDB(m->GetEventDat(), GameSpeech::m_eventDatSize, problem, sizeof(problem)))
            bPrintf("AUD: the speech event database %s is refused: %s\n",
                    GameSpeech::m_paths[GAMESPEECH_DAT_LOAD], problem);
        else
            added = SPCH_AddEventDB(m->GetEventDat(), GameSpeech::m_eventDatSize, m->GetChannel());
        SndLog("speech data bound: interface image %s, %d of %d events bound, event database %s",
               subscribed == 0 ? "subscribed" : "refused", bound, kNumSpeechEvents,
               added ? "added" : "refused");
        // Set even after a refusal, so a bad image or database is reported once per start and not
        // on each call.
        m_gameSpeechInitted = 1;
    }
    // The data is still loading: leave before the bank table is sized, because the module's banks
    // have not been counted yet.
    if (m_speechMode == SPEECH_GAME_MODE && m && m_gameSpeechInitted == 0)
        return;
    const int bytes = SPCH_GetBankPtrMemSize(m_numberSpeechBanks);
    // A repeated call replaces the table, so the old block is freed before its pointer is
    // overwritten.
    if (m_SPEECH_bankPtrMem)
        gAudioMemoryManager.FreeMemory(m_SPEECH_bankPtrMem);
    m_SPEECH_bankPtrMem = reinterpret_cast<uint8_t *>(
        gAudioMemoryManager.AllocateMemoryChar(bytes > 0 ? bytes : 8, "AUD:Speech Bank Ptrs", false));
    SPCH_InitBankMem(m_numberSpeechBanks, m_SPEECH_bankPtrMem);
    // Banks are loaded last, when the library has a table large enough for the number counted
    // above.
    if (m_speechMode == SPEECH_GAME_MODE && m)
        m->LoadBanks();
    m_SPEECH_initted = true;
}

void Manager::Destroy() {
    // Events go first, while the sample records they unlock and the pool they return to still
    // exist.
    ClearPlayback();
    if (m_speechMode == SPEECH_GAME_MODE || m_SpeechModule[PA_SPEECH_MODULE]) {
        delete m_SpeechModule[PA_SPEECH_MODULE];
        m_SpeechModule[PA_SPEECH_MODULE] = nullptr;
    }
    if (m_SPEECH_bankPtrMem)
        gAudioMemoryManager.FreeMemory(m_SPEECH_bankPtrMem);
    m_SPEECH_bankPtrMem = nullptr;
    // The library forgets its banks and databases before their memory goes.
    if (SPCH_IsInited()) {
        SPCH_InitBankMem(0, nullptr);
        SPCH_Init(SampleRequestCallback, SPCH_GetGameNumber(), SPCH_GetDataRate());
    }
    // The ids' name pointers lead into mNames, so they are cleared before that block is freed.
    for (const SpeechEventRecord &r : kSpeechEvents) {
        *r.handle = Ruri::FunctionHandle{};
        r.iid->pString.set(nullptr);
    }
    if (mNames)
        gAudioMemoryManager.FreeMemory(mNames);
    mNames = nullptr;
    // The records go back to their pool, which stays for the next start.
    for (SpchSampleMap::Entry &e : mSampleIndex.slots)
        if (e.data) {
            // The records were built by placement new in pool slots, so destroying them and
            // returning the slot are two separate steps.
            SpeechSampleData::Destruct(e.data);
            if (mSamplePool)
                bFree(mSamplePool, e.data);
        }
    mSampleIndex = SpchSampleMap{};
    mSampleRequests.count = 0;
    mEvtHistory.count = 0;
    m_SPEECH_initted = false;
    m_gameSpeechInitted = 0;
    m_numberSpeechBanks = 0;
    m_speechMode = SPEECH_NONE_MODE;
    // With the pool gone, operator new refuses events until the next Init makes another.
    if (mEventPool) {
        bFlushSlotPool(mEventPool);
        bDeleteSlotPool(mEventPool);
    }
    mEventPool = nullptr;
}

void Manager::Update(float dt) {
    // Numbering restarts each update, so frameindex orders only the events created between two
    // updates.
    m_frameindex = 0;
    m_timestep = dt;
    Module *m = m_SpeechModule[PA_SPEECH_MODULE];
    if (m_speechMode != SPEECH_GAME_MODE || !m || !IsSpeechEnabled)
        return;
    // Seconds of silence since the announcer's last event. While paused a huge value stands in, so
    // that the dead-air test does not hold events back. While a line plays the difference is 0.
    m_deadair =
        g_QivXIsPaused() ? 65535.0f : (WorldTimer - GetTimeSinceLastEvent(PA_SPEECH_MODULE)).GetSeconds();
    CalcProbPlayback();
    // When the streaming backlog has dropped below the threshold with sample requests still
    // waiting, the mark that SampleRequestCallback put on events is lifted in all queues, and
    // PreValidate lets them through again.
    if (mSampleRequests.count > 0 && TheTrackStreamer.LoadingBacklog < TRACKSTREAMER_BACKLOG_THRESH) {
        for (SchedSpchEvents &q : mEvents)
            for (int i = 0; i < q.count; ++i)
                q.items[i]->flags = static_cast<int16_t>(q.items[i]->flags & ~BW_DEFERRED);
        m->SampleRequestCallback(nullptr);
    }
    m->Update();
}

// Validation reads an event's tuning from its speech collection.
unsigned int Manager::TuneKey(const ScheduledSpeechEvent *ev) {
    return ev ? mHashMap.GetHash(ev->ID) : 0;
}

namespace {

Attrib::Gen::speech TuneOf(const ScheduledSpeechEvent *ev) {
    return Attrib::Gen::speech(
        Attrib::FindCollectionWithDefault(Attrib::Gen::speech::ClassKey(), Manager::TuneKey(ev)));
}

float AgeOf(const Timer &t) {
    return (WorldTimer - t).GetSeconds();
}

// Takes ownership of the event, as InsertFront does: after either call the caller may not delete
// it.
void Append(SchedSpchEvents &q, ScheduledSpeechEvent *ev) {
    if (q.count < static_cast<int>(sizeof(q.items) / sizeof(q.items[0])))
        q.items[q.count++] = ev;
    else
        delete ev; // never reached: the pool holds no more events than a queue
}

void InsertFront(SchedSpchEvents &q, ScheduledSpeechEvent *ev) {
    if (q.count >= static_cast<int>(sizeof(q.items) / sizeof(q.items[0]))) {
        delete ev;
        return;
    }
    std::memmove(&q.items[1], &q.items[0], sizeof(q.items[0]) * static_cast<size_t>(q.count));
    q.items[0] = ev;
    ++q.count;
}

// std::less gives a defined order even for pointers to unrelated objects, which the plain operator
// does not promise.
bool ByAddress(const ScheduledSpeechEvent *a, const ScheduledSpeechEvent *b) {
    return std::less<const ScheduledSpeechEvent *>()(a, b);
}

// The cast holds because Init puts nothing but a GameSpeech in this slot. It yields null when
// there is no module, so callers test the result.
GameSpeech *Announcer() {
    return static_cast<GameSpeech *>(Manager::m_SpeechModule[PA_SPEECH_MODULE]);
}

bool JustTotalled() {
    const PersistantSpeechData &d = Manager::mPersistantSpeechData;
    return d.playerJustTotalled || d.aiRacerJustTotalled;
}

// The delay test of both validations: true while the event waits.
bool Delayed(ScheduledSpeechEvent *ev, const Attrib::Gen::speech &tune) {
    if (!(ev->flags & DELAYED))
        return false;
    if (AgeOf(ev->entry_time) < tune.InitDelay())
        return true;
    // The entry time restarts when the delay ends, so expiry is not eaten up by the waiting. With
    // a delay of 2 s and an expiry of 5 s, an event scheduled at 10 s is released at 12 s and
    // expires after 17 s.
    ev->entry_time = WorldTimer;
    ev->flags = static_cast<int16_t>(ev->flags & ~DELAYED);
    return false;
}

} // namespace

// An event with an entry that has never played passes at once. Otherwise a random number is scaled
// by 1/65536 and compared with the playback probability: 32768 gives 0.5, which passes at 0.6 and
// fails at 0.4.
bool Manager::CanPlayback(const Attrib::Gen::speech &tune) {
    const int count = mGlobalHistory.GetCount(static_cast<SPCHType_1_EventID>(tune.SpeechID()));
    if (count == 0)
        return true;
    return static_cast<float>(Sim::GetRandom().SimRandom_Generate()) * (1.0f / 65536.0f) <= mProbPlayback;
}

SpeechValRtnType Manager::PreValidate(ScheduledSpeechEvent *ev) {
    if (!ev)
        return kDitchEvt;
    // Marked while the track streamer was behind; it waits until Update lifts the mark.
    if (ev->flags & BW_DEFERRED)
        return kDeferEvt;
    const Attrib::Gen::speech tune = TuneOf(ev);
    if (Delayed(ev, tune))
        return kDeferEvt;
    // A plain event is kept without further tests, since GetNextEvent applies them all just before
    // playback. An interrupt has to pass them now, as it may cut off the line being spoken.
    if (!tune.interrupt())
        return kKeepEvt;
    const SpeechValRtnType r = PostValidate(ev, ALL);
    return r == kKeepEvt ? kIntEvt : r;
}

// Runs the tests selected by mask. Only expiry and the playback limit drop an event for good; the
// other conditions can change with time, so they defer it. The initial delay is tested whatever
// the mask, so an event still in its delay can't expire.
SpeechValRtnType Manager::PostValidate(ScheduledSpeechEvent *ev, unsigned int mask) {
    if (!ev)
        return kDitchEvt;
    const Attrib::Gen::speech tune = TuneOf(ev);
    if (Delayed(ev, tune))
        return kDeferEvt;
    if ((mask & EXPIRY) && AgeOf(ev->entry_time) > tune.expiry())
        return kDitchEvt;
    // A negative limit means none. With a limit of 2, an event that has played twice is dropped.
    if ((mask & MAXPLAY) && tune.MaxPlayback() >= 0 && mGlobalHistory.GetCount(ev->ID) >= tune.MaxPlayback())
        return kDitchEvt;
    if ((mask & DEADAIR) && tune.DeadAir() > 0.0f && m_deadair < tune.DeadAir())
        return kDeferEvt;
    if (mask & INTERVAL) {
        // These three crash events skip the repeat interval when a car has just been totalled.
        const bool crash = ev->ID == kSPCH1_EventID_In_CrA || ev->ID == kSPCH1_EventID_In_CrB ||
                           ev->ID == kSPCH1_EventID_In_CrR;
        if ((!crash || !JustTotalled()) && mGlobalHistory.GetCount(ev->ID) > 0 &&
            AgeOf(mGlobalHistory.GetTime(ev->ID)) < tune.Interval())
            return kDeferEvt;
    }
    if ((mask & RANGE) && ev->actor) {
        // The first range is the greatest distance, the second, used only when there are exactly
        // two, the least. With 200 and 50, a speaker at 120 passes while those at 30 and 250 wait.
        // Events without an actor skip this test.
        const unsigned int n = tune.Num_CullingRange();
        const float d = ev->actor->GetDistance();
        if (d > (n > 0 ? tune.CullingRange(0) : 0.0f))
            return kDeferEvt;
        if (n == 2 && d < tune.CullingRange(1))
            return kDeferEvt;
    }
    if ((mask & DEPENDANCY) && tune.Num_DepFollow() > 0) {
        // One met dependency is enough. It is met if that event is playing now; failing that, with
        // a positive BackTime, if it finished less than that many seconds ago, and without one, if
        // it was the last event to finish.
        bool met = false;
        for (unsigned int i = 0; i < tune.Num_DepFollow() && !met; ++i) {
            const Attrib::Gen::speech dep(Attrib::FindCollectionWithDefault(
                Attrib::Gen::speech::ClassKey(), tune.DepFollow(i).GetCollectionKey()));
            const auto id = static_cast<SPCHType_1_EventID>(dep.SpeechID());
            if (IsCopSpeechPlaying(id))
                met = true;
            else if (tune.BackTime() > 0.0f)
                met = mGlobalHistory.GetCount(id) > 0 && AgeOf(mGlobalHistory.GetTime(id)) < tune.BackTime();
            else
                met = mEvtHistory.count > 0 && mEvtHistory.ids[0] == id;
        }
        if (!met)
            return kDeferEvt;
    }
    if ((mask & RENDERED) && tune.OnScreenOnly() && ev->actor) {
        // An actor whose simable or renderable can't be found passes, as nothing shows it to be
        // off screen.
        ISimable *s = FindSimable(ev->actor->GetHandle());
        const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
        if (r && !r->InView())
            return kDeferEvt;
    }
    if ((mask & LOS) && tune.reqLOS() && ev->actor && !ev->actor->HasLOS())
        return kDeferEvt;
    // The absolute value makes reversing count like driving forward, and without a SoundAI the
    // player counts as standing still. A speed outside the limits matters only if the mask asks
    // for SPEED.
    const float speed = SoundAI::mInstance ? std::fabs(SoundAI::mInstance->mPlayerSpeed) : 0.0f;
    if (speed >= tune.MinPlayerSpeed() && speed <= tune.MaxPlayerSpeed())
        return kKeepEvt;
    return (mask & SPEED) ? kDeferEvt : kKeepEvt;
}

// The per-frame decision: requests are validated, the plain ones started in
// slot order, then the interrupts one at a time until one is placed.
void Manager::Deduce() {
    SchedSpchEvents &requests = mEvents[kRequests];
    // Static, so it outlives the call and must be emptied by hand. It keeps the deferred events
    // apart while the request queue is being walked, and Deduce must not be entered again
    // meanwhile.
    static SchedSpchEvents deferred;
    deferred.count = 0;
    for (int i = 0; i < requests.count; ++i) {
        ScheduledSpeechEvent *ev = requests.items[i];
        switch (PreValidate(ev)) {
        case kKeepEvt:
            Append(mEvents[kFiltered], ev);
            break;
        case kIntEvt:
            Append(mEvents[kInterrupts], ev);
            break;
        case kDeferEvt:
            Append(deferred, ev);
            break;
        default:
            SndLog("speech event %s dropped", EventName(ev->iid));
            delete ev;
        }
    }
    // By now each request has moved to another queue or been deleted, so resetting the count loses
    // none.
    requests.count = 0;
    // Plain events return to the front one at a time, so deferred A, B end up as B, A. That order
    // does not decide which is served first, because ServiceFilteredEvents sorts again.
    for (int i = 0; i < deferred.count; ++i) {
        ScheduledSpeechEvent *ev = deferred.items[i];
        if (PostValidate(ev, EXPIRY) == kDitchEvt) {
            SndLog("speech event %s expired", EventName(ev->iid));
            delete ev;
        } else if (!TuneOf(ev).interrupt())
            InsertFront(requests, ev);
        else
            Append(mEvents[kInterrupts], ev);
    }
    deferred.count = 0;
    ServiceFilteredEvents();
    // A false result means that one event was taken off the interrupt queue and deleted, so the
    // loop ends at the latest when the queue is empty.
    while (!ServiceInterruptEvents()) {
    }
}

void Manager::ServiceFilteredEvents() {
    SchedSpchEvents &q = mEvents[kFiltered];
    if (q.count == 0)
        return;
    // Events come from one slot pool, so sorting by address gives slot order, whatever order the
    // requests arrived in.
    std::sort(q.items, q.items + q.count, ByAddress);
    for (int i = 0; i < q.count; ++i) {
        ScheduledSpeechEvent *ev = q.items[i];
        const int r = IndirectSpeechEvent(ev, false);
        SndLog("speech event %s chosen: %d, %d sample(s)", EventName(ev->iid), r, ev->assoc_samples_count);
        // -2 (speech off, or no samples to play) goes back to the requests for another try until
        // it expires. -5 means the library found no sentence, and the event is dropped. Other
        // results move it on to wait for playback.
        if (r == -2) {
            if (PostValidate(ev, EXPIRY) == kDitchEvt)
                delete ev;
            else
                InsertFront(mEvents[kRequests], ev);
        } else if (r == -5)
            delete ev;
        else
            Append(mEvents[kPlayback], ev);
    }
    q.count = 0;
}

// Tries one interrupt. True means that this frame's work is done: the queue is empty, an event was
// placed, or the rest must wait. False means that the candidate was dropped and the next one may
// be tried.
bool Manager::ServiceInterruptEvents() {
    SchedSpchEvents &q = mEvents[kInterrupts];
    if (q.count == 0)
        return true;
    if (q.count >= 2)
        std::sort(q.items, q.items + q.count, ByAddress);
    // The first in slot order is tried, not the one with the highest priority.
    ScheduledSpeechEvent *candidate = q.items[0];
    GameSpeech *m = Announcer();
    ScheduledSpeechEvent *current = m ? m->m_currEvent : nullptr;
    bool allowed = !current;
    if (current) {
        const Attrib::Gen::speech cur = TuneOf(current);
        // The current line gives way if its tuning allows it, if it is only being held for dead
        // air, or if it is itself an interrupt of lower priority. m can't be null here, since
        // current was read from it.
        allowed = cur.Interruptable() || (m->m_flags & GameSpeech::kFlag_DeadAirHold) ||
                  (cur.interrupt() && current->priority < candidate->priority);
    }
    if (!allowed) {
        // The announcer can't be cut off now, so the whole queue goes back to be validated again
        // next time.
        for (int i = 0; i < q.count; ++i)
            Append(mEvents[kRequests], q.items[i]);
        q.count = 0;
        return true;
    }
    const int r = IndirectSpeechEvent(candidate, false);
    SndLog("speech interrupt %s chosen: %d, %d sample(s)", EventName(candidate->iid), r,
           candidate->assoc_samples_count);
    if (r == -2) {
        RemoveFromQueue(q, candidate);
        // An event that hasn't expired is requeued, and the true result ends the loop; a false one
        // would go on to the next interrupt in the same frame.
        if (PostValidate(candidate, EXPIRY) != kDitchEvt) {
            InsertFront(mEvents[kRequests], candidate);
            return true;
        }
        delete candidate;
        return false;
    }
    if (r == -5) {
        RemoveFromQueue(q, candidate);
        delete candidate;
        return false;
    }
    SchedSpchEvents &playback = mEvents[kPlayback];
    // The new interrupt replaces those already waiting for playback, except ones still in their
    // delay. The index stays put after a removal because the next event has moved into that place.
    for (int i = 0; i < playback.count;) {
        ScheduledSpeechEvent *ev = playback.items[i];
        if (ev != candidate && !(ev->flags & DELAYED) && TuneOf(ev).interrupt()) {
            RemoveFromQueue(playback, ev);
            delete ev;
        } else
            ++i;
    }
    RemoveFromQueue(q, candidate);
    // The front place matters: GetNextEvent skips its sort when the event there has a priority of
    // 101 or more.
    InsertFront(playback, candidate);
    // The interrupts still waiting are tried again next frame, never lost.
    for (int i = 0; i < q.count; ++i)
        Append(mEvents[kRequests], q.items[i]);
    q.count = 0;
    return true;
}

// Returns the event to play but leaves it in the queue, so the caller takes it out with Expire.
ScheduledSpeechEvent *Manager::GetNextEvent() {
    SchedSpchEvents &q = mEvents[kPlayback];
    if (q.count == 0)
        return nullptr;
    // Interrupts get 100 added to their priority, so a front event at 101 or above is one placed
    // there on purpose and is not sorted away. Below that the queue is ordered by priority and
    // age.
    if (q.count >= 2 && q.items[0]->priority < 101)
        std::stable_sort(q.items, q.items + q.count, ScheduledSpeechEvent::sort_nested_priority);
    for (int i = 0; i < q.count; ++i) {
        ScheduledSpeechEvent *ev = q.items[i];
        if (ev->assoc_samples_prep == 0) {
            // A place without a record counts as not ready, so the event waits until all the
            // samples the library announced are there.
            int ready = 0;
            for (int k = 0; k < ev->assoc_samples_count && k < ScheduledSpeechEvent::kMaxSamples; ++k)
                ready += ev->assoc_samples[k] && ev->assoc_samples[k]->ready;
            if (ev->assoc_samples_count != 0 && ready == ev->assoc_samples_count) {
                // Marks the samples as checked, so the count is made once. The entry time then
                // restarts, and expiry is measured from when the event could first play, unless
                // its delay is still running.
                ev->assoc_samples_prep = 1;
                if (!(ev->flags & DELAYED))
                    ev->entry_time = WorldTimer;
            } else {
                // An event without samples, or one that expired while waiting, is dropped. In
                // either case the search ends here: events behind an unready one do not overtake
                // it in this call.
                if (ev->assoc_samples_count == 0 || PostValidate(ev, EXPIRY) == kDitchEvt) {
                    RemoveFromQueue(q, ev);
                    delete ev;
                }
                return nullptr;
            }
        }
        // Conditions may have changed since the event was chosen, so all tests run again. A
        // deferred event stays queued and the next one gets its chance.
        const SpeechValRtnType r = PostValidate(ev, ALL);
        if (r == kDitchEvt) {
            RemoveFromQueue(q, ev);
            SndLog("speech event %s dropped before playback", EventName(ev->iid));
            delete ev;
            return nullptr;
        }
        if (r == kKeepEvt)
            return ev;
    }
    return nullptr;
}

// Returns the seconds of enforced silence still to run after the event, or -1 when there are none.
// With a hold of 3 s, an event finished 1 s ago gives 2, and one finished 3 s ago gives -1.
float Manager::IsEventDead(ScheduledSpeechEvent *ev) {
    if (!ev)
        return -1.0f;
    const float hold = TuneOf(ev).EnforceDeadAir();
    if (hold <= 0.0f)
        return -1.0f;
    const float passed = AgeOf(ev->finish_time);
    return passed >= hold ? -1.0f : hold - passed;
}

void Manager::NotifyEventCompletion(ScheduledSpeechEvent *ev, bool notifyOnly) {
    if (!ev)
        return;
    const auto speaker = static_cast<uint16_t>(ev->actor ? ev->actor->GetSpeakerID() : 0);
    // Speakers 0 and 1 are not remembered here; an event without an actor counts as 0.
    if (speaker >= 2)
        mLastSpeakerID = static_cast<int16_t>(speaker);
    // Tells the scripts only. The histories change on the call without this flag, so an event that
    // gets both calls is counted once.
    if (notifyOnly) {
        MNotifySpeechStatus(ev).Send(kGameplayPort);
        return;
    }
    mGlobalHistory.Touch(ev->ID, speaker);
    // The newest id goes to index 0, where PostValidate looks for the last finished event. Moving
    // ten ids up writes as far as index 10, so the array needs at least eleven places.
    std::memmove(&mEvtHistory.ids[1], &mEvtHistory.ids[0], sizeof(mEvtHistory.ids[0]) * 10);
    mEvtHistory.ids[0] = ev->ID;
    // The count settles at 10: from 9 it rises to 10, and from 10 it goes to 11 and straight back.
    if (mEvtHistory.count < 11)
        ++mEvtHistory.count;
    if (mEvtHistory.count == 11)
        --mEvtHistory.count;
}

// Only unlinks the event; whoever called GetNextEvent then owns it and has to delete it.
void Manager::Expire(ScheduledSpeechEvent *ev) {
    RemoveFromQueue(mEvents[kPlayback], ev);
}

// Passing MAX_SPCHEVT_TYPES as the queue searches all of them.
bool Manager::IsQueued(SPCHType_1_EventID id, int queue) {
    for (int q = 0; q < MAX_SPCHEVT_TYPES; ++q) {
        if (queue != MAX_SPCHEVT_TYPES && q != queue)
            continue;
        for (int i = 0; i < mEvents[q].count; ++i)
            if (mEvents[q].items[i]->ID == id)
                return true;
    }
    return false;
}

// Deletes all queued events with this id, however far they have come. After a removal the index
// stays, since the next event has moved into its place.
bool Manager::RecallSpeechEvent(SPCHType_1_EventID id) {
    bool found = false;
    for (SchedSpchEvents &q : mEvents)
        for (int i = 0; i < q.count;) {
            ScheduledSpeechEvent *ev = q.items[i];
            if (ev->ID != id) {
                ++i;
                continue;
            }
            RemoveFromQueue(q, ev);
            delete ev;
            found = true;
        }
    return found;
}

void Manager::ClearPlayback() {
    for (SchedSpchEvents &q : mEvents) {
        while (q.count > 0) {
            // The count drops before the delete, so the queue never holds a pointer to a deleted
            // event.
            ScheduledSpeechEvent *ev = q.items[--q.count];
            delete ev;
        }
    }
    mSampleRequests.count = 0;
    mCurrentEvent = nullptr;
}

void Manager::ResetGlobalHistory() {
    mGlobalHistory.Reset();
    mEvtHistory.count = 0;
}

// Makes the events forget an actor, so that none keeps a pointer to it. The events stay queued and
// from then on skip the range, screen and line-of-sight tests. The result counts queued events
// only, not the current ones. Without an actor or an announcer nothing changes.
int Manager::FlushSpeechForActor(VoiceActor *actor) {
    GameSpeech *m = Announcer();
    if (!actor || !m)
        return 0;
    int n = 0;
    for (SchedSpchEvents &q : mEvents)
        for (int i = 0; i < q.count; ++i)
            if (q.items[i]->actor == actor) {
                q.items[i]->actor = nullptr;
                ++n;
            }
    if (mCurrentEvent && mCurrentEvent->actor == actor)
        mCurrentEvent->actor = nullptr;
    if (m->m_currEvent && m->m_currEvent->actor == actor)
        m->m_currEvent->actor = nullptr;
    return n;
}

bool Manager::IsCopSpeechPlaying(SPCHType_1_EventID id) {
    const GameSpeech *m = Announcer();
    return m && m->m_currEvent && m->m_currEvent->ID == id;
}

bool Manager::IsCopSpeechBusy() {
    GameSpeech *m = Announcer();
    return m && ((m->m_flags & GameSpeech::kFlag_StreamBusy) || !m->DonePlaying());
}

// Despite its name this returns a point in time, not a span. While the module is playing or
// missing it is the present, so a caller that subtracts it from WorldTimer gets 0.
Timer Manager::GetTimeSinceLastEvent(int n) {
    Module *m = GetSpeechModule(n);
    if (!m || IsPlaying(n))
        return WorldTimer;
    return m->mLastEventTimestamp;
}

void Manager::AttachSFXOBJ(int module, int type, SFX_Base *object) {
    if (Module *m = GetSpeechModule(module))
        m->AttachSFXOBJ(object, type);
}

Module *Manager::GetSpeechModule(int n) {
    return n >= 0 && n < NUM_SPEECH_MODULES ? m_SpeechModule[n] : nullptr;
}

int Manager::GetNumQueued(int queue) {
    return queue >= 0 && queue < MAX_SPCHEVT_TYPES ? mEvents[queue].count : 0;
}

// Compares addresses, not names, so it finds only the interface ids that the event table itself
// refers to.
const SpeechEventRecord *Manager::FindEvent(const Ruri::InterfaceId *iid) {
    for (const SpeechEventRecord &r : kSpeechEvents)
        if (r.iid == iid)
            return &r;
    return nullptr;
}

// Scheduling.

ScheduleSpeechReturnCode Manager::ScheduleSpeechPartII(unsigned int dataSize, void *data,
                                                       const Ruri::InterfaceId &iid, Ruri::FunctionHandle &fh,
                                                       VoiceActor *actor) {
    // The first failed check sets rc, and each later step runs only while it still says success.
    // The request is logged either way.
    ScheduleSpeechReturnCode rc = eSUCCESSFULLY_SCHEDULED_EVENT;
    const SpeechEventRecord *record = FindEvent(&iid);
    if (!CareerRaceDay())
        rc = eNO_RACE_STATUS;
    else if (!IsSpeechEnabled || m_speechMode == SPEECH_SPLITSCREEN_MODE || !g_pQivXSound ||
             SpeechVolume() == 0.0f || !mEventPool)
        rc = eSPEECH_DISABLED;
    else if (bIsSlotPoolFull(mEventPool))
        rc = eSPEECH_SLOTS_FULL;
    else if (!data || dataSize > ScheduledSpeechEvent::kDataBytes)
        rc = eINVALID_SED_PARAM;
    else {
        // Each whole 32-bit word must be non-zero; one zero refuses the request. Bytes past the
        // last whole word are not looked at: 10 bytes are checked as 2 words.
        const auto *words = static_cast<const uint32_t *>(data);
        for (unsigned int i = 0; i < dataSize / 4; ++i)
            if (words[i] == 0)
                rc = eINVALID_SED_PARAM;
    }
    // The event's tuning: the speech collection of its interface's name.
    const char *name = iid.pString.get() ? iid.pString.get() : (record ? record->name : nullptr);
    // The key is made from the lower-case name. Before Init2 has filled in the interface's name,
    // the event table's name serves instead.
    const Attrib::Key key = name ? Attrib::StringToLowerCaseKey(name) : 0;
    SPCHType_1_EventID id = mHashMap.GetID(key);
    // An event without its collection keeps the id of the event table.
    if (id == kSPCH1_EventID_MaxEventID && record)
        id = record->id;
    const Attrib::Gen::speech tune(Attrib::FindCollectionWithDefault(Attrib::Gen::speech::ClassKey(), key));
    // A crash just after a car was totalled: the crash line goes first.
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT && id == kSPCH1_EventID_In_CrA && JustTotalled())
        ClearPlayback();
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT) {
        // The same event queued already: refreshed, not queued twice.
        for (SchedSpchEvents &q : mEvents)
            for (int i = 0; i < q.count && rc == eSUCCESSFULLY_SCHEDULED_EVENT; ++i) {
                ScheduledSpeechEvent *ev = q.items[i];
                if (ev->ID != id)
                    continue;
                // The queued event takes the new actor, time and data if neither has an actor or
                // if both have different ones. A request from the same actor, or with an actor on
                // one side only, changes nothing. Each of these cases is reported as redundant.
                if ((!actor && !ev->actor) || (actor && ev->actor && ev->actor != actor)) {
                    ev->actor = actor;
                    ev->entry_time = WorldTimer;
                    if (dataSize)
                        std::memcpy(ev->mData, data, dataSize);
                }
                rc = eREDUNDANT_EVENT_UPDATED;
            }
    }
    // Thins out repeated lines by chance. It comes after the duplicate check, so refreshing a
    // queued event is never left to chance.
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT && !tune.DoNotDropout() && !CanPlayback(tune))
        rc = eDROPOUT_EVENT;
    // Removes the queued events that this one makes obsolete. It waits until the chance test is
    // passed, so an event that drops out recalls nothing.
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT)
        for (unsigned int i = 0; i < tune.Num_RecallList(); ++i) {
            const Attrib::Gen::speech recall(Attrib::FindCollectionWithDefault(
                Attrib::Gen::speech::ClassKey(), tune.RecallList(i).GetCollectionKey()));
            const auto rid = static_cast<SPCHType_1_EventID>(recall.SpeechID());
            if (IsQueued(rid, MAX_SPCHEVT_TYPES))
                RecallSpeechEvent(rid);
        }
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT) {
        auto *ev = new ScheduledSpeechEvent(&iid, &fh);
        if (!ev)
            rc = eNO_EVENT_CREATED;
        else {
            ev->ID = id;
            ev->actor = actor;
            // An interrupt of priority 5 gets 105, which ranks it above plain events of up to 104.
            // The sum is stored in one byte, so an interrupt's own priority may not exceed 155.
            ev->priority = static_cast<uint8_t>((tune.priority() & 0xFF) + (tune.interrupt() ? 100 : 0));
            // The constructor has already set the entry time, so the delay runs from this moment.
            if (tune.InitDelay() > 0.0f)
                ev->flags = static_cast<int16_t>(ev->flags | DELAYED);
            // The size was checked against kDataBytes above, so the copy stays within the event's
            // own buffer.
            std::memcpy(ev->mData, data, dataSize);
            Append(mEvents[kRequests], ev);
        }
    }
    if (gLogSound) {
        // The line's parameter values, after its speaker.
        char values[160] = "";
        int used = 0;
        const auto *words = static_cast<const int32_t *>(data);
        // Starts at word 1. The margin of 12 leaves room for the longest value: with at most 147
        // characters used, a blank and -2147483648 bring it to 159, and the terminator fills the
        // 160th.
        for (unsigned int i = 1; data && i < dataSize / 4 && used < static_cast<int>(sizeof(values)) - 12;
             ++i)
            used += std::snprintf(values + used, sizeof(values) - static_cast<size_t>(used), " %d",
                                  static_cast<int>(words[i]));
        if (actor)
            SndLog("speech event %s scheduled: %d (speaker %d), values%s", record ? record->name : "?",
                   static_cast<int>(rc), actor->GetSpeakerID(), values);
        else
            SndLog("speech event %s scheduled: %d, values%s", record ? record->name : "?",
                   static_cast<int>(rc), values);
    }
    return rc;
}

// Runs the event's function, then has the library choose a sentence and, unless chooseOnly is set,
// play it. Negative results mean: -2, nothing could be played now; -5, no sentence fits.
int Manager::IndirectSpeechEvent(ScheduledSpeechEvent *ev, bool chooseOnly) {
    if (!IsSpeechEnabled || m_speechMode == SPEECH_SPLITSCREEN_MODE || !ev)
        return -2;
    int r = Ruri::Function::Call(ev->fh, ev->mData);
    // A failed call may mean that the handle isn't bound, so it is bound again by its interface id
    // and tried once more.
    if (r < 0) {
        ev->fh->Set(ev->iid);
        r = Ruri::Function::Call(ev->fh, ev->mData);
    }
    // Set before the library is asked for anything, because SampleRequestCallback attaches records
    // to mCurrentEvent and ignores requests when there is none.
    mCurrentEvent = ev;
    Module *m = m_SpeechModule[PA_SPEECH_MODULE];
    const int channel = m ? m->GetChannel() : 0;
    if (!SPCH_Choose(channel)) {
        r = -5;
        MNotifySpeechStatus(ev).Send(EventSys::Hash32("NoSentence"));
    } else if (!chooseOnly) {
        // The announced number of samples is what GetNextEvent later waits for.
        const int count = SPCH_Play(channel);
        ev->assoc_samples_count = static_cast<uint8_t>(count);
        if (count == 0)
            r = -2;
    }
    // After a failure no later sample request may land on this event, which the caller may be
    // about to delete. After success it stays current.
    if (r < 0)
        mCurrentEvent = nullptr;
    return r;
}

// Banks.

int Manager::LoadSpeechBank(CLUMP_IDX_FILEtag *idx, int size, int type, int number, SPEECH_BANK *out) {
    *out = SPEECH_BANK{nullptr, -1, 0};
    if (!idx || size < static_cast<int>(sizeof(CLUMP_IDX_FILEtag)))
        return -1;
    // The type fills the top byte and the number the rest: type 2, number 5 gives 0x02000005. The
    // number must therefore stay below 2 to the 24th.
    const uint32_t key = (static_cast<uint32_t>(type) << 24) + static_cast<uint32_t>(number);
    auto *items = reinterpret_cast<CLUMP_ITEMtag *>(idx + 1);
    // Counts the items that really fit in the image, so a count too large in the file can't lead
    // the search past its end.
    const uint32_t fit = (static_cast<uint32_t>(size) - sizeof(CLUMP_IDX_FILEtag)) / sizeof(CLUMP_ITEMtag);
    // A binary search, so the items must be in ascending order of key.
    int lo = 0, hi = static_cast<int>(idx->count < fit ? idx->count : fit) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (items[mid].key < key)
            lo = mid + 1;
        else if (items[mid].key > key)
            hi = mid - 1;
        else {
            // The header's position is checked first, so the subtraction can't wrap. In an image
            // of 1000 bytes, a header at 900 with size 200 is refused because only 100 bytes
            // remain.
            if (items[mid].size == 0 || items[mid].header > static_cast<uint32_t>(size) ||
                items[mid].size > static_cast<uint32_t>(size) - items[mid].header)
                return -1;
            // Points into the caller's image without copying it. For now bank holds the header's
            // size in bytes; AddHeaders replaces it with the library's bank number.
            out->mem = reinterpret_cast<uint8_t *>(idx) + items[mid].header;
            out->bank = static_cast<int>(items[mid].size);
            out->offset = static_cast<int>(items[mid].sample);
            return 0;
        }
    }
    return -1;
}

// Copies the headers found by LoadSpeechBank into one new block, so they no longer depend on the
// index image. Each is rounded up to 4 bytes, so 10 takes 12. The block goes back through the
// first argument, null if there were no headers or no memory.
int Manager::AddHeaders(char **block, SPEECH_BANK *banks, int n, Module *) {
    int total = 0;
    for (int i = 0; i < n; ++i)
        if (banks[i].mem)
            total += (banks[i].bank + 3) & ~3;
    *block = total > 0 ? gAudioMemoryManager.AllocateMemoryChar(total, "AUD: Speech bank headers", false)
                       : nullptr;
    char *at = *block;
    for (int i = 0; i < n; ++i) {
        if (!banks[i].mem || !at)
            continue;
        // Saved first, because SPCH_AddBank's result overwrites the field that held the size, and
        // the step to the next header still needs it.
        const int bytes = banks[i].bank;
        std::memcpy(at, banks[i].mem, static_cast<size_t>(bytes));
        banks[i].mem = reinterpret_cast<uint8_t *>(at);
        banks[i].bank = SPCH_AddBank(at, bytes);
        if (banks[i].bank < 0)
            SndLog("speech bank %d refused", i);
        at += (bytes + 3) & ~3;
    }
    return 0;
}

// Samples.

uint64_t Manager::GenUniqueKey(int bankNum, int sampleOffset) {
    // Interleaves the bits, the bank's in even places and the offset's in odd ones, so each pair
    // of numbers has its own pattern. Adding 1 keeps 0 free for empty slots. Bank 2, offset 1: 4 +
    // 2 = 6, so the key is 7.
    uint64_t key = 0;
    for (int b = 0; b < 32; ++b) {
        key |= static_cast<uint64_t>((static_cast<uint32_t>(bankNum) >> b) & 1u) << (2 * b);
        key |= static_cast<uint64_t>((static_cast<uint32_t>(sampleOffset) >> b) & 1u) << (2 * b + 1);
    }
    return key + 1;
}

namespace {
// A dropped record's place in the index: passed over by lookups, taken again
// by a new key.
constexpr uint64_t kDroppedKey = ~0ull;
} // namespace

// Returns the record for a sample, making one if the index has none. Null means that the index is
// full, the bank is unknown or there was no memory.
SpeechSampleData *Manager::GetUncachedSample(Module *module, SPCHType_SampleRequestData *req) {
    const uint64_t key = GenUniqueKey(req->bankNum, req->sampleOffset);
    // Only the low half of the key picks the first slot. Collisions go to the following slots,
    // wrapping round at the end.
    const int home = static_cast<int>(static_cast<uint32_t>(key) % kSampleSlots);
    SpchSampleMap::Entry *free = nullptr;
    for (int probe = 0; probe < kSampleSlots; ++probe) {
        SpchSampleMap::Entry &e = mSampleIndex.slots[(home + probe) % kSampleSlots];
        if (e.key == key && key != kDroppedKey)
            return e.data;
        // The first dropped slot is remembered for reuse, but the search goes on: the key may
        // still be stored further along.
        if (e.key == kDroppedKey) {
            if (!free)
                free = &e;
            continue;
        }
        if (e.key != 0)
            continue;
        // An empty slot proves that the key is absent. A dropped slot passed on the way is
        // preferred, which keeps the chains short.
        if (!free)
            free = &e;
        break;
    }
    if (!free)
        return nullptr;
    int base = 0;
    // The sample's offset is relative to its bank, so the bank's own start is added: 4096 and 512
    // give 4608. A negative start marks an unknown bank.
    if (module) {
        base = module->GetBankOffset(req->bankNum);
        if (base < 0) {
            bPrintf("AUD: speech sample of unknown bank %d (offset %d) refused\n", req->bankNum,
                    req->sampleOffset);
            return nullptr;
        }
    }
    // The pool grows when full.
    void *slot = mSamplePool ? bOMalloc(mSamplePool) : nullptr;
    if (!slot)
        return nullptr;
    auto *rec = new (slot) SpeechSampleData{};
    rec->size = static_cast<uint32_t>(req->numBytes);
    rec->ready = true;
    rec->t_req = WorldTimer;
    rec->dataoffset = static_cast<uint32_t>(base + req->sampleOffset);
    free->key = key;
    free->data = rec;
    ++mSampleIndex.count;
    return rec;
}

// Takes a record out of the index and frees it. A null or unindexed sample changes nothing.
void Manager::DropSample(SpeechSampleData *sample) {
    for (SpchSampleMap::Entry &e : mSampleIndex.slots) {
        if (e.key == 0 || e.key == kDroppedKey || !sample || e.data != sample)
            continue;
        // No event keeps the record it no longer owns.
        auto forget = [sample](ScheduledSpeechEvent *ev) {
            for (SpeechSampleData *&s : ev->assoc_samples)
                if (s == sample)
                    s = nullptr;
        };
        // The playing event may already have left the queues, so the announcer's and the manager's
        // current events are cleared separately.
        for (SchedSpchEvents &q : mEvents)
            for (int i = 0; i < q.count; ++i)
                forget(q.items[i]);
        if (GameSpeech *m = Announcer(); m && m->m_currEvent)
            forget(m->m_currEvent);
        if (mCurrentEvent)
            forget(mCurrentEvent);
        // Not set to 0, since that would cut a chain. If A sits in slot 5 and B, which also starts
        // at 5, in slot 6, then emptying 5 would end a lookup of B there and give it a second
        // record.
        e.key = kDroppedKey;
        e.data = nullptr;
        --mSampleIndex.count;
        SpeechSampleData::Destruct(sample);
        if (mSamplePool)
            bFree(mSamplePool, sample);
        return;
    }
}

void Manager::SampleRequestCallback(SPCHType_SampleRequestData *req) {
    // Only channel 0 is served here.
    if (!req || m_speechDisable || req->channel != 0)
        return;
    SndLog("speech sample request: bank %d, offset %d, %d bytes", req->bankNum, req->sampleOffset,
           req->numBytes);
    if (!mCurrentEvent)
        return;
    // Notes the time when a request comes in with none waiting.
    if (mSampleRequests.count == 0)
        mSampleReqTimer = RealTimer;
    // The streamer is behind with world data, so the event is marked; if it returns to the
    // requests, PreValidate holds it until Update clears the mark.
    if (TheTrackStreamer.LoadingBacklog >= TRACKSTREAMER_BACKLOG_THRESH)
        mCurrentEvent->flags = static_cast<int16_t>(mCurrentEvent->flags | BW_DEFERRED);
    // A null record is ignored by AddSample. The event then has fewer records than samples
    // announced and can't become ready.
    mCurrentEvent->AddSample(GetUncachedSample(m_SpeechModule[PA_SPEECH_MODULE], req), 255);
}

// No sentence rules are kept: this answers 0 each time, and the setter stores nothing.
int Manager::TestSentenceRuleCallback(EventSpec *, int, uint32_t, int) {
    return 0;
}

void Manager::SetSentenceRuleCallback(EventSpec *, int, uint32_t, int) {}

SPCHType_EventRuleResult Manager::EventRuleCallback(EventSpec *) {
    return kSPCH_EventRule_OK;
}

int Manager::ReparmCallback(int, uint32_t *) {
    return 0;
}

// The library's clock in milliseconds, counted from frames at 60 a second: 90 frames give 1500.
uint32_t Manager::GetTicker() {
    const float ms = static_cast<float>(RealTimeFrames) * (1.0f / 60.0f) * 1000.0f;
    m_clock_in_ms = ms;
    return static_cast<uint32_t>(ms);
}

// Only stores the message, cut to the buffer's size, and returns to the library; it does not stop
// the game.
void Manager::SpchLibAbort(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(mAbortText, sizeof(mAbortText), format, args);
    va_end(args);
}

} // namespace Speech
