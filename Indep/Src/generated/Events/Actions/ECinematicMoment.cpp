/*
 * Plays a generic ICE camera track for player one's view.
 */
#include "generated/Events/ECinematicMoment.hpp"

#include "Camera/CameraAI.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Render/View.hpp"

void ECinematicMoment::OnProcess() {
    // Cinematic cameras play only for one local player.
    if (IPlayer::Count(PLAYER_ALL) >= 2 || !FirstLocalPlayer())
        return;
    TheICEManager.SetGenericCameraToPlay(fGenericGroupName, fGenericTrackIndex, fGenericContextID);
    // The track is chosen first, so the ICE action does not start on an earlier selection.
    CameraAI::SetAction(EVIEW_PLAYER1, "CDActionIce");
}
