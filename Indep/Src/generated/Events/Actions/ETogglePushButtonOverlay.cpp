/*
 * Shows or hides a button prompt for the first local player. An fOnOff of 1 creates a flasher with
 * the icon that the controller configuration gives the action; any other value hides the looping
 * flasher.
 */
#include "generated/Events/ETogglePushButtonOverlay.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/FEManager.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bStringHash.hpp"

void ETogglePushButtonOverlay::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    // With no local player the event still goes on, using settings index 0.
    int index = player ? player->GetSettingsIndex() : 0;
    if (fOnOff == 1) {
        // Stays 0 if the configuration cannot be read, and the flasher is then created with icon
        // 0.
        unsigned int icon = 0;
        int config = 0;
        if (gTheDALManager.GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, 0, -1, -1)) {
            int port = FEManager::mInstance ? FEManager::mInstance->GetPlayersJoystickPort(0) : 0;
            icon =
                FindButtonTextureHashForAction(config, Attrib::StringToKey("GAMEACTION_CREWDEFENSIVE"), port);
        }
        EFlasherGeneric::Create(index, fButtonName, static_cast<int>(icon),
                                static_cast<int>(bStringHash("PULSETUTORIAL")), 2, 1, 3);
        return;
    }
    // Hidden at once: built here, it acts as it goes out of scope.
    EHideLoopingFlasherGeneric hide(index, 1, 3);
}
