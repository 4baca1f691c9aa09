/*
 * Starts a recorded NIS as soon as the event is constructed: it adds the race cars, sets the start
 * location from the player car placement, then loads the scene.
 */
#include "generated/Events/EPlayRecordedNIS.hpp"

#include "Animation/AnimChooser.hpp"
#include "generated/Events/Actions/RaceNIS.hpp"

using namespace EventActions;

void EPlayRecordedNIS::OnConstruct() {
    int type = CAnimChooser::eTypeStringToEnum(fSceneType);
    // A running NIS blocks a second one.
    if (!fSceneName || !fSceneName[0] || INIS::mInstance)
        return;
    INIS *nis = CreateNISActivity();
    if (!nis)
        return;
    nis->AddRaceCars(type, fSceneName);
    UMath::Vector3 position(0, 0, 0), direction(0, 0, 1);
    PlayerCarPlacement(position, direction);
    nis->SetPreMovie(nullptr);
    nis->SetPostMovie(nullptr);
    nis->StartLocation(position, NISHeading(direction));
    nis->Load(type, fSceneName, fCameraTrack, true);
}
