/*
 * Plays one collision event, either as a one-shot impact or as a held scrape. SetupSFX takes the
 * collision state, InitSFX reads the event from it, picks the mixer outputs and starts the sound.
 * From then on UpdateParams sends the mixer its triggers, and ProcessUpdate carries the mixer's
 * answers to the sound. The object ends itself by detaching its state, when the impact has
 * finished playing or the scrape has been inactive long enough.
 */
#include "QivXSound/CARSFX/SFXObj_Collision.hpp"

#include "Generated/Messages/MAudioReflection.hpp"
#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Collision.hpp"

#include <cmath>
#include <new>

using namespace Sound;

SndBase *SndTypes::CreateSFXObj_Collision(unsigned allocator) {
    return new (SndTypes::SFXObj_Collision.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_Collision();
}

namespace {

// Hundredths of a mile per hour of a world body's velocity; 0 without one.
float Speed(WUID id) {
    if (!id)
        return 0.0f;
    WorldConn::Reference r(id);
    const bVector3 *v = r.GetVelocity();
    // The factor turns metres per second into miles per hour, then hundredths: 10 m/s gives about
    // 2237.
    return v ? std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) * 2.23699f * 100.0f : 0.0f;
}

} // namespace

SFXObj_Collision::~SFXObj_Collision() {
    Destroy();
}

int SFXObj_Collision::GetController(int i) {
    return i == 0 ? SFXCTL_3DCOLPOS : i == 1 ? SFXCTL_3DSCRAPEPOS : -1;
}

void SFXObj_Collision::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    const int index = ctl->GetTypeInfo()->Index();
    if (index == SFXCTL_3DCOLPOS)
        m_p3DColPos = static_cast<SFXCTL_3DObjPos *>(static_cast<SndBase *>(ctl));
    else if (index == SFXCTL_3DSCRAPEPOS)
        m_p3DScrapePos = static_cast<SFXCTL_3DObjPos *>(static_cast<SndBase *>(ctl));
}

// Has to come before InitSFX, which finds its event through m_pCollisionState and gives up without
// one.
void SFXObj_Collision::SetupSFX(CSTATE_Base *state) {
    SndBase::SetupSFX(state);
    m_pCollisionState = static_cast<CSTATE_Collision *>(state);
}

void SFXObj_Collision::InitSFX() {
    SndBase::InitSFX();
    FirstUpdate = true;
    m_pCollisionEvent = m_pCollisionState ? m_pCollisionState->m_pCollisionEvent : nullptr;
    if (!m_pCollisionEvent)
        return;
    const CollisionEvent &e = *m_pCollisionEvent;
    vCollisionPos = e.InitialContactPoint;
    vScrapePos = e.CurrentContactPoint;
    vVelocity = e.CurrentVelocity;
    // The controllers are given the addresses of this object's own vectors, not of the event's.
    // UpdateParams later refreshes vScrapePos only; the first contact point and the velocity keep
    // their starting values.
    if (m_p3DColPos) {
        m_p3DColPos->AssignPositionVector(&vCollisionPos);
        m_p3DColPos->AssignVelocityVector(&vVelocity);
    }
    if (m_p3DScrapePos) {
        m_p3DScrapePos->AssignPositionVector(&vScrapePos);
        m_p3DScrapePos->AssignVelocityVector(&vVelocity);
    }
    AzimSlot = eAZI_COLLISION_COLLISION_AZI;
    PitchSlot = ePCH_COLLISION_COL_PITCH;
    ReverbSlot = eVRB_COLLISION_RVRB_COL;
    const unsigned int d = e.Description;
    // The order of these tests matters, since one description can carry several bits. Smokable
    // hits are taken first, then walls and bottoming out, because the general car branch would
    // also accept those. Within that branch rollover beats side and side beats front, and a
    // description that fits nowhere leaves VolSlot unchanged.
    if ((d & (COLLISION_EVENT | COLLISION_CAR | COLLISION_SMOKABLE)) ==
        (COLLISION_EVENT | COLLISION_CAR | COLLISION_SMOKABLE)) {
        VolSlot = eVOL_COLLISION_SMOKABLE_CAR;
        AzimSlot = eVOL_COLLISION_SMACKABLE_AZI;
        PitchSlot = ePCH_COLLISION_SMAK_PITCH;
    } else if (d & COLLISION_SMOKABLE) {
        VolSlot = eVOL_COLLISION_SMOKABLE_WORLD;
        AzimSlot = eVOL_COLLISION_SMACKABLE_AZI;
        PitchSlot = ePCH_COLLISION_SMAK_PITCH;
        ReverbSlot = eVRB_COLLISION_RVRB_SMAK;
    } else if ((d & COLLISION_CAR) && (d & COLLISION_WALL)) {
        VolSlot = (d & COLLISION_FRONT) ? eVOL_COLLISION_WORLD_WALL_FRONT : eVOL_COLLISION_WORLD_WALL_SIDE;
    } else if ((d & COLLISION_CAR) && (d & COLLISION_BOTTOMOUT)) {
        VolSlot = eVOL_COLLISION_WORLD_BOTTEMOUT;
        // Bottoming out replaces the first contact point, assigned above, with the current one.
        if (m_p3DColPos)
            m_p3DColPos->AssignPositionVector(&vScrapePos);
    } else if (d & COLLISION_CAR) {
        if (d & COLLISION_ROLLOVER)
            VolSlot = eVOL_COLLISION_WORLD_ROLLOVER;
        else if (d & COLLISION_SIDE)
            VolSlot = eVOL_COLLISION_CAR_SIDE;
        else if (d & COLLISION_FRONT)
            VolSlot = eVOL_COLLISION_CAR_FRONT;
    }
    // An impact returns from this block, so the scrape module is made only for scrapes.
    if (!e.IsScrape()) {
        if (e.ImpactStich) {
            m_pCollisionStich = new cStichWrapper(*e.ImpactStich);
            if (m_pCollisionStich)
                m_pCollisionStich->Play(0, 0, 0);
        }
        SndLogCaptured(
            "collision: state %d plays an impact (description 0x%03X, intensity %d, volume %d, output %d)",
            m_pCollisionState->m_InstNum, d, e.Intensity, e.mVolume, static_cast<int>(VolSlot));
        return;
    }
    static char kScrapeName[] = "Ruri::Scrape";
    QivXSound::SetRuriName(kScrapeName);
    m_fScrapeFade = 1.0f;
    Ruri::FX_SCRAPEStruct data;
    data.vol_Scrape = 32767;
    data.loPass_Scrape = 25000;
    delete mScrape;
    mScrape = new Ruri::FX_SCRAPE(data);
    SndLogCaptured("collision: state %d holds a scrape (surface %d)", m_pCollisionState->m_InstNum,
                   static_cast<int>(e.mSurface));
}

// Reads the event without a test; both calls in UpdateParams come after its null check.
void SFXObj_Collision::SendBarrierHit() {
    MAudioReflection(static_cast<int>(m_pCollisionEvent->mParams.mObject), 0.0f, false)
        .Send(EventSys::Hash32("FRONT_BARRIER_HIT"));
}

void SFXObj_Collision::UpdateParams(float) {
    // Clearing the three trigger inputs at every update turns each trigger into a pulse of one
    // update.
    SetDMIX_Input(0, 0);
    SetDMIX_Input(1, 0);
    SetDMIX_Input(2, 0);
    if (!m_pCollisionState || !m_pCollisionState->IsAttached() || !m_pCollisionEvent)
        return;
    const CollisionEvent &e = *m_pCollisionEvent;
    // The end of the stich is the end of an impact: the state is detached and nothing more is done
    // in this update.
    if (m_pCollisionStich && !m_pCollisionStich->IsPlaying()) {
        m_pCollisionState->Detach();
        return;
    }
    // ProcessUpdate clears FirstUpdate, so UpdateParams must run before it or the trigger is lost.
    // One input fires at most, with solid ahead of smokable and smokable ahead of car. The
    // intensity is scaled by 255, so 100 is sent as 25500.
    if (FirstUpdate && !e.IsScrape()) {
        bool trigger = true;
        if (e.Description & COLLISION_SOLID) {
            SetDMIX_Input(0, 32767);
        } else if (e.Description & COLLISION_SMOKABLE) {
            SetDMIX_Input(2, 32767);
        } else if (e.Description & COLLISION_CAR) {
            SetDMIX_Input(1, 32767);
            SendBarrierHit();
        } else {
            trigger = false;
        }
        if (trigger)
            SetDMIX_Input(4, e.Intensity * 255);
    }
    // All three bits are required, and while the scrape module exists the message goes out at
    // every update.
    const unsigned int wallHit = COLLISION_PRIMARY_TARGET | COLLISION_CAR | COLLISION_WALL;
    if ((e.Description & wallHit) == wallHit && mScrape)
        SendBarrierHit();
    vScrapePos = e.CurrentContactPoint;
}

void SFXObj_Collision::ProcessUpdate() {
    if (!m_pCollisionState || !m_pCollisionState->IsAttached())
        return;
    if (FirstUpdate) {
        // The impact keeps the azimuth of its first update, whereas the scrape below reads its own
        // afresh each time.
        InitialAz = GetDMixOutput(AzimSlot, Tarvel::DMixIO::DMX_AZIM);
        FirstUpdate = false;
    }
    SND_Params p;
    p.ID = 0;
    const int vol = GetDMixOutput(VolSlot, Tarvel::DMixIO::DMX_VOL);
    // The event's volume scales the mixer's in 15-bit fixed point: 20000 with an event volume of
    // 16384 gives 10000.
    p.Vol = m_pCollisionEvent ? (vol * m_pCollisionEvent->mVolume) >> 15 : vol;
    p.Pitch = GetDMixOutput(PitchSlot, Tarvel::DMixIO::DMX_PITCH);
    p.Az = InitialAz;
    p.Mag = 0;
    p.RVerb = GetDMixOutput(ReverbSlot, Tarvel::DMixIO::DMX_VOL);
    if (m_pCollisionStich)
        m_pCollisionStich->Update(&p);
    if (!m_pCollisionEvent || !m_pCollisionEvent->IsScrape())
        return;
    const CollisionEvent &e = *m_pCollisionEvent;
    if (!e.mActive) {
        // An inactive scrape counts down by 4 per second, so from 1.0 it detaches after about a
        // quarter of a second. If the event becomes active again sooner, the countdown pauses and
        // is not set back.
        m_fScrapeFade -= 4.0f * m_pCollisionState->GetDeltaTime();
        if (m_fScrapeFade < 0.0f) {
            SndLogCaptured("collision: state %d's scrape ends", m_pCollisionState->m_InstNum);
            m_pCollisionState->Detach();
            return;
        }
    }
    if (!mScrape)
        return;
    // The faster of the two bodies sets the scrape's speed, and a missing body counts as 0, so a
    // car against something without a body is heard at the car's own speed.
    const float a = Speed(e.mParams.mObject), b = Speed(e.mParams.mOtherObject);
    const float speed = a > b ? a : b;
    mScrape->SetDry_Scrape(Clamp(GetDMixOutput(eVOL_COLLISION_SCRAPE, Tarvel::DMixIO::DMX_VOL), 0, 32767));
    mScrape->SetWet_Scrape(Clamp(GetDMixOutput(eVRB_COLLISION_RVRB_SCRP, Tarvel::DMixIO::DMX_VOL), 0, 32767));
    mScrape->SetAzi_Scrape(
        Clamp(GetDMixOutput(eAZI_COLLISION_SCRAPE_AZI, Tarvel::DMixIO::DMX_AZIM), 0, 65535));
    mScrape->SetPitch_Scrape(
        Clamp(GetDMixOutput(ePCH_COLLISION_SCRAPE_PITCH, Tarvel::DMixIO::DMX_PITCH), 0, 32767));
    mScrape->SetSpeed(Clamp(static_cast<int>(speed), 0, 15000));
    mScrape->SetIntensity(Clamp(e.Intensity, 0, 32767));
    mScrape->SetSurface(Clamp(static_cast<int>(e.mSurface), 0, 3));
    mScrape->CommitMemberData();
}

void SFXObj_Collision::Detach() {
    Destroy();
}

// The stich and the scrape module are owned and freed here; the event is only let go. Nulling the
// pointers allows Detach and the destructor to both call this.
void SFXObj_Collision::Destroy() {
    delete m_pCollisionStich;
    m_pCollisionStich = nullptr;
    delete mScrape;
    mScrape = nullptr;
    m_pCollisionEvent = nullptr;
}
