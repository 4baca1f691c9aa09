/*
 * Starts a race cinematic: checks that the scene may play, creates the activity, adds race cars
 * for the types that use them, and chooses a position and heading. The player car's place is the
 * default, which a marker, the current camera or a replay's crash spot may replace. Movies and
 * location are handed over before Load().
 */
#include "generated/Events/EPlayRaceNIS.hpp"

#include <cstring>

#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEManager.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"

#include "Animation/AnimChooser.hpp"
#include "generated/Events/Actions/RaceNIS.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Render/View.hpp"
#include "World/WorldConnFrame.hpp"

using namespace EventActions;

namespace {

constexpr int kGameModeOnline = 9;

// A moment needs the jump camera option on, no split screen, no online game and no game breaker
// camera running.
bool MomentAllowed() {
    int jumpCam = 0, split = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_JUMP_CAM_ON, jumpCam, -1, -1, -1);
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    if (jumpCam == 0 || split != 0)
        return false;
    if (FEManager::mInstance && FEManager::mInstance->IsGameMode(kGameModeOnline))
        return false;
    return gGameBreakerCamera == 0;
}

} // namespace

void EPlayRaceNIS::OnProcess() {
    int type = CAnimChooser::eTypeStringToEnum(fSceneType);
    // One cinematic runs at a time; an event that arrives during another is dropped, not queued.
    if (!fSceneName || !fSceneName[0] || INIS::mInstance)
        return;
    if (type == 0 || (type == NIS::Moment && !MomentAllowed()))
        return;
    EventSys::Hash32 startMarker = fStartMarker;
    if (type == NIS::FinishCam) {
        IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
        GRaceStatus *race = GRaceStatus::fObj;
        // Without a player vehicle or a race with racers, this scene goes on as an ordinary finish
        // camera.
        if (std::strcmp(fSceneName, "FINISHCAMCLIFF") == 0 && vehicle && vehicle->GetSimable() && race &&
            race->GetNumRacers() > 0) {
            // Over the cliff the camera stays behind: no cinematic.
            if (GRacerInfo *racer = race->GetRacerInfo(0))
                racer->DetachCamera();
            if (g_pQivXSound)
                g_pQivXSound->PlayerOverCliff();
            return;
        }
        // Drops the event's marker, so the finish camera takes its place from the current view
        // below.
        startMarker = EventSys::Hash32(0u);
    }
    INIS *nis = CreateNISActivity();
    if (!nis)
        return;
    // A picture-in-picture shot is a camera take only, like the moment and the
    // finish camera: nothing would drive cars it took, so the race keeps them.
    if (type != NIS::Moment && type != NIS::MomentDynamic && type != NIS::FinishCam && type != NIS::Replay &&
        type != NIS::PIP)
        nis->AddRaceCars(type, fSceneName);
    UMath::Vector3 position(0, 0, 0), direction(0, 0, 1);
    // Serves as the fallback: a marker that is not found leaves this placement in use.
    PlayerCarPlacement(position, direction);
    if (startMarker.Value != 0) {
        if (GMarker *marker = FindObject<GMarker>(startMarker.Value)) {
            position = marker->mPosition;
            direction = marker->mDirection;
        }
    } else if (type == NIS::FinishCam) {
        View *view = View::GetView(EVIEW_PLAYER1);
        if (Camera *camera = view ? view->pCamera : nullptr) {
            const CameraParams &key = camera->GetCurrentKey();
            // Camera keys are in the renderer's frame and must be converted to match the marker
            // and car positions.
            position = WorldConn::ToSimulation(key.Position);
            direction = WorldConn::ToSimulation(key.Direction);
        }
    }
    IPlayer *player = FirstLocalPlayer();
    // Comes after the marker, so a replay's crash place wins over it when the racer is found.
    if (type == NIS::Replay && player && GRaceStatus::fObj) {
        ISimable *simable = player->GetSimable();
        if (GRacerInfo *racer = simable ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr) {
            position = racer->mCrashPosition;
            direction = racer->mCrashDirection;
        }
    }
    nis->SetPreMovie(fPreMovie);
    nis->SetPostMovie(fPostMovie);
    nis->StartLocation(position, NISHeading(direction));
    nis->Load(type, fSceneName, fCameraTrack, true);
    // The call is a toggle, so without the test it would switch the game breaker on for a player
    // not in one.
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
}
