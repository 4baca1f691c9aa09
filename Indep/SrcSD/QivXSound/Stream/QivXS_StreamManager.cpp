#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

QivXS_StreamManager *gpQivXS_StrmMgr = nullptr;

SndStrmWrapper::~SndStrmWrapper() {
    if (m_handle >= 0)
        DestroyStream();
    gAudioMemoryManager.FreeMemory(m_buffer);
    m_buffer = nullptr;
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
    SNDSYS_entercritical();
    SNDSTRM_pitchmult(m_handle, 0);
    SNDSYS_leavecritical();
}

void SndStrmWrapper::Resume() {
    if (m_handle < 0)
        return;
    SNDSYS_entercritical();
    SNDSTRM_pitchmult(m_handle, 4096);
    SNDSYS_leavecritical();
}

void SndStrmWrapper::DestroyStream() {
    if (m_handle < 0)
        return;
    Stop();
    SNDSTRM_destroy(m_handle);
    m_handle = -1;
}

QivXS_StreamManager::~QivXS_StreamManager() {
    for (QivXS_StreamChannel *&c : m_pStrmCh) {
        delete c;
        c = nullptr;
    }
    if (gpQivXS_StrmMgr == this)
        gpQivXS_StrmMgr = nullptr;
}

void QivXS_StreamManager::InitializeStreams(eGAMEMODE) {
    gpQivXS_StrmMgr = this;
}

void QivXS_StreamManager::AddStreamChannel(QivXS_StreamChannel *channel, eSTRMTYPE type) {
    if (type >= 0 && type < STYPE_MAX && !m_pStrmCh[type]) {
        m_pStrmCh[type] = channel;
        channel->m_pStrmMgr = this;
        channel->mType = type;
    }
}
