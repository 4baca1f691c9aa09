/*
 * Fires the photo-finish effects, a visual pulse and a camera snapshot sound with its pause state,
 * when a lone player ends a race of two.
 */
#include "generated/Events/ECameraPhotoFinish.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "World/VisualTreatment.hpp"

void ECameraPhotoFinish::OnProcess() {
    if (IPlayer::Count(PLAYER_ALL) >= 2 || !FirstLocalPlayer())
        return;
    // Only a two-car finish is a photo finish.
    if (!GRaceStatus::fObj || GRaceStatus::fObj->GetNumRacers() != 2)
        return;
    if (IVisualTreatment *treatment = IVisualTreatment::Get())
        treatment->TriggerPulse(0.0f);
    // The pulse does not depend on sound; without a sound system only this block is skipped.
    if (g_pQivXSound) {
        g_pQivXSound->bPlayCameraSnapShot = true;
        SoundPause(false, eSNDPAUSE_PHOTOFINISH);
        SetSoundControlState(false, SNDSTATE_PAUSE, "ECameraPhotoFinish");
    }
}
