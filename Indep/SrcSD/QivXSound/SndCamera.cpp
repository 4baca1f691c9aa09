/*
 * Samples each player's camera and car into static arrays and turns the last reported camera
 * action into a mixer camera state. SetNewSndCamAction just records an action; UpdateCameras takes
 * the samples and then has UpdateCamState compare the recorded action with the one in force. A
 * player without a car state or a camera is skipped for that call, so the earlier samples stay in
 * the arrays and a newly reported action waits until both exist.
 */
#include "QivXSound/SndCamera.hpp"

#include "Animation/NIS.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Camera/Camera.hpp"
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "Render/View.hpp"

namespace {

Attrib::StringKey ActionKey(const char *name) {
    return Attrib::StringKey{Attrib::StringHash32(name), {}};
}

// Works on x and y alone, so a camera tilted steeply down still gets a heading of full length in
// the ground plane.
bVector2 Normalised(float x, float y) {
    const bVector2 in(x, y);
    bVector2 out(0.0f, 0.0f);
    bNormalize(&out, &in);
    return out;
}

} // namespace

int SndCamera::NumPlayers = 0;
QivXTunerCar *SndCamera::m_PLayerCars[kMaxPlayers];
Camera *SndCamera::m_pCams[kMaxPlayers];
int SndCamera::m_CurCamState[kMaxPlayers];
int SndCamera::m_PrevCamState[kMaxPlayers];
// Both action arrays start equal, so UpdateCamState leaves the camera state at its initial 0 until
// a different action is reported.
Attrib::StringKey SndCamera::m_CamAction[kMaxPlayers] = {ActionKey("CDActionDrive"),
                                                         ActionKey("CDActionDrive")};
Attrib::StringKey SndCamera::m_NewCamAction[kMaxPlayers] = {ActionKey("CDActionDrive"),
                                                            ActionKey("CDActionDrive")};
bVector3 SndCamera::m_CurCamPos[kMaxPlayers];
bVector3 SndCamera::m_CurCamDir[kMaxPlayers];
bVector3 SndCamera::m_CurCamTarget[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCamVel[kMaxPlayers];
bVector2 SndCamera::m_NormCamDir[kMaxPlayers];
bVector2 SndCamera::m_AvergeCamDir[kMaxPlayers];
bVector2 SndCamera::m_WorldCamPos[kMaxPlayers];
bVector2 SndCamera::m_AveragedCamPos[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCarPos[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCarDir[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCarVel[kMaxPlayers];
float SndCamera::m_WorldCarVel[kMaxPlayers];
bVector2 SndCamera::m_WorldCarPos[kMaxPlayers];
bVector2 SndCamera::m_CenteredCarPos[kMaxPlayers];
bVector2 SndCamera::m_NormCarDir[kMaxPlayers];
bVector2 SndCamera::m_CenteredCamPos[kMaxPlayers];
bVector2 SndCamera::m_AverageCarPos[kMaxPlayers];

void SetNewSndCamAction(Attrib::StringKey action, int view) {
    // Views count from 1 and the arrays from 0: view 2 writes entry 1.
    if (view == 1 || view == 2)
        SndCamera::m_NewCamAction[view - 1] = action;
}

Camera *SndCamera::GetCam(int player) {
    Camera *c = player >= 0 && player < kMaxPlayers ? m_pCams[player] : nullptr;
    // Still null if player 1's camera has not been sampled yet, so callers must allow for that.
    return c ? c : m_pCams[0];
}

void SndCamera::UpdateCamState(int p) {
    // Copied before the early return below, so previous and current differ only in the update that
    // changed the state; one call later they match again.
    m_PrevCamState[p] = m_CurCamState[p];
    if (m_NewCamAction[p].mHash32 == m_CamAction[p].mHash32)
        return;
    m_CamAction[p] = m_NewCamAction[p];
    const uint32_t action = m_CamAction[p].mHash32;
    const INIS *nis = INIS::mInstance;
    if (action == Attrib::StringHash32("CDActionDrive")) {
        // The car's view type is read when the drive action comes into force: 0 gives the bumper
        // state, 1 the in-car state, and any other value, or no car, the default.
        const int pov = m_PLayerCars[p] ? m_PLayerCars[p]->m_PovType : -1;
        m_CurCamState[p] = pov == 0 ? Tarvel::DMIX_JYX_BUMPER_CAM
                                    : (pov == 1 ? Tarvel::DMIX_JYX_INCAR_CAM : Tarvel::DMIX_DEFAULT_CAM);
    } else if (action == Attrib::StringHash32("CDActionTrackCar")) {
        m_CurCamState[p] = Tarvel::DMIX_JYX_JUMP_CAM;
    } else if (nis && nis->GetType() == NIS::HUB) {
        // Tested before the ice action, so during a hub scene that action gives the hub state. An
        // action that matches no branch leaves the state as it was.
        m_CurCamState[p] = Tarvel::DMIX_JYX_HUB_CAM;
    } else if (action == Attrib::StringHash32("CDActionIce")) {
        m_CurCamState[p] = Tarvel::DMIX_JYX_NIS_CAM;
    }
}

void SndCamera::UpdateCameras() {
    NumPlayers = 0;
    for (int p = 0; p < kMaxPlayers; ++p) {
        QivXTunerCar *car =
            g_pQivXSound ? static_cast<QivXTunerCar *>(g_pQivXSound->GetPlayerTunerCar(p)) : nullptr;
        // Stored even when null, so a car that has gone does not linger here while the other
        // samples of that player stay.
        m_PLayerCars[p] = car;
        const QivX_CarState *state = car ? car->m_pCar : nullptr;
        if (!state)
            continue;
        ++NumPlayers;
        Camera *camera = View::sViews[EVIEW_PLAYER1 + p].GetCamera();
        if (!camera)
            continue;
        m_pCams[p] = camera;
        m_CurCamPos[p] = *camera->GetPosition();
        m_CurCamDir[p] = *camera->GetDirection();
        m_CurCamTarget[p] = *camera->GetTarget();
        m_NormCamDir[p] = Normalised(m_CurCamDir[p].x, m_CurCamDir[p].y);
        m_AvergeCamDir[p] = m_NormCamDir[p];
        m_WorldCamPos[p] = bVector2(m_CurCamPos[p].x, m_CurCamPos[p].y);
        m_AveragedCamPos[p] = m_WorldCamPos[p];
        const bVector3 &pos = *state->GetPosition();
        const bVector3 &dir = *state->GetForwardVector();
        m_WorldCarPos[p] = bVector2(pos.x, pos.y);
        // The car relative to the camera: a car at x 110 seen from a camera at x 100 gives 10.
        m_CenteredCarPos[p] = bVector2(pos.x - m_CurCamPos[p].x, pos.y - m_CurCamPos[p].y);
        m_v3WorldCarPos[p] = bVector3(pos.x, pos.y, pos.z);
        m_v3WorldCamVel[p] = *camera->GetVelocityPosition();
        m_v3WorldCarDir[p] = bVector3(dir.x, dir.y, dir.z);
        m_v3WorldCarVel[p] = state->mVel0;
        m_WorldCarVel[p] = bLength(&state->mVel0);
        m_NormCarDir[p] = Normalised(dir.x, dir.y);
        UpdateCamState(p);
    }
}
