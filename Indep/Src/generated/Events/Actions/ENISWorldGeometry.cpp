/*
 * Enables or disables a named scenery group; enabling passes the name itself, disabling its hash.
 * An empty name does nothing.
 */
#include "generated/Events/ENISWorldGeometry.hpp"

#include "Misc/GlobalLoads.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/WorldScenery.hpp"

void ENISWorldGeometry::OnConstruct() {
    if (!fSceneryGroupName || !fSceneryGroupName[0])
        return;
    if (fEnable != 0)
        EnableBarrierSceneryGroup(fSceneryGroupName, false);
    else
        DisableSceneryGroup(bStringHash(fSceneryGroupName));
}
