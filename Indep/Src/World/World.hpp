#pragma once
// The world of a loaded region or track: started and stopped with the
// simulation (its subsystem "World"), and serviced once per main-loop pass.

// A new world starts with no puddles, a fresh world clock and its cameras at rest.
void World_Init();
// Nothing of the world's puddles outlives it.
void World_Shutdown();
// Once per main-loop pass while a simulation exists, or in the front end.
void World_Service();
