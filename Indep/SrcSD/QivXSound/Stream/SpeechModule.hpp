#pragma once
// Speech modules: each joins the speech manager to the data it speaks from.
// The game's announcer module loads the speech event database, the clump
// index and the speech interface image named by the audio attributes, then
// hands the bank headers to the speech library.

#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class QivXS_StreamChannel;
class SFX_Base;

namespace Speech {

class Module : public AudioMemBase {
public:
    Module() = default;
    ~Module() override = default;

    virtual int Init(int channel) = 0;
    virtual void LoadBanks() = 0;
    virtual int TestSentenceRuleCallback(int, int, int) = 0;
    virtual int SetSentenceRuleCallback(int, int, int) = 0;
    virtual int EventRuleCallback(int) = 0;
    virtual int GetNumBanks() { return m_numBanks; }
    virtual int GetBankOffset(int bank);
    virtual void Update() = 0;
    virtual const char *GetFilename() { return m_filename[0] ? m_filename : ""; }
    virtual bool QueStream(int, void (*)(), bool) { return false; }
    virtual int SampleRequestCallback(SPCHType_SampleRequestData *req) = 0;
    virtual bool IsStreamQueued() { return m_bIsStreamQueued; }
    virtual void *GetCSIptr() = 0;
    virtual int GetChannel() = 0;
    virtual void *GetEventDat() = 0;
    virtual bool IsDataLoaded() = 0;
    virtual bool PlayStream(int) { return true; }
    virtual void ReleaseResource();

    // The kinds of sound object a module speaks through.
    enum eSpeechObjKind { SPEECH = 0, NISPROJ_STRMS = 4, MOMENT_STRMS = 5, UCAP = 7 };
    // Stores the speech object by kind; only objects of the first
    // sound-object manager are kept.
    void AttachSFXOBJ(SFX_Base *obj, int type);
    // The stream is near its end (true without a stream).
    bool DonePlaying();
    // m_strm while it is the current stream manager's speech channel.
    QivXS_StreamChannel *LiveStream() const;
    void PurgeSpeech() { ReleaseResource(); }

    bool m_enable = false;
    int m_datID = 0, m_projID = 0;
    SPEECH_BANK *m_speechBanks = nullptr;
    int m_mixChannel = 0;
    int m_streamID = 0, m_fileNum = 0;
    char *m_bankHeaders = nullptr;
    int m_numBanks = 0;
    uint32_t m_flags = 0;
    QivXS_StreamChannel *m_strm = nullptr;
    char m_filename[64] = {};
    Timer mLastEventTimestamp{};
    SFX_Base *m_pSFXOBJ_Speech = nullptr, *m_pSFXOBJ_Moment = nullptr, *m_pSFXOBJ_NISStream = nullptr,
             *m_pSFXOBJ_UCAPStream = nullptr;
    bool m_bIsStreamQueued = false;
};

// The speech file's line texts: "OFFSET TEXT" a line, the offsets (of each
// sample's stream in the speech file) ascending, a text of 1 to
// kLineTextMax printable bytes. False with the problem (nothing kept).
constexpr int kLineTextMax = 200;
constexpr int kLineTextsMax = 4096;
using LineTexts = std::vector<std::pair<uint32_t, std::string>>;
bool ReadLineTexts(const char *bytes, int size, LineTexts &out, char *problem, int problemSize);
// The text of the sample at `offset`, or null.
const char *LineTextAt(const LineTexts &texts, uint32_t offset);

// The samples handed to the stream, at most one sentence's.
struct SpeechSampleVec {
    SpeechSampleData *items[ScheduledSpeechEvent::kMaxSamples];
    int count;
};

// The speech object's mixer inputs (set by the module) and outputs (read).
enum eSpeechMixInputs { eTRG_SPEECH_ISPLAYING = 0, eTRG_SPEECH_PANNING = 2, eSCL_SPEECH_CLARITY = 3 };

enum eGameSpeechCallbackCodes { GAMESPEECH_DAT_LOAD = 0, GAMESPEECH_IDX_LOAD = 1, GAMESPEECH_CSI_LOAD = 2 };

class GameSpeech : public Module {
public:
    enum {
        kFlag_DataLoaded = 0x1,
        kFlag_DeadAirHold = 0x4,
        kFlag_StreamBusy = 0x8,
        kFlag_Recorded = 0x10,
        kFlag_Panned = 0x20,
        kFlag_RuriLoaded = 0x40,
        kFlag_EventsLoaded = 0x80,
        kFlag_IndexLoaded = 0x100,
    };

    GameSpeech();
    ~GameSpeech() override;

    int Init(int channel) override;
    void LoadBanks() override;
    int TestSentenceRuleCallback(int, int, int) override { return 0; }
    int SetSentenceRuleCallback(int, int, int) override { return 0; }
    int EventRuleCallback(int) override { return 1; }
    void Update() override;
    int SampleRequestCallback(SPCHType_SampleRequestData *) override {
        IssueSampleRequests();
        return 1;
    }
    void ReleaseResource() override;
    void IssueSampleRequests();
    void CheckNextEvent();
    void IssuePlayback(ScheduledSpeechEvent *ev);
    void ClearCompletedRequests();
    // A record the stream is done with leaves the cache.
    static bool Unlocked(SpeechSampleData *s);
    // The speech object's level for a speaker (0..32767).
    int GetVolForSpeaker(int speaker);
    void UpdateChirps();
    // Stream channel 0 of the current stream manager (remade with each world).
    QivXS_StreamChannel *Channel();
    void *GetCSIptr() override { return m_ruriData; }
    int GetChannel() override { return m_channel; }
    void *GetEventDat() override { return m_eventDat; }
    bool IsDataLoaded() override { return (m_flags & kFlag_DataLoaded) != 0; }

    static void LoadingCallback(void *code, int result);

    std::deque<int> mLoadState;
    int m_currentIntensity = 0;
    int m_speechCycle = 0;
    SpeechSampleVec m_pendingList{};
    ScheduledSpeechEvent *m_currEvent = nullptr;
    uint32_t m_currEventTime = 0;
    int m_currEventClarity = 0;
    int16_t m_currEventSpeakerID = 0;
    cStichWrapper *m_Chirper = nullptr;
    SND_Params m_ChirpParams{};
    // Outstanding stream requests seen last frame: per module, never shared.
    int mOutstanding = -1;
    // The lines' texts (read only for the sound log) and the playing line's.
    LineTexts mLineTexts;
    std::string mCurrLineText;
    // The playing request's time seen last frame, in ms.
    int mRequestTime = 0;

    // The files' images, shared by the announcer's module, with their sizes
    // (the library and the registry check each image against its size).
    static inline void *m_eventDat = nullptr;
    static inline int m_eventDatSize = 0;
    static inline int m_channel = 0;
    static inline void *m_ruriData = nullptr;
    static inline int m_ruriDataSize = 0;
    static inline CLUMP_IDX_FILEtag *m_clumpIdx = nullptr;
    static inline int m_clumpIdxSize = 0;
    static inline char *m_tempCharPtr = nullptr;
    static inline GameSpeech *sLoading = nullptr;
    // The files' names by eGameSpeechCallbackCodes, for the messages.
    static inline char m_paths[3][128] = {};
    static inline bool m_ruriSubscribed = false;
};

// Checks a clump index against its size: false with the problem.
bool CheckClumpIndex(const CLUMP_IDX_FILEtag *idx, int size, char *problem, int problemSize);

} // namespace Speech
