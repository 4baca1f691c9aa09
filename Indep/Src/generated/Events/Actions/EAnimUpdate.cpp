#include "generated/Events/EAnimUpdate.hpp"

#include "Animation/WorldAnim.hpp"
#include "World/Props/SpawnerPack.hpp"

void EAnimUpdate::OnProcess() {
    // Props bound to world animations ask them for their pose.
    UpdateWorldAnims(fTimeDelta);
    Props::Pose();
}
