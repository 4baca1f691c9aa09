/*
 * Plays the audio stream of a cut scene on the manager's STYPE_NISSFX channel. Queueing only reads
 * the scene's attributes and leaves an index in mPendingIndex; the next UpdateParams turns that
 * index into a held stream request, then watches until it has buffered. StartNIS lifts the hold,
 * and NISActivityDone stops the stream unless the scene lets it run on. Requests pass from one
 * step to the next through mFirstRequestId and mLastRequestId, where a negative id means there is
 * none.
 */
#include "QivXSound/CARSFX/SFXObj_NISStream.hpp"

#include "Frontend/Localization/Localize.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/AttribSys/nis.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/NISStreamOffsets.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

int SFXObj_NISStream::m_mstimeelapsed = 0;

SndBase *SndTypes::CreateSFXObj_NISStream(unsigned allocator) {
    return new (SndTypes::SFXObj_NISStream.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_NISStream();
}

namespace {

// The mixer's inputs: the stream plays, and the cut scene's two flags.
constexpr int kInputPlaying = 0;
constexpr int kInputMuteAICars = 1;
constexpr int kInputMutePlayerCar = 2;
// Full scale for mixer inputs and volumes alike; the product of two such values still fits a
// 32-bit int.
constexpr int kFull = 32767;

const char *StreamPath() {
    const Attrib::Gen::audiosystem *local = g_pQivXSound ? g_pQivXSound->GetLocalAttr() : nullptr;
    const char *path = local ? local->NIS_StreamPath().GetString() : nullptr;
    return path ? path : "";
}

} // namespace

SFXObj_NISStream::SFXObj_NISStream() {
    CreateSndPlayerVoice();
}

// The stop has to come before the removal, because Channel() finds the channel by asking the
// manager for it.
SFXObj_NISStream::~SFXObj_NISStream() {
    StopStream();
    if (gpQivXS_StrmMgr)
        gpQivXS_StrmMgr->RemoveStreamChannel(STYPE_NISSFX);
    m_strm = nullptr;
}

void SFXObj_NISStream::CreateSndPlayerVoice() {
    m_strm = gpQivXS_StrmMgr ? gpQivXS_StrmMgr->GetStreamChannel(STYPE_NISSFX) : nullptr;
    mFirstRequestId = -1;
    mLastRequestId = -1;
}

QivXS_StreamChannel *SFXObj_NISStream::Channel() const {
    // The manager is remade with each world: a channel of an earlier one is gone.
    if (!m_strm || !gpQivXS_StrmMgr || gpQivXS_StrmMgr->GetStreamChannel(STYPE_NISSFX) != m_strm)
        return nullptr;
    return m_strm;
}

void SFXObj_NISStream::InitSFX() {
    SndBase::InitSFX();
    mKeepPlaying = false;
}

// Resets the elapsed time, which is static and so shared by all objects of this class, before the
// scene's attributes are read.
int SFXObj_NISStream::QueueNISStream(unsigned int animId, int track, ElapsedCallback callback,
                                     bool buttonThrough) {
    m_mselapsedtimecb = callback;
    m_mstimeelapsed = 0;
    return QueueNISStream(animId, track, buttonThrough, false);
}

// Makes no stream request itself. Both paths return 0, so the result does not tell a caller
// whether the scene has audio.
int SFXObj_NISStream::QueueNISStream(unsigned int animId, int track, bool, bool) {
    m_animid = animId;
    const Attrib::Gen::nis scene(animId);
    if (!scene.GetConstCollection()) {
        SndLog("cut scene 0x%08X: no nis collection, no audio", animId);
        return 0;
    }
    // The attributes are per camera track; a track without its own takes the first's.
    auto element = [track](unsigned int count) {
        // With three entries track 2 reads entry 2; with one entry it falls back to 0, as does a
        // negative track.
        return track > 0 && static_cast<unsigned int>(track) < count ? static_cast<unsigned int>(track) : 0u;
    };
    bool flag = false;
    SetDMIX_Input(kInputMuteAICars,
                  scene.MuteAICars(element(scene.Num_MuteAICars()), flag) && flag ? kFull : 0);
    flag = false;
    SetDMIX_Input(kInputMutePlayerCar,
                  scene.MutePlayerCar(element(scene.Num_MutePlayerCar()), flag) && flag ? kFull : 0);
    float volume = 1.0f;
    // The volume is a fraction of full scale.
    if (scene.Volume(element(scene.Num_Volume()), volume)) {
        // Clamped before scaling and rounded to nearest: 0.5 gives 16384, and anything above 1
        // gives 32767.
        const float v = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
        mAttribVolume = static_cast<int>(v * kFull + 0.5f);
    } else {
        mAttribVolume = kFull;
    }
    bool keep = false;
    mKeepPlaying = scene.LetAudioKeepPlaying(element(scene.Num_LetAudioKeepPlaying()), keep) && keep;
    int32_t index = -1;
    if (scene.AudioStreamIndex(element(scene.Num_AudioStreamIndex()), index)) {
        mPendingIndex = index;
        bool looping = false;
        mbLooping = scene.AudioLooping(element(scene.Num_AudioLooping()), looping) && looping;
        SndLogClocked("cut scene 0x%08X queued: stream %d%s", animId, index, mbLooping ? ", looping" : "");
    } else {
        SndLog("cut scene 0x%08X: no audio stream index", animId);
    }
    return 0;
}

// Looks up where the stream starts for the current language and requests it from there. On false
// no request was made, and the request ids and the buffered state are as they were.
bool SFXObj_NISStream::QueueItem(unsigned int index, bool hold) {
    QivXS_StreamChannel *channel = Channel();
    if (!channel)
        return false;
    const char *path = StreamPath();
    if (index >= static_cast<unsigned int>(NISStreamOffsets::kEntries)) {
        bPrintf("AUD: cut scene 0x%08X asks for stream %u of %s, past its %d; no audio\n", m_animid, index,
                path, NISStreamOffsets::kEntries);
        return false;
    }
    const int language = SkipFE ? SkipFELanguage : static_cast<int>(Localize::GetCurrentLanguage());
    LoadNISStreamOffsets(path);
    const uint32_t offset = gNISStreamOffsets.Offset(language, index);
    if (offset == NISStreamOffsets::kNone) {
        SndLog("cut scene 0x%08X: stream %u has no offset in %s; no audio", m_animid, index, path);
        return false;
    }
    // A hold of -1 keeps the request waiting until StartNIS sets it to 0; a loop's repeat passes 0
    // at once.
    mLastRequestId = channel->AddToStrmReq(path, static_cast<long>(offset), hold ? -1 : 0);
    mLastQueuedIndex = static_cast<int>(index);
    mIsBuffered = false;
    SndLogClocked("cut-scene stream %u of %s at %u (language %d)%s: request %d", index, path, offset,
                  language, hold ? ", held" : "", mLastRequestId);
    return true;
}

void SFXObj_NISStream::UpdateParams(float) {
    QivXS_StreamChannel *channel = Channel();
    if (!channel)
        return;
    if (mPendingIndex != -1) {
        const int pending = mPendingIndex;
        // Cleared before the attempt, so an index that cannot be queued is tried once and not on
        // every update. Failure counts as buffered, which keeps a scene from waiting for audio
        // that will not come.
        mPendingIndex = -1;
        mFirstRequestId = -1;
        if (pending < 0 || !QueueItem(static_cast<unsigned int>(pending), true))
            mIsBuffered = true;
        else
            mFirstRequestId = mLastRequestId;
    }
    // Once set, the flag stays set until QueueItem makes another request.
    if (!mIsBuffered) {
        SNDREQUESTSTATUS request{};
        // A request refused or already gone buffers nothing: no scene waits for it.
        if (channel->GetTimeBuffered() > 0 || mLastRequestId < 0 ||
            (channel->GetRequestStatus(mLastRequestId, &request) >= 0 && request.state == 3))
            mIsBuffered = true;
    }
    // Without a mix map the stream plays at the scene's own volume.
    const int output =
        m_pDMixIO && m_pDMixIO->m_pDMixOutputBlock ? GetDMixOutput(0, Tarvel::DMixIO::DMX_VOL) : kFull;
    // Multiplies two 15-bit levels and reduces the result to 0 to 127: full output with a volume
    // of 16384 gives 16383 after the shift, then 63.
    channel->SetVol(((output * mAttribVolume) >> 15) / 256, true);
    channel->SetLowPass(65535);
    // A loop is made by requesting the same index again, without a hold, whenever the channel has
    // gone quiet.
    if (mbLooping && mLastQueuedIndex >= 0 && !channel->IsPlaying()) {
        mFirstRequestId = mLastRequestId;
        QueueItem(static_cast<unsigned int>(mLastQueuedIndex), false);
    }
}

void SFXObj_NISStream::StartNIS() {
    if (QivXS_StreamChannel *channel = Channel()) {
        // After a first queueing both ids name the same request; they differ once a loop has
        // queued a repeat.
        if (mFirstRequestId >= 0)
            channel->ModifyHold(mFirstRequestId, 0);
        if (mLastRequestId >= 0)
            channel->ModifyHold(mLastRequestId, 0);
        SndLogClocked("cut-scene stream started: request %d", mLastRequestId);
    }
    SetDMIX_Input(kInputPlaying, kFull);
}

// Also returns the volume to full and drops the keep-playing choice, so neither carries over from
// the stopped scene.
void SFXObj_NISStream::StopStream() {
    if (QivXS_StreamChannel *channel = Channel())
        channel->PurgeStream();
    mAttribVolume = kFull;
    mKeepPlaying = false;
    // A stopped loop stays stopped: nothing is left to queue again.
    mLastQueuedIndex = -1;
    SetDMIX_Input(kInputPlaying, 0);
}

void SFXObj_NISStream::NISActivityDone() {
    // Drops an index that UpdateParams has not yet taken, so a scene that ends early does not
    // start its stream afterwards.
    mPendingIndex = -1;
    if (!mKeepPlaying)
        StopStream();
    // The mutes end with the scene even when its stream plays on; the playing input is left to
    // StopStream.
    SetDMIX_Input(kInputMutePlayerCar, 0);
    SetDMIX_Input(kInputMuteAICars, 0);
}
