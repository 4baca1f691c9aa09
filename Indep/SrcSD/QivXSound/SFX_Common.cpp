/*
 * Keeps one owned wrapper per miscellaneous effect: a message creates it, ProcessUpdate keeps its
 * volume current and deletes it once the module has let go, and Destroy drops whatever is left.
 * The same message raises a mixer input that the next ProcessUpdate lowers again. A null pointer
 * means that the effect is not held, and the message handler and the update both rely on that.
 */
#include "QivXSound/SFX_Common.hpp"

#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Misc/Startup.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"

#include <new>

SndBase *SndTypes::CreateSFX_Common(unsigned allocator) {
    return new (SndTypes::SFX_Common.typeName, allocator != 0)::SFX_Common();
}

namespace {

// Limits a mixer level to 0..32767, so -5 gives 0 and 40000 gives 32767.
int Volume(int v) {
    return v < 0 ? 0 : v > 32767 ? 32767 : v;
}

// A wrapper the module has finished with (it holds the last reference) goes.
template <class W> bool Release(W *&w) {
    // A count of 2 or more keeps the wrapper. A null pointer passes on to the delete, which does
    // nothing, and yields true; a false result therefore guarantees a usable pointer.
    if (w && w->GetRefCount() >= 2)
        return false;
    delete w;
    w = nullptr;
    return true;
}

Ruri::FX_UVES *NewUves(int id) {
    Ruri::FX_UVESStruct data;
    data.iD = id;
    return new Ruri::FX_UVES(data);
}

} // namespace

SFX_Common::SFX_Common() {
    mMsgMiscSound =
        Zodeze::Handler::MemberHandler<MMiscSound, SFX_Common>(this, &SFX_Common::MsgPlayMiscSound)
            ._AddToPort(EventSys::Hash32("Snd"));
}

SFX_Common::~SFX_Common() {
    // The handler goes first, so no message can create a new effect after Destroy has run.
    Zodeze::Handler::Destroy(mMsgMiscSound);
    Destroy();
}

void SFX_Common::Destroy() {
    delete m_pcsisCameraShot;
    delete m_pUves;
    delete m_pPursuitBreakStart;
    delete m_pPursuitBreakEnd;
    // Cleared so that a second call, such as the one from the destructor, deletes nothing twice.
    m_pcsisCameraShot = nullptr;
    m_pUves = nullptr;
    m_pPursuitBreakStart = nullptr;
    m_pPursuitBreakEnd = nullptr;
}

void SFX_Common::SetupLoadData() {
    // A race status without parameters decides nothing about drifting.
    bool knowMode = true;
    const GRaceParameters *parms = nullptr;
    // The startup race is consulted only while no race status exists.
    if (GRaceStatus::Exists()) {
        parms = GRaceStatus::Get().GetRaceParameters();
        knowMode = parms != nullptr;
    } else if (GRaceDatabase::mObj) {
        parms = GRaceDatabase::mObj->GetStartupRace();
    }
    const GRace::Mode mode =
        parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_None;
    // Gives the reference below something to bind to when there are no attributes.
    const Attrib::Gen::audiosystem none(static_cast<const Attrib::Collection *>(nullptr));
    const Attrib::Gen::audiosystem &a =
        g_pQivXSound && g_pQivXSound->GetAttributes() ? *g_pQivXSound->GetAttributes() : none;
    if (knowMode && mode == GRace::kRaceMode_Drift)
        LoadAsset(a.DARU_CommonBanks(2), SNDPATH_GLOBAL, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_AI_DARU_ENGINE,
                  true);
    LoadAsset(a.DARU_CommonBanks(1), SNDPATH_GLOBAL, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
    if (g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND)
        LoadAsset(a.DARU_CommonBanks(0), SNDPATH_FE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
}

void SFX_Common::MsgPlayMiscSound(const MMiscSound &message) {
    const int id = message.fSoundID;
    SndLog("misc sound %d, field %u", id, static_cast<unsigned>(FrameCounter));
    // The sound number doubles as the mixer input index; ids 1 to 4 lie within the inputs 0 to 4
    // that ProcessUpdate clears.
    if (m_pDMixIO)
        m_pDMixIO->SetDMixInput(id, 32767);
    QivXSound::SetRuriName(this);
    switch (id) {
    case eMISC_SND_UVES:
        // A request is ignored while the previous instance is still held, unlike the pursuit
        // effects below, which are deleted and started afresh.
        if (!m_pUves)
            m_pUves = NewUves(0);
        break;
    case eMISC_SND_CAMERA_SHOT:
        if (!m_pcsisCameraShot) {
            Ruri::FX_CameraStruct data;
            // Read before creation, so the effect starts at its channel's present level.
            data.volume = Volume(GetDMixOutput(0, Tarvel::DMixIO::DMX_VOL));
            m_pcsisCameraShot = new Ruri::FX_Camera(data);
        }
        break;
    case eMISC_SND_PURSUIT_BREAK_START:
        delete m_pPursuitBreakStart;
        m_pPursuitBreakStart = NewUves(2);
        break;
    case eMISC_SND_PURSUIT_BREAK_END:
        delete m_pPursuitBreakEnd;
        m_pPursuitBreakEnd = NewUves(1);
        break;
    default:
        break;
    }
}

void SFX_Common::ProcessUpdate() {
    if (!Release(m_pcsisCameraShot)) {
        m_pcsisCameraShot->SetVolume(Volume(GetDMixOutput(0, Tarvel::DMixIO::DMX_VOL)));
        m_pcsisCameraShot->CommitMemberData();
    }
    // The order fixes the mixer outputs: entry 0 follows output 2, entry 1 output 3 and entry 2
    // output 4.
    Ruri::FX_UVES **uves[3] = {&m_pUves, &m_pPursuitBreakStart, &m_pPursuitBreakEnd};
    for (int i = 0; i < 3; ++i) {
        if (Release(*uves[i]))
            continue;
        (*uves[i])->SetVolume(Volume(GetDMixOutput(2 + i, Tarvel::DMixIO::DMX_VOL)));
        (*uves[i])->CommitMemberData();
    }
    // Each request is a trigger of one frame.
    if (m_pDMixIO && m_pDMixIO->m_pDMixInputBlock)
        for (int i = 0; i < 5; ++i)
            m_pDMixIO->SetDMixInput(i, 0);
}
