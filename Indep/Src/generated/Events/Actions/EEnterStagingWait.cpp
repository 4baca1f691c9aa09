/*
 * Puts the local racers into the staging wait: flasher state and package first, then throttle,
 * input, camera and HUD for each racer.
 */
#include "generated/Events/EEnterStagingWait.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "generated/Events/Actions/RacerPlayers.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

using namespace EventActions;

namespace {
constexpr uint32_t kHudPort = 0x4B505784;
}

void EEnterStagingWait::OnProcess() {
    FENISFlasher::mCurrentState = fWaitStateID == 0 ? 0 : 1;
    // While the package is loading neither branch runs, so it is not queued twice; once an
    // instance exists, it is initialised again instead.
    if (!FENISFlasher::sInstance && !FENISFlasher::mPackageIsLoading) {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackagePush("HUD_NISFlashers.fng", 0);
        FENISFlasher::mPackageIsLoading = true;
    } else if (FENISFlasher::sInstance && !FENISFlasher::mPackageIsLoading) {
        FENISFlasher::sInstance->Init();
    }
    ForEachLocalRacer([this](ISimable *simable, IPlayer *player) {
        if (IInputPlayer *input = simable->QueryInterface<IInputPlayer>()) {
            // The gas is zeroed along with the block, so a held throttle is not left standing.
            if (IInput *controls = simable->QueryInterface<IInput>())
                controls->SetControlGas(0.0f);
            input->BlockInput(true);
        }
        if (IVehicle *vehicle = simable->QueryInterface<IVehicle>())
            if (fWaitStateID == 0)
                vehicle->SetUseDragStagingCamera(true);
        // Each racer's own HUD is hidden, by settings index.
        MHideHUD(false, player->GetSettingsIndex()).Post(EventSys::Hash32(kHudPort));
    });
}
