#pragma once
// The stream manager: up to four stream channels (speech, music, cut-scene
// sound, in-car speech), one sound-library stream each. The channels and
// their streams come with the stream channels; until then a manager holds
// none and every user finds null.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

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

// A thin owner of one sound-library stream and its buffer.
class SndStrmWrapper : public AudioMemBase {
public:
    ~SndStrmWrapper() override;
    int Stop();
    int PurgeStream();
    void Pause();
    void Resume();
    void DestroyStream();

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

class QivXS_StreamChannel : public SndStrmWrapper {
public:
    QivXS_StreamManager *m_pStrmMgr = nullptr;
    eSTRMTYPE mType = STYPE_NONE;
};

class QivXS_StreamManager : public AudioMemBase {
public:
    ~QivXS_StreamManager() override;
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
