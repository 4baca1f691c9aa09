/*
 * Reports a player's perfect launch in two independent ways: to the car's render connection and as
 * a one-off flasher message. A car without a render connection still gets its message.
 */
#include "generated/Events/EPerfectLaunch.hpp"

#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "World/VehicleRenderConn.hpp"

void EPerfectLaunch::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || !simable->IsPlayer())
        return;
    if (VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID()))
        conn->HandleEvent(VehicleRenderConn::E_PERFECT_LAUNCH);
    // The flasher is created for the player's settings index, so it needs a player object and not
    // just a car.
    if (IPlayer *player = simable->GetPlayer())
        EFlasherGeneric::Create(player->GetSettingsIndex(), Localize::GetLocalizedString(0xB1E2E5C2), 0,
                                static_cast<int>(0x8AB83EDBu), MESSAGE_MODE_ONE_OFF,
                                MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
}
