/*
 * Plays one-shot samples at the loudness of mixer output 1 of the attached object: both Play
 * overloads fill five clamped values and pass them with the member slot to QivXPlayOneShot. An
 * enter trigger also raises a mixer input, which stays up until Update next runs and sets it back
 * to 0.
 */
#include "QivXSound/QivXCommon.hpp"

#include "Misc/Startup.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/QivXFrontEnd.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndLog.hpp"

namespace {

// Takes 64 bits so that a product of two volumes reaches the test whole; narrowed first, a large
// product could wrap and pass as a valid level.
int Clamp(int64_t v, int lo, int hi) {
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

// The input the enter trigger raises for one frame.
constexpr int kEnterTriggerInput = 5;

bool HasInputs(const SFX_Base *o) {
    return o && o->m_pDMixIO && o->m_pDMixIO->m_pDMixInputBlock;
}

} // namespace

QivXCommon::~QivXCommon() {}

int QivXCommon::AttachSFXOBJ(SFX_Base *obj, eSFXOBJ_MAIN_TYPES type) {
    if (type == SFXOBJ_FEHUD)
        m_pSFXOBJ_FEHUD = obj;
    return SFXOBJ_FEHUD;
}

void QivXCommon::Update(void *) {
    if (HasInputs(m_pSFXOBJ_FEHUD))
        m_pSFXOBJ_FEHUD->m_pDMixIO->SetDMixInput(kEnterTriggerInput, 0);
}

int QivXCommon::Play(eMenuSoundTriggers t) {
    // "None" is no sound (sample 0 is the bank's first).
    if (!IsSoundEnabled || !m_pSFXOBJ_FEHUD || t == UISND_NONE)
        return -1;
    const int volume = m_pSFXOBJ_FEHUD->GetDMixOutput(1, Tarvel::DMixIO::DMX_VOL);
    if (t == UISND_ENTER_TRIGGER && HasInputs(m_pSFXOBJ_FEHUD))
        m_pSFXOBJ_FEHUD->m_pDMixIO->SetDMixInput(kEnterTriggerInput, 32767);
    QivXSound::SetRuriName(m_pSFXOBJ_FEHUD);
    const int32_t values[5] = {Clamp(t, 0, 2000), Clamp(volume, 0, 32767), 4096, 0, 0};
    SndLog("one-shot %d: common, sample %d, volume %d, field %u", static_cast<int>(t), values[0], values[1],
           static_cast<unsigned>(FrameCounter));
    QivXPlayOneShot(m_pPlayCommonSampleHandle, values);
    return 0;
}

int QivXCommon::Play(void *params) {
    if (!IsSoundEnabled || !m_pSFXOBJ_FEHUD || !params)
        return -1;
    if (!HasInputs(m_pSFXOBJ_FEHUD))
        return 0;
    // Skips the leading word: p[0] is then the sample, p[1] the volume, p[2] the pitch and p[3]
    // the azimuth.
    const int32_t *p = static_cast<const int32_t *>(params) + 1;
    const int output = m_pSFXOBJ_FEHUD->GetDMixOutput(1, Tarvel::DMixIO::DMX_VOL);
    QivXSound::SetRuriName(m_pSFXOBJ_FEHUD);
    // The caller's volume is scaled by the mixer output, with 32768 standing for one: 16384 at an
    // output of 32767 gives 16383.
    const int32_t values[5] = {Clamp(p[0], 0, 2000), Clamp((int64_t{p[1]} * output) >> 15, 0, 32767),
                               Clamp(p[2], 0, 8191), Clamp(p[3], 0, 65535), 0};
    // 0 once it has played; -1 when no instance could be made.
    SndLog("one-shot of parameters: common, sample %d, volume %d, field %u", values[0], values[1],
           static_cast<unsigned>(FrameCounter));
    return QivXPlayOneShot(m_pPlayCommonSampleHandle, values) ? 0 : -1;
}
