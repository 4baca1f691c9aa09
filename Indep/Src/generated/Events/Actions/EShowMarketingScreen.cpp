/*
 * Pops the boot loading screen, then queues the marketing package unless it is already in control.
 */
#include "generated/Events/EShowMarketingScreen.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/GlobalLoads.hpp"

void EShowMarketingScreen::OnConstruct() {
    PopBootLoadingScreen("Marketing1.fng");
    if (cFEng::mInstance && !cFEng::mInstance->IsPackageInControl("Marketing1.fng"))
        cFEng::mInstance->QueuePackagePush("Marketing1.fng", fShowFor);
}
