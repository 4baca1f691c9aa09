#pragma once
// The stream manager: up to four stream channels (speech, music, cut-scene
// sound, in-car speech), one sound-library stream with its buffer each,
// made with each world's sound. Split screen has no announcer speech.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

struct SNDSTREAMSTATUS;
struct SNDREQUESTSTATUS;

enum eSTRMTYPE {
    STYPE_NONE = -1,
    STYPE_PA_SPEECH = 0,
    STYPE_MUSIC = 1,
    STYPE_NISSFX = 2,
    STYPE_UCAPSPEECH = 3,
    STYPE_MAX = 4,
};

enum eGAMEMODE {
    SNDGM_FREEROAM = 0,
    SNDGM_RACE = 1,
    SNDGM_FRONTEND = 2,
    SNDGM_SPLITSCREEN = 3,
};

// The owner of one sound-library stream and its buffer (in audio memory).
class SndStrmWrapper : public AudioMemBase {
public:
    ~SndStrmWrapper() override;
    // a: packets, b: requests, size: bytes of stream data.
    int Create(int a, int b, int size);
    int CreateStream(int a, int b, char *buffer, int size, void *options);
    // Request ids, or the library's error.
    int AddToStream(const char *name, long offset, int size);
    int AddToStream(int a, void *address, int b, int c);
    int ModifyHold(int stream, int hold);
    // vol on 0..127 (ramped over 250 ms: 0..100).
    void SetVol(int vol, bool ramp);
    // vol on 0..100; -5 for a negative time, -3 when the library refuses.
    int RampVol(int vol, int ms);
    void SetAz(int az);
    void SetLowPass(int cutoff);
    int GetTimeBuffered();
    bool IsPlaying();
    bool AlmostDone();
    int Stop();
    int PurgeStream();
    void Pause();
    void Resume();
    void DestroyStream();
    int GetStatus(SNDSTREAMSTATUS *status);
    int GetRequestStatus(int id, SNDREQUESTSTATUS *status);

    int m_StreamID = 0;
    int m_OvurStreamBuffer = 0;
    unsigned int m_OvurStrmHandle = 0;
    char *m_buffer = nullptr;
    int m_BufferSize = 0;
    int m_handle = -1;
    int m_vol = 0;
    float m_fvol = 0.0f;
};

class QivXS_StreamManager;

struct StreamChannelParams {
    eSTRMTYPE StrmType;
    int StrmState;
    int StrmHandle;
    int StrmRequests;
    int NumStrmParts;
    int MinStarveTime;
    int BufferSize;
    int DataRate;
    int StrmOffsets[16];
    unsigned int StrmStartTicks[16];
    char StrmFileName[64];
    char *StrmFile;
};

class QivXS_StreamChannel : public SndStrmWrapper {
public:
    ~QivXS_StreamChannel() override;
    virtual int InitChannel(int, int, char *, int, eSTRMTYPE) { return 0; }
    virtual void ProcessTrackStreamerOn() { m_bIsTrackStreamerOn = true; }
    virtual void ProcessTrackStreamerOff() { m_bIsTrackStreamerOn = false; }
    virtual void SetQueueReqInitiated(bool) {}

    void InitParams(QivXS_StreamManager *manager);
    // The stream (a packets, b requests, size bytes of data); its handle or the error.
    int InitChannel(int a, int b, int size, eSTRMTYPE type);
    void SetupBigFileStuff(const char *name, long offset);
    int AddToStrmReq(const char *name, long offset, int size);

    QivXS_StreamManager *m_pStrmMgr = nullptr;
    eSTRMTYPE mType = STYPE_NONE;
    StreamChannelParams m_SChP{};
    int m_nBigFileOffset = 0;
    int m_nStreamOffset = 0;
    char m_StreamFileName[64] = {};
    char *m_pStrmFileName = nullptr;
    bool m_bPlayPosted = false;
    bool m_bIsTrackStreamerOn = false;
};

class QivXS_StreamManager : public AudioMemBase {
public:
    QivXS_StreamManager() = default;
    ~QivXS_StreamManager() override;
    QivXS_StreamManager(const QivXS_StreamManager &) = delete;
    QivXS_StreamManager &operator=(const QivXS_StreamManager &) = delete;

    void InitializeStreams(eGAMEMODE mode);
    QivXS_StreamChannel *GetStreamChannel(int type) const {
        return type >= 0 && type < STYPE_MAX ? m_pStrmCh[type] : nullptr;
    }
    void AddStreamChannel(QivXS_StreamChannel *channel, eSTRMTYPE type);
    void RemoveStreamChannel(eSTRMTYPE) {}

    int m_nTickStartZoneChange = 0;
    int m_nNumStreamsAdded = 0;
    int m_nWDRCount = 0;
    bool m_bIsWDRStreaming = false;
    bool m_bWasWDRStreaming = false;
    QivXS_StreamChannel *m_pStrmCh[STYPE_MAX] = {};
};

extern QivXS_StreamManager *gpQivXS_StrmMgr;

// Whether an audio stream (its tap table's handle) gives way to world data
// being read; streams outside the audio pool never do.
bool IsWorldDataStreaming(unsigned int handle);
bool AssignAudioStreamHandle(unsigned int handle);
