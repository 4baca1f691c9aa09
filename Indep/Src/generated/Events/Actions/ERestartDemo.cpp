/*
 * Flags the demo for restart and clears its end reason before loading the front end.
 */
#include "generated/Events/ERestartDemo.hpp"

#include "Frontend/FEManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"

void ERestartDemo::OnProcess() {
    if (FEManager::mInstance)
        FEManager::mInstance->mRestartDemo = true;
    TheDemoDiscManager.SetEndReason(DEMO_DISC_ENDREASON_NONE);
    TheGameFlowManager.LoadFrontend();
}
