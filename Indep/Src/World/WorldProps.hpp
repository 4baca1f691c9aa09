#pragma once
// The world's props after a race restart: scenery props put back, dynamic
// surfaces and explosions cleared, the racing exclusion set by play mode
// and the section memory forgotten.

// Restores the world after a race restart.
void World_RestoreProps();
// How many restores ran.
int World_GetRestoreCount();
