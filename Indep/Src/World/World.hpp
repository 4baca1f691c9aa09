#pragma once
// The world of a loaded region or track: made when the region's or track's
// services are up, before the simulation starts, and gone after it stops.

// A new world starts with no puddles.
void World_Init();
// Nothing of the world's puddles outlives it.
void World_Shutdown();
