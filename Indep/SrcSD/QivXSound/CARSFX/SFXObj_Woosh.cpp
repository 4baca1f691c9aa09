/*
 * Picks and plays short stitched samples for things the car passes and for a barrier it is about
 * to meet. WooshIntensity turns a speed into a number, and ChooseWoosh turns that number, the type
 * and a running counter into a stitch. The drive-by object starts its stitch in InitSFX, feeds it
 * mixer levels in ProcessUpdate and detaches its state when the stitch ends. The pre-collision
 * object starts on a barrier message and fades out on a hit, on a time limit or when the messages
 * stop.
 */
#include "QivXSound/CARSFX/SFXObj_Woosh.hpp"

#include "Generated/Messages/MAudioReflection.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SndLog.hpp"

#include <new>

SndBase *SndTypes::CreateSFXObj_Woosh(unsigned allocator) {
    return new (SndTypes::SFXObj_Woosh.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_Woosh();
}

SndBase *SndTypes::CreateCARSFX_PreColWoosh(unsigned allocator) {
    return new (SndTypes::CARSFX_PreColWoosh.typeName, allocator == HIGH_ALLOCATOR)::CARSFX_PreColWoosh();
}

Slope g_WooshVol_vs_Vel(0.0f, 1.0f, 18.0f, 45.0f);
int gDriveByWooshCounter = 0;
int gPreColWooshCounter = 0;

void GetWooshBlockSizeParams(eDRIVE_BY_TYPE type, STICH_WHOOSH_TYPE &first, int &classes,
                             STICH_WHOOSH_TYPE &variants) {
    // A family covers classes times variants stitches from its first number. Trees, for example,
    // take 3 x 6 = 18, from 57 to 74, right up to the tunnel family at 75. Types without a case,
    // such as the overpass entry, use the bridge family, 0 to 8.
    int f = WHOOSH_BRIDGE_FIRST, c = 3, v = 3;
    switch (type) {
    case DRIVE_BY_TREE:
        f = WHOOSH_TREE_FIRST, c = 3, v = 6;
        break;
    case DRIVE_BY_LAMPPOST:
    case DRIVE_BY_SUPPORT_OVERPASS:
    case DRIVE_BY_BILLBOARD:
    case DRIVE_BY_STRUCTURE:
    case DRIVE_BY_STAGING:
        f = WHOOSH_POST_FIRST, c = 3, v = 6;
        break;
    case DRIVE_BY_SMOKABLE:
    case DRIVE_BY_POLE_SKINNY:
        f = WHOOSH_SMACK_FIRST, c = 2, v = 6;
        break;
    case DRIVE_BY_TUNNEL_IN:
        f = WHOOSH_TUNNEL_FIRST, c = 3, v = 3;
        break;
    case DRIVE_BY_TUNNEL_OUT:
    case DRIVE_BY_OVERPASS_OUT:
        f = WHOOSH_TUNNEL_EXIT_FIRST, c = 2, v = 3;
        break;
    case DRIVE_BY_AI_CAR:
    case DRIVE_BY_TRAFFIC:
        f = WHOOSH_TRAFFIC_FIRST, c = 2, v = 6;
        break;
    case DRIVE_BY_PRE_COL:
        f = WHOOSH_PRE_FIRST, c = 2, v = 3;
        break;
    case DRIVE_BY_CAMERA_BY:
        // These six are the last speed class of the post family, 9 + 2 x 6 = 21 to 26, used here
        // whatever the speed.
        f = 21, c = 1, v = 6;
        break;
    default:
        break;
    }
    first = static_cast<STICH_WHOOSH_TYPE>(f);
    classes = c;
    variants = static_cast<STICH_WHOOSH_TYPE>(v);
}

int WooshIntensity(float speed) {
    float v = g_WooshVol_vs_Vel.GetValue(speed);
    // The cap at 0.99 makes 125 the highest result (0.99 x 127, cut to a whole number), so a speed
    // of 45 or more gives 125.
    v = v < 0.0f ? 0.0f : v > 0.99f ? 0.99f : v;
    const int i = static_cast<int>(v * 127.0f);
    return i < 0 ? 0 : i > 127 ? 127 : i;
}

SND_Stich *ChooseWoosh(eDRIVE_BY_TYPE type, int intensity, int &counter) {
    STICH_WHOOSH_TYPE first, variants;
    int classes;
    GetWooshBlockSizeParams(type, first, classes, variants);
    // Divides 0-127 evenly among the classes: with three classes, intensity 60 gives 180 / 128 =
    // class 1 and 125 gives class 2. Dividing by 128 keeps the result below the class count.
    const int speedClass = intensity * classes / 128;
    // Steps through the variants in turn; the second modulo brings a negative counter into range.
    // Types with different variant counts may share a counter: 5, left by a six-variant type,
    // becomes variant 2 of a three-variant one.
    const int variant = variants > 0 ? (counter % variants + variants) % variants : 0;
    counter = variant + 1;
    // For a tree at intensity 60 with the counter at 6, this is 57 + 1 x 6 + 0 = 63, and the
    // counter is left at 1.
    const int number = first + speedClass * variants + variant;
    cSTICH_PlayBack *player = g_pQivXSound ? g_pQivXSound->GetStichPlayer() : nullptr;
    SndLogCaptured("drive-by: type %d class %d variant %d, woosh %d", static_cast<int>(type), speedClass,
                   variant, number);
    return player ? player->GetStich(STICH_TYPE_WOOSH, number) : nullptr;
}

// --- the drive-by woosh ---

SFXObj_Woosh::~SFXObj_Woosh() {
    Destroy();
}

void SFXObj_Woosh::AttachController(SFXCTL *ctl) {
    if (ctl && ctl->GetTypeInfo()->Index() == SFXCTL_3DWOOSH_POS)
        m_p3DPos = static_cast<SFXCTL_3DObjPos *>(static_cast<SndBase *>(ctl));
}

void SFXObj_Woosh::SetupSFX(CSTATE_Base *state) {
    SndBase::SetupSFX(state);
    m_pDriveByState = static_cast<CSTATE_DriveBy *>(state);
}

void SFXObj_Woosh::InitSFX() {
    SndBase::InitSFX();
    if (!m_pDriveByState)
        return;
    stDriveByInfo &info = m_pDriveByState->m_DriveByInfo;
    if (m_p3DPos) {
        // The position is read from the state's own drive-by record, so the sound sits at the
        // passed object; no velocity is given.
        m_p3DPos->AssignPositionVector(&info.vLocation);
        m_p3DPos->AssignVelocityVector(nullptr);
    }
    int intensity = WooshIntensity(info.ClosingVelocity);
    if (g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_PURSUITBREAKER)
        intensity = 60;
    m_pStitchData = ChooseWoosh(info.eDriveByType, intensity, gDriveByWooshCounter);
    // The stitch starts at volume 0; ProcessUpdate gives it its first mixer levels.
    m_SndParams.Vol = 0;
    m_SndParams.Pitch = 0;
    m_SndParams.Az = 0;
    delete m_pWooshStich;
    m_pWooshStich = m_pStitchData ? new cStichWrapper(*m_pStitchData) : nullptr;
    if (m_pWooshStich)
        m_pWooshStich->Play(&m_SndParams);
    // Full-scale triggers that last until the next ProcessUpdate, which sets both back to 0.
    SetDMIX_Input(TRIG_WOOSH_EVENT, 32767);
    if (info.eDriveByType == DRIVE_BY_CAMERA_BY)
        SetDMIX_Input(TRIG_WOOSH_CAMERA_BY, 32767);
    // The intensity on its input's scale (the division that always gave 0 is gone).
    const int scaled = intensity * 256;
    // Intensity 125 becomes 32000 and the fixed 60 becomes 15360, both within the input's limit of
    // 32767.
    SetDMIX_Input(TRIG_WOOSH_INTENSITY, scaled < 0 ? 0 : scaled > 32767 ? 32767 : scaled);
}

void SFXObj_Woosh::UpdateParams(float) {
    // A finished stitch ends the attachment. The pointer is cleared before the state is detached,
    // so this object's Detach or Destroy cannot delete the stitch a second time.
    if (m_pDriveByState && m_pDriveByState->IsAttached() && m_pWooshStich && !m_pWooshStich->IsPlaying()) {
        delete m_pWooshStich;
        m_pWooshStich = nullptr;
        m_pDriveByState->Detach();
    }
}

void SFXObj_Woosh::ProcessUpdate() {
    SetDMIX_Input(TRIG_WOOSH_EVENT, 0);
    SetDMIX_Input(TRIG_WOOSH_CAMERA_BY, 0);
    if (!m_pDriveByState || !m_pDriveByState->IsAttached() || !m_pWooshStich)
        return;
    // Types without a case below, traffic and billboards among them, play at the tree output's
    // volume.
    int volume = eVOL_WOOSH_TREE;
    switch (m_pDriveByState->m_DriveByInfo.eDriveByType) {
    case DRIVE_BY_LAMPPOST:
        volume = eVOL_WOOSH_LAMPPOST;
        break;
    case DRIVE_BY_SMOKABLE:
        volume = eVOL_WOOSH_SMOKABLE;
        break;
    case DRIVE_BY_TUNNEL_IN:
        volume = eVOL_WOOSH_TUNNEL_IN;
        break;
    case DRIVE_BY_TUNNEL_OUT:
        volume = eVOL_WOOSH_TUNNEL_OUT;
        break;
    case DRIVE_BY_OVERPASS_IN:
        volume = eVOL_WOOSH_OVERPASS_IN;
        break;
    case DRIVE_BY_OVERPASS_OUT:
        volume = eVOL_WOOSH_OVERPASS_OUT;
        break;
    case DRIVE_BY_AI_CAR:
        volume = eVOL_WOOSH_AICAR;
        break;
    case DRIVE_BY_BRIDGE:
        volume = eVOL_WOOSH_BRIDGE;
        break;
    case DRIVE_BY_CAMERA_BY:
        volume = eVOL_WOOSH_CAMERA_BY;
        break;
    default:
        break;
    }
    m_SndParams.Pitch = GetDMixOutput(ePCH_WOOSH_PITCH, Tarvel::DMixIO::DMX_PITCH);
    m_SndParams.Vol = GetDMixOutput(volume, Tarvel::DMixIO::DMX_VOL);
    m_SndParams.Az = GetDMixOutput(eAZI_WOOSH_AZI, Tarvel::DMixIO::DMX_AZIM);
    m_SndParams.RVerb = GetDMixOutput(eVRB_WOOSH_VERB, Tarvel::DMixIO::DMX_VOL);
    m_pWooshStich->Update(&m_SndParams);
}

void SFXObj_Woosh::Detach() {
    delete m_pWooshStich;
    m_pWooshStich = nullptr;
}

void SFXObj_Woosh::Destroy() {
    delete m_pWooshStich;
    m_pWooshStich = nullptr;
}

// --- the pre-collision woosh ---

CARSFX_PreColWoosh::CARSFX_PreColWoosh() {
    mMsgBarrier = Zodeze::Handler::MemberHandler<MAudioReflection, CARSFX_PreColWoosh>(
                      this, &CARSFX_PreColWoosh::MsgBarrier)
                      ._AddToPort(EventSys::Hash32("FRONT_BARRIER"));
    mMsgBarrierHit = Zodeze::Handler::MemberHandler<MAudioReflection, CARSFX_PreColWoosh>(
                         this, &CARSFX_PreColWoosh::MsgBarrierHit)
                         ._AddToPort(EventSys::Hash32("FRONT_BARRIER_HIT"));
}

CARSFX_PreColWoosh::~CARSFX_PreColWoosh() {
    Zodeze::Handler::Destroy(mMsgBarrier);
    Zodeze::Handler::Destroy(mMsgBarrierHit);
    Destroy();
}

void CARSFX_PreColWoosh::Destroy() {
    delete m_pWoosh;
    m_pWoosh = nullptr;
}

void CARSFX_PreColWoosh::InitSFX() {
    SndBase::InitSFX();
    // A fresh start: no barrier seen, nothing fading, and the fade line held at full level.
    bBarrierDetected = bGoingToCollide = bBailOnAll = false;
    WooshFadeOut.Initialize(1.0f, 1.0f, 0.0f, LINEAR);
}

void CARSFX_PreColWoosh::MsgBarrier(const MAudioReflection &msg) {
    if (!m_pStateBase || msg.fPlayerNum != m_pStateBase->m_InstNum)
        return;
    bBarrierDetected = true;
    // A woosh begins only when none is under way, the last has faded out and the pause after it is
    // over. Messages that come in between just renew bBarrierDetected.
    if (!bGoingToCollide && !bBailOnAll && mResetTime == 0.0f) {
        bGoingToCollide = true;
        mDurationActive = 0.0f;
        WooshFadeOut.Initialize(1.0f, 1.0f, 0.0f, LINEAR);
    }
}

void CARSFX_PreColWoosh::MsgBarrierHit(const MAudioReflection &msg) {
    const QivX_CarState *car = GetPhysCar();
    // Here the message's number is compared with the car's world id, while MsgBarrier compares it
    // with the state's instance number.
    if (car && static_cast<uint32_t>(msg.fPlayerNum) == car->mWorldID)
        BailOnWoosh();
}

void CARSFX_PreColWoosh::BailOnWoosh() {
    bGoingToCollide = false;
    bBailOnAll = true;
    // The fade starts from the present level, so a second call during a fade does not jump back to
    // full volume. The reset time of 0.4 holds off the next woosh even if a barrier is still
    // ahead.
    WooshFadeOut.Initialize(WooshFadeOut.GetValue(), 0.0f, 130.0f, LINEAR);
    mResetTime = 0.4f;
}

void CARSFX_PreColWoosh::UpdateParams(float dt) {
    WooshFadeOut.Update(dt);
    mResetTime -= dt;
    if (mResetTime < 0.0f)
        mResetTime = 0.0f;
    SetDMIX_Input(TRIG_PRE_COL_WOOSH_TRIG, 0);
    if (bGoingToCollide) {
        SetDMIX_Input(TRIG_PRE_COL_WOOSH_TRIG, 32767);
        mDurationActive += dt;
        // Also true when ProcessUpdate has removed a stitch that ran out during the approach; a
        // new one, with the next variant, then starts.
        if (!m_pWoosh) {
            const QivX_CarState *car = GetPhysCar();
            const int intensity = WooshIntensity(car ? car->GetVelocityMagnitude() : 0.0f);
            if (SND_Stich *s = ChooseWoosh(DRIVE_BY_PRE_COL, intensity, gPreColWooshCounter)) {
                m_pWoosh = new cStichWrapper(*s);
                if (m_pWoosh) {
                    const SND_Params none{0, 0, 0, 0, 0, 0};
                    m_pWoosh->Play(&none);
                }
            }
        }
        // ProcessUpdate clears bBarrierDetected, so a barrier message must arrive between two
        // updates to keep the woosh going. Even then it is cut after 0.4 of active time.
        if (!bBarrierDetected || mDurationActive > 0.4f)
            BailOnWoosh();
    }
    // The stitch is deleted once it is practically silent; until then bBailOnAll stops MsgBarrier
    // from starting another.
    if (bBailOnAll && WooshFadeOut.GetValue() < 0.01f) {
        delete m_pWoosh;
        m_pWoosh = nullptr;
        bBailOnAll = false;
    }
}

void CARSFX_PreColWoosh::ProcessUpdate() {
    if (m_pWoosh && m_pWoosh->IsPlaying()) {
        SND_Params p;
        p.ID = 0;
        // The fade scales the mixer's volume: an output of 20000 at a fade value of 0.5 plays at
        // 10000.
        p.Vol = static_cast<int>(
            static_cast<float>(GetDMixOutput(eVOL_PRE_COL_WOOSH_WOOSH, Tarvel::DMixIO::DMX_VOL)) *
            WooshFadeOut.GetValue());
        p.Pitch = 4096;
        p.Az = GetDMixOutput(eAZI_PRE_COL_WOOSH_AZI, Tarvel::DMixIO::DMX_AZIM);
        p.Mag = 0;
        p.RVerb = 0;
        m_pWoosh->Update(&p);
    } else if (m_pWoosh) {
        delete m_pWoosh;
        m_pWoosh = nullptr;
    }
    bBarrierDetected = false;
}
