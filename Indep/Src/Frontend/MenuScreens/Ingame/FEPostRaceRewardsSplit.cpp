/*
 * Switches one group's visibility, so everything beneath it appears and vanishes together.
 */
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewardsSplit.hpp"

#include "Frontend/FEObjectHelpers.hpp"

void FEPostRaceRewardsSplit::ShowScreen(bool show) {
    if (show)
        FE::Object::SetVisible(GetPackageName(), kMainGroup);
    else
        FE::Object::SetInvisible(GetPackageName(), kMainGroup);
}
