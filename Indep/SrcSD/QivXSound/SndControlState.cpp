/*
 * Keeps two bit masks, the active control states and the union of the effect states they stand
 * for, and pauses or resumes stream channels when that union changes. SetSoundControlState builds
 * the second mask from the first through g_CtlStateActions, then compares it with the mask before
 * the call so that only channels whose bits flipped are touched. A set effect bit means the sound
 * is held, a clear one that it may play.
 */
#include "QivXSound/SndControlState.hpp"

#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlStateTables.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include <cstring>

uint32_t RUN_SOUND_STATE = 1;
uint32_t g_ActiveCtlStates = 0;
uint32_t g_PrevActiveCtlStates = 0;
uint32_t g_ActiveSFXStates = 0;
uint32_t g_PrevActiveSFXStates = 0;
uint32_t g_CtlStateActions[MAX_SNDCTL_STATES] = {
    kCtlStateActionTable[0],  kCtlStateActionTable[1],  kCtlStateActionTable[2],  kCtlStateActionTable[3],
    kCtlStateActionTable[4],  kCtlStateActionTable[5],  kCtlStateActionTable[6],  kCtlStateActionTable[7],
    kCtlStateActionTable[8],  kCtlStateActionTable[9],  kCtlStateActionTable[10], kCtlStateActionTable[11],
    kCtlStateActionTable[12], kCtlStateActionTable[13], kCtlStateActionTable[14], kCtlStateActionTable[15],
    kCtlStateActionTable[16], kCtlStateActionTable[17], kCtlStateActionTable[18], kCtlStateActionTable[19],
    kCtlStateActionTable[20], kCtlStateActionTable[21], kCtlStateActionTable[22], kCtlStateActionTable[23],
};

namespace {

void PauseOrResume(QivXS_StreamManager *m, int channel, bool pause) {
    if (QivXS_StreamChannel *c = m->GetStreamChannel(channel))
        pause ? c->Pause() : c->Resume();
}

} // namespace

void SetSoundControlState(bool on, eSNDCTLSTATE state, const char *reason) {
    if (!RUN_SOUND_STATE || !g_pQivXSound || !IsSoundEnabled)
        return;
    if (state < 0 || state >= MAX_SNDCTL_STATES) {
        // Scripts can name any number: refuse it once per call.
        bPrintf("AUD: sound-control state %d (from %s) does not exist; ignored\n", static_cast<int>(state),
                reason ? reason : "");
        return;
    }
    const uint32_t bit = 1u << state;
    // A repeated request ends here, which keeps the previous masks describing the last real
    // change.
    if (((g_ActiveCtlStates & bit) != 0) == on)
        return;
    g_PrevActiveCtlStates = g_ActiveCtlStates;
    g_PrevActiveSFXStates = g_ActiveSFXStates;
    g_ActiveCtlStates = on ? (g_ActiveCtlStates | bit) : (g_ActiveCtlStates & ~bit);
    // Rebuilt from every active state because states share bits. With PAUSE (0x3F) and STOP_MUSIC
    // (0x1) on, switching PAUSE off leaves 0x1: speech and cut-scene channels resume, music stays
    // paused.
    uint32_t sfx = 0;
    for (int i = 0; i < MAX_SNDCTL_STATES; ++i)
        if (g_ActiveCtlStates >> i & 1u)
            sfx |= g_CtlStateActions[i];
    g_ActiveSFXStates = sfx;
    SndLog("control state %d %s (%s): states 0x%06X, effects 0x%08X", static_cast<int>(state),
           on ? "on" : "off", reason ? reason : "", g_ActiveCtlStates, g_ActiveSFXStates);
    QivXS_StreamManager *m = g_pQivXSound->GetStreamManager();
    const uint32_t changed = g_ActiveSFXStates ^ g_PrevActiveSFXStates;
    // 7 covers bits 0 to 2, the effects that have stream channels here. The masks are already
    // updated, so other sound objects see the change even without a stream manager.
    if (!m || !(changed & 7u))
        return;
    for (int b = SFX_STATE_MUSIC; b <= SFX_STATE_NIS; ++b) {
        if (!(changed >> b & 1u))
            continue;
        const bool pause = (g_ActiveSFXStates >> b & 1u) != 0;
        if (b == SFX_STATE_MUSIC) {
            PauseOrResume(m, STYPE_MUSIC, pause);
        } else if (b == SFX_STATE_SPEECH) {
            PauseOrResume(m, STYPE_PA_SPEECH, pause);
            PauseOrResume(m, STYPE_UCAPSPEECH, pause);
        } else {
            PauseOrResume(m, STYPE_NISSFX, pause);
        }
    }
}

bool g_QivXIsPaused() {
    // Tests control states, not effects: STOP_MUSIC, bit 12, is outside the mask, so it holds the
    // music channel without audio counting as paused.
    return (g_ActiveCtlStates & kPausingCtlStates) != 0;
}

const char *GetPauseReasonName(eSNDPAUSE_REASON reason) {
    // Reasons start at -1, so -1 reads entry 0 and 11 reads entry 12, the last one.
    const int i = static_cast<int>(reason) + 1;
    return i >= 0 && i < 13 ? kPauseReasonNames[i] : "UNKNOWN PAUSE REASON";
}

void SoundPause(bool, eSNDPAUSE_REASON) {}

void FESoundControl(bool on, const char *package) {
    // Other packages are ignored; the comparison is exact, including case.
    if (!g_pQivXSound || !package || std::strcmp(package, "DEMO_SPLASH.fng") != 0)
        return;
    MControlRouteweaver(on, 0, 0, 0).Send(EventSys::Hash32("DemoSplash"));
}
