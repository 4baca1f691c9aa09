/*
 * Shakes the camera by one fixed vector, provided the single player is a local one.
 */
#include "generated/Events/ECameraShake.hpp"

#include "Misc/CameraShake.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ECameraShake::OnProcess() {
    // Split screen does not shake.
    if (IPlayer::Count(PLAYER_ALL) >= 2 || !FirstLocalPlayer())
        return;
    bVector3 v(0.2f, 0.0f, 0.3f);
    ForceCameraShake(0, &v);
}
