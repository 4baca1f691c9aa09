#include "generated/Events/EAnimUpdate.hpp"

#include "World/Props/SpawnerPack.hpp"

void EAnimUpdate::OnProcess() {
    Props::Pose();
}
