/*
 * Puts the world back after a race restart and counts how often that ran. Scenery, dynamic
 * surfaces and live explosions are reset first, then exclusions, icons and timers follow.
 */
#include "World/WorldProps.hpp"

#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "World/DynamicSurface.hpp"
#include "World/World.hpp"
#include "World/Props/SpawnerPack.hpp"

namespace {
int gRestoreCount = 0;

void KillExplosions() {
    // A kill may leave the table at once: walk a copy.
    IExplosion *live[96];
    int n = 0;
    for (IExplosion *explosion : UTL::Listable<IExplosion, 96>::GetList())
        if (n < 96)
            live[n++] = explosion;
    for (int i = 0; i < n; ++i)
        KillExplosion(live[i]);
}
} // namespace

void World_RestoreProps() {
    ++gRestoreCount;
    Props::RestoreScenery();
    DynamicSurface::Reset();
    KillExplosions();
    // Without a race status object the 0x4 exclusion is lifted, as in any play mode other than
    // racing.
    if (GRaceStatus::fObj && GRaceStatus::fObj->GetPlayMode() == GRaceStatus::kPlayMode_Racing)
        Props::AddExclusions(0x4);
    else
        Props::RemoveExclusions(0x4);
    if (GManager *manager = GManager::Get())
        manager->RestorePursuitBreakerIcons(-1);
    Props::ResetTimers();
}

int World_GetRestoreCount() {
    return gRestoreCount;
}
