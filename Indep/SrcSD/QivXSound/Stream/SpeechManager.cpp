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
#include "eventsys/EventHash.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdarg>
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

// The event pool: fixed slots sized by the event, never grown.
alignas(ScheduledSpeechEvent) unsigned char gEventSlots[Manager::kEventSlots][sizeof(ScheduledSpeechEvent)];
bool gEventUsed[Manager::kEventSlots];
int gEventsInUse = 0;
bool gEventPoolMade = false;

void *SpeechAlloc(int size) {
    if (size <= 0)
        return nullptr;
    return g_RURICoreAllocator.Alloc(static_cast<size_t>(size), g_pcsRURIAllocString, 0);
}

void SpeechFree(void *p) {
    if (p)
        g_RURICoreAllocator.Free(p, 0);
}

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

ScheduledSpeechEvent::~ScheduledSpeechEvent() {
    if (Manager::mCurrentEvent == this)
        Manager::mCurrentEvent = nullptr;
    for (SpeechSampleData *&s : assoc_samples) {
        if (s)
            s->lock = false;
        s = nullptr;
    }
    assoc_samples_prep = 0;
    curndx = 0;
}

void *ScheduledSpeechEvent::operator new(std::size_t size) noexcept {
    if (!gEventPoolMade || size > sizeof(gEventSlots[0]))
        return nullptr;
    for (int i = 0; i < Manager::kEventSlots; ++i)
        if (!gEventUsed[i]) {
            gEventUsed[i] = true;
            ++gEventsInUse;
            return gEventSlots[i];
        }
    return nullptr;
}

void ScheduledSpeechEvent::operator delete(void *p) {
    for (int i = 0; p && i < Manager::kEventSlots; ++i)
        if (gEventSlots[i] == p && gEventUsed[i]) {
            gEventUsed[i] = false;
            --gEventsInUse;
        }
}

void ScheduledSpeechEvent::AddSample(SpeechSampleData *sample, unsigned char index) {
    if (!sample)
        return;
    const int at = index == 255 ? curndx++ : index;
    if (at < 0 || at >= kMaxSamples)
        return;
    sample->lock = true;
    assoc_samples[at] = sample;
}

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

SPCHType_1_EventID SpeechHashIDMap::GetID(unsigned int hash) const {
    for (int i = 0; i < count; ++i)
        if (pairs[i].hash == hash)
            return pairs[i].id;
    return kSPCH1_EventID_MaxEventID;
}

namespace {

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

unsigned int SpeechHashIDMap::GetHash(SPCHType_1_EventID id) const {
    const int at = LowerBound(pairs, count, id);
    return at < count && pairs[at].id == id ? pairs[at].hash : 0;
}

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

History *EventHistory::Find(SPCHType_1_EventID id) {
    const int at = LowerBound(pairs, count, id);
    return at < count && pairs[at].id == id ? &pairs[at].history : nullptr;
}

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
    if (speaker < 5)
        h->speakers = static_cast<uint16_t>(h->speakers | (1u << speaker));
    return h;
}

namespace {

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

void EventHistory::Init() {
    EachSpeechCollection([this](Attrib::Key, SPCHType_1_EventID id) { Insert(id); });
    Reset();
}

void Manager::PopulateHashMap() {
    if (mHashMap.empty())
        EachSpeechCollection([](Attrib::Key key, SPCHType_1_EventID id) { mHashMap.Add(key, id); });
}

void EventHistory::Reset() {
    for (int i = 0; i < count; ++i)
        pairs[i].history = History{};
}

// Lifecycle.

void Manager::Init(int mode) {
    if (!IsSoundEnabled || !IsSpeechEnabled)
        return;
    for (SchedSpchEvents &q : mEvents)
        q.count = 0;
    mSampleIndex = SpchSampleMap{};
    mSampleRequests.count = 0;
    mEvtHistory.count = 0;
    mGlobalHistory.count = 0;
    mCurrentEvent = nullptr;
    m_numberSpeechBanks = 0;
    m_speechMode = mode;
    m_gameSpeechInitted = 0;
    gEventPoolMade = true;
    const int rate = SPCH_GetSampleDataRate(22050, 16, kSPCH_Compression_Quellar);
    SPCHType_ExtVecs *ext = SPCH_GetExtVecs();
    ext->spchAbortMessage = SpchLibAbort;
    ext->spchGetTick = GetTicker;
    // The game number: the audio root's random number on the first start,
    // one more on each start after.
    m_seed = m_seeded ? m_seed + 1 : QivXSound::Random(-1);
    m_seeded = true;
    SPCH_SetMemCallbacks(SpeechAlloc, SpeechFree);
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
    PopulateHashMap();
    mGlobalHistory.Init();
}

void Manager::Init2() {
    if (!IsSoundEnabled || !IsSpeechEnabled)
        return;
    Module *m = m_SpeechModule[PA_SPEECH_MODULE];
    if (m_speechMode == SPEECH_GAME_MODE && m && m->IsDataLoaded() && m_gameSpeechInitted == 0) {
        m_numberSpeechBanks += m->GetNumBanks();
        // The interface ids name their functions through the arena.
        if (!mNames) {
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
        m_gameSpeechInitted = 1;
    }
    if (m_speechMode == SPEECH_GAME_MODE && m && m_gameSpeechInitted == 0)
        return;
    const int bytes = SPCH_GetBankPtrMemSize(m_numberSpeechBanks);
    if (m_SPEECH_bankPtrMem)
        gAudioMemoryManager.FreeMemory(m_SPEECH_bankPtrMem);
    m_SPEECH_bankPtrMem = reinterpret_cast<uint8_t *>(
        gAudioMemoryManager.AllocateMemoryChar(bytes > 0 ? bytes : 8, "AUD:Speech Bank Ptrs", false));
    SPCH_InitBankMem(m_numberSpeechBanks, m_SPEECH_bankPtrMem);
    if (m_speechMode == SPEECH_GAME_MODE && m)
        m->LoadBanks();
    m_SPEECH_initted = true;
}

void Manager::Destroy() {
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
    for (const SpeechEventRecord &r : kSpeechEvents) {
        *r.handle = Ruri::FunctionHandle{};
        r.iid->pString.set(nullptr);
    }
    if (mNames)
        gAudioMemoryManager.FreeMemory(mNames);
    mNames = nullptr;
    mSampleIndex = SpchSampleMap{};
    mSampleRequests.count = 0;
    mEvtHistory.count = 0;
    m_SPEECH_initted = false;
    m_gameSpeechInitted = 0;
    m_numberSpeechBanks = 0;
    m_speechMode = SPEECH_NONE_MODE;
    gEventPoolMade = false;
}

void Manager::Update(float dt) {
    m_frameindex = 0;
    m_timestep = dt;
}

// The least of the per-frame decision: each requested event is handed to the
// speech library in turn, which chooses and starts its sentence; nothing
// plays it yet, so it is then let go.
void Manager::Deduce() {
    while (mEvents[kRequests].count > 0) {
        ScheduledSpeechEvent *ev = mEvents[kRequests].items[0];
        RemoveFromQueue(mEvents[kRequests], ev);
        const int r = IndirectSpeechEvent(ev, false);
        SndLog("speech event %s played: %d, %d sample(s)", EventName(ev->iid), r, ev->assoc_samples_count);
        delete ev;
    }
}

void Manager::ClearPlayback() {
    for (SchedSpchEvents &q : mEvents) {
        while (q.count > 0) {
            ScheduledSpeechEvent *ev = q.items[--q.count];
            delete ev;
        }
    }
    mCurrentEvent = nullptr;
}

void Manager::AttachSFXOBJ(int module, int type, void *object) {
    if (Module *m = GetSpeechModule(module))
        m->AttachSFXOBJ(object, type);
}

Module *Manager::GetSpeechModule(int n) {
    return n >= 0 && n < NUM_SPEECH_MODULES ? m_SpeechModule[n] : nullptr;
}

int Manager::GetNumQueued(int queue) {
    return queue >= 0 && queue < MAX_SPCHEVT_TYPES ? mEvents[queue].count : 0;
}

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
    ScheduleSpeechReturnCode rc = eSUCCESSFULLY_SCHEDULED_EVENT;
    const SpeechEventRecord *record = FindEvent(&iid);
    if (!CareerRaceDay())
        rc = eNO_RACE_STATUS;
    else if (!IsSpeechEnabled || m_speechMode == SPEECH_SPLITSCREEN_MODE || !g_pQivXSound ||
             SpeechVolume() == 0.0f || !gEventPoolMade)
        rc = eSPEECH_DISABLED;
    else if (gEventsInUse >= kEventSlots)
        rc = eSPEECH_SLOTS_FULL;
    else if (!data || dataSize > ScheduledSpeechEvent::kDataBytes)
        rc = eINVALID_SED_PARAM;
    else {
        const auto *words = static_cast<const uint32_t *>(data);
        for (unsigned int i = 0; i < dataSize / 4; ++i)
            if (words[i] == 0)
                rc = eINVALID_SED_PARAM;
    }
    // The event's tuning: the speech collection of its interface's name.
    const char *name = iid.pString.get() ? iid.pString.get() : (record ? record->name : nullptr);
    const Attrib::Key key = name ? Attrib::StringToLowerCaseKey(name) : 0;
    SPCHType_1_EventID id = mHashMap.GetID(key);
    // An event without its collection keeps the id of the event table.
    if (id == kSPCH1_EventID_MaxEventID && record)
        id = record->id;
    const Attrib::Gen::speech tune(Attrib::FindCollectionWithDefault(Attrib::Gen::speech::ClassKey(), key));
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT) {
        // The same event queued already: refreshed, not queued twice.
        for (SchedSpchEvents &q : mEvents)
            for (int i = 0; i < q.count && rc == eSUCCESSFULLY_SCHEDULED_EVENT; ++i) {
                ScheduledSpeechEvent *ev = q.items[i];
                if (ev->ID != id)
                    continue;
                if ((!actor && !ev->actor) || (actor && ev->actor && ev->actor != actor)) {
                    ev->actor = actor;
                    ev->entry_time = WorldTimer;
                    if (dataSize)
                        std::memcpy(ev->mData, data, dataSize);
                }
                rc = eREDUNDANT_EVENT_UPDATED;
            }
    }
    if (rc == eSUCCESSFULLY_SCHEDULED_EVENT) {
        auto *ev = new ScheduledSpeechEvent(&iid, &fh);
        if (!ev)
            rc = eNO_EVENT_CREATED;
        else {
            ev->ID = id;
            ev->actor = actor;
            ev->priority = static_cast<uint8_t>((tune.priority() & 0xFF) + (tune.interrupt() ? 100 : 0));
            if (tune.InitDelay() > 0.0f)
                ev->flags = static_cast<int16_t>(ev->flags | DELAYED);
            std::memcpy(ev->mData, data, dataSize);
            SchedSpchEvents &q = mEvents[kRequests];
            q.items[q.count++] = ev;
        }
    }
    SndLog("speech event %s scheduled: %d", record ? record->name : "?", static_cast<int>(rc));
    return rc;
}

int Manager::IndirectSpeechEvent(ScheduledSpeechEvent *ev, bool chooseOnly) {
    if (!IsSpeechEnabled || m_speechMode == SPEECH_SPLITSCREEN_MODE || !ev)
        return -2;
    int r = Ruri::Function::Call(ev->fh, ev->mData);
    if (r < 0) {
        ev->fh->Set(ev->iid);
        r = Ruri::Function::Call(ev->fh, ev->mData);
    }
    mCurrentEvent = ev;
    Module *m = m_SpeechModule[PA_SPEECH_MODULE];
    const int channel = m ? m->GetChannel() : 0;
    if (!SPCH_Choose(channel)) {
        r = -5;
        MNotifySpeechStatus(ev).Send(EventSys::Hash32("NoSentence"));
    } else if (!chooseOnly) {
        const int count = SPCH_Play(channel);
        ev->assoc_samples_count = static_cast<uint8_t>(count);
        if (count == 0)
            r = -2;
    }
    if (r < 0)
        mCurrentEvent = nullptr;
    return r;
}

// Banks.

int Manager::LoadSpeechBank(CLUMP_IDX_FILEtag *idx, int size, int type, int number, SPEECH_BANK *out) {
    *out = SPEECH_BANK{nullptr, -1, 0};
    if (!idx || size < static_cast<int>(sizeof(CLUMP_IDX_FILEtag)))
        return -1;
    const uint32_t key = (static_cast<uint32_t>(type) << 24) + static_cast<uint32_t>(number);
    auto *items = reinterpret_cast<CLUMP_ITEMtag *>(idx + 1);
    const uint32_t fit = (static_cast<uint32_t>(size) - sizeof(CLUMP_IDX_FILEtag)) / sizeof(CLUMP_ITEMtag);
    int lo = 0, hi = static_cast<int>(idx->count < fit ? idx->count : fit) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (items[mid].key < key)
            lo = mid + 1;
        else if (items[mid].key > key)
            hi = mid - 1;
        else {
            if (items[mid].size == 0 || items[mid].header > static_cast<uint32_t>(size) ||
                items[mid].size > static_cast<uint32_t>(size) - items[mid].header)
                return -1;
            out->mem = reinterpret_cast<uint8_t *>(idx) + items[mid].header;
            out->bank = static_cast<int>(items[mid].size);
            out->offset = static_cast<int>(items[mid].sample);
            return 0;
        }
    }
    return -1;
}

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
    uint64_t key = 0;
    for (int b = 0; b < 32; ++b) {
        key |= static_cast<uint64_t>((static_cast<uint32_t>(bankNum) >> b) & 1u) << (2 * b);
        key |= static_cast<uint64_t>((static_cast<uint32_t>(sampleOffset) >> b) & 1u) << (2 * b + 1);
    }
    return key + 1;
}

SpeechSampleData *Manager::GetUncachedSample(Module *module, SPCHType_SampleRequestData *req) {
    const uint64_t key = GenUniqueKey(req->bankNum, req->sampleOffset);
    const int home = static_cast<int>(static_cast<uint32_t>(key) % kSampleSlots);
    for (int probe = 0; probe < kSampleSlots; ++probe) {
        SpchSampleMap::Entry &e = mSampleIndex.slots[(home + probe) % kSampleSlots];
        if (e.key == key)
            return &e.data;
        if (e.key != 0)
            continue;
        e.key = key;
        e.data = SpeechSampleData{};
        e.data.size = static_cast<uint32_t>(req->numBytes);
        e.data.ready = true;
        e.data.t_req = WorldTimer;
        const int base = module ? module->GetBankOffset(req->bankNum) : 0;
        e.data.dataoffset = static_cast<uint32_t>(base + req->sampleOffset);
        ++mSampleIndex.count;
        return &e.data;
    }
    return nullptr;
}

void Manager::SampleRequestCallback(SPCHType_SampleRequestData *req) {
    if (!req || m_speechDisable || req->channel != 0)
        return;
    SndLog("speech sample request: bank %d, offset %d, %d bytes", req->bankNum, req->sampleOffset,
           req->numBytes);
    if (!mCurrentEvent)
        return;
    if (!mSampleReqTimer.IsSet())
        mSampleReqTimer = RealTimer;
    mCurrentEvent->AddSample(GetUncachedSample(m_SpeechModule[PA_SPEECH_MODULE], req), 255);
}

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

uint32_t Manager::GetTicker() {
    const float ms = static_cast<float>(RealTimeFrames) * (1.0f / 60.0f) * 1000.0f;
    m_clock_in_ms = ms;
    return static_cast<uint32_t>(ms);
}

void Manager::SpchLibAbort(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(mAbortText, sizeof(mAbortText), format, args);
    va_end(args);
}

} // namespace Speech
