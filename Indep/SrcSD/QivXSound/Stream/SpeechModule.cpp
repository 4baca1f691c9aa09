/*
 * Plays scripted game speech through one stream channel, from loading the speech data to cueing,
 * timing and ending each line. Init queues three data files, and LoadingCallback checks and flags
 * them as they arrive, calling Manager::Init2 once all three are in. After that,
 * IssueSampleRequests fills events with sample records, and Update polls the channel and lets
 * CheckNextEvent hand a scheduled event to IssuePlayback. The current event, the pending sample
 * list and the busy and hold flags are shared by these steps and must be reset together. The
 * stream channel can vanish between calls, so it is looked up again before use.
 */
#include "QivXSound/Stream/SpeechModule.hpp"

#include "Host/audio/Audio.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/CARSFX/SFXObj_Speech.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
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

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Speech {

// Linear search in which the first entry with this bank number wins. It gives -1 for an unknown
// bank and also before LoadBanks has built the table, so a caller must test for -1 before using
// the result as an offset.
int Module::GetBankOffset(int bank) {
    for (int i = 0; m_speechBanks && i < m_numBanks; ++i)
        if (m_speechBanks[i].bank == bank)
            return m_speechBanks[i].offset;
    return -1;
}

void Module::AttachSFXOBJ(SFX_Base *obj, int type) {
    m_enable = true;
    // An unknown kind yields no slot and changes no pointer. A null object clears its slot, which
    // is how a sound object is detached.
    SFX_Base **slot = type == SPEECH          ? &m_pSFXOBJ_Speech
                      : type == NISPROJ_STRMS ? &m_pSFXOBJ_NISStream
                      : type == MOMENT_STRMS  ? &m_pSFXOBJ_Moment
                      : type == UCAP          ? &m_pSFXOBJ_UCAPStream
                                              : nullptr;
    if (!slot)
        return;
    if (!obj) {
        *slot = nullptr;
        return;
    }
    // Objects of the other sound-object managers are not ours to speak through.
    if (((static_cast<uint32_t>(obj->objectID) >> 16) & 0xFFu) != 0) {
        SndLog("speech object 0x%08X of another manager not attached", static_cast<uint32_t>(obj->objectID));
        return;
    }
    *slot = obj;
    SndLog("speech object 0x%08X attached (kind %d)", static_cast<uint32_t>(obj->objectID), type);
}

// Returns m_strm only while the current manager still hands out that same pointer. The stored
// pointer is compared and not dereferenced, so a stale one does no harm here. Unlike
// GameSpeech::Channel, this does not adopt a new channel.
QivXS_StreamChannel *Module::LiveStream() const {
    // The stream manager is remade with each world: a channel of an earlier one is gone.
    return m_strm && gpQivXS_StrmMgr && gpQivXS_StrmMgr->GetStreamChannel(STYPE_PA_SPEECH) == m_strm
               ? m_strm
               : nullptr;
}

// With no live channel there is nothing left to wait for, so that counts as done.
bool Module::DonePlaying() {
    QivXS_StreamChannel *strm = LiveStream();
    return !strm || strm->AlmostDone();
}

void Module::ReleaseResource() {
    if (QivXS_StreamChannel *strm = LiveStream())
        strm->PurgeStream();
}

GameSpeech::GameSpeech() {
    m_ChirpParams.Vol = 32767;
    m_ChirpParams.Pitch = 4096;
}

GameSpeech::~GameSpeech() {
    // Runs first because it stops the stream and lets go of the samples and the current event,
    // which must happen while m_strm and the pending list are still intact.
    ClearCompletedRequests();
    if (QivXS_StreamChannel *strm = LiveStream())
        strm->Stop();
    Manager::SetPlaying(PA_SPEECH_MODULE, false);
    // LoadingCallback finds its module through sLoading, so a callback that comes after this
    // returns at once instead of writing to a destroyed object.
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
    // The subscription refers to this buffer, so it is withdrawn before the memory goes back.
    if (m_ruriData) {
        if (m_ruriSubscribed)
            Ruri::System::Unsubscribe(m_ruriData);
        gAudioMemoryManager.FreeMemory(m_ruriData);
    }
    m_ruriSubscribed = false;
    m_ruriData = nullptr;
    m_ruriDataSize = 0;
    // The index comes from bMalloc and must go back through bFree, whereas the other buffers here
    // belong to gAudioMemoryManager.
    if (m_clumpIdx)
        bFree(m_clumpIdx);
    m_clumpIdx = nullptr;
    m_clumpIdxSize = 0;
    if (LiveStream())
        gpQivXS_StrmMgr->RemoveStreamChannel(STYPE_PA_SPEECH);
    m_strm = nullptr;
    m_pendingList.count = 0;
    m_pSFXOBJ_Speech = nullptr;
    delete m_Chirper;
    m_Chirper = nullptr;
}

namespace {

bool SpeechPath(char *out, int size, const Attrib::StringKey &key) {
    const char *name = key.GetString();
    if (!name || !*name)
        return false;
    const int n = std::snprintf(out, static_cast<size_t>(size), "%s%s", kSndDataPaths[SNDPATH_SPEECH], name);
    // snprintf returns the length the whole path would need, so a result equal to size means the
    // terminator did not fit and the path was cut short. On false, out must not be used as a path.
    return n > 0 && n < size;
}

// The sound log's line texts: the speech file's name with .TXT, read whole.
void ReadLineTextsBeside(const char *speechFile, LineTexts &out) {
    char path[72];
    // Only the part from the last dot on is replaced, and a name without a dot just gets .TXT
    // appended. A path that would not fit the buffer or a file that does not exist leaves out as
    // it was, without a message.
    const char *dot = std::strrchr(speechFile, '.');
    const int stem = dot ? static_cast<int>(dot - speechFile) : static_cast<int>(std::strlen(speechFile));
    if (std::snprintf(path, sizeof(path), "%.*s.TXT", stem, speechFile) >= static_cast<int>(sizeof(path)) ||
        !bFileExists(path))
        return;
    int size = 0;
    char *bytes = static_cast<char *>(bGetFile(path, &size, 0));
    if (!bytes)
        return;
    char problem[96] = {};
    if (!ReadLineTexts(bytes, size, out, problem, sizeof(problem)))
        bPrintf("AUD: the speech line texts %s are refused: %s\n", path, problem);
    bFree(bytes);
}

} // namespace

// Parses lines of the form "4096 Hello" into pairs such as {4096, "Hello"}. It is all or nothing:
// the first bad line empties out, writes the reason to problem if one was given, and returns
// false. A file of zero bytes is accepted and gives an empty list.
bool ReadLineTexts(const char *bytes, int size, LineTexts &out, char *problem, int problemSize) {
    out.clear();
    auto fail = [&](const char *what, long line) {
        if (problem && problemSize > 0)
            std::snprintf(problem, static_cast<size_t>(problemSize), what, line);
        out.clear();
        return false;
    };
    if (!bytes || size < 0 || size > (1 << 20))
        return fail("the file of %ld bytes is no line list", size);
    long line = 0;
    for (int at = 0; at < size;) {
        ++line;
        if (static_cast<int>(out.size()) >= kLineTextsMax)
            return fail("more than 4096 lines (at line %ld)", line);
        int end = at;
        while (end < size && bytes[end] != '\n')
            ++end;
        // OFFSET: 1 to 10 digits, then one space.
        uint64_t offset = 0;
        int i = at;
        // Reads up to 11 digits so that an 11-digit number is seen as too long rather than split.
        // Eleven digits still fit in 64 bits, so the sum cannot wrap before the 32-bit limit is
        // tested.
        while (i < end && i - at < 11 && bytes[i] >= '0' && bytes[i] <= '9')
            offset = offset * 10 + static_cast<uint64_t>(bytes[i++] - '0');
        if (i == at || i - at > 10 || offset > 0xFFFFFFFFull || i >= end || bytes[i] != ' ')
            return fail("line %ld does not start with an offset and a space", line);
        const int from = i + 1, length = end - from;
        if (length < 1 || length > kLineTextMax)
            return fail("line %ld's text is empty or longer than 200 bytes", line);
        // A carriage return is below 0x20, so a file with CRLF line ends is refused. The unsigned
        // cast lets bytes from 0x80 up pass where char is signed.
        for (int k = from; k < end; ++k)
            if (static_cast<unsigned char>(bytes[k]) < 0x20 || bytes[k] == 0x7F)
                return fail("line %ld's text holds a control character", line);
        // LineTextAt does a binary search, which needs strictly rising offsets. Equal offsets are
        // refused too, so each offset has one text.
        if (!out.empty() && offset <= out.back().first)
            return fail("line %ld's offset is not above the one before", line);
        out.emplace_back(static_cast<uint32_t>(offset),
                         std::string(bytes + from, static_cast<size_t>(length)));
        // Steps over the newline. If the last line has none, at becomes size + 1 and the loop
        // still ends, so a closing newline is optional.
        at = end + 1;
    }
    return true;
}

// Finds the text for exactly this offset and returns null for any other, even one that falls
// between two entries. The pointer belongs to texts and holds only until that list changes.
const char *LineTextAt(const LineTexts &texts, uint32_t offset) {
    auto it =
        std::lower_bound(texts.begin(), texts.end(), offset,
                         [](const std::pair<uint32_t, std::string> &t, uint32_t o) { return t.first < o; });
    return it != texts.end() && it->first == offset ? it->second.c_str() : nullptr;
}

// Returns 0 only when the audio attributes are absent. A 1 means the load was started, not that it
// worked: a file that is unnamed, empty or without a buffer is skipped, its flag stays clear, and
// the data is then not marked as loaded.
int GameSpeech::Init(int channel) {
    m_channel = channel;
    const Attrib::Gen::audiosystem *a = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    if (!a) {
        SndLog("speech data: no audio attributes; game speech stays silent");
        return 0;
    }
    m_strm = gpQivXS_StrmMgr ? gpQivXS_StrmMgr->GetStreamChannel(STYPE_PA_SPEECH) : nullptr;
    SpeechPath(m_filename, sizeof(m_filename), a->BIGPath());
    mLineTexts.clear();
    if (gLogSound)
        ReadLineTextsBeside(m_filename, mLineTexts);
    // Must be set before the first AddQueuedFile, since the callback gets only a file code and
    // reaches the module through this pointer.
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
            // The index waits in m_tempCharPtr until it has been read; m_clumpIdx is set only in
            // LoadingCallback, so LoadBanks cannot see a half-filled index.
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

// Called once per queued file, with the file code packed into param. The order of arrival does not
// matter, because each file sets its own flag and the combined test at the end passes only when
// the last of the three is in.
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
        // A refused index is freed and its flag stays clear, so Manager::Init2 is not reached from
        // here and no bank count is taken from bad data.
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

// Turns the checked index into the bank table that GetBankOffset searches, then frees the index.
// Because m_clumpIdx is null afterwards, a second call returns at once. If the table cannot be
// allocated, the index is kept.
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

// Playback through stream channel 0: a line's samples are queued as requests
// on the speech file; the channel's status says when they play and run dry.

QivXS_StreamChannel *GameSpeech::Channel() {
    QivXS_StreamChannel *now = gpQivXS_StrmMgr ? gpQivXS_StrmMgr->GetStreamChannel(STYPE_PA_SPEECH) : nullptr;
    if (now != m_strm) {
        // The world's stream manager was remade: the old channel and its
        // requests are gone with it.
        m_strm = nullptr;
        ClearCompletedRequests();
        m_strm = now;
        // A count of -1 means not yet known, and Update then takes the first count it reads as its
        // starting point.
        mOutstanding = -1;
        mRequestTime = 0;
    }
    return m_strm;
}

// Speakers 1 to 4 take their volume from the eVOL_FE_SPEECH output and the rest from
// eVOL_MISC_SPEECH, including speaker 0, which IssuePlayback sets for an event without an actor.
// With no sound object the result is 0, which is silence.
int GameSpeech::GetVolForSpeaker(int speaker) {
    if (!m_pSFXOBJ_Speech)
        return 0;
    const int output = speaker >= 1 && speaker <= 4 ? eVOL_FE_SPEECH : eVOL_MISC_SPEECH;
    return m_pSFXOBJ_Speech->GetDMixOutput(output, Tarvel::DMixIO::DMX_VOL);
}

void GameSpeech::UpdateChirps() {
    if (!m_Chirper)
        return;
    if (m_Chirper->IsPlaying()) {
        m_ChirpParams.Vol = m_pSFXOBJ_Speech
                                ? m_pSFXOBJ_Speech->GetDMixOutput(eVOL_CMN_RADIO_VOL, Tarvel::DMixIO::DMX_VOL)
                                : 0;
        m_Chirper->Update(&m_ChirpParams);
    } else {
        delete m_Chirper;
        m_Chirper = nullptr;
    }
}

// Works by comparing the stream's outstanding requests with the count from the last pass. Zero
// after zero is idle, zero after more means the line just ran dry, and above zero means it is
// loading or playing. Each exit reports to Manager whether an event is current.
void GameSpeech::Update() {
    UpdateChirps();
    QivXS_StreamChannel *strm = Channel();
    if (!strm || !IsSpeechEnabled || !m_pSFXOBJ_Speech) {
        Manager::SetPlaying(PA_SPEECH_MODULE, m_currEvent != nullptr);
        return;
    }
    SNDSTREAMSTATUS status{};
    if (strm->GetStatus(&status) < 0) {
        Manager::SetPlaying(PA_SPEECH_MODULE, m_currEvent != nullptr);
        return;
    }
    const int outstanding = status.outstandingrequests;
    if (mOutstanding < 0)
        mOutstanding = outstanding;
    m_pSFXOBJ_Speech->SetDMIX_Input(eTRG_SPEECH_ISPLAYING, 0);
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
            // kFlag_Recorded keeps the first notice to one per event. A line that passed 3000 ms
            // while playing has already sent it from the branch below.
            if (!(m_flags & kFlag_Recorded)) {
                Manager::NotifyEventCompletion(ev, false);
                m_flags |= kFlag_Recorded;
            }
            Manager::NotifyEventCompletion(ev, true);
            // While this is not negative the finished event is held as dead air. mOutstanding
            // keeps its old non-zero value, so the next pass comes back here. The busy flag makes
            // CheckNextEvent hold back events below priority 101 meanwhile.
            if (Manager::IsEventDead(ev) >= 0.0f) {
                m_flags |= kFlag_DeadAirHold | kFlag_StreamBusy;
                CheckNextEvent();
            } else {
                const SpeechEventRecord *r = Manager::FindEvent(ev->iid);
                SndLogClocked("speech event %s ended after %u ms, frame %d%s%s%s", r ? r->name : "?",
                              m_currEventTime, RealTimeFrames, mCurrLineText.empty() ? "" : ", said \"",
                              mCurrLineText.c_str(), mCurrLineText.empty() ? "" : "\"");
                // Sets the count to 0, so the next pass takes the idle branch and asks for a new
                // event.
                mOutstanding = outstanding;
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
        SNDREQUESTSTATUS request{};
        if (strm->GetRequestStatus(status.currentrequest, &request) >= 0) {
            SpeechSampleData *rec = nullptr;
            for (int i = 0; i < m_pendingList.count && !rec; ++i)
                if (m_pendingList.items[i] && m_pendingList.items[i]->HSTRM == status.currentrequest)
                    rec = m_pendingList.items[i];
            const bool panned = (m_flags & kFlag_Panned) != 0;
            if (request.state == 2) {
                m_pSFXOBJ_Speech->SetDMIX_Input(eTRG_SPEECH_ISPLAYING, 0x7FFF);
                // Adds only forward steps: 500 and then 750 adds 250. When the next sample of the
                // line starts over at, say, 40 after 2000, nothing is added and 40 becomes the new
                // base, so the total spans all samples of the event.
                if (request.currenttime > mRequestTime)
                    m_currEventTime += static_cast<uint32_t>(request.currenttime - mRequestTime);
                mRequestTime = request.currenttime;
                if (m_currEventTime > 3000 && m_currEvent && !(m_flags & kFlag_Recorded)) {
                    Manager::NotifyEventCompletion(m_currEvent, false);
                    m_flags |= kFlag_Recorded;
                }
                m_pSFXOBJ_Speech->SetDMIX_Input(eTRG_SPEECH_PANNING, panned ? 0x7FFF : 0);
                strm->SetAz(panned ? m_pSFXOBJ_Speech->GetDMixOutput(0, Tarvel::DMixIO::DMX_AZIM) : 0);
                m_pSFXOBJ_Speech->SetDMIX_Input(eSCL_SPEECH_CLARITY, m_currEventClarity);
                // Scales the mixer's range to a percentage and cuts off the fraction: 16384 gives
                // 50 and 32767 gives 99. The ramp below is issued only when this number changes.
                const int vol =
                    m_enable ? static_cast<int>(GetVolForSpeaker(m_currEventSpeakerID) / 32768.0f * 100.0f)
                             : 0;
                if (vol != strm->m_vol)
                    strm->RampVol(vol, 0);
                CheckNextEvent();
            } else if (request.state == 0 || request.state == 1) {
                m_pSFXOBJ_Speech->SetDMIX_Input(eTRG_SPEECH_PANNING, panned ? 0x7FFF : 0);
            } else if (request.state == 3) {
                if (rec) {
                    rec->lock = false;
                    rec->t_play = WorldTimer;
                }
                mRequestTime = 0;
            }
            // Compacts the list in place. kept never passes i, so no entry is overwritten before
            // it is read, and the order is preserved.
            int kept = 0;
            for (int i = 0; i < m_pendingList.count; ++i) {
                SpeechSampleData *s = m_pendingList.items[i];
                if (s && !Unlocked(s))
                    m_pendingList.items[kept++] = s;
            }
            m_pendingList.count = kept;
            mLastEventTimestamp = WorldTimer;
        }
    }
    Manager::SetPlaying(PA_SPEECH_MODULE, m_currEvent != nullptr);
}

// Priority 101 and up cuts into whatever is playing or held. Lower priorities start only when
// kFlag_StreamBusy is clear; otherwise the event is not issued on this pass.
void GameSpeech::CheckNextEvent() {
    ScheduledSpeechEvent *ev = Manager::GetNextEvent();
    if (!ev)
        return;
    if (ev->priority >= 101) {
        // The line it cuts (or the dead air held after one) ends here.
        if (m_currEvent) {
            const SpeechEventRecord *r = Manager::FindEvent(m_currEvent->iid);
            SndLogClocked("speech event %s %s after %u ms, frame %d%s%s%s", r ? r->name : "?",
                          m_flags & kFlag_DeadAirHold ? "ended" : "cut", m_currEventTime, RealTimeFrames,
                          mCurrLineText.empty() ? "" : ", said \"", mCurrLineText.c_str(),
                          mCurrLineText.empty() ? "" : "\"");
        }
        ReleaseResource();
        IssuePlayback(ev);
    } else if (!(m_flags & kFlag_StreamBusy))
        IssuePlayback(ev);
}

// Queues every sample of the event on the stream and then either makes the event current or drops
// it whole. It owns ev from here on: a dropped event is deleted at once, and a current one is
// deleted when it ends or is cleared.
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
    QivXS_StreamChannel *strm = LiveStream();
    for (int i = 0; i < ev->assoc_samples_count; ++i) {
        // The count may exceed the array, so an index past kMaxSamples is treated as a null record
        // and drops the event instead of reading out of bounds.
        SpeechSampleData *rec = i < ScheduledSpeechEvent::kMaxSamples ? ev->assoc_samples[i] : nullptr;
        // No sample is kept in memory here: a cached record has no "SCHl"
        // data to stream from and counts as missing.
        if (!rec || rec->cached || !strm) {
            missing = true;
            continue;
        }
        // A request the stream refuses never plays or runs dry: the line is
        // dropped as one missing a sample.
        const int handle = strm->AddToStrmReq(GetFilename(), static_cast<long>(rec->dataoffset), 0);
        if (handle < 0) {
            bPrintf("AUD: the speech stream refused the sample at %u of %s (%d)\n", rec->dataoffset,
                    GetFilename(), handle);
            missing = true;
            continue;
        }
        rec->lock = true;
        rec->t_load = WorldTimer;
        if (m_pendingList.count < ScheduledSpeechEvent::kMaxSamples)
            m_pendingList.items[m_pendingList.count++] = rec;
        rec->HSTRM = handle;
        m_flags |= kFlag_StreamBusy;
    }
    m_currEventTime = 0;
    m_flags &= ~kFlag_Recorded;
    const SpeechEventRecord *r = Manager::FindEvent(ev->iid);
    Manager::Expire(ev);
    if (missing) {
        bPrintf("AUD: speech event %s is missing a sample and is dropped\n", r ? r->name : "?");
        // The message is built from ev, so it has to be sent before the delete.
        MNotifySpeechStatus(ev).Send(EventSys::Hash32(0x20D60DBFu));
        delete ev;
        m_currEvent = nullptr;
        // What was queued of it goes too.
        if (strm && m_pendingList.count > 0)
            strm->PurgeStream();
        for (int i = 0; i < m_pendingList.count; ++i)
            m_pendingList.items[i]->lock = false;
        m_pendingList.count = 0;
        m_flags &= ~kFlag_StreamBusy;
    } else {
        m_currEvent = ev;
        // Where the line starts in a captured sound file, to find it there.
        char captured[48] = "";
        if (Host::Audio::IsCapturing())
            std::snprintf(captured, sizeof(captured), ", captured sound at %.3f s",
                          static_cast<double>(Host::Audio::CapturedFrames()) / Host::Audio::kRate);
        // What the line says, when the disc gives its texts.
        mCurrLineText.clear();
        for (int i = 0; i < ev->assoc_samples_count && i < ScheduledSpeechEvent::kMaxSamples; ++i)
            if (const char *t =
                    ev->assoc_samples[i] ? LineTextAt(mLineTexts, ev->assoc_samples[i]->dataoffset) : nullptr)
                mCurrLineText += (mCurrLineText.empty() ? "" : " ") + std::string(t);
        const std::string said = mCurrLineText.empty() ? "" : ", said \"" + mCurrLineText + "\"";
        SndLogClocked("speech event %s playback start: %d sample(s) from %s, frame %d%s%s", r ? r->name : "?",
                      ev->assoc_samples_count, GetFilename(), RealTimeFrames, said.c_str(), captured);
    }
    // Falls back to speaker 0 when the event was dropped or has no actor.
    m_currEventSpeakerID =
        static_cast<int16_t>(m_currEvent && m_currEvent->actor ? m_currEvent->actor->GetSpeakerID() : 0);
}

// Empties the request list that Manager shares, storing each sample in its owner at the index the
// request names. Requests without an owner are discarded. While speech is disabled the list is
// left untouched.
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

// The base class purges the stream first; then the records and the current event that went with it
// are cleared, so no event stays current without its requests.
void GameSpeech::ReleaseResource() {
    Module::ReleaseResource();
    ClearCompletedRequests();
}

// Tells whether a record can leave the pending list, and has a side effect: an uncached record is
// handed to Manager::DropSample whatever its lock says, so the caller must not use it after true.
// A cached one is merely tested.
bool GameSpeech::Unlocked(SpeechSampleData *s) {
    if (s->cached)
        return !s->lock;
    Manager::DropSample(s);
    return true;
}

// Despite the name it clears unfinished requests as well: the list ends up empty and the current
// event is deleted. The load flags and kFlag_Panned are left alone.
void GameSpeech::ClearCompletedRequests() {
    if (QivXS_StreamChannel *strm = LiveStream(); strm && strm->IsPlaying())
        strm->Stop();
    int kept = 0;
    for (int i = 0; i < m_pendingList.count; ++i) {
        SpeechSampleData *rec = m_pendingList.items[i];
        if (rec && !Unlocked(rec))
            m_pendingList.items[kept++] = rec;
    }
    // What is left here is cached and still locked. The locks are released because the list is
    // about to forget these records.
    for (int i = 0; i < kept; ++i)
        m_pendingList.items[i]->lock = false;
    m_pendingList.count = 0;
    delete m_currEvent;
    m_currEvent = nullptr;
    mRequestTime = 0;
    m_flags &= ~(kFlag_DeadAirHold | kFlag_StreamBusy | kFlag_Recorded);
}

// Checks the counts before the tables they govern are read, so the order of the tests matters. A
// false result puts the reason in problem, if one was given, and LoadingCallback then discards the
// index.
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
    // Dividing the space after the header gives the number of whole items that fit, which avoids a
    // multiplication by an unchecked count. The subtraction cannot go below zero because the
    // header size was tested first.
    const uint64_t items = (static_cast<uint64_t>(size) - sizeof(CLUMP_IDX_FILEtag)) / sizeof(CLUMP_ITEMtag);
    if (idx->count > items)
        return fail("its %ld items run past the file's end", static_cast<long>(idx->count));
    // The sum is 64-bit, so 20 counts of 32 bits cannot wrap it. The cap of 4096 also keeps the
    // int total in LoadingCallback from overflowing.
    uint64_t banks = 0;
    for (uint32_t t = 0; t < idx->numtypes; ++t)
        banks += idx->numbanks[t];
    if (banks > 4096)
        return fail("it claims %ld banks", static_cast<long>(banks));
    const auto *item = reinterpret_cast<const CLUMP_ITEMtag *>(idx + 1);
    for (uint32_t i = 0; i < idx->count; ++i) {
        if (i > 0 && item[i].key <= item[i - 1].key)
            return fail("item %ld is out of key order", i);
        // Compares the size with the room left instead of adding: header 0xFFFFFFF0 plus size 0x20
        // would wrap to 0x10 and seem to fit. Items of size 0 have no header to check and pass.
        if (item[i].size != 0 && (item[i].header > static_cast<uint32_t>(size) ||
                                  item[i].size > static_cast<uint32_t>(size) - item[i].header))
            return fail("item %ld's bank header lies outside the file", i);
    }
    return true;
}

} // namespace Speech
