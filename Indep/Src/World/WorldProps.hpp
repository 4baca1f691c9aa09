#pragma once
// Restores the world after a race restart: scenery props, dynamic surfaces,
// explosions, prop exclusions and prop timers.

void World_RestoreProps();
// How many restores ran (the props and surfaces of this world are not built yet).
int World_GetRestoreCount();
