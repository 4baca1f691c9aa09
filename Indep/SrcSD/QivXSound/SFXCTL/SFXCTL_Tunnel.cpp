/*
 * Looks up the track zone that encloses the car on each update and turns it into reverb levels,
 * woosh requests, an occlusion flag and mixer inputs. UpdateParams drives it all: UpdateIsInTunnel
 * goes first because the later steps read CurZoneType. A reverb change is only a request:
 * SetCurrentReverbType starts a fade-out, and UpdateReflectionParams swaps the type and fades in
 * on later passes. The static m_PlayerZoneType links the cars: a player's instance writes it, and
 * the occlusion test of racers and cops reads it. UpdateMixerOutputs publishes the results and
 * decides nothing itself.
 */
#include "QivXSound/SFXCTL/SFXCTL_Tunnel.hpp"

#include "Animation/NIS.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "World/TrackPath.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cmath>
#include <new>

SndBase *SndTypes::CreateSFXCTL_Tunnel(unsigned allocator) {
    return new ("SFXCTL_Tunnel", allocator == HIGH_ALLOCATOR)::SFXCTL_Tunnel();
}

const stREVERB_PARAMS g_REVERBFXMODULES[RVRB_MAX_TYPES] = {
    {-300, 0, -300, 0, 120, 120},   {-300, 0, -300, 0, 120, 120},   {-300, 0, -300, 0, 120, 120},
    {-300, 0, -300, 0, 120, 120},   {-300, 0, -300, 0, 120, 120},   {-200, 0, 0, 0, 300, 120},
    {-200, 0, 0, 0, 120, 120},      {-1300, 0, -1300, 0, 120, 120}, {-1600, 0, -1600, 0, 120, 120},
    {-1600, 0, -1600, 0, 120, 120}, {-1300, 0, -1300, 0, 120, 120}, {-300, 0, -300, 0, 120, 120},
};
const int ReverbZoneCrossMap[RVRB_MAX_TYPES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
eTrackPathZoneType SFXCTL_Tunnel::m_PlayerZoneType = static_cast<eTrackPathZoneType>(0);

namespace {

Slope gTunnelWooshVol_vs_Vel(0.0f, 1.0f, 18.0f, 45.0f);

// Gives the linear level in which the wet and dry Cur and Target fields are kept, so that fades
// interpolate levels and not decibels.
float Gain(int hundredths) {
    return JyxMixShape::GetFloatFromHundredthsdB(hundredths);
}

// Keeps a table level plus offset between -100 dB and full level. For example, -200 with an offset
// of 500 gives 300, which becomes 0, so an offset can never amplify.
int ClampHundredths(int v) {
    return v < -10000 ? -10000 : v > 0 ? 0 : v;
}

// Checks the range twice: once on the zone before it indexes the table, once on the table's value
// before the cast. A zone not yet set, such as -1, comes out as RVRB_CITYOPEN.
eREVERBFX CrossMapped(int zone) {
    const int t = zone >= 0 && zone < RVRB_MAX_TYPES ? ReverbZoneCrossMap[zone] : RVRB_CITYOPEN;
    return t >= 0 && t < RVRB_MAX_TYPES ? static_cast<eREVERBFX>(t) : RVRB_CITYOPEN;
}

int Q15(float v) {
    const int q = static_cast<int>(v * 32767.0f);
    return q < 0 ? 0 : q > 32767 ? 32767 : q;
}

// The names are indexed by enum value, so their order has to follow eREVERBFX.
const char *ReverbName(eREVERBFX t) {
    static const char *const kNames[RVRB_MAX_TYPES] = {
        "RVRB_CARSHOW_SML", "RVRB_CARSHOW_BASS",  "RVRB_CARSHOW_BASS_2",    "RVRB_GARAGE",
        "RVRB_GARAGE_SML",  "RVRB_SIMPLE_TUNNEL", "RVRB_SIMPLE_TUNNEL_SML", "RVRB_HILLS_CLOSE",
        "RVRB_HILLS",       "RVRB_CITYOPEN",      "RVRB_CITYDENSE",         "RVRB_ALLEY"};
    return t >= 0 && t < RVRB_MAX_TYPES ? kNames[t] : "?";
}

} // namespace

SFXCTL_Tunnel::SFXCTL_Tunnel() {
    // A random first countdown keeps cars created together from all casting their occlusion rays
    // in the same update.
    m_LastOcclusionTest = QivXSound::Random(1.0f);
    ReflRamp.Initialize(1.0f, 1.0f, 0.0f, LINEAR);
}

void SFXCTL_Tunnel::InitSFX() {
    SFXCTL::InitSFX();
    m_bIsInTunnel = m_bWasInTunnel = false;
    IsOccluded = false;
    const QivX_CarState *car = GetPhysCar();
    // The null test on m_pStateBase must stand before the read of m_InstNum. The flag gates the
    // reverb log lines and bIsReadyForSwitch; the fade itself runs for other cars too.
    m_IsLeadCar =
        car && car->mContext == Sound::CONTEXT_PLAYER && m_pStateBase && m_pStateBase->m_InstNum == 0;
}

void SFXCTL_Tunnel::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    // While the simulation stands still, all values stay as they were, unless a cutscene that uses
    // its own audio is playing.
    if (!car->mSimUpdating) {
        INIS *nis = INIS::mInstance;
        if (!nis || !nis->IsPlaying() || !nis->UseNISAudio())
            return;
    }
    // The order matters: the zone has to be known before the wooshes and the reverb are decided,
    // and UpdateCityVerb must set its targets before UpdateReflectionParams moves the levels
    // towards them.
    UpdateIsInTunnel();
    UpdateDriveBySnds(dt);
    UpdateCityVerb();
    UpdateReflectionParams(dt);
    if (car->mContext == Sound::CONTEXT_AIRACER || car->mContext == Sound::CONTEXT_COP)
        UpdateOcclusion(dt);
}

// The position may lie ahead of the car, but the height compared is the car's own. An Elevation of
// 0 means the zone has no ceiling. With the car at z 12, a zone of elevation 10 is passed over and
// one of 20 is taken. Returns null when no zone fits.
TrackPathZone *SFXCTL_Tunnel::GetTunnelType(const bVector2 &position, eTrackPathZoneType kind) {
    const QivX_CarState *car = GetPhysCar();
    const float height = car ? car->GetPosition()->z : 0.0f;
    // Handing the last hit back to FindZone continues the search after it, so overlapping zones of
    // one kind are tried in turn.
    for (TrackPathZone *z = TheTrackPathManager.FindZone(&position, kind, nullptr); z;
         z = TheTrackPathManager.FindZone(&position, kind, z))
        if (z->Elevation == 0.0f || z->Elevation >= height)
            return z;
    return nullptr;
}

// Needs a car; UpdateParams has already checked for one.
void SFXCTL_Tunnel::UpdateIsInTunnel() {
    const QivX_CarState *car = GetPhysCar();
    const bVector2 at = car->GetPosition2D();
    // The order is the priority: the first kind with a matching zone wins, so a tunnel beats an
    // overpass at the same spot.
    static const eTrackPathZoneType kKinds[] = {TRACK_PATH_ZONE_TUNNEL,         TRACK_PATH_ZONE_OVERPASS,
                                                TRACK_PATH_ZONE_OVERPASS_SMALL, TRACK_PATH_ZONE_GARAGE,
                                                TRACK_PATH_ZONE_DYNAMIC,        TRACK_PATH_ZONE_WORLD_REVERB};
    CurZoneType = static_cast<eTrackPathZoneType>(0);
    for (eTrackPathZoneType kind : kKinds) {
        TrackPathZone *z = GetTunnelType(at, kind);
        // A dynamic zone whose VisitInfo is 1 does not count. The search goes on behind it with
        // the same height test as GetTunnelType, and z ends up null when no other zone is left.
        if (kind == TRACK_PATH_ZONE_DYNAMIC)
            while (z && z->VisitInfo == 1) {
                TrackPathZone *next = nullptr;
                for (TrackPathZone *n = TheTrackPathManager.FindZone(&at, kind, z); n;
                     n = TheTrackPathManager.FindZone(&at, kind, n))
                    if (n->Elevation == 0.0f || n->Elevation >= car->GetPosition()->z) {
                        next = n;
                        break;
                    }
                z = next;
            }
        if (z) {
            CurZoneType = kind;
            break;
        }
    }
    const bool player = car->mContext == Sound::CONTEXT_PLAYER;
    // Acts on the change between no zone and some zone, not on each pass, so the message goes out
    // and the fade starts once per entry. Passing directly from one kind to another runs neither
    // branch.
    if (CurZoneType && !m_bIsInTunnel) {
        m_bIsInTunnel = true;
        if (player) {
            MMiscSound(1).Send(EventSys::Hash32("TunnelUpdate"));
            // Garage and dynamic zones keep this default; the other kinds override it below.
            eREVERBFX type = RVRB_GARAGE;
            if (CurZoneType == TRACK_PATH_ZONE_TUNNEL)
                type = RVRB_SIMPLE_TUNNEL;
            else if (CurZoneType == TRACK_PATH_ZONE_OVERPASS ||
                     CurZoneType == TRACK_PATH_ZONE_OVERPASS_SMALL ||
                     CurZoneType == TRACK_PATH_ZONE_WORLD_REVERB)
                type = RVRB_SIMPLE_TUNNEL_SML;
            SndLogCaptured("tunnel: car %u enters zone kind %d", car->mWorldID,
                           static_cast<int>(CurZoneType));
            SetCurrentReverbType(type, 0);
        }
    } else if (!CurZoneType && m_bIsInTunnel) {
        m_bIsInTunnel = false;
        if (player) {
            MMiscSound(0).Send(EventSys::Hash32("TunnelUpdate"));
            SndLogCaptured("tunnel: car %u leaves", car->mWorldID);
            EndTunnelVerb();
        }
    }
    m_bWasInTunnel = m_bIsInTunnel;
    // Shared by all instances, so a computer car must not write it: UpdateOcclusion compares each
    // car's own zone with this one.
    if (player)
        m_PlayerZoneType = CurZoneType;
}

void SFXCTL_Tunnel::UpdateDriveBySnds(float dt) {
    // Both flags hold for one pass only and are raised again below when a woosh is due.
    bPlayDriveBy = bPlayTunnelExit = false;
    tTimeToWaitBeforeAnotherDriveBy = std::fmax(0.0f, tTimeToWaitBeforeAnotherDriveBy - dt);
    tTimeToWaitBeforeAnotherExitDriveBy = std::fmax(0.0f, tTimeToWaitBeforeAnotherExitDriveBy - dt);
    const QivX_CarState *car = GetPhysCar();
    const bVector3 &pos = *car->GetPosition();
    const bVector3 &fwd = *car->GetForwardVector();
    // The heading is flattened to the ground plane and normalised there, so a slope does not
    // shorten the reach. At a forward speed of 50 the probe lies 20 units ahead. A car pointing
    // straight up has no flat heading and probes its own position.
    const float len = std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y);
    const float reach = 0.4f * car->mFWSpeed;
    const bVector2 ahead = len > 0.0f ? bVector2(pos.x + fwd.x / len * reach, pos.y + fwd.y / len * reach)
                                      : bVector2(pos.x, pos.y);
    // Garages and dynamic zones are not in this list, so they cause no entry woosh.
    static const eTrackPathZoneType kKinds[] = {TRACK_PATH_ZONE_TUNNEL, TRACK_PATH_ZONE_OVERPASS,
                                                TRACK_PATH_ZONE_OVERPASS_SMALL, TRACK_PATH_ZONE_WORLD_REVERB};
    TrackPathZone *future = nullptr;
    FutureZoneType = static_cast<eTrackPathZoneType>(0);
    for (eTrackPathZoneType kind : kKinds)
        if ((future = GetTunnelType(ahead, kind))) {
            FutureZoneType = kind;
            break;
        }
    const float speed = car->GetVelocityMagnitude();
    CSTATEMGR_Base *driveBys = QivXSound::GetStateMgr(eMM_DRIVEBY);
    // The location is read from vDriveByLoc at the time of the call, so that has to be set first.
    // Without a manager or a free state the request is dropped, while the timer and flags set by
    // the caller remain.
    auto offer = [&](eDRIVE_BY_TYPE type, uint32_t id) {
        stDriveByInfo info;
        info.eDriveByType = type;
        info.pQivXCar = reinterpret_cast<QivXCar *>(m_pStateBase);
        info.ClosingVelocity = speed;
        info.vLocation = vDriveByLoc;
        info.UniqueID = id;
        if (CSTATE_Base *s = driveBys ? driveBys->GetFreeState(&info) : nullptr)
            s->Attach(&info);
    };
    // An entry woosh needs open sky now and a zone at the probe. The three-second wait holds back
    // repeats for the same zone, but a different zone may sound at once.
    if (!CurZoneType && FutureZoneType &&
        (tTimeToWaitBeforeAnotherDriveBy < 0.01f || future != pLastZoneWePlayedWooshFor)) {
        const float intensity = gTunnelWooshVol_vs_Vel.GetValue(speed);
        // A car too slow to be heard leaves the timer and the remembered zone untouched, so it can
        // still trigger the woosh if it speeds up before entering.
        if (intensity > 0.01f) {
            tTimeToWaitBeforeAnotherDriveBy = 3.0f;
            vDriveByLoc = bVector3(ahead.x, ahead.y, pos.z + 10.0f);
            bPlayDriveBy = true;
            pLastZoneWePlayedWooshFor = future;
            m_fIntensity = intensity;
            offer(DRIVE_BY_TUNNEL_IN, bArenaOffset(future));
        }
    }
    // Only a real tunnel has an exit woosh, and only when the probe meets none of the four kinds;
    // a tunnel that runs into an overpass stays silent here.
    if (CurZoneType == TRACK_PATH_ZONE_TUNNEL && !FutureZoneType &&
        (tTimeToWaitBeforeAnotherExitDriveBy < 0.01f || pLastZoneWePlayedExitWooshFor != nullptr)) {
        const float intensity = gTunnelWooshVol_vs_Vel.GetValue(speed);
        if (intensity > 0.01f) {
            tTimeToWaitBeforeAnotherExitDriveBy = 3.0f;
            vDriveByLoc = bVector3(ahead.x, ahead.y, pos.z + 10.0f);
            bPlayTunnelExit = true;
            pLastZoneWePlayedExitWooshFor = nullptr;
            m_fExitIntensity = intensity;
            offer(DRIVE_BY_TUNNEL_OUT, 0);
        }
    }
}

void SFXCTL_Tunnel::UpdateOcclusion(float dt) {
    // The ray starts from the first player's car only. With more players the flag is left as it
    // is.
    if (SndCamera::NumPlayers >= 2)
        return;
    // Between tests the last answer stands, so IsOccluded can be up to half a second old.
    m_LastOcclusionTest -= dt;
    if (m_LastOcclusionTest > 0.0f)
        return;
    m_LastOcclusionTest = TimeBetweenOcclusionTests;
    // No ray is needed when both are in the same kind of zone or when neither is in a tunnel. The
    // kinds are compared, not the zones, so two cars in different tunnels count as together.
    if (m_PlayerZoneType == CurZoneType ||
        (m_PlayerZoneType != TRACK_PATH_ZONE_TUNNEL && CurZoneType != TRACK_PATH_ZONE_TUNNEL)) {
        IsOccluded = false;
        return;
    }
    const bVector3 &from = SndCamera::m_v3WorldCarPos[0];
    const bVector3 &to = *GetPhysCar()->GetPosition();
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // The cap limits which hits count, not the ray's length: for a car 150 away, a wall at 120
    // does not occlude.
    const float d = std::fmin(std::sqrt(dx * dx + dy * dy + dz * dz), MaxDistanceToOccludeTest);
    // The collision world uses other axes: game (x, y, z) becomes (-y, z, x). The start is raised
    // by 2 units above the player's position.
    const UMath::Vector4 seg[2] = {UMath::Vector4(-from.y, from.z + 2.0f, from.x, 1.0f),
                                   UMath::Vector4(-to.y, to.z, to.x, 1.0f)};
    WCollisionMgr mgr(0);
    WCollisionMgr::WorldCollisionInfo info;
    if (!mgr.CheckHitWorld(seg, info, 3) || !info.HitSomething()) {
        IsOccluded = false;
        return;
    }
    const float hx = info.fCollidePt.x - seg[0].x, hy = info.fCollidePt.y - seg[0].y,
                hz = info.fCollidePt.z - seg[0].z;
    // Compares squares, so no root is needed. The 9 keeps a hit right at the target from counting:
    // at distance 5 the hit must be nearer than 4. Below distance 3 the bound is negative and
    // nothing occludes.
    IsOccluded = hx * hx + hy * hy + hz * hz < d * d - 9.0f;
}

void SFXCTL_Tunnel::UpdateCityVerb() {
    m_PrevReverbZone = m_CurReverbZone;
    // The zone starts at -1, so the first pass picks a default here. Outside any track zone this
    // differs from the saved -1 and starts a fade; the next pass finds both equal and only
    // refreshes the levels.
    if (m_CurReverbZone < 0 || m_CurReverbZone >= RVRB_MAX_TYPES)
        m_CurReverbZone = g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND ? 0 : RVRB_CITYOPEN;
    if (m_CurReverbZone != m_PrevReverbZone && !CurZoneType)
        SetCurrentReverbType(CrossMapped(m_CurReverbZone), 0);
    else
        AdjustReverbOffset(0);
}

void SFXCTL_Tunnel::EndTunnelVerb() {
    // Returns to the reverb of the surrounding area, which m_CurReverbZone has kept during the
    // time in the zone.
    SetCurrentReverbType(CrossMapped(m_CurReverbZone), 0);
}

// m_ReverbType stays the old type here, because that one is still sounding and its own FadeOut
// sets the ramp. Leaving RVRB_SIMPLE_TUNNEL thus takes 300 out, then the new type's 120 in. The
// targets are silence for wet and full level for dry.
void SFXCTL_Tunnel::SetCurrentReverbType(eREVERBFX type, int offset) {
    m_TargetType = type;
    m_ReverbOffset = static_cast<float>(offset);
    bFadingOut = true;
    ReflRamp.Initialize(0.0f, 1.0f, static_cast<float>(g_REVERBFXMODULES[m_ReverbType].FadeOut), LINEAR);
    m_CurWetSlivraTarget = m_CurWetDaruTarget = 0.0f;
    m_CurDrySlivraTarget = m_CurDryDaruTarget = 1.0f;
    if (m_IsLeadCar)
        SndLog("reverb: fading %s out for %s", ReverbName(m_ReverbType), ReverbName(type));
}

void SFXCTL_Tunnel::AdjustReverbOffset(int offset) {
    // During a fade the targets belong to that fade; writing table levels now would bring the old
    // reverb back up while it fades out.
    if (bFadingOut || bFadingIn)
        return;
    m_ReverbOffset = static_cast<float>(offset);
    const stREVERB_PARAMS &p = g_REVERBFXMODULES[m_ReverbType];
    m_CurWetSlivraTarget = Gain(ClampHundredths(p.SlivraWet + offset));
    m_CurWetDaruTarget = Gain(ClampHundredths(p.DaruWet + offset));
}

void SFXCTL_Tunnel::UpdateReflectionParams(float dt) {
    bIsReadyForSwitch = false;
    ReflRamp.Update(dt);
    // bIsTunnelRamping still holds the state from the end of the last pass. A ramp that finishes
    // now therefore gives one pass at the fully faded level before the type is swapped.
    if (bFadingOut && ReflRamp.IsFinished() && !bIsTunnelRamping) {
        bIsReadyForSwitch = m_IsLeadCar;
        bFadingOut = false;
        bFadingIn = true;
        m_ReverbType = m_TargetType;
        ReflRamp.Initialize(0.0f, 1.0f, static_cast<float>(g_REVERBFXMODULES[m_ReverbType].FadeIn), LINEAR);
        // The faded-out levels become the start of the fade-in, so they must be copied before the
        // new targets overwrite them.
        m_CurWetSlivra = m_CurWetSlivraTarget;
        m_CurWetDaru = m_CurWetDaruTarget;
        m_CurDrySlivra = m_CurDrySlivraTarget;
        m_CurDryDaru = m_CurDryDaruTarget;
        const stREVERB_PARAMS &p = g_REVERBFXMODULES[m_ReverbType];
        const int offset = static_cast<int>(m_ReverbOffset);
        // The offset shifts the wet levels alone; the dry ones come straight from the table.
        m_CurWetSlivraTarget = Gain(ClampHundredths(p.SlivraWet + offset));
        m_CurWetDaruTarget = Gain(ClampHundredths(p.DaruWet + offset));
        m_CurDrySlivraTarget = Gain(p.SlivraDry);
        m_CurDryDaruTarget = Gain(p.DaruDry);
        if (m_IsLeadCar)
            SndLog("reverb: switched to %s", ReverbName(m_ReverbType));
    } else if (bFadingIn && ReflRamp.IsFinished()) {
        // Settles the start values on the targets, so the steady branch below carries on without a
        // jump.
        m_CurWetSlivra = m_CurWetSlivraTarget;
        m_CurWetDaru = m_CurWetDaruTarget;
        m_CurDrySlivra = m_CurDrySlivraTarget;
        m_CurDryDaru = m_CurDryDaruTarget;
        bFadingIn = false;
    }
    if (bFadingOut || bFadingIn) {
        // The Cur fields stay fixed as the fade's start and only the outputs move: from wet 0 to a
        // target of 0.8, halfway gives 0.4, or 13106.
        const float r = ReflRamp.GetValue();
        m_SlivraWetVol = Q15(m_CurWetSlivra + (m_CurWetSlivraTarget - m_CurWetSlivra) * r);
        m_SlivraDryVol = Q15(m_CurDrySlivra + (m_CurDrySlivraTarget - m_CurDrySlivra) * r);
        m_DARUWetVol = Q15(m_CurWetDaru + (m_CurWetDaruTarget - m_CurWetDaru) * r);
        m_DARUDryVol = Q15(m_CurDryDaru + (m_CurDryDaruTarget - m_CurDryDaru) * r);
    } else {
        // Outside fades a level moves by at most 0.25 a pass, whatever dt is, so going from 0 to 1
        // takes four passes.
        auto toward = [](float &v, float target) { v += std::fmax(-0.25f, std::fmin(0.25f, target - v)); };
        toward(m_CurWetSlivra, m_CurWetSlivraTarget);
        toward(m_CurDrySlivra, m_CurDrySlivraTarget);
        toward(m_CurWetDaru, m_CurWetDaruTarget);
        toward(m_CurDryDaru, m_CurDryDaruTarget);
        m_SlivraWetVol = Q15(m_CurWetSlivra);
        m_SlivraDryVol = Q15(m_CurDrySlivra);
        m_DARUWetVol = Q15(m_CurWetDaru);
        m_DARUDryVol = Q15(m_CurDryDaru);
    }
    // On every second pass the wet outputs are one step higher, so a steady level alternates, for
    // example 16383 and 16384, except where the cap holds it.
    if (bToggleOffset) {
        m_SlivraWetVol = m_SlivraWetVol + 1 > 32767 ? 32767 : m_SlivraWetVol + 1;
        m_DARUWetVol = m_DARUWetVol + 1 > 32767 ? 32767 : m_DARUWetVol + 1;
    }
    bToggleOffset = !bToggleOffset;
    bIsTunnelRamping = !ReflRamp.IsFinished();
}

void SFXCTL_Tunnel::UpdateMixerOutputs() {
    // Relies on the four zone outputs having consecutive numbers. Clearing them first means that
    // the early return below reports no zone.
    for (int i = eCTLOUT_TUNNEL_IN_TUNNEL; i <= eCTLOUT_TUNNEL_IN_UNDER_ANY; ++i)
        SetDMIX_Input(i, 0);
    SetDMIX_Input(eCTLOUT_TUNNEL_OCCLUDED, IsOccluded ? 32767 : 0);
    const QivX_CarState *car = GetPhysCar();
    // Only a player's car may drive the reverb sends; other cars would overwrite them with their
    // own fades.
    if (car && car->mContext == Sound::CONTEXT_PLAYER) {
        SetDMIX_Input(eCTLOUT_TUNNEL_RVERB_DRY, m_DARUDryVol);
        SetDMIX_Input(eCTLOUT_TUNNEL_RVERB_WET, m_DARUWetVol);
    }
    if (!CurZoneType)
        return;
    if (CurZoneType == TRACK_PATH_ZONE_OVERPASS || CurZoneType == TRACK_PATH_ZONE_OVERPASS_SMALL ||
        CurZoneType == TRACK_PATH_ZONE_WORLD_REVERB)
        SetDMIX_Input(eCTLOUT_TUNNEL_IN_OVERPASS, 32767);
    else if (CurZoneType == TRACK_PATH_ZONE_GARAGE)
        SetDMIX_Input(eCTLOUT_TUNNEL_IN_GARAGE, 32767);
    else
        SetDMIX_Input(eCTLOUT_TUNNEL_IN_TUNNEL, 32767);
    SetDMIX_Input(eCTLOUT_TUNNEL_IN_UNDER_ANY, 32767);
}
