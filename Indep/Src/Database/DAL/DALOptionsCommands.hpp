#pragma once
// Immediate commands of the options side of the data layer.

#include "Database/DAL/DALManager.hpp"

class IPlayer;

// The point of view of a player's camera choice: the five choices map to
// themselves, every other value to the close chase view.
int GetPOVTypeFromPlayerCamera(ePlayerSettingsCameras camera);

namespace DALOptionsCommands {

// The player's preferred car camera for the current race: the choice of the
// race's family (drag, drift, speed, grip), else CurCam; PSC_FAR without a
// player, settings or a race.
class GetCameraType : public DLCommandObject {
public:
    GetCameraType(const IPlayer *player, ePlayerSettingsCameras *result) : mPlayer(player), mResult(result) {}

protected:
    void Execute() override;

    const IPlayer *mPlayer;
    ePlayerSettingsCameras *mResult;
};

} // namespace DALOptionsCommands
