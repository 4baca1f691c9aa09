/*
 * Feeds a movie's sound from a stream tap into a sound library stream, which is queued on hold by
 * the constructor and let go by StartSound(). If the sound system is down or the buffer cannot be
 * had, the handles stay at -1: the control calls then return 0 and the sound counts as finished.
 */
#include "MoviePlayer/RCMP/AudioPlayer.hpp"

#include "MoviePlayer/RCMP/RCMP.hpp"
#include "ovurcore/system/System.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

namespace RCMP {

AUDIO_PLAYER::AUDIO_PLAYER(int tapStreamHandle, int streamRequestId)
    : m_speed(1.0f), m_audiobuff(nullptr), m_audiotap(0), m_sndstreamhandle(-1), m_sndrequesthandle(-1) {
    if (!Snd::System::IsInited())
        return;
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    // The counts 1 and 30 must match those given to SNDSTRM_createtap() below, as the buffer is
    // sized for them.
    const int size = SNDSTRM_overheadtap(1, 30);
    m_audiobuff = rcmp_sys.AllocMemFunc
                      ? rcmp_sys.AllocMemFunc("AV::audiobuff", size, 0, 0, rcmp_sys.m_DefaultMemDir)
                      : nullptr;
    if (!m_audiobuff)
        return;
    m_sndstreamhandle = SNDSTRM_createtap(tapStreamHandle, &opts, 1, 30, m_audiobuff, size);
    // Queued held: it plays once the first picture is there.
    m_sndrequesthandle = SNDSTRM_queuerequestid(m_sndstreamhandle, -1, streamRequestId);
}

AUDIO_PLAYER::~AUDIO_PLAYER() {
    if (m_audiobuff) {
        // The sound stream works inside m_audiobuff, so it is destroyed before the memory is
        // freed.
        SNDSTRM_destroy(m_sndstreamhandle);
        if (rcmp_sys.FreeMemFunc)
            rcmp_sys.FreeMemFunc(m_audiobuff);
        m_audiobuff = nullptr;
    }
}

int AUDIO_PLAYER::StartSound() {
    if (m_sndrequesthandle < 0)
        return 0;
    SNDSYS_entercritical();
    const int r = SNDSTRM_modifyhold(m_sndrequesthandle, 0);
    SNDSYS_leavecritical();
    return r;
}

int AUDIO_PLAYER::SetSpeed(unsigned int speed) {
    if (m_sndstreamhandle < 0)
        return 0;
    SNDSYS_entercritical();
    const int r = SNDSTRM_pitchmult(m_sndstreamhandle, static_cast<int>(speed));
    SNDSYS_leavecritical();
    return r;
}

int AUDIO_PLAYER::SetVol(unsigned int volume) {
    if (m_sndstreamhandle < 0)
        return 0;
    SNDSYS_entercritical();
    // Scales 0-127 to 0-1, so 64 becomes about 0.504.
    const int r = SNDSTRM_setvol(m_sndstreamhandle, -1, static_cast<float>(volume) * (1.0f / 127.0f));
    SNDSYS_leavecritical();
    return r;
}

bool AUDIO_PLAYER::IsAudioFinished() {
    // No sound stream plays nothing: waiting for it would hold the movie for ever.
    if (m_sndstreamhandle < 0)
        return true;
    SNDSYS_entercritical();
    SNDSTREAMSTATUS stream;
    SNDREQUESTSTATUS request;
    bool finished = false;
    // If a status query fails the answer stays false, and the caller simply asks again later.
    if (SNDSTRM_status(m_sndstreamhandle, &stream) >= 0) {
        // Every request played out: nothing is left to hear.
        if (stream.outstandingrequests == 0)
            finished = true;
        else if (SNDSTRM_requeststatus(stream.currentrequest, &request) >= 0)
            finished = request.timetoend == 0;
    }
    SNDSYS_leavecritical();
    return finished;
}

} // namespace RCMP
