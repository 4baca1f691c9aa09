#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include "Misc/Startup.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

QivXS_StreamManager *gpQivXS_StrmMgr = nullptr;

namespace {

struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
};

} // namespace

SndStrmWrapper::~SndStrmWrapper() {
    if (m_handle >= 0)
        DestroyStream();
    gAudioMemoryManager.FreeMemory(m_buffer);
    m_buffer = nullptr;
}

int SndStrmWrapper::Create(int a, int b, int size) {
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    opts.vol = 100;
    opts.fxlevel0 = 0;
    // The stream takes its records from the front of the block it is given.
    const int bytes = SNDSTRM_overhead(b, a) + size;
    char *buffer = gAudioMemoryManager.AllocateMemoryChar(bytes, "AUD:Stream buffer", false);
    if (!buffer)
        return -6;
    return CreateStream(a, b, buffer, bytes, &opts);
}

int SndStrmWrapper::CreateStream(int a, int b, char *buffer, int size, void *options) {
    m_buffer = buffer;
    m_BufferSize = size;
    m_handle = SNDSTRM_create(static_cast<SNDPLAYOPTS *>(options), b, a, buffer, size);
    if (m_handle >= 0) {
        m_vol = 0;
        Critical critical;
        SNDSTRM_autovol(m_handle, 0, 0);
    } else {
        gAudioMemoryManager.FreeMemory(m_buffer);
        m_buffer = nullptr;
    }
    return m_handle;
}

int SndStrmWrapper::Stop() {
    return m_handle >= 0 && SNDSTRM_purge(m_handle) >= 0 ? 0 : -3;
}

int SndStrmWrapper::PurgeStream() {
    return Stop();
}

void SndStrmWrapper::Pause() {
    if (m_handle < 0)
        return;
    Critical critical;
    SNDSTRM_pitchmult(m_handle, 0);
}

void SndStrmWrapper::Resume() {
    if (m_handle < 0)
        return;
    Critical critical;
    SNDSTRM_pitchmult(m_handle, 4096);
}

void SndStrmWrapper::DestroyStream() {
    if (m_handle < 0)
        return;
    Stop();
    // The stream's file work settles before it goes.
    SYNCTASK_run();
    SNDSTRM_destroy(m_handle);
    m_handle = -1;
}

int SndStrmWrapper::GetStatus(SNDSTREAMSTATUS *status) {
    Critical critical;
    return SNDSTRM_status(m_handle, status);
}

int SndStrmWrapper::GetRequestStatus(int id, SNDREQUESTSTATUS *status) {
    Critical critical;
    return SNDSTRM_requeststatus(id, status);
}

QivXS_StreamChannel::~QivXS_StreamChannel() {
    DestroyStream();
}

void QivXS_StreamChannel::InitParams(QivXS_StreamManager *manager) {
    m_pStrmMgr = manager;
    m_SChP = StreamChannelParams{};
    m_SChP.StrmType = STYPE_NONE;
    m_SChP.StrmState = -1;
    for (int &o : m_SChP.StrmOffsets)
        o = -1;
    m_SChP.StrmFile = m_SChP.StrmFileName;
    m_nBigFileOffset = 0;
    m_pStrmFileName = m_StreamFileName;
}

int QivXS_StreamChannel::InitChannel(int a, int b, int size, eSTRMTYPE type) {
    const int handle = Create(a, b, size);
    if (handle >= 0) {
        m_SChP.StrmType = type;
        m_SChP.StrmState = 0;
        if (m_pStrmMgr)
            m_pStrmMgr->AddStreamChannel(this, type);
    } else {
        m_SChP.StrmType = STYPE_NONE;
        m_SChP.StrmState = -1;
    }
    return handle;
}

QivXS_StreamManager::~QivXS_StreamManager() {
    for (QivXS_StreamChannel *&c : m_pStrmCh) {
        delete c;
        c = nullptr;
    }
    if (gpQivXS_StrmMgr == this)
        gpQivXS_StrmMgr = nullptr;
}

// The music channel; the speech and cut-scene channels come with their users.
void QivXS_StreamManager::InitializeStreams(eGAMEMODE) {
    gpQivXS_StrmMgr = this;
    if (m_pStrmCh[STYPE_MUSIC])
        return;
    auto *music = new ("AUD:Music stream channel") QivXS_StreamChannel();
    music->InitParams(this);
    const int blocks = INCREASE_MUSICSTREAM_BLOCKS > 0 ? INCREASE_MUSICSTREAM_BLOCKS : 0;
    if (music->InitChannel(8, 32, 163840 + blocks * 32768, STYPE_MUSIC) < 0)
        delete music;
}

void QivXS_StreamManager::AddStreamChannel(QivXS_StreamChannel *channel, eSTRMTYPE type) {
    if (!channel || type < 0 || type >= STYPE_MAX || m_pStrmCh[type])
        return;
    m_pStrmCh[type] = channel;
    channel->m_pStrmMgr = this;
    channel->mType = type;
    ++m_nNumStreamsAdded;
}
