/*
 * Forces scenery detail to level 0 to 3; other values store -1.
 */
#include "generated/Events/ENISDetail.hpp"

#include "World/WorldScenery.hpp"

void ENISDetail::OnProcess() {
    ForceAllSceneryDetailLevels = fSceneryDetail >= 0 && fSceneryDetail <= 3 ? fSceneryDetail : -1;
}
