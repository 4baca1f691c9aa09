#include "QivXSound/Stream/SpeechModule.hpp"

#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"

#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/AttribSys/speech.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Speech/VoiceActor.hpp"
#include "eventsys/EventHash.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdio>
#include <cstring>

namespace Speech {

int Module::GetBankOffset(int bank) {
    for (int i = 0; m_speechBanks && i < m_numBanks; ++i)
        if (m_speechBanks[i].bank == bank)
            return m_speechBanks[i].offset;
    return -1;
}

void Module::AttachSFXOBJ(void *obj, int type) {
    m_enable = true;
    void **slot = type == 0   ? &m_pSFXOBJ_Speech
                  : type == 4 ? &m_pSFXOBJ_NISStream
                  : type == 5 ? &m_pSFXOBJ_Moment
                  : type == 7 ? &m_pSFXOBJ_UCAPStream
                              : nullptr;
    if (slot)
        *slot = obj;
}

bool Module::DonePlaying() {
    return true;
}

GameSpeech::GameSpeech() {}

GameSpeech::~GameSpeech() {
    ClearCompletedRequests();
    Manager::SetPlaying(PA_SPEECH_MODULE, false);
    if (sLoading == this)
        sLoading = nullptr;
    if (m_bankHeaders)
        gAudioMemoryManager.FreeMemory(m_bankHeaders);
    m_bankHeaders = nullptr;
    if (m_speechBanks)
        gAudioMemoryManager.FreeMemory(m_speechBanks);
    m_speechBanks = nullptr;
    if (m_eventDat)
        gAudioMemoryManager.FreeMemory(m_eventDat);
    m_eventDat = nullptr;
    m_eventDatSize = 0;
    if (m_ruriData) {
        if (m_ruriSubscribed)
            Ruri::System::Unsubscribe(m_ruriData);
        gAudioMemoryManager.FreeMemory(m_ruriData);
    }
    m_ruriSubscribed = false;
    m_ruriData = nullptr;
    m_ruriDataSize = 0;
    if (m_clumpIdx)
        bFree(m_clumpIdx);
    m_clumpIdx = nullptr;
    m_clumpIdxSize = 0;
}

namespace {

bool SpeechPath(char *out, int size, const Attrib::StringKey &key) {
    const char *name = key.GetString();
    if (!name || !*name)
        return false;
    const int n = std::snprintf(out, static_cast<size_t>(size), "%s%s", kSndDataPaths[SNDPATH_SPEECH], name);
    return n > 0 && n < size;
}

} // namespace

int GameSpeech::Init(int channel) {
    m_channel = channel;
    const Attrib::Gen::audiosystem *a = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    if (!a) {
        SndLog("speech data: no audio attributes; game speech stays silent");
        return 0;
    }
    SpeechPath(m_filename, sizeof(m_filename), a->BIGPath());
    sLoading = this;
    struct File {
        Attrib::StringKey key;
        int code;
    };
    const File files[3] = {{a->EVTPath(), GAMESPEECH_DAT_LOAD},
                           {a->IDXPath(), GAMESPEECH_IDX_LOAD},
                           {a->CSIPath(), GAMESPEECH_CSI_LOAD}};
    for (const File &f : files) {
        char *path = m_paths[f.code];
        path[0] = 0;
        if (!SpeechPath(path, sizeof(m_paths[0]), f.key)) {
            SndLog("speech data: file %d not named in the audio attributes", f.code);
            continue;
        }
        const int size = bFileSize(path);
        if (size < 1) {
            SndLog("speech data \"%s\" is missing or empty", path);
            continue;
        }
        void *buffer = nullptr;
        if (f.code == GAMESPEECH_DAT_LOAD) {
            buffer = m_eventDat = gAudioMemoryManager.AllocateMemory(size, "AUD: Game speech events", false);
            m_eventDatSize = buffer ? size : 0;
        } else if (f.code == GAMESPEECH_IDX_LOAD) {
            buffer = m_tempCharPtr = static_cast<char *>(bMalloc(size, 0x1040));
            m_clumpIdxSize = buffer ? size : 0;
        } else {
            buffer = m_ruriData =
                gAudioMemoryManager.AllocateMemory(size, "AUD: Game speech RURI data", false);
            m_ruriDataSize = buffer ? size : 0;
        }
        if (!buffer)
            continue;
        AddQueuedFile(buffer, path, 0, size, static_cast<QueuedFileCallback>(LoadingCallback),
                      reinterpret_cast<void *>(static_cast<intptr_t>(f.code)), nullptr);
    }
    return 1;
}

void GameSpeech::LoadingCallback(void *param, int result) {
    GameSpeech *m = sLoading;
    if (!m)
        return;
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(param));
    if (code < 0 || code > GAMESPEECH_CSI_LOAD)
        return;
    if (result != 0) {
        bPrintf("AUD: the speech file %s could not be read; game speech stays silent\n", m_paths[code]);
        return;
    }
    if (code == GAMESPEECH_IDX_LOAD) {
        m_clumpIdx = reinterpret_cast<CLUMP_IDX_FILEtag *>(m_tempCharPtr);
        m_tempCharPtr = nullptr;
        // The index is checked whole before a bank count comes from it.
        char problem[128] = {};
        if (!CheckClumpIndex(m_clumpIdx, m_clumpIdxSize, problem, sizeof(problem))) {
            bPrintf("AUD: the speech clump index %s is refused: %s\n", m_paths[code], problem);
            bFree(m_clumpIdx);
            m_clumpIdx = nullptr;
            m_clumpIdxSize = 0;
            return;
        }
        for (uint32_t t = 0; t < m_clumpIdx->numtypes; ++t)
            m->m_numBanks += static_cast<int>(m_clumpIdx->numbanks[t]);
        m->m_flags |= kFlag_IndexLoaded;
    } else if (code == GAMESPEECH_DAT_LOAD) {
        m->m_flags |= kFlag_EventsLoaded;
    } else if (code == GAMESPEECH_CSI_LOAD) {
        m->m_flags |= kFlag_RuriLoaded;
    }
    if ((m->m_flags & (kFlag_RuriLoaded | kFlag_EventsLoaded | kFlag_IndexLoaded)) ==
        (kFlag_RuriLoaded | kFlag_EventsLoaded | kFlag_IndexLoaded)) {
        m->m_flags |= kFlag_DataLoaded;
        Manager::Init2();
    }
}

void GameSpeech::LoadBanks() {
    if (m_numBanks <= 0 || !m_clumpIdx)
        return;
    m_speechBanks = static_cast<SPEECH_BANK *>(gAudioMemoryManager.AllocateMemory(
        m_numBanks * static_cast<int>(sizeof(SPEECH_BANK)), "AUD: Game speech banks", false));
    if (!m_speechBanks)
        return;
    for (int i = 0; i < m_numBanks; ++i)
        Manager::LoadSpeechBank(m_clumpIdx, m_clumpIdxSize, 1, i, &m_speechBanks[i]);
    Manager::AddHeaders(&m_bankHeaders, m_speechBanks, m_numBanks, this);
    int added = 0;
    for (int i = 0; i < m_numBanks; ++i)
        added += m_speechBanks[i].mem && m_speechBanks[i].bank >= 0;
    SndLog("speech banks: %d of %d added", added, m_numBanks);
    bFree(m_clumpIdx);
    m_clumpIdx = nullptr;
    m_clumpIdxSize = 0;
}

// Playback. No announcer stream channel is built yet: a line's samples are
// handed out and its stream runs dry on the next frame, so the queues, the
// history and the completion messages move as they will with the stream.

int GameSpeech::ReadOutstanding() {
    const int n = mIssued;
    mIssued = 0;
    return n;
}

void GameSpeech::Update() {
    if (!IsSpeechEnabled)
        return;
    const int outstanding = ReadOutstanding();
    if (mOutstanding < 0)
        mOutstanding = outstanding;
    if (outstanding == 0) {
        if (mOutstanding == 0) {
            CheckNextEvent();
        } else if (!m_currEvent) {
            mOutstanding = 0;
            m_flags &= ~(kFlag_DeadAirHold | kFlag_StreamBusy);
        } else {
            ScheduledSpeechEvent *ev = m_currEvent;
            if (!ev->finish_time.IsSet())
                ev->finish_time = WorldTimer;
            if (!(m_flags & kFlag_Recorded)) {
                Manager::NotifyEventCompletion(ev, false);
                m_flags |= kFlag_Recorded;
            }
            Manager::NotifyEventCompletion(ev, true);
            if (Manager::IsEventDead(ev) >= 0.0f) {
                m_flags |= kFlag_DeadAirHold | kFlag_StreamBusy;
                CheckNextEvent();
            } else {
                SndLog("speech event %s ended",
                       Manager::FindEvent(ev->iid) ? Manager::FindEvent(ev->iid)->name : "?");
                mOutstanding = 0;
                mLastEventTimestamp = WorldTimer;
                delete m_currEvent;
                m_currEvent = nullptr;
                for (int i = 0; i < m_pendingList.count; ++i)
                    if (m_pendingList.items[i])
                        m_pendingList.items[i]->lock = false;
                m_pendingList.count = 0;
                m_flags &= ~(kFlag_DeadAirHold | kFlag_StreamBusy);
            }
        }
    } else {
        m_flags |= kFlag_StreamBusy;
        mOutstanding = outstanding;
        // The stream played the samples out: each leaves the pending list.
        int kept = 0;
        for (int i = 0; i < m_pendingList.count; ++i) {
            SpeechSampleData *rec = m_pendingList.items[i];
            if (rec) {
                rec->lock = false;
                rec->t_play = WorldTimer;
            }
            if (rec && !Unlocked(rec))
                m_pendingList.items[kept++] = rec;
        }
        m_pendingList.count = kept;
        mLastEventTimestamp = WorldTimer;
    }
    Manager::SetPlaying(PA_SPEECH_MODULE, m_currEvent != nullptr);
}

void GameSpeech::CheckNextEvent() {
    ScheduledSpeechEvent *ev = Manager::GetNextEvent();
    if (!ev)
        return;
    if (ev->priority >= 101) {
        ReleaseResource();
        IssuePlayback(ev);
    } else if (!(m_flags & kFlag_StreamBusy))
        IssuePlayback(ev);
}

void GameSpeech::IssuePlayback(ScheduledSpeechEvent *ev) {
    const Attrib::Gen::speech tune(
        Attrib::FindCollectionWithDefault(Attrib::Gen::speech::ClassKey(), Manager::TuneKey(ev)));
    if (m_pSFXOBJ_Speech)
        m_currEventClarity = static_cast<int>(tune.Clarity() * 0.1f * 32767.0f);
    MNotifySpeechStatus(ev).Send(EventSys::Hash32("PlayStart"));
    if (tune.Pan())
        m_flags |= kFlag_Panned;
    else
        m_flags &= ~kFlag_Panned;
    bool missing = false;
    for (int i = 0; i < ev->assoc_samples_count; ++i) {
        SpeechSampleData *rec = i < ScheduledSpeechEvent::kMaxSamples ? ev->assoc_samples[i] : nullptr;
        if (!rec) {
            missing = true;
            continue;
        }
        rec->lock = true;
        rec->t_load = WorldTimer;
        if (m_pendingList.count < ScheduledSpeechEvent::kMaxSamples)
            m_pendingList.items[m_pendingList.count++] = rec;
        rec->HSTRM = ++mIssued;
        m_flags |= kFlag_StreamBusy;
    }
    m_currEventTime = 0;
    m_flags &= ~kFlag_Recorded;
    const SpeechEventRecord *r = Manager::FindEvent(ev->iid);
    Manager::Expire(ev);
    if (missing) {
        bPrintf("AUD: speech event %s is missing a sample and is dropped\n", r ? r->name : "?");
        MNotifySpeechStatus(ev).Send(EventSys::Hash32(0x20D60DBFu));
        delete ev;
        m_currEvent = nullptr;
        mIssued = 0;
        for (int i = 0; i < m_pendingList.count; ++i)
            m_pendingList.items[i]->lock = false;
        m_pendingList.count = 0;
        m_flags &= ~kFlag_StreamBusy;
    } else {
        m_currEvent = ev;
        SndLog("speech event %s playback start: %d sample(s) from %s", r ? r->name : "?",
               ev->assoc_samples_count, GetFilename());
    }
    m_currEventSpeakerID =
        static_cast<int16_t>(m_currEvent && m_currEvent->actor ? m_currEvent->actor->GetSpeakerID() : 0);
}

void GameSpeech::IssueSampleRequests() {
    SampleReqList &list = Manager::mSampleRequests;
    if (!IsSpeechEnabled || list.count == 0)
        return;
    for (int i = 0; i < list.count; ++i) {
        SPCHSampleRequest &req = list.items[i];
        if (req.owner)
            req.owner->AddSample(Manager::GetUncachedSample(this, &req.data), req.sample_index);
    }
    list.count = 0;
}

void GameSpeech::ReleaseResource() {
    ClearCompletedRequests();
}

bool GameSpeech::Unlocked(SpeechSampleData *s) {
    if (s->cached)
        return !s->lock;
    Manager::DropSample(s);
    return true;
}

void GameSpeech::ClearCompletedRequests() {
    int kept = 0;
    for (int i = 0; i < m_pendingList.count; ++i) {
        SpeechSampleData *rec = m_pendingList.items[i];
        if (rec && !Unlocked(rec))
            m_pendingList.items[kept++] = rec;
    }
    for (int i = 0; i < kept; ++i)
        m_pendingList.items[i]->lock = false;
    m_pendingList.count = 0;
    delete m_currEvent;
    m_currEvent = nullptr;
    mIssued = 0;
    m_flags &= ~(kFlag_DeadAirHold | kFlag_StreamBusy | kFlag_Recorded);
}

bool CheckClumpIndex(const CLUMP_IDX_FILEtag *idx, int size, char *problem, int problemSize) {
    auto fail = [&](const char *what, long a) {
        if (problem && problemSize > 0)
            std::snprintf(problem, static_cast<size_t>(problemSize), what, a);
        return false;
    };
    if (!idx || size < static_cast<int>(sizeof(CLUMP_IDX_FILEtag)))
        return fail("the index of %ld bytes is shorter than its header", size);
    if (idx->numtypes > 20)
        return fail("it claims %ld bank types (at most 20)", static_cast<long>(idx->numtypes));
    const uint64_t items = (static_cast<uint64_t>(size) - sizeof(CLUMP_IDX_FILEtag)) / sizeof(CLUMP_ITEMtag);
    if (idx->count > items)
        return fail("its %ld items run past the file's end", static_cast<long>(idx->count));
    uint64_t banks = 0;
    for (uint32_t t = 0; t < idx->numtypes; ++t)
        banks += idx->numbanks[t];
    if (banks > 4096)
        return fail("it claims %ld banks", static_cast<long>(banks));
    const auto *item = reinterpret_cast<const CLUMP_ITEMtag *>(idx + 1);
    for (uint32_t i = 0; i < idx->count; ++i) {
        if (i > 0 && item[i].key <= item[i - 1].key)
            return fail("item %ld is out of key order", i);
        if (item[i].size != 0 && (item[i].header > static_cast<uint32_t>(size) ||
                                  item[i].size > static_cast<uint32_t>(size) - item[i].header))
            return fail("item %ld's bank header lies outside the file", i);
    }
    return true;
}

} // namespace Speech
