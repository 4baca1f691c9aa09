#pragma once
// Speech modules: each joins the speech manager to the data it speaks from.
// The game's announcer module loads the speech event database, the clump
// index and the speech interface image named by the audio attributes, then
// hands the bank headers to the speech library.

#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

class QivXS_StreamChannel;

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
    virtual void ReleaseResource() {}

    void AttachSFXOBJ(void *obj, int type) {
        (void)obj;
        (void)type;
        m_enable = true;
    }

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
    bool m_bIsStreamQueued = false;
};

// The samples handed to the stream, at most one sentence's.
struct SpeechSampleVec {
    SpeechSampleData *items[ScheduledSpeechEvent::kMaxSamples];
    int count;
};

enum eGameSpeechCallbackCodes { GAMESPEECH_DAT_LOAD = 0, GAMESPEECH_IDX_LOAD = 1, GAMESPEECH_CSI_LOAD = 2 };

class GameSpeech : public Module {
public:
    enum {
        kFlag_DataLoaded = 0x1,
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
    void Update() override {}
    int SampleRequestCallback(SPCHType_SampleRequestData *) override { return 1; }
    void *GetCSIptr() override { return m_ruriData; }
    int GetChannel() override { return m_channel; }
    void *GetEventDat() override { return m_eventDat; }
    bool IsDataLoaded() override { return (m_flags & kFlag_DataLoaded) != 0; }

    static void LoadingCallback(void *code, int result);

    SpeechSampleVec m_pendingList{};
    ScheduledSpeechEvent *m_currEvent = nullptr;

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
