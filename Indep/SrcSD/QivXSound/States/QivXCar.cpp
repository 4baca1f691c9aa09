/*
 * Ties a sound state to one car and carries the car's events to its sounds. Attach stores the car
 * record and picks the engine type, and from then until Detach the updates pass through to
 * CSTATE_Base. The player's variant adds the camera view and the bump messages; the computer
 * racer's variant looks for close, fast passes by a player and hands them to the drive-by manager.
 */
#include "QivXSound/States/QivXCar.hpp"

#include "Camera/Camera.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndTypeIndexes.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "Render/View.hpp"
#include "World/EventManager.hpp"

#include <cstring>
#include <new>

// The third field links to the parent's record and the last creates the state. QivXCar has no
// creator, so only the two derived kinds can be made through their records.
const CSTATE_Base::StateInfo QivXCar::s_StateInfo = {0x20000, "QivXCar", &CSTATE_Base::s_StateInfo, nullptr};
const CSTATE_Base::StateInfo QivXTunerCar::s_StateInfo = {0x20000, "QivXTunerCar", &QivXCar::s_StateInfo,
                                                          &QivXTunerCar::CreateState};
const CSTATE_Base::StateInfo QivXAITunerCar::s_StateInfo = {0x30000, "QivXAITunerCar", &QivXCar::s_StateInfo,
                                                            &QivXAITunerCar::CreateState};

namespace {

constexpr uint32_t kAIWorldEventMask = 0x40000;

} // namespace

CSTATE_Base *QivXTunerCar::CreateState(unsigned allocator) {
    return new ("QivXTunerCar", allocator != 0) QivXTunerCar();
}

CSTATE_Base *QivXAITunerCar::CreateState(unsigned allocator) {
    return new ("QivXAITunerCar", allocator != 0) QivXAITunerCar();
}

// The engine type follows from the sound objects this state was built with, dual before single.
// All car pointers are set before the base attach, so whatever that starts can already read them.
void QivXCar::Attach(void *carRecord) {
    m_pCar = static_cast<QivX_CarState *>(carRecord);
    if (GetSFXObject(eCARSFX_DUAL_SLIVRA))
        m_EngineType = eSLIVRA_ENG_DUAL;
    else if (GetSFXObject(eCARSFX_SINGLE_SLIVRA))
        m_EngineType = eSLIVRA_ENG_SINGLE;
    else
        m_EngineType = eSLIVRA_ENG_DARU;
    mEngineInfo = m_pCar ? m_pCar->mEngineInfo : nullptr;
    mCarAudioInfo = m_pCar ? m_pCar->mCarAudioInfo : nullptr;
    CSTATE_Base::Attach(carRecord);
}

bool QivXCar::Detach() {
    // Cleared first; from here on both update methods do nothing.
    m_pCar = nullptr;
    return CSTATE_Base::Detach();
}

void QivXCar::UpdateParams(float dt) {
    if (m_pCar)
        CSTATE_Base::UpdateParams(dt);
}

void QivXCar::ProcessUpdate() {
    if (m_pCar)
        CSTATE_Base::ProcessUpdate();
}

float QivXCar::GetVelocityMagnitudeMPH() const {
    return m_pCar ? m_pCar->GetVelocityMagnitudeMPH() : 0.0f;
}

void QivXTunerCar::UpdateParams(float dt) {
    QivXCar::UpdateParams(dt);
    if (!m_pCar)
        return;
    if (bFirstUpdate)
        FirstUpdate(dt);
    UpdatePov();
    UpdateRotation();
}

void QivXTunerCar::UpdatePov() {
    CameraMover *mover = View::sViews[EVIEW_PLAYER1].GetFirstCameraMover();
    if (!mover) {
        m_IsDriveCamera = 0;
        return;
    }
    mover->GetAnchor();
    m_IsDriveCamera = mover->GetType() == CM_DRIVE_CUBIC;
    // Outside the drive camera the view becomes 9, so neither the bumper nor the hood test holds.
    m_PovType = m_IsDriveCamera ? mover->GetPOVType() : kNoDriveCameraPov;
}

int QivXTunerCar::SFXMessage(eSFXMessageType type, unsigned int a, unsigned int b) {
    switch (type) {
    case SFX_CHANGEGEAR:
        return 0;
    case SFX_BOTTOMOUT:
        BottomOutPlay = true;
        // The intensity sits above the low eight bits: 5120 gives 20.
        BottomOutIntensity = static_cast<int>(b >> 8);
        break;
    case SFX_TRUNKBOUNCE:
        TrunkBouncePlay = true;
        // The argument carries the bits of a float, so they are copied rather than converted as a
        // number.
        std::memcpy(&TrunkBounceInstensity, &b, sizeof(float));
        break;
    default:
        break;
    }
    return QivXCar::SFXMessage(type, a, b);
}

QivXAITunerCar::QivXAITunerCar() {
    emAddHandler(&QivXAITunerCar::ProcessEvent, kAIWorldEventMask);
}

QivXAITunerCar::~QivXAITunerCar() {
    emRemoveHandler(&QivXAITunerCar::ProcessEvent);
}

int QivXAITunerCar::SFXMessage(eSFXMessageType type, unsigned int a, unsigned int b) {
    if (type == SFX_CHANGEGEAR) {
        mPhysicsChangedGear = true;
        return 0;
    }
    return QivXCar::SFXMessage(type, a, b);
}

void QivXAITunerCar::UpdateParams(float dt) {
    // Needed before UpdatAIDriveBy, which uses the car without a check of its own.
    if (!m_pCar)
        return;
    UpdatAIDriveBy(dt);
    QivXCar::UpdateParams(dt);
    // The controllers see the gear change for one update.
    mPhysicsChangedGear = false;
}

void QivXAITunerCar::UpdateCarPhysics() {
    (void)g_QivXIsPaused();
}

// Offers a whoosh when this car and the nearest player's pass within 12 units at a relative speed
// of 15 or more.
void QivXAITunerCar::UpdatAIDriveBy(float) {
    const bVector3 &at = *m_pCar->GetPosition();
    const QivX_CarState *player = GetClosestPlayerCar(at);
    if (!player)
        return;
    const bVector3 &p = *player->GetPosition();
    // The box test rejects most distant cars cheaply and the sphere decides: offsets of 10 and 8
    // fit the box, but 164 is not below 144.
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    if (dx < -12.0f || dx > 12.0f || dy < -12.0f || dy > 12.0f || dx * dx + dy * dy + dz * dz >= 144.0f)
        return;
    // The difference of the velocities counts, not either speed. Cars at 50 and 30 in the same
    // direction give 20 and pass; side by side at equal speed they give 0.
    const bVector3 rel(player->mVel0.x - m_pCar->mVel0.x, player->mVel0.y - m_pCar->mVel0.y,
                       player->mVel0.z - m_pCar->mVel0.z);
    const float speed = bLength(&rel);
    if (speed < 15.0f)
        return;
    stDriveByInfo info;
    info.eDriveByType = DRIVE_BY_AI_CAR;
    info.pQivXCar = this;
    info.ClosingVelocity = speed;
    info.vLocation = at;
    // The car's world id stands for this car (32 bits, 0 for none).
    info.UniqueID = m_pCar->mWorldID;
    // GetFreeState refuses this car while its previous whoosh still plays, which it knows by the
    // id.
    CSTATEMGR_Base *driveBy = QivXSound::GetStateMgr(eMM_DRIVEBY);
    if (CSTATE_Base *state = driveBy ? driveBy->GetFreeState(&info) : nullptr)
        state->Attach(&info);
}
