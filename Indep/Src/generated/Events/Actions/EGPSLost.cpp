/*
 * Tells the first local player that the GPS connection is lost; EFlasherGeneric turns the label
 * into localised text if it is known.
 */
#include "generated/Events/EGPSLost.hpp"

#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EGPSLost::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    if (!player)
        return;
    const char *text =
        fGPSReconnect != 0 ? "HUD_GPS_CONNECTION_LOST_RECONNECTING" : "HUD_GPS_CONNECTION_LOST";
    EFlasherGeneric::Create(player->GetSettingsIndex(), text, 0, 0x5230FAF6, 1, 1, 2);
}
