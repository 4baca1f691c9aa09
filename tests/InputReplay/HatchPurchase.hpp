// From the main menu to the customisation menu of a hatch bought at the car
// lot with cash and built for grip: the start of the garage's pad runs.
#pragma once

#include "InputReplay/PadRun.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdint>

namespace PadRun {

// Walks the menus one screen at a time, waiting for each named package before the presses meant
// for it, so the order of the steps matters. It returns nothing: whether the right car was bought
// shows only in the printed yes or no, and the run goes on to the customisation menu either way.
inline void BuyTheHatchAndCustomiseIt(const Pad &run) {
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_Y); // the career's tree
    run.WaitFor("FEHubTree.fng");
    ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARS);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    // The same tree menu serves both rows; this one is looked for only after the cars row has been
    // pressed and given 30 passes.
    ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARLOT);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECarLot.fng");
    run.Passes(30);
    FECarLotStateManager *lot = FECarLotStateManager::sInstance;
    const int listed = lot ? static_cast<int>(lot->GetCurrentCarList().size()) : 0;
    // Looks before each press, so a hatch third in the list costs two presses right. The list's
    // size bounds the search: with no match the loop just ends, and the car then showing is the
    // one accepted below. Without a lot it is skipped.
    for (int i = 0; lot && i < listed; ++i) {
        // Read afresh each time round, since the handle is expected to change with the car on
        // show.
        const FeGarageMain *garage = FeGarageMain::spInstance;
        const FECarRecord *car =
            garage ? DALVehicleCommands::GetCarStable()->GetCarRecordByHandle(garage->mCarHandle) : nullptr;
        if (car && car->VehicleKey == Attrib::StringToKey("kestrel"))
            break;
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Passes(10);
    }
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    // Pressed only while the dialog has control, as otherwise the button would go to another
    // screen.
    if (cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName))
        run.Press(SDL_CONTROLLER_BUTTON_A); // pay with cash
    run.WaitFor("FE_ModeSelect.fng");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // grip
    run.WaitFor("FECarsBlueprints.fng");
    run.Passes(60);
    // Handle 0 counts as nothing bought and prints "no", as does a car with another key.
    const uint32_t bought = lot ? lot->GetBoughtCar() : 0;
    const FECarRecord *boughtCar =
        bought ? DALVehicleCommands::GetCarStable()->GetCarRecordByHandle(bought) : nullptr;
    bPrintf("test: bought the hatch %s\n",
            boughtCar && boughtCar->VehicleKey == Attrib::StringToKey("kestrel") ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A); // customise
    run.WaitFor("FECustomizationMenu.fng");
}

} // namespace PadRun
