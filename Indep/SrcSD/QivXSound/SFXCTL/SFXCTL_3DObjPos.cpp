/*
 * Turns an emitter's position into the mixer's distance, azimuth and relative-speed inputs for one
 * listening player. UpdateParams records whether a position exists, Generate3DParams picks the
 * player, GenerateSinglePlayerMix measures against that player's camera and then the car, and
 * UpdateDoppler adds signed speeds and passing flags. The angle step works through static scratch
 * members shared by every emitter, so they must be filled right before each use. The rear and
 * front controllers first move a point along the car's forward axis, then run the same path on it.
 */
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cmath>
#include <new>

// Null until GenerateSinglePlayerMix points them into SndCamera's arrays, so SetCameraAngle may
// run only after that.
const bVector2 *SFXCTL_3DObjPos::m_pv2AzimRefDir = nullptr;
const bVector2 *SFXCTL_3DObjPos::m_pv2AzimRefPos = nullptr;
bAngle SFXCTL_3DObjPos::m_CameraAngle = 0;
bVector2 SFXCTL_3DObjPos::m_v2ObjPosCopy(0.0f, 0.0f);
bVector2 SFXCTL_3DObjPos::m_v2ObjDirCopy(0.0f, 0.0f);
int SFXCTL_3DObjPos::m_PlyrCarAzimToCam[16];
int SFXCTL_3DObjPos::m_PlyrCarLockAzim[16];
int SFXCTL_3DObjPos::m_fDistBetweenPlyrCars[16];
int SFXCTL_3DObjPos::m_CurLeadCar[16];
int SFXCTL_3DObjPos::m_OutTempRefCar[16];
int SFXCTL_3DObjPos::m_OutTempOtherCar[16];
float SFXCTL_3DObjPos::fratio = 0.0f;
float SFXCTL_3DObjPos::fratio_2 = 0.0f;
int SFXCTL_3DObjPos::POSMIXTYPE = 0;

// The leading :: picks the controller class, because inside SndTypes the bare name means the type
// record. The name string and the high-allocator flag are arguments to operator new.
#define SND_3DPOS_CREATOR(name)                                                                              \
    SndBase *SndTypes::Create##name(unsigned allocator) {                                                    \
        return new (#name, allocator == HIGH_ALLOCATOR)::name();                                             \
    }
SND_3DPOS_CREATOR(SFXCTL_3DCarPos)
SND_3DPOS_CREATOR(SFXCTL_3DRearPos)
SND_3DPOS_CREATOR(SFXCTL_3DRightWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DLeftWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DFrontLeftWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DFrontRightWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DRearRightWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DRearLeftWheelPos)
SND_3DPOS_CREATOR(SFXCTL_3DLeftWindPos)
SND_3DPOS_CREATOR(SFXCTL_3DRightWindPos)
SND_3DPOS_CREATOR(SFXCTL_3DColPos)
SND_3DPOS_CREATOR(SFXCTL_3DScrapePos)
SND_3DPOS_CREATOR(SFXCTL_3DWooshPos)
SND_3DPOS_CREATOR(SFXCTL_3DFountainPos)
SND_3DPOS_CREATOR(SFXCTL_3DVoiceActorPos)
#undef SND_3DPOS_CREATOR

namespace {

// Ground-plane distance in hundredths of a metre.
int Hundredths(const bVector2 &a, const bVector2 &b) {
    // Points 3 apart in x and 4 apart in y give 5 * 100 = 500.
    const float x = a.x - b.x, y = a.y - b.y;
    return bFloatToInt(std::sqrt(x * x + y * y) * 100.0f);
}

float Distance3(const bVector3 &a, const bVector3 &b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Zero belongs to neither side: -5 to 5 is a change, while -5 to 0 and 0 to 5 are not.
bool SignsDiffer(float previous, float current) {
    return (previous < 0.0f && current > 0.0f) || (previous > 0.0f && current < 0.0f);
}

} // namespace

// A measured distance is never negative, so -1 tells "no position" apart from an emitter right at
// the listener.
void SFXCTL_3DObjPos::NoPosition() {
    SetDMIX_Input(AZIM_TO_CAMERA, 0);
    SetDMIX_Input(DIST_TO_CAMERA, -1);
    SetDMIX_Input(AZIM_TO_PLAYER, 0);
    SetDMIX_Input(DIST_TO_PLAYER, -1);
}

void SFXCTL_3DObjPos::UpdateParams(float dt) {
    // Just the position bit is dropped, so the passed flags held in the same input survive. The
    // base update and the Doppler step are skipped.
    if (!m_pV3ObjPos) {
        NoPosition();
        SetDMIX_Input(
            RELATIVE_PARMS,
            static_cast<int>(static_cast<uint32_t>(GetDMIX_InputValue(RELATIVE_PARMS)) & ~kHasPosition));
        return;
    }
    SetDMIX_Input(RELATIVE_PARMS,
                  static_cast<int>(static_cast<uint32_t>(GetDMIX_InputValue(RELATIVE_PARMS)) | kHasPosition));
    SetDMIX_Input(PLAYER_CAR_REF, m_PlayerRef);
    SFXCTL::UpdateParams(dt);
    Generate3DParams(0);
    // Must follow Generate3DParams, which sets m_PlayerRef to the player whose car and camera the
    // speeds are measured against.
    UpdateDoppler(m_PlayerRef, dt);
}

void SFXCTL_3DObjPos::Generate3DParams(int player) {
    if (!m_pV3ObjPos)
        return;
    m_PlayerRef = player;
    if (g_pQivXSound && g_pQivXSound->GetPlayerMixMode() == QivXS3D_TWO_PLAYER_MIX) {
        POSMIXTYPE = 1;
        const bVector2 at(m_pV3ObjPos->x, m_pV3ObjPos->y);
        const bVector2 &c0 = SndCamera::m_WorldCarPos[0], &c1 = SndCamera::m_WorldCarPos[1];
        // Squared distances are enough for a comparison, so no root is taken. A tie goes to player
        // 1, because d0 < d1 is then false.
        const float d0 = (at.x - c0.x) * (at.x - c0.x) + (at.y - c0.y) * (at.y - c0.y);
        const float d1 = (at.x - c1.x) * (at.x - c1.x) + (at.y - c1.y) * (at.y - c1.y);
        m_PlayerRef = d0 < d1 ? 0 : 1;
    } else {
        POSMIXTYPE = 0;
        m_PlayerRef = 0;
    }
    GenerateSinglePlayerMix();
}

// Computes the angle between the reference direction and the line to the emitter, with 16384 as a
// quarter turn. A quarter turn minus the arcsine of the dot product is the arccosine, so straight
// ahead gives 0. That can't tell left from right; the sign of the cross product does, and one side
// is mirrored. With direction (1, 0), an emitter towards (0, -1) gives 16384 and one towards (0,
// 1) gives 65535 - 16384 = 49151.
void SFXCTL_3DObjPos::SetCameraAngle() {
    const bVector2 rel(m_v2ObjPosCopy.x - m_pv2AzimRefPos->x, m_v2ObjPosCopy.y - m_pv2AzimRefPos->y);
    bVector2 d(0.0f, 0.0f);
    bNormalize(&d, &rel);
    const bVector2 &dir = *m_pv2AzimRefDir;
    const bAngle a = bASin(d.x * dir.x + d.y * dir.y);
    m_CameraAngle = static_cast<bAngle>(16384 - a);
    if (-d.y * dir.x + d.x * dir.y < 0.0f)
        m_CameraAngle = static_cast<bAngle>(65535 - m_CameraAngle);
}

void SFXCTL_3DObjPos::GenerateSinglePlayerMix() {
    // The mask keeps the index within the two players' entries.
    const int p = m_PlayerRef & 1;
    if (!SndCamera::GetCam(p) || !m_pV3ObjPos) {
        NoPosition();
        return;
    }
    m_v2ObjPosCopy = bVector2(m_pV3ObjPos->x, m_pV3ObjPos->y);
    if (POSMIXTYPE == 0) {
        m_pv2AzimRefPos = &SndCamera::m_WorldCamPos[p];
        m_pv2AzimRefDir = &SndCamera::m_AvergeCamDir[p];
    } else {
        m_pv2AzimRefPos = &SndCamera::m_AveragedCamPos[p];
        m_pv2AzimRefDir = &SndCamera::m_NormCamDir[p];
    }
    SetCameraAngle();
    SetDMIX_Input(AZIM_TO_CAMERA, m_CameraAngle);
    SetDMIX_Input(DIST_TO_CAMERA, Hundredths(m_v2ObjPosCopy, *m_pv2AzimRefPos));
    // The shared pointers now switch from camera to car. The camera's azimuth had to be sent
    // first, because the next SetCameraAngle overwrites m_CameraAngle.
    m_pv2AzimRefPos = &SndCamera::m_WorldCarPos[p];
    m_pv2AzimRefDir = &SndCamera::m_NormCarDir[p];
    SetCameraAngle();
    SetDMIX_Input(AZIM_TO_PLAYER, m_CameraAngle);
    SetDMIX_Input(DIST_TO_PLAYER, Hundredths(m_v2ObjPosCopy, *m_pv2AzimRefPos));
    if (!m_pV3ObjDir) {
        SetDMIX_Input(AZIM_UNUSED_05, 0);
        SetDMIX_Input(AZIM_UNUSED_06, 0);
        SetDMIX_Input(ROT_TO_CAMERA, 0);
    }
}

// The speed is the full length of the relative velocity; its sign comes from comparing this
// distance with the last one, negative while closing in. At a relative speed of 30, distances 12
// then 10 give -30, sent as -3000; 11 on the next update gives +30, and that change of sign sets
// the passed flag. While paused it returns before touching the history, so the comparison resumes
// from the last distances measured.
void SFXCTL_3DObjPos::UpdateDoppler(int player, float) {
    if (g_QivXIsPaused() || !m_pV3ObjVel || !m_pV3ObjPos)
        return;
    const int p = player & 1;
    const bVector3 &v = *m_pV3ObjVel;
    const bVector3 &carVel = SndCamera::m_v3WorldCarVel[p], &camVel = SndCamera::m_v3WorldCamVel[p];
    const bVector3 car(v.x - carVel.x, v.y - carVel.y, v.z - carVel.z);
    const bVector3 cam(v.x - camVel.x, v.y - camVel.y, v.z - camVel.z);
    // Current values must move to the previous slot before the new ones are stored, or the
    // comparisons below would see no change.
    m_fDistToRef[0][1] = m_fDistToRef[0][0];
    m_fDistToRef[1][1] = m_fDistToRef[1][0];
    m_fDistToRef[0][0] = Distance3(*m_pV3ObjPos, SndCamera::m_v3WorldCarPos[p]);
    m_fDistToRef[1][0] = Distance3(*m_pV3ObjPos, SndCamera::m_CurCamPos[p]);
    m_fdvelmag_car[1] = m_fdvelmag_car[0];
    m_fdvelmag_cam[1] = m_fdvelmag_cam[0];
    m_fdvelmag_car[0] = bLength(&car);
    if (m_fDistToRef[0][0] < m_fDistToRef[0][1])
        m_fdvelmag_car[0] = -m_fdvelmag_car[0];
    m_fdvelmag_cam[0] = bLength(&cam);
    if (m_fDistToRef[1][0] < m_fDistToRef[1][1])
        m_fdvelmag_cam[0] = -m_fdvelmag_cam[0];
    // The flags are ORed into the current value to keep the position bit that UpdateParams has
    // just set.
    uint32_t parms = static_cast<uint32_t>(GetDMIX_InputValue(RELATIVE_PARMS));
    if (SignsDiffer(m_fdvelmag_car[1], m_fdvelmag_car[0]))
        parms |= kPassedCar;
    if (SignsDiffer(m_fdvelmag_cam[1], m_fdvelmag_cam[0]))
        parms |= kPassedCamera;
    SetDMIX_Input(RELATIVE_PARMS, static_cast<int>(parms));
    SetDMIX_Input(VEL_DELTA_CAR, bFloatToInt(m_fdvelmag_car[0] * 100.0f));
    SetDMIX_Input(VEL_DELTA_CAM, bFloatToInt(m_fdvelmag_cam[0] * 100.0f));
}

namespace {

// The car's position and forward vector, or false without a car.
bool CarFrame(const SndBase &ctl, bVector3 &position, bVector3 &forward) {
    const QivX_CarState *car = ctl.GetPhysCar();
    if (!car)
        return false;
    position = *car->GetPosition();
    forward = *car->GetForwardVector();
    return true;
}

// Horizontal distance from the car to the camera of its state's player view.
float CameraDistance(const SndBase &ctl, const bVector3 &position) {
    const CSTATE_Base *state = ctl.GetStateBase();
    // Without a state the first view is used, and the clamp keeps larger instance numbers within
    // the two cameras.
    int view = state ? state->m_InstNum : 0;
    view = view < 0 ? 0 : (view > 1 ? 1 : view);
    const bVector3 &cam = SndCamera::m_CurCamPos[view];
    const float x = position.x - cam.x, y = position.y - cam.y;
    return std::sqrt(x * x + y * y);
}

bool InCarView(const SndBase &ctl) {
    const QivXCar *car = ctl.m_pQivXCar;
    return car && (car->m_PovType == 0 || car->m_PovType == 1);
}

bool IsAISlot(const SndBase &ctl) {
    // The slot is the third byte of the id: 0x00050012 gives 5.
    const int slot = (ctl.objectID >> 16) & 0xFF;
    return slot == eMM_AIRACECAR || slot == eMM_COPCAR;
}

// The qualified call runs the base setup directly; a plain InitSFX would come back to the override
// that called this helper. The controller keeps the address of the point, so it must be a member
// that lives as long as the controller does. Later updates rewrite the point in place.
template <class T> void InitCarPosition(T &ctl, bVector3 &at) {
    ctl.SFXCTL::InitSFX();
    at = bVector3(0.0f, 0.0f, 0.0f);
    ctl.AssignPositionVector(&at);
    const QivX_CarState *car = ctl.GetPhysCar();
    ctl.AssignDirectionVector(car ? car->GetForwardVector() : nullptr);
}

// A positive offset lies ahead of the car and a negative one behind it.
void Place(bVector3 &at, const bVector3 &position, const bVector3 &forward, float offset) {
    at = bVector3(position.x + forward.x * offset, position.y + forward.y * offset,
                  position.z + forward.z * offset);
}

} // namespace

void SFXCTL_3DRearPos::InitSFX() {
    InitCarPosition(*this, vRearPos);
}

void SFXCTL_3DRearPos::UpdateParams(float dt) {
    bVector3 position, forward;
    if (CarFrame(*this, position, forward)) {
        // The AI test comes first, so those cars get -4 whatever the view. Outside the in-car
        // views the offset stays between -1 and 0: a camera 6 away gives min(0, 5) = 0, and one
        // 0.4 away gives -0.6.
        float offset;
        if (IsAISlot(*this))
            offset = -4.0f;
        else if (InCarView(*this))
            offset = -2.0f;
        else
            offset = std::fmin(0.0f, CameraDistance(*this, position) - 1.0f);
        Place(vRearPos, position, forward, offset);
    }
    // Runs after the point has moved, since the base reads it through the stored pointer. Without
    // a car the point stays where it last was.
    SFXCTL_3DObjPos::UpdateParams(dt);
}

void SFXCTL_3DFrontPos::InitSFX() {
    InitCarPosition(*this, vFrontPos);
}

void SFXCTL_3DFrontPos::UpdateParams(float dt) {
    bVector3 position, forward;
    if (CarFrame(*this, position, forward)) {
        // In the in-car views a near camera pulls the point back: 1.5 away gives 0.5, while 3 or
        // more gives the full 2.
        const float offset =
            InCarView(*this) ? std::fmin(2.0f, CameraDistance(*this, position) - 1.0f) : 2.0f;
        Place(vFrontPos, position, forward, offset);
    }
    SFXCTL_3DObjPos::UpdateParams(dt);
}
