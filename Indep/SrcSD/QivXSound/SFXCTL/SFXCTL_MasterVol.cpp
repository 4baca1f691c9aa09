/*
 * Feeds the mixer's numbered inputs with game-wide conditions, as values from 0 to 32767. One
 * controller turns volume options and the pause, movie, camera, hub, boss race and split-screen
 * conditions into inputs on each parameter update. A second copies the active sound-state bits,
 * and a third reports race mode, drag staging and the pre-race screen. The latter two write in
 * UpdateMixerOutputs and keep nothing between calls. The post-race input is the exception to the
 * polling: a message sets it.
 */
#include "QivXSound/SFXCTL/SFXCTL_MasterVol.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Sim/common/Sim.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/SpeechObserver.hpp"

#include <cstring>
#include <new>

SndBase *SndTypes::CreateSFXCTL_MasterVol(unsigned allocator) {
    // The leading :: picks the class, because inside SndTypes the plain name means the type
    // record. The record's name and the high-allocator flag go to the class's own operator new.
    return new (SndTypes::SFXCTL_MasterVol.typeName, allocator == HIGH_ALLOCATOR)::SFXCTL_MasterVol();
}

SndBase *SndTypes::CreateSFXCTL_GameState(unsigned allocator) {
    return new (SndTypes::SFXCTL_GameState.typeName, allocator == HIGH_ALLOCATOR)::SFXCTL_GameState();
}

SndBase *SndTypes::CreateSFXCTL_GameFlow(unsigned allocator) {
    return new (SndTypes::SFXCTL_GameFlow.typeName, allocator == HIGH_ALLOCATOR)::SFXCTL_GameFlow();
}

namespace {

constexpr int kOn = 32767;
// The kind of cinematic the hub plays.
constexpr int kHubCinematic = 13;

// An option the data layer cannot give (no profile yet) is at full volume.
float Option(int id) {
    float v = 1.0f;
    gTheDALManager.GetFloat(id, v, -1, -1, -1);
    return v;
}

// Gives null both when no race status exists and when the status has no parameters, so callers
// need a single test.
const GRaceParameters *RaceParameters() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

} // namespace

SFXCTL_MasterVol::SFXCTL_MasterVol() {
    // The handle is kept because the destructor must take the handler off the port; a message
    // arriving after that would otherwise call into a dead object.
    mMsgPostRace = Zodeze::Handler::MemberHandler<MNotifyMusicFlow, SFXCTL_MasterVol>(
                       this, &SFXCTL_MasterVol::MessagePostRace)
                       ._AddToPort(EventSys::Hash32("PostRaceFlow"));
    // This table is global, not a member, so making this controller resets the flow states for its
    // other readers too, such as the countdown test in the physics controller.
    std::memset(GameFlowSndState, 0, sizeof(GameFlowSndState));
}

SFXCTL_MasterVol::~SFXCTL_MasterVol() {
    Zodeze::Handler::Destroy(mMsgPostRace);
}

// Writes an input that UpdateParams leaves alone, so the last part received stands until the next
// message. Negative parts are stored as 0.
void SFXCTL_MasterVol::MessagePostRace(const MNotifyMusicFlow &msg) {
    SetDMIX_Input(eCTLOUT_POSTRACE_STATE, msg.fPart > 0 ? msg.fPart : 0);
}

void SFXCTL_MasterVol::InitSFX() {
    // Read once so the options are in place before the first frame; nothing is kept.
    (void)Option(DAL_OPTIONS_MASTERED_SOUND_EFFECTS_VOL);
}

void SFXCTL_MasterVol::UpdateParams(float) {
    if (!m_pDMixIO)
        return;
    // The master option is scaled to 0..32767 for the equal-power curve, and the curve's output is
    // brought back to 0..1 by 3.051851e-5, which is 1/32767.
    const float m = static_cast<float>(JyxMixShape::GetCurveOutput(
                        SHAPE_UP_EQPWR, static_cast<int>(Option(DAL_OPTIONS_MASTER_VOL) * 32767.0f), false)) *
                    3.051851e-5f;
    // 0 is full volume, 32767 silence.
    static const struct {
        // Tires and engines have separate inputs but share the one car volume option.
        int input, option;
    } kVolumes[] = {
        {eCTLOUT_FE_MUSIC_VOL, DAL_OPTIONS_MASTERED_FE_MUSIC_VOL},
        {eCTLOUT_GAME_MUSIC_VOL, DAL_OPTIONS_MASTERED_IG_MUSIC_VOL},
        {eCTLOUT_SPEECH_MOVIE_VOL, DAL_OPTIONS_MASTERED_SPEECH_VOL},
        {eCTLOUT_SFX_VOL, DAL_OPTIONS_MASTERED_SOUND_EFFECTS_VOL},
        {eCTLOUT_TIRE_VOL, DAL_OPTIONS_MASTERED_CAR_VOL},
        {eCTLOUT_ENGINE_VOL, DAL_OPTIONS_MASTERED_CAR_VOL},
    };
    // Option and master multiply before the result is inverted. With m at 1, an option of 0.5
    // gives 16383 and an option of 1 gives 0; if either factor is 0 the input is 32767.
    for (const auto &v : kVolumes)
        m_pDMixIO->SetDMixInput(v.input, static_cast<int>((1.0f - Option(v.option) * m) * 32767.0f));
    m_pDMixIO->SetDMixInput(eCTLOUT_PAUSE, g_QivXIsPaused() ? kOn : 0);
    m_pDMixIO->SetDMixInput(eCTLOUT_MOVIE_TRIG, MoviePlayer::IsMoviePlaying() ? kOn : 0);
    // Only the first camera state is consulted. Both branches write the same three inputs, so
    // nothing from a jump lingers after the camera changes.
    if (SndCamera::m_CurCamState[0] == SndCamera::kJumpCam) {
        const float s = Sim::GetSpeed();
        const float scaled = s * 32767.0f;
        m_pDMixIO->SetDMixInput(eCTLOUT_JUMPCAM_TRIGGER, kOn);
        // A speed of 0.5 gives 16383, and 1.0 or more is held at 32767. Outside the jump camera
        // the input is fixed at that full value, whatever the simulation speed.
        m_pDMixIO->SetDMixInput(eCTLOUT_SIM_SPEED, scaled >= 32767.0f ? kOn : static_cast<int>(scaled));
        m_pDMixIO->SetDMixInput(eCTLOUT_SLOW_MOTION_TRIGGER, s < 0.99f ? kOn : 0);
    } else {
        m_pDMixIO->SetDMixInput(eCTLOUT_JUMPCAM_TRIGGER, 0);
        m_pDMixIO->SetDMixInput(eCTLOUT_SIM_SPEED, kOn);
        m_pDMixIO->SetDMixInput(eCTLOUT_SLOW_MOTION_TRIGGER, 0);
    }
    const INIS *nis = INIS::mInstance;
    m_pDMixIO->SetDMixInput(eCTLOUT_IN_HUB, nis && nis->GetType() == kHubCinematic ? kOn : 0);
    const GRaceParameters *parms = RaceParameters();
    m_pDMixIO->SetDMixInput(eCTLOUT_IS_BOSS_RACE, parms && parms->GetIsBossRace() ? kOn : 0);
    // Starts at 0 so that the input stays off unless the lookup stores something else.
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    m_pDMixIO->SetDMixInput(eCTLOUT_SPLITSCREEN_MODE, split ? kOn : 0);
}

void SFXCTL_GameState::UpdateMixerOutputs() {
    if (!m_pDMixIO)
        return;
    // Bit i drives input i, so a mask of 0x5 turns on inputs 0 and 2 and turns off the rest of the
    // fifteen. Reordering the state bits would therefore reorder the mixer inputs.
    for (int i = 0; i < 15; ++i)
        m_pDMixIO->SetDMixInput(i, g_ActiveSFXStates & (1u << i) ? kOn : 0);
}

void SFXCTL_GameFlow::UpdateMixerOutputs() {
    if (!m_pDMixIO)
        return;
    // All four modes are cleared first, so at most one is on afterwards, and none when there is no
    // race or its mode has no input here.
    for (int i : {eCTLOUT_MODE_DRAG, eCTLOUT_MODE_GRIP, eCTLOUT_MODE_SPEED, eCTLOUT_MODE_DRIFT})
        m_pDMixIO->SetDMixInput(i, 0);
    if (GRaceStatus::Exists()) {
        const GRaceParameters *parms = RaceParameters();
        const GRace::Mode mode =
            parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_None;
        switch (mode) {
        case GRace::kRaceMode_Grip:
            m_pDMixIO->SetDMixInput(eCTLOUT_MODE_GRIP, kOn);
            break;
        case GRace::kRaceMode_Drift:
            m_pDMixIO->SetDMixInput(eCTLOUT_MODE_DRIFT, kOn);
            break;
        case GRace::kRaceMode_Drag:
            m_pDMixIO->SetDMixInput(eCTLOUT_MODE_DRAG, kOn);
            break;
        case GRace::kRaceMode_HighSpeedChallenge:
            m_pDMixIO->SetDMixInput(eCTLOUT_MODE_SPEED, kOn);
            break;
        default:
            break;
        }
    }
    m_pDMixIO->SetDMixInput(eCTLOUT_DRAGSTAGING, 0);
    // Drag staging is the speech observer's to report.
    const Speech::Observer *observer = SoundAI::mInstance ? SoundAI::mInstance->GetObserver() : nullptr;
    if (observer && observer->mDragStaging)
        m_pDMixIO->SetDMixInput(eCTLOUT_DRAGSTAGING, kOn);
    const INIS *nis = INIS::mInstance;
    m_pDMixIO->SetDMixInput(eCTLOUT_PRERACESCREEN, nis && nis->InPreRaceMatchUp() ? kOn : 0);
}
