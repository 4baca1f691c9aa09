/*
 * Ends the staging wait: clears both staging flags, queues a pop of the flasher package if it is
 * pushed, and gives the local racers their input and HUD back.
 */
#include "generated/Events/EExitStagingWait.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "generated/Events/Actions/RacerPlayers.hpp"
#include "Generated/Messages/MShowHUD.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

using namespace EventActions;

namespace {
constexpr uint32_t kHudPort = 0x4B505784;
}

void EExitStagingWait::OnProcess() {
    FEngHud::mIsPostStaging = false;
    FEngHud::mIsPreStaging = false;
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed("HUD_NISflashers.fng"))
        cFEng::mInstance->QueuePackagePop(1);
    ForEachLocalRacer([this](ISimable *simable, IPlayer *) {
        if (IInputPlayer *input = simable->QueryInterface<IInputPlayer>())
            input->BlockInput(false);
        // The staging camera is switched off only for wait state 1, while EEnterStagingWait
        // switches it on for 0.
        if (IVehicle *vehicle = simable->QueryInterface<IVehicle>())
            if (fWaitStateID == 1)
                vehicle->SetUseDragStagingCamera(false);
        MShowHUD().Post(EventSys::Hash32(kHudPort));
    });
}
