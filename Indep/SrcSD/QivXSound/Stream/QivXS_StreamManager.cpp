#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include "Nokra/bMemory.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

#include <cstring>

QivXS_StreamManager *gpQivXS_StrmMgr = nullptr;

namespace {

// The boot switch INCREASE_MUSICSTREAM_BLOCKS at its default: the music
// stream's 32 KB blocks beyond its 160 KB.
constexpr int kIncreaseMusicStreamBlocks = 2;

struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
};

} // namespace

SndStrmWrapper::~SndStrmWrapper() {
    if (m_handle >= 0)
        DestroyStream();
    if (m_buffer)
        bFree(m_buffer);
    m_buffer = nullptr;
}

int SndStrmWrapper::Create(int a, int b, int size) {
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    opts.vol = 100;
    opts.fxlevel0 = 0;
    // The stream takes its records from the front of the block it is given.
    const int bytes = SNDSTRM_overhead(b, a) + size;
    auto *buffer = static_cast<char *>(NokraMalloc(bytes, "AUD:Stream buffer", 0, bMemoryAlignmentFlags(64)));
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
        bFree(m_buffer);
        m_buffer = nullptr;
    }
    return m_handle;
}

int SndStrmWrapper::Stop() {
    return SNDSTRM_purge(m_handle) < 0 ? -3 : 0;
}

int SndStrmWrapper::PurgeStream() {
    return Stop();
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
    auto *music = new QivXS_StreamChannel();
    music->InitParams(this);
    if (music->InitChannel(8, 32, 163840 + kIncreaseMusicStreamBlocks * 32768, STYPE_MUSIC) < 0)
        delete music;
}

QivXS_StreamChannel *QivXS_StreamManager::GetStreamChannel(int type) {
    return type >= 0 && type < STYPE_MAX ? m_pStrmCh[type] : nullptr;
}

void QivXS_StreamManager::AddStreamChannel(QivXS_StreamChannel *channel, eSTRMTYPE type) {
    if (type >= 0 && type < STYPE_MAX && !m_pStrmCh[type]) {
        m_pStrmCh[type] = channel;
        ++m_nNumStreamsAdded;
    }
}
