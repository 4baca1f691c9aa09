#include "Database/DAL/DALOptionsCommands.hpp"

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

int GetPOVTypeFromPlayerCamera(ePlayerSettingsCameras camera) {
    return camera >= PSC_BUMPER && camera <= PSC_DRIFT ? static_cast<int>(camera) : 2;
}

namespace DALOptionsCommands {

void GetCameraType::Execute() {
    if (!mResult)
        return;
    const PlayerSettings *settings = mPlayer ? mPlayer->GetSettings() : nullptr;
    GRaceStatus *race = GRaceStatus::fObj;
    if (!settings || !race) {
        *mResult = PSC_FAR;
        return;
    }
    const GRaceParameters *params = race->GetRaceParameters();
    if (!params) {
        *mResult = settings->CurCam;
        return;
    }
    const GRace::Type type = params->GetRaceType();
    switch (params->GetRaceVariant(type)) {
    case GRace::kRaceVariant_Drag:
    case GRace::kRaceVariant_Drag_Wheelie:
        *mResult = settings->DragCam;
        return;
    case GRace::kRaceVariant_Drift_Solo:
    case GRace::kRaceVariant_Drift_Race:
    case GRace::kRaceVariant_Drift_Tandem:
        *mResult = settings->DriftCam;
        return;
    case GRace::kRaceVariant_SpeedChallenge:
    case GRace::kRaceVariant_TopSpeed:
        *mResult = settings->SpeedCam;
        return;
    default:
        break;
    }
    *mResult = type == GRace::kRaceType_None ? settings->CurCam : settings->GripCam;
}

} // namespace DALOptionsCommands
