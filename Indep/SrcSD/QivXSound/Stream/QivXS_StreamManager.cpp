/*
 * Makes and drives the sound library's streams, each paired with a block of audio memory.
 * InitializeStreams builds one channel per kind of sound, and a channel that got its stream enters
 * the manager's table, which then owns it. Data is queued by file name or memory address, and
 * later calls reach the library through m_handle. Teardown goes purge, wait for the engine,
 * destroy the stream, free the buffer. The last two functions judge stream handles by whether they
 * lie in the audio pool.
 */
#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include "Misc/Startup.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "Nokra/bPtr32.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "QivXSound/SndLog.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

#include <cstdio>

QivXS_StreamManager *gpQivXS_StrmMgr = nullptr;

namespace {

// Holds the sound library's lock to the end of the enclosing scope, so an early return releases it
// too.
struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
};

} // namespace

SndStrmWrapper::~SndStrmWrapper() {
    // The stream goes before its buffer, since the library may use that block until the stream is
    // destroyed.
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

// Takes over the buffer even on failure, so the caller must not free it. A new stream starts
// silent, at volume 0, until SetVol or RampVol raises it.
int SndStrmWrapper::CreateStream(int a, int b, char *buffer, int size, void *options) {
    m_buffer = buffer;
    m_BufferSize = size;
    // The library takes the request count before the packet count, the reverse of this class's
    // order.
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

int SndStrmWrapper::AddToStream(const char *name, long offset, int size) {
    return SNDSTRM_queuefile(m_handle, size, name, static_cast<int>(offset));
}

// c counts blocks of 128 bytes: 4 queues 512 bytes. The third argument is ignored.
int SndStrmWrapper::AddToStream(int a, void *address, int, int c) {
    return SNDSTRM_queuemem(m_handle, a, address, c * 128);
}

int SndStrmWrapper::ModifyHold(int stream, int hold) {
    return SNDSTRM_modifyhold(stream, hold);
}

void SndStrmWrapper::SetVol(int vol, bool ramp) {
    if (ramp) {
        RampVol(vol, 250);
        return;
    }
    m_vol = vol;
    Critical critical;
    SNDSTRM_setvol(m_handle, -1, static_cast<float>(vol) / 127.0f);
}

int SndStrmWrapper::RampVol(int vol, int ms) {
    if (ms < 0)
        return -5;
    // Out-of-range volumes are clamped, not refused. The percentage then becomes the library's
    // 0..127 scale in whole numbers: 100 gives 127, 50 gives 63.
    m_vol = vol < 0 ? 0 : vol > 100 ? 100 : vol;
    Critical critical;
    return SNDSTRM_autovol(m_handle, ms, m_vol * 127 / 100) < 0 ? -3 : 0;
}

// Maps a 16-bit angle to degrees: 65535 is 360, 16384 is about 90.
void SndStrmWrapper::SetAz(int az) {
    Critical critical;
    SNDSTRM_setazimuth(m_handle, -1, static_cast<float>(az) * 360.0f / 65535.0f);
}

void SndStrmWrapper::SetLowPass(int cutoff) {
    Critical critical;
    SNDSTRM_lowpass(m_handle, cutoff);
}

int SndStrmWrapper::GetTimeBuffered() {
    SNDSTREAMSTATUS status{};
    return GetStatus(&status) < 0 ? 0 : status.timebuffered;
}

bool SndStrmWrapper::IsPlaying() {
    SNDSTREAMSTATUS status{};
    if (GetStatus(&status) < 0 || status.currentrequest == 0)
        return false;
    SNDREQUESTSTATUS request{};
    GetRequestStatus(status.currentrequest, &request);
    // State 3 on the current request ends playback only when nothing else is outstanding.
    return !(request.state == 3 && status.outstandingrequests == 0);
}

// True when the status can't be read or nothing is outstanding, false while more than one request
// is left. With a single one its state decides, and failing that its remaining time must be under
// 100.
bool SndStrmWrapper::AlmostDone() {
    SNDSTREAMSTATUS status{};
    if (GetStatus(&status) < 0 || status.outstandingrequests == 0)
        return true;
    if (status.outstandingrequests > 1)
        return false;
    SNDREQUESTSTATUS request{};
    GetRequestStatus(status.currentrequest, &request);
    if (request.state == 3)
        return true;
    if (request.state == 0 || request.state == 1)
        return false;
    return request.timetoend < 100;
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
    // Once destroyed the handle is -1, so both destructors may call this in turn. The wait below
    // runs the task loop and yields so that the pending read can finish, for at most 100000 turns.
    if (m_handle < 0)
        return;
    Stop();
    // A read still landing writes into the buffer: the stream goes only once
    // its engine has left the running state (read under the engine's lock).
    if (SNDSTREAMCHANNEL *channel = SNDSTRMI_getstreamptr(m_handle)) {
        const int engine = channel->fromtap ? 0 : channel->streamhandle;
        for (int guard = 0; engine && STREAM_state(engine) == STREAM_RUNNING && guard < 100000; ++guard) {
            SYNCTASK_run();
            THREAD_yield(0);
        }
    }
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

// Points StrmFile and m_pStrmFileName at buffers inside this object, so a bytewise copy of a
// channel would still refer to the first one's names.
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

void QivXS_StreamChannel::SetupBigFileStuff(const char *name, long offset) {
    m_nBigFileOffset = 0;
    // Names past 63 characters are cut, and a null name becomes empty.
    std::snprintf(m_StreamFileName, sizeof(m_StreamFileName), "%s", name ? name : "");
    m_pStrmFileName = m_StreamFileName;
    m_nStreamOffset = static_cast<int>(offset);
}

int QivXS_StreamChannel::AddToStrmReq(const char *name, long offset, int size) {
    SetupBigFileStuff(name, offset);
    return AddToStream(m_pStrmFileName, m_nStreamOffset, size);
}

QivXS_StreamManager::~QivXS_StreamManager() {
    for (QivXS_StreamChannel *&c : m_pStrmCh) {
        delete c;
        c = nullptr;
    }
    // Another manager may have taken the global since, so it is cleared only while it still names
    // this one.
    if (gpQivXS_StrmMgr == this)
        gpQivXS_StrmMgr = nullptr;
}

namespace {

void MakeChannel(QivXS_StreamManager *manager, const char *name, int packets, int requests, int size,
                 eSTRMTYPE type) {
    if (manager->m_pStrmCh[type])
        return;
    auto *channel = new (name) QivXS_StreamChannel();
    channel->InitParams(manager);
    const int handle = channel->InitChannel(packets, requests, size, type);
    SndLogClocked("stream channel %d: %s (%d bytes of data), stream %d", type,
                  handle >= 0 ? "made" : "not made", size, handle);
    if (handle < 0)
        delete channel;
}

} // namespace

void QivXS_StreamManager::InitializeStreams(eGAMEMODE mode) {
    gpQivXS_StrmMgr = this;
    if (mode != SNDGM_SPLITSCREEN)
        MakeChannel(this, "AUD:Speech stream channel", 16, 32, 65536, STYPE_PA_SPEECH);
    // Extra blocks add 32768 bytes each and a negative setting counts as none: 2 music blocks give
    // 163840 + 65536 = 229376 bytes.
    const int music = INCREASE_MUSICSTREAM_BLOCKS > 0 ? INCREASE_MUSICSTREAM_BLOCKS : 0;
    MakeChannel(this, "AUD:Music stream channel", 8, 32, 163840 + music * 32768, STYPE_MUSIC);
    const int nis = INCREASE_NISSFXSTRM_BLOCKS > 0 ? INCREASE_NISSFXSTRM_BLOCKS : 0;
    MakeChannel(this, "AUD:NIS stream channel", 8, 32, 131072 + nis * 32768, STYPE_NISSFX);
}

void QivXS_StreamManager::AddStreamChannel(QivXS_StreamChannel *channel, eSTRMTYPE type) {
    // The first channel of a type keeps its slot; a second one is ignored and stays the caller's
    // to delete.
    if (!channel || type < 0 || type >= STYPE_MAX || m_pStrmCh[type])
        return;
    m_pStrmCh[type] = channel;
    channel->m_pStrmMgr = this;
    channel->mType = type;
    ++m_nNumStreamsAdded;
}

namespace {

// The audio pool as arena offsets: [base, end).
void AudioPool(uint32_t &base, uint32_t &end) {
    base = end = 0;
    if (void *start = gAudioMemoryManager.GetMemoryPoolStart()) {
        base = bArenaOffset(start);
        end = base + static_cast<uint32_t>(gAudioMemoryManager.GetMemoryPoolSize());
    }
}

} // namespace

bool IsWorldDataStreaming(unsigned int handle) {
    uint32_t base = 0;
    uint32_t end = 0;
    AudioPool(base, end);
    // Handle 0 skips the pool test and gets the loading answer. The pool's base itself counts as
    // outside, as in AssignAudioStreamHandle.
    if (handle != 0 && (handle <= base || handle >= end))
        return false;
    if (TheCarLoader.LoadingInProgress)
        return true;
    return TheTrackStreamer.LoadingPhase != 0;
}

bool AssignAudioStreamHandle(unsigned int handle) {
    uint32_t base = 0;
    uint32_t end = 0;
    AudioPool(base, end);
    return handle > base && handle < end;
}
