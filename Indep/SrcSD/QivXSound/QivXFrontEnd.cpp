/*
 * Plays menu samples at the loudness of mixer output 2 and holds the code that makes a one-shot
 * for both players. Play clamps the values, QivXPlayOneShot checks that the registry runs, and
 * PlayOnce builds the wrapper, notes whether it got an instance and deletes it. The slot passed by
 * reference is filled just for the length of that call.
 */
#include "QivXSound/QivXFrontEnd.hpp"

#include "Misc/Startup.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

namespace {

int Clamp(int64_t v, int lo, int hi) {
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

// One play: a wrapper made from the values, its instance created (the
// module plays it out), then the wrapper let go at once.
template <class Wrapper, class Data> bool PlayOnce(Wrapper *&slot, const int32_t values[5]) {
    Data data;
    data.Id = values[0];
    data.Volume = values[1];
    data.Pitch = values[2];
    data.Azimuth = values[3];
    data.Destroy = values[4];
    slot = new Wrapper(data);
    // Read before the delete below, since mpClass goes with the wrapper; null means that no
    // instance was made.
    const bool played = slot && slot->mpClass;
    delete slot;
    // Cleared so that the owner's member does not keep the address of the deleted wrapper.
    slot = nullptr;
    return played;
}

} // namespace

bool QivXPlayOneShot(Ruri::PlayCommonSample *&slot, const int32_t values[5]) {
    // With the registry not started the test stops here: no wrapper is constructed and the answer
    // is false.
    return Ruri::System::IsInited() &&
           PlayOnce<Ruri::PlayCommonSample, Ruri::PlayCommonSampleStruct>(slot, values);
}

bool QivXPlayOneShot(Ruri::PlayFrontEndSample *&slot, const int32_t values[5]) {
    return Ruri::System::IsInited() &&
           PlayOnce<Ruri::PlayFrontEndSample, Ruri::PlayFrontEndSampleStruct>(slot, values);
}

QivXFrontEnd::~QivXFrontEnd() {}

int QivXFrontEnd::AttachSFXOBJ(SFX_Base *obj, eSFXOBJ_MAIN_TYPES type) {
    if (type == SFXOBJ_FEHUD)
        m_pSFXOBJ_FEHUD = obj;
    return SFXOBJ_FEHUD;
}

int QivXFrontEnd::Play(eMenuSoundTriggers t) {
    if (!IsSoundEnabled)
        return -1;
    if (!m_pSFXOBJ_FEHUD)
        return 0;
    const int volume = m_pSFXOBJ_FEHUD->GetDMixOutput(2, Tarvel::DMixIO::DMX_VOL);
    QivXSound::SetRuriName(m_pSFXOBJ_FEHUD);
    const int32_t values[5] = {Clamp(t, 0, 2000), Clamp(volume, 0, 32767), 4096, 0, 0};
    SndLog("one-shot %d: front end, sample %d, volume %d, field %u", static_cast<int>(t), values[0],
           values[1], static_cast<unsigned>(FrameCounter));
    QivXPlayOneShot(m_pPlayFrontEndSampleHandle, values);
    return 0;
}

int QivXFrontEnd::Play(void *params) {
    if (!IsSoundEnabled || !m_pSFXOBJ_FEHUD || !params)
        return -1;
    // A missing input block ends the play with 0 before the mixer output is read, while a missing
    // object has already answered -1 above.
    Tarvel::DMixIO *io = m_pSFXOBJ_FEHUD->m_pDMixIO;
    if (!io || !io->m_pDMixInputBlock)
        return 0;
    const int32_t *p = static_cast<const int32_t *>(params) + 1;
    const int output = m_pSFXOBJ_FEHUD->GetDMixOutput(2, Tarvel::DMixIO::DMX_VOL);
    QivXSound::SetRuriName(m_pSFXOBJ_FEHUD);
    // The product is taken in 64 bits and shifted down by 15: a volume of 32767 at an output of
    // 16384 gives 16383, and a negative volume is raised to 0.
    const int32_t values[5] = {Clamp(p[0], 0, 2000), Clamp((int64_t{p[1]} * output) >> 15, 0, 32767),
                               Clamp(p[2], 0, 8191), Clamp(p[3], 0, 65535), 0};
    SndLog("one-shot of parameters: front end, sample %d, volume %d, field %u", values[0], values[1],
           static_cast<unsigned>(FrameCounter));
    return QivXPlayOneShot(m_pPlayFrontEndSampleHandle, values) ? 0 : -1;
}
